// The main window's soundtrack: Add Sound and Remove Sound, and its name in the status line.
#include <QFile>
#include <QFileInfo>

#include "app/FileFilter.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/Settings.h"
#include "common/Dialogs.h"
#include "sound/SoundFile.h"

// The sound is a setting of the project as the output size is: a change shows in the title
// of a saved project and is asked about before it is left.
void TAVIListWnd::PutSound(const TProjectSound& NewSound) {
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
