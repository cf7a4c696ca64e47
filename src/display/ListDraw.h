// How the frame list draws its entries: each entry is a silver tile, raised unless selected,
// with the file name in maroon and the 1-based frame number in navy, as the two switches say.
#pragma once

#include <QRect>
#include <QString>

#include "display/ListCanvas.h"

// The height of every entry: the character height of the canvas's font plus 24 pixels.
int FrameItemHeight(const TListCanvas& Canvas);

// Draws entry Index (0-based) with the text Name into Rect, in the list's client coordinates.
// The pen width becomes 3 on the first unselected entry and stays so on the canvas.
void DrawFrameItem(TListCanvas& Canvas, int Index, const QString& Name, const QRect& Rect,
                   bool Selected, bool DrawFileNames, bool DrawFrameNumbers);
