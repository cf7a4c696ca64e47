// Inside the image reader: finding an image's kind from its bytes and decoding its first
// picture with libavformat and libavcodec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "image/ImageHeader.h"

struct AVFrame;
class TImageSource;

// The decoder to use for the bytes: the libavformat image demuxer that recognises them, or for
// the kinds it finds by name only (TGA, PAM), their decoder when the header is a plausible
// one. Kind is empty for none.
struct TImageKind {
    std::string Kind;
    const void* Demuxer = nullptr; // the AVInputFormat, or null for a kind found by its header
};
TImageKind FindImageKind(const std::uint8_t* data, std::size_t size);

// The most memory a decoder may take for the pictures of one image: the declared size times the
// bytes a pixel takes at the decoder's own depth (8 for 16-bit RGBA, say), summed over the
// pictures it asks for (an APNG's decoder keeps the previous one too), and what it keeps besides
// them as far as the header shows (a progressive JPEG's coefficients). 512 MiB is a frame of the
// largest size, 2^27 pixels, at 8 bits a channel with alpha; deeper pictures may have as many
// pixels as fit. A picture beyond it is refused as larger than a frame may be, before its
// pixels are allocated.
constexpr std::uint64_t MaxPictureBytes = std::uint64_t{512} << 20;

// How an image is to be decoded: its kind, the size its header declares (as shown), its EXIF
// orientation, and how many of its first bytes the decoder is given (all of them, unless the
// file goes on far past what a picture of its size needs).
struct TImagePlan {
    TImageKind Kind;
    std::optional<TDeclaredSize> Size;
    int Orientation = 1;
    std::uint64_t Bytes = 0;
    std::uint64_t WorkingBytes = 0; // what the decoder takes beyond its pictures
    // JPEG only: the picture is decoded at 1/2^LowRes of each side (0 to 3), the decoder
    // leaving out the detail that would be scaled away (see ImageReduced.h).
    int LowRes = 0;
};

// Raises EInvalidGraphic naming fileName when the source holds no image kind the reader knows,
// or when its header declares a picture larger than a frame may be. The orientation is read
// from source, or taken as given when not 0 (from the whole file, when source leaves some out).
TImagePlan PlanImage(TImageSource& source, const std::string& fileName, int orientation = 0);

// Decodes the first picture of the image into picture, in the decoder's own pixel format, as
// stored (not yet turned by its orientation). Raises EInvalidGraphic with a message naming
// fileName (a picture beyond MaxPictureBytes as too large to be a frame), EOutOfResources, or
// EReadError.
void DecodeImage(TImageSource& source, const TImagePlan& plan, const std::string& fileName,
                 AVFrame* picture);

// "<fileName> is too large a file for a picture of W x H", or "... to be an image" without a
// size: the picture had not ended within what a picture of its size needs.
std::string TooLargeFileText(const std::string& fileName, const std::optional<TDeclaredSize>& size);
