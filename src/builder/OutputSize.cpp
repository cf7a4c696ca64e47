/*
 * Turns the size a user asked for into the size and bitmap format of the movie's frames.
 * AskedOutputSize joins the project's request with the steps the encoder's pixel format needs,
 * ResolveOutputSize works out a side left at zero from a frame's aspect, and ScaledFormat writes
 * the header for the resulting size.
 */
#include "builder/OutputSize.h"

#include <algorithm>
#include <cmath>

#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "common/WinTypes.h"
#include "framelist/Project.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// The side that keeps the aspect: other * a / b, to the nearest multiple of step, at least one
// step.
int FromAspect(int other, int a, int b, int step) {
    // Computed in double, so other * a cannot overflow an int. For height 500 from a 1920 x 1080
    // frame with step 2, 888.9 is 444.4 steps, rounded to 444, which gives width 888.
    const double exact = static_cast<double>(other) * a / b;
    const long long steps = std::llround(exact / step);
    return static_cast<int>(std::clamp<long long>(steps * step, step, MaxOutputSide));
}

} // namespace

std::string FitName(TFit fit) {
    switch (fit) {
    case TFit::Cover:
        return "cover";
    case TFit::Stretch:
        return "stretch";
    case TFit::Contain:
        break;
    }
    return "contain";
}

bool ParseFit(const std::string& name, TFit& fit) {
    for (const TFit f : {TFit::Contain, TFit::Cover, TFit::Stretch}) {
        if (name == FitName(f)) {
            fit = f;
            return true;
        }
    }
    // An unknown name leaves fit untouched. AskedOutputSize relies on this: it ignores the result
    // and keeps the default fit.
    return false;
}

TFrameSize SizeSteps(const TCompressor* compressor) {
    if (compressor == nullptr || compressor->Encoder == nullptr) {
        return {1, 1};
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(compressor->PixelFormat);
    if (d == nullptr) {
        return {1, 1};
    }
    // Chroma planes may be smaller than the picture by a power of two, and a side must divide by
    // that. 4:2:0 gives 2 x 2, 4:2:2 gives 2 x 1.
    return {1 << d->log2_chroma_w, 1 << d->log2_chroma_h};
}

TOutputSize AskedOutputSize(const TProjectSize& asked, const TCompressor* compressor) {
    TOutputSize size;
    size.Width = asked.Width;
    size.Height = asked.Height;
    ParseFit(asked.Fit, size.Fit);
    const TFrameSize steps = SizeSteps(compressor);
    size.WidthStep = steps.Width;
    size.HeightStep = steps.Height;
    return size;
}

TFrameSize ResolveOutputSize(const TOutputSize& size, int frameWidth, int frameHeight) {
    // Also keeps a zero frame side from becoming a divisor in FromAspect.
    if (!size.Asked() || frameWidth <= 0 || frameHeight <= 0) {
        return {frameWidth, frameHeight};
    }
    // Sides given by the user are taken unchanged; the steps round only a side derived here.
    TFrameSize out{size.Width, size.Height};
    if (size.Width <= 0) {
        out.Width = FromAspect(size.Height, frameWidth, frameHeight, std::max(size.WidthStep, 1));
    } else if (size.Height <= 0) {
        out.Height = FromAspect(size.Width, frameHeight, frameWidth, std::max(size.HeightStep, 1));
    }
    // Multiplied as long long, since the product of two int sides may not fit an int.
    if (static_cast<long long>(out.Width) * out.Height > MaxOutputPixels) {
        throw Exception("Frames of " + std::to_string(frameWidth) + " x " +
                        std::to_string(frameHeight) + " scaled to " + std::to_string(out.Width) +
                        " x " + std::to_string(out.Height) + " would be more than the " +
                        std::to_string(MaxOutputPixels) + " pixels a frame may have");
    }
    return out;
}

std::vector<std::uint8_t> ScaledFormat(const std::uint8_t* format, std::size_t bytes, bool alpha,
                                       int width, int height) {
    // Palette and compressed formats end up at 24 bits, or 32 with alpha, so the block needs no
    // colour table after the header.
    int bitCount = alpha ? 32 : 24;
    if (bytes >= BitmapInfoHeaderBytes) {
        const BITMAPINFOHEADER h = ReadBitmapInfoHeader(format);
        if (h.biCompression == 0 &&
            (h.biBitCount == 16 || h.biBitCount == 24 || h.biBitCount == 32)) {
            bitCount = alpha ? 32 : h.biBitCount;
        }
    }
    std::vector<std::uint8_t> out(BitmapInfoHeaderBytes, 0);
    // Rows are padded to 4 bytes: 101 pixels at 24 bits take 303 bytes, stored as 304.
    const std::uint32_t row =
        static_cast<std::uint32_t>((static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4);
    PutLe32(out.data() + 0, BitmapInfoHeaderBytes);
    PutLe32(out.data() + 4, static_cast<std::uint32_t>(width));
    // A positive height means the rows are stored bottom-up, whatever order the source format had.
    PutLe32(out.data() + 8, static_cast<std::uint32_t>(height));
    out[12] = 1; // planes
    out[14] = static_cast<std::uint8_t>(bitCount);
    PutLe32(out.data() + 20, row * static_cast<std::uint32_t>(height));
    return out;
}
