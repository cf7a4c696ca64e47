// What a build is given: a snapshot of the work, read once when the build starts (nothing the
// caller changes during the build reaches it), and the sink the build reports to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/OutputSize.h"
#include "common/Exceptions.h"
#include "compress/MovieWriter.h"
#include "compress/SaveOptionsDialog.h"
#include "framelist/Project.h"
#include "sound/MovieSound.h"

struct TBuildJob {
    std::string OutputFile;
    std::vector<std::string> FileNames; // first frame first
    // Flip durations by position; a frame past the end of the list lasts one period.
    std::vector<int32_t> Durations;
    // By position: the earlier frame whose picture the frame shows again (the way back of a
    // bounce, RepeatedFrames), -1 for none; empty: no frame does. A movie that can refer to a
    // picture stored before stores it once.
    std::vector<int32_t> Repeats;
    int32_t FPS = 0; // below 1 builds at 1 frame per second
    // The movie's kind by name (see MovieFormats.h); empty: by the output's extension.
    std::string Format;
    TMovieOptions MovieOptions;
    // The movie's size when the user asks for one (OutputSize.h); none: the first frame's.
    TOutputSize Size;
    // Worker threads that read frames ahead of the writer, and encode them when the encoder can
    // be split (BuildPipeline.h), or of a writer that works on its frames itself (GIF
    // palettes); 0: one per core, fewer for large frames (a memory budget); 1: the frames are
    // read and encoded on the calling thread.
    int Jobs = 0;
    // The soundtrack under the frames (none when it names no file or is off): read before
    // anything is written, so a sound that cannot be read raises ESoundError and builds
    // nothing. The movie lasts as long as its frames and the sound is cut there, unless
    // HoldToSound holds the last frame until the sound ends.
    TSoundTrack Sound;
    bool HoldToSound = false;
    // Who answers the compression-options dialog of a compressed build (the window's dialog,
    // the command line's options); empty: no dialog can be shown.
    TSaveOptionsDialog Compression;

    // The duration of the frame at position index.
    int32_t DurationAt(std::size_t index) const {
        return index < Durations.size() ? Durations[index] : 1;
    }
};

// The frames of a project as it plays (its order switches applied), its rate, output,
// soundtrack and the switches the build takes; the caller adds what the project does not say.
TBuildJob BuildJobOf(const TProject& project);

// Where a build reports: progress, messages and notes, and the turns of a message loop.
class TBuildSink : public TMessageSink {
public:
    // Shows "Working On i of n" (frame i of count, from 1) and lets the message loop handle
    // what is pending.
    virtual void ShowProgress(const std::string& Text, int Frame, int Count) = 0;
    // Called every few milliseconds while the build waits for its workers' next frame or for a
    // write: lets the message loop handle what is pending.
    virtual void WaitingForFrames() {}
    // The owner window of the compression-options dialog (a QWidget on the GUI side), or null.
    virtual void* DialogOwner() { return nullptr; }
    // Whether the thread that runs the build should only show progress and messages (a
    // window's): the frames are then read, written and the file completed on threads of the
    // build's own (WriteThread.h), the writes one at a time and in order, as the build goes.
    virtual bool KeepsThreadFree() const { return false; }
};
