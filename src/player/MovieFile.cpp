#include "player/MovieFile.h"

#include "common/ByteOrder.h"
#include "common/FrameLimit.h"

#include "player/DeviceError.h"
#include "player/PlaybackTimeline.h"
#include "player/WebpAnimation.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// A stream may change its frame size as it goes; a frame larger than the stream declared (a
// 16 x 16 stream with one 8191 x 8191 frame in a few KB) would cost gigabytes to decode and
// show, so the decoder gets no picture buffer for it and the frame fails.
int DeclaredSizeBuffer(AVCodecContext* c, AVFrame* frame, int flags) {
    const auto* declared = static_cast<const int64_t*>(c->opaque);
    if (int64_t{frame->width} * frame->height > *declared) {
        return AVERROR(EINVAL);
    }
    return avcodec_default_get_buffer2(c, frame, flags);
}

std::string ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

EMCIDeviceError CannotPlay(const std::string& fileName, const std::string& reason) {
    return EMCIDeviceError(Format("Cannot play %s: %s", fileName.c_str(), reason.c_str()));
}

// A movie whose frames lie further apart than the player's clock can count.
constexpr const char* TimesOutOfRange = "its frame times are out of range";

} // namespace

TMovieFile::TMovieFile(const std::string& FileName) : fileName_(FileName) {
    // Only regular files: reading a FIFO or a device could block the player or never end.
    std::error_code failed;
    if (!std::filesystem::is_regular_file(FileName, failed)) {
        throw EFOpenError(FileName);
    }
    if (OpenWebp()) {
        return;
    }
    // "file:" keeps a name such as "concat:x" or "http://x" from reaching another protocol.
    const std::string url = "file:" + FileName;
    int result = avformat_open_input(&format_, url.c_str(), nullptr, nullptr);
    if (result == AVERROR(ENOENT) || result == AVERROR(EACCES) || result == AVERROR(EISDIR)) {
        throw EFOpenError(FileName);
    }
    if (result < 0) {
        throw CannotPlay(FileName, "the file is not a movie");
    }
    try {
        OpenDecoder();
    } catch (...) {
        av_packet_free(&packet_);
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
        throw;
    }
}

bool TMovieFile::OpenWebp() {
    std::ifstream in(fileName_, std::ios::binary);
    if (!in.is_open()) {
        return false; // libavformat says why
    }
    uint8_t head[32] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const size_t got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
    if (!TWebpAnimation::IsAnimation(head, got)) {
        return false;
    }
    // The RIFF size says how much there is; never more than the file holds.
    const uint64_t declared = Le32(head + 4);
    std::vector<uint8_t> data(head, head + got);
    data.resize(std::max<size_t>(got, std::min<uint64_t>(declared + 8, uint64_t{1} << 30)));
    in.read(reinterpret_cast<char*>(data.data()) + got,
            static_cast<std::streamsize>(data.size() - got));
    data.resize(got + static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    webp_ = std::make_unique<TWebpAnimation>(std::move(data), fileName_);
    width_ = webp_->Width();
    height_ = webp_->Height();
    timeBaseNum_ = 1;
    timeBaseDen_ = 1000;
    start_ = 0;
    end_ = webp_->Duration();
    return true;
}

TMovieFile::~TMovieFile() {
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
}

void TMovieFile::OpenDecoder() {
    int result = avformat_find_stream_info(format_, nullptr);
    if (result < 0) {
        Fail("the file is not a movie", result);
    }
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) {
        throw CannotPlay(fileName_, "it holds no video stream");
    }
    AVStream* stream = format_->streams[stream_ < 0 ? 0 : stream_];
    if (stream_ < 0 || codec == nullptr) {
        throw CannotPlay(fileName_, Format("no decoder for its video format (%s)",
                                           avcodec_get_name(stream->codecpar->codec_id)));
    }
    // The other streams are never read.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (static_cast<int>(i) != stream_) {
            format_->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    decoder_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    if (decoder_ == nullptr || packet_ == nullptr) {
        throw CannotPlay(fileName_, ErrorText(AVERROR(ENOMEM)));
    }
    result = avcodec_parameters_to_context(decoder_, stream->codecpar);
    if (result >= 0) {
        decoder_->thread_count = 0; // as many as suit the codec
        // Decoders ask for whole coding blocks (H.264's macroblocks of 16, up to AV1's 128), so
        // a 100 x 100 or 1920 x 1080 stream asks for more rows and columns than it shows.
        const auto whole = [](int side) { return (int64_t{std::max(side, 0)} + 127) / 128 * 128; };
        declaredPixels_ = whole(stream->codecpar->width) * whole(stream->codecpar->height);
        // The decoder sizes its own tables (per thread) from the picture size a packet states,
        // before it asks for a buffer: max_pixels refuses a larger picture there already.
        decoder_->max_pixels = declaredPixels_;
        decoder_->opaque = &declaredPixels_;
        decoder_->get_buffer2 = DeclaredSizeBuffer;
        result = avcodec_open2(decoder_, codec, nullptr);
    }
    if (result < 0) {
        Fail(Format("its video format (%s) cannot be decoded", codec->name).c_str(), result);
    }
    if (stream->codecpar->codec_id == AV_CODEC_ID_RAWVIDEO) {
        const int64_t bits = std::max(stream->codecpar->bits_per_coded_sample, 1);
        minimumSample_ = (stream->codecpar->width * bits + 7) / 8 * stream->codecpar->height;
    }
    width_ = stream->codecpar->width;
    height_ = stream->codecpar->height;
    // FFmpeg clears a frame size it refuses (65535 x 65535, say); no sample of such a stream
    // decodes, and the movie would play as an empty window without a word. A size it takes but
    // no frame may have (16000 x 16000 from a few bytes of RLE) would cost gigabytes a frame.
    if (width_ <= 0 || height_ <= 0 || !FrameSizeAllowed(width_, height_)) {
        throw CannotPlay(fileName_, "its frame size cannot be shown");
    }
    if (stream->time_base.num > 0 && stream->time_base.den > 0) {
        timeBaseNum_ = stream->time_base.num;
        timeBaseDen_ = stream->time_base.den;
    }
    start_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    end_ = stream->duration > 0 ? SaturatingAdd(start_, stream->duration) : start_;
    if (stream->duration <= 0 && format_->duration > 0) {
        // Matroska tells the end (the last frame's hold) for the whole file only.
        end_ = SaturatingAdd(start_,
                             av_rescale_q(format_->duration, AV_TIME_BASE_Q, stream->time_base));
    }
    if (!TPlaybackTimeline::Playable(timeBaseNum_, timeBaseDen_, start_, end_)) {
        throw CannotPlay(fileName_, TimesOutOfRange);
    }
    endDeclared_ = end_ > start_;
}

