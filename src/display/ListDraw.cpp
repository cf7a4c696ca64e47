#include "display/ListDraw.h"

#include <algorithm>
#include <cstdint>

#include "display/Colors.h"

// The text height plus a fixed 24 pixels: a 13-pixel font gives 37.
int FrameItemHeight(const TListCanvas& Canvas) {
    return FontCharHeight(Canvas.Font) + 24;
}

namespace {

// The tile and, unselected, its raised edge; the pen keeps whatever width an earlier entry
// left it with.
void DrawTile(TListCanvas& Canvas, int L, int T, int R, int B, bool Selected) {
    Canvas.BrushColor = ColorToQColor(clSilver);
    Canvas.PenColor = ColorToQColor(clBlack);
    Canvas.Rectangle(L, T, R, B);
    if (!Selected) {
        // Set after the tile's outline, so the width of 3 affects this edge and then stays in the
        // canvas for the next entry's outline. The white lines run up the left side and along the
        // top; the black ones go on from there down the right side and back to the start.
        Canvas.PenWidth = 3;
        Canvas.PenColor = ColorToQColor(clWhite);
        Canvas.MoveTo(L + 4, B - 4);
        Canvas.LineTo(L + 4, T + 4);
        Canvas.LineTo(R - 4, T + 4);
        Canvas.PenColor = ColorToQColor(clBlack);
        Canvas.LineTo(R - 4, B - 4);
        Canvas.LineTo(L + 4, B - 4);
    }
}

// What stands at the number's place: the frame number when shown, then the hold when it is more
// than 1 ("12 x3"; "x3" alone with numbers hidden). Empty when there is nothing to draw.
QString NumberLabel(int Index, std::int32_t Hold, bool DrawFrameNumbers) {
    const QString hold = Hold > 1 ? QStringLiteral("x%1").arg(Hold) : QString();
    if (!DrawFrameNumbers) {
        return hold;
    }
    const QString number = QString::number(Index + 1);
    return hold.isEmpty() ? number : number + QLatin1Char(' ') + hold;
}

// The width the name keeps clear of: the label's, or the number's when no label is drawn.
int LabelWidth(const TListCanvas& Canvas, int Index, const QString& Label) {
    return Canvas.TextExtent(Label.isEmpty() ? QString::number(Index + 1) : Label).width();
}

} // namespace

int ThumbnailItemHeight(const TListCanvas& Canvas, QSize Box) {
    // Leaves 6 pixels above and below the box: a box 48 high needs 60, which beats the 37 of a
    // 13-pixel font.
    return std::max(FrameItemHeight(Canvas), Box.height() + 12);
}

void DrawFrameItem(TListCanvas& Canvas, int Index, const QString& Name, const QRect& Rect,
                   bool Selected, bool DrawFileNames, bool DrawFrameNumbers,
                   const TItemThumbnail& Thumbnail, std::int32_t Hold) {
    const int L = Rect.left();
    const int T = Rect.top();
    const int R = Rect.left() + Rect.width();
    const int B = Rect.top() + Rect.height();
    DrawTile(Canvas, L, T, R, B, Selected);

    const QRect box(L + 8, T + (Rect.height() - Thumbnail.Box.height()) / 2, Thumbnail.Box.width(),
                    Thumbnail.Box.height());
    if (Thumbnail.Image.isNull()) {
        Canvas.FillRect(box, ColorToQColor(clGray));
    } else {
        const QSizeF size = Thumbnail.Image.deviceIndependentSize();
        const QPointF at(box.left() + (box.width() - size.width()) / 2,
                         box.top() + (box.height() - size.height()) / 2);
        Canvas.DrawImage(at, Thumbnail.Image);
    }

    // Number and name as without a thumbnail, in the part of the tile right of it.
    const int left = box.right() + 1;
    Canvas.FontColor = ColorToQColor(clMaroon);
    const QString label = NumberLabel(Index, Hold, DrawFrameNumbers);
    const int n = LabelWidth(Canvas, Index, label);
    if (DrawFileNames) {
        const QSize extent = Canvas.TextExtent(Name);
        const int x = std::max((left + R) / 2 - extent.width() / 2, left + n + 8);
        const int y = std::max((B - T) / 2 + T - extent.height() / 2, T + 8);
        Canvas.TextRect(QRect(left + 8, T + 8, (R - 8) - (left + 8), (B - 8) - (T + 8)), x, y,
                        Name);
    }
    Canvas.FontColor = ColorToQColor(clNavy);
    if (!label.isEmpty()) {
        if (DrawFileNames) {
            Canvas.TextOut(left + 6, T + 6, label);
        } else {
            const int h = Canvas.TextExtent(label).height();
            Canvas.TextOut((left + R) / 2 - n / 2, (B - T) / 2 + T - h / 2, label);
        }
    }
}

void DrawFrameItem(TListCanvas& Canvas, int Index, const QString& Name, const QRect& Rect,
                   bool Selected, bool DrawFileNames, bool DrawFrameNumbers, std::int32_t Hold) {
    // Right and bottom are exclusive, as the list gives an entry's rectangle.
    const int L = Rect.left();
    const int T = Rect.top();
    const int R = Rect.left() + Rect.width();
    const int B = Rect.top() + Rect.height();

    DrawTile(Canvas, L, T, R, B, Selected);

    Canvas.FontColor = ColorToQColor(clMaroon);
    const QString label = NumberLabel(Index, Hold, DrawFrameNumbers);
    const int n = LabelWidth(Canvas, Index, label);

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
    if (!label.isEmpty()) {
        if (DrawFileNames) {
            Canvas.TextOut(L + 6, T + 6, label);
        } else {
            const int h = Canvas.TextExtent(label).height();
            Canvas.TextOut(R / 2 - n / 2, (B - T) / 2 + T - h / 2, label);
        }
    }
}
