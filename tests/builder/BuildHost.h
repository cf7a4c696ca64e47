// A build host for the compressed-build tests: it records progress and messages, and gives its
// builds an options dialog answered in code.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "compress/SaveOptions.h"
#include "support/Demux.h"
#include "support/TestBuild.h"

// The options block as the compressed build presets it: MS Video 1, a key frame every 7
// frames, quality 6500, values valid.
inline AVICOMPRESSOPTIONS Presets() {
    AVICOMPRESSOPTIONS o{};
    o.fccType = streamtypeVIDEO;
    o.fccHandler = mmioFOURCC('M', 'S', 'V', 'C');
    o.dwKeyFrameEvery = 7;
    o.dwQuality = 6500;
    o.dwFlags = AVICOMPRESSF_VALID;
    return o;
}

class TCompressHost : public TTestBuild {
public:
    TCompressHost();

    void ShowProgress(const std::string& Text, int Frame, int Count) override;
    void ShowMessage(const std::string& Text) override;
    void ShowNote(const std::string& Text) override;
    void* DialogOwner() override { return this; }
    bool KeepsThreadFree() const override { return keepThreadFree; }

    // Confirms the dialog with these options (fccType, handler, quality, key frames, rate).
    void Confirm(FOURCC handler, uint32_t quality = 6500, uint32_t keyFrameEvery = 7,
                 uint32_t bytesPerSecond = 0);
    // Cancels the dialog, after writing junk into what it was given (which must not stick).
    void Cancel();

    std::vector<std::string> messages;
    std::vector<std::string> notes;
    std::vector<std::string>
        events; // "progress i", "message text", "note text", "dialog", in order
    std::vector<TSaveOptionsRequest> requests;       // what each dialog was shown
    std::vector<AVICOMPRESSOPTIONS> offered;         // the block each dialog opened on
    std::function<void(AVICOMPRESSOPTIONS&)> attach; // runs on the answer before it is given
    std::function<void(int)> onProgress;             // runs at each frame's progress
    bool keepThreadFree = false;                     // writes on the build's write thread

private:
    // A host call on another thread than the build's is recorded as an event of its own.
    void OnOwnThread();

    std::thread::id thread_ = std::this_thread::get_id();
    bool confirm_ = true;
    AVICOMPRESSOPTIONS answer_;
};

// The compressed stream (the presets with handler) fed frame by frame through the AVI calls, as
// the build did before it had workers, into out; the positions as the durations give them.
void StreamBuild(const std::string& out, FOURCC handler, const std::vector<std::string>& names,
                 const std::vector<int32_t>& durations);

// The packets of two movies are the same: count, positions, key flags and bytes.
void ExpectSamePackets(const TDemuxed& got, const TDemuxed& want);
