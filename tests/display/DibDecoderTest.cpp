/*
 * Builds device-independent bitmaps in memory from pictures whose pixels are known, decodes them
 * and compares the result with what the encoding should have kept. Tables of cases drive the
 * suites for depths, RLE escapes, refusals, truncated blocks, hard colour edges and rows read in
 * place. Several suites go through DecodeToPicture, which uses a fresh decoder per call. Other
 * tests keep one TDibDecoder alive to follow its state: Decode or View sets the picture, ConvertTo
 * and ConvertRect read from it, and a refusal or Release leaves it null. DecodeTo decodes and
 * converts in one call, into a frame the test allocates and frees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "DibFixtures.h"
#include "display/DibDecoder.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Two colours fill the table of a 1-bit DIB exactly. Neither is pure black or white, so a decoder
// that ignored the table and painted bits as black and white would show.
const std::vector<std::uint32_t> Two = {0x102030, 0xF0E0D0};
// Sixteen distinct colours, which is the full table of a 4-bit DIB; the case with 11 colours used
// takes the first 11 of them.
const std::vector<std::uint32_t> Sixteen = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// Makes n distinct 24-bit colours. The multiplier is odd, so the products do not repeat modulo
// 2^24, and the offset keeps the first colour from being black: index 0 gives 0x010203 and index 1
// gives 0x0C1F42.
std::vector<std::uint32_t> Many(int n) {
    std::vector<std::uint32_t> c;
    for (int i = 0; i < n; ++i) {
        c.push_back(static_cast<std::uint32_t>(i * 0x0B1D3F + 0x010203) & 0xFFFFFF);
    }
    return c;
}

// ---- every depth and compression decodes to the picture it was made from ----

struct DepthCase {
    // Shown by PrintTo and, with its punctuation and spaces replaced, used as the test's name, so
    // it has to stay unique within the suite after that replacement.
    std::string name;
    int width, height;
    // Encodes the picture as a DIB of the depth, row order and compression under test.
    std::function<TDibBlocks(const TPicture&)> make;
    std::function<TPicture(const TPicture&)> expect; // how the picture looks after the trip
    // Palette handed to Pattern. For the indexed cases it must not hold more colours than the
    // depth can index, or IndexedDib throws.
    std::vector<std::uint32_t> colours;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to live in the namespace
// of the type. Without it a failing case would be printed as raw bytes.
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

// The expectation for depths that keep all 8 bits of each channel; the 16-bit cases use Quantised
// in its place.
TPicture Same(const TPicture& p) {
    return p;
}

class DecodesEveryDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DecodesEveryDepth, ToThePictureItWasMadeFrom) {
    // The same source picture goes two ways: through make and the decoder, and through expect
    // alone. The two results must agree, so expect carries the whole loss that the format is
    // allowed to cause.
    const DepthCase& c = GetParam();
    const TPicture pic = Pattern(c.width, c.height, c.colours);
    TPicture decoded;
    ASSERT_EQ(DecodeToPicture(c.make(pic), decoded), TDibStatus::Ok);
    // Difference gives an empty string for equal pictures, so comparing with "" makes a failure
    // print the first wrong pixel rather than two dumps.
    EXPECT_EQ(Difference(c.expect(pic), decoded), "");
}

// Widths 1, odd and not a multiple of 8 pixels, so row padding and partial bytes show.
INSTANTIATE_TEST_SUITE_P(
    Dib, DecodesEveryDepth,
    ::testing::Values(
        DepthCase{"1 bit", 13, 5, [](const TPicture& p) { return IndexedDib(p, 1); }, Same, Two},
        DepthCase{"1 bit top-down", 9, 4, [](const TPicture& p) { return IndexedDib(p, 1, true); },
                  Same, Two},
        DepthCase{"4 bits", 7, 5, [](const TPicture& p) { return IndexedDib(p, 4); }, Same,
                  Sixteen},
        DepthCase{"4 bits, colours used 11", 7, 5,
                  [](const TPicture& p) { return IndexedDib(p, 4, false, BI_RGB, 11); }, Same,
                  std::vector<std::uint32_t>(Sixteen.begin(), Sixteen.begin() + 11)},
        DepthCase{"8 bits", 5, 6, [](const TPicture& p) { return IndexedDib(p, 8); }, Same,
                  Many(29)},
        DepthCase{"8 bits top-down", 5, 6, [](const TPicture& p) { return IndexedDib(p, 8, true); },
                  Same, Many(29)},
        DepthCase{"8 bits 1x1", 1, 1, [](const TPicture& p) { return IndexedDib(p, 8); }, Same,
                  Many(1)},
        DepthCase{"RLE8", 31, 7, [](const TPicture& p) { return IndexedDib(p, 8, false, BI_RLE8); },
                  Same, Many(40)},
        DepthCase{"RLE4", 31, 7, [](const TPicture& p) { return IndexedDib(p, 4, false, BI_RLE4); },
                  Same, Sixteen},
        DepthCase{"16 bits 5-5-5", 7, 3, [](const TPicture& p) { return RgbDib(p, 16); },
                  [](const TPicture& p) { return Quantised(p, 5, 5, 5); }, Many(17)},
        DepthCase{"16 bits 5-6-5 bitfields", 7, 3,
                  [](const TPicture& p) { return RgbDib(p, 16, false, true); },
                  [](const TPicture& p) { return Quantised(p, 5, 6, 5); }, Many(17)},
        DepthCase{"16 bits top-down", 7, 3, [](const TPicture& p) { return RgbDib(p, 16, true); },
                  [](const TPicture& p) { return Quantised(p, 5, 5, 5); }, Many(17)},
        DepthCase{"24 bits", 5, 4, [](const TPicture& p) { return RgbDib(p, 24); }, Same, Many(23)},
        DepthCase{"24 bits top-down", 5, 4, [](const TPicture& p) { return RgbDib(p, 24, true); },
                  Same, Many(23)},
        DepthCase{"32 bits", 5, 4, [](const TPicture& p) { return RgbDib(p, 32); }, Same, Many(23)},
        DepthCase{"32 bits bitfields", 5, 4,
                  [](const TPicture& p) { return RgbDib(p, 32, false, true); }, Same, Many(23)},
        DepthCase{"32 bits top-down", 3, 4, [](const TPicture& p) { return RgbDib(p, 32, true); },
                  Same, Many(23)}),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores, so other characters are replaced:
        // "1 bit top-down" becomes "1_bit_top_down". The cast to unsigned char is needed because
        // isalnum is undefined for negative values other than EOF.
        std::string n;
        for (char ch : info.param.name) {
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return n;
    });

// ---- RLE escapes: end of line, delta (skipped pixels take colour index 0), absolute runs ----

struct RleCase {
    std::string name;
    // The bit count also selects the compression: 8 means BI_RLE8, and other values are taken as
    // BI_RLE4.
    int bitCount, width, height;
    // The raw compressed stream, written by hand so that it can hold escapes such as delta that
    // the fixtures' encoder does not produce.
    TBytes data;
    std::vector<std::vector<int>> rows; // expected indices, top row first
};

void PrintTo(const RleCase& c, std::ostream* os) {
    *os << c.name;
}

class RleEscapes : public ::testing::TestWithParam<RleCase> {};

// Decodes a handwritten stream and compares it with a picture assembled from the expected indices,
// so both the position and the colour of a pixel are covered.
TEST_P(RleEscapes, PlacePixelsWhereTheStreamSays) {
    const RleCase& c = GetParam();
    // Entry 0 is deliberately not black: pixels skipped by a delta or an early end of line must
    // get 0x0A0B0C from the table, which zero-filled memory would not give.
    const std::vector<std::uint32_t> palette = {0x0A0B0C, 0x110000, 0x002200,
                                                0x000033, 0x440044, 0x555500};
    TDibBlocks dib;
    // The last argument is the number of colours used and must equal the size of the palette
    // appended below. With 0 the header would promise a full table of 16 or 256 entries, and the
    // DIB would be refused for its colour table.
    dib.Info = InfoHeader(c.width, c.height, static_cast<std::uint16_t>(c.bitCount),
                          c.bitCount == 8 ? BI_RLE8 : BI_RLE4, 6);
    for (std::uint32_t col : palette) {
        AppendLE32(dib.Info, col);
    }
    dib.Bits = c.data;
    // Rows are listed top first and pushed in that order, which is how TPicture stores them,
    // although the stream itself starts with the bottom row.
    TPicture expected{c.width, c.height, {}};
    for (const auto& row : c.rows) {
        for (int i : row) {
            expected.Pixels.push_back(palette[static_cast<std::size_t>(i)]);
        }
    }
    TPicture decoded;
    ASSERT_EQ(DecodeToPicture(dib, decoded), TDibStatus::Ok);
    EXPECT_EQ(Difference(expected, decoded), "");
}

INSTANTIATE_TEST_SUITE_P(
    Dib, RleEscapes,
    ::testing::Values(
        RleCase{"RLE8",
                8,
                6,
                4,
                {3, 1, 0, 2, 2, 1, 1, 2, 0, 0, 0, 3, 3, 4, 5, 0, 0, 1},
                {{0, 0, 0, 0, 0, 0}, {3, 4, 5, 0, 0, 0}, {0, 0, 0, 0, 0, 2}, {1, 1, 1, 0, 0, 0}}},
        RleCase{"RLE4",
                4,
                6,
                2,
                {3, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 1},
                {{0, 0, 0, 0, 0, 0}, {1, 2, 1, 3, 4, 5}}}),
    [](const auto& info) { return info.param.name; });

// ---- what the decoder refuses, and why ----

struct RefusalCase {
    std::string name;
    // Changes a valid 8-bit DIB in place, or replaces it altogether when the case needs another
    // depth or compression.
    std::function<void(TDibBlocks&)> spoil;
    // May also be Ok: such cases mark the near side of a limit, for instance a table of exactly
    // the promised length.
    TDibStatus status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// The valid starting point of the refusal cases: 5 by 4 pixels in rows padded to 8 bytes, so 32
// pixel bytes, behind a 40-byte header and a full table of 256 entries, 1064 bytes together.
TDibBlocks Eight() {
    return IndexedDib(Pattern(5, 4, Many(9)), 8);
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// Asks three entry points about the same damaged DIB: the full decode, CheckDib, which is given
// the pixel block's size but not its bytes, and a decoder that already holds a picture. The
// answers must be consistent.
TEST_P(Refusals, GiveTheirStatusAndNoPicture) {
    const RefusalCase& c = GetParam();
    TDibBlocks dib = Eight();
    c.spoil(dib);
    TPicture decoded;
    EXPECT_EQ(DecodeToPicture(dib, decoded), c.status) << DibStatusText(c.status);
    EXPECT_EQ(CheckDib(dib.Info.data(), dib.Info.size(), dib.Bits.size()), c.status);

    TDibDecoder decoder;
    // A good DIB goes in first, so that a picture exists when the damaged one arrives. On a new
    // decoder, a null picture afterwards would not prove that the refusal dropped anything.
    ASSERT_EQ(decoder.Decode(Eight().Info.data(), Eight().Info.size(), Eight().Bits.data(),
                             Eight().Bits.size()),
              TDibStatus::Ok);
    decoder.Decode(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size());
    // Compares two truth values, so it works for both kinds of case: the picture is null exactly
    // when the expected status is something other than Ok.
    EXPECT_EQ(decoder.Picture() == nullptr, c.status != TDibStatus::Ok);
}

// A 16- or 32-bit BITFIELDS DIB with the given masks.
void Masks(TDibBlocks& d, int bits, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // RgbDib leaves the header at BI_RGB with nothing behind it, so the compression field is
    // patched and three masks are appended, giving 52 format bytes. The pixels keep their earlier
    // layout, which is enough here because these cases look at the status and not at colours.
    d = RgbDib(Pattern(5, 4, Many(9)), bits);
    SetLE32(d.Info, 16, BI_BITFIELDS);
    AppendLE32(d.Info, r);
    AppendLE32(d.Info, g);
    AppendLE32(d.Info, b);
}

// The offsets patched here are those InfoHeader writes: 0 header size, 4 width, 8 height, 12
// planes, 14 bit count, 16 compression, 32 colours used. A case should break one rule and leave
// the rest of the DIB valid, or the status could come from another check than the one it names.
INSTANTIATE_TEST_SUITE_P(
    Dib, Refusals,
    ::testing::Values(
        RefusalCase{"header39Bytes", [](TDibBlocks& d) { d.Info.resize(39); },
                    TDibStatus::ShortFormat},
        RefusalCase{"coreHeader", [](TDibBlocks& d) { SetLE32(d.Info, 0, 12); }, TDibStatus::HeaderSize},
        RefusalCase{"v4Header",
                    [](TDibBlocks& d) {
                        // The block grows to hold a 108-byte header and 256 entries, so there is
                        // no shortage of bytes and the header size itself must be the reason for
                        // the refusal.
                        SetLE32(d.Info, 0, 108);
                        d.Info.resize(108 + 1024);
                    },
                    TDibStatus::HeaderSize},
        RefusalCase{"planes0", [](TDibBlocks& d) { SetLE16(d.Info, 12, 0); }, TDibStatus::Planes},
        RefusalCase{"planes2", [](TDibBlocks& d) { SetLE16(d.Info, 12, 2); }, TDibStatus::Planes},
        RefusalCase{"width0", [](TDibBlocks& d) { SetLE32(d.Info, 4, 0); }, TDibStatus::Dimensions},
        RefusalCase{"widthNegative", [](TDibBlocks& d) { SetLE32(d.Info, 4, static_cast<std::uint32_t>(-5)); },
                    TDibStatus::Dimensions},
        RefusalCase{"height0", [](TDibBlocks& d) { SetLE32(d.Info, 8, 0); }, TDibStatus::Dimensions},
        RefusalCase{"heightMinimum", [](TDibBlocks& d) { SetLE32(d.Info, 8, 0x80000000u); },
                    TDibStatus::Dimensions},
        RefusalCase{"hugeRle",
                    [](TDibBlocks& d) {
                        // An RLE stream's length says nothing about the picture's size, so two
                        // bytes can announce 10,000,000,000 pixels. The dimensions have to be
                        // refused on their own, since no comparison with the pixel block would
                        // stop them.
                        SetLE32(d.Info, 4, 100000);
                        SetLE32(d.Info, 8, 100000);
                        SetLE32(d.Info, 16, BI_RLE8);
                        d.Bits = {0, 1};
                    },
                    TDibStatus::Dimensions},
        RefusalCase{"bitCount0", [](TDibBlocks& d) { SetLE16(d.Info, 14, 0); }, TDibStatus::BitCount},
        RefusalCase{"bitCount2", [](TDibBlocks& d) { SetLE16(d.Info, 14, 2); }, TDibStatus::BitCount},
        RefusalCase{"bitCount64", [](TDibBlocks& d) { SetLE16(d.Info, 14, 64); }, TDibStatus::BitCount},
        RefusalCase{"jpeg", [](TDibBlocks& d) { SetLE32(d.Info, 16, 4); }, TDibStatus::Compression},
        RefusalCase{"png", [](TDibBlocks& d) { SetLE32(d.Info, 16, 5); }, TDibStatus::Compression},
        RefusalCase{"alphaBitfields", [](TDibBlocks& d) { SetLE32(d.Info, 16, 6); },
                    TDibStatus::Compression},
        RefusalCase{"rle4At8Bits", [](TDibBlocks& d) { SetLE32(d.Info, 16, BI_RLE4); },
                    TDibStatus::Compression},
        RefusalCase{"rle8At4Bits",
                    [](TDibBlocks& d) {
                        // Starts from a valid 4-bit RLE4 DIB so that the depth and table are right
                        // and the mismatch between RLE8 and 4 bits is what remains.
                        d = IndexedDib(Pattern(5, 4, Many(9)), 4, false, BI_RLE4);
                        SetLE32(d.Info, 16, BI_RLE8);
                    },
                    TDibStatus::Compression},
        RefusalCase{"rleTopDown",
                    [](TDibBlocks& d) {
                        // The stream still holds four rows and the height keeps its magnitude, so
                        // the sign, which asks for top-down order, is the single thing wrong: RLE
                        // DIBs must be bottom-up.
                        d = IndexedDib(Pattern(5, 4, Many(9)), 8, false, BI_RLE8);
                        SetLE32(d.Info, 8, static_cast<std::uint32_t>(-4));
                    },
                    TDibStatus::Compression},
        RefusalCase{"bitfieldsAt8Bits", [](TDibBlocks& d) { SetLE32(d.Info, 16, BI_BITFIELDS); },
                    TDibStatus::Compression},
        RefusalCase{"bitfields555",
                    [](TDibBlocks& d) { Masks(d, 16, 0x7C00, 0x03E0, 0x001F); }, TDibStatus::Ok},
        RefusalCase{"bitfields16Odd",
                    [](TDibBlocks& d) { Masks(d, 16, 0x001F, 0x07E0, 0xF800); },
                    TDibStatus::Compression},
        RefusalCase{"bitfields32TenBits",
                    [](TDibBlocks& d) { Masks(d, 32, 0x3FF00000, 0x000FFC00, 0x000003FF); },
                    TDibStatus::Compression},
        RefusalCase{"bitfieldsMasksMissing",
                    [](TDibBlocks& d) {
                        // These masks are accepted when complete. Cutting to 48 bytes leaves 40 of
                        // header and two masks of 4 bytes, so the third is missing, and missing
                        // masks are reported like a missing colour table.
                        Masks(d, 16, 0xF800, 0x07E0, 0x001F);
                        d.Info.resize(48);
                    },
                    TDibStatus::ColorTable},
        RefusalCase{"table255Of256", [](TDibBlocks& d) { d.Info.resize(40 + 255 * 4); },
                    TDibStatus::ColorTable},
        RefusalCase{"noTable", [](TDibBlocks& d) { d.Info.resize(40); }, TDibStatus::ColorTable},
        RefusalCase{"colorsUsed20With19",
                    [](TDibBlocks& d) {
                        // The header promises 20 entries while 116 bytes hold only 19, one less
                        // than needed. The next case supplies 120 bytes and must pass.
                        SetLE32(d.Info, 32, 20);
                        d.Info.resize(40 + 19 * 4);
                    },
                    TDibStatus::ColorTable},
        RefusalCase{"colorsUsed20With20",
                    [](TDibBlocks& d) {
                        // Exactly 20 entries are accepted although 8 bits could index 256, so the
                        // required table length follows the colours-used field when it is set.
                        SetLE32(d.Info, 32, 20);
                        d.Info.resize(40 + 20 * 4);
                    },
                    TDibStatus::Ok},
        RefusalCase{"colorsUsed300With256", [](TDibBlocks& d) { SetLE32(d.Info, 32, 300); },
                    TDibStatus::Ok},
        RefusalCase{"pixelsOneByteShort", [](TDibBlocks& d) { d.Bits.pop_back(); },
                    TDibStatus::ShortPixels},
        RefusalCase{"pixelsEmpty", [](TDibBlocks& d) { d.Bits.clear(); },
                    TDibStatus::ShortPixels},
        RefusalCase{"rleEmpty",
                    [](TDibBlocks& d) {
                        // An empty stream has to be refused as too short, not taken for a picture
                        // that ended early with its pixels skipped.
                        d = IndexedDib(Pattern(5, 4, Many(9)), 8, false, BI_RLE8);
                        d.Bits.clear();
                    },
                    TDibStatus::ShortPixels},
        RefusalCase{"pixelsLonger", [](TDibBlocks& d) { d.Bits.resize(d.Bits.size() + 99); },
                    TDibStatus::Ok}),
    [](const auto& info) { return info.param.name; });

// ---- never past the blocks: every cut of every kind of DIB ----

struct CutCase {
    std::string name;
    // A complete, valid DIB; the test shortens its two blocks one at a time.
    TDibBlocks dib;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class EveryCut : public ::testing::TestWithParam<CutCase> {};

// Shortens first the pixel block and then the format block to each smaller length, from 0 up to
// one byte less than the whole. DecodeToPicture copies the cut block into an allocation of just
// that length, so a read past the cut leaves the allocation.
TEST_P(EveryCut, IsRefusedOrDecodedInsideTheBlocks) {
    const TDibBlocks& dib = GetParam().dib;
    TDibLayout layout;
    // The whole DIB has to pass first, both to fill in the layout and to make sure that later
    // refusals come from the cut.
    ASSERT_EQ(CheckDib(dib.Info.data(), dib.Info.size(), dib.Bits.size(), &layout), TDibStatus::Ok);
    TPicture decoded;
    for (std::size_t n = 0; n < dib.Bits.size(); ++n) {
        const TDibStatus s =
            DecodeToPicture(dib.Info.data(), dib.Info.size(), dib.Bits.data(), n, decoded);
        // A non-zero ImageBytes means that the rows have a fixed total size, so one missing byte
        // is enough for a refusal. The fixture's pixel block must be exactly that long for this to
        // hold. The RLE cases go through the branches below.
        if (layout.ImageBytes != 0) {
            EXPECT_EQ(s, TDibStatus::ShortPixels) << n << " pixel bytes";
        } else if (n == 0) {
            // Even a compressed picture needs at least some data.
            EXPECT_EQ(s, TDibStatus::ShortPixels);
        } else if (s == TDibStatus::Ok) {
            EXPECT_EQ(decoded.Width, layout.Width); // a cut RLE stream ends the picture early
        }
    }
    // No shorter format block may pass, because the fixtures append no more than the table or
    // masks that the header calls for.
    for (std::size_t n = 0; n < dib.Info.size(); ++n) {
        EXPECT_NE(DecodeToPicture(dib.Info.data(), n, dib.Bits.data(), dib.Bits.size(), decoded),
                  TDibStatus::Ok)
            << n << " format bytes";
    }
}

// The 16-bit and 32-bit cases use bitfields, so the cuts of the format block also fall inside the
// colour masks.
INSTANTIATE_TEST_SUITE_P(
    Dib, EveryCut,
    ::testing::Values(CutCase{"bits1", IndexedDib(Pattern(13, 5, Two), 1)},
                      CutCase{"bits4", IndexedDib(Pattern(7, 5, Sixteen), 4)},
                      CutCase{"bits8", IndexedDib(Pattern(5, 6, Many(29)), 8)},
                      CutCase{"rle8", IndexedDib(Pattern(31, 7, Many(40)), 8, false, BI_RLE8)},
                      CutCase{"rle4", IndexedDib(Pattern(31, 7, Sixteen), 4, false, BI_RLE4)},
                      CutCase{"bits16", RgbDib(Pattern(7, 3, Many(17)), 16, false, true)},
                      CutCase{"bits24", RgbDib(Pattern(5, 4, Many(23)), 24)},
                      CutCase{"bits32", RgbDib(Pattern(5, 4, Many(23)), 32, false, true)}),
    [](const auto& info) { return info.param.name; });

// ---- conversions for the encoders ----

TEST(DibDecoder, ConvertsToWhatAnEncoderAsksFor) {
    // Six pixels of 3 bytes make 18, padded to 20 in the DIB, so an ignored row stride would shift
    // the second row.
    const TPicture pic = Pattern(6, 4, Many(11));
    const TDibBlocks dib = RgbDib(pic, 24);
    TDibDecoder decoder;
    // One frame serves the three calls in this test, which differ in pixel format and size, so
    // DecodeTo also has to cope with a frame that holds an earlier result.
    AVFrame* frame = av_frame_alloc();

    ASSERT_EQ(decoder.DecodeTo(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(),
                               AV_PIX_FMT_RGB24, frame),
              TDibStatus::Ok);
    ASSERT_EQ(frame->format, AV_PIX_FMT_RGB24);
    ASSERT_EQ(frame->width, 6);
    ASSERT_EQ(frame->height, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Rows are found through linesize, since the frame's rows may be longer than 3 bytes
            // times the width. RGB24 stores red first, whereas the DIB stores blue first.
            const std::uint8_t* p = frame->data[0] + y * frame->linesize[0] + 3 * x;
            EXPECT_EQ(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]), pic.At(x, y))
                << x << "," << y;
        }
    }

    // A flat grey through a subsampled YUV format: studio-range luma, neutral chroma.
    const TDibBlocks grey = RgbDib(Pattern(16, 16, {0x808080}), 24);
    ASSERT_EQ(decoder.DecodeTo(grey.Info.data(), grey.Info.size(), grey.Bits.data(),
                               grey.Bits.size(), AV_PIX_FMT_YUV420P, frame),
              TDibStatus::Ok);
    ASSERT_EQ(frame->format, AV_PIX_FMT_YUV420P);
    // Studio range maps 0..255 to 16..235, so grey 128 becomes 16 + 128 * 219 / 255, about 125.9.
    // The chroma planes are 8 by 8 here, hence the smaller coordinates, and 128 is their neutral
    // value. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(frame->data[0][5 * frame->linesize[0] + 7], 126, 1);
    EXPECT_NEAR(frame->data[1][3 * frame->linesize[1] + 2], 128, 1);
    EXPECT_NEAR(frame->data[2][3 * frame->linesize[2] + 2], 128, 1);

    // A refused DIB leaves the frame empty rather than holding the last picture.
    ASSERT_EQ(decoder.DecodeTo(dib.Info.data(), 20, dib.Bits.data(), dib.Bits.size(),
                               AV_PIX_FMT_RGB24, frame),
              TDibStatus::ShortFormat);
    EXPECT_EQ(frame->data[0], nullptr);
    av_frame_free(&frame);
}

// Encoders fed a format that keeps colour at a lower resolution (4:2:0, 15-bit RGB) must get
// the colour of hard edges as well as libswscale's own conversion gives it: the picture read
// back through an independent conversion stays above a PSNR floor that reading colour at full
// width (a bicubic narrowing of it) falls below.
class KeepsHardColourEdges : public ::testing::TestWithParam<std::pair<AVPixelFormat, double>> {};

TEST_P(KeepsHardColourEdges, InFormatsOfReducedColour) {
    // The floor in decibels belongs to the format: one that keeps less colour resolution cannot
    // reach the same figure.
    const auto [format, floorDb] = GetParam();
    // Saturated stripes 4 pixels wide, shifted every 8 rows: every colour edge is a hard one.
    const std::vector<std::uint32_t> bars = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                             0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x000000};
    // The stripes are 4 pixels wide and the palette index is (x / 4 + y / 8) % 8, so the pixel at
    // x 5, y 9 gets index 2, blue. The shift by rows adds vertical colour changes to the
    // horizontal ones.
    TPicture pic{96, 32, {}};
    for (int y = 0; y < pic.Height; ++y) {
        for (int x = 0; x < pic.Width; ++x) {
            pic.Pixels.push_back(bars[static_cast<std::size_t>((x / 4 + y / 8) % 8)]);
        }
    }
    const TDibBlocks dib = RgbDib(pic, 24);
    TDibDecoder decoder;
    AVFrame* frame = av_frame_alloc();
    ASSERT_EQ(decoder.DecodeTo(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(),
                               format, frame),
              TDibStatus::Ok);
    // Tightly packed RGB24 with no padding, 288 bytes for each of the 32 rows, so that the
    // comparison below can index it as one run of pixels.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pic.Width) * pic.Height * 3);
    // The way back does not use TDibDecoder, so an error in its conversion cannot be cancelled by
    // the same error in reverse. Size stays equal; just the pixel format changes.
    SwsContext* back =
        sws_getContext(pic.Width, pic.Height, format, pic.Width, pic.Height, AV_PIX_FMT_RGB24,
                       SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    std::uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {pic.Width * 3, 0, 0, 0};
    // Converts the whole picture as one slice, starting at row 0. The result lands in rgb, so the
    // context and the frame can be freed before the comparison.
    sws_scale(back, frame->data, frame->linesize, 0, pic.Height, dst, dstStride);
    sws_freeContext(back);
    av_frame_free(&frame);

    double squares = 0;
    for (int i = 0; i < pic.Width * pic.Height; ++i) {
        for (int c = 0; c < 3; ++c) {
            // The shift is 16, 8 and 0 for c of 0, 1 and 2, which picks red, green and blue in the
            // order in which RGB24 stores them.
            const int want =
                static_cast<int>(pic.Pixels[static_cast<std::size_t>(i)] >> (16 - 8 * c) & 0xFF);
            const int d = want - rgb[static_cast<std::size_t>(i) * 3 + c];
            squares += d * d;
        }
    }
    // This is 10 * log10(255^2 / mean squared error), with the mean taken over three channels per
    // pixel; a mean of 65.025 would give 30 dB. For an exact round trip the sum is 0, the quotient
    // becomes infinite, and infinity still exceeds the floor.
    const double psnr = 10 * std::log10(255.0 * 255.0 * 3 * pic.Width * pic.Height / squares);
    EXPECT_GT(psnr, floorDb) << av_get_pix_fmt_name(format);
}

// What full-width colour reading gave: RGB555 29.4 dB, 4:2:0 20.3 dB in either range; now the
// pure colours survive RGB555 exactly, and 4:2:0 gives 22.9 dB (21.6 dB in full range).
INSTANTIATE_TEST_SUITE_P(Dib, KeepsHardColourEdges,
                         ::testing::Values(std::pair{AV_PIX_FMT_RGB555LE, 40.0},
                                           std::pair{AV_PIX_FMT_YUV420P, 22.0},
                                           std::pair{AV_PIX_FMT_YUVJ420P, 21.0}));

TEST(DibDecoder, TakesTheFourthByteOf32BitPixelsForPadding) {
    const TDibBlocks dib = RgbDib(Pattern(5, 3, Many(7)), 32); // junk in every fourth byte
    TDibDecoder decoder;
    ASSERT_EQ(decoder.Decode(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size()),
              TDibStatus::Ok);
    // The format that Decode chose is inspected before any conversion. Were it one with alpha, the
    // fourth byte would be carried on as transparency.
    const AVPixFmtDescriptor* desc =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(decoder.Picture()->format));
    EXPECT_FALSE(desc->flags & AV_PIX_FMT_FLAG_ALPHA) << desc->name;
    AVFrame* frame = av_frame_alloc();
    // Converts the picture that Decode left in the decoder. Asking for a format with alpha shows
    // what the decoder puts there when the source has none.
    ASSERT_EQ(decoder.ConvertTo(AV_PIX_FMT_RGBA, frame), TDibStatus::Ok);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(frame->data[0][y * frame->linesize[0] + 4 * x + 3], 0xFF);
        }
    }
    av_frame_free(&frame);
}

TEST(DibDecoder, ShowsIndicesPastTheColourTableAsOpaqueBlack) {
    // One colour in the table, and pixels that use index 1 as well.
    TDibBlocks dib{InfoHeader(9, 2, 1, BI_RGB, 1), {}};
    // The table's one entry has red 0xC0, green 0x80 and blue 0x40, which differ so that swapped
    // channels would show.
    AppendLE32(dib.Info, 0x00C08040);
    // Nine pixels take 9 bits, so a row is 2 bytes padded to 4. The bottom row comes first, and
    // the top row 0x0F 0x00 has pixels 4 to 7 set; those carry index 1, which the table lacks.
    dib.Bits = {0xA5, 0x80, 0, 0, 0x0F, 0x00, 0, 0};
    TDibDecoder decoder;
    AVFrame* frame = av_frame_alloc();
    ASSERT_EQ(decoder.DecodeTo(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(),
                               AV_PIX_FMT_RGBA, frame),
              TDibStatus::Ok);
    const std::uint8_t* top = frame->data[0]; // stored second: 0x0F 0x00
    for (int x = 0; x < 9; ++x) {
        const std::uint8_t* p = top + 4 * x;
        // Clear bits must show the table's colour and set bits black, both with full alpha.
        // Transparent black in the set pixels would pass the colour checks and fail the alpha one.
        const bool set = x >= 4 && x < 8;
        EXPECT_EQ(p[0], set ? 0 : 0xC0) << x;
        EXPECT_EQ(p[2], set ? 0 : 0x40) << x;
        EXPECT_EQ(p[3], 0xFF) << x;
    }
    av_frame_free(&frame);
}

TEST(DibDecoder, RefusesAPixelFormatItCannotConvertTo) {
    const TDibBlocks dib = RgbDib(Pattern(4, 4, Many(3)), 24);
    TDibDecoder decoder;
    AVFrame* frame = av_frame_alloc();
    // This format describes surfaces held by graphics hardware, not pixels in memory. The DIB
    // itself is valid, so the status has to be Convert, and the frame must stay without data.
    EXPECT_EQ(decoder.DecodeTo(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(),
                               AV_PIX_FMT_VAAPI, frame),
              TDibStatus::Convert);
    EXPECT_EQ(frame->data[0], nullptr);
    av_frame_free(&frame);
}

TEST(DibDecoder, ConvertsARectangleIntoRowsOfExactlyItsWidth) {
    const TPicture pic = Pattern(9, 7, Many(13));
    // Covers three kinds of source: palette indices, 3-byte pixels and 16-bit pixels. A
    // rectangle's left edge has to be turned into a different byte offset for each.
    for (const TDibBlocks& dib : {IndexedDib(pic, 8), RgbDib(pic, 24), RgbDib(pic, 16)}) {
        TDibDecoder decoder;
        ASSERT_EQ(
            decoder.Decode(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size()),
            TDibStatus::Ok);
        const int x0 = 2, y0 = 3, w = 5, h = 3;
        // Exactly 15 pixels with a stride of 20 bytes. A converter that wrote beyond a row's width
        // would spill into the next row or, in the last one, past the end of the array.
        std::unique_ptr<std::uint32_t[]> out(new std::uint32_t[w * h]);
        std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.get()), nullptr, nullptr,
                                nullptr};
        const int stride[4] = {w * 4, 0, 0, 0};
        ASSERT_EQ(decoder.ConvertRect(x0, y0, w, h, AV_PIX_FMT_RGB32, dst, stride), TDibStatus::Ok);
        // Byte 14 is the low byte of the header's bit count. The 16-bit source has lost precision,
        // so its expected picture is the quantised one.
        const TPicture whole = dib.Info[14] == 16 ? Quantised(pic, 5, 5, 5) : pic;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // RGB32 is a 32-bit word with the colour in its low 24 bits; the top byte is
                // masked off because the picture holds none.
                EXPECT_EQ(out[y * w + x] & 0xFFFFFF, whole.At(x0 + x, y0 + y)) << x << "," << y;
            }
        }
        // One column too many: 5 + 5 is 10 in a picture 9 wide. The call below has one row too
        // many, 5 + 3 being 8 of 7. Both are refused, not clipped.
        EXPECT_EQ(decoder.ConvertRect(5, 0, 5, 1, AV_PIX_FMT_RGB32, dst, stride),
                  TDibStatus::Dimensions);
        EXPECT_EQ(decoder.ConvertRect(0, 5, 1, 3, AV_PIX_FMT_RGB32, dst, stride),
                  TDibStatus::Dimensions);
    }
}

// Takes one decoder through a small palette picture, a refusal and a larger 24-bit picture, so
// that buffers or formats left from an earlier step would show in the last result.
TEST(DibDecoder, DecodesAgainAfterARefusalAndASizeChange) {
    TDibDecoder decoder;
    const TPicture small = Pattern(3, 2, Many(5));
    const TPicture large = Pattern(40, 30, Many(50));
    const TDibBlocks a = IndexedDib(small, 8);
    const TDibBlocks bad = RgbDib(large, 24);
    const TDibBlocks b = RgbDib(large, 24);
    ASSERT_EQ(decoder.Decode(a.Info.data(), a.Info.size(), a.Bits.data(), a.Bits.size()),
              TDibStatus::Ok);
    EXPECT_EQ(decoder.Picture()->width, 3);
    // The DIB is well formed and needs 3600 pixel bytes, 30 rows of 120, but is announced with
    // 100. The refusal must also drop the 3 by 2 picture from before.
    EXPECT_EQ(decoder.Decode(bad.Info.data(), bad.Info.size(), bad.Bits.data(), 100),
              TDibStatus::ShortPixels);
    EXPECT_EQ(decoder.Picture(), nullptr);
    ASSERT_EQ(decoder.Decode(b.Info.data(), b.Info.size(), b.Bits.data(), b.Bits.size()),
              TDibStatus::Ok);
    AVFrame* frame = av_frame_alloc();
    ASSERT_EQ(decoder.ConvertTo(AV_PIX_FMT_RGB32, frame), TDibStatus::Ok);
    EXPECT_EQ(frame->width, 40);
    EXPECT_EQ(frame->height, 30);
    // The last pixel of the last row is compared, the one that a buffer still sized for the small
    // picture would not hold.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(frame->data[0] + 29 * frame->linesize[0]);
    EXPECT_EQ(row[39] & 0xFFFFFF, large.At(39, 29));
    av_frame_free(&frame);
}

} // namespace

namespace {

// ---- rows that need no decoding are read where they are, with the same result ----

struct ViewCase {
    // An even width is expected to be read in place and an odd one to be decoded, so this field
    // decides which path the case exercises.
    int width;
    int bitCount;
    bool topDown;
    AVPixelFormat to;
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.width << " wide, " << c.bitCount << (c.topDown ? " top-down to " : " bottom-up to ")
        << av_get_pix_fmt_name(c.to);
}

// Tells whether a picture refers to the DIB's own bytes or to a copy. Testing where plane 0 starts
// is enough in either row order, because the first row shown lies inside the block in both.
bool PointsInto(const AVFrame* picture, const TDibBlocks& dib) {
    const std::uint8_t* p = picture->data[0];
    return p >= dib.Bits.data() && p < dib.Bits.data() + dib.Bits.size();
}

// Compares the visible bytes of two frames that must share format and size. Bytes between the end
// of a row and the next linesize are left out, since their content is unspecified.
void ExpectSamePlanes(const AVFrame* a, const AVFrame* b) {
    const AVPixelFormat format = static_cast<AVPixelFormat>(a->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && a->data[plane] != nullptr; ++plane) {
        // In planar YUV, planes 1 and 2 hold chroma and may have fewer rows than the picture.
        const int shiftH = plane == 1 || plane == 2 ? desc->log2_chroma_h : 0;
        // Negating before and after the shift rounds up: 7 rows with a shift of 1 give 4 chroma
        // rows, where a plain shift would give 3 and leave the last one unchecked.
        const int rows = -(-a->height >> shiftH);
        const int bytes = av_image_get_linesize(format, a->width, plane);
        for (int y = 0; y < rows; ++y) {
            ASSERT_EQ(0, std::memcmp(a->data[plane] + y * a->linesize[plane],
                                     b->data[plane] + y * b->linesize[plane],
                                     static_cast<size_t>(bytes)))
                << "plane " << plane << " row " << y;
        }
    }
}

class ViewsRows : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewsRows, AsTheDecoderCopiesThem) {
    const ViewCase c = GetParam();
    // Rows with padding at their end (14 x 3 bytes), and junk in every fourth byte.
    const TDibBlocks dib = RgbDib(Pattern(c.width, 7, Many(40)), c.bitCount, c.topDown);
    // One decoder copies the rows and serves as the reference; the other may read them in place.
    // Their converted frames have to match byte for byte.
    TDibDecoder decoded, viewed;
    AVFrame* a = av_frame_alloc();
    AVFrame* b = av_frame_alloc();
    ASSERT_EQ(decoded.Decode(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size()),
              TDibStatus::Ok);
    ASSERT_EQ(decoded.ConvertTo(c.to, a), TDibStatus::Ok);
    // The fixture's rows have no bytes past them that may be read: they are decoded.
    ASSERT_EQ(viewed.View(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(), 0),
              TDibStatus::Ok);
    EXPECT_FALSE(PointsInto(viewed.Picture(), dib));
    // Extends the pixel block with readable bytes. The size passed below stays that of the real
    // pixels, and the extra room is announced separately as slack.
    TDibBlocks padded = dib;
    padded.Bits.resize(dib.Bits.size() + TDibDecoder::ViewSlack, 0x5A);
    ASSERT_EQ(viewed.View(padded.Info.data(), padded.Info.size(), padded.Bits.data(),
                          dib.Bits.size(), TDibDecoder::ViewSlack),
              TDibStatus::Ok);
    // Of the widths used here, 14 must be viewed and 13 must fall back to a decoded copy, even
    // though both have the slack.
    EXPECT_EQ(PointsInto(viewed.Picture(), padded), c.width % 2 == 0);
    EXPECT_EQ(viewed.Picture()->format, decoded.Picture()->format);
    // Has to come before Release and while padded is alive, because the viewed picture may point
    // into padded's bytes.
    ASSERT_EQ(viewed.ConvertTo(c.to, b), TDibStatus::Ok);
    viewed.Release();
    EXPECT_EQ(viewed.Picture(), nullptr);
    ExpectSamePlanes(a, b);
    // Again into the same frame: its buffers are kept and written anew.
    std::memset(b->data[0], 0, static_cast<size_t>(b->linesize[0]));
    // The row just zeroed must come back equal to the reference, which proves a new write, while
    // the unchanged pointer proves that the buffer was not allocated again.
    const std::uint8_t* kept = b->data[0];
    // With slack given, DecodeTo may read the rows in place too, but only during the call: the
    // picture must be gone when it returns.
    ASSERT_EQ(viewed.DecodeTo(padded.Info.data(), padded.Info.size(), padded.Bits.data(),
                              dib.Bits.size(), c.to, b, TDibDecoder::ViewSlack),
              TDibStatus::Ok);
    EXPECT_EQ(b->data[0], kept);
    EXPECT_EQ(viewed.Picture(), nullptr) << "no pointer into the caller's bits is kept";
    ExpectSamePlanes(a, b);
    av_frame_free(&a);
    av_frame_free(&b);
}

INSTANTIATE_TEST_SUITE_P(Dib, ViewsRows,
                         ::testing::Values(ViewCase{14, 24, false, AV_PIX_FMT_YUV420P},
                                           ViewCase{14, 24, true, AV_PIX_FMT_RGB555LE},
                                           ViewCase{14, 32, false, AV_PIX_FMT_RGB24},
                                           ViewCase{14, 32, true, AV_PIX_FMT_YUVJ420P},
                                           ViewCase{13, 24, false, AV_PIX_FMT_YUV420P}));

// View has to accept valid DIBs whose rows cannot be used as they are, and to apply the same
// length check as Decode before it reads rows.
TEST(DibDecoder, ViewDecodesWhatItCannotRead) {
    const TDibBlocks dib = IndexedDib(Pattern(6, 3, Sixteen), 4);
    TDibDecoder decoder;
    ASSERT_EQ(decoder.View(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(),
                           TDibDecoder::ViewSlack),
              TDibStatus::Ok);
    // Two 4-bit indices share a byte, while PAL8 has one index per byte, so the rows had to be
    // unpacked into a buffer of the decoder's own.
    EXPECT_EQ(decoder.Picture()->format, AV_PIX_FMT_PAL8);
    const TDibBlocks shortRows = RgbDib(Pattern(6, 3, Sixteen), 24);
    // Three rows of 20 bytes need 60 and 59 are announced. Slack must not make up for missing
    // pixels, and the earlier palette picture must be gone afterwards.
    EXPECT_EQ(decoder.View(shortRows.Info.data(), shortRows.Info.size(), shortRows.Bits.data(),
                           shortRows.Bits.size() - 1, TDibDecoder::ViewSlack),
              TDibStatus::ShortPixels);
    EXPECT_EQ(decoder.Picture(), nullptr);
}

} // namespace
