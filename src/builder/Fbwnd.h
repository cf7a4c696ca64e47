// TBuildWnd: the small progress window of a build, and the object that runs it. The build
// command creates it, shows it, calls BuildAVI with a snapshot of the work (BuildJob.h) and
// closes it (FormClose frees the window). It is not modal: the message loop runs once per frame.
#pragma once

#include <QWidget>

#include "builder/AviBuilder.h"

class QLabel;
class TMRPanel;

class TBuildWnd : public QWidget, public TBuildSink {
    Q_OBJECT
public:
    enum TCloseAction { caNone, caHide, caFree, caMinimize };

    // A window with no border, client area 266 x 56, centred on the screen; Owner (the main
    // window) keeps it in front of itself.
    explicit TBuildWnd(QWidget* Owner = nullptr);
    ~TBuildWnd() override;

    TMRPanel* Panel1 = nullptr; // black, lowered bevel of 8, border of 4
    QLabel* DLabel = nullptr;   // the progress texts, bold lime, 13 pixels

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);

    // The build, with this window as its sink (AviBuilder.h).
    void BuildAVI(const TBuildJob& Job) { builder_.BuildAVI(Job); }
    void BuildAVICompressed(const TBuildJob& Job) { builder_.BuildAVICompressed(Job); }
    void RequestStop() { builder_.RequestStop(); }
    bool Building() const { return builder_.Building(); }
    int32_t FrameCount() const { return builder_.FrameCount(); }
    const TDIB* Dib() const { return builder_.Dib(); }

    // The build's sink.
    void ShowProgress(const std::string& Text, int Frame, int Count) override;
    void ShowMessage(const std::string& Text) override;
    // A note stays under the progress text for the rest of the build; the window grows taller
    // where its height cannot show the whole of it.
    void ShowNote(const std::string& Text) override;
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

    TAviBuilder builder_{*this};
    QString note_;
};

// The progress window of the running build.
extern TBuildWnd* BuildWnd;
