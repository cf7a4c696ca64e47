/*
 * Carries out the File menu's project and concat script commands by moving the work between the
 * window and a TProject. CurrentProject gathers a project from the controls and PutProject spreads
 * one over them; opening and saving both end in Saved, which records what the file now holds.
 * Unsaved changes are found from two sources: the history for the frame list, and a comparison
 * with SavedProject for the other settings. Commands that would replace the work call
 * MayDiscardChanges first, which may itself run a save.
 */
#include "app/ProjectCommands.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

#include "app/Application.h"
#include "app/Fu1.h"
#include "app/ListHistory.h"
#include "app/MenuItem.h"
#include "app/Options.h"
#include "app/Settings.h"
#include "common/Dialogs.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"
#include "framelist/ConcatScript.h"
#include "framelist/NormalFile.h"
#include "framelist/OwnFrames.h"

namespace {

// Names are kept as bytes in std::string and turned into text by the system's file name encoding;
// QFile::encodeName is the way back.
QString Local(const std::string& s) {
    return QFile::decodeName(QByteArray::fromStdString(s));
}

std::string DisplayName(const TAVIListWnd& wnd) {
    return wnd.ProjectFile.empty()
               ? std::string("Untitled")
               : QFile::encodeName(QFileInfo(Local(wnd.ProjectFile)).fileName()).toStdString();
}

// The missing frames, one per line, at most so many before the rest are counted.
std::string MissingMessage(const std::string& projectFile,
                           const std::vector<std::string>& missing) {
    // With 23 missing frames, 20 are named and the last line reads "... and 3 more"; with exactly
    // 20 there is no such line.
    constexpr size_t Shown = 20;
    std::string text = "These frames of " + projectFile +
                       " are missing; their entries are kept and marked in the list:";
    for (size_t i = 0; i < missing.size() && i < Shown; ++i) {
        text += "\n" + missing[i];
    }
    if (missing.size() > Shown) {
        text += "\n... and " + std::to_string(missing.size() - Shown) + " more";
    }
    return text;
}

// The project's settings other than its frames.
TProject SettingsOf(TProject p) {
    // Works on its own copy, so the caller's project keeps its frames. Changes to the frames are
    // left to the history, and the comparison covers the rest.
    p.Frames.clear();
    return p;
}

// Call only once the file and the window agree, after a successful read or write: this moves the
// point that HasUnsavedChanges measures from, in both the history and the settings.
void Saved(TAVIListWnd& wnd, const std::string& fileName, TProject project) {
    wnd.ProjectFile = fileName;
    wnd.SavedProject = std::move(project);
    wnd.History.MarkClean();
    TSettings::AddRecentProject(Local(fileName));
    RefreshHistoryItems(wnd);
}

std::string WithExtension(const std::string& name) {
    // Any suffix counts: "cut" gets the project extension, while "cut.v2" already has the suffix
    // "v2" and stays as it is.
    return QFileInfo(Local(name)).suffix().isEmpty() ? name + ProjectExtension : name;
}

} // namespace

TProject CurrentProject(const TAVIListWnd& Wnd) {
    TProject p;
    for (int i = 0; i < Wnd.Listbox1->Count(); ++i) {
        // The durations may be fewer than the names, and an entry without one holds for 1. Three
        // names with durations 5 and 0 give 5, 1 and 1, the 0 being raised by the clamp.
        const int32_t d = i < Wnd.FlipDurations.Count() ? Wnd.FlipDurations[i] : 1;
        p.Frames.push_back({Wnd.Listbox1->Item(i), std::clamp(d, 1, MaxProjectDuration)});
    }
    p.FrameRate = Wnd.FPSSpin->CheckValue(Wnd.FPSSpin->Value());
    p.OutputFile = QFile::encodeName(Wnd.FileEdit->text()).toStdString();
    p.Compression = Wnd.Compression;
    // Options the switch table does not know are carried along from the project opened, so saving
    // again does not drop them. The loop below then adds the known switches as they stand now.
    p.Options = Wnd.OtherOptions;
    p.Size = Wnd.OutputSize;
    for (const TOptionSwitch& option : OptionSwitches()) {
        p.Options[option.Name] = option.Get(Wnd);
    }
    return p;
}

namespace {

// Marks the frames whose files are missing; their names, for the message.
std::vector<std::string> MarkMissing(TAVIListWnd& wnd, const std::vector<TProjectFrame>& frames) {
    // A file used by several frames is listed once for each of them. Marks are only added here; a
    // caller replacing the whole list clears the old ones first.
    std::vector<std::string> missing;
    for (const TProjectFrame& f : frames) {
        if (!NormalFileExists(f.File)) {
            missing.push_back(f.File);
            wnd.MissingFrames.insert(f.File);
        }
    }
    return missing;
}

void TellMissing(const std::string& file, const std::vector<std::string>& missing) {
    if (!missing.empty()) {
        Dialogs().MessageDlg(MissingMessage(file, missing), TMsgDlgType::mtWarning, mbOK);
    }
}

} // namespace

