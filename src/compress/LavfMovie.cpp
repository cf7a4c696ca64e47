// The containers libavformat writes (MP4, QuickTime, Matroska, WebM): each frame is encoded
// once and stored as one packet whose presentation time is its position and whose duration is
// its hold, the last frame's included. The encoder may reorder frames (B-frames): packets come
// in decoding order, with the decoding times it gives them, and each waits until the frame
// that follows it on screen is known (or the end), which tells its hold.
// A soundtrack goes in a second stream, encoded as the frames advance and cut at the movie's
// end; the two are interleaved by time.
#include <algorithm>
#include <deque>
#include <set>

#include "compress/EncodedMovie.h"
#include "compress/MovieFormats.h"
#include "compress/SoundEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

namespace {

class TLavfMovie : public TEncodedMovie {
public:
    TLavfMovie(TMessageSink& messages, const TMovieFormat& format, bool compressed,
               const TMovieOptions& options)
        : TEncodedMovie(messages, format, compressed, options), format_(format),
          received_(av_packet_alloc()) {}

    ~TLavfMovie() override {
        (void)Close(0);
        CloseMuxer();
        DropPending();
        av_packet_free(&received_);
    }

    void AddSound(std::unique_ptr<TMovieSound> sound) override {
        sound_ = std::make_unique<TSoundEncoder>(std::move(sound));
    }

protected:
    bool OpenOutput(const TCompressor& compressor, std::string& reason) override {
        if (avformat_alloc_output_context2(&muxer_, nullptr, format_.Muxer.c_str(), nullptr) < 0 ||
            muxer_ == nullptr) {
            reason = "no " + format_.Description + " writer";
            return false;
        }
        AVStream* stream = avformat_new_stream(muxer_, nullptr);
        if (stream == nullptr || Codec().Encoder().ParametersTo(stream->codecpar) < 0) {
            reason = "out of memory";
            return false;
        }
        // The container's own tag for the codec, unless the code tells more.
        stream->codecpar->codec_tag = compressor.StoresCode ? compressor.Handler : 0;
        stream->time_base = {1, Stream().FPS};
        if (sound_ && !AddSoundStream(reason)) {
            return false;
        }
        // "file:" keeps a name such as "concat:x" from reaching another protocol.
        const std::string url = "file:" + Output().Path();
        if (avio_open(&muxer_->pb, url.c_str(), AVIO_FLAG_WRITE) < 0) {
            reason = "it cannot be created";
            return false;
        }
        // A second pass (the MP4 index moved to the front) opens the output again by this name.
        av_freep(&muxer_->url);
        muxer_->url = av_strdup(url.c_str());
        AVDictionary* options = nullptr;
        // One tick a period: a hold of any length fits the sample tables.
        av_dict_set_int(&options, "video_track_timescale", Stream().FPS, 0);
        if (format_.Muxer == "mp4" || format_.Muxer == "mov") {
            // The index first, so that a player can start before it has the whole file: the
            // trailer moves the data up in the file being written (the temporary one).
            av_dict_set(&options, "movflags", "+faststart", 0);
        }
        const int r = avformat_write_header(muxer_, &options);
        av_dict_free(&options);
        if (r < 0) {
            reason = "the container does not take the stream";
            return false;
        }
        return true;
    }

    // The encoder takes the pictures as they are made.
    bool PicturesAhead() const override { return true; }

    bool Take(AVFrame* picture, int64_t position) override {
        sent_.push_back(position); // the picture's pts
        unwritten_.insert(position);
        return received_ != nullptr && Codec().Encoder().Send(picture) >= 0 && Drain(false, 0);
    }

    bool Finish(int64_t end, bool ok) override {
        ok = ok && muxer_ != nullptr && received_ != nullptr;
        // The last frame lasts to the end.
        ok = ok && Codec().Encoder().Send(nullptr) >= 0 && Drain(true, end);
        if (sound_ && soundDelay_ > 0) {
            soundEnd_ = sound_->Sound().SampleAt(end);
        }
        ok = ok && (!sound_ || sound_->Finish(end, WriteSound()));
        if (const std::string fault = sound_ ? sound_->TakeFault() : ""; !fault.empty()) {
            ShowMessage(fault);
        }
        ok = ok && av_write_trailer(muxer_) >= 0;
        DropPending();
        return CloseMuxer() && ok;
    }

private:
    bool AddSoundStream(std::string& reason) {
        const bool global = (muxer_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
        if (!sound_->Open(format_.Muxer, global, reason)) {
            reason = ShownName(sound_->Sound().FileName()) + ": " + reason;
            return false;
        }
        AVStream* stream = avformat_new_stream(muxer_, nullptr);
        if (stream == nullptr || sound_->ParametersTo(stream->codecpar) < 0) {
            reason = "out of memory";
            return false;
        }
        stream->time_base = {1, sound_->Rate()};
        if (format_.Muxer == "matroska" || format_.Muxer == "webm") {
            // Matroska keeps the codec's delay (CodecDelay), which a reader takes off the sound's
            // times: the sound's packets are stored that much later, from 0, and nothing else
            // moves (shifting every stream for the sound's first time would put the frames late).
            muxer_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
            soundDelay_ = sound_->Delay();
        }
        return true;
    }

    // Matroska's length is where its last block ends as stored, the codec's delay not taken
    // off: the last blocks are cut to end with the frames, what is cut becoming padding the
    // decoder discards, so the sound loses the delay's length (6.5 ms of Opus) at its very end.
    // False: the packet lies wholly past the end.
    bool CutToEnd(AVPacket* packet) {
        const int64_t over = packet->pts + packet->duration - soundEnd_;
        if (soundEnd_ < 0 || over <= 0) {
            return true;
        }
        if (over >= packet->duration) {
            return false;
        }
        size_t size = 0;
        uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
        if (skip == nullptr || size < 10) {
            skip = av_packet_new_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, 10);
            if (skip == nullptr) {
                return true; // kept whole: a little long rather than short of memory
            }
            std::fill(skip, skip + 10, uint8_t{0});
        }
        // Samples skipped at the start (32 bits), then those discarded at the end.
        const int64_t discard = static_cast<int64_t>(AV_RL32(skip + 4)) + over;
        AV_WL32(skip + 4, static_cast<uint32_t>(discard));
        packet->duration -= over;
        return true;
    }

