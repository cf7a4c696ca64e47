/*
 * Makes, writes, encodes and decodes test sound whose clicks sit at known times. ClickTrack
 * produces interleaved float samples, which go to disk through WriteWav by hand or through
 * EncodeSound with libavcodec and libavformat. WriteUnstatedLength builds on both and then blanks
 * the stored lengths for two of its formats. DecodeSound brings a file back as one channel, and
 * ClickTimes finds the clicks in it, so their times can be compared with those put in.
 */
#include "support/SoundFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/ByteOrder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

TSoundData ClickTrack(int rate, int channels, double seconds, const std::vector<double>& clicks) {
    TSoundData s;
    s.rate = rate;
    s.channels = channels;
    // Rounds to whole sample frames: 1.5 s at 44100 Hz is 66150 frames, each with one value per
    // channel.
    const size_t frames = static_cast<size_t>(std::llround(seconds * rate));
    s.samples.assign(frames * channels, 0.0f);
    // 3 ms of a 1 kHz cosine: full scale from its first sample, and within what lossy
    // encoders keep.
    const size_t burst = std::max<size_t>(1, static_cast<size_t>(rate * 3 / 1000));
    for (double t : clicks) {
        // Every channel gets the same burst. One that starts near the end is cut off there, and
        // one that overlaps an earlier burst replaces its samples instead of adding to them.
        const size_t first = static_cast<size_t>(std::llround(t * rate));
        for (size_t i = first; i < first + burst && i < frames; ++i) {
            const double phase = 2 * M_PI * 1000.0 * static_cast<double>(i - first) / rate;
            for (int c = 0; c < channels; ++c) {
                s.samples[i * channels + c] = static_cast<float>(0.95 * std::cos(phase));
            }
        }
    }
    return s;
}

namespace {

// Writes the low bytes of v, lowest first; bytes may be at most 4, the size of the buffer.
void Put(std::FILE* f, uint32_t v, int bytes) {
    uint8_t b[4];
    PutLe32(b, v);
    std::fwrite(b, 1, static_cast<size_t>(bytes), f);
}

} // namespace

// Writes a fixed 44-byte header and then 16-bit PCM. WriteUnstatedLength patches sizes at bytes 4
// and 40, so this layout cannot change without it.
void WriteWav(const std::string& path, const TSoundData& sound) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const uint32_t data = static_cast<uint32_t>(sound.samples.size() * 2);
    std::fputs("RIFF", f);
    // The RIFF size leaves out its own first 8 bytes, so it is the data plus 36: one second of
    // 48000 Hz stereo has 192000 bytes of data and stores 192036.
    Put(f, 36 + data, 4);
    std::fputs("WAVEfmt ", f);
    Put(f, 16, 4);
    Put(f, 1, 2);
    Put(f, sound.channels, 2);
    Put(f, sound.rate, 4);
    Put(f, sound.rate * sound.channels * 2, 4);
    Put(f, sound.channels * 2, 2);
    Put(f, 16, 2);
    std::fputs("data", f);
    Put(f, data, 4);
    for (float v : sound.samples) {
        // Samples must lie within -1 to 1, which map to -32767 and 32767. The cast through int16_t
        // keeps the sign as two's complement before Put takes the low two bytes.
        Put(f, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767))), 2);
    }
    std::fclose(f);
}