void PutProject(TAVIListWnd& Wnd, const TProject& Project, const std::string& ProjectFile) {
    TFrameListState state;
    for (const TProjectFrame& f : Project.Frames) {
        state.Names.push_back(f.File);
        state.Durations.push_back(f.Duration);
    }
    Wnd.MissingFrames.clear();
    const std::vector<std::string> missing = MarkMissing(Wnd, Project.Frames);
    // The marks for the new frames are already in place when the list is filled.
    PutFrameListState(Wnd, state);
    Wnd.FPSSpin->SetValue(Project.FrameRate);
    // A project without an output file leaves the name in the box alone.
    if (!Project.OutputFile.empty()) {
        Wnd.FileEdit->setText(Local(Project.OutputFile));
    }
    Wnd.Compression = Project.Compression;
    Wnd.OtherOptions = Project.Options;
    Wnd.OutputSize = Project.Size;
    // Three cases for each switch: named in the project, it takes that value; not named but with
    // an Unnamed value, it takes that one; otherwise it stays. A project naming neither
    // BounceOption nor "ShowHints" thus turns bounce off and leaves hints alone. The erase keeps
    // known switches out of OtherOptions, which holds just the unknown ones.
    for (const TOptionSwitch& option : OptionSwitches()) {
        Wnd.OtherOptions.erase(option.Name);
        const auto it = Project.Options.find(option.Name);
        if (it != Project.Options.end()) {
            option.Set(Wnd, it->second);
        } else if (option.Unnamed) {
            option.Set(Wnd, *option.Unnamed);
        }
    }
    Wnd.Listbox1->Invalidate();
    // Told last, as the message box waits for an answer and the window should be complete by then.
    TellMissing(ProjectFile, missing);
}

void ImportConcatCommand(TAVIListWnd& Wnd) {
    TFileDialogOptions options;
    options.Filter = ConcatFilter;
    std::string fileName;
    const TRememberedFolder folder("ConcatDialog", options, fileName);
    if (!Dialogs().OpenFile(options, fileName)) {
        return;
    }
    const std::vector<TProjectFrame> frames =
        ReadConcatScript(fileName, Wnd.FPSSpin->CheckValue(Wnd.FPSSpin->Value()));
    // Checked for the whole script before the first frame is added, so a script too long for the
    // list adds nothing rather than a part.
    if (Wnd.Listbox1->Count() + static_cast<int>(frames.size()) > MaxProjectFrames) {
        throw EOutOfResources("Unable to insert a line");
    }
    RecordListChange(Wnd, "Import Concat Script", [&] {
        for (const TProjectFrame& f : frames) {
            const int at = Wnd.Listbox1->Add(f.File);
            // The frame brings its hold: it takes the place of a leftover at its position.
            if (at < Wnd.FlipDurations.Count()) {
                Wnd.FlipDurations.Put(at, f.Duration);
            } else {
                Wnd.FlipDurations.Add(f.Duration);
            }
        }
    });
    // Unlike PutProject, this keeps the earlier marks, since the entries they belong to are still
    // in the list.
    TellMissing(fileName, MarkMissing(Wnd, frames));
    Wnd.Listbox1->Invalidate();
}

void ExportConcatCommand(TAVIListWnd& Wnd) {
    TFileDialogOptions options;
    options.Filter = ConcatFilter;
    options.OverwritePrompt = true;
    std::string fileName;
    const TRememberedFolder folder("ConcatDialog", options, fileName);
    if (!Dialogs().SaveFile(options, fileName)) {
        return;
    }
    RefuseSavingOverFrames(fileName, *Wnd.Listbox1, "the concat script");
    // Taken through CurrentProject, so the script gets the same limited durations and checked
    // frame rate as a saved project.
    const TProject project = CurrentProject(Wnd);
    SaveConcatScript(fileName, project.Frames, project.FrameRate);
}

void OpenProjectFile(TAVIListWnd& Wnd, const std::string& FileName) {
    // Read whole before anything changes: a project that cannot be read leaves the window as
    // it was.
    const TProject project = ReadProject(FileName);
    Wnd.History.Clear();
    PutProject(Wnd, project, FileName);
    // Compared later with the window, so it is read back from the window and not taken from the
    // file. A project that does not name "ShowHints", for one, would otherwise differ from the
    // window's settings at once and count as changed.
    Saved(Wnd, FileName, CurrentProject(Wnd));
}

