// The preview's rules that need no widgets: which size the surface takes, where the surface
// lands in the display area, and drawing the held image into the surface.
#pragma once

#include <cstdint>
#include <string>

#include "display/DrawDib.h"
#include "display/PreviewImage.h"
#include "display/Surface.h"

struct TPreviewSize {
    int Width = 0;
    int Height = 0;
};

struct TPreviewPoint {
    int X = 0;
    int Y = 0;
};

// True when a file of that name exists. A directory is not a file; anything else that exists
// (a FIFO, a device) is, and the bitmap test then refuses to open it.
bool PreviewFileExists(const std::string& fileName);

// The size the surface takes for an image of previewWidth x previewHeight: the screen's size
// when the screen is narrower or lower than the image, else the image's own. The comparisons
// are made on signed 16-bit values, as the fields are kept. A negative height marks a
// top-down image; its magnitude is its height. A negative width gives an empty surface.
TPreviewSize PreviewSurfaceSize(std::int16_t previewWidth, std::int16_t previewHeight,
                                int screenWidth, int screenHeight);

// Where a surface of surfaceWidth x surfaceHeight lands in an area of areaWidth x areaHeight:
// centred, worked out in floating point and truncated toward zero; a negative coordinate
// becomes 0, so a surface larger than the area starts at its left or top edge.
TPreviewPoint PreviewOrigin(int areaWidth, int areaHeight, int surfaceWidth, int surfaceHeight);

// Gives the surface its size for the image last read and draws the held image into it, top-left
// at (0, 0) and clipped. With no context (DrawDibOpen failed) the surface is left as it is;
// with no image held it is resized but not drawn into, keeping what resizing left in it.
void RenderPreview(HDRAWDIB context, const TPreviewImage& preview, TSurface& surface,
                   int screenWidth, int screenHeight);
