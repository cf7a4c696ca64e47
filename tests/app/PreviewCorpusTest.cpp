// Every file of the BMP corpus selected in the real window: nothing crashes or over-reads (the
// sanitizer build checks that), every message names the file, what is drawn is shown centred
// exactly as the surface holds it, and every good file is drawn and looks like its reference.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "PreviewFixture.h"
#include "display/DrawDib.h"
#include "display/PreviewRender.h"

#include "support/BmpSuite.h"

namespace {

namespace fs = std::filesystem;

class PreviewCorpus : public PreviewTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PreviewCorpus, SelectedInTheWindow) {
    const std::string file = GetParam();
    const std::string path = (Suite() / file).string();
    Add(path, 2);
    Click(0);
    EXPECT_EQ(wnd.FlipSpin->Value(), 2);
    EXPECT_EQ(wnd.LastPreviewName, path);
    for (const std::string& text : dialogs.Texts()) {
        EXPECT_EQ(text.rfind(path + " ", 0), 0u) << "a message that names the file: " << text;
    }
    const bool drawn = wnd.PreviewImage.Held() && !wnd.PreviewBitmap.Empty() &&
                       DrawDibLastStatus(wnd.DrawDibContext) == TDibStatus::Ok;
    if (file[0] == 'g') {
        EXPECT_TRUE(drawn) << "every good file is drawn";
    }
    if (!drawn) {
        return;
    }

    const TPicture surface = SurfacePicture(wnd.PreviewBitmap);
    const TPreviewPoint at =
        PreviewOrigin(239, 245, wnd.PreviewBitmap.Width(), wnd.PreviewBitmap.Height());
    const QImage panel = Panel();
    EXPECT_EQ(Shows(panel, surface, {at.X, at.Y}), "");
    if (file[0] != 'g') {
        return;
    }
    // The first reference of the drawn size (images are never scaled) is what the area shows.
    for (const std::string& image : References(file)) {
        TPicture expected;
        std::string error;
        ASSERT_TRUE(ReadPng(Suite() / image, expected, error)) << error;
        if (expected.Width == surface.Width && expected.Height == surface.Height) {
            EXPECT_EQ(Shows(panel, expected, {at.X, at.Y}), "") << image;
            return;
        }
    }
    ADD_FAILURE() << "no reference of the drawn size for " << file;
}

INSTANTIATE_TEST_SUITE_P(Corpus, PreviewCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& info) {
                             std::string n;
                             for (char ch : info.param) {
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PreviewCorpus);

TEST(PreviewCorpusFiles, ArePresent) {
    if (!fs::exists(Suite() / "reference.tsv")) {
        FAIL() << "BMP corpus not found at " << Suite();
    }
    EXPECT_GT(CorpusFiles().size(), 80u);
}

} // namespace
