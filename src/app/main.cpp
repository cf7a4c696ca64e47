// Flickwright: builds an AVI video from an ordered list of bitmap files.
#include "app/Application.h"
#include "app/Fu1.h"
#include "app/QtDialogs.h"
#include "common/Dialogs.h"

int main(int argc, char* argv[]) {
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
