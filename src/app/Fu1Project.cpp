// The main window's projects: opening, saving, concat scripts, unsaved changes and the title.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

#include "app/Application.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/Options.h"
#include "app/OutputFile.h"
#include "app/ProjectCommands.h"
#include "app/Settings.h"
#include "common/Dialogs.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"
#include "framelist/ConcatScript.h"
#include "framelist/DocumentFiles.h"
#include "framelist/NormalFile.h"
#include "framelist/OwnFrames.h"

namespace {

// Moves projects between their files and the window, and decides when unsaved work needs a
// question. Opening reads the file, puts its values into the document and the controls, and then
// records the result as the saved state; saving collects the same values, writes them and records
// them likewise. That record is ProjectFile, SavedProject and the document's clean mark, which
// Saved sets together and HasUnsavedChanges compares with the present. File names are kept as
// encoded bytes in std::string and are decoded to QString where Qt needs them.
QString Local(const std::string& s) {
    return QFile::decodeName(QByteArray::fromStdString(s));
}

// The file name without its folder, for the title and the question about saving; an empty path
// gives "Untitled".
std::string DisplayName(const std::string& projectFile) {
    return projectFile.empty()
               ? std::string("Untitled")
               : QFile::encodeName(QFileInfo(Local(projectFile)).fileName()).toStdString();
}

// The missing frames, one per line, at most so many before the rest are counted.
std::string MissingMessage(const std::string& projectFile,
                           const std::vector<std::string>& missing) {
    constexpr size_t Shown = 20;
    std::string text = "These frames of " + projectFile +
                       " are missing; their entries are kept and marked in the list:";
    for (size_t i = 0; i < missing.size() && i < Shown; ++i) {
        text += "\n" + missing[i];
    }
    // With 23 missing frames, 20 are listed and the last line says "... and 3 more". The test also
    // keeps the unsigned subtraction from wrapping round.
    if (missing.size() > Shown) {
        text += "\n... and " + std::to_string(missing.size() - Shown) + " more";
    }
    return text;
}

void TellMissing(const std::string& file, const std::vector<std::string>& missing) {
    if (!missing.empty()) {
        Dialogs().MessageDlg(MissingMessage(file, missing), TMsgDlgType::mtWarning, mbOK);
    }
}

// The project's settings other than its frames.
TProject SettingsOf(TProject p) {
    // The parameter is a copy, so the caller's project keeps its frames.
    p.Frames.clear();
    return p;
}

// Adds the project extension only to a name that has none. "film" gets it, while "film.2" is kept,
// because "2" already counts as a suffix.
std::string WithExtension(const std::string& name) {
    return QFileInfo(Local(name)).suffix().isEmpty() ? name + ProjectExtension : name;
}

} // namespace

// Makes the given state the one that later changes are measured against. Call it only after the
// file was read or written without an exception, or the window would count as saved when it is
// not.
void TAVIListWnd::Saved(const std::string& FileName, TProject Project) {
    ProjectFile = FileName;
    SavedProject = std::move(Project);
    Document.MarkClean();
    TSettings::AddRecentProject(FileName);
    RefreshHistoryItems();
}

// Durations are those at the names' positions, brought into 1..1000000 as the duration box
// offers them; the rate as a build would take what the box holds.
TProject TAVIListWnd::CurrentProject() const {
    TProject p = Document.ToProject();
    p.FrameRate = FPSSpin->CheckValue(FPSSpin->Value());
    p.OutputFile = OutputText(*FileEdit);
    p.Size = OutputSize;
    p.Sound = Sound;
    for (const TOptionSwitch& option : OptionSwitches()) {
        // Overwrites just the switches this window has; others the document carries stay in the
        // project and are written back.
        p.Options[option.Name] = option.Get(*this);
    }
    return p;
}

// Copies the rate, the output name and the switches from the controls into the document.
void TAVIListWnd::StoreFields() {
    Document.SetRate(FPSSpin->CheckValue(FPSSpin->Value()));
    Document.SetOutputFile(OutputText(*FileEdit));
    for (const TOptionSwitch& option : OptionSwitches()) {
        Document.SetSwitch(option.Name, option.Get(*this));
    }
}

