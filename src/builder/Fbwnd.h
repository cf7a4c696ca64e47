// TBuildWnd: the small progress window of a build, and the object that runs it. The build
// command creates it (FormCreate starts the AVI library), sets OutputFile, FPS, FileNames and
// FlipDurations, shows it, calls BuildAVI and closes it (FormClose shuts the library down and
// frees the window). It is not modal: the message loop runs once per frame.
#pragma once

#include <QWidget>

#include "builder/AviBuilder.h"

class QLabel;
class TIntegerList;
class TMRPanel;

class TBuildWnd : public QWidget, public TAviBuilder {
    Q_OBJECT
public:
    enum TCloseAction { caNone, caHide, caFree, caMinimize };

    // A window with no border, client area 266 x 56, centred on the screen; Owner (the main
    // window) keeps it in front of itself.
    explicit TBuildWnd(QWidget* Owner = nullptr);
    ~TBuildWnd() override;

    TMRPanel* Panel1 = nullptr; // black, lowered bevel of 8, border of 4
    QLabel* DLabel = nullptr;   // the progress texts, bold lime, 13 pixels

    // The main window's flip durations, read as each frame is written (each frame lasts one
    // period while none are given).
    const TIntegerList* FlipDurations = nullptr;
    // When set, the holds of FileNames by index, read instead of FlipDurations: a list played
    // in another order than it stands (reversed, bounced).
    const std::vector<int32_t>* Holds = nullptr;

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);

    // The host of the build.
    void ShowProgress(const std::string& Text, int Frame, int Count) override;
    void ShowMessage(const std::string& Text) override;
    // A note stays under the progress text for the rest of the build; the window grows taller
    // where its height cannot show the whole of it.
    void ShowNote(const std::string& Text) override;
    int32_t FlipDuration(int Index) override;
    // While the build's workers make the next frame, the window and the main window answer.
    void WaitingForFrames() override;
    // The window's thread only shows progress and messages: the build writes on its own.
    bool KeepsThreadFree() const override { return true; }
    // The compression-options dialog of BuildAVICompressed belongs to this window.
    void* DialogOwner() override { return static_cast<QWidget*>(this); }

protected:
    // Closing while a build runs only asks the build to stop after the current frame: the
    // window and what the build uses stay until the build returns.
    void closeEvent(QCloseEvent* Event) override;

private:
    void FitNote();

    bool libraryStarted_ = false;
    QString note_;
};

// The progress window of the running build.
extern TBuildWnd* BuildWnd;
