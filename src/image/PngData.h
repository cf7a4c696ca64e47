// Inside the image reader: how far a PNG's image data inflates. The decoder inflates every byte
// of it, long after the rows of the picture are full, so that a few megabytes of zeros behind an
// 8 x 8 picture cost a minute; they are measured first, inflating no more than the picture can
// need, and what was inflated is handed on stored so that it is not inflated twice.
#pragma once

#include <cstdint>
#include <vector>

#include "image/ImageSource.h"

class TPngRows;

// The bytes of inflated image data a PNG's first picture takes, as its header declares it
// (width, height, bit depth, colour type and interlacing): a filter byte and the packed pixels
// of each row of each pass. 0 when the source holds no header the decoder takes.
std::uint64_t PngInflatedBytes(TImageSource& source);

// The least memory the decoder's picture of the PNG takes, from its header: a byte or two for
// each channel of each pixel (one bit for the 1-bit grey it keeps packed), twice for an APNG,
// whose decoder keeps the previous picture too. Lets a picture too deep for the decoders' budget
// be refused before its data is measured; 0 when the source holds no header.
std::uint64_t PngPictureBytes(TImageSource& source, bool animated);

// What MeasurePngData found.
enum class TPngData {
    Fits,    // no more than the picture needs, and the room for what an encoder leaves behind
    TooMuch, // more
    Unknown, // no header the decoder takes, or a damaged stream: the decoder judges it
};

// The pictures whose data MeasurePngData keeps, inflated, for the decoder.
constexpr std::uint64_t MaxStoredBytes = 64 << 20;

// How far the image data the decoder inflates for the first picture, within the first bytes of
// the source, inflates: no further than PngInflatedBytes plus 1 MiB (room for what an encoder may
// leave behind the rows) Fits. That is every IDAT chunk, wherever it is, and in an APNG the data
// chunks of its first frame too. Inflates at most that much, and reads every chunk header
// however many there are (in blocks). When stored is
// given, the picture is a PNG of no more than MaxStoredBytes of data and its stream is sound, the
// whole file is left in stored with the data inflated and kept in zlib's stored blocks: the
// decoder copies them instead of inflating them a second time (what follows the data is left
// out; none of it changes the pixels). Otherwise stored is left empty.
// With rows started on the source (a still, stored not given), the data inflates into them as it
// is measured, and they are told of every chunk and of the stream's checksum (see PngRows.h).
TPngData MeasurePngData(TImageSource& source, std::uint64_t bytes, bool animated,
                        std::vector<std::uint8_t>* stored = nullptr, TPngRows* rows = nullptr);
