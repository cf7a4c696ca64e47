// The preview's road for a dropped or listed file: the bitmap test, the preview reader, and
// the drawing of what it holds into the surface, as the main window does it.
#include "FuzzTargets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FuzzFile.h"
#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "display/BitmapTest.h"
#include "display/DrawDib.h"
#include "display/PreviewImage.h"
#include "display/PreviewRender.h"
#include "display/Surface.h"
#include "image/ImageReader.h"

namespace {

// The screen the surface is bounded by; small, so that each input draws quickly.
constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

std::string CheckBlocks(const TPreviewImage& preview, const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[14] = {};
    std::memcpy(head, data, std::min<std::size_t>(size, sizeof head));
    if (std::memcmp(head, preview.PreviewFileHeader, sizeof head) != 0) {
        return "the kept file header differs from the file's first 14 bytes";
    }
    if (!preview.Held()) {
        return {};
    }
    if (!IsPlainBitmap(data, size)) {
        // Decoded by the image reader: a standard DIB of the size its header gives.
        const std::uint8_t* info = preview.PreviewInfo.get();
        const std::uint32_t bits = Le16(info + 14);
        const std::size_t rows = static_cast<std::size_t>(std::abs(int{preview.PreviewHeight}));
        const std::size_t rowBytes =
            (static_cast<std::size_t>(preview.PreviewWidth) * bits + 31) / 32 * 4;
        if (preview.PreviewColorBytes != (bits == 8 ? 1024 : 0) ||
            static_cast<std::size_t>(preview.PreviewBitsSize) != rowBytes * rows) {
            return "a decoded image's blocks do not fit its header";
        }
        return {};
    }
    const std::size_t afterHeaders = size > 54 ? size - 54 : 0;
    if (preview.PreviewColorBytes < 0 ||
        static_cast<std::size_t>(preview.PreviewColorBytes) > afterHeaders) {
        return "the colour table holds more bytes than the file has after its headers";
    }
    if (preview.PreviewBitsSize < 0 || static_cast<std::size_t>(preview.PreviewBitsSize) > size) {
        return "the pixel block holds more bytes than the file";
    }
    return {};
}

std::string CheckSurface(const TSurface& surface) {
    if (surface.Width() > ScreenWidth || surface.Height() > ScreenHeight) {
        return "the surface is larger than the screen";
    }
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            if ((surface.Pixel(x, y) & 0xFF000000u) != 0xFF000000u) {
                return "a surface pixel is not opaque";
            }
        }
    }
    return {};
}

} // namespace

std::string FuzzPreview(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("preview");
    static const HDRAWDIB context = DrawDibOpen();
    if (context == nullptr) {
        return "the drawing layer could not be opened";
    }
    const std::string& name = file.Write(data, size);
    TPreviewImage preview;
    try {
        // The program only previews files that pass the test, but the reader must be sound on
        // any file, so it reads them all.
        (void)IsLoadableBitmap(name);
        LoadPreviewImage(name, preview);
    } catch (const Exception& e) {
        return "a readable regular file was refused: " + e.Message();
    }
    std::string problem = CheckBlocks(preview, data, size);
    if (!problem.empty()) {
        return problem;
    }
    TSurface surface;
    RenderPreview(context, preview, surface, ScreenWidth, ScreenHeight);
    if (preview.Held()) {
        // Once more with the image partly off the surface's top-left, to cross the clipping.
        DrawDibDraw(context, surface, -7, -3, -1, -1, preview.PreviewInfo.get(), preview.InfoSize(),
                    preview.PreviewBits.get(), static_cast<std::size_t>(preview.PreviewBitsSize), 0,
                    0, -1, -1, DDF_BACKGROUNDPAL);
    }
    return CheckSurface(surface);
}
