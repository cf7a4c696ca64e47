/*
 * Writes small image files built in memory to a temporary directory, loads them with
 * LoadPreviewImage and compares the resulting header, colour-table and pixel blocks with the same
 * bytes of the file. The cases bend one header field or cut the file short, so the expected sizes
 * can be worked out from the file's own layout: 14 bytes of file header, 40 of info header, then
 * table and pixels. Refusals come out in two ways: a dialog text, caught by the fixture's
 * FakeDialogs, or an EFOpenError when the file can't be opened. Several tests load a good image
 * first, so that a failed load must also be seen to release what was held.
 */
#include <gtest/gtest.h>

#include "common/FrameLimit.h"

#include <cstring>

#include "DibFixtures.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "display/DrawDib.h"
#include "display/PreviewImage.h"
#include "support/FakeDialogs.h"

namespace {

// Steps by a fixed amount from 0x102030 and keeps 24 bits, so Colours(2) gives 0x102030 and
// 0x1A2B3D. The product is computed as an int, so n has to stay in the low thousands.
std::vector<std::uint32_t> Colours(int n) {
    std::vector<std::uint32_t> c;
    for (int i = 0; i < n; ++i) {
        c.push_back(static_cast<std::uint32_t>(i * 0x0A0B0D + 0x102030) & 0xFFFFFF);
    }
    return c;
}

// There is no range check: from + size must not pass the end of b, or the iterators are invalid.
// Expected offsets and sizes in the case tables have to respect this.
TBytes Slice(const TBytes& b, std::size_t from, std::size_t size) {
    return TBytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                  b.begin() + static_cast<std::ptrdiff_t>(from + size));
}

TBytes InfoBlock(const TPreviewImage& p) {
    return TBytes(p.PreviewInfo.get(), p.PreviewInfo.get() + p.InfoSize());
}
// A block of size 0 becomes an empty vector, which equals a Slice of size 0.
TBytes BitsBlock(const TPreviewImage& p) {
    return TBytes(p.PreviewBits.get(), p.PreviewBits.get() + p.PreviewBitsSize);
}

class PreviewReader : public ::testing::Test {
protected:
    // Loads bytes as a file and checks what every load must give: the file header copied.
    std::string Load(const TBytes& bytes, TPreviewImage& p) {
        const std::string name = dir.Write("frame.bmp", bytes);
        LoadPreviewImage(name, p);
        // Starts as zeros, so a file shorter than 14 bytes is expected to leave zeros in the rest
        // of the header; an empty file gives 14 of them.
        TBytes head(14, 0);
        std::copy_n(bytes.begin(), std::min<std::size_t>(14, bytes.size()), head.begin());
        EXPECT_EQ(TBytes(p.PreviewFileHeader, p.PreviewFileHeader + 14), head);
        return name;
    }
    TTempDir dir;
    // GoogleTest builds a new fixture for each test, so Texts() starts afresh, but it covers all
    // the loads made within one test.
    FakeDialogs dialogs;
};

// ---- the colour-table rule ----

struct TableCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    std::string name;
    std::uint16_t bitCount;
    std::uint32_t clrUsed;
    std::size_t tableBytes; // expected PreviewColorBytes
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourTableRule : public PreviewReader, public ::testing::WithParamInterface<TableCase> {};

