/*
 * Supplies the test data and comparisons for the display tests. Pattern makes a picture,
 * IndexedDib and RgbDib encode it into a format block and a pixel block, and DecodeToPicture
 * brings such blocks back through TDibDecoder; Difference then names the first mismatch. Quantised
 * predicts what a picture looks like after a trip through fewer bits per channel. The remaining
 * helpers wrap a DIB as a BMP file, read reference PNGs and surfaces into the same picture type,
 * and keep files in a temporary directory that disappears with its object.
 */
#include "DibFixtures.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "display/DibDecoder.h"
#include "display/Surface.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

// The block is 40 bytes long whatever size says; that argument only sets the number in the first
// field, so a caller can make a header that misstates its length. Fields not written here stay 0.
TBytes InfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                  std::uint32_t compression, std::uint32_t clrUsed, std::uint16_t planes,
                  std::uint32_t size) {
    TBytes h(40, 0);
    SetLE32(h, 0, size);
    SetLE32(h, 4, static_cast<std::uint32_t>(width));
    // A negative height marks a top-down DIB and is stored in two's complement: -4 becomes
    // 0xFFFFFFFC.
    SetLE32(h, 8, static_cast<std::uint32_t>(height));
    SetLE16(h, 12, planes);
    SetLE16(h, 14, bitCount);
    SetLE32(h, 16, compression);
    SetLE32(h, 32, clrUsed);
    return h;
}

TPicture Pattern(int width, int height, const std::vector<std::uint32_t>& colours) {
    TPicture p{width, height, {}};
    // Must not be 0, since the index below is taken modulo n. With 9 colours, row 0 starts 0, 0,
    // 0, 1, 1, 1 and row 1 starts 3, 1, 8, so RLE encoding meets both runs and literals.
    const int n = static_cast<int>(colours.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Runs of equal pixels in some rows, changes at every pixel in others.
            const int i = (y % 3 == 0) ? (x / 3 + y) % n : (x * 7 + y * 3) % n;
            p.Pixels.push_back(colours[static_cast<std::size_t>(i)]);
        }
    }
    return p;
}

namespace {

// Rows of a DIB end on a 32-bit boundary, so the bits are rounded up to whole 4-byte units: 5
// pixels of 24 bits are 120 bits and take 16 bytes, 13 pixels of 1 bit take 4.
std::size_t RowBytes(int width, int bitCount) {
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

// Rows in storage order: bottom row first unless top-down.
int StoredRow(const TPicture& pic, int i, bool topDown) {
    // For a picture of 5 rows stored bottom-up, stored row 0 is picture row 4.
    return topDown ? i : pic.Height - 1 - i;
}

// RLE8/RLE4 of rows of indices (storage order): runs of equal pixels as encoded runs, stretches
// of three or more differing pixels in absolute mode, an end of line after each row but the
// last and an end of bitmap.
TBytes EncodeRle(const std::vector<std::vector<std::uint8_t>>& rows, int bitCount) {
    TBytes out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::uint8_t>& row = rows[r];
        std::size_t x = 0;
        while (x < row.size()) {
            std::size_t run = 1;
            // The count is a single byte, so a longer run is split at 255.
            while (x + run < row.size() && row[x + run] == row[x] && run < 255) {
                ++run;
            }
            if (run >= 2) {
                out.push_back(static_cast<std::uint8_t>(run));
                // An RLE4 run alternates between the two nibbles of its byte, so a run of one
                // index needs it in both: 5 becomes 0x55.
                out.push_back(bitCount == 8 ? row[x]
                                            : static_cast<std::uint8_t>(row[x] << 4 | row[x]));
                x += run;
                continue;
            }
            std::size_t lit = 1;
            // Stops before a pixel that equals its successor, because that pixel begins a run. For
            // 1, 2, 4, 3, 3 the stretch is 1, 2, 4 and the pair is left to the next round.
            while (x + lit < row.size() && lit < 255 &&
                   !(x + lit + 1 < row.size() && row[x + lit] == row[x + lit + 1])) {
                ++lit;
            }
            // Absolute mode cannot express one or two pixels, since 0,1 is the end of the bitmap
            // and 0,2 is a delta. They are written as runs of length 1, where RLE4 takes the pixel
            // from the high nibble.
            if (lit < 3) {
                for (std::size_t i = 0; i < lit; ++i) {
                    out.push_back(1);
                    out.push_back(bitCount == 8 ? row[x + i]
                                                : static_cast<std::uint8_t>(row[x + i] << 4));
                }
            } else {
                out.push_back(0);
                out.push_back(static_cast<std::uint8_t>(lit));
                TBytes data;
                for (std::size_t i = 0; i < lit; ++i) {
                    // In RLE4 the even pixels start a new byte in its high nibble and the odd ones
                    // fill the low nibble: 3, 4, 5 give 0x34 0x50. Pixel 0 pushes a byte, so
                    // back() has one to change.
                    if (bitCount == 8) {
                        data.push_back(row[x + i]);
                    } else if (i % 2 == 0) {
                        data.push_back(static_cast<std::uint8_t>(row[x + i] << 4));
                    } else {
                        data.back() |= row[x + i];
                    }
                }
                if (data.size() % 2 != 0) {
                    data.push_back(0); // absolute runs end on a 16-bit boundary
                }
                out.insert(out.end(), data.begin(), data.end());
            }
            x += lit;
        }
        if (r + 1 < rows.size()) {
            out.push_back(0);
            out.push_back(0);
        }
    }
    // The end of bitmap takes the place of an end of line after the last row.
    out.push_back(0);
    out.push_back(1);
    return out;
}

} // namespace