void TMovieFile::ExtendEnd(int64_t position, int64_t duration) {
    if (position == AV_NOPTS_VALUE || duration <= 0) {
        return;
    }
    const int64_t end = SaturatingAdd(position, duration);
    if (end > end_ && TPlaybackTimeline::Playable(timeBaseNum_, timeBaseDen_, start_, end)) {
        end_ = end;
    }
}

void TMovieFile::Fail(const char* what, int error) const {
    throw CannotPlay(fileName_, Format("%s (%s)", what, ErrorText(error).c_str()));
}

bool TMovieFile::ReadFrame(AVFrame* Frame, int64_t& Position) {
    if (webp_) {
        return webp_->ReadFrame(Frame, Position);
    }
    for (;;) {
        int result = avcodec_receive_frame(decoder_, Frame);
        if (result == 0) {
            int64_t position = Frame->best_effort_timestamp;
            if (position == AV_NOPTS_VALUE) {
                position = lastPosition_ < 0 ? start_ : SaturatingAdd(lastPosition_, 1);
            }
            // A frame at a time the clock cannot reach would hold the movie for ever.
            if (!TPlaybackTimeline::Playable(timeBaseNum_, timeBaseDen_, start_,
                                             SaturatingAdd(position, 1))) {
                av_frame_unref(Frame);
                throw CannotPlay(fileName_, TimesOutOfRange);
            }
            lastPosition_ = position;
            Position = position;
            return true;
        }
        if (result == AVERROR_EOF || draining_) {
            return false;
        }
        // Otherwise the decoder wants more input (or dropped a sample it could not decode).
        result = av_read_frame(format_, packet_);
        if (result == AVERROR_EOF) {
            draining_ = true;
            avcodec_send_packet(decoder_, nullptr);
            continue;
        }
        if (result < 0) {
            Fail("the file cannot be read", result);
        }
        if (!endDeclared_ && packet_->stream_index == stream_) {
            ExtendEnd(packet_->pts, packet_->duration);
        }
        // An empty packet would tell the decoder that the stream has ended; an empty sample
        // only holds the image before it.
        // An uncompressed sample shorter than one frame is passed over too: the decoder would
        // fill the rest of the image from memory that was never written.
        if (packet_->stream_index == stream_ && packet_->size > 0 &&
            packet_->size >= minimumSample_) {
            result = avcodec_send_packet(decoder_, packet_);
        }
        av_packet_unref(packet_);
        if (result == AVERROR(ENOMEM)) {
            Fail("out of memory", result);
        }
    }
}

void TMovieFile::Rewind() {
    if (webp_) {
        webp_->Rewind();
        return;
    }
    int result = av_seek_frame(format_, stream_, start_, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        result = avformat_seek_file(format_, stream_, INT64_MIN, start_, start_, 0);
    }
    if (result < 0) {
        Fail("the movie cannot be rewound", result);
    }
    avcodec_flush_buffers(decoder_);
    draining_ = false;
    lastPosition_ = -1;
}
