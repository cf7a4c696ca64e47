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

// How an image is to be decoded: its kind, the size its header declares, and how many of its
// first bytes the decoder is given (all of them, unless the file goes on far past what a
// picture of its size needs).
struct TImagePlan {
    TImageKind Kind;
    std::optional<TDeclaredSize> Size;
    std::uint64_t Bytes = 0;
};

// Raises EInvalidGraphic naming fileName when the source holds no image kind the reader knows,
// or when its header declares a picture larger than a frame may be.
TImagePlan PlanImage(TImageSource& source, const std::string& fileName);

// Decodes the first picture of the image into picture, in the decoder's own pixel format.
// Raises EInvalidGraphic with a message naming fileName, EOutOfResources, or EReadError.
void DecodeImage(TImageSource& source, const TImagePlan& plan, const std::string& fileName,
                 AVFrame* picture);

// "<fileName> is too large a file for a picture of W x H", or "... to be an image" without a
// size: the picture had not ended within what a picture of its size needs.
std::string TooLargeFileText(const std::string& fileName, const std::optional<TDeclaredSize>& size);
