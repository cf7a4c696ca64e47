// The hint texts of the main window's controls and the colour of the hint window. Only these
// four controls show a hint.
#pragma once

#include "display/Colors.h"

// Light grey, 192 for red, green and blue.
constexpr TColor HintWindowColor = 12632256;

extern const char* const ListboxHint;
extern const char* const DPanelHint;
extern const char* const FlipSpinHint;
extern const char* const Button1Hint;
