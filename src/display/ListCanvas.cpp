/*
 * Draws rectangles, lines, text and images with a pen, brush and font held in the object rather
 * than in the painter. Begin has to bind a painter before anything shows; without one the public
 * drawing calls paint nothing. Each call sets the painter pen or font it needs, so the fields may
 * be changed freely between calls.
 */
#include "display/ListCanvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <cmath>

TListCanvas::TListCanvas() {
    // The canvas's initial font: a plain sans-serif face 13 pixels high.
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(13);
}

// Square caps reach half the pen width past each end, so separate lines that meet at a right angle
// fill their corner.
static QPen SolidPen(const QColor& Color, int Width) {
    QPen pen(Color);
    pen.setWidth(Width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void TListCanvas::Rectangle(int Left, int Top, int Right, int Bottom) {
    if (painter_ == nullptr || Right <= Left || Bottom <= Top) {
        return;
    }
    painter_->fillRect(QRect(Left, Top, Right - Left, Bottom - Top), BrushColor);
    // A one-pixel outline covers the columns Left..Right-1 and rows Top..Bottom-1; a wider pen
    // is centred on that path.
    painter_->setPen(SolidPen(PenColor, PenWidth));
    painter_->setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one column and row more than its size: for Left 0 and
    // Right 10 a width of 9 marks columns 0 to 9, the same ten the fill covers.
    painter_->drawRect(QRect(Left, Top, Right - Left - 1, Bottom - Top - 1));
}

void TListCanvas::MoveTo(int X, int Y) {
    penX_ = X;
    penY_ = Y;
}

void TListCanvas::LineTo(int X, int Y) {
    if (painter_ != nullptr) {
        painter_->setPen(SolidPen(PenColor, PenWidth));
        painter_->drawLine(penX_, penY_, X, Y);
    }
    // The position moves even when nothing was drawn, so a chain of LineTo calls stays consistent.
    MoveTo(X, Y);
}

QSize TListCanvas::TextExtent(const QString& Text) const {
    const QFontMetrics metrics(Font);
    return {metrics.horizontalAdvance(Text), metrics.height()};
}

// Needs a bound painter; TextOut and TextRect check that first. drawText places the baseline, so
// the ascent is added to make Y the top of the text.
void TListCanvas::DrawText(int X, int Y, const QString& Text) {
    const QFontMetrics metrics(Font);
    painter_->setFont(Font);
    painter_->setPen(FontColor);
    painter_->drawText(X, Y + metrics.ascent(), Text);
}

void TListCanvas::TextOut(int X, int Y, const QString& Text) {
    if (painter_ == nullptr) {
        return;
    }
    const QSize extent = TextExtent(Text);
    painter_->fillRect(QRect(X, Y, extent.width(), extent.height()), BrushColor);
    DrawText(X, Y, Text);
}

void TListCanvas::TextRect(const QRect& Clip, int X, int Y, const QString& Text) {
    if (painter_ == nullptr || Clip.isEmpty()) {
        return;
    }
    painter_->save();
    painter_->fillRect(Clip, BrushColor);
    // Intersecting keeps any clip already set on the painter; the restore below lifts this one.
    painter_->setClipRect(Clip, Qt::IntersectClip);
    DrawText(X, Y, Text);
    painter_->restore();
}

int FontCharHeight(const QFont& Font) {
    if (Font.pixelSize() > 0) {
        return Font.pixelSize();
    }
    double dpi = 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpi = screen->logicalDotsPerInchY();
    }
    // A point is 1/72 inch: 9 points at 96 dpi give 12 pixels.
    return static_cast<int>(std::lround(Font.pointSizeF() * dpi / 72.0));
}

void TListCanvas::FillRect(const QRect& Rect, const QColor& Color) {
    if (painter_ != nullptr) {
        painter_->fillRect(Rect, Color);
    }
}

void TListCanvas::DrawImage(QPointF At, const QImage& Image) {
    if (painter_ != nullptr) {
        painter_->drawImage(At, Image);
    }
}
