// The build shared by the progress window and the command-line tool: a frame list becomes a
// movie with one video stream, each frame stored once at the sum of the flip durations before
// it. The movie's kind (AVI, or another container) comes from the output's extension or Format,
// and the build writes through that kind's movie writer. Whoever runs a build derives from
// TAviBuilder and answers its host calls: progress (with a turn of the message loop), messages,
// and flip durations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/Dib.h"
#include "builder/FrameFit.h"
#include "builder/OutputSize.h"
#include "common/Exceptions.h"
#include "compress/MovieWriter.h"
#include "sound/MovieSound.h"

class TFrameReader;
class TWriteMessages;
class TWriteThread;
struct TEncoding;

class TAviBuilder : public TMessageSink {
public:
    ~TAviBuilder() override;

    // Set before a build: the output path, the frame files (first frame first) and the rate.
    std::string OutputFile;
    std::vector<std::string> FileNames;
    int32_t FPS = 0; // below 1 builds at 1 frame per second
    // The movie's kind by name (see MovieFormats.h); empty: by the output's extension.
    std::string Format;
    TMovieOptions MovieOptions;
    // The movie's size when the user asks for one (OutputSize.h); none: the first frame's.
    TOutputSize Size;
    // The soundtrack under the frames (none when it names no file or is off): read before
    // anything is written, so a sound that cannot be read raises ESoundError and builds
    // nothing. The movie lasts as long as its frames and the sound is cut there, unless
    // HoldToSound holds the last frame until the sound ends.
    TSoundTrack Sound;
    bool HoldToSound = false;
    // Worker threads of a compressed build whose encoder can be split (BuildPipeline.h), or of
    // a writer that works on its frames itself (GIF palettes); 0: one per core, fewer for large
    // frames (a memory budget); 1: the frames are read and encoded on the calling thread.
    int Jobs = 0;
    // Set by the build: the number of frames, and the reader of the current frame (during the
    // build only).
    int32_t FrameCount = 0; // not bound to 16 bits: the batch builder takes long lists
    int64_t MovieEnd = 0;   // the position the movie ends at, the last hold (or HoldToSound) in
    std::unique_ptr<TDIB> DIB;

    // The uncompressed build. Frames may be any image the image reader takes (FrameReader.h);
    // the first that reads gives the movie its format and size (the user is told when it is
    // not the first; Size, when asked, replaces the size), and none reading makes no movie. A frame
    // of another size or layout is fitted into the movie's (FrameFit.h); one that holds no frame is
    // reported and leaves an empty sample. A frame file that cannot be opened or read, or memory
    // running out, ends the build: the file is still completed with the frames written so far, then
    // the error goes on to the caller. A failed AVI call shows its message and the build goes on.
    // Does nothing while a build runs.
    void BuildAVI();
    // The compressed build: as BuildAVI, with the frames passed through the compressor the user
    // picks in the compression-options dialog (builder/CompressedBuild.cpp).
    void BuildAVICompressed();

    // Asks the running build to stop after the frame it is on; the file is completed as usual.
    void RequestStop() { stopRequested_ = true; }
    bool Building() const { return building_; }

    // The host. ShowProgress shows "Working On i of n" (frame i of count) and lets the message
    // loop handle what is pending; ShowMessage shows a message and waits for the user;
    // FlipDuration gives frame index's duration, read at the moment that frame is written.
    virtual void ShowProgress(const std::string& Text, int Frame, int Count) = 0;
    void ShowMessage(const std::string& Text) override = 0;
    virtual int32_t FlipDuration(int Index) = 0;
    // The owner window of the compression-options dialog (a QWidget on the GUI side), or null.
    virtual void* DialogOwner() { return nullptr; }
    // Called every few milliseconds while the build waits for its workers' next frame or for a
    // write: lets the message loop handle what is pending.
    virtual void WaitingForFrames() {}
    // Whether the thread that runs the build should only show progress and messages (a
    // window's): the frames are then written, and the file completed, on a thread of the
    // build's own (WriteThread.h), one write at a time and in order, as the build goes.
    virtual bool KeepsThreadFree() const { return false; }

protected:
    // Runs a build, compressed or not: open the file, read the first frame, create the
    // stream, set the format, write every frame, complete the file.
    void Build(bool compressed);

private:
    void Complete(TMovieWriter& movie, int64_t end);
    // "Working On i of n" for the frame at index i of frames.
    void ShowFrameProgress(int i, std::size_t frames);
    // Runs a write on the write thread when there is one (its messages shown once it ended),
    // else here.
    void Write(const std::function<void()>& write);
    // Reads frames from the first on (on the write thread when there is one) until one gives
    // the movie its format; its index, or the number of names (and the message) when none does.
    std::size_t FindFormatFrame(TFrameReader& frames, const std::vector<std::string>& names);
    // The frame loop, frames from first on read (those before it were read already): each
    // frame read, then written through the movie writer.
    void WriteFrames(TMovieWriter& movie, TFrameReader& frames,
                     const std::vector<std::string>& names, std::size_t first,
                     const std::vector<uint8_t>& format, int64_t& position);
    // The same loop with each frame read on a thread of the build's own while the one before
    // is written: for a movie that reads the pixels itself (an encoder), and for every movie
    // when the build keeps its thread free.
    void WriteFramesAhead(TMovieWriter& movie, const std::vector<std::string>& names,
                          std::size_t first, const std::vector<uint8_t>& format, int64_t& position);
    // The same loop with the frames read and encoded by the build's workers (BuildPipeline.h).
    void WriteEncodedFrames(TMovieWriter& movie, const std::vector<std::string>& names,
                            std::size_t first, const TEncoding& encoding, int64_t& position);

    bool building_ = false;
    bool stopRequested_ = false;
    bool alpha_ = false; // during a build: the frames' fourth byte is alpha (TMovieStream)
    TScaling scaling_;   // during a build: the size asked for, if any
    TWriteThread* writer_ = nullptr; // during a build that keeps its thread free
    TWriteMessages* writeMessages_ = nullptr;
};
