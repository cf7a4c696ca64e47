// Inside the image reader: the EXIF orientation of a photo, and turning its DIB upright.
// Cameras and phones store the picture as the sensor saw it and say in the EXIF Orientation tag
// how it is to be shown: 1 as stored, 2 mirrored left to right, 3 turned half round, 4 mirrored
// top to bottom, 5 mirrored along the diagonal from the top-left (transposed), 6 turned a
// quarter clockwise, 7 mirrored along the other diagonal, 8 turned a quarter anticlockwise.
// Image viewers show it so, and so does the program: a frame's size is its shown size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/ImageReader.h"
#include "image/ImageSource.h"

// The orientation an image of the given kind (as FindImageKind names it) declares: the EXIF
// block of a JPEG (the first APP1 "Exif" segment), of a PNG or APNG (its eXIf chunk), of a WebP
// (its EXIF chunk), or a TIFF's own first directory. 1 when there is none or its value is not
// one of the eight. A HEIC or AVIF is 1 whatever its EXIF block says: HEIF turns the picture by
// its own rotation and mirroring, which libheif applies as it decodes, and its rule is that the
// EXIF orientation (which cameras write to match them) is not applied on top.
int ImageOrientation(const std::string& kind, TImageSource& source);

// Whether the orientation shows the picture with its width and height swapped (5 to 8).
inline bool SwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Turns the DIB (any layout ImageReader.h lists) from how it was stored to how it is shown;
// scratch takes the pixels' new block and is given the old one, so frame after frame of one
// size costs no new pages. Raises EOutOfResources when memory runs out.
void OrientDib(TImageDib& dib, int orientation, std::vector<std::uint8_t>& scratch);