// Opens encoder and muxer, feeds the sound one encoder frame at a time and writes packets as they
// come out. After setup, ok carries the first failure past the remaining steps to the common
// clean-up; a failed run may leave a partial file at path.
bool EncodeSound(const std::string& path, const char* container, const char* encoder,
                 const TSoundData& sound, const char* encoderOptions, const char* muxerOptions) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    AVFormatContext* out = nullptr;
    if (codec == nullptr ||
        avformat_alloc_output_context2(&out, nullptr, container, path.c_str()) < 0) {
        return false;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = sound.rate;
    av_channel_layout_default(&c->ch_layout, sound.channels);
    // Takes the encoder's first listed format. It has to be a float, 32-bit or 16-bit one, because
    // the sample loop's last branch writes two bytes per value.
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->time_base = {1, sound.rate};
    c->bit_rate = 128000;
    // Lets avcodec_open2 accept encoders that libavcodec marks as experimental, which it refuses
    // otherwise.
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    // Such containers keep the codec's setup data in their own header, so the encoder must be told
    // before it is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* codecOptions = nullptr;
    AVDictionary* formatOptions = nullptr;
    bool ok = av_dict_parse_string(&codecOptions, encoderOptions, "=", ":", 0) >= 0 &&
              av_dict_parse_string(&formatOptions, muxerOptions, "=", ":", 0) >= 0;
    // Options the encoder does not recognise stay in the dictionary and do not make this fail.
    ok = ok && avcodec_open2(c, codec, &codecOptions) >= 0;
    AVStream* st = ok ? avformat_new_stream(out, nullptr) : nullptr;
    // A null st stands for any earlier failure too, so this assignment does not lose one.
    ok = st != nullptr && avcodec_parameters_from_context(st->codecpar, c) >= 0;
    if (ok) {
        st->time_base = {1, sound.rate};
        ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(out, &formatOptions) >= 0;
    }
    av_dict_free(&codecOptions);
    av_dict_free(&formatOptions);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Encoders that take frames of any length report a frame size of 0; they get 1024 samples at a
    // time.
    const int size = c->frame_size > 0 ? c->frame_size : 1024;
    const auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            // avformat_write_header may have replaced the stream's time base, so timestamps are
            // converted from samples. In a container that counts milliseconds, 1024 at 48000 Hz
            // becomes 21.
            av_packet_rescale_ts(packet, c->time_base, st->time_base);
            packet->stream_index = 0;
            // The write comes before ok in the expression, so packets are still taken from the
            // encoder after a failure, and a later success does not hide it.
            ok = av_interleaved_write_frame(out, packet) >= 0 && ok;
        }
    };
    for (size_t at = 0; ok && at < sound.Frames(); at += size) {
        const int n = static_cast<int>(std::min<size_t>(size, sound.Frames() - at));
        // Drops this side's reference to the previous buffer; av_frame_get_buffer expects a frame
        // without one.
        av_frame_unref(frame);
        // The last frame may be short only if the encoder allows it; otherwise it is filled up
        // with silence. With frames of 1024, a sound of 48000 samples leaves 896 for the last one
        // and gets 128 zeros.
        frame->nb_samples = (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) ||
                                    (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                                ? n
                                : size;
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        const bool planar = av_sample_fmt_is_planar(c->sample_fmt);
        const int bytes = av_get_bytes_per_sample(c->sample_fmt);
        for (int i = 0; ok && i < frame->nb_samples; ++i) {
            for (int ch = 0; ch < sound.channels; ++ch) {
                const float v = i < n ? sound.samples[(at + i) * sound.channels + ch] : 0.0f;
                // Planar formats have one buffer per channel, packed ones a single buffer with the
                // channels side by side.
                uint8_t* p = planar ? frame->extended_data[ch] + i * bytes
                                    : frame->data[0] + (i * sound.channels + ch) * bytes;
                if (c->sample_fmt == AV_SAMPLE_FMT_FLT || c->sample_fmt == AV_SAMPLE_FMT_FLTP) {
                    std::memcpy(p, &v, 4);
                } else if (c->sample_fmt == AV_SAMPLE_FMT_S32 ||
                           c->sample_fmt == AV_SAMPLE_FMT_S32P) {
                    // The factor stays a little under the largest int32_t, so a sample of 1.0
                    // still fits after rounding.
                    const int32_t s = static_cast<int32_t>(std::lrint(v * 2147483000.0));
                    std::memcpy(p, &s, 4);
                } else {
                    const int16_t s = static_cast<int16_t>(std::lrint(v * 32767));
                    std::memcpy(p, &s, 2);
                }
            }
        }
        // The encoder's time base is one sample, so the position in the sound is the timestamp.
        frame->pts = static_cast<int64_t>(at);
        ok = ok && avcodec_send_frame(c, frame) >= 0;
        drain();
    }
    if (ok) {
        // A null frame makes the encoder give up the packets it still holds; without it the end of
        // the sound would be missing. The trailer has to follow the last of them.
        avcodec_send_frame(c, nullptr);
        drain();
        ok = av_write_trailer(out) >= 0 && ok;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    // avformat_free_context does not close the file, so that is done first, and only if it was
    // opened.
    if (out->pb) {
        avio_closep(&out->pb);
    }
    avformat_free_context(out);
    return ok;
}

namespace {

// The file's bytes, here rather than from the fixtures so that the fuzz seed maker can use it.
std::vector<uint8_t> FileBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, which the FLAC branch below turns away
    // by its size check.
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) {
            bytes.insert(bytes.end(), block, block + n);
        }
        std::fclose(f);
    }
    return bytes;
}

bool Rewrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes before ok so that the file is closed after a short write as well. Its result
    // counts because buffered bytes may reach the disk only then.
    ok = f != nullptr && std::fclose(f) == 0 && ok;
    return ok;
}

} // namespace

bool WriteUnstatedLength(const std::string& path, const std::string& kind,
                         const TSoundData& sound) {
    std::vector<uint8_t> bytes;
    if (kind == "wav") {
        WriteWav(path, sound);
        bytes = FileBytes(path);
        // All bits set takes the place of both sizes, while the samples after the header stay as
        // written.
        PutLe32(bytes.data() + 4, 0xFFFFFFFF);  // RIFF size
        PutLe32(bytes.data() + 40, 0xFFFFFFFF); // data size
    } else if (kind == "mp3") {
        // A variable rate, with neither an ID3 tag nor the frame that counts the others.
        return EncodeSound(path, "mp3", "libmp3lame", sound, "flags=+qscale:global_quality=0",
                           "write_xing=0:id3v2_version=0");
    } else if (kind == "flac") {
        if (!EncodeSound(path, "flac", "flac", sound)) {
            return false;
        }
        bytes = FileBytes(path);
        // "fLaC", a block header, then STREAMINFO: its last 36 bits before the MD5 count the
        // samples (bytes 21 to 25 of the file, the low half of 21 first).
        if (bytes.size() < 42 || std::memcmp(bytes.data(), "fLaC", 4) != 0) {
            return false;
        }
        // The upper half of byte 21 belongs to the bits per sample and must survive. A total of
        // zero means an unknown length in FLAC.
        bytes[21] &= 0xF0;
        std::fill(bytes.begin() + 22, bytes.begin() + 26, uint8_t{0});
    } else {
        return false;
    }
    return Rewrite(path, bytes);
}

