// EXIF orientation: a photo is read as image viewers show it. Each kind that carries EXIF gets a
// 64 x 32 picture of four coloured quadrants with an Orientation tag of every value written
// into it here; Pillow's ImageOps.exif_transpose of the same file is what a viewer shows (for a
// TIFF, the picture as Pillow loads it: its TIFF reader turns it by the tag itself, and
// exif_transpose would turn it a second time).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Orientation.h"
#include "Refusal.h"
#include "common/FrameLimit.h"
#include "image/ImageReader.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/RunProgram.h"

namespace {

const char* const Kinds[] = {"jpeg", "png", "webp", "tiff"};

// Orientations 1 to 8, and a value outside them, which leaves the picture as stored.
constexpr int Orientations[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

std::vector<uint8_t> FileOf(const std::string& kind, int orientation) {
    const TRgba picture = Quadrants(64, 32);
    if (kind == "jpeg") {
        return WithExif(kind, EncodeImage("mjpeg", AV_PIX_FMT_YUVJ444P, picture), orientation);
    }
    if (kind == "png") {
        return WithExif(kind, EncodeImage("png", AV_PIX_FMT_RGB24, picture), orientation);
    }
    if (kind == "webp") {
        return WithExif(
            kind, EncodeImage("libwebp", AV_PIX_FMT_BGRA, picture, "image2pipe", {"lossless=1"}),
            orientation);
    }
    return WithExif(kind, EncodeImage("tiff", AV_PIX_FMT_RGB24, picture), orientation);
}

std::string NameOf(const std::string& kind, int orientation) {
    return kind + "-" + std::to_string(orientation) + ".img";
}

// Every file, and what Pillow shows of each, made once: one run of Python for all of them.
class ViewerPictures {
public:
    static ViewerPictures& Get() {
        static ViewerPictures pictures;
        return pictures;
    }
    const TTempDir& Dir() const { return dir_; }
    std::string Error() const { return error_; }
    const TPicture& Shown(const std::string& name) { return shown_[name]; }

private:
    ViewerPictures() {
        std::vector<std::string> args = {"-c", R"(
import sys
from PIL import Image, ImageOps
for path in sys.argv[1:]:
    image = Image.open(path)
    image.load()
    shown = (image if image.format == "TIFF" else ImageOps.exif_transpose(image)).convert("RGB")
    open(path + ".rgb", "wb").write(shown.tobytes())
    print(shown.width, shown.height)
)"};
        for (const char* kind : Kinds) {
            for (int o : Orientations) {
                const std::vector<uint8_t> file = FileOf(kind, o);
                if (file.empty()) {
                    error_ = std::string("this FFmpeg cannot write ") + kind;
                    return;
                }
                WriteBytes(dir_.File(NameOf(kind, o)), file);
                args.push_back(dir_.File(NameOf(kind, o)));
            }
        }
        const TRun run = RunProgram("/usr/bin/python3", args);
        if (run.status != 0) {
            error_ = "Pillow could not read the files: " + run.err;
            return;
        }
        std::istringstream sizes(run.out);
        for (size_t i = 2; i < args.size(); ++i) {
            TPicture& p = shown_[args[i].substr(dir_.Path().size() + 1)];
            sizes >> p.width >> p.height;
            const std::vector<uint8_t> rgb = ReadBytes(args[i] + ".rgb");
            for (size_t at = 0; at + 2 < rgb.size(); at += 3) {
                p.bgr.insert(p.bgr.end(), {rgb[at + 2], rgb[at + 1], rgb[at]});
            }
        }
    }
    TTempDir dir_;
    std::string error_;
    std::map<std::string, TPicture> shown_;
};

struct TOrientationCase {
    std::string kind;
    int orientation;
};

void PrintTo(const TOrientationCase& c, std::ostream* os) {
    *os << c.kind << " " << c.orientation;
}

std::vector<TOrientationCase> Cases() {
    std::vector<TOrientationCase> cases;
    for (const char* kind : Kinds) {
        for (int o : Orientations) {
            cases.push_back({kind, o});
        }
    }
    return cases;
}

class Oriented : public ::testing::TestWithParam<TOrientationCase> {};

TEST_P(Oriented, ReadsAsAViewerShowsIt) {
    const TOrientationCase& c = GetParam();
    ViewerPictures& viewer = ViewerPictures::Get();
    if (!viewer.Error().empty()) {
        GTEST_SKIP() << viewer.Error();
    }
    const std::string path = viewer.Dir().File(NameOf(c.kind, c.orientation));
    const TImageDib dib = ReadImageFile(path);
    const TPicture& shown = viewer.Shown(NameOf(c.kind, c.orientation));
    ASSERT_EQ(dib.Width, shown.width);
    ASSERT_EQ(dib.Height, shown.height);
    EXPECT_EQ(dib.Width, c.orientation >= 5 && c.orientation <= 8 ? 32 : 64);
    const TPicture ours = DibPicture(dib);
    if (c.kind != "jpeg") {
        EXPECT_EQ(MaxDifference(ours, shown), 0) << "lossless: every pixel";
        return;
    }
    // Two JPEG decoders part by a few levels at most away from the quadrants' edges.
    for (const auto& [x, y] : Corners(dib.Width, dib.Height)) {
        EXPECT_LE(MaxDifference(PixelOf(ours, x, y), PixelOf(shown, x, y)), 12)
            << "at " << x << ", " << y;
    }
    EXPECT_LE(MaxDifference(ours, shown), 48) << "and nowhere far from it";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Oriented, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return info.param.kind + std::to_string(info.param.orientation);
});

// A picture too large to be a frame is refused with the size it is shown at, read from the
// headers alone.
TEST(OrientedSize, IsTheShownSizeInTheRefusal) {
    TTempDir dir;
    std::vector<uint8_t> jpeg = EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, Quadrants(64, 32));
    ASSERT_FALSE(jpeg.empty());
    SetJpegSize(jpeg, 40000, 16);
    for (int o : {1, 6}) {
        const std::string path = dir.File("wide-" + std::to_string(o) + ".jpg");
        WriteBytes(path, WithExif("jpeg", jpeg, o));
        EXPECT_EQ(RefusalOf(path),
                  o == 6 ? FrameTooLargeText(path, 16, 40000) : FrameTooLargeText(path, 40000, 16));
    }
}

// Frames read into the same blocks one after another keep their sizes apart.
TEST(OrientedSize, TurnedAndUnturnedFramesShareTheBlocks) {
    TTempDir dir;
    TImageDib dib;
    std::vector<uint8_t> scratch;
    for (int o : {6, 1, 8, 3}) {
        const std::string path = dir.File("f.png");
        WriteBytes(path, FileOf("png", o));
        ReadImageFile(path, dib, scratch);
        const bool swapped = o >= 5;
        ASSERT_EQ(dib.Width, swapped ? 32 : 64) << o;
        ASSERT_EQ(dib.Height, swapped ? 64 : 32) << o;
        EXPECT_EQ(dib.Bits.size(), size_t(dib.Width) * 3 * dib.Height) << o;
        EXPECT_EQ(MaxDifference(DibPicture(dib), DibPicture(ReadImageFile(path))), 0) << o;
    }
}

} // namespace
