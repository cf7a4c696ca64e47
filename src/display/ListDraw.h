// How the frame list draws its entries: each entry is a silver tile, raised unless selected,
// with the file name in maroon and the 1-based frame number in navy, as the two switches say.
// A frame held more than one period shows its hold after the number ("12 x3"), whatever the
// switches; the hold is given, never looked up.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

#include "display/ListCanvas.h"

// The height of every entry: the character height of the canvas's font plus 24 pixels.
int FrameItemHeight(const TListCanvas& Canvas);

// Draws entry Index (0-based) with the text Name into Rect, in the list's client coordinates.
// The pen width becomes 3 on the first unselected entry and stays so on the canvas. Hold is the
// entry's duration; at 1 (or less) the tile is drawn without it.
void DrawFrameItem(TListCanvas& Canvas, int Index, const QString& Name, const QRect& Rect,
                   bool Selected, bool DrawFileNames, bool DrawFrameNumbers, std::int32_t Hold = 1);

// The thumbnail an entry shows at its left: Image (null while it is being made: a dark box is
// drawn in its place) centred in a box of Box pixels, 8 pixels in from the tile's left edge.
struct TItemThumbnail {
    QImage Image;
    QSize Box;
};

// The height of every entry when they show thumbnails: the box's height plus 12, and never
// less than FrameItemHeight.
int ThumbnailItemHeight(const TListCanvas& Canvas, QSize Box);

// DrawFrameItem with the thumbnail at the tile's left; number and name are laid out as there
// in the part of the tile right of the thumbnail.
void DrawFrameItem(TListCanvas& Canvas, int Index, const QString& Name, const QRect& Rect,
                   bool Selected, bool DrawFileNames, bool DrawFrameNumbers,
                   const TItemThumbnail& Thumbnail, std::int32_t Hold = 1);