TDibBlocks IndexedDib(const TPicture& pic, int bitCount, bool topDown, std::uint32_t compression,
                      std::uint32_t clrUsed) {
    // The palette is collected in order of first appearance, so the first pixel gets index 0. A
    // linear search is enough for tables of at most a few hundred colours.
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> index;
    for (std::uint32_t c : pic.Pixels) {
        std::size_t i = 0;
        while (i < palette.size() && palette[i] != c) {
            ++i;
        }
        if (i == palette.size()) {
            palette.push_back(c);
        }
        index.push_back(static_cast<std::uint8_t>(i));
    }
    // This also covers the narrowing to one byte above: with more than 256 colours some indices
    // would have wrapped, but no DIB is returned then.
    if (palette.size() > (std::size_t{1} << bitCount)) {
        throw std::invalid_argument("too many colours for the depth");
    }
    TDibBlocks dib;
    dib.Info = InfoHeader(pic.Width, topDown ? -pic.Height : pic.Height,
                          static_cast<std::uint16_t>(bitCount), compression, clrUsed);
    // The table has as many entries as the header announces: clrUsed, or 2 to the power of the
    // depth when that is 0. A caller who passes clrUsed should allow for the colours in the
    // picture, as entries beyond it are not written.
    const std::size_t entries = clrUsed != 0 ? clrUsed : (std::size_t{1} << bitCount);
    for (std::size_t i = 0; i < entries; ++i) {
        // Unused entries get a colour no pixel has, so a wrong index shows.
        const std::uint32_t c = i < palette.size() ? palette[i] : 0x00FF00FFu;
        AppendLE32(dib.Info, c & 0xFFFFFF); // blue, green, red, reserved
    }
    // From here on, rows are in storage order, so neither encoder below needs to know whether the
    // DIB is top-down.
    std::vector<std::vector<std::uint8_t>> rows;
    for (int i = 0; i < pic.Height; ++i) {
        const int y = StoredRow(pic, i, topDown);
        rows.emplace_back(index.begin() + static_cast<std::ptrdiff_t>(y) * pic.Width,
                          index.begin() + static_cast<std::ptrdiff_t>(y + 1) * pic.Width);
    }
    // A compressed stream has no fixed stride or row padding; its length is whatever the encoder
    // produced.
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        dib.Bits = EncodeRle(rows, bitCount);
        return dib;
    }
    const std::size_t stride = RowBytes(pic.Width, bitCount);
    // The zeros matter: indices are combined into the bytes with OR below, and the padding at the
    // row ends is left as it is.
    dib.Bits.assign(stride * pic.Height, 0);
    for (int r = 0; r < pic.Height; ++r) {
        std::uint8_t* row = dib.Bits.data() + r * stride;
        for (int x = 0; x < pic.Width; ++x) {
            const std::uint8_t v = rows[r][x];
            const int bit = x * bitCount;
            // The leftmost pixel takes the highest bits. At 4 bits, pixel 2 starts at bit 8 and is
            // shifted by 4 into the high nibble of byte 1, and pixel 3 goes unshifted into the low
            // one. At 8 bits the shift is 0.
            row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bitCount - bit % 8));
        }
    }
    return dib;
}

