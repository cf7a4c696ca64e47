// Inside the image reader: finding an image's kind from its bytes and decoding its first
// picture with libavformat and libavcodec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AVFrame;

// The decoder to use for the bytes: the libavformat image demuxer that recognises them, or for
// the kinds it finds by name only (TGA, PAM), their decoder when the header is a plausible
// one. Kind is empty for none.
struct TImageKind {
    std::string Kind;
    const void* Demuxer = nullptr; // the AVInputFormat, or null for a kind found by its header
};
TImageKind FindImageKind(const std::uint8_t* data, std::size_t size);

// Decodes the first picture of the image into picture, in the decoder's own pixel format.
// Raises EInvalidGraphic with a message naming fileName, or EOutOfResources.
void DecodeImage(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                 AVFrame* picture);
