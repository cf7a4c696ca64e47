/*
 * Picks the file names out of the arguments and opens them in two passes: the first project, then
 * the other files in the order given. Each file runs in its own RunCommand, so one that throws
 * does not stop the next. The history is cleared and marked clean only after the last file.
 */
#include "app/CommandLine.h"

#include <QFile>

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

namespace {

bool EndsWithNoCase(const std::string& s, const char* tail) {
    return QString::fromStdString(s).endsWith(QLatin1String(tail), Qt::CaseInsensitive);
}

bool IsProject(const std::string& name) {
    return EndsWithNoCase(name, ProjectExtension);
}

// The content is looked at only when the extension does not match. OpenCommandLine asks this
// before IsFileList, so a concat script named .txt is not read as a plain list.
bool IsConcat(const std::string& name) {
    return EndsWithNoCase(name, ".ffconcat") || IsConcatScript(FileStart(name));
}

bool IsFileList(const std::string& name) {
    return EndsWithNoCase(name, ".lst") || EndsWithNoCase(name, ".txt");
}

void AppendConcat(TAVIListWnd& wnd, const std::string& name) {
    for (const TProjectFrame& f : ReadConcatScript(name, wnd.FPSSpin->CheckValue(wnd.FPSSpin->Value()))) {
        const int at = wnd.Listbox1->Add(f.File);
        // The duration list may be longer than the frame list: with 3 rows and 5 durations, new
        // row 3 overwrites slot 3, while with 3 durations the new one is appended.
        if (at < wnd.FlipDurations.Count()) {
            wnd.FlipDurations.Put(at, f.Duration);
        } else {
            wnd.FlipDurations.Add(f.Duration);
        }
    }
}

} // namespace

std::vector<std::string> CommandLineFiles(const QStringList& Arguments) {
    std::vector<std::string> files;
    bool onlyFiles = false;
    for (qsizetype i = 1; i < Arguments.size(); ++i) {
        const QString& a = Arguments[i];
        // Only the first "--" is a switch; after it, another one or a name such as -a.bmp counts
        // as a file.
        if (!onlyFiles && a == QLatin1String("--")) {
            onlyFiles = true;
        } else if (onlyFiles || !a.startsWith(u'-')) {
            files.push_back(QFile::encodeName(a).toStdString());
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
    for (const std::string& f : Files) {
        // Repeats of the project's name are skipped too, so only a different project reaches the
        // message below.
        if (f == project) {
            continue;
        }
        RunCommand([&] {
            if (IsProject(f)) {
                throw Exception("Only one project opens at a time; " + f + " was not opened.");
            } else if (IsConcat(f)) {
                AppendConcat(Wnd, f);
            } else if (IsFileList(f)) {
                AppendFileList(f, *Wnd.Listbox1, Wnd.FlipDurations);
            } else {
                // As a file manager's drop of the one file would append it.
                AppendDroppedFiles(DragRegister({f}), *Wnd.Listbox1, Wnd.FlipDurations);
            }
        });
    }
    // What the command line opened is where the work starts.
    Wnd.History.Clear();
    Wnd.History.MarkClean();
    RefreshHistoryItems(Wnd);
}
