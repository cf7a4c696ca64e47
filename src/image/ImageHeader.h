// Inside the image reader: the picture size an image's header declares, read before anything
// is decoded. It lets a picture larger than a frame may be be refused with its size, and it
// bounds how much of the file the decoder is given: no picture of W x H needs more than
// ImageDataBudget bytes, so a file that goes on past that (a JPEG whose scan never ends, say)
// costs no more memory than a sound one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/ImageSource.h"

struct TDeclaredSize {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
};

// The size in the header of an image of the given kind (as FindImageKind names it), as it is
// shown: with its sides swapped when its EXIF orientation turns it a quarter (see
// ImageOrientation.h). None when the kind has no header reader here or its header does not say.
std::optional<TDeclaredSize> DeclaredSize(const std::string& kind, TImageSource& source);
// The same with the orientation already known.
std::optional<TDeclaredSize> DeclaredSize(const std::string& kind, TImageSource& source,
                                          int orientation);

// The memory a decoder takes for an image beyond its pictures, as the header shows it: a
// progressive JPEG's decoder keeps every coefficient of the picture until its last scan, two
// bytes for each sample of each component. 0 for every other image.
std::uint64_t DecoderWorkingBytes(const std::string& kind, TImageSource& source);

// Whether the header is that of an animated WebP (an extended header with the animation flag).
bool IsAnimatedWebp(TImageSource& source);

// The most bytes of a file the decoder is given for a picture of the declared size: room for
// the least compressible coding of each pixel and for metadata. Without a size, the room for
// metadata alone: what the decoder is given to find the size in, and all it is given when it
// finds none there.
std::uint64_t ImageDataBudget(const std::optional<TDeclaredSize>& size);

// A PNG or APNG file without the bulky ancillary chunks before its image data (text, EXIF and
// others of more than 64 KiB) and without any compressed text or colour profile, which the
// decoder would otherwise hold in memory (inflated, for the compressed ones) and which the
// picture's budget has no room for. None of them changes the pixels.
std::vector<TSplicedSource::TPart> PngWithoutBulkyMetadata(TImageSource& source);
