/*
 * Carries a movie from its first format to a file in place: SetFormat opens the codec and then the
 * kind's output, Write turns a frame into a picture and hands it to the kind's Take, and Close
 * ends the last frame and commits or discards the output. Open and CreateStream come before
 * SetFormat, which uses the path and the stream. Frames are taken only once ready_ is set and
 * while failed_ is not, and lastPosition_ keeps their positions rising. A kind that encodes
 * through DrainEncoder gets its packets back one late, when their end is known.
 */
#include "compress/EncodedMovie.h"

#include <algorithm>
#include <cstring>

#include "compress/Compressors.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

TEncodedMovie::TEncodedMovie(TMessageSink& messages, const TMovieFormat& format, bool compressed,
                             const TMovieOptions& options)
    : TMovieWriter(messages), codec_(format, compressed), options_(options),
      picture_(av_frame_alloc()), received_(av_packet_alloc()), waiting_(av_packet_alloc()) {}

TEncodedMovie::~TEncodedMovie() {
    av_packet_free(&waiting_);
    av_packet_free(&received_);
    av_frame_free(&picture_);
}

void TEncodedMovie::Open(const std::string& path) {
    path_ = path;
    output_ = std::make_unique<TReplacement>(path);
}

void TEncodedMovie::CreateStream(const TMovieStream& stream) {
    stream_ = stream;
    codec_.CreateStream(stream);
}

void TEncodedMovie::ChooseCompression(const TSaveOptionsDialog& dialog, void* owner) {
    codec_.Choose(dialog, owner, Messages());
}

void TEncodedMovie::AddSound(std::unique_ptr<TMovieSound> sound) {
    ShowNote(codec_.Format().Description + " holds no sound: the movie is made without " +
             ShownName(sound->FileName()) + ".");
}

void TEncodedMovie::SetFormat(const uint8_t* format, size_t bytes) {
    // The constructor's allocations are checked here, before anything uses them. On this return
    // ready_ stays false, so later writes fail.
    if (picture_ == nullptr || received_ == nullptr || waiting_ == nullptr ||
        frames_.SetFormat(format, bytes) != TDibStatus::Ok) {
        ShowMessage("Cannot write " + path_ +
                    ": the first frame's format is not one that can be encoded");
        return;
    }
    const TCompressor* compressor = codec_.Open(frames_.Width(), frames_.Height(), Messages());
    if (compressor == nullptr) {
        return;
    }
    // Stands when the output is absent or unusable, as OpenOutput is then not called to give a
    // reason of its own.
    std::string reason = "it cannot be created";
    if (!output_ || !output_->Usable() || !OpenOutput(*compressor, reason)) {
        ShowMessage("Cannot write " + path_ + ": " + reason);
        failed_ = true;
        return;
    }
    if (stream_.Alpha) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(PictureFormat());
        const bool keeps = desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
        // Exactly one of the two is on: alpha either reaches the picture or is composed away.
        frames_.KeepAlpha(keeps);
        frames_.ComposeAlpha(!keeps);
        if (!keeps) {
            ShowNote(ComposingNote(codec_.Format().Description, *compressor));
        }
    }
    ready_ = true;
}

bool TEncodedMovie::Failed(const std::string& fileName) {
    ShowMessage("Unable to Write Image File " + fileName);
    return false;
}

TFrameWrite TEncodedMovie::Write(const TMovieFrame& frame) {
    if (frame.Carries == TMovieFrame::TCarries::Packet) {
        Failed(frame.FileName); // this kind encodes its frames itself
        return TFrameWrite::Failed;
    }
    return WriteAt(frame) ? TFrameWrite::Written : TFrameWrite::Failed;
}

bool TEncodedMovie::TakesPictures(TPictureFormat& format) const {
    if (!ready_ || failed_ || stream_.Alpha || !PicturesAhead()) {
        return false;
    }
    const TVideoEncoder& encoder = codec_.Encoder();
    format.Dib = frames_.Format();
    format.Pixels = PictureFormat();
    format.Colour = encoder.Colour();
    format.Width = encoder.Width();
    format.Height = encoder.Height();
    format.ComposeAlpha = false;
    return true;
}

bool TEncodedMovie::WriteAt(const TMovieFrame& frame) {
    const int64_t position = frame.Position;
    const bool made = frame.Carries == TMovieFrame::TCarries::Picture;
    if (failed_) {
        EndWhenFull(); // the kind failed at a write of its own meanwhile
    }
    // Positions must rise strictly: after a frame at 5, another at 5 or 4 is refused. That alone
    // does not set failed_, so a frame at 6 is still taken.
    if (!ready_ || failed_ || position <= lastPosition_ || position < 0) {
        return Failed(frame.FileName);
    }
    if (!made && frame.Bytes == 0) {
        return true; // an empty sample: the image before it stays for longer
    }
    // Restored by a destructor because EndWhenFull may throw out of this function. It must be
    // built before fileName_ changes, since it saves the old pointer.
    struct TNaming { // FileName() names this frame while it is given
        const std::string*& now;
        const std::string* const before;
        ~TNaming() { now = before; }
    } naming{fileName_, fileName_};
    fileName_ = &frame.FileName;
    ++calls_;
    // Fills the gap while picture_ still holds the previous image, so it has to come before the
    // new picture is made.
    if (options_.ConstantRate && !Repeat(position)) {
        failed_ = true;
        EndWhenFull();
        return Failed(frame.FileName);
    }
    const TVideoEncoder& encoder = codec_.Encoder();
    // Claimed before the picture is made, so a frame that cannot be decoded still uses up its
    // position.
    lastPosition_ = position;
    bool ok = false;
    if (made) {
        // av_frame_ref needs an empty destination, otherwise the references picture_ holds would
        // leak.
        av_frame_unref(picture_);
        ok = frame.Picture != nullptr && av_frame_ref(picture_, frame.Picture) == 0;
    } else {
        ok = frames_.Make(frame.Data, frame.Bytes, PictureFormat(), encoder.Colour(),
                          encoder.Width(), encoder.Height(), picture_) == TDibStatus::Ok;
    }
    if (!ok) {
        return Failed(frame.FileName); // this frame is missing; the others go on
    }
    picture_->pts = position;
    if (!Take(picture_, position)) {
        failed_ = true;
        EndWhenFull();
        return Failed(frame.FileName);
    }
    if (!options_.ConstantRate) {
        av_frame_unref(picture_); // a constant rate repeats it
    }
    return true;
}

