// Inside the image reader: HEIC and AVIF stills, which FFmpeg does not read as pictures. Both are
// HEIF files (ISO base media boxes around HEVC or AV1 pictures), read by libheif from the
// source as it asks for the boxes and item data it needs, never the whole file at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "image/ImageDecode.h"
#include "image/ImageHeader.h"

struct AVFrame;
class TImageSource;

// "heic" or "avif" when the bytes begin with a file-type box naming one of their brands (an AV1
// brand deciding a file that names both), empty otherwise.
std::string HeifKind(const std::uint8_t* data, std::size_t size);

inline bool IsHeifKind(const std::string& kind) {
    return kind == "heic" || kind == "avif";
}

// The primary image's size as it is shown, its own rotation and mirroring applied, read from the
// boxes that describe the images (libheif takes the sides of its extents box as they are), the
// others passed over unread. None when libheif cannot make sense of them.
std::optional<TDeclaredSize> HeifSize(TImageSource& source);

// Decodes the primary image into picture (RGB24, or RGBA when it has an alpha plane), turned as
// its rotation and mirroring say: HEIF applies those, and the EXIF orientation it may carry
// besides is not applied again. Gives libheif the plan's first Bytes of the source as the whole
// file ("too large a file for a picture of W x H" when the picture does not end within them).
// Raises EInvalidGraphic naming fileName when it is damaged or cut short, larger
// than a frame may be (from the header, or when libheif's planes and picture would pass
// MaxPictureBytes), or of a coding this system has no decoder for; EOutOfResources and
// EReadError otherwise.
void DecodeHeif(TImageSource& source, const TImagePlan& plan, const std::string& fileName,
                AVFrame* picture);
