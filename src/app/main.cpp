// Flickwright: builds an AVI video from an ordered list of bitmap files.
#include "app/Application.h"
#include "app/Fu1.h"
#include "app/QtDialogs.h"
#include "common/Dialogs.h"

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char* argv[]) {
    // The program reports every failure in its own messages; FFmpeg's remarks on odd bitmaps
    // and streams would only land on a terminal nobody watches.
    av_log_set_level(AV_LOG_QUIET);
    TApplication app(argc, argv);
    app.SetTitle("Flickwright");
    TQtDialogs dialogs;
    SetDialogs(&dialogs);
    {
        TAVIListWnd AVIListWnd;
        AVIListWnd.ShowCentred();
        app.exec();
    }
    SetDialogs(nullptr);
    // Every way out of the program ends it normally.
    return 0;
}
