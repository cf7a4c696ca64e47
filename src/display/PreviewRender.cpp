/*
 * Works out the preview's geometry and draws the held image into the surface. RenderPreview takes
 * the surface's size from PreviewSurfaceSize, resizes the surface and then hands the blocks to the
 * drawing layer. PreviewOrigin and PreviewFileExists stand apart and depend on nothing but their
 * arguments and the file system.
 */
#include "display/PreviewRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

bool PreviewFileExists(const std::string& fileName) {
    std::error_code ec;
    // The error_code form does not throw for a name that cannot be looked up; its status then
    // counts as not existing. Links are followed, so a link to a directory is refused too.
    const std::filesystem::file_status status = std::filesystem::status(fileName, ec);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

TPreviewSize PreviewSurfaceSize(std::int16_t previewWidth, std::int16_t previewHeight,
                                int screenWidth, int screenHeight) {
    const int width = previewWidth;
    // -32768 has no 16-bit magnitude, so the height is compared as an int.
    const int height = std::abs(int{previewHeight});
    const int screenW = static_cast<std::int16_t>(screenWidth);
    const int screenH = static_cast<std::int16_t>(screenHeight);
    if (screenW < width || screenH < height) {
        // Both sides come from the screen even when one alone is too small: on 1920 x 1080 an
        // image of 800 x 1200 gives 1920 x 1080, not 800 x 1080.
        return {screenWidth, screenHeight};
    }
    return {std::max(width, 0), height};
}

TPreviewPoint PreviewOrigin(int areaWidth, int areaHeight, int surfaceWidth, int surfaceHeight) {
    const auto place = [](int area, int surface) {
        // An area of 101 and a surface of 50 give 25.5, so 25; an area of 100 and a surface of 201
        // give -50, so 0.
        const double at = std::trunc(area / 2.0 - surface / 2.0);
        return at < 0 ? 0 : static_cast<int>(at);
    };
    return {place(areaWidth, surfaceWidth), place(areaHeight, surfaceHeight)};
}

void RenderPreview(HDRAWDIB context, const TPreviewImage& preview, TSurface& surface,
                   int screenWidth, int screenHeight) {
    if (context == nullptr) {
        return;
    }
    const TPreviewSize size =
        PreviewSurfaceSize(preview.PreviewWidth, preview.PreviewHeight, screenWidth, screenHeight);
    surface.SetSize(size.Width, size.Height);
    if (preview.Held()) {
        // What the drawing layer cannot draw it leaves undrawn; the result is not needed.
        DrawDibDraw(context, surface, 0, 0, -1, -1, preview.PreviewInfo.get(), preview.InfoSize(),
                    preview.PreviewBits.get(), static_cast<std::size_t>(preview.PreviewBitsSize), 0,
                    0, -1, -1, DDF_BACKGROUNDPAL);
    }
}
