// Runs the tests inside the program's own application object, on the offscreen platform.
#include <gtest/gtest.h>

#include "app/Application.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication app(argc, argv);
    app.SetTitle("Flickwright");
    // Windows come and go in the tests; only the program's own exits end an event loop.
    app.setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
