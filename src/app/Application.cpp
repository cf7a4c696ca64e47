/*
 * Passes events through one override of notify, which drops tooltip events while hints are off and
 * turns exceptions leaving a handler into a message box.
 */
#include "app/Application.h"

#include <QEvent>
#include <QPalette>
#include <QToolTip>

#include "common/Dialogs.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::SetTitle(const std::string& Title) {
    title_ = Title;
    // The application name, not the display name: Qt would append a display name to every
    // window's caption.
    setApplicationName(QString::fromStdString(Title));
}

void TApplication::SetShowHint(bool Value) {
    showHint_ = Value;
    // Hides a hint that is already on screen; notify only stops later ones.
    if (!Value) {
        QToolTip::hideText();
    }
}

void TApplication::SetHintColor(TColor Color) {
    hintColor_ = Color;
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, ColorToQColor(Color));
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    QToolTip::setPalette(palette);
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    if (!showHint_ && Event->type() == QEvent::ToolTip) {
        // Returning without the base call also keeps Qt from offering the event to parent widgets.
        return true;
    }
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const Exception& e) {
        ShowException(e.Message());
    } catch (const std::exception& e) {
        ShowException(e.what());
    }
    return true;
}

TApplication* Application() {
    // Also null before an application object exists, since the cast passes a null instance
    // through.
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

void ShowException(const std::string& Message) {
    Dialogs().ShowMessage(Message);
}
