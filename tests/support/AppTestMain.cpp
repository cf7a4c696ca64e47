// Runs the tests inside the program's own application object, on the offscreen platform.
// Remembered settings live in a temporary folder, emptied before each test, so no test writes
// to the home folder or sees what another one left.
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/Settings.h"

namespace {

class TFreshSettings : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { TSettings::Clear(); }
};

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsFolder;
    TSettings::UseFolder(settingsFolder.path());
    TApplication app(argc, argv);
    app.SetTitle("Flickwright");
    // Windows come and go in the tests; only the program's own exits end an event loop.
    app.setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TFreshSettings);
    return RUN_ALL_TESTS();
}
