// A build host for the failing-disk and hostile-input tests: it records the progress and the
// messages in order and tells a frame's message from the one that completing the file gives.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/TestBuild.h"

class TRecordingBuild : public TTestBuild {
public:
    struct TMessage {
        std::string Text;
        int Frame = -1; // the frame being built (0-based); -1 before the first one
        bool AtRelease = false;
    };

    void ShowProgress(const std::string& Text, int Frame, int Count) override {
        (void)Count;
        progress.push_back(Text);
        frame_ = Frame - 1;
        if (onProgress) {
            onProgress(frame_);
        }
    }
    // The build frees its reader before it completes the file, so a message without a reader
    // after the first frame is the completion's.
    void ShowMessage(const std::string& Text) override {
        messages.push_back({Text, frame_, frame_ >= 0 && DIB() == nullptr});
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TMessage& m : messages) {
            texts.push_back(m.Text);
        }
        return texts;
    }
    // Frames whose write was reported as failed.
    std::set<int> FailedFrames() const {
        std::set<int> frames;
        for (const TMessage& m : messages) {
            if (!m.AtRelease && m.Text == "Error writing Image.") {
                frames.insert(m.Frame);
            }
        }
        return frames;
    }
    bool ReleaseReported() const {
        for (const TMessage& m : messages) {
            if (m.AtRelease) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> progress;
    std::vector<TMessage> messages;
    std::function<void(int)> onProgress; // called with the 0-based frame about to be written

private:
    int frame_ = -1;
};
