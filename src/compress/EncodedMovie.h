// What the writers of the kinds that encode frames themselves share (every kind but AVI): the
// codec chosen for the container, the output written beside the target and put in its place
// once complete, each frame decoded and padded to the encoder's size, a constant rate given as
// copies, and the messages. A kind says how it opens its output, takes each picture at its
// position and completes the file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "common/Replacement.h"
#include "compress/FramePicture.h"
#include "compress/MovieCodec.h"

struct AVFrame;
struct AVPacket;

// Hundredths, thousandths ... of a second (unitsPerSecond) from the start to position, in
// periods of 1/fps, rounded to nearest.
int64_t TimeAt(int64_t position, int32_t fps, int64_t unitsPerSecond);

class TEncodedMovie : public TMovieWriter {
public:
    TEncodedMovie(TMessageSink& messages, const TMovieFormat& format, bool compressed,
                  const TMovieOptions& options);
    ~TEncodedMovie() override;

    void Open(const std::string& path) override;
    void CreateStream(const TMovieStream& stream) override;
    void ChooseCompression(const TSaveOptionsDialog& dialog, void* owner) override;
    // GIF, APNG and WebP hold no sound: they say so (the containers that do override this).
    void AddSound(std::unique_ptr<TMovieSound> sound) override;
    void SetFormat(const uint8_t* format, size_t bytes) override;
    // Takes frames with pixels, and pictures where the kind lets the build make them ahead
    // (PicturesAhead): it encodes them itself.
    TFrameWrite Write(const TMovieFrame& frame) override;
    bool TakesPictures(TPictureFormat& format) const override;
    std::string Close(int64_t end) override;
    bool ReadsPixels() const override { return true; }

protected:
    // Opens the kind's output at Output().Path() for the compressor; false with the reason.
    virtual bool OpenOutput(const TCompressor& compressor, std::string& reason) = 0;
    // The pixel format the kind takes its pictures in (the encoder's, unless it filters them).
    // Frames with alpha keep it when this format has alpha, else are composed on black.
    virtual AVPixelFormat PictureFormat() const { return codec_.Encoder().PixelFormat(); }
    // Whether the build may make the kind's pictures of opaque frames on threads of its own,
    // as this class would make them (the kind changes nothing in how they are made).
    virtual bool PicturesAhead() const { return false; }
    // Takes the picture (the kind may keep a reference) that starts at position.
    virtual bool Take(AVFrame* picture, int64_t position) = 0;
    // Writes what is still held and completes the file, which ends at position end; then
    // closes it. Runs once, also after a failure (ok false), to release what the kind holds.
    virtual bool Finish(int64_t end, bool ok) = 0;

    // Takes the packets the encoder has ready. A frame lasts until the next one starts, so each
    // packet waits for the next and then goes to WriteEncoded; the newest waits on.
    bool DrainEncoder();
    // Writes the packet still waiting, which lasts until end (true when none waits).
    bool FlushEncoder(int64_t end);
    // Writes an encoded packet (its pts the frame's position) that lasts until position end.
    virtual bool WriteEncoded(AVPacket* packet, int64_t end) {
        (void)packet;
        (void)end;
        return false;
    }

    // Flushes and closes a file the kind wrote to, and forgets it (none: nothing to do); false
    // when the last bytes could not be written.
    static bool CloseWritten(std::FILE*& file);
    // The system's error number of a write to the output that failed (0: none): what the files
    // from Output().Open() met, unless the kind writes through other means and says so.
    virtual int WriteFault() const { return output_ ? output_->WriteError() : 0; }

    TReplacement& Output() { return *output_; }
    TMovieCodec& Codec() { return codec_; }
    const TMovieCodec& Codec() const { return codec_; }
    const TMovieOptions& Options() const { return options_; }
    const TMovieStream& Stream() const { return stream_; }
    const std::string& Path() const { return path_; }
    // Hundredths, thousandths ... of a second from the start to position, rounded to nearest.
    int64_t TimeIn(int64_t position, int64_t unitsPerSecond) const;

    // Set by a kind when it cannot go on; every later frame then fails.
    bool failed_ = false;
    // Tells the user that the frame of that file could not be written; false.
    bool Failed(const std::string& fileName);
    // The file of the frame being given and the number of its WriteFrame call (from 1; 0 once
    // none is under way), for a kind that finishes frames later.
    const std::string& FileName() const { return *fileName_; }
    int64_t Call() const { return fileName_ == &path_ ? 0 : calls_; }

private:
    // One frame at position: its DIB pixel block (none: an empty sample), or, for a frame
    // that carries one, the picture made ahead (null: none could be made); false when it failed.
    bool WriteAt(const TMovieFrame& frame);
    bool Repeat(int64_t position);
    // A write the disk had no room for ends the build, with one message: every frame after it
    // would fail too.
    void EndWhenFull();

    TMovieCodec codec_;
    TMovieOptions options_;
    TMovieStream stream_;
    std::string path_;
    std::unique_ptr<TReplacement> output_;
    TFramePicture frames_;
    AVFrame* picture_;
    AVPacket* received_;
    AVPacket* waiting_; // the newest packet, until the next one tells where it ends
    int64_t lastPosition_ = -1;
    const std::string* fileName_ = &path_;
    int64_t calls_ = 0;
    bool ready_ = false;
    bool closed_ = false;
    bool noRoom_ = false; // the disk had no room left, and the user was told
};
