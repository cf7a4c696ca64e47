// The one interface the builders write a movie through, whatever its container. A build calls
// the steps in this order: Open, CreateStream, ChooseCompression (compressed builds only),
// AddSound (builds with a soundtrack only), SetFormat, WriteFrame once per frame, Close. A failed
// step tells the user through the message sink with that container's own text and the build goes
// on, so a writer takes every later step in any state. The kinds and the table that picks one are
// in MovieFormats.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/Exceptions.h"
#include "sound/MovieSound.h"

// What the user chose besides the codec; containers that have no use for a setting ignore it.
struct TMovieOptions {
    int Loop = 0;              // plays of an animation: 0 loops forever
    bool ConstantRate = false; // a frame held n periods is written n times, not once
    // Threads a writer may work on frames with (the GIF palettes): 0 one per usable core,
    // fewer for large frames; 1 none but the caller's. The build sets it from its own Jobs.
    int Jobs = 0;
};

struct AVFrame;
struct TEncoding;
struct TPictureFormat;

// One frame's packet, encoded by the build itself (see TMovieWriter::Encoding).
struct TFramePacket {
    const uint8_t* Data = nullptr; // none: an empty sample that keeps the previous image
    size_t Bytes = 0;
    bool Key = false;
    bool Failed = false; // the frame could not be encoded: nothing is stored, the user is told
};

// What became of a packet: stored; failed (the user was told); or refused for its position
// before it reached the file, as a frame that never reached the encoder (the user was told).
enum class TPacketWrite { Written, Failed, Refused };

// The stream a build asks for, from the first frame.
struct TMovieStream {
    int32_t FPS = 1; // frame periods per second, at least 1
    int Width = 0;   // of the first frame
    int Height = 0;
    // The fourth byte of the frames' 32-bit pixels is alpha: the first frame has pixels that are
    // not opaque. A kind that holds no alpha composes them on black and says so once.
    bool Alpha = false;
};

class TMovieWriter {
public:
    explicit TMovieWriter(TMessageSink& messages) : messages_(messages) {}
    virtual ~TMovieWriter() = default;
    TMovieWriter(const TMovieWriter&) = delete;
    TMovieWriter& operator=(const TMovieWriter&) = delete;

    // Creates the output (or what becomes it). A failure shows in the steps that follow.
    virtual void Open(const std::string& path) = 0;
    // The one video stream.
    virtual void CreateStream(const TMovieStream& stream) = 0;
    // Lets the user pick a codec for the stream; owner is the dialog's owner window or null.
    virtual void ChooseCompression(void* owner) { (void)owner; }
    // A soundtrack under the frames, given after CreateStream (and ChooseCompression): the
    // writer reads it itself as the frames' positions advance, interleaves it with them and keeps
    // it to the movie's end (Close), where it is cut. A kind that holds no sound says so once and
    // makes the movie without it.
    virtual void AddSound(std::unique_ptr<TMovieSound> sound) {
        ShowNote("This kind of movie holds no sound: " + ShownName(sound->FileName()) +
                 " is left out.");
    }
    // The frames' DIB format: info header and colour table, as the first frame gives them.
    virtual void SetFormat(const uint8_t* format, size_t bytes) = 0;
    // One frame's DIB pixel block (empty: keep the previous image) at position, in frame
    // periods; positions only grow. fileName names the frame in messages. False when it failed.
    virtual bool WriteFrame(int64_t position, const uint8_t* bits, size_t bytes,
                            const std::string& fileName) = 0;
    // Completes the movie, which ends at position end (the last frame's hold included). Returns
    // the message for the user when that failed, else empty; the caller shows it.
    virtual std::string Close(int64_t end) = 0;

    // Once the format is set, a writer that encodes may let the build encode on threads of its
    // own: it describes its encoder here (false: it encodes only through WriteFrame), and then
    // takes each frame as a packet through WritePacket, with WriteFrame's positions and
    // messages. A build uses one of the two for all its frames.
    virtual bool Encoding(TEncoding& encoding) const {
        (void)encoding;
        return false;
    }
    virtual TPacketWrite WritePacket(int64_t position, const TFramePacket& packet,
                                     const std::string& fileName) {
        (void)position;
        (void)packet;
        (void)fileName;
        return TPacketWrite::Failed;
    }

    // Once the format is set, a writer that encodes frame by frame may take each frame as a
    // picture the build made for its encoder (on a thread of its own, while the frame before is
    // encoded): it says how they are made here (false: it takes pixel blocks only), and then
    // takes each frame that has pixels through WritePicture, with WriteFrame's positions and
    // messages; empty samples still go to WriteFrame. A null picture: the frame's pixels could
    // not be made into one. The picture stays the caller's.
    virtual bool PictureFormat(TPictureFormat& format) const {
        (void)format;
        return false;
    }
    virtual bool WritePicture(int64_t position, AVFrame* picture, const std::string& fileName) {
        (void)position;
        (void)picture;
        (void)fileName;
        return false;
    }

    // Whether the writer reads the pixel blocks itself (to encode them) rather than handing
    // them on untouched: a reader may then not give views of its files.
    virtual bool ReadsPixels() const = 0;

protected:
    void ShowMessage(const std::string& text) { messages_.ShowMessage(text); }
    void ShowNote(const std::string& text) { messages_.ShowNote(text); }
    TMessageSink& Messages() { return messages_; }

private:
    TMessageSink& messages_;
};
