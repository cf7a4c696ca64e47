// The one interface the builders write a movie through, whatever its container. A build calls
// the steps in this order: Open, CreateStream, ChooseCompression (compressed builds only),
// AddSound (builds with a soundtrack only), SetFormat, Write once per frame, Close. A failed
// step tells the user through the message sink with that container's own text and the build goes
// on, so a writer takes every later step in any state. The kinds and the table that picks one are
// in MovieFormats.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/Exceptions.h"
#include "compress/SaveOptionsDialog.h"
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

// The stream a build asks for, from the first frame.
struct TMovieStream {
    int32_t FPS = 1; // frame periods per second, at least 1
    int Width = 0;   // of the first frame
    int Height = 0;
    // The fourth byte of the frames' 32-bit pixels is alpha: the first frame has pixels that are
    // not opaque. A kind that holds no alpha composes them on black and says so once.
    bool Alpha = false;
};

// One frame as a build hands it to a movie: where it starts, its file's name for messages, and
// what it carries. Pixels for every writer; a picture only to a writer that said how it takes
// them (TakesPictures); a packet only to one that let the build encode (Encoding). A build
// hands every frame with pixels the same way; empty samples always come as pixels.
struct TMovieFrame {
    enum class TCarries { Pixels, Picture, Packet };
    TMovieFrame(int64_t position, const std::string& fileName)
        : Position(position), FileName(fileName) {}

    int64_t Position;            // in frame periods; positions only grow
    const std::string& FileName; // names the frame in messages
    TCarries Carries = TCarries::Pixels;
    // Pixels: the DIB pixel block; Packet: the encoded bytes. None: an empty sample that keeps
    // the previous image.
    const uint8_t* Data = nullptr;
    size_t Bytes = 0;
    // Picture: made for the encoder as TakesPictures says; null when the frame's pixels could
    // not be made into one. It stays the caller's.
    AVFrame* Picture = nullptr;
    bool Key = false;    // Packet: a key frame
    bool Failed = false; // Packet: the frame could not be encoded (nothing is stored; told)
    // The position of an earlier frame whose picture this one shows again (the way back of a
    // bounce), or -1. A kind that can refer to the picture stored there does so; the others
    // store what the frame carries, as for any frame.
    int64_t Repeats = -1;
};

// What became of a frame: stored; failed (the user was told); or, for a packet, refused for its
// position before it reached the file, as a frame that never reached the encoder (told too).
enum class TFrameWrite { Written, Failed, Refused };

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
    // Lets the user pick a codec for the stream through dialog (the build's: a window's dialog,
    // the command line's options); owner is the dialog's owner window or null.
    virtual void ChooseCompression(const TSaveOptionsDialog& dialog, void* owner) {
        (void)dialog;
        (void)owner;
    }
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
    // One frame (see TMovieFrame), in the order of the list.
    virtual TFrameWrite Write(const TMovieFrame& frame) = 0;
    // Completes the movie, which ends at position end (the last frame's hold included). Returns
    // the message for the user when that failed, else empty; the caller shows it.
    virtual std::string Close(int64_t end) = 0;

    // Once the format is set, a writer that encodes may let the build encode on threads of its
    // own: it describes its encoder here (false: it encodes only frames with pixels), and then
    // takes each frame as a packet. A build uses one of the roads for all its frames.
    virtual bool Encoding(TEncoding& encoding) const {
        (void)encoding;
        return false;
    }
    // Once the format is set, a writer that encodes frame by frame may take each frame as a
    // picture the build made for its encoder (on a thread of its own, while the frame before is
    // encoded): it says how they are made here (false: it takes pixel blocks only).
    virtual bool TakesPictures(TPictureFormat& format) const {
        (void)format;
        return false;
    }

    // Once the format is set, a writer whose own encoders are the build's work (and its memory)
    // may say how many workers are enough to read its frames by default (0: as many as the
    // build's budget allows).
    virtual int MostReaders() const { return 0; }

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
