// What the program remembers from one run to the next. This is the one place that reads and
// writes QSettings (organization and application "Flickwright", an INI file in the user's
// configuration folder). A value never stored reads as the default given.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class TAVIListWnd;
struct TFileDialogOptions;

class TSettings {
public:
    // How many projects "Recent Projects" lists.
    static constexpr int MaxRecentProjects = 8;

    // Keeps every setting in an INI file inside Folder instead of the user's configuration
    // folder, Qt's own (its file dialogs') too; tests point this at a temporary folder. Call
    // it before the first read.
    static void UseFolder(const QString& Folder);
    // Forgets every stored setting.
    static void Clear();

    // The switches of the Options menu, by item name ("ShowHints", "AutoPlayChk", ...).
    static bool Toggle(const QString& Item, bool Default);
    static void SetToggle(const QString& Item, bool Value);

    // File names are the bytes the file system was given, UTF-8 or not (see Settings.cpp).
    static std::string OutputFile(const std::string& Default);
    static void SetOutputFile(const std::string& Path);
    static int FrameRate(int Default);
    static void SetFrameRate(int Rate);

    // The folder each file dialog (by its object name) showed last; empty when none.
    static QString LastFolder(const QString& Dialog);
    static void SetLastFolder(const QString& Dialog, const QString& Folder);

    // The main window's size and place, as QWidget::saveGeometry gives them; empty when none.
    static QByteArray WindowGeometry();
    static void SetWindowGeometry(const QByteArray& Geometry);

    // The width the list column was dragged to; Default when none (or none sensible) is kept.
    static int ListWidth(int Default);
    static void SetListWidth(int Width);

    // The projects opened or saved last, the most recent first.
    static std::vector<std::string> RecentProjects();
    // Puts Path first, removing it further down and dropping the oldest past the limit.
    static void AddRecentProject(const std::string& Path);
    static void RemoveRecentProject(const std::string& Path);
};

// The main window's remembered settings are its own RestoreSettings (into a newly made window:
// the Options switches, output file, frame rate and list column's width) and RememberSettings
// (also the window's size and place), defined with these.

// For the life of a file dialog command: opens the dialog in the folder remembered for Dialog,
// and remembers the folder of the file chosen (FileName, when it changed) at the end, also
// when the command fails after the choice.
class TRememberedFolder {
public:
    TRememberedFolder(const char* Dialog, TFileDialogOptions& Options, const std::string& FileName);
    ~TRememberedFolder();
    TRememberedFolder(const TRememberedFolder&) = delete;
    TRememberedFolder& operator=(const TRememberedFolder&) = delete;

private:
    QString dialog_;
    const std::string& fileName_;
    std::string before_;
};
