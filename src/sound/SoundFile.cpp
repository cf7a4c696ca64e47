#include "sound/SoundFile.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "common/InputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int IoBufferSize = 64 * 1024;

std::string ErrorText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

} // namespace

struct TSoundFile::TState {
    explicit TState(const std::string& name) : input(name) {}
    ~TState() {
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int ReadPacket(void* opaque, uint8_t* into, int size) {
        auto* s = static_cast<TState*>(opaque);
        try {
            const size_t n = s->input.ReadAt(s->at, into, static_cast<size_t>(size));
            s->at += n;
            return n == 0 ? AVERROR_EOF : static_cast<int>(n);
        } catch (const Exception&) {
            return AVERROR(EIO);
        }
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* s = static_cast<TState*>(opaque);
        const int64_t size = static_cast<int64_t>(s->input.Size());
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += static_cast<int64_t>(s->at);
            break;
        case SEEK_END:
            offset += size;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (offset < 0) {
            return AVERROR(EINVAL);
        }
        s->at = static_cast<uint64_t>(offset);
        return offset;
    }

    bool NextFrame();
    bool Takes(const AVFrame* frame);

    TInputFile input;
    uint64_t at = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    int rate = 0;     // of what Read gives
    int channels = 0; // of what Read gives
    // What the resampler takes: the decoder's first form; a stream may change it on the way.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};
    float gain = 1;
    bool ended = false;    // the decoder and the resampler are drained
    bool flushing = false; // the demuxer is at its end: the decoder gives what it holds
    bool drained = false;  // and has given it all
    bool started = false;  // the first frame is decoded and start holds its time
    double start = 0;
    int64_t startPts = AV_NOPTS_VALUE; // that time in the stream's units
    int64_t given = 0;                 // samples Read and Skip gave so far
    std::vector<float> converted;
};

TSoundFile::TSoundFile(const std::string& fileName) : fileName_(fileName) {
    Open();
}

void TSoundFile::Open() {
    const std::string& fileName = fileName_;
    try {
        s_ = std::make_unique<TState>(fileName);
    } catch (const EFOpenError& e) {
        throw ESoundError(fileName, e.Reason().empty() ? "it cannot be opened" : e.Reason());
    }
    if (s_->input.Size() == 0) {
        throw ESoundError(fileName, "it is empty");
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferSize));
    s_->io = buffer ? avio_alloc_context(buffer, IoBufferSize, 0, s_.get(), &TState::ReadPacket,
                                         nullptr, &TState::Seek)
                    : nullptr;
    s_->format = avformat_alloc_context();
    s_->packet = av_packet_alloc();
    s_->frame = av_frame_alloc();
    if (s_->io == nullptr || s_->format == nullptr || s_->packet == nullptr ||
        s_->frame == nullptr) {
        av_free(s_->io ? nullptr : buffer);
        throw ESoundError(fileName, "out of memory");
    }
    s_->format->pb = s_->io;
    s_->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // avformat_open_input frees the context when it fails.
    if (const int r = avformat_open_input(&s_->format, "", nullptr, nullptr); r < 0) {
        throw ESoundError(fileName, "it is no sound FFmpeg reads (" + ErrorText(r) + ")");
    }
    if (avformat_find_stream_info(s_->format, nullptr) < 0) {
        throw ESoundError(fileName, "its streams cannot be read");
    }
    const AVCodec* codec = nullptr;
    s_->stream = av_find_best_stream(s_->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (s_->stream < 0 || codec == nullptr) {
        throw ESoundError(fileName, s_->stream == AVERROR_DECODER_NOT_FOUND
                                        ? "no decoder reads its sound"
                                        : "it holds no sound");
    }
    const AVStream* stream = s_->format->streams[s_->stream];
    s_->decoder = avcodec_alloc_context3(codec);
    if (s_->decoder == nullptr ||
        avcodec_parameters_to_context(s_->decoder, stream->codecpar) < 0) {
        throw ESoundError(fileName, "its sound cannot be decoded");
    }
    // The decoder moves a frame's time past the priming it drops only in the stream's units.
    s_->decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(s_->decoder, codec, nullptr) < 0) {
        throw ESoundError(fileName, "its sound cannot be decoded");
    }
    if (s_->decoder->sample_rate <= 0 || s_->decoder->ch_layout.nb_channels <= 0) {
        throw ESoundError(fileName, "its sound has no sample rate or no channels");
    }
    if (s_->decoder->sample_rate < MinSoundRate) {
        // Nothing converts so few samples into a rate that is heard.
        throw ESoundError(fileName, "its rate of " + std::to_string(s_->decoder->sample_rate) +
                                        " samples a second is below the " +
                                        std::to_string(MinSoundRate) + " a sound needs");
    }
    if (s_->decoder->sample_rate > MaxSoundRate) {
        throw ESoundError(fileName, "its rate of " + std::to_string(s_->decoder->sample_rate) +
                                        " samples a second is above the " +
                                        std::to_string(MaxSoundRate) + " that can be converted");
    }
    for (unsigned i = 0; i < s_->format->nb_streams; ++i) {
        if (static_cast<int>(i) != s_->stream) {
            s_->format->streams[i]->discard = AVDISCARD_ALL;
        }
    }
}

