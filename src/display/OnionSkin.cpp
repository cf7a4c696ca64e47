/*
 * Renders a neighbouring frame to a surface of its own, then blends that surface into the
 * preview's pixels in place, so the preview must already be drawn when the blend runs.
 */
#include "display/OnionSkin.h"

#include <algorithm>
#include <cstdint>

#include "common/Exceptions.h"
#include "display/PreviewImage.h"
#include "display/PreviewRender.h"

namespace {

// Opacity must be 0..100, since 100 - Opacity is unsigned and would wrap. The 50 rounds to
// nearest: 200 under 100 at 30 gives 17050 / 100 = 170. The top byte is always 0xFF.
std::uint32_t Mix(std::uint32_t Under, std::uint32_t Over, std::uint32_t Opacity) {
    std::uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t u = (Under >> shift) & 0xFF;
        const std::uint32_t o = (Over >> shift) & 0xFF;
        out |= ((u * (100 - Opacity) + o * Opacity + 50) / 100) << shift;
    }
    return out;
}

} // namespace

void DrawOnionSkin(TSurface& Preview, const TSurface& Neighbour, int AreaWidth, int AreaHeight,
                   int Opacity) {
    if (Preview.Empty() || Neighbour.Empty()) {
        return;
    }
    const auto opacity = static_cast<std::uint32_t>(std::clamp(Opacity, 0, 100));
    const TPreviewPoint at =
        PreviewOrigin(AreaWidth, AreaHeight, Preview.Width(), Preview.Height());
    const TPreviewPoint nb =
        PreviewOrigin(AreaWidth, AreaHeight, Neighbour.Width(), Neighbour.Height());
    // The neighbour's pixel (0, 0) lands at (dx, dy) on the preview.
    const int dx = nb.X - at.X;
    const int dy = nb.Y - at.Y;
    // With centred widths of 200 and 100 in an area of 400, dx is 50 and columns 50..149 blend. A
    // larger neighbour makes dx negative, so reading starts at its column -dx.
    const int x0 = std::max(0, dx);
    const int x1 = std::min(Preview.Width(), dx + Neighbour.Width());
    const int y0 = std::max(0, dy);
    const int y1 = std::min(Preview.Height(), dy + Neighbour.Height());
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = Preview.Bits() + static_cast<std::size_t>(y) * Preview.Width();
        const std::uint32_t* over =
            Neighbour.Bits() + static_cast<std::size_t>(y - dy) * Neighbour.Width();
        for (int x = x0; x < x1; ++x) {
            row[x] = Mix(row[x], over[x - dx], opacity);
        }
    }
}

bool RenderOnionFrame(HDRAWDIB Context, const std::string& FileName, int ScreenWidth,
                      int ScreenHeight, TSurface& Surface) {
    // Emptied first, so that both early returns leave no earlier frame behind.
    Surface.SetSize(0, 0);
    TPreviewImage image;
    try {
        if (!ReadPreviewBlocks(FileName, image)) {
            return false;
        }
    } catch (const Exception&) {
        return false; // the frame's own selection reports it; a neighbour stays quiet
    }
    RenderPreview(Context, image, Surface, ScreenWidth, ScreenHeight);
    // Reading can succeed and still leave nothing drawn, so the surface decides.
    return !Surface.Empty();
}
