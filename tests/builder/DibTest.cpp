/*
 * Checks how TDIB turns a bitmap file into a format block (40-byte header plus colour table) and a
 * pixel block, and what state it leaves when a load fails. Most tests build a BMP in memory, patch
 * header fields at fixed offsets, write it to the fixture's temporary directory, load it and
 * compare both blocks with the bytes written. Refused contents show up as text in the recorder,
 * while a file that cannot be opened raises EFOpenError. Readers are often loaded several times,
 * so that leftovers of an earlier image would show; the recorder keeps its texts until a test
 * clears them. The last tests cover pixel blocks that are views of the file, and a corpus.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "builder/Dib.h"
#include "common/Exceptions.h"
#include "common/PlainBitmap.h"
#include "support/Fixtures.h"

namespace {

// Keeps messages in order of arrival. Texts add up over several loads, so a test that expects
// exactly one message per load has to clear them in between.
struct TRecorder : TMessageSink {
    void ShowMessage(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Copies the header and colour table out of the reader, so the result outlives the next load. An
// empty result stands for no format block, which differs from a block without a table: that one
// has 40 bytes.
std::vector<uint8_t> FormatOf(const TDIB& d) {
    if (!d.BitmapInfo) {
        return {};
    }
    return std::vector<uint8_t>(d.BitmapInfo, d.BitmapInfo + 40 + d.ColorTableSize);
}

// Copies ImageSize bytes of pixels. This reads the whole block, so it must not be called on a view
// whose file has been shortened since the load.
std::vector<uint8_t> BitsOf(const TDIB& d) {
    if (!d.Bits) {
        return {};
    }
    return std::vector<uint8_t>(d.Bits, d.Bits + d.ImageSize);
}

class Dib : public ::testing::Test {
protected:
    // Writing a name again replaces the earlier file; tests use this to load changed bytes from
    // the same path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    // Declaration order matters: messages must exist before dib is constructed from it, and dib is
    // destroyed first, so a view it still holds ends before the recorder and the directory go.
    TTempDir dir;
    TRecorder messages;
    TDIB dib{messages};
};

TEST_F(Dib, ANewReaderHoldsNothing) {
    EXPECT_EQ(dib.BitmapInfo, nullptr);
    EXPECT_EQ(dib.Bits, nullptr);
    EXPECT_EQ(dib.Palette, nullptr);
    EXPECT_EQ(dib.ImageSize, 0);
    EXPECT_EQ(dib.ColorTableSize, 0);
    EXPECT_EQ(dib.Width, 0);
    EXPECT_EQ(dib.Height, 0);
}

TEST(DibColors, ColorsForBitCount) {
    // Only 1, 4 and 8 bits have a table of fixed size, 2 to the power of the depth. The others,
    // zero, a negative depth and 256 among them, give 0.
    const int table[][2] = {{0, 0},  {1, 2},  {2, 0},  {4, 16}, {8, 256},
                            {16, 0}, {24, 0}, {32, 0}, {-1, 0}, {256, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(TDIB::ColorsForBitCount(row[0]), row[1]) << row[0];
    }
}

// ---- every depth: blocks exactly as the file holds them ----

struct DepthCase {
    uint16_t bits;
    uint32_t tableEntries; // entries the format block takes
    bool palette;          // whether a palette is made
};

// GoogleTest finds this overload by argument type and uses it to print the parameter in place of a
// raw byte dump.
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.bits << " bits";
}

class DibDepths : public Dib, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DibDepths, BlocksAreTheFilesHeaderTableAndPixels) {
    const DepthCase c = GetParam();
    TBmpShape shape;
    shape.width = 7; // rows need padding at every depth
    shape.height = 5;
    shape.bitCount = c.bits;
    const std::vector<uint8_t> bmp = MakeBmp(shape);
    dib.LoadFromFile(Write("f.bmp", bmp));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(dib.Width, 7);
    EXPECT_EQ(dib.Height, 5);
    // The size is in bytes at 4 per entry: 16 entries at 4 bits give 64, 256 entries at 8 bits
    // give 1024.
    EXPECT_EQ(dib.ColorTableSize, 4 * c.tableEntries);
    EXPECT_EQ(dib.InfoHeader.biClrUsed, c.bits <= 8 ? c.tableEntries : 0u);
    // The expected block starts behind the 14-byte file header and ends with the table: for 4 bits
    // that is file bytes 14 up to 118, 40 of header and 64 of table.
    std::vector<uint8_t> format(bmp.begin() + 14, bmp.begin() + 54 + 4 * c.tableEntries);
    // The reader stores the entry count it settled on in the block's biClrUsed, at offset 32, so
    // the expected copy takes the same value before the comparison.
    SetLE32(format, 32, dib.InfoHeader.biClrUsed);
    EXPECT_EQ(FormatOf(dib), format);
    EXPECT_EQ(BitsOf(dib), PixelBlockOf(bmp));
    EXPECT_EQ(dib.Palette != nullptr, c.palette);
    // The letters BM read as a little-endian word: 0x42 is B, 0x4D is M.
    EXPECT_EQ(dib.FileHeader.bfType, 0x4D42);
    EXPECT_EQ(dib.FileHeader.bfSize, bmp.size());
}

// One bit is the case where table and palette part ways: its two entries are in the format block,
// yet no palette is made.
INSTANTIATE_TEST_SUITE_P(Depths, DibDepths,
                         ::testing::Values(DepthCase{1, 2, false}, DepthCase{4, 16, true},
                                           DepthCase{8, 256, true}, DepthCase{16, 0, false},
                                           DepthCase{24, 0, false}, DepthCase{32, 0, false}));

// ---- colour tables and palettes ----

TEST_F(Dib, AnEightBitFileWithAHundredColoursGetsAFullTableFromTheBytesBehindIt) {
    TBmpShape shape;
    shape.bitCount = 8;
    shape.clrUsed = 100;
    const std::vector<uint8_t> bmp = MakeBmp(shape);
    // The table is 1024 bytes, more than the whole file holds behind the header: the rest
    // reads as zero.
    dib.LoadFromFile(Write("c.bmp", bmp));
    // At 8 bits the file's own count of 100 gives way to the full 256, in the header as well as in
    // the table size.
    EXPECT_EQ(dib.InfoHeader.biClrUsed, 256u);
    EXPECT_EQ(dib.ColorTableSize, 1024);
    const std::vector<uint8_t> format = FormatOf(dib);
    ASSERT_EQ(format.size(), 40u + 1024u);
    EXPECT_EQ(format[32], 0); // biClrUsed 256 = 0x100
    EXPECT_EQ(format[33], 1);
    // All that follows the headers: 400 bytes of real table, then the pixels, which the reader
    // takes as further table entries.
    const size_t fromFile = bmp.size() - 54;
    EXPECT_TRUE(std::equal(bmp.begin() + 54, bmp.end(), format.begin() + 40));
    for (size_t i = 40 + fromFile; i < format.size(); ++i) {
        ASSERT_EQ(format[i], 0) << "byte " << i << " past the end of the file";
    }
    ASSERT_NE(dib.Palette, nullptr);
    EXPECT_EQ(dib.Palette->palNumEntries, 256);
    // The version number that Windows defines for a logical palette.
    EXPECT_EQ(dib.Palette->palVersion, 0x300);
    // Entry 100 comes from the first pixel bytes, stored blue, green, red.
    const uint8_t* e = &bmp[54 + 400];
    EXPECT_EQ(dib.Palette->palPalEntry[100].peRed, e[2]);
    EXPECT_EQ(dib.Palette->palPalEntry[100].peGreen, e[1]);
    EXPECT_EQ(dib.Palette->palPalEntry[100].peBlue, e[0]);
    EXPECT_EQ(dib.Palette->palPalEntry[100].peFlags, 0);
}

TEST_F(Dib, ATrueColourFileWithoutColoursHasAFortyByteFormatAndNoPalette) {
    TBmpShape shape;
    shape.bitCount = 24;
    dib.LoadFromFile(Write("t.bmp", MakeBmp(shape)));
    EXPECT_EQ(FormatOf(dib).size(), 40u);
    EXPECT_EQ(dib.Palette, nullptr);
}

// Above 8 bits the file's count decides the table size, unlike at 8 bits, where it is replaced: 5
// entries make 20 bytes, and here they also make a palette.
TEST_F(Dib, ATrueColourFileWithAColourCountKeepsItAndTheTable) {
    TBmpShape shape;
    shape.bitCount = 24;
    shape.clrUsed = 5;
    const std::vector<uint8_t> bmp = MakeBmp(shape);
    dib.LoadFromFile(Write("t.bmp", bmp));
    EXPECT_EQ(dib.InfoHeader.biClrUsed, 5u);
    EXPECT_EQ(dib.ColorTableSize, 20);
    ASSERT_NE(dib.Palette, nullptr);
    EXPECT_EQ(dib.Palette->palNumEntries, 5);
    // Entry 4 is the last one, 16 bytes into the table; red is the third byte of an entry.
    EXPECT_EQ(dib.Palette->palPalEntry[4].peRed, bmp[54 + 16 + 2]);
}

TEST_F(Dib, AHugeColourCountIsKeptToSixteenBitsAndThePaletteToTheTable) {
    TBmpShape shape;
    shape.bitCount = 24;
    std::vector<uint8_t> bmp = MakeBmp(shape);
    // Offset 46 in the file is biClrUsed: 14 bytes of file header plus 32.
    SetLE32(bmp, 46, 0x40000001); // * 4 = 0x100000004, kept to 16 bits: 4
    dib.LoadFromFile(Write("h.bmp", bmp));
    EXPECT_EQ(dib.ColorTableSize, 4);
    EXPECT_EQ(FormatOf(dib).size(), 44u);
    EXPECT_EQ(dib.Palette, nullptr); // the block holds one entry

    SetLE32(bmp, 46, 20000); // 80000 bytes, kept to 14464: 3616 entries
    dib.LoadFromFile(Write("h.bmp", bmp));
    EXPECT_EQ(dib.ColorTableSize, 14464);
    ASSERT_NE(dib.Palette, nullptr);
    // The palette follows the bytes the block really holds, 14464 / 4 = 3616, and not the 20000 of
    // the header; a larger count would read entries behind the block.
    EXPECT_EQ(dib.Palette->palNumEntries, 3616);
}

TEST_F(Dib, SixteenColoursOnAPaletteDisplayTakeTheSystemsFirstAndLastEight) {
    TBmpShape shape;
    shape.bitCount = 4;
    const std::vector<uint8_t> bmp = MakeBmp(shape);
    const std::string path = Write("p.bmp", bmp);

    dib.LoadFromFile(path); // no system palette: the bitmap's own colours
    ASSERT_NE(dib.Palette, nullptr);
    ASSERT_EQ(dib.Palette->palNumEntries, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(dib.Palette->palPalEntry[i].peRed, bmp[54 + 4 * i + 2]) << i;
        EXPECT_EQ(dib.Palette->palPalEntry[i].peBlue, bmp[54 + 4 * i]) << i;
    }

    for (uint8_t i = 0; i < 20; ++i) {
        // Red, green and blue get different ranges, so a swapped component or a wrong index shows
        // up in the value.
        dib.SystemPalette.push_back(
            {i, static_cast<uint8_t>(i + 100), static_cast<uint8_t>(200 - i), 0});
    }
    dib.LoadFromFile(path);
    ASSERT_NE(dib.Palette, nullptr);
    // Palette entries 0 to 7 come from system entries 0 to 7, and 8 to 15 from system entries 12
    // to 19; the four in the middle are skipped. Green is the system index plus 100, hence 112 for
    // entry 8.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dib.Palette->palPalEntry[i].peRed, i);
        EXPECT_EQ(dib.Palette->palPalEntry[8 + i].peRed, 12 + i);
        EXPECT_EQ(dib.Palette->palPalEntry[8 + i].peGreen, 112 + i);
    }
}

// ---- what is not checked, and what is ----

TEST_F(Dib, AFileWithoutBmIsReadLikeAnyOther) {
    std::vector<uint8_t> bmp = MakeBmp({});
    // Overwrites the BM signature; the load is expected to succeed without a message all the same.
    bmp[0] = 'X';
    bmp[1] = 'Y';
    dib.LoadFromFile(Write("x.bmp", bmp));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(BitsOf(dib), PixelBlockOf(bmp));
}

TEST_F(Dib, PlanesOtherThanOneAreReportedAndLeaveNoBlocks) {
    TBmpShape good;
    good.width = 9;
    good.height = 2;
    // A sound image first, so that the checks below can tell what a refused load clears from what
    // it leaves alone.
    dib.LoadFromFile(Write("g.bmp", MakeBmp(good)));
    for (uint16_t planes : {0, 2, 0xFFFF}) {
        TBmpShape bad;
        bad.width = 50;
        bad.height = 60;
        bad.planes = planes;
        dib.LoadFromFile(Write("b.bmp", MakeBmp(bad)));
        EXPECT_EQ(messages.texts, std::vector<std::string>{"Invalid Windows Bitmap"});
        // Without this the next round would find two messages where exactly one is expected.
        messages.texts.clear();
        EXPECT_EQ(dib.BitmapInfo, nullptr);
        EXPECT_EQ(dib.Bits, nullptr);
        EXPECT_EQ(dib.Palette, nullptr);
        EXPECT_EQ(dib.ImageSize, 0);
        EXPECT_EQ(dib.ColorTableSize, 0);
        EXPECT_EQ(dib.InfoHeader.biPlanes, planes); // the headers as read
        EXPECT_EQ(dib.InfoHeader.biWidth, 50);
        // Width and Height are taken over only from an accepted image, whereas InfoHeader already
        // shows the refused file. After a refusal the two disagree: 9 here, 50 there.
        EXPECT_EQ(dib.Width, 9); // the previous image's
        EXPECT_EQ(dib.Height, 2);
        EXPECT_EQ(dib.SourceFile, dir.File("b.bmp"));
    }
    // A refusal must not stick: the same reader takes the next sound file as usual.
    const std::vector<uint8_t> next = MakeBmp({});
    dib.LoadFromFile(Write("n.bmp", next));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(dib.Width, 4);
    EXPECT_EQ(BitsOf(dib), PixelBlockOf(next));
}

TEST_F(Dib, AWidthAbove32767GivesANegativeWidth) {
    std::vector<uint8_t> bmp = MakeBmp({});
    // Offsets 18, 22 and 30 are biWidth, biHeight and biCompression. Width and Height keep the low
    // 16 bits as a signed number: 40000 - 65536 = -25536, and 0x12345 becomes 0x2345.
    SetLE32(bmp, 18, 40000);
    SetLE32(bmp, 22, 0x12345);
    SetLE32(bmp, 30, 1); // run-length encoded, so that no row count is asked of the pixels
    dib.LoadFromFile(Write("w.bmp", bmp));
    EXPECT_EQ(dib.Width, -25536);
    EXPECT_EQ(dib.Height, 0x2345);
}

TEST_F(Dib, FilesShorterThanTheirHeadersReadTheMissingBytesAsZero) {
    const std::vector<uint8_t> bmp = MakeBmp({});
    // Cut before the planes field: planes read as 0.
    dib.LoadFromFile(Write("s.bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20)));
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Invalid Windows Bitmap"});
    // The cut at 20 falls inside biWidth (bytes 18 to 21). The low two bytes survive and hold 4,
    // the missing high two read as zero, and biHeight at 22 is missing altogether.
    EXPECT_EQ(dib.InfoHeader.biWidth, 4);
    EXPECT_EQ(dib.InfoHeader.biHeight, 0);
    messages.texts.clear();
    // Cut behind it: planes 1, but a file cut short is refused all the same, its headers kept.
    dib.LoadFromFile(Write("s.bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 30)));
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Invalid Windows Bitmap"});
    // Bytes 28 and 29 are the last ones kept, so the bit count is real, while biCompression, from
    // byte 30 on, is filled with zeros.
    EXPECT_EQ(dib.InfoHeader.biBitCount, 24);
    EXPECT_EQ(dib.InfoHeader.biCompression, 0u);
    EXPECT_EQ(dib.ImageSize, 0);
    EXPECT_EQ(dib.Bits, nullptr);
    EXPECT_EQ(dib.BitmapInfo, nullptr);
    messages.texts.clear();
    // An empty file is refused with the message and does not raise: it can be opened, and its
    // planes read as 0.
    dib.LoadFromFile(Write("s.bmp", {}));
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Invalid Windows Bitmap"});
}

// A row overrides parts of a 374-byte file, with 0 meaning unchanged. The declared pixel size is
// bfSize minus the offset. More than the file holds, or a positive size too small for the rows, is
// refused; zero or less is accepted as an image without pixels.
struct SizeCase {
    const char* name;
    uint32_t fileSize; // bfSize as stored; 0: the true size
    uint32_t offBits;  // 0: the true offset
    size_t cutTo;      // 0: the whole file
    int32_t imageSize; // expected; -1: refused as damaged ("Invalid Windows Bitmap")
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class DibSizes : public Dib, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DibSizes, DeclaredSizesThatTheFileDoesNotHoldAreRefused) {
    const SizeCase c = GetParam();
    TBmpShape shape;
    shape.width = 10;
    shape.height = 10;
    // Ten pixels of 3 bytes make 30, padded to 32 per row, so ten rows need 320 bytes.
    std::vector<uint8_t> bmp = MakeBmp(shape); // 54 + 320 bytes
    if (c.fileSize) {
        SetLE32(bmp, 2, c.fileSize);
    }
    if (c.offBits) {
        SetLE32(bmp, 10, c.offBits);
    }
    if (c.cutTo) {
        bmp.resize(c.cutTo);
    }
    dib.LoadFromFile(Write("d.bmp", bmp));
    const uint32_t off = bmp.size() >= 14 ? LE32At(bmp, 10) & 0xFFFFFF : 0;
    const bool refused = c.imageSize < 0;
    EXPECT_EQ(messages.texts, refused ? std::vector<std::string>{"Invalid Windows Bitmap"}
                                      : std::vector<std::string>{});
    // Tells a refusal from an accepted file without pixels: both have ImageSize 0 and no Bits, but
    // only the accepted one has a format block.
    EXPECT_EQ(dib.BitmapInfo == nullptr, refused);
    const int32_t want = std::max(c.imageSize, 0);
    EXPECT_EQ(dib.ImageSize, want);
    if (want > 0) {
        ASSERT_NE(dib.Bits, nullptr);
        EXPECT_EQ(std::memcmp(dib.Bits, &bmp[off], static_cast<size_t>(want)), 0);
    } else {
        EXPECT_EQ(dib.Bits, nullptr);
    }
}

// Worked through: bfSize 100 less 54 declares 46 bytes, short of 320, so it is refused. bfSize 40
// lies below the offset and declares nothing, so it is accepted. The file cut to 200 still
// declares 374 and is refused.
INSTANTIATE_TEST_SUITE_P(Cases, DibSizes,
                         ::testing::Values(SizeCase{"sound", 0, 0, 0, 320},
                                           SizeCase{"size beyond the file", 0x7FFFFFF0, 0, 0, -1},
                                           SizeCase{"size near 4 GiB", 0xFFFFFFFF, 0, 0, -1},
                                           SizeCase{"file cut in the pixels", 0, 0, 200, -1},
                                           SizeCase{"offset past the end", 0, 100000, 0, 0},
                                           SizeCase{"offset at the end", 0, 374, 0, 0},
                                           SizeCase{"size below the offset", 40, 0, 0, 0},
                                           SizeCase{"size equal to the offset", 54, 0, 0, 0},
                                           // shorter than the rows the header asks for
                                           SizeCase{"size within the file", 100, 0, 0, -1}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must differ from each other: "size near 4 GiB"
                             // becomes size_near_4_GiB.
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return n;
                         });

TEST_F(Dib, AColourTableThatTheFileEndsInIsCompletedWithZeros) {
    TBmpShape shape;
    shape.bitCount = 8;
    std::vector<uint8_t> bmp = MakeBmp(shape);
    SetLE32(bmp, 2, 0); // a size field that declares no pixels: the cut takes none of them
    bmp.resize(54 + 10);
    dib.LoadFromFile(Write("t.bmp", bmp));
    const std::vector<uint8_t> format = FormatOf(dib);
    ASSERT_EQ(format.size(), 40u + 1024u);
    EXPECT_TRUE(std::equal(bmp.begin() + 54, bmp.end(), format.begin() + 40));
    // The 1064-byte block is 40 of header, 10 of table from the file and 1014 of filling; the
    // count starts behind the first 50.
    EXPECT_EQ(std::count(format.begin() + 50, format.end(), 0), 1024 - 10);
    EXPECT_EQ(dib.ImageSize, 0);
}

// ---- files that cannot be read ----

TEST_F(Dib, AFileThatCannotBeOpenedRaisesAndLeavesTheReaderCleared) {
    TBmpShape shape;
    shape.width = 3;
    dib.LoadFromFile(Write("g.bmp", MakeBmp(shape)));
    ::mkfifo(dir.File("fifo.bmp").c_str(), 0600);
    // Four ways to fail: no such file, a directory, a FIFO (a plain blocking open would wait for a
    // writer), and a name with a NUL inside. Cut at the NUL, the last would name the existing
    // g.bmp and load it by mistake.
    const std::string names[] = {dir.File("missing.bmp"), dir.Path(), dir.File("fifo.bmp"),
                                 dir.File("g.bmp") + std::string(1, '\0') + "x"};
    for (const std::string& name : names) {
        try {
            dib.LoadFromFile(name);
            ADD_FAILURE() << "no error for " << name;
        } catch (const EFOpenError& e) {
            // The whole name, a NUL in it shown escaped.
            EXPECT_EQ(e.Message(), "Cannot open file " + ShownName(name));
        }
        // The name is stored even though the open fails, and the blocks of g.bmp are gone by then;
        // only the old dimensions remain.
        EXPECT_EQ(dib.SourceFile, name);
        EXPECT_EQ(dib.BitmapInfo, nullptr);
        EXPECT_EQ(dib.Bits, nullptr);
        EXPECT_EQ(dib.ImageSize, 0);
        EXPECT_EQ(dib.Width, 3); // not touched by clearing
    }
}

// ---- pixel blocks as views of their files ----

struct MapCase {
    const char* name;
    int32_t width, height;
    uint32_t fileSize; // bfSize as stored; 0: the true size
    bool mapped;       // whether the block is a view
};

void PrintTo(const MapCase& c, std::ostream* os) {
    *os << c.name;
}

class DibMapped : public Dib, public ::testing::WithParamInterface<MapCase> {};

// Loads one file through two readers, one copying and one allowed to map, and expects equal
// blocks. MapPixels only permits a view: PixelsMapped tells whether the load made one.
TEST_P(DibMapped, AViewHoldsTheSameBytesAsACopy) {
    const MapCase c = GetParam();
    TBmpShape shape;
    shape.width = c.width;
    shape.height = c.height;
    std::vector<uint8_t> bmp = MakeBmp(shape);
    if (c.fileSize) {
        SetLE32(bmp, 2, c.fileSize);
    }
    const std::string path = Write("m.bmp", bmp);
    TDIB copy(messages);
    copy.LoadFromFile(path);
    // Has to be set before the load, which is where the choice between view and copy is made.
    dib.MapPixels = true;
    dib.LoadFromFile(path);
    EXPECT_EQ(dib.ImageSize, copy.ImageSize);
    EXPECT_EQ(BitsOf(dib), BitsOf(copy));
    EXPECT_EQ(FormatOf(dib), FormatOf(copy));
    EXPECT_EQ(dib.Width, copy.Width);
    EXPECT_EQ(dib.PixelsMapped(), c.mapped);
    EXPECT_FALSE(copy.PixelsMapped());
    // MapPixels is still on here, so this also shows that a small image is copied even when views
    // are allowed.
    dib.LoadFromFile(Write("small.bmp", MakeBmp({}))); // replaces the view
    EXPECT_FALSE(dib.PixelsMapped());
    EXPECT_EQ(BitsOf(dib), PixelBlockOf(MakeBmp({})));
}

// At 24 bits the large image has 300 rows of 1200 bytes, 360000 in all, and the small one 30000. A
// size field of 1054 declares just 1000 pixel bytes, fewer than the rows need, so no view is made.
INSTANTIATE_TEST_SUITE_P(
    Cases, DibMapped,
    ::testing::Values(MapCase{"large", 400, 300, 0, true}, MapCase{"small", 100, 100, 0, false},
                      MapCase{"cut by the size field", 400, 300, 54 + 1000, false},
                      // refused on both roads
                      MapCase{"size beyond the file", 400, 300, 0x7FFFFFFF, false}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return n;
    });

TEST_F(Dib, AViewOfAFileCutShortMakesTheWriteFailInsteadOfCrashing) {
    TBmpShape shape;
    shape.width = 400;
    shape.height = 300;
    const std::string path = Write("cut.bmp", MakeBmp(shape));
    dib.MapPixels = true;
    dib.LoadFromFile(path);
    ASSERT_TRUE(dib.PixelsMapped());
    // From here on the test must not read Bits itself: touching a mapped page beyond the end of
    // the file raises SIGBUS. The write below has to turn that into an error code.
    ASSERT_EQ(::truncate(path.c_str(), 100), 0); // the pages behind Bits are gone

    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, dir.File("cut.avi").c_str(), OF_WRITE | OF_CREATE, nullptr),
              AVIERR_OK);
    AVISTREAMINFO si;
    si.fccType = streamtypeVIDEO;
    si.dwScale = 1;
    si.dwRate = 8;
    ASSERT_EQ(AVIFileCreateStream(file, &stream, &si), AVIERR_OK);
    // Still works after the cut, since the format block does not depend on the shortened file.
    ASSERT_EQ(AVIStreamSetFormat(stream, 0, dib.BitmapInfo, 40 + dib.ColorTableSize), AVIERR_OK);
    EXPECT_EQ(
        AVIStreamWrite(stream, 0, 1, dib.Bits, dib.ImageSize, AVIIF_KEYFRAME, nullptr, nullptr),
        AVIERR_FILEWRITE);
    EXPECT_EQ(AVIStreamRelease(stream), AVIERR_OK);
    // The failed sample write is reported once more when the file is released, although releasing
    // the stream succeeds, so a caller that checks only the final release still learns of the
    // loss.
    EXPECT_EQ(AVIFileRelease(file), AVIERR_FILEWRITE);
    AVIFileExit();
}

// ---- the corpus ----

TEST_F(Dib, EveryCorpusFileLoadsWithoutReadingPastIt) {
    const std::vector<std::string> files = BmpSuiteFiles();
    // An empty list would let the loop below pass without testing anything.
    if (files.empty()) {
        FAIL() << "BMP corpus not found under " << FW_TESTDATA;
    }
    for (const std::string& f : files) {
        for (bool map : {false, true}) {
            SCOPED_TRACE(f + (map ? " (view)" : " (copy)"));
            dib.MapPixels = map;
            dib.LoadFromFile(f);
            const std::vector<uint8_t> bytes = ReadBytes(f);
            if (dib.BitmapInfo == nullptr) {
                // A refused file may be shorter than the headers, so the copy is filled up with
                // zeros to the length the check reads; the true file size goes in separately.
                std::vector<uint8_t> headers(bytes);
                headers.resize(std::max(headers.size(), PlainBitmapHeadersBytes));
                // The only two accepted grounds for a refusal: planes other than 1, or contents
                // that the shared damage check rejects as well.
                EXPECT_TRUE(dib.InfoHeader.biPlanes != 1 ||
                            PlainBitmapDamaged(headers.data(), bytes.size()));
                continue;
            }
            ASSERT_LE(dib.ImageSize, static_cast<int64_t>(bytes.size()));
            if (dib.ImageSize > 0) {
                // Compared at the offset the file states, not at a fixed 54, since corpus files
                // may have tables or gaps before their pixels.
                EXPECT_EQ(std::memcmp(dib.Bits, &bytes[dib.FileHeader.bfOffBits],
                                      static_cast<size_t>(dib.ImageSize)),
                          0);
            }
            // Touch every byte of both blocks so that the sanitizer sees any over-read.
            unsigned sum = 0;
            for (size_t i = 0; i < 40u + dib.ColorTableSize; ++i) {
                sum += dib.BitmapInfo[i];
            }
            for (int32_t i = 0; i < dib.ImageSize; ++i) {
                sum += dib.Bits[i];
            }
            (void)sum;
        }
    }
}

} // namespace