TEST_P(ColourTableRule, TakesTheEntriesTheDepthSays) {
    const TableCase& c = GetParam();
    // A file with 3000 bytes after the headers: enough for any table the rule asks for.
    TDibBlocks dib{InfoHeader(20, 10, c.bitCount, BI_RGB, c.clrUsed), TBytes(3000)};
    // The values i * 7 modulo 256 repeat only after 256 bytes, so a block taken a few bytes too
    // early or late doesn't match.
    for (std::size_t i = 0; i < dib.Bits.size(); ++i) {
        dib.Bits[i] = static_cast<std::uint8_t>(i * 7);
    }
    TBytes file = BmpFile(dib);
    // The pixel offset is 70, inside most of the tables, which start at 54. This shows that the
    // pixels are found by the offset field and not by the table's end, and that the two blocks may
    // overlap in the file.
    SetLE32(file, 10, 54 + 16);
    TPreviewImage p;
    Load(file, p);
    ASSERT_TRUE(p.Held());
    EXPECT_EQ(p.PreviewColorBytes, static_cast<std::int32_t>(c.tableBytes));
    EXPECT_EQ(InfoBlock(p), Slice(file, 14, 40 + c.tableBytes)); // colours-used unchanged
    // The file has 54 + 3000 = 3054 bytes, so 2984 remain from offset 70 whatever the table's
    // size.
    EXPECT_EQ(p.PreviewBitsSize, static_cast<std::int32_t>(file.size() - 70));
    EXPECT_EQ(BitsBlock(p), Slice(file, 70, file.size() - 70));
    EXPECT_TRUE(dialogs.Texts().empty());
}

// Depths 1, 4 and 8 take 2, 16 and 256 entries of 4 bytes whatever the colours-used field says;
// 16, 24 and 32 take none. Other depths follow the field: depth 2 with 3 used gives 12 bytes. The
// huge count would overflow 32 bits when multiplied by 4, and is expected to stop at the 3000
// bytes present.
INSTANTIATE_TEST_SUITE_P(
    Preview, ColourTableRule,
    ::testing::Values(TableCase{"bits1", 1, 0, 8}, TableCase{"bits1Used1", 1, 1, 8},
                      TableCase{"bits4Used3", 4, 3, 64}, TableCase{"bits8Used20", 8, 20, 1024},
                      TableCase{"bits8Used0", 8, 0, 1024}, TableCase{"bits8Used300", 8, 300, 1024},
                      TableCase{"bits16Used256", 16, 256, 0}, TableCase{"bits24", 24, 0, 0},
                      TableCase{"bits24Used9", 24, 9, 0}, TableCase{"bits32", 32, 0, 0},
                      TableCase{"bits2Used3", 2, 3, 12}, TableCase{"bits0Used5", 0, 5, 20},
                      TableCase{"bits7Used0", 7, 0, 0},
                      // More entries than the file holds: only the bytes there are.
                      TableCase{"bits6UsedHuge", 6, 0xFFFFFFFF, 3000}),
    [](const auto& info) { return info.param.name; });

// The 8-bit file with colours-used 20 keeps 1024 table bytes and still draws right, since the
// drawing takes only the 20 entries the header names.
TEST_F(PreviewReader, EightBitFileWithTwentyColoursDraws) {
    const TPicture pic = Pattern(40, 30, Colours(20));
    const TBytes file = BmpFile(IndexedDib(pic, 8, false, BI_RGB, 20));
    TPreviewImage p;
    Load(file, p);
    ASSERT_TRUE(p.Held());
    // The file's own table is 20 * 4 = 80 bytes, so the other 944 bytes of this block are really
    // pixel data.
    EXPECT_EQ(p.PreviewColorBytes, 1024);
    EXPECT_EQ(p.PreviewWidth, 40);
    EXPECT_EQ(p.PreviewHeight, 30);
    // Rows of 40 bytes need no padding, so 30 rows make 1200 bytes, starting right after the
    // 80-byte table.
    EXPECT_EQ(BitsBlock(p), Slice(file, 54 + 80, 1200));

    HDRAWDIB hdd = DrawDibOpen();
    TSurface surface;
    surface.SetSize(40, 30);
    ASSERT_TRUE(DrawDibDraw(hdd, surface, 0, 0, -1, -1, p.PreviewInfo.get(), p.InfoSize(),
                            p.PreviewBits.get(), p.PreviewBitsSize, 0, 0, -1, -1,
                            DDF_BACKGROUNDPAL));
    EXPECT_EQ(Difference(pic, SurfacePicture(surface)), "");
    DrawDibClose(hdd);
}

// ---- the header check and its message ----

