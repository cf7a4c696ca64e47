// Inside the image reader: a decoded picture in any pixel format becomes the standard DIB of
// ImageReader.h.
#pragma once

#include <cstddef>

#include "image/ImageReader.h"

struct AVFrame;

// Which layout a picture is converted to first: 8 (palette without transparency, or grey), 32
// (a pixel format with alpha; PictureToDib makes it 24 when every pixel is opaque) or 24.
int DibBitCountFor(const AVFrame* picture);

// Sets up dib as a DIB of that size and bit count: its header (with an all-zero colour table
// at 8 bits) and room reserved for its rows and what libswscale may write past them; its
// Bits are left as they are. Gives the bytes of its rows. Raises EOutOfResources.
std::size_t StartDib(TImageDib& dib, int width, int height, int bitCount);

// The picture as a DIB. paletteKind says the file is a palette image that its decoder gives as
// true colour (GIF): when opaque and of at most 256 colours it becomes an 8-bit DIB. Raises
// EOutOfResources when memory runs out and EInvalidGraphic naming fileName when libswscale
// cannot convert its pixel format.
TImageDib PictureToDib(const AVFrame* picture, const std::string& fileName, bool paletteKind);
// The same into dib, whose blocks keep their memory when large enough (frame after frame of
// one size costs no new pages).
void PictureToDib(const AVFrame* picture, const std::string& fileName, bool paletteKind,
                  TImageDib& dib);
