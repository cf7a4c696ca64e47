// Inside the image reader: how far a PNG's image data inflates. The decoder inflates every byte
// of it, long after the rows of the picture are full, so that a few megabytes of zeros behind an
// 8 x 8 picture cost a minute; they are measured first, inflating no more than the picture can
// need.
#pragma once

#include <cstdint>

#include "image/ImageSource.h"

// The bytes of inflated image data a PNG's first picture takes, as its header declares it
// (width, height, bit depth, colour type and interlacing): a filter byte and the packed pixels
// of each row of each pass. 0 when the source holds no header the decoder takes.
std::uint64_t PngInflatedBytes(TImageSource& source);

// The least memory the decoder's picture of the PNG takes, from its header: a byte or two for
// each channel of each pixel (one bit for the 1-bit grey it keeps packed), twice for an APNG,
// whose decoder keeps the previous picture too. Lets a picture too deep for the decoders' budget
// be refused before its data is measured; 0 when the source holds no header.
std::uint64_t PngPictureBytes(TImageSource& source, bool animated);

// Whether the image data the decoder inflates for the first picture, within the first bytes of
// the source, comes to no more than PngInflatedBytes plus 1 MiB (room for what an encoder may
// leave behind the rows). That is the IDAT stream, and in an APNG whose default image is not
// its first frame, the fdAT stream of that frame too. Inflates at most that much, into a small
// buffer it throws away. True when there is no header, or a stream is damaged (the decoder
// judges it).
bool PngDataFitsPicture(TImageSource& source, std::uint64_t bytes, bool animated);
