// The images of a folder: found by content in natural order, the other files counted and named,
// hidden names, the run's outputs and special files passed over, sub-folders only when asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/Exceptions.h"
#include "framelist/FolderImages.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"

namespace {

namespace fs = std::filesystem;

class FolderImagesTest : public ::testing::Test {
protected:
    FolderImagesTest() {
        // Names in an order no listing gives them: bitmaps and PNGs, numbered 1 to 20.
        for (int i = 20; i >= 1; --i) {
            Image("shot" + std::to_string(i) + (i % 2 ? ".bmp" : ".png"), i);
        }
        WriteText(dir.File("notes.txt"), "not an image\n");
        WriteText(dir.File("fake.png"), "a PNG by name only");
        WriteText(dir.File("empty.bmp"), "");
        ::mkfifo(dir.File("pipe").c_str(), 0600); // would hang a reader that opened it
        Image(".hidden.png", 30);
        Image(".out.gif.123.tmp", 31); // a temporary of the program's own, as it names them
        fs::create_directory(dir.File("sub"));
        fs::create_directory(dir.File(".git"));
        Image(".git/object.png", 32);
        Image("sub/a2.png", 33);
        Image("sub/a10.png", 34);
        fs::create_directory_symlink(".", dir.File("sub/loop"));
    }
    void Image(const std::string& name, int seed) {
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".bmp") == 0) {
            TBmpShape shape;
            shape.seed = static_cast<uint8_t>(seed);
            WriteBytes(dir.File(name), MakeBmp(shape));
        } else {
            WriteBytes(dir.File(name), EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(4, 3, seed)));
        }
    }
    static void WriteText(const std::string& path, const std::string& text) {
        WriteBytes(path, {text.begin(), text.end()});
    }
    std::vector<std::string> Within(const std::vector<std::string>& images) const {
        std::vector<std::string> names;
        for (const std::string& image : images) {
            EXPECT_EQ(image.rfind(dir.Path() + "/", 0), 0u) << image;
            names.push_back(image.substr(dir.Path().size() + 1));
        }
        return names;
    }
    TTempDir dir;
};

std::vector<std::string> Shots(int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) {
        names.push_back("shot" + std::to_string(i) + (i % 2 ? ".bmp" : ".png"));
    }
    return names;
}

TEST_F(FolderImagesTest, TakesItsImagesInNaturalOrderAndNamesTheOthers) {
    const TFolderImages found = FolderImages(dir.Path(), false, {}, 16368);
    EXPECT_EQ(Within(found.Images), Shots(1, 20));
    EXPECT_EQ(found.Others, 4u);
    EXPECT_EQ(found.FirstOthers,
              (std::vector<std::string>{"empty.bmp", "fake.png", "notes.txt", "pipe"}));
    EXPECT_EQ(found.FoldersLeft, 1u);
    EXPECT_FALSE(found.TooMany);
    EXPECT_EQ(OtherFilesNote("shots", found),
              "shots holds 4 files that are not images, left out: empty.bmp, fake.png, "
              "notes.txt, pipe.");
}

TEST_F(FolderImagesTest, RecursiveTakesSubFoldersInTheirPlaceButFollowsNoLink) {
    const TFolderImages found = FolderImages(dir.Path() + "/", true, {}, 16368, 2);
    std::vector<std::string> expected = Shots(1, 20);
    expected.push_back("sub/a2.png"); // "sub" sorts after "shot20"
    expected.push_back("sub/a10.png");
    EXPECT_EQ(Within(found.Images), expected);
    EXPECT_EQ(found.FoldersLeft, 1u); // sub/loop, a link back to the folder
    EXPECT_EQ(found.Others, 4u);
    EXPECT_EQ(OtherFilesNote("d", found),
              "d holds 4 files that are not images, left out: empty.bmp, fake.png and 2 more.");
}

TEST_F(FolderImagesTest, NeverTakesTheRunsOutputs) {
    // An earlier build's GIF is an image; as the output (named any way) it is no frame.
    WriteBytes(dir.File("out.gif"), EncodeImage("gif", AV_PIX_FMT_RGB8, MakeRgba(4, 3, 1)));
    ::symlink("out.gif", dir.File("link-out").c_str());
    const TFolderImages all = FolderImages(dir.Path(), false, {}, 16368);
    ASSERT_EQ(all.Images.size(), 22u); // the GIF and the link to it are images
    for (const std::string& output : {dir.File("out.gif"), dir.Path() + "/./out.gif"}) {
        const TFolderImages found =
            FolderImages(dir.Path(), false, {dir.File("none.avi"), output}, 16368);
        EXPECT_EQ(Within(found.Images), Shots(1, 20)) << output;
        EXPECT_EQ(found.Others, 4u);
    }
}

TEST_F(FolderImagesTest, StopsAtTheImagePastTheMost) {
    const TFolderImages found = FolderImages(dir.Path(), false, {}, 5);
    EXPECT_TRUE(found.TooMany);
    EXPECT_EQ(Within(found.Images), Shots(1, 5));
    EXPECT_FALSE(FolderImages(dir.Path(), false, {}, 20).TooMany);
}

TEST(FolderImages, AFolderThatCannotBeReadSaysWhy) {
    TTempDir dir;
    try {
        FolderImages(dir.File("none"), false, {}, 10);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.FileName(), dir.File("none"));
        EXPECT_EQ(e.Reason(), "No such file or directory");
    }
}

} // namespace
