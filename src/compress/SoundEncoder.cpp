/*
 * Encodes a movie's soundtrack in step with its video frames. Open picks a codec for the container
 * and has the sound converted to what that codec takes; EncodeTo and Finish then turn a frame
 * position into a sample number and share Encode, which cuts the sound into codec frames and
 * passes them through Send to the caller's callback. next_ and done_ carry the progress from call
 * to call. Open has to come first, as Rate, Delay and ParametersTo use the encoder context
 * unchecked.
 */
#include "compress/SoundEncoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

// FFmpeg's free functions accept null pointers, so this also holds when Open was never called or
// stopped halfway.
TSoundEncoder::~TSoundEncoder() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&encoder_);
}

namespace {

const AVCodec* SoundCodecFor(const std::string& muxer) {
    if (muxer == "mp4" || muxer == "mov") {
        return avcodec_find_encoder_by_name("aac");
    }
    if (muxer == "matroska" || muxer == "webm") {
        const AVCodec* opus = avcodec_find_encoder_by_name("libopus");
        return opus != nullptr ? opus : avcodec_find_encoder_by_name("opus");
    }
    return nullptr;
}

// The stored rate when the encoder takes it, else 48 kHz (which both encoders take). Opus is
// always 48 kHz: its players decode at that rate, and count the codec's delay in it.
int RateFor(const AVCodec* codec, int stored) {
    if (codec->id == AV_CODEC_ID_OPUS) {
        return 48000;
    }
    // Without a list the codec states no limit, so the stored rate stands; a list ends with 0.
    if (codec->supported_samplerates == nullptr) {
        return stored;
    }
    for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
        if (*r == stored) {
            return stored;
        }
    }
    return 48000;
}

// A codec that lists no formats counts as taking none, which makes Open fail.
bool Takes(const AVCodec* codec, AVSampleFormat format) {
    for (const AVSampleFormat* f = codec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE;
         ++f) {
        if (*f == format) {
            return true;
        }
    }
    return false;
}

} // namespace

bool TSoundEncoder::Open(const std::string& muxer, bool globalHeader, std::string& reason) {
    const AVCodec* codec = SoundCodecFor(muxer);
    if (codec == nullptr) {
        reason = "no encoder for its sound";
        return false;
    }
    encoder_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (encoder_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
        reason = "out of memory";
        return false;
    }
    const int channels = sound_->Channels() == 1 ? 1 : 2; // more are mixed down to stereo
    encoder_->sample_rate = RateFor(codec, sound_->Rate());
    av_channel_layout_default(&encoder_->ch_layout, channels);
    // Interleaved floats are preferred because samples_ has that layout; planar is only assumed
    // here and is checked before the encoder is opened.
    encoder_->sample_fmt = Takes(codec, AV_SAMPLE_FMT_FLT) ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
    // At most what a frame of AAC holds at low rates (6144 bits a channel for 1024 samples).
    encoder_->bit_rate = std::min<int64_t>(channels == 1 ? 96000 : 160000,
                                           int64_t{encoder_->sample_rate} * 6 * channels);
    // One tick is one sample, so next_ can serve directly as a frame's pts.
    encoder_->time_base = {1, encoder_->sample_rate};
    if (globalHeader) {
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (!Takes(codec, encoder_->sample_fmt) || avcodec_open2(encoder_, codec, nullptr) < 0) {
        reason = "its sound cannot be encoded as " + std::string(codec->long_name);
        return false;
    }
    // Encode relies on this: it lays out samples_ by the encoder's channel count and counts next_
    // at the encoder's rate.
    sound_->Convert(encoder_->sample_rate, channels);
    return true;
}

int TSoundEncoder::ParametersTo(AVCodecParameters* parameters) const {
    return avcodec_parameters_from_context(parameters, encoder_);
}

int TSoundEncoder::Delay() const {
    return encoder_->initial_padding;
}

int TSoundEncoder::Rate() const {
    return encoder_->sample_rate;
}

bool TSoundEncoder::Send(AVFrame* frame, const TWrite& write) {
    if (avcodec_send_frame(encoder_, frame) < 0) {
        return false;
    }
    // Takes every packet that is ready before returning, so the encoder has room for the next
    // frame. EAGAIN means it wants more input; EOF ends the draining that a null frame starts.
    for (;;) {
        const int r = avcodec_receive_packet(encoder_, packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            return false;
        }
        const bool ok = write(packet_);
        // Released whether or not the callback succeeded, so a callback that needs the data later
        // must keep its own reference.
        av_packet_unref(packet_);
        if (!ok) {
            return false;
        }
    }
}

bool TSoundEncoder::EncodeTo(int64_t position, const TWrite& write) {
    return encoder_ != nullptr && Encode(sound_->SampleAt(position), false, write);
}

// The null frame is sent even if the sound ended long before, since Encode then returns true at
// once; the encoder takes no more sound afterwards.
bool TSoundEncoder::Finish(int64_t end, const TWrite& write) {
    return encoder_ != nullptr && Encode(sound_->SampleAt(end), true, write) &&
           Send(nullptr, write);
}

bool TSoundEncoder::Encode(int64_t until, bool last, const TWrite& write) {
    const int size = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
    const int channels = encoder_->ch_layout.nb_channels;
    const bool planar = encoder_->sample_fmt == AV_SAMPLE_FMT_FLTP;
    const bool smallLast = (encoder_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    // With 1024-sample frames and until at 1920, the first pass sends samples 0 to 1023 and the
    // remaining 896 wait for a later call; if last is set, they go out now as a short or padded
    // frame.
    while (!done_ && next_ < until) {
        // Whole frames only until the end, where the last may be short.
        if (until - next_ < size && !last) {
            break;
        }
        samples_.resize(static_cast<size_t>(size) * channels);
        int n = 0;
        try {
            n = sound_->Read(samples_.data(),
                             static_cast<int>(std::min<int64_t>(size, until - next_)));
        } catch (const ESoundError& e) {
            // A read error is not a failure of the encoder: Encode still returns true, and the
            // text waits for TakeFault.
            fault_ = e.Message(); // the movie keeps the sound up to here
            done_ = true;
            break;
        }
        if (n == 0) {
            done_ = true;
            break;
        }
        int frameSamples = n;
        // An encoder without the small-last-frame capability needs full frames, so the rest is
        // filled with silence.
        if (n < size && !smallLast) {
            std::fill(samples_.begin() + static_cast<ptrdiff_t>(n) * channels, samples_.end(),
                      0.0f);
            frameSamples = size;
        }
        // The encoder may still hold the previous buffer, so each frame gets a new one;
        // av_frame_get_buffer sizes it from the sample count, format and layout set first.
        av_frame_unref(frame_);
        frame_->nb_samples = frameSamples;
        frame_->format = encoder_->sample_fmt;
        frame_->sample_rate = encoder_->sample_rate;
        if (av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout) < 0 ||
            av_frame_get_buffer(frame_, 0) < 0) {
            return false;
        }
        for (int i = 0; i < frameSamples; ++i) {
            for (int c = 0; c < channels; ++c) {
                const float v = samples_[static_cast<size_t>(i) * channels + c];
                if (planar) {
                    reinterpret_cast<float*>(frame_->extended_data[c])[i] = v;
                } else {
                    reinterpret_cast<float*>(frame_->data[0])[i * channels + c] = v;
                }
            }
        }
        frame_->pts = next_;
        // Advances by the samples read, leaving out any padding.
        next_ += n;
        if (!Send(frame_, write)) {
            return false;
        }
        if (n < size) {
            done_ = true; // the sound ended, or the movie does
        }
    }
    return true;
}