TSoundFile::~TSoundFile() = default;

int TSoundFile::Rate() const {
    return s_->decoder->sample_rate;
}

int TSoundFile::Channels() const {
    return s_->decoder->ch_layout.nb_channels;
}

double TSoundFile::EstimatedSeconds() const {
    const AVStream* stream = s_->format->streams[s_->stream];
    if (stream->duration > 0 && stream->time_base.num > 0) {
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    if (s_->format->duration > 0) {
        return static_cast<double>(s_->format->duration) / AV_TIME_BASE;
    }
    return -1;
}

double TSoundFile::Seconds() const {
    // A length libavformat guessed from the bit rate and the file's size is not the file's
    // word: a variable rate, or a file cut or grown, puts it off by any amount.
    if (s_->format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        return -1;
    }
    return EstimatedSeconds();
}

namespace {

// The most channels libswresample takes.
constexpr int MaxChannelsIn = 64;

// A resampler from the decoder's samples to float at rate in channels; null when none can be.
SwrContext* MakeResampler(const AVChannelLayout& from, int format, int fromRate, int rate,
                          int channels) {
    AVChannelLayout in{};
    if (from.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&in, from.nb_channels);
    } else if (av_channel_layout_copy(&in, &from) < 0) {
        return nullptr;
    }
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels);
    SwrContext* resampler = nullptr;
    const int r = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_FLT, rate, &in,
                                      static_cast<AVSampleFormat>(format), fromRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (r < 0 || swr_init(resampler) < 0) {
        swr_free(&resampler);
    }
    return resampler;
}

} // namespace

void TSoundFile::Convert(int rate, int channels, double gain) {
    TState& s = *s_;
    s.resampler = MakeResampler(s.decoder->ch_layout, s.decoder->sample_fmt, s.decoder->sample_rate,
                                rate, channels);
    if (s.resampler == nullptr) {
        throw ESoundError(fileName_, "its sound cannot be converted to " + std::to_string(rate) +
                                         " samples a second in " + std::to_string(channels) +
                                         " channels");
    }
    s.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, channels, 4096);
    if (s.fifo == nullptr) {
        throw ESoundError(fileName_, "out of memory");
    }
    s.rate = rate;
    s.channels = channels;
    s.inFormat = s.decoder->sample_fmt;
    s.inRate = s.decoder->sample_rate;
    av_channel_layout_copy(&s.inLayout, &s.decoder->ch_layout);
    s.gain = static_cast<float>(gain);
}

