/*
 * Turns a DIB or a frame file into an opaque 32-bit surface no larger than a box. ReadFrameFile
 * reads the file into a preview image and passes it to Draw, which lets Fit decode it and then
 * either copy pixels 1:1 or scale them through libswscale. The decoder and the scaling context are
 * kept between calls, so a TFrameBox must not be used by two threads at once. Refusals travel up
 * as a TDibStatus and become text only in ReadFrameFile.
 */
#include "display/FrameBox.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/Exceptions.h"
#include "display/BitmapTest.h"
#include "display/RegularFile.h"
#include "image/ImageReader.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

TPreviewSize FitInside(int width, int height, int boxWidth, int boxHeight) {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) {
        return {};
    }
    if (width <= boxWidth && height <= boxHeight) {
        return {width, height};
    }
    // The tighter side decides: 1000 x 500 in a 300 x 200 box gives min(0.3, 0.4) = 0.3, hence 300
    // x 150.
    const double scale = std::min(double(boxWidth) / width, double(boxHeight) / height);
    // The clamp matters for very thin images: 5000 x 2 in 100 x 100 has scale 0.02, and the height
    // 0.04 rounds to 0 but must stay 1.
    const int w = std::clamp(static_cast<int>(std::lround(width * scale)), 1, boxWidth);
    const int h = std::clamp(static_cast<int>(std::lround(height * scale)), 1, boxHeight);
    return {w, h};
}

TFrameBox::~TFrameBox() {
    sws_freeContext(sws_);
}

TDibStatus TFrameBox::Draw(const TPreviewImage& preview, int boxWidth, int boxHeight, bool fit,
                           TSurface& surface) {
    if (!preview.Held()) {
        return TDibStatus::Dimensions;
    }
    return Draw(preview.PreviewInfo.get(), preview.InfoSize(), preview.PreviewBits.get(),
                static_cast<std::size_t>(preview.PreviewBitsSize), boxWidth, boxHeight, fit,
                surface);
}

TDibStatus TFrameBox::Draw(const void* info, std::size_t infoSize, const void* bits,
                           std::size_t bitsSize, int boxWidth, int boxHeight, bool fit,
                           TSurface& surface) {
    const TDibStatus status =
        Fit(info, infoSize, bits, bitsSize, boxWidth, boxHeight, fit, surface);
    // Reached on failure as well as success, because Fit has several early returns and none of
    // them releases the picture.
    decoder_.Forget(); // the surface holds what is shown; the picture may be far larger
    return status;
}

TDibStatus TFrameBox::Fit(const void* info, std::size_t infoSize, const void* bits,
                          std::size_t bitsSize, int boxWidth, int boxHeight, bool fit,
                          TSurface& surface) {
    const TDibStatus decoded = decoder_.Decode(info, infoSize, bits, bitsSize);
    if (decoded != TDibStatus::Ok) {
        return decoded;
    }
    const AVFrame* picture = decoder_.Picture();
    // Stored before the box is checked, so the size is known even when nothing can be drawn; a
    // failed decode leaves the previous size.
    imageWidth_ = picture->width;
    imageHeight_ = picture->height;
    const bool scale = fit && (picture->width > boxWidth || picture->height > boxHeight);
    const TPreviewSize size = scale
                                  ? FitInside(picture->width, picture->height, boxWidth, boxHeight)
                                  : TPreviewSize{std::min(picture->width, boxWidth),
                                                 std::min(picture->height, boxHeight)};
    // A box without area ends here on both roads: FitInside gives 0 x 0, and the minimum with a
    // side of 0 or less is not positive.
    if (size.Width <= 0 || size.Height <= 0) {
        return TDibStatus::Dimensions;
    }
    // The size is set before Bits() is taken, since the destination pointer and stride must belong
    // to the resized surface.
    surface.SetSize(size.Width, size.Height);
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(surface.Bits()), nullptr, nullptr,
                            nullptr};
    const int dstStride[4] = {surface.Stride(), 0, 0, 0};
    TDibStatus status = TDibStatus::Ok;
    if (!scale) {
        status =
            decoder_.ConvertRect(0, 0, size.Width, size.Height, AV_PIX_FMT_RGB32, dst, dstStride);
    } else {
        const auto format = static_cast<AVPixelFormat>(picture->format);
        // The old context is reused while sizes and formats stay the same, and otherwise freed and
        // replaced, so the result must go back into sws_, even when it is null.
        sws_ = sws_getCachedContext(sws_, picture->width, picture->height, format, size.Width,
                                    size.Height, AV_PIX_FMT_RGB32, SWS_AREA | SWS_ACCURATE_RND,
                                    nullptr, nullptr, nullptr);
        if (sws_ == nullptr) {
            status = TDibStatus::Convert;
        } else if (sws_scale(sws_, picture->data, picture->linesize, 0, picture->height, dst,
                             dstStride) != size.Height) {
            status = TDibStatus::Decode;
        }
    }
    if (status != TDibStatus::Ok) {
        // Emptied so that a caller never shows a partly converted picture.
        surface.SetSize(0, 0);
        return status;
    }
    // Opaque, whatever the conversion left in the fourth byte.
    std::uint32_t* pixel = surface.Bits();
    for (std::size_t i = 0, n = std::size_t(size.Width) * size.Height; i < n; ++i) {
        pixel[i] |= 0xFF000000u;
    }
    return TDibStatus::Ok;
}

std::string ReadFrameFile(const std::string& fileName, TFrameBox& fitter, int boxWidth,
                          int boxHeight, bool fit, TSurface& surface) {
    // Errors are turned into text here because an exception that leaves a thread's function ends
    // the whole program.
    try {
        TPreviewImage image;
        // For the image reader the reading is the bitmap test, so the picture is decoded once;
        // one to be fitted is read no larger than it is shown, where the decoder can.
        const std::vector<std::uint8_t> head = ReadRegularFile(fileName, PlainBitmapHeadBytes);
        const bool plainRoad = IsLoadableBitmapHead(head.data(), head.size()) ||
                               IsPlainBitmap(head.data(), head.size());
        // Only files whose head marks them as a bitmap go through IsLoadableBitmap first. Without
        // fit the box is passed as 0 x 0, as the 1:1 part has to come from unreduced pixels.
        if ((plainRoad && !IsLoadableBitmap(fileName)) ||
            !ReadPreviewBlocks(fileName, image, nullptr, fit ? boxWidth : 0, fit ? boxHeight : 0)) {
            return fileName + " is not a bitmap the program reads";
        }
        const TDibStatus status = fitter.Draw(image, boxWidth, boxHeight, fit, surface);
        return status == TDibStatus::Ok ? std::string() : fileName + ": " + DibStatusText(status);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    }
}
