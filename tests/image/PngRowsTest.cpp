// PNG stills the reader reads into the DIB itself as their data inflates (8-bit RGB and RGBA,
// not interlaced, only chunks the decoder ignores): the same DIB, byte for byte, as libavcodec's
// decoding of the same file; every other PNG is left to that decoder. A reader kept from frame
// to frame gives each frame its own pixels whatever came before; the checksum summed in 16-byte
// steps is zlib's.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PngFixtures.h"
#include "common/Exceptions.h"
#include "image/Adler32.h"
#include "image/ImageDecode.h"
#include "image/ImageDib.h"
#include "image/ImageReader.h"
#include "image/ImageSource.h"
#include "image/PngData.h"
#include "image/PngRows.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

struct TFrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// What libavcodec's PNG decoder, and the conversion every other image takes, make of the bytes.
TImageDib DecoderDib(const std::vector<uint8_t>& bytes) {
    TMemorySource source(bytes.data(), bytes.size());
    const TImagePlan plan = PlanImage(source, "frame.png");
    std::unique_ptr<AVFrame, TFrameFree> picture(av_frame_alloc());
    DecodeImage(source, plan, "frame.png", picture.get());
    return PictureToDib(picture.get(), "frame.png", false);
}

// Whether the rows took the file whole, without the decoder.
bool ReadDirectly(const std::vector<uint8_t>& bytes, TImageDib& dib) {
    TMemorySource source(bytes.data(), bytes.size());
    TPngRows rows(dib);
    return rows.Start(source) &&
           MeasurePngData(source, bytes.size(), false, nullptr, &rows) == TPngData::Fits &&
           rows.Complete();
}

uint32_t Next(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
}

// Pixels of channels bytes each, top row first; alpha opaque, or with one pixel of 0x80.
std::vector<uint8_t> Pixels(uint32_t width, uint32_t height, int channels, uint32_t seed,
                            bool translucent = false) {
    std::vector<uint8_t> p(size_t(width) * height * channels);
    for (size_t i = 0; i < p.size(); ++i) {
        const bool alpha = channels == 4 && i % 4 == 3;
        // Runs of one value now and then, so that every filter meets equal neighbours too.
        p[i] = alpha ? 0xFF : (i % 7 < 3 ? uint8_t(i / 7) : uint8_t(Next(seed)));
    }
    if (translucent) {
        p[p.size() / 2 / 4 * 4 + 3] = 0x80;
    }
    return p;
}

int Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The rows filtered as an encoder would, row y by filters[y % size], and deflated; extra bytes
// of zeros after the rows when asked for.
std::vector<uint8_t> Stream(const std::vector<uint8_t>& pixels, size_t rowBytes, int bpp,
                            const std::vector<int>& filters, size_t extra = 0) {
    std::vector<uint8_t> raw;
    const size_t rows = pixels.size() / rowBytes;
    for (size_t y = 0; y < rows; ++y) {
        const int f = filters[y % filters.size()];
        raw.push_back(uint8_t(f));
        const uint8_t* row = pixels.data() + y * rowBytes;
        const uint8_t* up = y > 0 ? row - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= size_t(bpp) ? row[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= size_t(bpp) ? up[i - bpp] : 0;
            const int predicted = f == 1   ? a
                                  : f == 2 ? b
                                  : f == 3 ? (a + b) / 2
                                  : f == 4 ? Paeth(a, b, c)
                                           : 0;
            raw.push_back(uint8_t(row[i] - predicted));
        }
    }
    raw.insert(raw.end(), extra, 0);
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    compress2(z.data(), &size, raw.data(), uLong(raw.size()), 6);
    z.resize(size);
    return z;
}