// Throws at most once: noRoom_ is set first, and Close reads it to keep from telling the user
// again. With another error, or none, it returns and the caller reports the frame.
void TEncodedMovie::EndWhenFull() {
    const int error = WriteFault();
    if (!noRoom_ && TReplacement::NoRoom(error)) {
        noRoom_ = true;
        throw EMovieWriteError(path_, std::strerror(error));
    }
}

bool TEncodedMovie::Repeat(int64_t position) {
    // No buffer means no image is held yet, so there is nothing to repeat and the gap stays.
    if (picture_->buf[0] == nullptr) {
        return true;
    }
    // With the last frame at 3 and position 6, copies go to 4 and 5; position itself is left to
    // the caller.
    for (int64_t p = lastPosition_ + 1; p < position; ++p) {
        // The clone shares the pixels but has its own pts, so numbering it changes neither
        // picture_ nor a copy the kind has kept.
        AVFrame* copy = av_frame_clone(picture_);
        lastPosition_ = p;
        bool ok = copy != nullptr;
        if (ok) {
            copy->pts = p;
            ok = Take(copy, p);
        }
        av_frame_free(&copy);
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Returns the message to show, or an empty string on success, on a second call, or when the full
// disk was already reported. Finish is called before ok is tested, so the kind releases what it
// holds after a failure too.
std::string TEncodedMovie::Close(int64_t end) {
    if (closed_) {
        return {};
    }
    closed_ = true;
    bool ok = ready_ && !failed_;
    if (ok && options_.ConstantRate && lastPosition_ >= 0) {
        // With the last frame at 7 and an end of 10, copies go to 8 and 9. An end of 7 or less
        // becomes 8, which adds none.
        ok = Repeat(std::max(end, lastPosition_ + 1));
    }
    // A hold below one period still shows the last frame once.
    ok = Finish(std::max(end, lastPosition_ + 1), ok) && ok;
    av_frame_unref(picture_);
    av_packet_unref(waiting_);
    // A commit that fails falls through to the discard, like any earlier failure.
    if (output_ && ok && output_->Commit()) {
        return {};
    }
    if (output_) {
        output_->Discard(); // the earlier file of that name stays
    }
    if (noRoom_) {
        return {}; // told already
    }
    // The disk may fill up only while the file is being finished; the message is then returned
    // instead of thrown.
    if (const int error = WriteFault(); TReplacement::NoRoom(error)) {
        noRoom_ = true;
        return EMovieWriteError(path_, std::strerror(error)).Message();
    }
    return "Unable to Write Image File " + path_;
}

bool TEncodedMovie::DrainEncoder() {
    for (;;) {
        const int r = codec_.Encoder().Receive(received_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            return false;
        }
        // With packets at 0 and 3, the one at 0 is written when the other arrives, with 3 as its
        // end. No data in waiting_ means this is the first.
        if (waiting_->data != nullptr && !WriteEncoded(waiting_, received_->pts)) {
            av_packet_unref(waiting_);
            av_packet_unref(received_);
            return false;
        }
        av_packet_unref(waiting_);
        // The move overwrites its destination, hence the unref before it, and leaves received_
        // empty for the next Receive.
        av_packet_move_ref(waiting_, received_);
    }
}

// Drain the encoder first: a packet still inside it would come after the one given the final end
// here.
bool TEncodedMovie::FlushEncoder(int64_t end) {
    if (waiting_->data == nullptr) {
        return true;
    }
    const bool ok = WriteEncoded(waiting_, end);
    av_packet_unref(waiting_);
    return ok;
}

bool TEncodedMovie::CloseWritten(std::FILE*& file) {
    if (file == nullptr) {
        return true;
    }
    bool ok = std::fflush(file) == 0;
    // fclose stands before the && so that the file is closed even when the flush failed.
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    return ok;
}

int64_t TimeAt(int64_t position, int32_t fps, int64_t unitsPerSecond) {
    const int64_t f = fps;
    // Adding half the divisor rounds halves up: position 1 at 8 fps in hundredths is (200 + 8) /
    // 16 = 13, for 12.5. Counting from the start keeps rounding errors from adding up. fps must be
    // above zero.
    return (position * unitsPerSecond * 2 + f) / (2 * f);
}

int64_t TEncodedMovie::TimeIn(int64_t position, int64_t unitsPerSecond) const {
    return TimeAt(position, stream_.FPS, unitsPerSecond);
}
