#include "image/PngRows.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "image/Adler32.h"
#include "image/ImageDib.h"
#include "image/ImageWalk.h"

namespace {

bool Is(const std::uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// The five filters of PNG's filter method 0 undone on a row of size bytes in place, prev the
// row above (zeros above the first), bpp the bytes of a pixel. False for a filter there is not.
bool Unfilter(int filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t size,
              std::size_t bpp) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (std::size_t i = bpp; i < size; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
        }
        return true;
    case 2:
        for (std::size_t i = 0; i < size; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
        }
        return true;
    case 3:
        for (std::size_t i = 0; i < bpp && i < size; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + (prev[i] >> 1));
        }
        for (std::size_t i = bpp; i < size; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
        }
        return true;
    case 4:
        for (std::size_t i = 0; i < bpp && i < size; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + prev[i]); // a and c are 0: b wins
        }
        for (std::size_t i = bpp; i < size; ++i) {
            const int a = row[i - bpp];
            const int b = prev[i];
            const int c = prev[i - bpp];
            const int pa = std::abs(b - c);
            const int pb = std::abs(a - c);
            const int pc = std::abs(a + b - 2 * c);
            const int p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            row[i] = static_cast<std::uint8_t>(row[i] + p);
        }
        return true;
    default:
        return false;
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define FW_ROWS_SSSE3 1

// RGB into B, G, R five pixels a step; stops while 16 bytes are still left ahead of both
// pointers (the step reads and writes 16). Gives the pixels done.
__attribute__((target("ssse3"))) std::size_t SwapRgbSteps(const std::uint8_t* p, std::uint8_t* out,
                                                          std::size_t width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::size_t x = 0;
    for (; x + 6 <= width; x += 5, p += 15, out += 15) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, order));
    }
    return x;
}

// RGBA into B, G, R, A four pixels a step; alpha gathers the alpha bytes by AND. Gives the
// pixels done.
__attribute__((target("ssse3"))) std::size_t SwapRgbaSteps(const std::uint8_t* p, std::uint8_t* out,
                                                           std::size_t width, std::uint8_t& alpha) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    __m128i all = _mm_set1_epi8(-1);
    std::size_t x = 0;
    for (; x + 4 <= width; x += 4, p += 16, out += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        all = _mm_and_si128(all, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, order));
    }
    alignas(16) std::uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), all);
    alpha &= bytes[3] & bytes[7] & bytes[11] & bytes[15];
    return x;
}
#endif

// One row of RGB or RGBA pixels as a DIB stores them, B, G, R (A); alpha gathers the alpha
// bytes by AND.
void SwapRow(const std::uint8_t* p, std::uint8_t* out, std::size_t width, int channels,
             std::uint8_t& alpha) {
    std::size_t x = 0;
#if FW_ROWS_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        x = channels == 3 ? SwapRgbSteps(p, out, width) : SwapRgbaSteps(p, out, width, alpha);
    }
#endif
    const std::size_t n = static_cast<std::size_t>(channels);
    p += x * n;
    out += x * n;
    for (; x < width; ++x, p += n, out += n) {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        if (n == 4) {
            out[3] = p[3];
            alpha &= p[3];
        }
    }
}

} // namespace

