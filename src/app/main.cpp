// Flickwright: builds a video from an ordered list of still images.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Fu1.h"
#include "app/QtDialogs.h"
#include "common/Dialogs.h"
#include "image/LibraryLog.h"

#include <cstdio>
#include <cstring>

namespace {

// --version is answered before the application object exists, since that needs a display.
bool VersionAsked(int argc, char* argv[]) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (VersionAsked(argc, argv)) {
        std::printf("flickwright %s\n", FW_VERSION);
        return 0;
    }
    // The program reports every failure in its own messages; FFmpeg's remarks on odd bitmaps
    // and streams would only land on a terminal nobody watches.
    RouteLibraryLog();
    TApplication app(argc, argv);
    app.SetTitle("Flickwright");
    // Lets a desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName("io.github.flickwright.Flickwright");
    TQtDialogs dialogs;
    SetDialogs(&dialogs);
    {
        TAVIListWnd AVIListWnd;
        AVIListWnd.ShowCentred();
        // argv as it stands after the toolkit took its own options out: the names' own bytes,
        // which arguments() would have turned into text and back.
        AVIListWnd.OpenCommandLine(CommandLineFiles({argv, argv + argc}));
        app.exec();
    }
    SetDialogs(nullptr);
    // Every way out of the program ends it normally.
    return 0;
}
