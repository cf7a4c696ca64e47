/*
 * Reads a JPEG through its decoder's own reduction when it will be shown smaller, and hands
 * everything else to ReadImageFile or IsReadableImageFile. Both entry points plan the open file
 * first, set the plan's LowRes, and only then decode, since the decode works from that plan. A
 * file that can't be planned, or that gains nothing from reduction, is opened again by name on the
 * ordinary road.
 */
#include "image/ImageReduced.h"

#include <algorithm>
#include <cmath>

#include "common/Exceptions.h"
#include "common/InputFile.h"
#include "image/ImageDecode.h"
#include "image/ImageDib.h"
#include "image/ImageOrientation.h"
#include "image/ImageSource.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// The decoder's widest reduction.
constexpr int MaxReduction = 3;

} // namespace

int ReductionFor(std::int64_t width, std::int64_t height, int boxWidth, int boxHeight) {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0 ||
        (width <= boxWidth && height <= boxHeight)) {
        return 0;
    }
    // The tighter side sets the scale: 4000 x 3000 in a box of 800 x 600 gives 0.2 and a fitted
    // 800 x 600. An eighth (500 x 375) is too small, a quarter (1000 x 750) covers it, so the
    // result is 2.
    const double scale =
        std::min(double(boxWidth) / double(width), double(boxHeight) / double(height));
    // A very thin picture could round to 0 on its short side, so each fitted side is at least 1.
    const auto fittedWidth = std::max<std::int64_t>(std::llround(double(width) * scale), 1);
    const auto fittedHeight = std::max<std::int64_t>(std::llround(double(height) * scale), 1);
    for (int n = MaxReduction; n > 0; --n) {
        // The decoder rounds a reduced side up.
        const std::int64_t w = (width + (std::int64_t{1} << n) - 1) >> n;
        const std::int64_t h = (height + (std::int64_t{1} << n) - 1) >> n;
        if (w >= fittedWidth && h >= fittedHeight) {
            return n;
        }
    }
    return 0;
}

namespace {

// The plan for the file, or an empty one when the reader's own road is to find out what it is.
TImagePlan PlanOrNothing(TImageSource& source, const std::string& fileName) {
    try {
        return PlanImage(source, fileName);
    } catch (const EInvalidGraphic&) {
        // The empty plan's kind is not "jpeg", so both callers fall through to the full reader,
        // which decides or raises the error itself.
        return {}; // the reader's own road knows what else it may be
    }
}

// Decodes the planned picture into dib, turned upright.
void DecodeToDib(TImageSource& source, const TImagePlan& plan, const std::string& fileName,
                 TImageDib* dib, std::vector<std::uint8_t>& scratch) {
    AVFrame* picture = av_frame_alloc();
    if (picture == nullptr) {
        throw EOutOfResources("Out of memory");
    }
    try {
        DecodeImage(source, plan, fileName, picture);
        // A null dib means the decode itself is the test: nothing is converted or turned.
        if (dib != nullptr) {
            PictureToDib(picture, fileName, false, *dib);
        }
    } catch (...) {
        av_frame_free(&picture);
        throw;
    }
    // Freed before turning, because OrientDib needs a second block of pixels beside the DIB's.
    av_frame_free(&picture);
    if (dib != nullptr) {
        OrientDib(*dib, plan.Orientation, scratch);
    }
}

} // namespace

TImageSize ReadImageFileReduced(const std::string& fileName, int boxWidth, int boxHeight,
                                TImageDib& dib, std::vector<std::uint8_t>& scratch) {
    {
        TInputFile file(fileName);
        TFileSource source(file);
        TImagePlan plan = PlanOrNothing(source, fileName);
        if (plan.Kind.Kind == "jpeg" && plan.Size) {
            plan.LowRes = ReductionFor(plan.Size->Width, plan.Size->Height, boxWidth, boxHeight);
        }
        if (plan.LowRes > 0) {
            DecodeToDib(source, plan, fileName, &dib, scratch);
            // The size comes from the plan, as dib holds the reduced picture.
            return {static_cast<int>(plan.Size->Width), static_cast<int>(plan.Size->Height)};
        }
    }
    // Nothing to spare: the reader's own road, with all it knows of other kinds.
    ReadImageFile(fileName, dib, scratch);
    return {dib.Width, dib.Height};
}

bool IsReadableImageFileQuickly(const std::string& fileName) {
    {
        TInputFile file(fileName);
        TFileSource source(file);
        TImagePlan plan = PlanOrNothing(source, fileName);
        if (plan.Kind.Kind == "jpeg") {
            plan.LowRes = MaxReduction;
            std::vector<std::uint8_t> scratch;
            try {
                DecodeToDib(source, plan, fileName, nullptr, scratch);
            } catch (const EInvalidGraphic&) {
                // Only EInvalidGraphic means unreadable; running out of memory still reaches the
                // caller.
                return false;
            }
            return true;
        }
    }
    return IsReadableImageFile(fileName);
}
