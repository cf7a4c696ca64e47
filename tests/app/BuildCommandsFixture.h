// The real main window with bitmaps made in code, dialogs answered in code, and its player on a
// clock the tests move themselves; a watch on every progress window the build commands open.
#pragma once

#include <QObject>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "player/PlayerClock.h"
#include "support/AviCheck.h"
#include "support/FakeDialogs.h"

class TBuildWnd;

using TMenuCommand = TMenuItem* TAVIListWnd::*;

constexpr uint32_t Red = 0xff0000;
constexpr uint32_t Green = 0x00ff00;
constexpr uint32_t Blue = 0x0000ff;
// One period at 8 frames per second (the window's first rate), in microseconds.
constexpr int64_t Eighth = 125000;

// What a progress window was like while it was up.
struct TProgressSeen {
    bool ShownModal = true;
    QObject* Owner = nullptr;
    bool PlayerOpenAtShow = false;
    bool PlayerPlayingAtShow = false;
    bool StateSetAtShow = false;      // MovieOpen or MoviePlaying when it was shown
    std::vector<std::string> Painted; // the label's texts as painted, each change once
    bool CutShort = false;            // a wrapped text was painted taller than the label
    QSize SizeAtClose;
    std::string LabelAtClose;
    bool Closed = false;
};

// Records every progress window from its showing to its close.
class TProgressWatch : public QObject {
public:
    explicit TProgressWatch(TAVIListWnd& Window);
    ~TProgressWatch() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    std::vector<TProgressSeen> Seen;

private:
    TAVIListWnd& wnd_;
};

// Messages, each with whether a progress window was still up and the main window visible.
class TWatchedDialogs : public FakeDialogs {
public:
    void ShowMessage(const std::string& Text, const std::string& Caption) override;
    std::vector<bool> ProgressUp;
    std::vector<bool> MainVisible;
    TAVIListWnd* Main = nullptr;
};

class BuildCommandTest : public ::testing::Test {
protected:
    BuildCommandTest();
    ~BuildCommandTest() override;

    // A solid-colour 24-bit bitmap file in the test's folder; returns its path.
    std::string Bitmap(const std::string& Name, uint32_t Rgb, int Width = 8, int Height = 6);
    // Drops the files on the window, as a file manager does.
    void Drop(const std::vector<std::string>& Paths);
    // Selects entry Index and types Duration into the duration box.
    void SetDuration(int Index, int32_t Duration);
    // The output file in the test's folder, put into FileEdit.
    std::string SetOutput(const std::string& Name);
    // Triggers the real menu item.
    void Run(TMenuCommand Command);
    // The samples a build of Files with Durations writes, and the stream's length.
    static std::vector<TSample> SamplesOf(const std::vector<std::string>& Files,
                                          const std::vector<int32_t>& Durations);
    static int64_t LengthOf(const std::vector<int32_t>& Durations, size_t Frames);

    // Runs Action once, inside the build's turn of the message loop, when the progress window
    // shows Text.
    void WhenProgress(const std::string& Text, std::function<void()> Action);
    // Hands out the player's posted notifications.
    static void Deliver();
    // Moves the player's clock to Time and lets the player catch up.
    void At(int64_t Time);
    // The colour at the centre of the movie window, as it paints itself.
    uint32_t ShownColor();

    TManualClock clock;
    QTemporaryDir dir;
    TWatchedDialogs dialogs;
    TAVIListWnd wnd;
    TProgressWatch watch{wnd};
    QObject hooks; // context of the WhenProgress actions, so none outlives the test
};