// Marks the frames whose files are missing; their names, for the message.
std::vector<std::string> TAVIListWnd::MarkMissing(const std::vector<TProjectFrame>& Frames) {
    std::vector<std::string> missing;
    for (const TProjectFrame& f : Frames) {
        if (!NormalFileExists(f.File)) {
            // Goes by frame and not by file, so a missing file used in three frames is named three
            // times in the message.
            missing.push_back(f.File);
            MissingFrames.insert(f.File);
        }
    }
    return missing;
}

// Shows a project that has already been read in the window. It does not record it as saved;
// OpenProjectFile does that afterwards.
void TAVIListWnd::PutProject(const TProject& Project, const std::string& FileName) {
    // Marks from the project before must not carry over. An import does not clear them and adds
    // its own.
    MissingFrames.clear();
    const std::vector<std::string> missing = MarkMissing(Project.Frames);
    // A switch that changes what a build makes is off in a project written before it existed.
    std::map<std::string, bool> unnamed;
    for (const TOptionSwitch& option : OptionSwitches()) {
        if (option.Unnamed) {
            unnamed[option.Name] = *option.Unnamed;
        }
    }
    // The switches this window has no control for are the project's own, none left behind.
    Document.ClearSwitches();
    Document.Load(Project, unnamed);
    FPSSpin->SetValue(Project.FrameRate);
    // A project without an output name leaves the text in the box as it is.
    if (!Project.OutputFile.empty()) {
        SetOutputText(*FileEdit, Project.OutputFile);
    }
    OutputSize = Project.Size;
    ShowOutputSize();
    PutSound(Project.Sound);
    for (const TOptionSwitch& option : OptionSwitches()) {
        const auto it = Project.Options.find(option.Name);
        if (it != Project.Options.end()) {
            // The project's own value comes first, then the switch's default for projects that do
            // not name it. A switch with neither keeps its present state.
            option.Set(*this, it->second);
        } else if (option.Unnamed) {
            option.Set(*this, *option.Unnamed);
        }
    }
    // The controls may have changed since Load, so the document is brought level with them.
    StoreFields();
    ShowListStart();
    Listbox1->Invalidate();
    TellMissing(FileName, missing);
}

void TAVIListWnd::ImportConcatCommand() {
    TFileDialogOptions options;
    options.Filter = ConcatFilter;
    std::string fileName;
    const TRememberedFolder folder("ConcatDialog", options, fileName);
    if (!Dialogs().OpenFile(options, fileName)) {
        return;
    }
    StoreFields(); // the script's seconds count at the rate the box holds
    const std::vector<TProjectFrame> frames = ImportConcatScriptTo(Document, fileName);
    TellMissing(fileName, MarkMissing(frames));
    Listbox1->Invalidate();
}

void TAVIListWnd::ExportConcatCommand() {
    TFileDialogOptions options;
    options.Filter = ConcatFilter;
    options.OverwritePrompt = true;
    std::string fileName;
    const TRememberedFolder folder("ConcatDialog", options, fileName);
    if (!Dialogs().SaveFile(options, fileName)) {
        return;
    }
    // The result is not looked at, so this can stop the export only by throwing, and it has to
    // come before the file is written.
    RefuseSavingOverFrames(fileName, Document.Names(), "the concat script");
    const TProject project = CurrentProject();
    SaveConcatScript(fileName, project.Frames, project.FrameRate);
}

void TAVIListWnd::OpenProjectFile(const std::string& FileName) {
    // Read whole before anything changes: a project that cannot be read leaves the window as
    // it was.
    const TProject project = ReadProject(FileName);
    PutProject(project, FileName);
    // Takes the state back from the window and not from the file, so a value that a control
    // adjusted does not show up as an unsaved change. It also marks the document clean after the
    // edits PutProject made.
    Saved(FileName, CurrentProject());
}

void TAVIListWnd::OpenProjectCommand() {
    if (!MayDiscardChanges()) {
        return;
    }
    TFileDialogOptions options;
    options.Filter = ProjectFilter;
    std::string fileName = ProjectFile;
    const TRememberedFolder folder("ProjectDialog", options, fileName);
    if (!Dialogs().OpenFile(options, fileName)) {
        return;
    }
    try {
        OpenProjectFile(fileName);
    } catch (const EFOpenError&) {
        // A file that cannot be opened leaves the recent list. Other errors keep the entry, and
        // the exception goes on to the caller either way.
        TSettings::RemoveRecentProject(fileName);
        throw;
    }
}

