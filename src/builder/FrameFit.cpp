#include "builder/FrameFit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/ByteOrder.h"
#include "common/WinTypes.h"
#include "compress/FramePicture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;

// Rows are padded to a multiple of four bytes: 5 pixels of 24 bits need 15 bytes and take 16.
std::size_t RowBytes(int width, int bitCount) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// One row of colour indexes as RLE runs of equal pixels, ended by the end-of-line code. RLE4
// runs repeat their byte's two indexes, here both the same.
void AppendRleRow(const std::vector<std::uint8_t>& row, bool fourBits,
                  std::vector<std::uint8_t>& out) {
    std::size_t x = 0;
    while (x < row.size()) {
        std::size_t run = 1;
        // The count is a single byte, hence the limit of 255. A row of 300 pixels with index 7
        // becomes 255 7, 45 7, then 0 0. A run is at least 1, so its count is never mistaken for
        // the zero that begins a code.
        while (x + run < row.size() && run < 255 && row[x + run] == row[x]) {
            ++run;
        }
        out.push_back(static_cast<std::uint8_t>(run));
        out.push_back(fourBits ? static_cast<std::uint8_t>(row[x] << 4 | row[x]) : row[x]);
        x += run;
    }
    out.push_back(0);
    out.push_back(0);
}

} // namespace

// Lanczos, from bench/image/ScaleFilterBench.cpp: a detailed 4032 x 3024 photograph scaled
// to 1440 x 1080, 960 x 720 and 480 x 360 gives luma SSIMs against Pillow's LANCZOS of 0.9990,
// 0.9993, 0.9995 (bicubic 0.9975, 0.9978, 0.9934; area 0.9867, 0.9835, 0.9396), at 54 ms a
// frame against area's 30 ms. Against an exact box average area scores 0.9993 and up, the
// others 0.94 to 0.99: that reference is the area filter itself done in floating point, so it
// tells the filters apart by kind rather than quality, and Lanczos keeps the detail it blurs.
int AskedScaleFlags() {
    return SWS_LANCZOS | SWS_ACCURATE_RND;
}

TFrameFitter::TFrameFitter(const std::uint8_t* format, std::size_t bytes, bool alpha,
                           TScaling scaling)
    : format_(format, format + bytes), scaling_(scaling) {
    if (bytes < BitmapInfoHeaderBytes) {
        return;
    }
    const BITMAPINFOHEADER h = ReadBitmapInfoHeader(format);
    width_ = h.biWidth;
    topDown_ = h.biHeight < 0;
    height_ = topDown_ ? -static_cast<int>(h.biHeight) : h.biHeight;
    bitCount_ = h.biBitCount;
    compression_ = h.biCompression;
    alpha_ = alpha && bitCount_ == 32 && compression_ == BiRgb;
    if (bitCount_ <= 8 && bitCount_ > 0) {
        const std::size_t full = std::size_t{1} << bitCount_;
        colours_ = h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full;
        colours_ = std::min(colours_, (bytes - BitmapInfoHeaderBytes) / 4);
    }
}

TFrameFitter::~TFrameFitter() {
    sws_freeContext(sws_);
}

bool TFrameFitter::Matches(const std::uint8_t* format, std::size_t bytes, bool alpha) const {
    if (bytes < BitmapInfoHeaderBytes || format_.size() < BitmapInfoHeaderBytes) {
        return false;
    }
    // Width, height, planes, bit count and compression: bytes 4 to 19 of the header.
    return std::memcmp(format + 4, format_.data() + 4, 16) == 0 && alpha == alpha_;
}

bool TFrameFitter::SameSize(const std::uint8_t* format, std::size_t bytes) const {
    if (bytes < BitmapInfoHeaderBytes) {
        return false;
    }
    const BITMAPINFOHEADER h = ReadBitmapInfoHeader(format);
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    return h.biWidth == width_ && height == height_;
}

std::string TFrameFitter::Describe(const std::uint8_t* format, std::size_t bytes, bool alpha) {
    if (bytes < BitmapInfoHeaderBytes) {
        return "no format";
    }
    const BITMAPINFOHEADER h = ReadBitmapInfoHeader(format);
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    return std::to_string(h.biWidth) + " x " + std::to_string(height) + ", " +
           std::to_string(h.biBitCount) + " bits" + (alpha ? " with alpha" : "");
}

