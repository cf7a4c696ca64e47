#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

#include "app/Application.h"
#include "app/Fu1.h"
#include "app/ListHistory.h"
#include "app/ProjectCommands.h"
#include "controls/Aspedit.h"
#include "controls/DropFiles.h"
#include "display/ListBox.h"
#include "framelist/ConcatScript.h"
#include "framelist/DroppedFiles.h"
#include "framelist/FileListCommands.h"
#include "framelist/RefusedNames.h"

namespace {

// Compared as bytes: a name need not be valid text to have an extension.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

bool IsProject(const std::string& name) {
    return EndsWithNoCase(name, ProjectExtension);
}

bool IsConcat(const std::string& name) {
    return EndsWithNoCase(name, ".ffconcat") || IsConcatScript(FileStart(name));
}

bool IsFileList(const std::string& name) {
    return EndsWithNoCase(name, ".lst") || EndsWithNoCase(name, ".txt");
}

// The script's frames with their durations, each at its new position.
void AppendConcat(TAVIListWnd& wnd, const std::string& name, TRefusedNames& refused) {
    const std::vector<TProjectFrame> frames =
        ReadConcatScript(name, wnd.FPSSpin->CheckValue(wnd.FPSSpin->Value()));
    for (size_t i = 0; i < frames.size(); ++i) {
        if (refused.Refusing() || wnd.Listbox1->Count() >= TListBox::MaxItems) {
            refused.Add(frames.size() - i);
            return;
        }
        const int at = wnd.Listbox1->Add(frames[i].File);
        if (at < wnd.FlipDurations.Count()) {
            wnd.FlipDurations.Put(at, frames[i].Duration);
        } else {
            wnd.FlipDurations.Add(frames[i].Duration);
        }
    }
}

void AppendFile(TAVIListWnd& wnd, const std::string& f, TRefusedNames& refused) {
    if (IsProject(f)) {
        throw Exception("Only one project opens at a time; " + f + " was not opened.");
    } else if (IsConcat(f)) {
        AppendConcat(wnd, f, refused);
    } else if (IsFileList(f)) {
        AppendFileList(f, *wnd.Listbox1, wnd.FlipDurations, refused);
    } else {
        // As a file manager's drop of the one file would append it.
        AppendDroppedFiles(DragRegister({f}), *wnd.Listbox1, wnd.FlipDurations, refused);
    }
}

} // namespace

std::vector<std::string> CommandLineFiles(const std::vector<std::string>& Arguments) {
    std::vector<std::string> files;
    bool onlyFiles = false;
    for (size_t i = 1; i < Arguments.size(); ++i) {
        const std::string& a = Arguments[i];
        if (!onlyFiles && a == "--") {
            onlyFiles = true;
        } else if (onlyFiles || a.empty() || a[0] != '-') {
            files.push_back(a);
        }
    }
    return files;
}

void OpenCommandLine(TAVIListWnd& Wnd, const std::vector<std::string>& Files) {
    std::string project;
    for (const std::string& f : Files) {
        if (IsProject(f)) {
            project = f;
            break;
        }
    }
    if (!project.empty()) {
        RunCommand([&] { OpenProjectFile(Wnd, project); });
    }
    TRefusedNames refused;
    for (const std::string& f : Files) {
        if (f != project) {
            RunCommand([&] { AppendFile(Wnd, f, refused); });
        }
    }
    RunCommand([&] { refused.Report(); });
    // What the command line opened is where the work starts.
    Wnd.History.Clear();
    Wnd.History.MarkClean();
    RefreshHistoryItems(Wnd);
}
