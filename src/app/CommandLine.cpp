/*
 * Picks the file names out of the program's arguments and loads them into the window's document.
 * The first project is opened before the other files are appended in the order given, each by the
 * reader that its extension or, for a concat script, its opening content calls for. One
 * TRefusedNames goes through all the appends, so names that found no room are reported together at
 * the end. Each file runs in its own RunCommand: an error is shown and the next file still gets
 * its turn.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

#include "app/Application.h"
#include "app/Fu1.h"
#include "controls/Aspedit.h"
#include "controls/DropFiles.h"
#include "framelist/ConcatScript.h"
#include "framelist/DroppedFiles.h"
#include "framelist/FileListCommands.h"
#include "framelist/FrameDocument.h"
#include "framelist/RefusedNames.h"

namespace {

// Compared as bytes: a name need not be valid text to have an extension.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    // The length is tested first, or the start of the comparison would lie before the string.
    return s.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) {
                          // std::tolower is undefined for negative values, which a plain char
                          // above 127 may have.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

bool IsProject(const std::string& name) {
    return EndsWithNoCase(name, ProjectExtension);
}

bool IsConcat(const std::string& name) {
    // The file's start is read only when the extension does not settle it.
    return EndsWithNoCase(name, ".ffconcat") || IsConcatScript(FileStart(name));
}

bool IsFileList(const std::string& name) {
    return EndsWithNoCase(name, ".lst") || EndsWithNoCase(name, ".txt");
}

// The script's frames with their durations, each at its new position.
void AppendConcat(TFrameDocument& document, const std::string& name, TRefusedNames& refused) {
    const std::vector<TProjectFrame> frames = ReadConcatScript(name, document.Rate());
    std::vector<std::string> names;
    std::vector<int32_t> durations;
    const size_t room = static_cast<size_t>(TFrameDocument::MaxNames - document.Count());
    for (size_t i = 0; i < frames.size(); ++i) {
        if (refused.Refusing() || names.size() >= room) {
            // Counts all the remaining frames at once: with 5 frames and room for 3, it adds 2 at
            // i = 3.
            refused.Add(frames.size() - i);
            break;
        }
        names.push_back(frames[i].File);
        durations.push_back(frames[i].Duration);
    }
    document.Append(names, name, TDurationRule::Given, durations);
}

void AppendFile(TFrameDocument& document, const std::string& f, TRefusedNames& refused) {
    if (IsProject(f)) {
        // Reached for a project other than the opened one; the caller's RunCommand shows the text.
        throw Exception("Only one project opens at a time; " + f + " was not opened.");
    } else if (IsConcat(f)) {
        AppendConcat(document, f, refused);
    } else if (IsFileList(f)) {
        AppendFileList(f, document, refused);
    } else {
        // As a file manager's drop of the one file would append it.
        AppendDroppedFiles(DragRegister({f}), document, refused, f);
    }
}

} // namespace

std::vector<std::string> CommandLineFiles(const std::vector<std::string>& Arguments) {
    std::vector<std::string> files;
    bool onlyFiles = false;
    // Argument 0 is the program itself.
    for (size_t i = 1; i < Arguments.size(); ++i) {
        const std::string& a = Arguments[i];
        if (!onlyFiles && a == "--") {
            onlyFiles = true;
        } else if (onlyFiles || a.empty() || a[0] != '-') {
            // Arguments with a leading dash are dropped until "--": "-x a -- -b" gives "a" and
            // "-b". The test for empty guards a[0].
            files.push_back(a);
        }
    }
    return files;
}

void TAVIListWnd::OpenCommandLine(const std::vector<std::string>& Files) {
    std::string project;
    for (const std::string& f : Files) {
        if (IsProject(f)) {
            project = f;
            break;
        }
    }
    if (!project.empty()) {
        RunCommand([&] { OpenProjectFile(project); });
    }
    TRefusedNames refused;
    StoreFields(); // scripts count their seconds at the rate the box holds
    for (const std::string& f : Files) {
        // Compared by name, so the opened project given twice is skipped both times.
        if (f != project) {
            RunCommand([&] { AppendFile(Document, f, refused); });
        }
    }
    RunCommand([&] { refused.Report(); });
    // What the command line opened is where the work starts.
    Document.ForgetHistory();
    RefreshHistoryItems();
}