void OpenProjectCommand(TAVIListWnd& Wnd) {
    if (!MayDiscardChanges(Wnd)) {
        return;
    }
    TFileDialogOptions options;
    options.Filter = ProjectFilter;
    std::string fileName = Wnd.ProjectFile;
    const TRememberedFolder folder("ProjectDialog", options, fileName);
    if (!Dialogs().OpenFile(options, fileName)) {
        return;
    }
    try {
        OpenProjectFile(Wnd, fileName);
    } catch (const EFOpenError&) {
        TSettings::RemoveRecentProject(Local(fileName));
        throw;
    }
}

namespace {

// Saved comes after the write: if writing throws, the window keeps its former project file and
// still counts as changed.
void SaveProjectAs(TAVIListWnd& wnd, const std::string& fileName) {
    RefuseSavingOverFrames(fileName, *wnd.Listbox1, "the project");
    TProject project = CurrentProject(wnd);
    SaveProject(fileName, project);
    Saved(wnd, fileName, std::move(project));
}

} // namespace

// False means the user cancelled the dialog; MayDiscardChanges relies on this to stop the command
// that asked.
bool SaveProjectCommand(TAVIListWnd& Wnd) {
    if (Wnd.ProjectFile.empty()) {
        return SaveProjectAsCommand(Wnd);
    }
    SaveProjectAs(Wnd, Wnd.ProjectFile);
    return true;
}

bool SaveProjectAsCommand(TAVIListWnd& Wnd) {
    TFileDialogOptions options;
    options.Filter = ProjectFilter;
    options.OverwritePrompt = true;
    std::string fileName = Wnd.ProjectFile;
    const TRememberedFolder folder("ProjectDialog", options, fileName);
    if (!Dialogs().SaveFile(options, fileName)) {
        return false;
    }
    SaveProjectAs(Wnd, WithExtension(fileName));
    return true;
}

bool HasUnsavedChanges(const TAVIListWnd& Wnd) {
    if (!Wnd.History.IsClean()) {
        return true;
    }
    // Settings alone do not make untitled work unsaved: a new frame rate with no project file
    // raises no question, while a change recorded in the history does.
    return !Wnd.ProjectFile.empty() &&
           SettingsOf(CurrentProject(Wnd)) != SettingsOf(Wnd.SavedProject);
}

bool MayDiscardChanges(TAVIListWnd& Wnd) {
    if (!HasUnsavedChanges(Wnd)) {
        return true;
    }
    switch (Dialogs().MessageDlg("Save the changes to " + DisplayName(Wnd) + "?",
                                 TMsgDlgType::mtConfirmation, mbSave | mbDiscard | mbCancel)) {
    case mrSave:
        return SaveProjectCommand(Wnd);
    case mrDiscard:
        return true;
    // Cancel, or a box closed without a choice, stops the command that asked.
    default:
        return false;
    }
}

void UpdateWindowTitle(TAVIListWnd& Wnd) {
    const bool changed = HasUnsavedChanges(Wnd);
    // Untitled work with changes goes on to the general form and reads "Untitled* - Flickwright".
    if (Wnd.ProjectFile.empty() && !changed) {
        Wnd.setWindowTitle(QStringLiteral("Flickwright"));
        return;
    }
    Wnd.setWindowTitle(Local(DisplayName(Wnd)) + (changed ? "*" : "") + " - Flickwright");
}

void FillRecentProjects(TAVIListWnd& Wnd) {
    QMenu* menu = Wnd.RecentProjectsMenu;
    menu->clear();
    const QStringList recent = TSettings::RecentProjects();
    for (int i = 0; i < recent.size(); ++i) {
        const std::string path = QFile::encodeName(recent[i]).toStdString();
        QString shown = recent[i];
        // A single "&" in a menu text marks the shortcut letter, so those in the path are doubled
        // to be shown. The path is also put in last, after the number, so a "%1" within it is not
        // taken for a place to fill.
        shown.replace('&', "&&");
        QAction* action = menu->addAction(QString("&%1 %2").arg(i + 1).arg(shown));
        // The path is captured by value, as the list it comes from is gone when the item is
        // clicked. Wnd as the receiver ends the connection with the window.
        QObject::connect(action, &QAction::triggered, &Wnd, [&Wnd, path] {
            RunCommand([&] {
                if (MayDiscardChanges(Wnd)) {
                    try {
                        OpenProjectFile(Wnd, path);
                    } catch (const EFOpenError&) {
                        TSettings::RemoveRecentProject(Local(path));
                        throw;
                    }
                }
            });
        });
    }
    Wnd.RecentProjects1->Action()->setEnabled(!recent.isEmpty());
}