TDibBlocks RgbDib(const TPicture& pic, int bitCount, bool topDown, bool bitfields) {
    TDibBlocks dib;
    dib.Info = InfoHeader(pic.Width, topDown ? -pic.Height : pic.Height,
                          static_cast<std::uint16_t>(bitCount), bitfields ? BI_BITFIELDS : BI_RGB);
    // The masks stand directly behind the 40-byte header in the order red, green, blue, and must
    // describe the layout that the pixel loop writes for the same depth.
    if (bitfields && bitCount == 16) {
        AppendLE32(dib.Info, 0xF800);
        AppendLE32(dib.Info, 0x07E0);
        AppendLE32(dib.Info, 0x001F);
    } else if (bitfields) {
        // Red in the lowest byte: the reverse of the usual order.
        AppendLE32(dib.Info, 0x000000FF);
        AppendLE32(dib.Info, 0x0000FF00);
        AppendLE32(dib.Info, 0x00FF0000);
    }
    const std::size_t stride = RowBytes(pic.Width, bitCount);
    dib.Bits.assign(stride * pic.Height, 0);
    for (int r = 0; r < pic.Height; ++r) {
        std::uint8_t* row = dib.Bits.data() + r * stride;
        const int y = StoredRow(pic, r, topDown);
        for (int x = 0; x < pic.Width; ++x) {
            const std::uint32_t c = pic.At(x, y);
            const std::uint8_t red = c >> 16, green = c >> 8, blue = c;
            if (bitCount == 16) {
                // Low bits are dropped, not rounded. Colour 0xC08040 becomes 0xC408 in 5-6-5, from
                // 24, 32 and 8, and 0x6208 in 5-5-5, from 24, 16 and 8.
                const std::uint16_t v =
                    bitfields ? static_cast<std::uint16_t>((red >> 3) << 11 | (green >> 2) << 5 |
                                                           blue >> 3)
                              : static_cast<std::uint16_t>((red >> 3) << 10 | (green >> 3) << 5 |
                                                           blue >> 3);
                PutLe16(row + x * 2, v);
            } else if (bitCount == 24) {
                row[x * 3] = blue;
                row[x * 3 + 1] = green;
                row[x * 3 + 2] = red;
            } else if (bitfields) {
                row[x * 4] = red;
                row[x * 4 + 1] = green;
                row[x * 4 + 2] = blue;
                // The unused byte varies from 0 to 0x66 along the row, so a decoder that took it
                // for alpha would give uneven, partly transparent pixels.
                row[x * 4 + 3] = static_cast<std::uint8_t>(0x11 * (x % 7));
            } else {
                row[x * 4] = blue;
                row[x * 4 + 1] = green;
                row[x * 4 + 2] = red;
                row[x * 4 + 3] = static_cast<std::uint8_t>(0x11 * (x % 7));
            }
        }
    }
    return dib;
}