// A PNG of those pixels: the header, chunks before the data, the data in IDAT chunks of at
// most chunkBytes, chunks after it, IEND.
std::vector<uint8_t> Png(const TPngShape& shape, const std::vector<uint8_t>& stream,
                         const std::vector<std::vector<uint8_t>>& before = {},
                         const std::vector<std::vector<uint8_t>>& after = {},
                         size_t chunkBytes = 1 << 20) {
    std::vector<uint8_t> png = PngHeader(shape);
    for (const std::vector<uint8_t>& c : before) {
        png.insert(png.end(), c.begin(), c.end());
    }
    for (size_t at = 0; at < stream.size(); at += chunkBytes) {
        const size_t n = std::min(chunkBytes, stream.size() - at);
        const std::vector<uint8_t> c =
            PngChunk("IDAT", std::vector<uint8_t>(stream.begin() + at, stream.begin() + at + n));
        png.insert(png.end(), c.begin(), c.end());
    }
    for (const std::vector<uint8_t>& c : after) {
        png.insert(png.end(), c.begin(), c.end());
    }
    const std::vector<uint8_t> end = PngChunk("IEND", {});
    png.insert(png.end(), end.begin(), end.end());
    return png;
}

// A PNG of random pixels of the shape (8 bits a channel), its rows filtered by filters.
std::vector<uint8_t> RandomPng(TPngShape shape, const std::vector<int>& filters, uint32_t seed,
                               bool translucent = false,
                               const std::vector<std::vector<uint8_t>>& before = {},
                               const std::vector<std::vector<uint8_t>>& after = {},
                               size_t chunkBytes = 1 << 20, size_t extra = 0) {
    const int channels = shape.colourType == 6 ? 4 : shape.colourType == 2 ? 3 : 1;
    const std::vector<uint8_t> pixels =
        Pixels(shape.width, shape.height, channels, seed, translucent);
    return Png(shape, Stream(pixels, shape.width * channels, channels, filters, extra), before,
               after, chunkBytes);
}

const std::vector<int> EveryFilter = {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 2, 4};

struct TDirectCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    bool direct; // read without the decoder; otherwise only that is checked
};

