/*
 * Checks the image reader by turning pictures into files, reading them back as DIBs and comparing
 * header and pixels. Most generated pictures are encoded in memory, written to the fixture's
 * temporary directory and read with ReadImageFile; DibPixel and BgrOf then undo the DIB's row
 * order, padding and palette so that the result can be held against the picture made, a separate
 * decode or a reference image. A corpus of BMP files goes through the same comparison. The last
 * part feeds in damaged, empty, oversized or absent files and checks the exact refusal message or
 * the exception type.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Refusal.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "image/ImageReader.h"
#include "support/BmpSuite.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"

extern "C" {
#include <libavutil/crc.h>
}

namespace {

// One pixel of a DIB made by the reader, as B, G, R, A (A 255 below 32 bits); (x, y) from the
// top-left.
std::array<uint8_t, 4> DibPixel(const TImageDib& dib, int x, int y) {
    // DIB rows are padded to a multiple of four bytes: 37 pixels of 24 bits take 888 bits, and
    // (888 + 31) / 32 * 4 gives 112 bytes for 111 bytes of pixels.
    const size_t rowBytes = (size_t(dib.Width) * dib.BitCount + 31) / 32 * 4;
    // Rows are stored bottom-up, so y = 0 is the last row in Bits. Neither x nor y is checked, so
    // callers must stay within Width and Height.
    const uint8_t* row = dib.Bits.data() + rowBytes * size_t(dib.Height - 1 - y);
    if (dib.BitCount == 8) {
        // The palette follows the 40-byte header with four bytes an entry. The fourth is not
        // alpha, which is why 255 is returned in its place.
        const uint8_t* entry = dib.Info.data() + 40 + 4 * row[x];
        return {entry[0], entry[1], entry[2], 255};
    }
    const uint8_t* p = row + size_t(x) * (dib.BitCount / 8);
    return {p[0], p[1], p[2], dib.BitCount == 32 ? p[3] : uint8_t(255)};
}

// Flattens the DIB to top-down B, G, R without row padding. Alpha is dropped, so comparisons made
// through this function say nothing about it.
TPicture BgrOf(const TImageDib& dib) {
    TPicture p;
    p.width = dib.Width;
    p.height = dib.Height;
    for (int y = 0; y < dib.Height; ++y) {
        for (int x = 0; x < dib.Width; ++x) {
            const auto px = DibPixel(dib, x, y);
            p.bgr.insert(p.bgr.end(), px.begin(), px.begin() + 3);
        }
    }
    return p;
}

// Checks that the header agrees with the DIB's own fields and with the size of its data. The
// ASSERT leaves only this function, so a caller goes on after a failure here.
void ExpectStandardHeader(const TImageDib& dib) {
    ASSERT_GE(dib.Info.size(), 40u);
    EXPECT_EQ(LE32At(dib.Info, 0), 40u);
    EXPECT_EQ(int32_t(LE32At(dib.Info, 4)), dib.Width);
    EXPECT_EQ(int32_t(LE32At(dib.Info, 8)), dib.Height) << "bottom-up";
    EXPECT_EQ(LE16At(dib.Info, 12), 1u);
    EXPECT_EQ(static_cast<int>(LE16At(dib.Info, 14)), dib.BitCount);
    EXPECT_EQ(LE32At(dib.Info, 16), 0u) << "BI_RGB";
    const size_t rowBytes = (size_t(dib.Width) * dib.BitCount + 31) / 32 * 4;
    EXPECT_EQ(dib.Bits.size(), rowBytes * dib.Height);
    EXPECT_EQ(LE32At(dib.Info, 20), dib.Bits.size());
    if (dib.BitCount == 8) {
        // The palette is expected at its full 256 entries, however few colours the picture uses:
        // 256 * 4 = 1024 bytes after the header.
        EXPECT_EQ(LE32At(dib.Info, 32), 256u);
        EXPECT_EQ(dib.Info.size(), 40u + 1024u);
    } else {
        EXPECT_EQ(dib.Info.size(), 40u);
    }
}

struct TKindCase {
    const char* name;
    const char* encoder;
    AVPixelFormat format;
    const char* muxer;
    // Encoder options as name=value, such as lossless=1.
    std::vector<std::string> options;
    bool alpha;       // the picture made has an alpha channel
    int colours;      // at most this many colours (0: any)
    bool grey;        // a grey picture
    const char* kind; // what the probe calls it
    int bitCount;     // of the DIB
    int tolerance;    // -1: exact against the picture made, alpha included; else against the
                      // image decoded on its own, within this many levels
};

// Found by gtest through the parameter's type, so that a failing case is shown by its name.
void PrintTo(const TKindCase& c, std::ostream* os) {
    *os << c.name;
}

// Copies green into blue and red and leaves alpha as it is. With all three equal, a grey format
// can store the picture without a colour conversion changing it.
TRgba Greyed(TRgba p) {
    for (size_t i = 0; i < p.bgra.size(); i += 4) {
        p.bgra[i] = p.bgra[i + 1] = p.bgra[i + 2] = p.bgra[i + 1];
    }
    return p;
}

class ImageKinds : public ::testing::TestWithParam<TKindCase> {
protected:
    TTempDir dir;
};

TEST_P(ImageKinds, DecodeIntoTheStandardDibOfTheirLayout) {
    const TKindCase& c = GetParam();
    // The odd width makes row padding matter: 37 pixels take 111 of 112 bytes at 24 bits and 37 of
    // 40 at 8 bits. At 32 bits there is none.
    TRgba picture = MakeRgba(37, 23, 4, c.alpha, c.colours);
    if (c.grey) {
        picture = Greyed(picture);
    }
    const std::vector<uint8_t> file = EncodeImage(c.encoder, c.format, picture, c.muxer, c.options);
    if (file.empty()) {
        GTEST_SKIP() << "this FFmpeg cannot write " << c.name;
    }
    // A misleading name: the kind comes from the content.
    const std::string path = dir.File(std::string("frame.") + (c.kind[0] == 'p' ? "jpg" : "png"));
    WriteBytes(path, file);
    EXPECT_EQ(ProbeImageKind(file.data(), file.size()), c.kind);
    EXPECT_TRUE(IsImageFile(path));

    const TImageDib dib = ReadImageFile(path);
    // The pixel loops below index by 37 and 23 without bounds checks, so a wrong size has to end
    // the test here.
    ASSERT_EQ(dib.Width, 37);
    ASSERT_EQ(dib.Height, 23);
    EXPECT_EQ(dib.BitCount, c.bitCount);
    ExpectStandardHeader(dib);
    // The exact comparison covers alpha as well. DibPixel reports 255 for layouts without it, so
    // the picture made must hold 255 there too.
    if (c.tolerance < 0) {
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 37; ++x) {
                // The picture made is top-down and unpadded: pixel (2, 1) starts at (1 * 37 + 2) *
                // 4 = 156.
                const uint8_t* want = &picture.bgra[(size_t(y) * 37 + x) * 4];
                const auto got = DibPixel(dib, x, y);
                ASSERT_EQ(std::vector<uint8_t>(got.begin(), got.end()),
                          std::vector<uint8_t>(want, want + 4))
                    << "at " << x << ", " << y;
            }
        }
    } else {
        const TDecodedImage own = DecodeImageFile(path);
        ASSERT_EQ(own.error, "");
        EXPECT_LE(MaxDifference(BgrOf(dib), own.picture), c.tolerance);
    }
}

// Palette rows limit the number of colours so that the picture fits a palette without loss and can
// be compared exactly. Grey with alpha expects 32 bits, since an 8-bit DIB has no place for alpha.
// Pbm has tolerance 0 instead of -1: one bit a pixel cannot hold the grey picture made, so it must
// match the separate decode exactly.
const TKindCase KindCases[] = {
    {"PngRgb", "png", AV_PIX_FMT_RGB24, "image2pipe", {}, false, 0, false, "png", 24, -1},
    {"PngRgba", "png", AV_PIX_FMT_RGBA, "image2pipe", {}, true, 0, false, "png", 32, -1},
    {"PngPalette", "png", AV_PIX_FMT_PAL8, "image2pipe", {}, false, 40, false, "png", 8, -1},
    {"PngGrey", "png", AV_PIX_FMT_GRAY8, "image2pipe", {}, false, 0, true, "png", 8, -1},
    {"PngGreyAlpha", "png", AV_PIX_FMT_YA8, "image2pipe", {}, true, 0, true, "png", 32, 1},
    {"Png16Bit", "png", AV_PIX_FMT_RGB48BE, "image2pipe", {}, false, 0, false, "png", 24, 1},
    {"PngGrey16", "png", AV_PIX_FMT_GRAY16BE, "image2pipe", {}, false, 0, true, "png", 8, 1},
    {"PngRgba16", "png", AV_PIX_FMT_RGBA64BE, "image2pipe", {}, true, 0, false, "png", 32, 1},
    {"Jpeg420", "mjpeg", AV_PIX_FMT_YUVJ420P, "image2pipe", {}, false, 0, false, "jpeg", 24, 1},
    {"Jpeg444", "mjpeg", AV_PIX_FMT_YUVJ444P, "image2pipe", {}, false, 0, false, "jpeg", 24, 1},
    {"TiffRgb", "tiff", AV_PIX_FMT_RGB24, "image2pipe", {}, false, 0, false, "tiff", 24, -1},
    {"TiffRgba", "tiff", AV_PIX_FMT_RGBA, "image2pipe", {}, true, 0, false, "tiff", 32, -1},
    {"TiffPalette", "tiff", AV_PIX_FMT_PAL8, "image2pipe", {}, false, 16, false, "tiff", 8, -1},
    {"WebpLossless",
     "libwebp",
     AV_PIX_FMT_BGRA,
     "image2pipe",
     {"lossless=1"},
     false,
     0,
     false,
     "webp",
     24,
     -1},
    {"WebpLossy", "libwebp", AV_PIX_FMT_YUV420P, "image2pipe", {}, false, 0, false, "webp", 24, 1},
    {"Gif", "gif", AV_PIX_FMT_PAL8, "gif", {}, false, 60, false, "gif", 8, -1},
    {"TgaRgb", "targa", AV_PIX_FMT_BGR24, "image2pipe", {}, false, 0, false, "tga", 24, -1},
    {"TgaRgba", "targa", AV_PIX_FMT_BGRA, "image2pipe", {}, true, 0, false, "tga", 32, -1},
    {"TgaPalette", "targa", AV_PIX_FMT_PAL8, "image2pipe", {}, false, 30, false, "tga", 8, -1},
    {"Ppm", "ppm", AV_PIX_FMT_RGB24, "image2pipe", {}, false, 0, false, "ppm", 24, -1},
    {"Pgm", "pgm", AV_PIX_FMT_GRAY8, "image2pipe", {}, false, 0, true, "pgm", 8, -1},
    {"Pam", "pam", AV_PIX_FMT_RGBA, "image2pipe", {}, true, 0, false, "pam", 32, -1},
    {"Pbm", "pbm", AV_PIX_FMT_MONOWHITE, "image2pipe", {}, false, 0, true, "pbm", 8, 0},
    {"Qoi", "qoi", AV_PIX_FMT_RGBA, "image2pipe", {}, true, 0, false, "qoi", 32, -1},
    {"Bmp", "bmp", AV_PIX_FMT_BGR24, "image2pipe", {}, false, 0, false, "bmp", 24, -1},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ImageKinds, ::testing::ValuesIn(KindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One-bit pictures of every width up to two bytes a row: libswscale unpacks eight pixels at a
// time, past the end of a row, which must land nowhere but in room of the reader's own.
class OneBitWidths : public ::testing::TestWithParam<int> {
protected:
    TTempDir dir;
};

TEST_P(OneBitWidths, ReadAsLibavcodecDecodesThem) {
    const int width = GetParam();
    const std::vector<uint8_t> file =
        EncodeImage("pbm", AV_PIX_FMT_MONOWHITE, MakeRgba(width, 5, width));
    ASSERT_FALSE(file.empty());
    const std::string path = dir.File("bits.pbm");
    WriteBytes(path, file);
    const TImageDib dib = ReadImageFile(path);
    ExpectStandardHeader(dib);
    const TDecodedImage own = DecodeImageFile(path);
    ASSERT_EQ(own.error, "");
    EXPECT_EQ(MaxDifference(BgrOf(dib), own.picture), 0);
}

// Range leaves out its end, so the widths are 1 to 17: 8 and 16 fill their bytes exactly, while 9
// and 17 put a single pixel into a further byte.
INSTANTIATE_TEST_SUITE_P(Widths, OneBitWidths, ::testing::Range(1, 18));

// ---- the BMP corpus ----

class GoodBitmaps : public ::testing::TestWithParam<std::string> {};

// The file's reference image.
TPicture Expected(const std::string& file) {
    // Only the first reference listed is used. The check below is an EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    const std::vector<std::string> references = References(file);
    const TDecodedImage reference =
        references.empty() ? TDecodedImage{} : DecodeImageFile((Suite() / references[0]).string());
    EXPECT_EQ(reference.error, "") << file;
    return reference.picture;
}

// Exactly as libavcodec decodes the file on its own, or as its reference shows it: channels
// narrower than 8 bits are widened rounded to nearest, as the references do, where libswscale
// repeats their top bits; and libavcodec knows no masks but the usual ones.
void ExpectDecodedOrReference(const TPicture& picture, const std::string& file) {
    const TDecodedImage own = DecodeImageFile((Suite() / file).string());
    // A failed or differing decode is no failure yet; it only sends the picture on to the
    // reference, which it must then match exactly.
    if (own.error.empty() && MaxDifference(picture, own.picture) == 0) {
        return;
    }
    EXPECT_EQ(MaxDifference(picture, Expected(file)), 0) << file;
}

// An exception from the reader fails the test, so files under g/ may not be refused here, unlike
// in the pass over the whole corpus further down.
TEST_P(GoodBitmaps, DecodeAsLibavcodecDecodesThemOnItsOwn) {
    const TImageDib dib = ReadImageFile((Suite() / GetParam()).string());
    ExpectStandardHeader(dib);
    ExpectDecodedOrReference(BgrOf(dib), GetParam());
}

// Channels of any width and place. The references round channels wider or narrower than 8 bits
// their own way, hence one level.
class MaskedBitmaps : public ::testing::TestWithParam<std::string> {};

TEST_P(MaskedBitmaps, LookLikeTheirReference) {
    const TImageDib dib = ReadImageFile((Suite() / GetParam()).string());
    EXPECT_LE(MaxDifference(BgrOf(dib), Expected(GetParam())), 1);
}

// Listed by name because GoodFiles takes only the g/ directory.
INSTANTIATE_TEST_SUITE_P(Corpus, MaskedBitmaps,
                         ::testing::Values("q/rgb16-231.bmp", "q/rgb16-3103.bmp",
                                           "q/rgb32-111110.bmp", "q/rgba32-61754.bmp",
                                           "q/rgb32-7187.bmp"));

std::vector<std::string> GoodFiles() {
    std::vector<std::string> good;
    for (const std::string& f : CorpusFiles()) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (f.rfind("g/", 0) == 0) {
            good.push_back(f);
        }
    }
    return good;
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoodBitmaps, ::testing::ValuesIn(GoodFiles()),
                         [](const auto& info) {
                             // Cuts the leading g/ and the trailing .bmp: g/pal8v5.bmp has 12
                             // characters, so 6 are taken from position 2, giving pal8v5. Test
                             // names may hold only letters, digits and underscores and must be
                             // unique, so two files may not differ in punctuation alone.
                             std::string n = info.param.substr(2, info.param.size() - 6);
                             for (char& ch : n) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return n;
                         });

// GoodBitmaps gets one test for each file listed, so a shortened list would merely run fewer
// tests; this lower bound makes it a failure.
TEST(Corpus, IsThere) {
    EXPECT_GE(GoodFiles().size(), 20u);
}

// Either outcome is accepted, but a DIB that is returned must have a consistent header, and a
// refusal must be an EInvalidGraphic whose message begins with the path. Any other exception ends
// the test as a failure.
TEST(Corpus, EveryFileIsReadOrRefusedWithAMessageNamingIt) {
    for (const std::string& f : CorpusFiles()) {
        const std::string path = (Suite() / f).string();
        try {
            const TImageDib dib = ReadImageFile(path);
            ExpectStandardHeader(dib);
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message().rfind(path, 0), 0u) << e.Message();
        }
    }
}

TEST(Corpus, TheV5PaletteBitmapKeepsItsColourTable) {
    // Its colour table follows a 124-byte header, not the 40 bytes a plain bitmap has.
    const TImageDib v5 = ReadImageFile((Suite() / "g/pal8v5.bmp").string());
    const TImageDib plain = ReadImageFile((Suite() / "g/pal8.bmp").string());
    EXPECT_EQ(v5.BitCount, 8);
    // Taking the table from offset 40 would read header bytes as colours, and the two pictures
    // would differ.
    EXPECT_EQ(BgrOf(v5).bgr, BgrOf(plain).bgr);
}

// Masks change how channels are stored, not the colours, so the pixels must be identical to those
// of the plain file.
TEST(Corpus, BitfieldsBitmapsDecodeAsThePlainOnes) {
    const TPicture plain = BgrOf(ReadImageFile((Suite() / "g/rgb32.bmp").string()));
    for (const char* f : {"g/rgb32bf.bmp", "g/rgb32bfdef.bmp"}) {
        EXPECT_EQ(BgrOf(ReadImageFile((Suite() / f).string())).bgr, plain.bgr) << f;
    }
}

// ---- bad input ----

class BadImages : public ::testing::Test {
protected:
    // Returns the full path because the expected refusal messages begin with it.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    static std::string MessageOf(const std::string& path) { return RefusalOf(path); }
    TTempDir dir;
};

std::vector<uint8_t> Png(int w = 40, int h = 30) {
    return EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(w, h, 1));
}

// Sets a PNG's IHDR size and mends its CRC, so only the size is wrong.
void SetPngSize(std::vector<uint8_t>& png, uint32_t w, uint32_t h) {
    // IHDR's data starts at byte 16, after the 8-byte signature, the length and the type. Width
    // and height are big-endian: 40000 is stored as 00 00 9C 40.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(w >> (24 - 8 * i));
        png[20 + i] = uint8_t(h >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and its 13 data bytes, 17 in all from byte 12. PNG starts from
    // all ones and inverts the result, which av_crc leaves to its caller. With a stale CRC the
    // file could be refused for that and not for its size.
    const uint32_t crc = ~av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), ~0u, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    }
}

TEST_F(BadImages, TextNamedAsAPngIsNoImage) {
    const std::string path = Write("notes.png", {'h', 'e', 'l', 'l', 'o', '\n'});
    EXPECT_FALSE(IsImageFile(path));
    EXPECT_EQ(MessageOf(path), path + " is not an image file this program can read");
}

TEST_F(BadImages, AnEmptyFileIsNoImage) {
    // No bytes at all must give the same answer as foreign content, not an error about opening the
    // file.
    const std::string path = Write("empty.png", {});
    EXPECT_FALSE(IsImageFile(path));
    EXPECT_EQ(MessageOf(path), path + " is not an image file this program can read");
}

TEST_F(BadImages, ATruncatedPngIsDamaged) {
    std::vector<uint8_t> png = Png(200, 150);
    // Half the file still holds the signature and IHDR, so IsImageFile recognises it; only reading
    // the picture finds the data short.
    png.resize(png.size() / 2);
    const std::string path = Write("cut.png", png);
    EXPECT_TRUE(IsImageFile(path)) << "it looks like one";
    EXPECT_EQ(MessageOf(path), path + " is a damaged or incomplete PNG image");
}

TEST_F(BadImages, AJpegWithABrokenScanIsDamaged) {
    std::vector<uint8_t> jpeg = EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, MakeRgba(160, 120, 2));
    ASSERT_GT(jpeg.size(), 600u);
    // Markers in the middle of the entropy-coded data: the scan breaks off.
    size_t sos = 0;
    // Runs on to the last start-of-scan marker instead of stopping at the first.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            sos = i;
        }
    }
    ASSERT_GT(sos, 0u);
    // Starting 40 bytes on leaves the marker and its scan header intact, so the damage falls in
    // the coded data. FF D0 to FF D7 are restart markers, which JPEG numbers upwards; as i grows
    // by 7, i % 8 falls by one, so they come in the wrong order, such as D3, D2, D1.
    for (size_t i = sos + 40; i < jpeg.size() - 2; i += 7) {
        jpeg[i] = 0xFF;
        jpeg[i + 1] = 0xD0 + (i % 8);
    }
    const std::string path = Write("broken.jpg", jpeg);
    EXPECT_EQ(MessageOf(path), path + " is a damaged or incomplete JPEG image");
}

TEST_F(BadImages, AGifOfNoFramesHoldsNoPicture) {
    // Header, a 4 x 4 logical screen without colour table, the trailer.
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0, 0x3B};
    // The kind is recognised and the declared size is small, so the refusal has to come from the
    // missing frame and is worded differently from damage.
    const std::string path = Write("empty.gif", gif);
    EXPECT_EQ(MessageOf(path), path + " holds no picture");
}

struct TLargeCase {
    const char* name;
    uint32_t width;
    uint32_t height;
};

// Takes WithParamInterface and not TestWithParam, because BadImages already derives from
// ::testing::Test and a second such base would be ambiguous.
class TooLarge : public BadImages, public ::testing::WithParamInterface<TLargeCase> {};

TEST_P(TooLarge, IsRefusedBeforeItsPixelsAreAllocated) {
    const TLargeCase c = GetParam();
    // The data remains that of a 40 x 30 picture. The expected message carries the declared size,
    // so it has to come from the header and not from failed decoding.
    std::vector<uint8_t> png = Png();
    SetPngSize(png, c.width, c.height);
    const std::string path = Write("large.png", png);
    EXPECT_EQ(MessageOf(path), FrameTooLargeText(path, c.width, c.height));
}

// Wide and Tall have only 320000 and 262144 pixels, so one long side must be enough for refusal.
// JustOver keeps both sides moderate and passes 16384 x 8192 = 134217728 pixels by a single row.
INSTANTIATE_TEST_SUITE_P(Sizes, TooLarge,
                         ::testing::Values(TLargeCase{"Square", 16000, 16000},
                                           TLargeCase{"Wide", 40000, 8},
                                           TLargeCase{"Tall", 8, 32768},
                                           TLargeCase{"JustOver", 16384, 8193}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadImages, TheLargestFramesStillRead) {
    // One less than the 32768 that the Tall case has refused.
    std::vector<uint8_t> png = Png(32767, 2);
    const std::string path = Write("wide.png", png);
    EXPECT_EQ(ReadImageFile(path).Width, 32767);
    // Asks the limit directly, since a real 24-bit picture of this size would take 402653184
    // bytes.
    EXPECT_TRUE(FrameSizeAllowed(16384, 8192));
    EXPECT_FALSE(FrameSizeAllowed(16384, 8193));
}

TEST_F(BadImages, AGifDeclaringAHugeScreenIsRefusedFromItsHeader) {
    std::vector<uint8_t> gif =
        EncodeImage("gif", AV_PIX_FMT_PAL8, MakeRgba(8, 8, 1, false, 4), "gif");
    ASSERT_GT(gif.size(), 13u);
    // The logical screen's width is stored low byte first, so 40 9C is 0x9C40. The frame inside is
    // still 8 x 8; the screen size alone must bring the refusal.
    gif[6] = 0x40; // 40000 wide
    gif[7] = 0x9C;
    const std::string path = Write("huge.gif", gif);
    EXPECT_EQ(MessageOf(path), FrameTooLargeText(path, 40000, 8));
}

// A file that cannot be opened is kept apart from one that is no image: even IsImageFile throws
// instead of returning false. A directory given as the path counts as unopenable too.
TEST_F(BadImages, AMissingFileCannotBeOpened) {
    EXPECT_THROW(ReadImageFile(dir.File("none.png")), EFOpenError);
    EXPECT_THROW(IsImageFile(dir.File("none.png")), EFOpenError);
    EXPECT_THROW(ReadImageFile(dir.Path()), EFOpenError);
}

} // namespace