namespace {

// Converts what the decoder gave (null: drains the resampler) into the FIFO; false on failure.
// The frame's samples from skip on are converted.
bool Resample(SwrContext* resampler, AVAudioFifo* fifo, const AVFrame* frame, int channels,
              std::vector<float>& buffer, int skip = 0) {
    const int in = frame != nullptr ? frame->nb_samples - skip : 0;
    const uint8_t** from =
        frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr;
    const uint8_t* moved[MaxChannelsIn];
    if (frame != nullptr && skip > 0) {
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        const int planes = planar ? frame->ch_layout.nb_channels : 1;
        const int step =
            av_get_bytes_per_sample(format) * (planar ? 1 : frame->ch_layout.nb_channels);
        for (int i = 0; i < planes && i < MaxChannelsIn; ++i) {
            moved[i] = from[i] + static_cast<ptrdiff_t>(skip) * step;
        }
        from = moved;
    }
    // Draining may take several calls: a high ratio holds many samples in the filter.
    for (bool first = true;; first = false) {
        const int most = std::max(swr_get_out_samples(resampler, first ? in : 0), 4096);
        buffer.resize(static_cast<size_t>(most) * static_cast<size_t>(channels));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buffer.data())};
        const int n = swr_convert(resampler, out, most, first ? from : nullptr, first ? in : 0);
        if (n < 0) {
            return false;
        }
        void* planes[1] = {buffer.data()};
        if (n > 0 && av_audio_fifo_write(fifo, planes, n) != n) {
            return false;
        }
        if (frame != nullptr || n == 0) {
            return true;
        }
    }
}

} // namespace

// Whether the resampler takes the frame, set up anew when the stream changed its form (the
// samples it still holds go out first); false for a frame that cannot be converted.
bool TSoundFile::TState::Takes(const AVFrame* frame) {
    TState& s = *this;
    if (frame->format == s.inFormat && frame->sample_rate == s.inRate &&
        av_channel_layout_compare(&frame->ch_layout, &s.inLayout) == 0) {
        return true;
    }
    if (frame->sample_rate < MinSoundRate || frame->sample_rate > MaxSoundRate ||
        frame->ch_layout.nb_channels <= 0 || frame->ch_layout.nb_channels > MaxChannelsIn) {
        return false;
    }
    SwrContext* next =
        MakeResampler(frame->ch_layout, frame->format, frame->sample_rate, s.rate, s.channels);
    if (next == nullptr) {
        return false;
    }
    if (!Resample(s.resampler, s.fifo, nullptr, s.channels, s.converted)) {
        swr_free(&next);
        return false;
    }
    swr_free(&s.resampler);
    s.resampler = next;
    s.inFormat = frame->format;
    s.inRate = frame->sample_rate;
    av_channel_layout_uninit(&s.inLayout);
    return av_channel_layout_copy(&s.inLayout, &frame->ch_layout) == 0;
}