void PrintTo(const TDirectCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectPng : public ::testing::TestWithParam<TDirectCase> {};

// A DIB, or the message of the refusal.
struct TOutcome {
    TImageDib dib;
    std::string refusal;
};

TOutcome Outcome(const std::function<TImageDib()>& read) {
    TOutcome o;
    try {
        o.dib = read();
    } catch (const EInvalidGraphic& e) {
        o.refusal = e.Message();
    }
    return o;
}

TEST_P(DirectPng, GivesTheDecodersDibByteForByte) {
    const TDirectCase& c = GetParam();
    const std::vector<uint8_t> png = c.make();
    ASSERT_FALSE(png.empty());
    TImageDib rows;
    ASSERT_EQ(ReadDirectly(png, rows), c.direct);
    if (!c.direct) {
        return; // the reader's road to the decoder is as it was
    }
    const TOutcome read = Outcome([&] { return ReadImage(png.data(), png.size(), "frame.png"); });
    const TOutcome decoded = Outcome([&] { return DecoderDib(png); });
    EXPECT_EQ(read.refusal, decoded.refusal);
    EXPECT_EQ(read.dib.BitCount, decoded.dib.BitCount);
    EXPECT_EQ(read.dib.Width, decoded.dib.Width);
    EXPECT_EQ(read.dib.Height, decoded.dib.Height);
    EXPECT_EQ(read.dib.Info, decoded.dib.Info);
    EXPECT_TRUE(read.dib.Bits == decoded.dib.Bits) << "the pixels differ";
}

const TPngShape Rgb(uint32_t w, uint32_t h) {
    return {w, h, 8, 2, 0};
}
const TPngShape Rgba(uint32_t w, uint32_t h) {
    return {w, h, 8, 6, 0};
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) {
    return b;
}

const TDirectCase DirectCases[] = {
    {"Rgb1x1", [] { return RandomPng(Rgb(1, 1), {0}, 1); }, true},
    {"Rgb1x12EveryFilter", [] { return RandomPng(Rgb(1, 12), EveryFilter, 2); }, true},
    {"Rgb5x12EveryFilter", [] { return RandomPng(Rgb(5, 12), EveryFilter, 3); }, true},
    {"Rgb6x12EveryFilter", [] { return RandomPng(Rgb(6, 12), EveryFilter, 4); }, true},
    {"Rgb33x24EveryFilter", [] { return RandomPng(Rgb(33, 24), EveryFilter, 5); }, true},
    {"Rgb640x48Paeth", [] { return RandomPng(Rgb(640, 48), {4}, 6); }, true},
    {"Rgba1x1Opaque", [] { return RandomPng(Rgba(1, 1), {0}, 7); }, true},
    {"Rgba7x12OpaqueEveryFilter", [] { return RandomPng(Rgba(7, 12), EveryFilter, 8); }, true},
    {"Rgba33x24TranslucentEveryFilter",
     [] { return RandomPng(Rgba(33, 24), EveryFilter, 9, true); }, true},
    {"Rgba3x5Translucent",
     [] {
         return RandomPng(Rgba(3, 5), {1, 3}, 10, true);
     },
     true},
    {"EncodedByLibavcodec",
     [] { return EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(37, 19, 1)); }, true},
    {"EncodedByLibavcodecWithMixedFilters",
     [] {
         return EncodeImage("png", AV_PIX_FMT_RGBA, MakeRgba(37, 19, 2, true), "image2pipe",
                            {"pred=mixed"});
     },
     true},
    {"DataInOneByteChunks", [] { return RandomPng(Rgb(9, 9), EveryFilter, 11, false, {}, {}, 1); },
     true},
    {"HarmlessChunksAround",
     [] {
         std::vector<uint8_t> phys(9, 0);
         return RandomPng(
             Rgb(9, 9), EveryFilter, 12, false,
             {PngChunk("tEXt", Bytes({'a', 0, 'b'})), PngChunk("pHYs", phys),
              PngChunk("gAMA", Bytes({0, 0, 0xB1, 0x8F})),
              PngChunk("cHRM", std::vector<uint8_t>(32, 1)), PngChunk("sRGB", Bytes({0})),
              PngChunk("bKGD", Bytes({0, 0, 0, 0, 0, 0}))},
             {PngChunk("tEXt", Bytes({'c', 0})), PngChunk("tIME", std::vector<uint8_t>(7, 1))});
     },
     true},
    {"DataBeyondTheRows",
     [] { return RandomPng(Rgb(9, 9), {2}, 13, false, {}, {}, 1 << 20, 5000); }, true},
    {"DataAfterTheStreamsEnd",
     [] {
         std::vector<uint8_t> png = RandomPng(Rgb(9, 9), {1}, 14);
         const std::vector<uint8_t> more = PngChunk("IDAT", Bytes({1, 2, 3, 4}));
         png.insert(png.end() - 12, more.begin(), more.end()); // before IEND
         return png;
     },
     true},
    // Left to the decoder.
    {"Grey",
     [] {
         return RandomPng({9, 9, 8, 0, 0}, EveryFilter, 15);
     },
     false},
    {"RgbInterlaced",
     [] {
         return RandomPng({9, 9, 8, 2, 1}, {0}, 16);
     },
     false},
    {"RgbWithTransparentColour",
     [] {
         return RandomPng(Rgb(9, 9), {0}, 17, false, {PngChunk("tRNS", Bytes({0, 1, 0, 2, 0, 3}))});
     },
     false},
    {"RgbWithASuggestedPalette",
     [] {
         return RandomPng(Rgb(9, 9), {0}, 18, false, {PngChunk("PLTE", Bytes({1, 2, 3}))});
     },
     false},
    {"UnknownChunk",
     [] { return RandomPng(Rgb(9, 9), {0}, 19, false, {PngChunk("abCd", Bytes({1}))}); }, false},
    {"ShortGamma",
     [] { return RandomPng(Rgb(9, 9), {0}, 20, false, {PngChunk("gAMA", Bytes({1}))}); }, false},
    {"PhysAfterTheData",
     [] {
         return RandomPng(Rgb(9, 9), {0}, 21, false, {},
                          {PngChunk("pHYs", std::vector<uint8_t>(9, 0))});
     },
     false},
    {"RowsMissing",
     [] {
         const std::vector<uint8_t> pixels = Pixels(9, 5, 3, 22);
         return Png(Rgb(9, 9), Stream(pixels, 27, 3, {0}));
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Pngs, DirectPng, ::testing::ValuesIn(DirectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A filter PNG does not have is the decoder's to judge.
TEST(DirectPngRefusal, AnUnknownFilterIsLeftToTheDecoder) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < 4; ++y) {
        raw.push_back(y == 2 ? 5 : 0);
        raw.insert(raw.end(), 12, uint8_t(y));
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    compress2(z.data(), &size, raw.data(), uLong(raw.size()), 6);
    z.resize(size);
    TImageDib dib;
    EXPECT_FALSE(ReadDirectly(Png(Rgb(4, 4), z), dib));
}

// One reader's DIB and scratch from frame to frame, through sizes and kinds and the decoder's
// road between: each frame is what a fresh reader gives.
TEST(DirectPngReuse, EachFrameIsItsOwnWhateverCameBefore) {
    TTempDir dir;
    const std::vector<std::vector<uint8_t>> frames = {
        RandomPng(Rgb(33, 24), EveryFilter, 30),
        RandomPng(Rgba(5, 3), EveryFilter, 31, true),
        EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, MakeRgba(48, 32, 3)),
        RandomPng(Rgb(1, 1), {0}, 32),
        RandomPng({9, 9, 8, 0, 0}, EveryFilter, 33),
        RandomPng(Rgba(40, 30), EveryFilter, 34),
        RandomPng(Rgb(64, 2), {4}, 35),
        RandomPng(Rgb(33, 24), EveryFilter, 36),
    };
    TImageDib dib;
    std::vector<uint8_t> scratch;
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string path = dir.File("f" + std::to_string(i) + ".img");
        WriteBytes(path, frames[i]);
        ReadImageFile(path, dib, scratch);
        const TImageDib fresh = ReadImageFile(path);
        EXPECT_EQ(dib.Info, fresh.Info) << "frame " << i;
        EXPECT_TRUE(dib.Bits == fresh.Bits) << "frame " << i;
        EXPECT_EQ(dib.BitCount, fresh.BitCount) << "frame " << i;
    }
}

// The steps' sums against zlib's for lengths about every boundary: a step, a run before the
// sums are reduced, and bytes of 0xFF, the largest sums.
TEST(Adler32Steps, IsZlibsChecksum) {
    uint32_t seed = 99;
    std::vector<uint8_t> random(3 << 20);
    for (uint8_t& b : random) {
        b = uint8_t(Next(seed));
    }
    const std::vector<uint8_t> full(3 << 20, 0xFF);
    for (const std::vector<uint8_t>* data :
         std::vector<const std::vector<uint8_t>*>{&random, &full}) {
        for (size_t n :
             {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{5551}, size_t{5552},
              size_t{5553}, size_t{5552 * 2 + 16}, size_t{65536 + 7}, data->size()}) {
            const uint32_t want = uint32_t(adler32(1, data->data(), uInt(n)));
            EXPECT_EQ(Adler32(1, data->data(), n), want) << n << " bytes";
            // In pieces of odd sizes, as the rows come.
            uint32_t pieces = 1;
            for (size_t at = 0; at < n; at += 5761) {
                pieces = Adler32(pieces, data->data() + at, std::min<size_t>(5761, n - at));
            }
            EXPECT_EQ(pieces, want) << n << " bytes in pieces";
        }
    }
}

} // namespace