    TSoundEncoder::TWrite WriteSound() {
        return [this](AVPacket* packet) {
            AVStream* stream = muxer_->streams[1];
            packet->stream_index = 1;
            packet->pts += soundDelay_;
            packet->dts += soundDelay_;
            if (!CutToEnd(packet)) {
                return true; // wholly past the movie's end
            }
            av_packet_rescale_ts(packet, {1, sound_->Rate()}, stream->time_base);
            const int r = av_interleaved_write_frame(muxer_, packet);
            Fault(muxer_->pb->error);
            return r >= 0 && muxer_->pb->error >= 0;
        };
    }

    bool CloseMuxer() {
        bool ok = true;
        if (muxer_ != nullptr) {
            if (muxer_->pb != nullptr) {
                ok = muxer_->pb->error >= 0;
                Fault(muxer_->pb->error);
                const int r = avio_closep(&muxer_->pb);
                Fault(r);
                ok = r >= 0 && ok;
            }
            avformat_free_context(muxer_);
            muxer_ = nullptr;
        }
        return ok;
    }

    // Takes the packets the encoder has ready and writes, in decoding order, those whose hold is
    // known: a frame lasts until the next frame given starts, or, once ending, until end.
    bool Drain(bool ending, int64_t end) {
        for (;;) {
            const int r = Codec().Encoder().Receive(received_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                break;
            }
            AVPacket* packet = r < 0 ? nullptr : av_packet_alloc();
            if (packet == nullptr) {
                av_packet_unref(received_);
                return false;
            }
            av_packet_move_ref(packet, received_);
            pending_.push_back(packet);
        }
        while (!pending_.empty()) {
            AVPacket* packet = pending_.front();
            const auto next = std::upper_bound(sent_.begin(), sent_.end(), packet->pts);
            if (next == sent_.end() && !ending) {
                return true; // its hold is known with the next frame
            }
            const int64_t pts = packet->pts;
            const bool ok = WriteEncoded(packet, next == sent_.end() ? end : *next);
            pending_.pop_front();
            av_packet_free(&packet);
            if (!ok) {
                return false;
            }
            // The frames before the oldest not yet written no longer end any frame.
            unwritten_.erase(pts);
            while (!sent_.empty() && (unwritten_.empty() || sent_.front() <= *unwritten_.begin())) {
                sent_.pop_front();
            }
        }
        return true;
    }

    void DropPending() {
        for (AVPacket*& packet : pending_) {
            av_packet_free(&packet);
        }
        pending_.clear();
    }

    bool WriteEncoded(AVPacket* packet, int64_t end) override {
        AVStream* stream = muxer_->streams[0];
        packet->duration = end - packet->pts;
        packet->stream_index = 0;
        if (packet->dts == AV_NOPTS_VALUE) {
            packet->dts = packet->pts;
        }
        av_packet_rescale_ts(packet, {1, Stream().FPS}, stream->time_base);
        if (sound_) {
            // The sound of the frame's whole hold goes before it; the muxer orders them by time.
            if (!sound_->EncodeTo(end, WriteSound())) {
                return false;
            }
            if (const std::string fault = sound_->TakeFault(); !fault.empty()) {
                ShowMessage(fault);
            }
            const int r = av_interleaved_write_frame(muxer_, packet);
            Fault(muxer_->pb->error);
            return r >= 0 && muxer_->pb->error >= 0;
        }
        const int r = av_write_frame(muxer_, packet);
        Fault(muxer_->pb->error);
        return r >= 0 && muxer_->pb->error >= 0;
    }

    // libavformat writes the file itself: the reason of its first failed write is kept here.
    void Fault(int averror) {
        if (averror < 0 && fault_ == 0) {
            fault_ = AVUNERROR(averror);
        }
    }
    int WriteFault() const override { return fault_; }

    const TMovieFormat& format_;
    std::unique_ptr<TSoundEncoder> sound_; // the soundtrack, if any
    int64_t soundDelay_ = 0;               // samples its packets are stored later by
    int64_t soundEnd_ = -1; // the sample (as stored) its packets are cut at, once known
    AVFormatContext* muxer_ = nullptr;
    int fault_ = 0; // the system's error number of the first write that failed
    AVPacket* received_;
    std::deque<AVPacket*> pending_; // received, in decoding order, not yet written
    std::deque<int64_t> sent_;      // positions of the frames given that may still end one
    std::set<int64_t> unwritten_;   // positions of the frames given not yet written
};

} // namespace

std::unique_ptr<TMovieWriter> MakeLavfMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options) {
    return std::make_unique<TLavfMovie>(messages, format, compressed, options);
}