// The next frame the decoder gives into frame; false once it is drained.
bool TSoundFile::TState::NextFrame() {
    while (!drained) {
        const int r = avcodec_receive_frame(decoder, frame);
        if (r == 0) {
            if (!started) {
                started = true;
                const int64_t pts = frame->best_effort_timestamp;
                startPts = pts;
                if (pts != AV_NOPTS_VALUE) {
                    start = static_cast<double>(pts) * av_q2d(format->streams[stream]->time_base);
                }
            }
            return true;
        }
        // Past a damaged packet (an error other than EAGAIN) what decodes after it is kept.
        if (r == AVERROR_EOF || flushing) {
            drained = true; // the decoder holds nothing more
            break;
        }
        if (av_read_frame(format, packet) < 0) {
            flushing = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (packet->stream_index == stream) {
            (void)avcodec_send_packet(decoder, packet); // a damaged packet is passed over
        }
        av_packet_unref(packet);
    }
    return false;
}

void TSoundFile::Fill(int count) {
    TState& s = *s_;
    if (s.fifo == nullptr) {
        Convert(Rate(), std::min(Channels(), 8), 1.0);
    }
    while (av_audio_fifo_size(s.fifo) < count && !s.ended) {
        if (!s.NextFrame()) {
            if (!Resample(s.resampler, s.fifo, nullptr, s.channels, s.converted)) {
                throw ESoundError(fileName_, "its sound cannot be converted");
            }
            s.ended = true;
            break;
        }
        if (!s.Takes(s.frame)) {
            av_frame_unref(s.frame); // a frame no resampler converts is left out
            continue;
        }
        const bool ok = Resample(s.resampler, s.fifo, s.frame, s.channels, s.converted);
        av_frame_unref(s.frame);
        if (!ok) {
            throw ESoundError(fileName_, "its sound cannot be converted");
        }
    }
}

double TSoundFile::StartSeconds() {
    Fill(1);
    return s_->start;
}

int TSoundFile::Read(float* out, int count) {
    TState& s = *s_;
    Fill(count);
    void* planes[1] = {out};
    const int n = av_audio_fifo_read(s.fifo, planes, count);
    if (n < 0) {
        return 0;
    }
    s.given += n;
    if (s.gain != 1.0f) {
        const size_t values = static_cast<size_t>(n) * static_cast<size_t>(s.channels);
        for (size_t i = 0; i < values; ++i) {
            out[i] *= s.gain;
        }
    }
    return n;
}

namespace {

// Decoded after a seek and thrown away, so that the decoder builds its state again (Opus's
// 80 ms pre-roll, the bit reservoir of MP3, the overlap of AAC and Vorbis) before the target.
constexpr double SeekPreroll = 0.5;
// Input samples the resampler takes in before the target, so that its filter then holds what
// it would have held reading from the start.
constexpr int64_t ResamplerWarmup = 512;
// Seconds a skip may pass over by decoding: a seek decodes about as much.
constexpr double DecodeUpTo = 2.0;

} // namespace

int64_t TSoundFile::Skip(int64_t count) {
    if (count <= 0) {
        return 0;
    }
    Fill(1);
    const int64_t from = s_->given;
    if (count <= DecodeUpTo * s_->rate) {
        return Discard(count);
    }
    return Seek(from + count) - from;
}

int64_t TSoundFile::Position() const {
    return s_->given;
}

int64_t TSoundFile::Seek(int64_t sample) {
    sample = std::max<int64_t>(sample, 0);
    Fill(1);
    if (s_->ended && sample >= s_->given && av_audio_fifo_size(s_->fifo) == 0) {
        return s_->given; // at the end already
    }
    if (sample >= s_->given && sample - s_->given <= DecodeUpTo * s_->rate) {
        Discard(sample - s_->given);
        return s_->given;
    }
    const int sought = SeekNear(sample);
    if (sought < 0 || (sought == 0 && sample < s_->given)) {
        Rewind();
    }
    if (sought <= 0) {
        Discard(sample - s_->given);
    }
    return s_->given;
}

void TSoundFile::Rewind() {
    const int rate = s_->rate;
    const int channels = s_->channels;
    const double gain = s_->gain;
    std::unique_ptr<TState> old = std::move(s_);
    try {
        Open();
    } catch (...) {
        // Gone or changed since: the reader keeps its state, at its end.
        s_ = std::move(old);
        av_audio_fifo_reset(s_->fifo);
        s_->ended = true;
        throw;
    }
    old.reset();
    Convert(rate, channels, gain);
}

int64_t TSoundFile::Discard(int64_t count) {
    std::vector<float> scratch(4096 * static_cast<size_t>(std::max(s_->channels, 8)));
    int64_t skipped = 0;
    while (skipped < count) {
        const int n =
            Read(scratch.data(), static_cast<int>(std::min<int64_t>(count - skipped, 4096)));
        if (n == 0) {
            break;
        }
        skipped += n;
    }
    return skipped;
}

// libavformat's seek to a time safely before sample, then decoding forward from a sample whose
// converted place is whole; 1 when the reader is then at sample, 0 when it did not try (the
// reader is where it was), -1 when it tried and failed (the reader is lost).
int TSoundFile::SeekNear(int64_t sample) {
    TState& s = *s_;
    const AVStream* stream = s.format->streams[s.stream];
    const int inRate = s.inRate;
    // Input samples between two that fall on a converted sample.
    const int64_t step = inRate / std::gcd(inRate, s.rate);
    // Times coarser than a sample (Matroska's milliseconds) cannot place a frame to the sample.
    const AVRational unit = stream->time_base;
    if (s.startPts == AV_NOPTS_VALUE || unit.num <= 0 || unit.den <= 0 ||
        int64_t{unit.num} * inRate > unit.den || step > inRate / 4) {
        return 0;
    }
    const int64_t inTarget = av_rescale_rnd(sample, inRate, s.rate, AV_ROUND_DOWN);
    if (inTarget < ResamplerWarmup || inTarget > INT64_MAX / 4) {
        return 0; // near the start, or a sample no file reaches (too far to rescale)
    }
    const int64_t aligned = (inTarget - ResamplerWarmup) / step * step;
    const int64_t preroll = std::max<int64_t>(static_cast<int64_t>(SeekPreroll * inRate),
                                              stream->codecpar->seek_preroll);
    if (aligned < 2 * preroll) {
        return 0; // near the start: reading from it costs as little
    }
    const int64_t at =
        s.startPts + av_rescale_q(aligned - preroll, AVRational{1, inRate}, stream->time_base);
    if (avformat_seek_file(s.format, s.stream, INT64_MIN, at, at, 0) < 0) {
        return -1;
    }
    avcodec_flush_buffers(s.decoder);
    av_audio_fifo_reset(s.fifo);
    swr_free(&s.resampler);
    s.resampler = MakeResampler(s.inLayout, s.inFormat, inRate, s.rate, s.channels);
    s.ended = s.flushing = s.drained = false;
    if (s.resampler == nullptr) {
        return -1;
    }
    int64_t next = INT64_MIN; // where the frame after the last one should start
    for (bool first = true;; first = false) {
        if (!s.NextFrame()) {
            return -1; // the sound ends first: only reading it through says where
        }
        const AVFrame* f = s.frame;
        const int64_t pts = f->best_effort_timestamp;
        const int64_t from =
            pts == AV_NOPTS_VALUE
                ? INT64_MAX
                : av_rescale_q(pts - s.startPts, stream->time_base, AVRational{1, inRate});
        // A seek that landed after where it was asked, a frame of no time, a frame that does
        // not follow on from the last (the times Ogg gives Vorbis after a seek may jump where
        // the samples do not), or one in another form: its samples' place is not known.
        if (from > aligned || (first && from > aligned - preroll / 2) || (!first && from != next) ||
            !s.Takes(f) || f->sample_rate != inRate) {
            av_frame_unref(s.frame);
            return -1;
        }
        next = from + f->nb_samples;
        if (next <= aligned) {
            av_frame_unref(s.frame);
            continue;
        }
        const bool ok = Resample(s.resampler, s.fifo, f, s.channels, s.converted,
                                 static_cast<int>(aligned - from));
        av_frame_unref(s.frame);
        if (!ok) {
            return -1;
        }
        break;
    }
    s.given = av_rescale(aligned, s.rate, inRate);
    Discard(sample - s.given);
    return 1;
}

double TSoundFile::DecodeToEnd() {
    TState& s = *s_;
    double seconds = 0;
    while (s.NextFrame()) {
        if (s.frame->sample_rate > 0) {
            seconds += static_cast<double>(s.frame->nb_samples) / s.frame->sample_rate;
        }
        av_frame_unref(s.frame);
    }
    s.ended = true;
    return seconds;
}
