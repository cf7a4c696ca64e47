// TApplication: the application object. It holds the program's title and the hint switch, and
// its event dispatch is the default error handling: an exception that leaves an event handler
// is shown in a message box with its text, and the program goes on.
#pragma once

#include <QApplication>
#include <exception>
#include <string>

#include "common/Exceptions.h"
#include "display/Colors.h"

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* Receiver, QEvent* Event) override;

    // The name the program is shown under (also when its window is minimised).
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& Title);

    // The hint switch: off, no control shows its hint.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool Value);
    // Background colour of the hint window.
    TColor HintColor() const { return hintColor_; }
    void SetHintColor(TColor Color);

private:
    std::string title_;
    bool showHint_ = true;
    TColor hintColor_ = 0x00E1FFFF;
};

// The application object, or nullptr when the running QApplication is not a TApplication.
TApplication* Application();

// Shows the text of an exception that ended a command, through the dialog service.
void ShowException(const std::string& Message);

// Runs a command; an exception that leaves it is shown by ShowException, so that it never
// travels through the toolkit's own code.
template <class Command> void RunCommand(Command&& command) {
    try {
        command();
    } catch (const Exception& e) {
        ShowException(e.Message());
    } catch (const std::exception& e) {
        ShowException(e.what());
    }
}
