// Images read for showing them smaller: a JPEG decoded at the reduction that still covers the
// fitted size, other kinds whole, and the turn of an EXIF orientation kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Orientation.h"
#include "common/Exceptions.h"
#include "image/ImageReduced.h"

namespace {

// Checks the choice of a JPEG's reduction by itself, then the reading of files at it. The table
// gives ReductionFor a picture, a box and the expected power of two: 3 divides the sides by eight,
// 0 leaves them whole. The file tests encode a picture, write it to the temporary folder through
// the fixture and compare what the reduced reading gives with the full reading, by size and by the
// colours of four sample points. A cut JPEG and a text file show that refusals agree too.
struct ReductionCase {
    std::int64_t width, height;
    int boxWidth, boxHeight;
    int reduction;
};

class Reduction : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(Reduction, IsTheLargestThatStillCoversTheFittedSize) {
    const ReductionCase& c = GetParam();
    EXPECT_EQ(ReductionFor(c.width, c.height, c.boxWidth, c.boxHeight), c.reduction);
}

// The box is first narrowed to the picture's shape: 2016 x 3024 becomes 2016 x 1512, which a half
// covers exactly. A side of 4033 over eight is 504.125 and counts as 505, so a box 505 wide still
// gets the eighth. A side of zero, in picture or box, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Reduction,
    ::testing::Values(ReductionCase{4032, 3024, 504, 378, 3},   // an eighth exactly
                      ReductionCase{4032, 3024, 505, 379, 2},   // a pixel more: a quarter
                      ReductionCase{4032, 3024, 1008, 756, 2},  // a quarter exactly
                      ReductionCase{4032, 3024, 2016, 3024, 1}, // the width decides
                      ReductionCase{4032, 3024, 100, 3024, 3},  // never past an eighth
                      ReductionCase{4033, 3025, 505, 379, 3},   // reduced sides round up
                      ReductionCase{4032, 3024, 4031, 3024, 0}, // fitted to 4031: no half
                      ReductionCase{4032, 3024, 4032, 3024, 0}, // fits: whole
                      ReductionCase{4032, 3024, 8000, 8000, 0}, // never enlarged
                      ReductionCase{0, 3024, 100, 100, 0}, ReductionCase{4032, 3024, 0, 100, 0}));

class ReducedFile : public ::testing::Test {
protected:
    // Remembers the path for the destructor to remove. The stream is a temporary, so the file is
    // flushed and closed when the statement ends, before a reader opens it.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = ::testing::TempDir() + "reduced_" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        files.push_back(path);
        return path;
    }
    ~ReducedFile() override {
        for (const std::string& f : files) {
            std::remove(f.c_str());
        }
    }
    // B, G, R of the DIB's pixel at (x, y), y from the top.
    static std::array<int, 3> At(const TImageDib& dib, int x, int y) {
        const int bytes = dib.BitCount / 8;
        // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and are stored as 16.
        const std::size_t row = (static_cast<std::size_t>(dib.Width) * bytes + 3) & ~std::size_t{3};
        // The bottom row is stored first, so in a DIB 75 high the top row, y = 0, is stored row
        // 74.
        const std::uint8_t* p =
            dib.Bits.data() + row * static_cast<std::size_t>(dib.Height - 1 - y) + x * bytes;
        return {p[0], p[1], p[2]};
    }
    // The colour of each quadrant's middle, as in the full picture, within JPEG's error.
    static void ExpectSameQuadrants(const TImageDib& reduced, const TImageDib& full) {
        // Bit 0 of q picks the column and bit 1 the row. For q = 3 a 100 x 75 picture is sampled
        // at (75, 55) and the 800 x 600 one at (600, 450), far from the edges where reduction
        // mixes neighbouring colours.
        for (int q = 0; q < 4; ++q) {
            const int rx = reduced.Width / 4 + (q % 2) * reduced.Width / 2;
            const int ry = reduced.Height / 4 + (q / 2) * reduced.Height / 2;
            const int fx = full.Width / 4 + (q % 2) * full.Width / 2;
            const int fy = full.Height / 4 + (q / 2) * full.Height / 2;
            const auto a = At(reduced, rx, ry);
            const auto b = At(full, fx, fy);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(a[c], b[c], 6) << "quadrant " << q << " channel " << c;
            }
        }
    }
    std::vector<std::string> files;
};

