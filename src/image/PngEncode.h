// A picture as a PNG file's bytes, through libavcodec's PNG encoder: RGBA, or RGB when every
// pixel is opaque. The same picture gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

struct TAnimationPicture;

// Raises EOutOfResources when memory runs out, EInvalidGraphic when the encoder refuses.
std::string EncodePng(const TAnimationPicture& picture);