bool TPngRows::Start(TImageSource& source) {
    std::uint8_t c[8 + 13];
    if (!source.ReadAll(8, c, sizeof c) || Be32(c) != 13 || !Is(c + 4, "IHDR")) {
        return false;
    }
    const std::uint8_t* h = c + 8;
    const std::uint64_t width = Be32(h);
    const std::uint64_t height = Be32(h + 4);
    const int depth = h[8];
    const int colourType = h[9];
    // Deflate, filter method 0 (the decoder reads another as the one MNG has), no interlace.
    if (width == 0 || height == 0 || width > 32767 || height > 32767 || depth != 8 ||
        (colourType != 2 && colourType != 6) || h[10] != 0 || h[11] != 0 || h[12] != 0) {
        return false;
    }
    bool harmless = true;
    bool header = true;
    WalkPngChunks(source, [&](const std::uint8_t* type, std::uint64_t, std::uint32_t length) {
        if (header || Is(type, "IDAT")) {
            const bool go = header;
            header = false;
            return go;
        }
        harmless = Harmless(type, length, false);
        return harmless;
    });
    const std::size_t channels = colourType == 2 ? 3 : 4;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels + 3) / 4 * 4;
    if (!harmless || (rowBytes * height > FreshBytes && dib_.Bits.capacity() < rowBytes * height)) {
        return false;
    }
    channels_ = colourType == 2 ? 3 : 4;
    width_ = static_cast<std::size_t>(width);
    height_ = static_cast<std::size_t>(height);
    rowBytes_ = width_ * static_cast<std::size_t>(channels_);
    const std::size_t imageBytes =
        StartDib(dib_, static_cast<int>(width_), static_cast<int>(height_), channels_ * 8);
    dibRow_ = imageBytes / height_;
    try {
        dib_.Bits.resize(imageBytes);
        for (std::vector<std::uint8_t>& r : rows_) {
            r.assign(1 + rowBytes_, 0);
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    started_ = true;
    return true;
}

bool TPngRows::Harmless(const std::uint8_t* type, std::uint64_t length, bool afterData) {
    // Chunks the decoder skips, or reads a fixed number of bytes of into side data only; each
    // of those only at the length it reads, lest it read into the next chunk.
    if (Is(type, "tEXt")) {
        return true;
    }
    return (Is(type, "pHYs") && length == 9 && !afterData) || (Is(type, "gAMA") && length == 4) ||
           (Is(type, "cHRM") && length == 32) || (Is(type, "sRGB") && length == 1) ||
           (Is(type, "tIME") && length == 7) || (Is(type, "bKGD") && length == 6);
}

std::uint8_t* TPngRows::Room(std::size_t& size) {
    if (!started_ || refused_ || row_ == height_) {
        size = sizeof sink_;
        return sink_;
    }
    size = 1 + rowBytes_ - fill_;
    return rows_[row_ & 1].data() + fill_;
}

void TPngRows::Made(std::size_t size) {
    if (!started_ || refused_) {
        return;
    }
    if (row_ == height_) {
        adler_ = Adler32(adler_, sink_, size);
        return;
    }
    std::uint8_t* at = rows_[row_ & 1].data() + fill_;
    adler_ = Adler32(adler_, at, size);
    fill_ += size;
    if (fill_ == 1 + rowBytes_) {
        FinishRow();
    }
}

void TPngRows::FinishRow() {
    std::uint8_t* row = rows_[row_ & 1].data();
    const std::uint8_t* prev = rows_[(row_ + 1) & 1].data() + 1;
    if (!Unfilter(row[0], row + 1, prev, rowBytes_, static_cast<std::size_t>(channels_))) {
        refused_ = true; // the decoder's own reading of an unknown filter is its to say
        return;
    }
    std::uint8_t* out = dib_.Bits.data() + (height_ - 1 - row_) * dibRow_;
    std::uint8_t alpha = 0xFF;
    SwapRow(row + 1, out, width_, channels_, alpha);
    std::memset(out + rowBytes_, 0, dibRow_ - rowBytes_);
    opaque_ = opaque_ && alpha == 0xFF;
    fill_ = 0;
    ++row_;
    if (row_ == height_ && channels_ == 4 && opaque_) {
        // An alpha channel opaque everywhere says nothing: the 24-bit DIB of the same pixels,
        // each row moved down into the room the one before left.
        const std::size_t toRow = (width_ * 3 + 3) / 4 * 4;
        std::uint8_t* bits = dib_.Bits.data();
        for (std::size_t y = 0; y < height_; ++y) {
            const std::uint8_t* from = bits + y * dibRow_;
            std::uint8_t* to = bits + y * toRow;
            for (std::size_t x = 0; x < width_; ++x) {
                std::memmove(to + 3 * x, from + 4 * x, 3);
            }
            std::memset(to + 3 * width_, 0, toRow - 3 * width_);
        }
        dib_.Bits.resize(toRow * height_);
        dib_.BitCount = 24;
        PutLe16(dib_.Info.data() + 14, 24);
        PutLe32(dib_.Info.data() + 20, static_cast<std::uint32_t>(dib_.Bits.size()));
    }
}
