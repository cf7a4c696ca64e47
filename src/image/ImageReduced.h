// Images read for showing them smaller than they are: the preview fitted into the display area,
// the frames of a play and the thumbnails. A JPEG's decoder can leave out the detail that the
// scaling would throw away (1/2, 1/4 or 1/8 of each side), which spares most of its time and
// memory; every other kind is decoded whole, and scaled once by whoever shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/ImageReader.h"

// The decoder's reduction (0 to 3: each side 1/2^n) for a picture of width x height shown
// fitted into a box: the largest one whose picture is still at least the fitted size (the image
// scaled down to fit with its aspect kept, rounded to the nearest pixel). 0 when the picture
// fits the box or either has no area.
int ReductionFor(std::int64_t width, std::int64_t height, int boxWidth, int boxHeight);

// Reads the file as ReadImageFile does, for showing it fitted into a box of boxWidth x
// boxHeight: a JPEG larger than the box comes at ReductionFor's size, any other image whole.
// Width and Height of the result are the image's own (as shown); dib may be smaller (its own
// Width and Height say). Raises what ReadImageFile raises.
struct TImageSize {
    int Width = 0;
    int Height = 0;
};
TImageSize ReadImageFileReduced(const std::string& fileName, int boxWidth, int boxHeight,
                                TImageDib& dib, std::vector<std::uint8_t>& scratch);

// IsReadableImageFile, with a JPEG's picture decoded at an eighth of its size: every bit of its
// data is still decoded, so damage is found as before, in a fraction of the time.
bool IsReadableImageFileQuickly(const std::string& fileName);
