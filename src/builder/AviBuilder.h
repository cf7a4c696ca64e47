// The build shared by the progress window and the command-line tool: a frame list becomes an
// AVI file with one video stream, each frame one key-frame sample at the sum of the flip
// durations before it. Whoever runs a build derives from TAviBuilder and answers its host
// calls: progress (with a turn of the message loop), messages, and flip durations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builder/BuildVariant.h"
#include "builder/Dib.h"
#include "common/Exceptions.h"

class TAviBuilder : public TMessageSink {
public:
    ~TAviBuilder() override;

    // Set before a build: the output path, the frame files (first frame first) and the rate.
    std::string OutputFile;
    std::vector<std::string> FileNames;
    int32_t FPS = 0; // below 1 builds at 1 frame per second
    // Set by the build: the number of frames, and the reader of the current frame (during the
    // build only).
    int16_t FrameCount = 0;
    std::unique_ptr<TDIB> DIB;

    // The uncompressed build. A frame file that cannot be opened or read, or memory running
    // out, ends the build: the file is still completed with the frames written so far, then
    // the error goes on to the caller. A failed AVI call shows its message and the build goes
    // on. Does nothing while a build runs.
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

protected:
    // Runs a build of any variant: open the file, read the first frame, create the stream,
    // set the format, write every frame, release.
    void Build(TBuildVariant& variant);

private:
    void Release(TBuildVariant& variant, PAVISTREAM& stream, PAVIFILE& file);

    bool building_ = false;
    bool stopRequested_ = false;
};
