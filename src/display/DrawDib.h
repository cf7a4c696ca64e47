// The drawing layer that stands in for DrawDib: draws a DIB (format block + pixel block) onto a
// TSurface through the DIB decoder. It never reads past the two blocks it is given, and what it
// cannot decode it does not draw. There are no palettes: realizing one does nothing.
#pragma once

#include <cstddef>

#include "display/DibFormat.h"
#include "display/Surface.h"

// An open drawing context; nullptr stands for the handle 0 of a failed open.
struct TDrawDibContext;
using HDRAWDIB = TDrawDibContext*;

// Draw with the background palette. Accepted and without effect, as every flag is.
constexpr unsigned DDF_BACKGROUNDPAL = 0x0200;

// A new context, or nullptr when the BMP decoder is not available.
HDRAWDIB DrawDibOpen();

// Releases a context (nullptr is allowed). Always true.
bool DrawDibClose(HDRAWDIB hdd);

// Draws the whole DIB at its own size onto surface with its top-left pixel at (xDst, yDst),
// clipped to the surface; pixels outside the image keep their values. dxDst, dyDst: -1 or the
// image's width and height (no stretching). Source: (0, 0) and -1 or the image's width and
// height (the whole image). Any other rectangle, a nullptr context, a DIB the decoder refuses
// or a surface the image misses entirely draws nothing and gives false (the last refusal of
// the decoder is kept in DrawDibLastStatus). info/infoSize and bits/bitsSize are the blocks.
bool DrawDibDraw(HDRAWDIB hdd, TSurface& surface, int xDst, int yDst, int dxDst, int dyDst,
                 const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize,
                 int xSrc, int ySrc, int dxSrc, int dySrc, unsigned flags);

// What the decoder said about the last DIB given to DrawDibDraw on this context.
TDibStatus DrawDibLastStatus(HDRAWDIB hdd);

// The bytes of decoded pictures the context still holds once DrawDibDraw has returned: none, as
// the surface keeps what is drawn (for tests).
std::size_t DrawDibHeldBytes(HDRAWDIB hdd);

// Would realize the context's palette into the surface; true-colour surfaces have none, so it
// maps no colours and returns 0.
unsigned DrawDibRealize(HDRAWDIB hdd, TSurface& surface, bool background);
