/*
 * Keeps one replaceable handler in a function-local static, built on first use, and calls it in
 * place of Qt's beep.
 */
#include "controls/Beep.h"

#include <QApplication>
#include <utility>

namespace {
std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void ControlBeep() {
    if (Handler()) {
        Handler()();
    } else {
        QApplication::beep();
    }
}

std::function<void()> SetBeepHandler(std::function<void()> Handler_) {
    return std::exchange(Handler(), std::move(Handler_));
}