bool TFrameFitter::Fit(const std::uint8_t* format, std::size_t formatBytes,
                       const std::uint8_t* bits, std::size_t bitsBytes, bool alpha) {
    out_.clear();
    const bool layoutOk =
        (compression_ == BiRgb && (bitCount_ == 1 || bitCount_ == 4 || bitCount_ == 8 ||
                                   bitCount_ == 16 || bitCount_ == 24 || bitCount_ == 32)) ||
        (compression_ == BiRle8 && bitCount_ == 8 && !topDown_) ||
        (compression_ == BiRle4 && bitCount_ == 4 && !topDown_);
    if (!layoutOk || width_ <= 0 || height_ <= 0 || (bitCount_ <= 8 && colours_ == 0)) {
        return false;
    }
    decoder_.KeepAlpha(alpha);
    if (decoder_.Decode(format, formatBytes, bits, bitsBytes) != TDibStatus::Ok) {
        return false;
    }
    return Scale(decoder_.Picture(), alpha) && Pack();
}

bool TFrameFitter::Scale(const AVFrame* picture, bool alpha) {
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    canvas_.assign(pixels * 4, 0);
    for (std::size_t i = 3; i < canvas_.size(); i += 4) {
        canvas_[i] = 0xFF; // opaque black
    }
    // The largest size of the frame's aspect that fits, centred; or, to cover the movie, the
    // centre of the frame of the movie's aspect, scaled to the whole; or the whole stretched.
    const std::int64_t w = picture->width;
    const std::int64_t h = picture->height;
    const TFit fit = scaling_.Asked ? scaling_.Fit : TFit::Contain;
    int fitWidth = width_;
    int fitHeight = height_;
    int cropX = 0;
    int cropY = 0;
    int cropWidth = picture->width;
    int cropHeight = picture->height;
    if (fit == TFit::Cover) {
        if (w * height_ > width_ * h) {
            cropWidth = static_cast<int>(
                std::clamp<std::int64_t>((h * width_ + height_ / 2) / height_, 1, w));
        } else {
            cropHeight = static_cast<int>(
                std::clamp<std::int64_t>((w * height_ + width_ / 2) / width_, 1, h));
        }
        cropX = (picture->width - cropWidth) / 2;
        cropY = (picture->height - cropHeight) / 2;
    } else if (fit == TFit::Contain) {
        if (w * height_ > width_ * h) {
            fitHeight = static_cast<int>(std::max<std::int64_t>(1, (h * width_ + w / 2) / w));
        } else {
            fitWidth = static_cast<int>(std::max<std::int64_t>(1, (w * height_ + h / 2) / h));
        }
    }
    const int x0 = (width_ - fitWidth) / 2;
    const int y0 = (height_ - fitHeight) / 2;
    const bool scaled = fitWidth != cropWidth || fitHeight != cropHeight;
    const std::uint8_t* src[4] = {picture->data[0], picture->data[1], nullptr, nullptr};
    int srcStride[4] = {picture->linesize[0], picture->linesize[1], 0, 0};
    // A frame with alpha is scaled with its colours composed on black, so that the colours of
    // its transparent pixels do not bleed into their neighbours; kept unscaled when it keeps
    // its alpha, which stays exact.
    const bool compose = alpha && picture->format == AV_PIX_FMT_BGRA && (scaled || !alpha_);
    if (compose) {
        const std::size_t row = static_cast<std::size_t>(picture->width) * 4;
        premultiplied_.resize(row * static_cast<std::size_t>(picture->height));
        for (int y = 0; y < picture->height; ++y) {
            std::memcpy(premultiplied_.data() + row * static_cast<std::size_t>(y),
                        picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0],
                        row);
        }
        ComposeOnBlack(premultiplied_.data(), premultiplied_.size() / 4, true);
        src[0] = premultiplied_.data();
        srcStride[0] = static_cast<int>(row);
    }
    const auto from = static_cast<AVPixelFormat>(picture->format);
    if (cropX > 0 || cropY > 0) {
        // Every picture the decoder gives is packed (a palette's indexes one byte a pixel).
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(from);
        if (d == nullptr || (d->flags & AV_PIX_FMT_FLAG_PLANAR) != 0) {
            return false;
        }
        const std::ptrdiff_t pixel = av_get_bits_per_pixel(d) / 8;
        src[0] += static_cast<std::ptrdiff_t>(cropY) * srcStride[0] + cropX * pixel;
    }
    sws_ = sws_getCachedContext(sws_, cropWidth, cropHeight, from, fitWidth, fitHeight,
                                AV_PIX_FMT_BGRA,
                                scaling_.Asked ? AskedScaleFlags() : SWS_BICUBIC | SWS_ACCURATE_RND,
                                nullptr, nullptr, nullptr);
    if (sws_ == nullptr) {
        return false;
    }
    std::uint8_t* dst = canvas_.data() + (static_cast<std::size_t>(y0) * width_ + x0) * 4;
    if (ScaleExactly(sws_, src, srcStride, cropHeight, dst, width_ * 4, fitWidth, fitHeight,
                     AV_PIX_FMT_BGRA, rows_) != fitHeight) {
        return false;
    }
    if (compose && alpha_) {
        // Back to colours of their own beside the alpha the stream keeps.
        for (int y = 0; y < fitHeight; ++y) {
            std::uint8_t* p = dst + static_cast<std::size_t>(y) * width_ * 4;
            for (std::uint8_t* end = p + 4 * static_cast<std::size_t>(fitWidth); p != end; p += 4) {
                const unsigned a = p[3];
                for (int c = 0; c < 3; ++c) {
                    p[c] =
                        a == 0
                            ? 0
                            : static_cast<std::uint8_t>(std::min(255u, (p[c] * 255 + a / 2) / a));
                }
            }
        }
    } else if (compose) {
        for (int y = 0; y < fitHeight; ++y) {
            std::uint8_t* p = dst + static_cast<std::size_t>(y) * width_ * 4;
            for (int x = 0; x < fitWidth; ++x) {
                p[4 * x + 3] = 0xFF; // composed on black
            }
        }
    }
    return true;
}

