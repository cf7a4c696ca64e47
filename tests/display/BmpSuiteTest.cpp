#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "DibFixtures.h"
#include "display/BitmapTest.h"
#include "display/DrawDib.h"
#include "display/PreviewImage.h"
#include "support/FakeDialogs.h"

#include "support/BmpSuite.h"

namespace {

namespace fs = std::filesystem;

// Compares a picture with the file's reference images. The drawing is 1:1, never scaled by the
// file's resolution, so only references of the picture's own size count (pal8nonsquare's
// intended display is stretched to square pixels; its alternative is not). A good file must
// match the first such image; a questionable one any of them.
void ExpectLooksLikeItsReference(const std::string& file, const TPicture& picture) {
    bool sized = false;
    std::string mismatch;
    for (const std::string& image : References(file)) {
        TPicture expected;
        std::string error;
        ASSERT_TRUE(ReadPng(Suite() / image, expected, error)) << error;
        if (expected.Width != picture.Width || expected.Height != picture.Height) {
            continue;
        }
        sized = true;
        const std::string diff = Difference(expected, picture);
        if (diff.empty()) {
            return;
        }
        mismatch += image + ": " + diff + "; ";
        if (file[0] == 'g') {
            break;
        }
    }
    if (file[0] == 'g') {
        EXPECT_TRUE(sized) << "no reference of the drawn size for " << file;
    }
    EXPECT_EQ(mismatch, "");
}

TBytes ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files the preview leaves undrawn: those neither its own reader nor the image reader
// takes (the readers say why). Every good file is drawn.
const std::set<std::string> PreviewLeaves = {
    "b/badbitcount.bmp", "b/badheadersize.bmp", "b/badplanes.bmp",      "b/badwidth.bmp",
    "b/reallybig.bmp",   "b/rletopdown.bmp",    "b/shortfile.bmp",      "q/pal2.bmp",
    "q/pal2color.bmp",   "q/pal8os2v2-16.bmp",  "q/pal8os2v2-40sz.bmp", "q/rgb24jpeg.bmp",
    "q/rgb24png.bmp",    "q/rgb24rle24.bmp",    "q/rgba64.bmp",         "x/ba-bm.bmp",
};

// Besides the good files, the drawings compared with their reference: the questionable and bad
// files the preview's own reader draws. Those the image reader draws are only drawn: their
// references composite alpha, apply colour profiles or round wide channels otherwise.
const std::set<std::string> Compared = {
    // One-colour and oversized palettes, skipped or cut RLE runs (skipped pixels take colour
    // 0), a gap before the pixels, junk in the unused bits.
    "q/pal1p1.bmp",
    "q/pal4rlecut.bmp",
    "q/pal4rletrns.bmp",
    "q/pal8offs.bmp",
    "q/pal8oversizepal.bmp",
    "q/pal8rlecut.bmp",
    "q/pal8rletrns.bmp",
    "q/rgb16faketrns.bmp",
    "q/rgb24largepal.bmp",
    "q/rgb32fakealpha.bmp",
    // Bad files drawn in part: wrong image size, resolution or colours-used fields, a file
    // size field past the end (only the data there is is taken), RLE streams that overrun
    // their rows, colour indices past the table.
    "b/badbitssize.bmp",
    "b/baddens1.bmp",
    "b/baddens2.bmp",
    "b/badfilesize.bmp",
    "b/badpalettesize.bmp",
    "b/badrle.bmp",
    "b/badrle4.bmp",
    "b/badrle4bis.bmp",
    "b/badrle4ter.bmp",
    "b/badrlebis.bmp",
    "b/badrleter.bmp",
    "b/pal8badindex.bmp",
};

class BmpSuite : public ::testing::TestWithParam<std::string> {};

// No crash and no read past a block (the sanitizer build checks that) for any file, through
// the bitmap test, the preview reader and the drawing layer.
TEST_P(BmpSuite, PreviewTestReadAndDraw) {
    const std::string file = GetParam();
    const std::string path = (Suite() / file).string();
    FakeDialogs dialogs;
    bool drawn = false;
    TSurface surface;
    if (IsLoadableBitmap(path)) {
        TPreviewImage preview;
        LoadPreviewImage(path, preview);
        if (preview.Held()) {
            HDRAWDIB hdd = DrawDibOpen();
            surface.SetSize(preview.PreviewWidth, std::abs(int{preview.PreviewHeight}));
            surface.Fill(0x00FEDCBA);
            drawn = DrawDibDraw(hdd, surface, 0, 0, -1, -1, preview.PreviewInfo.get(),
                                preview.InfoSize(), preview.PreviewBits.get(),
                                static_cast<std::size_t>(preview.PreviewBitsSize), 0, 0, -1, -1,
                                DDF_BACKGROUNDPAL);
            DrawDibClose(hdd);
        }
    }
    EXPECT_EQ(drawn, PreviewLeaves.count(file) == 0);
    if (drawn && (file[0] == 'g' || Compared.count(file) == 1)) {
        ExpectLooksLikeItsReference(file, SurfacePicture(surface));
    }
}

// The same files with the blocks cut the way a complete reader would: the whole info header
// and table up to the pixel offset, the pixels from there to the end of the file.
TEST_P(BmpSuite, DecoderOnTheFilesOwnBlocks) {
    const TBytes f = ReadAll(Suite() / GetParam());
    if (f.size() < 14) {
        return;
    }
    const std::size_t offset = std::min<std::size_t>(Le32(f.data() + 10), f.size());
    const std::size_t infoSize = offset > 14 ? offset - 14 : 0;
    TPicture decoded;
    const TDibStatus status =
        DecodeToPicture(f.data() + 14, infoSize, f.data() + offset, f.size() - offset, decoded);
    if (status == TDibStatus::Ok) {
        ExpectLooksLikeItsReference(GetParam(), decoded);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, BmpSuite, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& info) {
                             std::string n;
                             for (char ch : info.param) {
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BmpSuite);

TEST(BmpSuiteCorpus, IsPresent) {
    if (!fs::exists(Suite() / "reference.tsv")) {
        FAIL() << "BMP corpus not found at " << Suite();
    }
    EXPECT_GT(CorpusFiles().size(), 80u);
    for (const std::string& f : PreviewLeaves) {
        EXPECT_TRUE(fs::exists(Suite() / f)) << f;
    }
    for (const std::string& f : Compared) {
        EXPECT_TRUE(fs::exists(Suite() / f)) << f;
    }
}

} // namespace
