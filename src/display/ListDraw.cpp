#include "display/ListDraw.h"

#include "display/Colors.h"

int FrameItemHeight(const TListCanvas& Canvas) {
    return FontCharHeight(Canvas.Font) + 24;
}

void DrawFrameItem(TListCanvas& Canvas, int Index, const QString& Name, const QRect& Rect,
                   bool Selected, bool DrawFileNames, bool DrawFrameNumbers) {
    // Right and bottom are exclusive, as the list gives an entry's rectangle.
    const int L = Rect.left();
    const int T = Rect.top();
    const int R = Rect.left() + Rect.width();
    const int B = Rect.top() + Rect.height();

    // The tile; the pen keeps whatever width an earlier entry left it with.
    Canvas.BrushColor = ColorToQColor(clSilver);
    Canvas.PenColor = ColorToQColor(clBlack);
    Canvas.Rectangle(L, T, R, B);

    if (!Selected) {
        Canvas.PenWidth = 3;
        Canvas.PenColor = ColorToQColor(clWhite);
        Canvas.MoveTo(L + 4, B - 4);
        Canvas.LineTo(L + 4, T + 4);
        Canvas.LineTo(R - 4, T + 4);
        Canvas.PenColor = ColorToQColor(clBlack);
        Canvas.LineTo(R - 4, B - 4);
        Canvas.LineTo(L + 4, B - 4);
    }

    Canvas.FontColor = ColorToQColor(clMaroon);
    const QString number = QString::number(Index + 1);
    const int n = Canvas.TextExtent(number).width();

    if (DrawFileNames) {
        const QSize extent = Canvas.TextExtent(Name);
        // Centred, but never closer than 2 pixels to a number drawn at L + 6.
        int x = R / 2 - extent.width() / 2;
        if (n + 8 > x) {
            x = n + 8;
        }
        int y = (B - T) / 2 + T - extent.height() / 2;
        if (y < 8) {
            y = 8;
        }
        Canvas.TextRect(QRect(L + 8, T + 8, (R - 8) - (L + 8), (B - 8) - (T + 8)), x, y, Name);
    }

    Canvas.FontColor = ColorToQColor(clNavy);
    if (DrawFrameNumbers) {
        if (DrawFileNames) {
            Canvas.TextOut(L + 6, T + 6, number);
        } else {
            const int h = Canvas.TextExtent(number).height();
            Canvas.TextOut(R / 2 - n / 2, (B - T) / 2 + T - h / 2, number);
        }
    }
}
