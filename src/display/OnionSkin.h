// Onion skin: a neighbouring frame drawn over the preview, faint, so the pose shown can be judged
// against the one before (or after). Widget-free: it blends one surface into another.
#pragma once

#include <string>

#include "display/DrawDib.h"
#include "display/Surface.h"

// The opacity the neighbours are drawn at unless the user sets another, in percent.
inline constexpr int OnionOpacityDefault = 30;

// Draws Neighbour over Preview at Opacity percent (brought into 0..100): where the two overlap,
// each channel becomes (Preview * (100 - Opacity) + Neighbour * Opacity) / 100, rounded to the
// nearest; elsewhere Preview stays. Both are placed as the display area of AreaWidth x
// AreaHeight places a preview surface (PreviewOrigin: centred, from the left or top edge when
// larger), so frames of different sizes overlap as they would stand on screen. Called once for
// the frame before and once for the one after, the later one lies on top.
void DrawOnionSkin(TSurface& Preview, const TSurface& Neighbour, int AreaWidth, int AreaHeight,
                   int Opacity = OnionOpacityDefault);

// Frame FileName drawn into Surface as the preview draws the frame it shows (ReadPreviewBlocks,
// then RenderPreview for a screen of ScreenWidth x ScreenHeight), ready for DrawOnionSkin. False,
// with Surface empty, when the file gives no image (missing, unreadable, refused): a neighbour
// that cannot be read is simply not drawn, and says nothing.
bool RenderOnionFrame(HDRAWDIB Context, const std::string& FileName, int ScreenWidth,
                      int ScreenHeight, TSurface& Surface);