std::uint8_t TFrameFitter::Nearest(const std::uint8_t* bgr) {
    const std::uint32_t key = Le24(bgr);
    const auto found = nearest_.find(key);
    if (found != nearest_.end()) {
        return found->second;
    }
    const std::uint8_t* table = format_.data() + BitmapInfoHeaderBytes;
    std::size_t best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < colours_; ++i) {
        long d = 0;
        for (int c = 0; c < 3; ++c) {
            const long delta = static_cast<long>(table[4 * i + c]) - bgr[c];
            d += delta * delta;
        }
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return nearest_[key] = static_cast<std::uint8_t>(best);
}

bool TFrameFitter::Pack() {
    const bool rle = compression_ == BiRle8 || compression_ == BiRle4;
    const std::size_t rowBytes = RowBytes(width_, bitCount_);
    if (!rle) {
        out_.reserve(rowBytes * static_cast<std::size_t>(height_) + TDibDecoder::ViewSlack);
        out_.assign(rowBytes * static_cast<std::size_t>(height_), 0);
    }
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width_));
    for (int r = 0; r < height_; ++r) {
        // Stored rows go bottom-up unless the stream's are top-down.
        const int y = topDown_ ? r : height_ - 1 - r;
        const std::uint8_t* from = canvas_.data() + static_cast<std::size_t>(y) * width_ * 4;
        std::uint8_t* to = rle ? nullptr : out_.data() + static_cast<std::size_t>(r) * rowBytes;
        for (int x = 0; x < width_; ++x) {
            const std::uint8_t* p = from + 4 * x;
            switch (bitCount_) {
            case 32:
                std::memcpy(to + 4 * x, p, 4);
                break;
            case 24:
                std::memcpy(to + 3 * x, p, 3);
                break;
            case 16: {
                const unsigned v = (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3;
                PutLe16(to + 2 * x, v);
                break;
            }
            default:
                indexes[static_cast<std::size_t>(x)] = Nearest(p);
            }
        }
        if (bitCount_ > 8) {
            continue;
        }
        if (rle) {
            AppendRleRow(indexes, bitCount_ == 4, out_);
            continue;
        }
        const int perByte = 8 / bitCount_;
        for (int x = 0; x < width_; ++x) {
            const int shift = 8 - bitCount_ * (x % perByte + 1);
            to[x / perByte] |=
                static_cast<std::uint8_t>(indexes[static_cast<std::size_t>(x)] << shift);
        }
    }
    if (rle) {
        out_.push_back(0); // end of the bitmap
        out_.push_back(1);
    }
    return true;
}
