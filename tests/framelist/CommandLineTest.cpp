// What the program's command line names opens in the real window.
#include <QImage>
#include <QLineEdit>

#include "FrameListFixture.h"
#include "app/CommandLine.h"
#include "app/ProjectCommands.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"

namespace {

// Every window test hands OpenCommandLine paths from the fixture's temporary folder, then reads
// back what the window holds: names, durations, recorded dialogs and, for a project, its rate,
// file and title. The class adds only a PNG written by QImage, so that an image other than a
// bitmap goes through the same road. The last test needs no window and checks how arguments are
// parted into options and files.
class CommandLineTest : public FrameListTest {
protected:
    std::string MakePng(const std::string& name) {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        const std::string path = PathOf(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
};

TEST_F(CommandLineTest, ImagesAndFileListsJoinTheListInOrder) {
    const std::string png = MakePng("a.png");
    const std::string bmp = MakeBitmap("b.bmp");
    const std::string c = MakeBitmap("c.bmp");
    const std::string list = WriteFile("list.lst", c + "\r\n" + PathOf("gone.bmp") + "\r\n");
    const std::string text = WriteFile("notes.md", "not an image");
    wnd.OpenCommandLine({png, bmp, text, list});
    const TNames opened = Names();
    EXPECT_EQ(Durations(), TInts(opened.size(), 1));
    // The images are taken as a drop of them takes them.
    Run(&TAVIListWnd::ClearfileList);
    // The drop is the reference: whatever it makes of the PNG, the command line must have made the
    // same of it. Only the bitmap is required by name, below.
    ASSERT_TRUE(Drop({png, bmp, text}));
    TNames expected = Names();
    // Of the file list's two lines only c is expected, since gone.bmp does not exist.
    expected.push_back(c);
    EXPECT_EQ(opened, expected);
    EXPECT_NE(std::find(opened.begin(), opened.end(), bmp), opened.end());
    dialogs.shown.clear();
}

TEST_F(CommandLineTest, WhatOpensIsWhereTheWorkStarts) {
    wnd.OpenCommandLine({MakeBitmap("a.bmp"), WriteFile("notes.md", "not an image")});
    EXPECT_EQ(Names().size(), 1u);
    EXPECT_TRUE(dialogs.shown.empty()) << "what the bitmap test refuses is skipped silently";
    EXPECT_FALSE(wnd.HasUnsavedChanges());
    EXPECT_FALSE(wnd.Undo1->Action()->isEnabled());
}

TEST_F(CommandLineTest, AProjectOpensWhereverItStands) {
    const std::string a = MakeBitmap("a.bmp");
    const std::string b = MakeBitmap("b.bmp");
    TProject p;
    p.Frames = {{a, 6}};
    p.FrameRate = 20;
    SaveProject(PathOf("p.flickwright"), p);
    // The bitmap is named before the project, yet the project's frame leads the list, with its 6
    // kept and the bitmap given 1.
    wnd.OpenCommandLine({b, PathOf("p.flickwright")});
    EXPECT_EQ(Names(), (TNames{a, b}));
    EXPECT_EQ(Durations(), (TInts{6, 1}));
    EXPECT_EQ(wnd.FPSSpin->Value(), 20);
    EXPECT_EQ(wnd.ProjectFile, PathOf("p.flickwright"));
    EXPECT_EQ(wnd.windowTitle(), "p.flickwright - Flickwright");
}

TEST_F(CommandLineTest, AFileThatFailsIsReportedAndTheRestStillOpen) {
    const std::string a = MakeBitmap("a.bmp");
    wnd.OpenCommandLine({PathOf("missing.lst"), a});
    EXPECT_EQ(Names(), TNames{a});
    EXPECT_EQ(dialogs.Texts(), TNames{"Cannot open file " + PathOf("missing.lst")});
}

// The program's own name goes too, and "--" itself is not returned.
TEST(CommandLineFiles, OptionsAreLeftOutButNotAfterTheirEnd) {
    EXPECT_EQ(CommandLineFiles({"flickwright", "a.bmp", "--style", "-x", "--", "-odd.bmp"}),
              (std::vector<std::string>{"a.bmp", "-odd.bmp"}));
}

} // namespace
