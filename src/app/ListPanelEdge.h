// The draggable right edge of the list panel: its hit test, its grip lines and the bounds of
// its width.
#pragma once

#include "controls/Messages.h"

class QPainter;

// The panel's rightmost 7 pixel columns (x > Width - 8, client coordinates) answer as a right
// sizing border; any other point is returned unchanged.
TWMNCHitTest ListEdgeHitTest(TWMNCHitTest M, int Width);

// Two grey (128, 128, 128) vertical lines at x = ClientWidth - 4 and x = ClientWidth - 2, from
// y = 0 to ClientHeight - 1, marking the strip.
void PaintGripLines(QPainter& Painter, int ClientWidth, int ClientHeight);

// The widest the list panel may be in a page whose inner width is PageWidth, leaving MinDisplay
// pixels for the display area, and never below MinList.
int MaxListWidth(int PageWidth, int MinList, int MinDisplay);