void TAVIListWnd::SaveProjectAs(const std::string& FileName) {
    RefuseSavingOverFrames(FileName, Document.Names(), "the project");
    TProject project = CurrentProject();
    // If this throws, Saved is not reached, and the window still counts its changes as unsaved.
    SaveProject(FileName, project);
    Saved(FileName, std::move(project));
}

// Returns false only when the user cancels the file dialog, which MayDiscardChanges takes as a
// cancel of the whole action. A failed write leaves by exception.
bool TAVIListWnd::SaveProjectCommand() {
    if (ProjectFile.empty()) {
        return SaveProjectAsCommand();
    }
    SaveProjectAs(ProjectFile);
    return true;
}

bool TAVIListWnd::SaveProjectAsCommand() {
    TFileDialogOptions options;
    options.Filter = ProjectFilter;
    options.OverwritePrompt = true;
    std::string fileName = ProjectFile;
    const TRememberedFolder folder("ProjectDialog", options, fileName);
    if (!Dialogs().SaveFile(options, fileName)) {
        return false;
    }
    SaveProjectAs(WithExtension(fileName));
    return true;
}

// Settings are compared apart from the frames, whose changes the document tracks itself. Without a
// project file, changed settings alone do not count, so a fresh window closes without a question.
bool TAVIListWnd::HasUnsavedChanges() const {
    if (!Document.IsClean()) {
        return true;
    }
    return !ProjectFile.empty() && SettingsOf(CurrentProject()) != SettingsOf(SavedProject);
}

bool TAVIListWnd::MayDiscardChanges() {
    if (!HasUnsavedChanges()) {
        return true;
    }
    switch (Dialogs().MessageDlg("Save the changes to " + DisplayName(ProjectFile) + "?",
                                 TMsgDlgType::mtConfirmation, mbSave | mbDiscard | mbCancel)) {
    case mrSave:
        return SaveProjectCommand();
    case mrDiscard:
        return true;
    // Cancel, and any other way of leaving the box, keeps the changes and stops the caller.
    default:
        return false;
    }
}

void TAVIListWnd::UpdateWindowTitle() {
    const bool changed = HasUnsavedChanges();
    if (ProjectFile.empty() && !changed) {
        setWindowTitle(QStringLiteral("Flickwright"));
        return;
    }
    // A changed list that was never saved shows "Untitled* - Flickwright". The asterisk is put in
    // by hand, so Qt's window-modified flag has no part in it.
    setWindowTitle(Local(DisplayName(ProjectFile)) + (changed ? "*" : "") + " - Flickwright");
}

void TAVIListWnd::FillRecentProjects() {
    QMenu* menu = RecentProjectsMenu;
    menu->clear();
    const std::vector<std::string> recent = TSettings::RecentProjects();
    for (int i = 0; i < static_cast<int>(recent.size()); ++i) {
        // A copy, as the action's handler runs long after the local list is gone.
        const std::string path = recent[static_cast<size_t>(i)];
        QString shown = Local(path);
        // Qt takes a single "&" in a caption as the mark of an access key; doubled, it shows as
        // itself.
        shown.replace('&', "&&");
        QAction* action = menu->addAction(QString("&%1 %2").arg(i + 1).arg(shown));
        connect(action, &QAction::triggered, this, [this, path] {
            RunCommand([&] {
                // Asks before reading, and does nothing if the user cancels.
                if (MayDiscardChanges()) {
                    try {
                        OpenProjectFile(path);
                    } catch (const EFOpenError&) {
                        TSettings::RemoveRecentProject(path);
                        throw;
                    }
                }
            });
        });
    }
    RecentProjects1->Action()->setEnabled(!recent.empty());
}

void TAVIListWnd::OpenProject1Click(QObject*) {
    OpenProjectCommand();
}

void TAVIListWnd::SaveProject1Click(QObject*) {
    SaveProjectCommand();
}

void TAVIListWnd::SaveProjectAs1Click(QObject*) {
    SaveProjectAsCommand();
}

void TAVIListWnd::ImportConcat1Click(QObject*) {
    ImportConcatCommand();
}

void TAVIListWnd::ExportConcat1Click(QObject*) {
    ExportConcatCommand();
}
