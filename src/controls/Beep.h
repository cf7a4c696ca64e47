// The controls' beep for a refused key. QApplication::beep() unless a handler is installed
// (tests count beeps that way).
#pragma once

#include <functional>

void ControlBeep();
// Installs Handler (empty: back to QApplication::beep) and returns the one it replaces.
std::function<void()> SetBeepHandler(std::function<void()> Handler);
