// TListCanvas: the drawing surface of an owner-drawn list. It keeps its pen, brush and font
// between items, as the list's own canvas does, so one item's pen width carries over to the
// next; only while an item is drawn is it bound to a painter.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

class TListCanvas {
public:
    TListCanvas();

    // Binds the canvas to a painter for the drawing of one item; nullptr unbinds it.
    void Begin(QPainter* Painter) { painter_ = Painter; }
    void End() { painter_ = nullptr; }

    // Fills the rectangle (Left, Top, Right, Bottom; right and bottom exclusive) with the brush
    // and outlines it with the pen.
    void Rectangle(int Left, int Top, int Right, int Bottom);
    void MoveTo(int X, int Y);
    // Draws a line with the pen from the pen position to (X, Y), which becomes the position.
    void LineTo(int X, int Y);
    // Width and height of one line of Text in the current font.
    QSize TextExtent(const QString& Text) const;
    // Draws Text with its top-left at (X, Y) on an opaque background in the brush colour.
    void TextOut(int X, int Y, const QString& Text);
    // Fills Clip with the brush colour, then draws Text at (X, Y) clipped to Clip.
    void TextRect(const QRect& Clip, int X, int Y, const QString& Text);
    // Fills Rect with Color, without pen; the brush stays as it is.
    void FillRect(const QRect& Rect, const QColor& Color);
    // Draws Image with its top-left at At, at the image's own device pixel ratio.
    void DrawImage(QPointF At, const QImage& Image);

    QColor PenColor = Qt::black;
    int PenWidth = 1;
    QColor BrushColor = Qt::white;
    QFont Font;
    QColor FontColor = Qt::black;

private:
    void DrawText(int X, int Y, const QString& Text);

    QPainter* painter_ = nullptr;
    int penX_ = 0;
    int penY_ = 0;
};

// The character height of a font in pixels: its em height, whether it was given in pixels or
// points (at the screen's resolution).
int FontCharHeight(const QFont& Font);
