// The main window's soundtrack: Add Sound and Remove Sound, its name in the status line, and
// Scrub Sound.
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include "app/FileFilter.h"
#include "app/FramePlay.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/Settings.h"
#include "common/Dialogs.h"
#include "controls/Aspedit.h"
#include "framelist/PlaySchedule.h"
#include "sound/SoundFile.h"

namespace {
// How long a sound that cannot be scrubbed is named in the status line.
constexpr int ScrubMessageMilliseconds = 5000;
// How often the output is topped up while a stretch is written.
constexpr int ScrubFeedMilliseconds = 40;
} // namespace

// The sound is a setting of the project as the output size is: a change shows in the title
// of a saved project and is asked about before it is left.
void TAVIListWnd::PutSound(const TProjectSound& NewSound) {
    StopScrub();
    ScrubPlay.reset(); // made for the sound before
    Sound = NewSound;
    ShowTimelineSound();
    RemoveSound1->Action()->setEnabled(Sound.Asked());
    UpdateStatusLine();
    UpdateWindowTitle();
}

QString TAVIListWnd::SoundStatus() const {
    if (!Sound.Asked()) {
        return {};
    }
    const QString name =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(Sound.File))).fileName();
    return QStringLiteral("; sound: ") + name + (Sound.On ? QString() : QStringLiteral(" (off)"));
}

void TAVIListWnd::AddSoundCommand() {
    TFileDialogOptions options;
    options.Filter = SoundFilesFilter;
    std::string fileName = Sound.File;
    const TRememberedFolder folder("SoundDialog", options, fileName);
    if (!Dialogs().OpenFile(options, fileName)) {
        return;
    }
    // Opened once before it is taken: one that cannot be read raises ESoundError and changes
    // nothing.
    { const TSoundFile check(fileName); }
    TProjectSound sound = Sound; // a sound put in place of another keeps its offset and gain
    sound.File = fileName;
    sound.On = true;
    PutSound(sound);
}

void TAVIListWnd::AddSound1Click(QObject*) {
    AddSoundCommand();
}

void TAVIListWnd::RemoveSound1Click(QObject*) {
    PutSound({});
}

void TAVIListWnd::ConnectScrub() {
    scrubFeed_.setInterval(ScrubFeedMilliseconds);
    connect(&scrubFeed_, &QTimer::timeout, this, [this] {
        if (ScrubPlay) {
            ScrubPlay->Feed();
        }
        if (!ScrubPlay || !ScrubPlay->Playing() || ScrubPlay->Written()) {
            scrubFeed_.stop();
        }
    });
    ScrubSound = TSettings::Toggle("ScrubSoundChk", false);
    ScrubSoundChk->SetChecked(ScrubSound);
}

TSoundTrack TAVIListWnd::SoundTrack() const {
    return {Sound.File, Sound.Offset, Sound.Gain, Sound.On};
}

void TAVIListWnd::ScrubSoundChkClick(QObject*) {
    ScrubSound = !ScrubSound;
    ScrubSoundChk->SetChecked(ScrubSound);
    TSettings::SetToggle("ScrubSoundChk", ScrubSound);
    if (!ScrubSound) {
        StopScrub();
    }
}

// The stretch a frame is on screen for in a movie: from its position to its hold's end, as
// Play Frames plays it.
void TAVIListWnd::ScrubFrame(int Row) {
    const TSoundTrack track = SoundTrack();
    if (!ScrubSound || !track.Used() || FramePlay->Playing() || Row < 0 ||
        Row >= FlipDurations.Count()) {
        return;
    }
    int64_t start = 0;
    for (int i = 0; i < Row; ++i) {
        start += PlayedPeriods(FlipDurations[i]);
    }
    const int fps = FPSSpin->Value();
    if (!ScrubPlay || !(ScrubPlay->Track() == track) || ScrubPlay->Fps() != std::max(fps, 1)) {
        StopScrub();
        ScrubPlay.reset();
        try {
            ScrubPlay = std::make_unique<TPlaySound>(*SoundOutput, track, fps);
        } catch (const Exception& e) {
            statusBar()->showMessage(QString::fromStdString(e.Message()), ScrubMessageMilliseconds);
            return;
        }
    }
    // Quietly nothing on a machine without a device: a click is no place for a message.
    if (ScrubPlay->Play(start, start + PlayedPeriods(FlipDurations[Row]), false) &&
        !ScrubPlay->Written()) {
        scrubFeed_.start();
    }
}

void TAVIListWnd::StopScrub() {
    scrubFeed_.stop();
    if (ScrubPlay) {
        ScrubPlay->Stop();
    }
}
