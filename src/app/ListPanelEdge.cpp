/*
 * Works out the list panel's resize strip from plain numbers, without touching the panel itself.
 */
#include "app/ListPanelEdge.h"

#include <QPainter>
#include <algorithm>

#include "display/Colors.h"

TWMNCHitTest ListEdgeHitTest(TWMNCHitTest M, int Width) {
    // For Width 200, x = 193 to 199 gives HTRIGHT and 192 does not.
    if (M.XPos > Width - 8) {
        M.Result = HTRIGHT;
    }
    return M;
}

void PaintGripLines(QPainter& Painter, int ClientWidth, int ClientHeight) {
    if (ClientHeight <= 0) {
        return;
    }
    Painter.setPen(QPen(ColorToQColor(clGray), 1));
    for (const int x : {ClientWidth - 4, ClientWidth - 2}) {
        Painter.drawLine(x, 0, x, ClientHeight - 1);
    }
}

int MaxListWidth(int PageWidth, int MinList, int MinDisplay) {
    // With PageWidth 300, MinList 100 and MinDisplay 250, 50 is left, so the result is 100.
    return std::max(MinList, PageWidth - MinDisplay);
}