namespace {

// Keeps the top bits of an 8-bit value and scales them back to 0..255 with rounding. With 5 bits,
// 0x80 becomes 16 and then (16 * 255 + 15) / 31 = 132, while 0 and the maximum map to 0 and 255
// exactly.
std::uint32_t Widen(std::uint32_t v8, int bits) {
    const std::uint32_t max = (1u << bits) - 1;
    const std::uint32_t v = v8 >> (8 - bits);
    return (v * 255 + max / 2) / max;
}

} // namespace

// Mirrors the bits dropped by RgbDib and their widening in the decoder, so its widths must match
// the layout: 5, 5, 5 or 5, 6, 5.
TPicture Quantised(const TPicture& pic, int redBits, int greenBits, int blueBits) {
    TPicture q = pic;
    for (std::uint32_t& c : q.Pixels) {
        c = Widen(c >> 16 & 0xFF, redBits) << 16 | Widen(c >> 8 & 0xFF, greenBits) << 8 |
            Widen(c & 0xFF, blueBits);
    }
    return q;
}

// Puts the 14-byte file header in front of the blocks: the total size at offset 2 and the offset
// of the pixels at 10, which is 54 for a DIB without table or masks.
TBytes BmpFile(const TDibBlocks& dib) {
    TBytes f(14 + dib.Info.size() + dib.Bits.size(), 0);
    f[0] = 'B';
    f[1] = 'M';
    SetLE32(f, 2, static_cast<std::uint32_t>(f.size()));
    SetLE32(f, 10, static_cast<std::uint32_t>(14 + dib.Info.size()));
    std::copy(dib.Info.begin(), dib.Info.end(), f.begin() + 14);
    std::copy(dib.Bits.begin(), dib.Bits.end(),
              f.begin() + 14 + static_cast<std::ptrdiff_t>(dib.Info.size()));
    return f;
}

TDibStatus DecodeToPicture(const TDibBlocks& dib, TPicture& out) {
    return DecodeToPicture(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(), out);
}

TDibStatus DecodeToPicture(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits,
                           std::size_t bitsSize, TPicture& out) {
    // new[] of the exact size: the sanitizer's red zone starts right after the last byte.
    std::unique_ptr<std::uint8_t[]> infoCopy(new std::uint8_t[infoSize]);
    std::unique_ptr<std::uint8_t[]> bitsCopy(new std::uint8_t[bitsSize]);
    // Guarded because an empty block may come with a null pointer, which memcpy does not accept
    // even for zero bytes.
    if (infoSize != 0) {
        std::memcpy(infoCopy.get(), info, infoSize);
    }
    if (bitsSize != 0) {
        std::memcpy(bitsCopy.get(), bits, bitsSize);
    }
    TDibDecoder decoder;
    AVFrame* frame = av_frame_alloc();
    // RGB32 gives 32-bit words in the machine's own byte order, so the loop below can read pixels
    // as integers and mask off the top byte.
    const TDibStatus status = decoder.DecodeTo(infoCopy.get(), infoSize, bitsCopy.get(), bitsSize,
                                               AV_PIX_FMT_RGB32, frame);
    // Cleared before the status is looked at, so a refusal does not leave the caller with the
    // picture of an earlier call.
    out = TPicture{};
    if (status == TDibStatus::Ok) {
        out.Width = frame->width;
        out.Height = frame->height;
        for (int y = 0; y < frame->height; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(frame->data[0] + y * frame->linesize[0]);
            for (int x = 0; x < frame->width; ++x) {
                out.Pixels.push_back(row[x] & 0xFFFFFF);
            }
        }
    }
    av_frame_free(&frame);
    return status;
}

// Masks off the top byte of the surface's pixels so that the result can be compared with pictures
// that hold 24-bit colours.
TPicture SurfacePicture(const TSurface& surface) {
    TPicture p{surface.Width(), surface.Height(), {}};
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            p.Pixels.push_back(surface.Pixel(x, y) & 0xFFFFFF);
        }
    }
    return p;
}