TEST_F(PreviewReader, CoreHeaderFileIsReadByTheImageReader) {
    // 12-byte header: width 5 and height 4 as 16-bit values, planes 1, 8 bits, then a table of
    // 3-byte entries (blue, green, red), then rows of colour 0x11.
    TBytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0,   12,  0, 0, 0, 5, 0, 4, 0, 1, 0, 8, 0};
    // Byte i of the table is 0x40 + i modulo 256, so entry k begins at byte 3 * k. Entry 0x11
    // begins at byte 51 and holds 0x73, 0x74, 0x75, the values checked below.
    for (int i = 0; i < 256 * 3; ++i) {
        file.push_back(static_cast<std::uint8_t>(0x40 + i));
    }
    // Rows of 5 pixels are padded to 8 bytes, hence 8 * 4 for four rows.
    file.resize(file.size() + 8 * 4, 0x11);
    SetLE32(file, 2, static_cast<std::uint32_t>(file.size()));
    SetLE32(file, 10, 26 + 256 * 3);
    TPreviewImage p;
    Load(file, p);
    EXPECT_TRUE(dialogs.Texts().empty());
    ASSERT_TRUE(p.Held());
    EXPECT_EQ(p.PreviewWidth, 5);
    EXPECT_EQ(p.PreviewHeight, 4);
    // A standard 8-bit DIB: its colour table holds the file's entries as 4-byte ones.
    ASSERT_EQ(p.PreviewColorBytes, 1024);
    // Skips the 40-byte info header, then 0x11 entries of 4 bytes each, to byte 108.
    const std::uint8_t* entry = p.PreviewInfo.get() + 40 + 4 * 0x11;
    EXPECT_EQ(entry[0], 0x40 + 3 * 0x11);
    EXPECT_EQ(entry[1], 0x41 + 3 * 0x11);
    EXPECT_EQ(entry[2], 0x42 + 3 * 0x11);
    EXPECT_EQ(p.PreviewBits[0], 0x11);
}

TEST_F(PreviewReader, AnImageTheReaderRefusesGivesItsMessage) {
    // Begins with the first four bytes of the PNG signature, but plain text follows where the rest
    // of the signature belongs.
    TBytes text = {0x89, 'P', 'N', 'G', 'n', 'o', 't', ' ', 'r', 'e', 'a', 'l', 'l', 'y'};
    TPreviewImage p;
    Load(BmpFile(IndexedDib(Pattern(2, 2, Colours(2)), 8)), p);
    ASSERT_TRUE(p.Held());
    const std::string name = Load(text, p);
    EXPECT_FALSE(p.Held());
    EXPECT_EQ(p.PreviewWidth, 0);
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the reader's own wording free.
    EXPECT_EQ(dialogs.Texts()[0].rfind(name + " ", 0), 0u) << dialogs.Texts()[0];
}

struct PlanesCase {
    std::string name;
    std::int32_t width, height;
    std::uint16_t planes;
    // The low 16 bits of the header's size, read as signed: 70000 becomes 70000 - 65536 = 4464,
    // and 40000 becomes -25536.
    std::int16_t previewWidth, previewHeight;
};

