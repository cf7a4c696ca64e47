// One QApplication for every test of this program, on the offscreen platform unless another
// was chosen.
#include <QApplication>
#include <gtest/gtest.h>

namespace {
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    int argc_ = 1;
    char name_[16] = "test_player_gui";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace
