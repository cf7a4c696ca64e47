// The application object: exceptions leaving event handlers are shown and the program goes
// on; the title; the hint switch and colour.
#include <QEvent>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

#include "app/Application.h"
#include "app/MenuItem.h"
#include "support/FakeDialogs.h"

namespace {

// An object whose event handler runs whatever the test gives it.
class Thrower : public QObject {
public:
    // May be empty; the event is then only counted.
    std::function<void()> action;
    int handled = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            // Counted before the action runs, so an event whose action throws is counted as well.
            ++handled;
            if (action) {
                action();
            }
            return true;
        }
        return QObject::event(e);
    }
};

// One kind of exception: raise throws it, and text is the message the user must see for it.
struct ThrowCase {
    const char* label;
    std::function<void()> raise;
    const char* text;
};

// GoogleTest calls this to name the parameter in its output; std::function has no readable form of
// its own.
void PrintTo(const ThrowCase& c, std::ostream* os) {
    *os << c.label;
}

class DefaultErrorHandling : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(DefaultErrorHandling, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    FakeDialogs dialogs;
    Thrower target;
    target.action = GetParam().raise;
    QEvent sent(QEvent::User);
    // sendEvent calls the handler directly, so the message has already been recorded when it
    // returns.
    QCoreApplication::sendEvent(&target, &sent);
    // An assertion that ends the test, because the next line reads the first message.
    ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{GetParam().text});
    EXPECT_EQ(dialogs.shown[0].caption, "") << "the program's title";

    // Through the event loop as well, and the loop goes on with the next event.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    target.action = GetParam().raise;
    QCoreApplication::processEvents();
    // Without an action the last event only counts. That makes three events handled, one sent and
    // two posted, but only two messages.
    target.action = nullptr;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(target.handled, 3);
    EXPECT_EQ(dialogs.Texts().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DefaultErrorHandling,
    ::testing::Values(
        ThrowCase{"EListError", [] { throw EListError(); }, "List index out of bounds"},
        ThrowCase{"EOutOfRange", [] { throw EOutOfRange(1, 1000000); },
                  "Value must be within 1..1000000"},
        ThrowCase{"EFOpenError", [] { throw EFOpenError("/no/such.lst"); },
                  "Cannot open file /no/such.lst"},
        ThrowCase{"std::exception", [] { throw std::runtime_error("bad thing"); }, "bad thing"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the colons of
        // std::exception have to go.
        std::string name = info.param.label;
        return name == "std::exception" ? std::string("StdException") : name;
    });

TEST(RunCommandTest, ExceptionEndsTheCommandWithAMessageAndKeepsWhatWasDone) {
    FakeDialogs dialogs;
    int done = 0;
    // The throw leaves the lambda before the second increment, so done stays at 1: the work before
    // the exception is kept and the rest is skipped.
    RunCommand([&] {
        ++done;
        throw EOutOfResources("Unable to insert a line");
        ++done;
    });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Unable to insert a line"});
    // An earlier failure leaves nothing behind: the next command runs to its end and adds no
    // message.
    RunCommand([&] { ++done; });
    EXPECT_EQ(done, 2);
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST(RunCommandTest, MenuCommandThatThrowsIsShown) {
    FakeDialogs dialogs;
    TMenuItem item("Thrower", "Throw", nullptr);
    item.OnClick = [](QObject*) { throw EListError(); };
    // Triggers the action as Qt does for a click, so the exception has to be caught on the way
    // from the action to OnClick.
    item.Action()->trigger();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"List index out of bounds"});
}

TEST(ApplicationTest, TitleIsTheApplicationName) {
    TApplication* app = Application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->Title(), "Flickwright");
    EXPECT_EQ(QCoreApplication::applicationName(), "Flickwright");
}

TEST(ApplicationTest, HintSwitchAndColour) {
    TApplication* app = Application();
    ASSERT_NE(app, nullptr);
    // 12632256 is 0xC0C0C0, which is 192 in each of the three channels.
    app->SetHintColor(12632256);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(192, 192, 192));

    QPushButton button("...");
    button.setToolTip("A hint");
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // Sends the event Qt itself sends when the pointer rests on a widget, so the test need not
    // move the mouse or wait.
    const auto hover = [&] {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&button, &help);
    };
    app->SetShowHint(true);
    hover();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "A hint");
    app->SetShowHint(false);
    // QToolTip may hide with a short delay, so this polls for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        << "turning hints off hides the one shown";
    // The tip is gone by now, so this shows that the switch also keeps new hints from appearing.
    hover();
    EXPECT_FALSE(QToolTip::isVisible());
    app->SetShowHint(true);
    hover();
    EXPECT_TRUE(QToolTip::isVisible());
    // Tool tips belong to the whole process; this one must not stay up for the next test.
    QToolTip::hideText();
}

} // namespace