void PrintTo(const PlanesCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanesCheck : public PreviewReader, public ::testing::WithParamInterface<PlanesCase> {};

TEST_P(PlanesCheck, SetsTheSizeFirstAndRefusesAllButOnePlane) {
    const PlanesCase& c = GetParam();
    TDibBlocks dib = RgbDib(Pattern(3, 2, Colours(4)), 24);
    // Only the header changes; the pixels stay those of a 3 x 2 image, so the larger sizes aren't
    // backed by data.
    dib.Info = InfoHeader(c.width, c.height, 24, BI_RGB, 0, c.planes);
    TPreviewImage p;
    // An image held from before is released whatever the outcome.
    Load(BmpFile(IndexedDib(Pattern(2, 2, Colours(2)), 8)), p);
    ASSERT_TRUE(p.Held());
    const std::string name = Load(BmpFile(dib), p);
    // The size is checked before the outcome is chosen, because it must be set even when the image
    // is refused.
    EXPECT_EQ(p.PreviewWidth, c.previewWidth);
    EXPECT_EQ(p.PreviewHeight, c.previewHeight);
    if (c.planes == 1 && !FrameSizeAllowed(c.width, c.height)) {
        // Larger than a frame may be: refused before a pixel is decoded.
        EXPECT_FALSE(p.Held());
        // The text carries the full 32-bit size from the header, not the 16-bit one kept in the
        // preview.
        EXPECT_EQ(dialogs.Texts(),
                  std::vector<std::string>{FrameTooLargeText(name, c.width, c.height)});
    } else if (c.planes == 1) {
        EXPECT_TRUE(p.Held());
        EXPECT_TRUE(dialogs.Texts().empty());
    } else {
        EXPECT_FALSE(p.Held());
        EXPECT_EQ(dialogs.Texts(),
                  std::vector<std::string>{name + " is an Invalid Windows Bitmap"});
    }
}

// A planes value of 256 has 0 in its low byte and 1 in its high byte, so it is refused only as a
// whole 16-bit value.
INSTANTIATE_TEST_SUITE_P(
    Preview, PlanesCheck,
    ::testing::Values(PlanesCase{"planes1", 3, 2, 1, 3, 2}, PlanesCase{"planes0", 3, 2, 0, 3, 2},
                      PlanesCase{"planes2", 640, 480, 2, 640, 480},
                      PlanesCase{"wideAndTopDown", 70000, -3, 1, 4464, -3},
                      PlanesCase{"width32768", 32768, 40000, 1, -32768, -25536},
                      PlanesCase{"planes256", 3, 2, 256, 3, 2}),
    [](const auto& info) { return info.param.name; });

// ---- sizes that the file does not back ----

struct SizeCase {
    std::string name;
    std::uint32_t fileSizeField, offsetField;
    std::size_t bitsFrom, bitsSize; // expected block: file bytes [bitsFrom, bitsFrom + bitsSize)
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelBlock : public PreviewReader, public ::testing::WithParamInterface<SizeCase> {};

// The file below has 54 + 24 = 78 bytes.
TEST_P(PixelBlock, TakesOnlyTheDataThereIs) {
    const SizeCase& c = GetParam();
    // Three pixels of 4 bytes in two rows make 24 bytes, with no table and no padding.
    TBytes file = BmpFile(RgbDib(Pattern(3, 2, Colours(5)), 32));
    ASSERT_EQ(file.size(), 78u);
    SetLE32(file, 2, c.fileSizeField);
    SetLE32(file, 10, c.offsetField);
    TPreviewImage p;
    Load(file, p);
    ASSERT_TRUE(p.Held());
    EXPECT_EQ(p.PreviewBitsSize, static_cast<std::int32_t>(c.bitsSize));
    EXPECT_EQ(BitsBlock(p), Slice(file, c.bitsFrom, c.bitsSize));
}

// The block ends at the smaller of the declared and the real size, and starts at the offset, held
// to the real size: declaredLess gives 70 - 54 = 16. A declared size below the offset gives an
// empty block instead of a negative length. For offsetPastEnd, bitsFrom is 78 rather than 4000,
// which keeps Slice in range.
INSTANTIATE_TEST_SUITE_P(Preview, PixelBlock,
                         ::testing::Values(SizeCase{"exact", 78, 54, 54, 24},
                                           SizeCase{"declaredLess", 70, 54, 54, 16},
                                           SizeCase{"declaredMore", 5000, 54, 54, 24},
                                           SizeCase{"declaredHuge", 0xFFFFFFFF, 54, 54, 24},
                                           SizeCase{"sizeBelowOffset", 40, 54, 54, 0},
                                           SizeCase{"sizeEqualsOffset", 54, 54, 54, 0},
                                           SizeCase{"offsetAtEnd", 100, 78, 78, 0},
                                           SizeCase{"offsetPastEnd", 0xFFFFFFFF, 4000, 78, 0},
                                           SizeCase{"offsetInsideHeader", 78, 10, 10, 68},
                                           SizeCase{"offsetZero", 20, 0, 0, 20}),
                         [](const auto& info) { return info.param.name; });

struct ShortCase {
    std::string name;
    std::size_t keep; // bytes of a good 8-bit file that remain
    bool message;
    std::int16_t width, height;
    std::int32_t colorBytes;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortFile : public PreviewReader, public ::testing::WithParamInterface<ShortCase> {};

// Bytes the file lacks count as zero, so a file without its planes field gives the message.
TEST_P(ShortFile, UsesNoHeaderByteItDidNotRead) {
    const ShortCase& c = GetParam();
    TBytes file = BmpFile(IndexedDib(Pattern(300, 2, Colours(9)), 8)); // width 0x012C
    file.resize(c.keep);
    TPreviewImage p;
    const std::string name = Load(file, p);
    EXPECT_EQ(p.PreviewWidth, c.width);
    EXPECT_EQ(p.PreviewHeight, c.height);
    if (c.message) {
        EXPECT_EQ(dialogs.Texts(),
                  std::vector<std::string>{name + " is an Invalid Windows Bitmap"});
        EXPECT_FALSE(p.Held());
        return;
    }
    EXPECT_TRUE(dialogs.Texts().empty());
    ASSERT_TRUE(p.Held());
    EXPECT_EQ(p.PreviewColorBytes, c.colorBytes);
    // The message cases have returned by now, so at least 27 bytes remain and subtracting 14 can't
    // wrap below zero.
    TBytes expected = Slice(file, 14, std::min<std::size_t>(file.size(), 54 + c.colorBytes) - 14);
    expected.resize(40 + c.colorBytes, 0);
    TBytes got = InfoBlock(p);
    if (file.size() < 54) {
        // The header's missing tail reads as zeros, and no table follows.
        EXPECT_EQ(got, expected);
    } else {
        EXPECT_EQ(got, Slice(file, 14, 40 + c.colorBytes));
    }
    // Each cut that gets this far falls before the pixel data.
    EXPECT_EQ(p.PreviewBitsSize, 0);
}

// The planes field is bytes 26 and 27. Keeping 26 bytes loses it, so it reads as 0 and is refused;
// keeping 27 leaves its low byte, 1, which is enough. The bit count is then missing and reads as
// 0, so no table is taken. Keeping 19 bytes leaves only the low byte of width 0x012C, hence 0x2C.
// The last case ends inside an entry: 101 bytes are 25 entries and one byte.
INSTANTIATE_TEST_SUITE_P(Preview, ShortFile,
                         ::testing::Values(ShortCase{"empty", 0, true, 0, 0, 0},
                                           ShortCase{"fileHeaderOnly", 14, true, 0, 0, 0},
                                           ShortCase{"halfWidth", 19, true, 0x2C, 0, 0},
                                           ShortCase{"beforePlanes", 26, true, 300, 2, 0},
                                           ShortCase{"oneBytePlanes", 27, false, 300, 2, 0},
                                           ShortCase{"beforeTable", 54, false, 300, 2, 0},
                                           ShortCase{"insideTable", 54 + 101, false, 300, 2, 101}),
                         [](const auto& info) { return info.param.name; });

// ---- files it cannot open ----

TEST_F(PreviewReader, ReleasesThePreviousImageThenRaisesForAFileItCannotOpen) {
    TPreviewImage p;
    Load(BmpFile(IndexedDib(Pattern(2, 2, Colours(2)), 8)), p);
    ASSERT_TRUE(p.Held());
    const std::string missing = (dir.Path() / "gone.bmp").string();
    try {
        // Called directly, since Load would write a file first.
        LoadPreviewImage(missing, p);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
    // The old image is gone although the call threw, so the release comes before the open.
    EXPECT_FALSE(p.Held());
    EXPECT_THROW(LoadPreviewImage(dir.Path().string(), p), EFOpenError);
    // A device that never reaches an end of file, so it has to be refused rather than read
    // through.
    EXPECT_THROW(LoadPreviewImage("/dev/zero", p), EFOpenError);
    EXPECT_TRUE(dialogs.Texts().empty());
}

} // namespace