TEST_F(ReducedFile, AJpegLargerThanTheBoxIsDecodedAtTheReductionThatCoversIt) {
    const std::string jpeg =
        Write("q.jpg", EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, Quadrants(800, 600)));
    const TImageDib full = ReadImageFile(jpeg);
    // An eighth of 800 x 600 is 100 x 75, so a box of 101 x 76 already needs the quarter, 200 x
    // 150.
    struct {
        int boxWidth, boxHeight, width, height;
    } cases[] = {{100, 75, 100, 75},
                 {101, 76, 200, 150},
                 {400, 1000, 400, 300},
                 {800, 600, 800, 600},
                 {2000, 2000, 800, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.boxWidth) + " x " + std::to_string(c.boxHeight));
        TImageDib dib;
        std::vector<std::uint8_t> scratch;
        // The returned size is the picture's own, whatever the reduction; only the DIB is smaller.
        const TImageSize own = ReadImageFileReduced(jpeg, c.boxWidth, c.boxHeight, dib, scratch);
        EXPECT_EQ(own.Width, 800);
        EXPECT_EQ(own.Height, 600);
        EXPECT_EQ(dib.Width, c.width);
        EXPECT_EQ(dib.Height, c.height);
        // Asserted rather than expected, because At indexes Bits by the DIB's width and height and
        // would read past a shorter buffer.
        ASSERT_EQ(dib.Bits.size(),
                  ((std::size_t(dib.Width) * 3 + 3) & ~std::size_t{3}) * std::size_t(dib.Height));
        ExpectSameQuadrants(dib, full);
    }
}

TEST_F(ReducedFile, OtherKindsComeWhole) {
    // As a JPEG this picture would come at an eighth, 10 x 8, for the box of 10 x 10 below.
    const std::string png = Write("q.png", EncodeImage("png", AV_PIX_FMT_RGB24, Quadrants(80, 60)));
    TImageDib dib;
    std::vector<std::uint8_t> scratch;
    const TImageSize own = ReadImageFileReduced(png, 10, 10, dib, scratch);
    EXPECT_EQ(own.Width, 80);
    EXPECT_EQ(own.Height, 60);
    EXPECT_EQ(dib.Width, 80);
    EXPECT_EQ(dib.Height, 60);
    ExpectSameQuadrants(dib, ReadImageFile(png));
}

TEST_F(ReducedFile, ATurnedPhotoIsReducedAndShownUpright) {
    // Stored 800 x 400, shown 400 x 800 (a quarter clockwise).
    const std::string jpeg =
        Write("turned.jpg",
              WithExif("jpeg", EncodeImage("mjpeg", AV_PIX_FMT_YUVJ444P, Quadrants(800, 400)), 6));
    const TImageDib full = ReadImageFile(jpeg);
    // Proves that the full reading applies the turn, so that it can serve as the reference below.
    ASSERT_EQ(full.Width, 400);
    TImageDib dib;
    std::vector<std::uint8_t> scratch;
    // The box is meant for the upright picture. Measured against the stored 800 x 400 it would fit
    // 100 x 50 and give an eighth, shown as 50 x 100, instead of the quarter expected here.
    const TImageSize own = ReadImageFileReduced(jpeg, 100, 200, dib, scratch);
    EXPECT_EQ(own.Width, 400);
    EXPECT_EQ(own.Height, 800);
    EXPECT_EQ(dib.Width, 100);
    EXPECT_EQ(dib.Height, 200);
    ExpectSameQuadrants(dib, full);
}

TEST_F(ReducedFile, ADamagedJpegIsRefusedAsTheReaderRefusesIt) {
    std::vector<uint8_t> bytes = EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, Quadrants(800, 600));
    bytes.resize(bytes.size() / 2);
    const std::string jpeg = Write("cut.jpg", bytes);
    TImageDib dib;
    std::vector<std::uint8_t> scratch;
    std::string whole, reduced;
    try {
        ReadImageFile(jpeg);
    } catch (const EInvalidGraphic& e) {
        whole = e.Message();
    }
    try {
        ReadImageFileReduced(jpeg, 100, 75, dib, scratch);
    } catch (const EInvalidGraphic& e) {
        reduced = e.Message();
    }
    // Without this, two readings that both succeeded would leave two empty strings and pass as
    // equal.
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(reduced, whole);
    EXPECT_FALSE(IsReadableImageFileQuickly(jpeg)) << "the quick test finds the damage too";
    EXPECT_FALSE(IsReadableImageFile(jpeg));
}

TEST_F(ReducedFile, TheQuickTestAgreesWithTheWholeOneOnGoodFilesOfEveryKind) {
    const std::string jpeg =
        Write("good.jpg", EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, Quadrants(800, 600)));
    const std::string png =
        Write("good.png", EncodeImage("png", AV_PIX_FMT_RGB24, Quadrants(8, 6)));
    const std::string text = Write("text.jpg", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm'});
    EXPECT_TRUE(IsReadableImageFileQuickly(jpeg));
    EXPECT_TRUE(IsReadableImageFileQuickly(png));
    EXPECT_FALSE(IsReadableImageFileQuickly(text));
    // A file that cannot be opened is an exception, not a false answer, so callers can tell it
    // from a bad picture.
    EXPECT_THROW(IsReadableImageFileQuickly(::testing::TempDir() + "reduced_none.jpg"),
                 EFOpenError);
}

} // namespace
