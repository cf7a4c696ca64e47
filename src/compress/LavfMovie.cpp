// The containers libavformat writes (MP4, QuickTime, Matroska, WebM): each frame is encoded
// once and stored as one packet whose time is its position and whose duration is its hold, the
// last frame's included. A packet waits until the next one (or the end) tells its hold. The
// movie goes to a temporary file that takes the output's place only once it is complete.
#include <memory>

#include "common/Replacement.h"
#include "compress/Compressors.h"
#include "compress/FramePicture.h"
#include "compress/MovieCodec.h"
#include "compress/MovieFormats.h"
#include "compress/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

class TLavfMovie : public TMovieWriter {
public:
    TLavfMovie(TMessageSink& messages, const TMovieFormat& format, bool compressed,
               const TMovieOptions& options)
        : TMovieWriter(messages), format_(format), codec_(format, compressed), options_(options),
          picture_(av_frame_alloc()), packet_(av_packet_alloc()), pending_(av_packet_alloc()) {}

    ~TLavfMovie() override {
        CloseMuxer();
        av_packet_free(&pending_);
        av_packet_free(&packet_);
        av_frame_free(&picture_);
    }

    void Open(const std::string& path) override {
        path_ = path;
        output_ = std::make_unique<TReplacement>(path);
    }

    void CreateStream(const TMovieStream& stream) override {
        stream_ = stream;
        codec_.CreateStream(stream);
    }

    void ChooseCompression(void* owner) override { codec_.Choose(owner, Messages()); }

    void SetFormat(const uint8_t* format, size_t bytes) override {
        if (frames_.SetFormat(format, bytes) != TDibStatus::Ok) {
            ShowMessage("Cannot write " + path_ + ": the first frame's format is not one " +
                        "that can be encoded");
            return;
        }
        const TCompressor* compressor = codec_.Open(frames_.Width(), frames_.Height(), Messages());
        if (compressor == nullptr) {
            return;
        }
        std::string reason;
        if (!OpenMuxer(*compressor, reason)) {
            ShowMessage("Cannot write " + path_ + ": " + reason);
            CloseMuxer();
        }
    }

    bool WriteFrame(int64_t position, const uint8_t* bits, size_t bytes,
                    const std::string& fileName) override {
        if (!Ready() || position <= lastPosition_ || position < 0) {
            return Failed(fileName);
        }
        if (bytes == 0) {
            return true; // an empty sample: the image before it stays for longer
        }
        if (options_.ConstantRate && !Repeat(position)) {
            return Failed(fileName);
        }
        const TVideoEncoder& encoder = codec_.Encoder();
        if (frames_.Make(bits, bytes, encoder.PixelFormat(), encoder.Width(), encoder.Height(),
                         picture_) != TDibStatus::Ok ||
            !Encode(picture_, position)) {
            return Failed(fileName);
        }
        if (!options_.ConstantRate) {
            av_frame_unref(picture_); // a constant rate repeats it
        }
        return true;
    }

    std::string Close(int64_t end) override {
        if (closed_) {
            return {};
        }
        closed_ = true;
        bool ok = Ready();
        if (ok && options_.ConstantRate && lastPosition_ >= 0) {
            ok = Repeat(std::max(end, lastPosition_ + 1));
        }
        if (ok && sent_ > 0) {
            ok = codec_.Encoder().Send(nullptr) >= 0 && Drain();
        }
        if (ok && pending_->data != nullptr) {
            // The last frame lasts to the end; a hold below one period still shows it once.
            pending_->duration = std::max<int64_t>(end - pending_->pts, 1);
            ok = WritePending();
        }
        ok = ok && av_write_trailer(muxer_) >= 0;
        ok = CloseMuxer() && ok;
        if (output_ && ok && output_->Commit()) {
            return {};
        }
        if (output_) {
            output_->Discard(); // the earlier file of that name stays
        }
        return "Unable to Write Image File " + path_;
    }

    bool ReadsPixels() const override { return true; }

private:
    bool Ready() const { return muxer_ != nullptr && !failed_; }

    bool Failed(const std::string& fileName) {
        ShowMessage("Unable to Write Image File " + fileName);
        return false;
    }

