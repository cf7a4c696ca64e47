// Acting on a modal dialog from inside a test: the action runs once the dialog is up.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Runs Action on the next modal widget to appear (polling the event loop every few ms). If
// none appears within about five seconds, Action gets nullptr.
inline void WhenModal(std::function<void(QWidget*)> Action) {
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [Action, tries, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            Action(modal);
            *poll = nullptr; // break the cycle
        } else if (++*tries > 1000) {
            Action(nullptr);
            *poll = nullptr;
        } else {
            QTimer::singleShot(5, [poll] {
                if (*poll) {
                    (*poll)();
                }
            });
        }
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}