bool ReadPng(const std::filesystem::path& path, TPicture& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened yields no bytes, so the test below covers missing and empty files alike.
    TBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty()) {
        error = "cannot read " + path.string();
        return false;
    }
    // The true size is kept for the packet. The zeros added next are there because libavcodec may
    // read beyond the end of its input.
    const std::size_t size = data.size();
    data.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const AVCodec* png = avcodec_find_decoder(AV_CODEC_ID_PNG);
    AVCodecContext* ctx = png ? avcodec_alloc_context3(png) : nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // A missing decoder leaves ctx null, which takes the same error path as a failed open. The
    // frees at the end accept null pointers, so the path needs no special exit.
    bool ok = ctx && avcodec_open2(ctx, png, nullptr) >= 0;
    if (ok) {
        pkt->data = data.data();
        pkt->size = static_cast<int>(size);
        ok = avcodec_send_packet(ctx, pkt) >= 0 && avcodec_receive_frame(ctx, frame) >= 0;
        // The packet only borrowed the vector's memory, so the pointer is taken back before the
        // packet is freed.
        pkt->data = nullptr;
        pkt->size = 0;
    }
    if (!ok) {
        error = "PNG decoder failed on " + path.string();
    } else {
        out = TPicture{frame->width, frame->height, {}};
        // Testing ok here stops at the end of a row whose format is unknown. The picture is then
        // partly filled, so callers must not use it when false is returned.
        for (int y = 0; y < frame->height && ok; ++y) {
            const std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
            for (int x = 0; x < frame->width; ++x) {
                std::uint32_t c = 0;
                switch (frame->format) {
                case AV_PIX_FMT_RGB24:
                    c = row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];
                    break;
                case AV_PIX_FMT_RGBA:
                    c = row[4 * x] << 16 | row[4 * x + 1] << 8 | row[4 * x + 2];
                    break;
                case AV_PIX_FMT_GRAY8:
                    c = row[x] * 0x010101u;
                    break;
                case AV_PIX_FMT_MONOBLACK:
                    // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1. A set
                    // bit means white.
                    c = (row[x / 8] >> (7 - x % 8) & 1) ? 0xFFFFFF : 0;
                    break;
                case AV_PIX_FMT_PAL8:
                    // For PAL8 the second data pointer holds the colour table as 32-bit words with
                    // alpha on top, which is masked off.
                    c = reinterpret_cast<const std::uint32_t*>(frame->data[1])[row[x]] & 0xFFFFFF;
                    break;
                default:
                    error = std::string("reference pixel format not handled: ") +
                            std::to_string(frame->format);
                    ok = false;
                }
                out.Pixels.push_back(c);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return ok;
}

std::string Difference(const TPicture& expected, const TPicture& actual) {
    std::ostringstream s;
    // Sizes are compared first, because the loops below index both pictures by the expected width
    // and height.
    if (expected.Width != actual.Width || expected.Height != actual.Height) {
        s << "size " << actual.Width << "x" << actual.Height << ", expected " << expected.Width
          << "x" << expected.Height;
        return s.str();
    }
    for (int y = 0; y < expected.Height; ++y) {
        for (int x = 0; x < expected.Width; ++x) {
            if (expected.At(x, y) != actual.At(x, y)) {
                // The stream switches to decimal for the coordinates and back to hexadecimal for
                // the colours.
                s << std::hex << "pixel (" << std::dec << x << ", " << y << ") is 0x" << std::hex
                  << actual.At(x, y) << ", expected 0x" << expected.At(x, y);
                return s.str();
            }
        }
    }
    return {};
}

TTempDir::TTempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
    // string holds the final name only after the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "fw-display-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ec;
    // The overload with an error code reports failure without throwing, since an exception leaving
    // a destructor would end the program.
    std::filesystem::remove_all(path_, ec);
}

// Replaces a file of the same name. The stream is closed as the function returns, so the bytes
// have been handed over before the caller uses the path.
std::string TTempDir::Write(const std::string& name, const TBytes& bytes) const {
    const std::filesystem::path p = path_ / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return p.string();
}