    bool OpenMuxer(const TCompressor& compressor, std::string& reason) {
        if (!output_ || !output_->Usable()) {
            reason = "it cannot be created";
            return false;
        }
        if (avformat_alloc_output_context2(&muxer_, nullptr, format_.Muxer.c_str(), nullptr) < 0 ||
            muxer_ == nullptr) {
            reason = "no " + format_.Description + " writer";
            return false;
        }
        AVStream* stream = avformat_new_stream(muxer_, nullptr);
        if (stream == nullptr || codec_.Encoder().ParametersTo(stream->codecpar) < 0) {
            reason = "out of memory";
            return false;
        }
        (void)compressor;
        stream->codecpar->codec_tag = 0; // the container's own tag for the codec
        stream->time_base = {1, stream_.FPS};
        // "file:" keeps a name such as "concat:x" from reaching another protocol.
        const std::string url = "file:" + output_->Path();
        if (avio_open(&muxer_->pb, url.c_str(), AVIO_FLAG_WRITE) < 0) {
            reason = "it cannot be created";
            return false;
        }
        AVDictionary* options = nullptr;
        // One tick a period: a hold of any length fits the sample tables.
        av_dict_set_int(&options, "video_track_timescale", stream_.FPS, 0);
        const int r = avformat_write_header(muxer_, &options);
        av_dict_free(&options);
        if (r < 0) {
            reason = "the container does not take the stream";
            return false;
        }
        return true;
    }

    bool CloseMuxer() {
        bool ok = true;
        if (muxer_ != nullptr) {
            if (muxer_->pb != nullptr) {
                ok = muxer_->pb->error >= 0;
                ok = avio_closep(&muxer_->pb) >= 0 && ok;
            }
            avformat_free_context(muxer_);
            muxer_ = nullptr;
        }
        return ok;
    }

    // Sends the picture held for positions after the last one up to before position: a
    // constant rate stores every period.
    bool Repeat(int64_t position) {
        if (picture_->buf[0] == nullptr) {
            return true;
        }
        for (int64_t p = lastPosition_ + 1; p < position; ++p) {
            AVFrame* copy = av_frame_clone(picture_);
            const bool ok = copy != nullptr && Encode(copy, p);
            av_frame_free(&copy);
            if (!ok) {
                return false;
            }
        }
        return true;
    }

    bool Encode(AVFrame* frame, int64_t position) {
        frame->pts = position;
        lastPosition_ = position;
        if (codec_.Encoder().Send(frame) < 0) {
            failed_ = true;
            return false;
        }
        ++sent_;
        return Drain();
    }

    // Writes every packet but the newest, whose hold the next one tells.
    bool Drain() {
        for (;;) {
            const int r = codec_.Encoder().Receive(packet_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                return true;
            }
            if (r < 0) {
                failed_ = true;
                return false;
            }
            if (pending_->data != nullptr) {
                pending_->duration = packet_->pts - pending_->pts;
                if (!WritePending()) {
                    av_packet_unref(packet_);
                    return false;
                }
            }
            av_packet_move_ref(pending_, packet_);
        }
    }

    bool WritePending() {
        AVStream* stream = muxer_->streams[0];
        pending_->stream_index = 0;
        pending_->dts = pending_->pts; // no frame comes out of order
        av_packet_rescale_ts(pending_, {1, stream_.FPS}, stream->time_base);
        const int r = av_write_frame(muxer_, pending_);
        av_packet_unref(pending_);
        if (r < 0 || muxer_->pb->error < 0) {
            failed_ = true;
            return false;
        }
        return true;
    }

    const TMovieFormat& format_;
    TMovieCodec codec_;
    TMovieOptions options_;
    TMovieStream stream_;
    std::string path_;
    std::unique_ptr<TReplacement> output_;
    TFramePicture frames_;
    AVFormatContext* muxer_ = nullptr;
    AVFrame* picture_;
    AVPacket* packet_;
    AVPacket* pending_;
    int64_t lastPosition_ = -1;
    int64_t sent_ = 0;
    bool failed_ = false;
    bool closed_ = false;
};

} // namespace

std::unique_ptr<TMovieWriter> MakeLavfMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options) {
    return std::make_unique<TLavfMovie>(messages, format, compressed, options);
}