TDecodedSound DecodeSound(const std::string& path) {
    TDecodedSound d;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) {
        d.error = "cannot open";
        return d;
    }
    // Closes the input on every return from here on, the early ones included.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
        in, [](AVFormatContext* f) { avformat_close_input(&f); });
    if (avformat_find_stream_info(in, nullptr) < 0) {
        d.error = "no stream info";
        return d;
    }
    d.streams = static_cast<int>(in->nb_streams);
    d.video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr) {
        d.error = "no sound stream";
        return d;
    }
    AVStream* st = in->streams[index];
    d.codec = codec->name;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, st->codecpar);
    // libavcodec needs the time base of the packets to move timestamps when it drops samples at
    // the start of a stream.
    c->pkt_timebase = st->time_base;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        d.error = "no decoder";
        avcodec_free_context(&c);
        return d;
    }
    d.sound.rate = c->sample_rate;
    d.sound.channels = 1;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool first = true;
    const auto take = [&] {
        while (avcodec_receive_frame(c, frame) == 0) {
            // The first decoded frame sets where the sound begins, in seconds; a frame without a
            // timestamp counts as 0. ClickTimes adds this start to each time it reports.
            if (first) {
                const int64_t pts = frame->best_effort_timestamp;
                d.start = pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(st->time_base);
                first = false;
            }
            const int ch = frame->ch_layout.nb_channels;
            const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
            for (int i = 0; i < frame->nb_samples; ++i) {
                float mix = 0;
                for (int k = 0; k < ch; ++k) {
                    float v = 0;
                    // Sets the index and the base pointer together, so that the switch can treat
                    // the packed and planar forms of a sample type alike.
                    const int at = planar ? i : i * ch + k;
                    const uint8_t* base = planar ? frame->extended_data[k] : frame->data[0];
                    switch (frame->format) {
                    case AV_SAMPLE_FMT_FLT:
                    case AV_SAMPLE_FMT_FLTP:
                        v = reinterpret_cast<const float*>(base)[at];
                        break;
                    case AV_SAMPLE_FMT_S16:
                    case AV_SAMPLE_FMT_S16P:
                        v = reinterpret_cast<const int16_t*>(base)[at] / 32768.0f;
                        break;
                    case AV_SAMPLE_FMT_S32:
                    case AV_SAMPLE_FMT_S32P:
                        v = static_cast<float>(reinterpret_cast<const int32_t*>(base)[at] /
                                               2147483648.0);
                        break;
                    default:
                        d.error = "sample format";
                    }
                    // Keeps the value furthest from zero with its sign: 0.2, -0.6 and 0.5 give
                    // -0.6. An average would halve a click of 0.95 that is in one of two channels
                    // to 0.475, below what ClickTimes looks for.
                    mix += std::fabs(v) > std::fabs(mix) ? v - mix : 0; // the loudest channel
                }
                d.sound.samples.push_back(mix);
            }
        }
    };
    // Frames are taken after each packet because the decoder can refuse more input while output
    // waits. A packet that fails sets error but does not end the loop, so the sound after it is
    // still collected.
    while (av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(c, packet) < 0) {
            d.error = "a packet does not decode";
        }
        av_packet_unref(packet);
        take();
    }
    // A null packet flushes the frames that the decoder holds back.
    avcodec_send_packet(c, nullptr);
    take();
    // Measured from the samples that came out, not from a length the file states.
    d.duration = static_cast<double>(d.sound.samples.size()) / d.sound.rate;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    return d;
}

// Reports the first loud sample after at least gap seconds of quiet, so clicks closer together
// than that merge into one. With a start of 0.02 and a loud sample at 24000 of a 48000 Hz sound,
// the time is 0.52.
std::vector<double> ClickTimes(const TDecodedSound& decoded, double gap) {
    std::vector<double> times;
    const auto quiet = static_cast<size_t>(gap * decoded.sound.rate);
    size_t below = quiet; // the start counts as quiet
    for (size_t i = 0; i < decoded.sound.samples.size(); ++i) {
        if (std::fabs(decoded.sound.samples[i]) > 0.5f) {
            if (below >= quiet) {
                times.push_back(decoded.start + static_cast<double>(i) / decoded.sound.rate);
            }
            // Each loud sample restarts the count. Inside a burst the cosine dips under the
            // threshold for only a few samples, about 8 at 48000 Hz, so a gap longer than that
            // does not split a click.
            below = 0;
        } else {
            ++below;
        }
    }
    return times;
}
