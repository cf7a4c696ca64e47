// The preview on the main window, driven by real clicks on the list: what is loaded, where it is
// painted, the surface's size against the screen, refused files, and when the area is cleared.
#include <sys/stat.h>

#include <filesystem>

#include "PreviewFixture.h"
#include "display/PreviewRender.h"

namespace {

// The surface's pixel at (x, y) without its alpha byte.
std::uint32_t At(const TSurface& Surface, int X, int Y) {
    return Surface.Pixel(X, Y) & 0xFFFFFF;
}

// Empty when the surface's top-left holds Picture's top-left part, as far as both reach.
std::string SurfaceHolds(const TSurface& Surface, const TPicture& Picture) {
    for (int y = 0; y < std::min(Surface.Height(), Picture.Height); ++y) {
        for (int x = 0; x < std::min(Surface.Width(), Picture.Width); ++x) {
            if (At(Surface, x, y) != Picture.At(x, y)) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
            }
        }
    }
    return {};
}

// --- Where the image lands in the display area ---

struct PlaceCase {
    const char* name;
    QSize area;
    QSize image;
    QPoint at; // expected top-left in the area
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewPlace : public PreviewTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PreviewPlace, CentredTruncatedAndNeverNegative) {
    const PlaceCase& c = GetParam();
    SetArea(c.area);
    const TPicture picture = Pattern(c.image.width(), c.image.height(), Bright);
    Add(Write("a.bmp", Bmp24(picture)));
    Click(0);
    ASSERT_EQ(wnd.DPanel->size(), c.area);
    ASSERT_EQ(wnd.PreviewBitmap.Width(), c.image.width());
    ASSERT_EQ(wnd.PreviewBitmap.Height(), c.image.height());
    EXPECT_EQ(Shows(Panel(), picture, c.at), "");
}

INSTANTIATE_TEST_SUITE_P(
    Preview, PreviewPlace,
    ::testing::Values(
        // 119.5 - 50 = 69.5 and 122.5 - 25 = 97.5, both truncated.
        PlaceCase{"Odd", {239, 245}, {100, 50}, {69, 97}},
        PlaceCase{"Even", {240, 200}, {100, 50}, {70, 75}},
        PlaceCase{"OddImage", {240, 200}, {99, 51}, {70, 74}},
        PlaceCase{"ExactFit", {239, 245}, {239, 245}, {0, 0}},
        // Larger than the area, within the screen: from the edge, clipped at the other.
        PlaceCase{"Larger", {239, 245}, {300, 400}, {0, 0}},
        PlaceCase{"WiderOnly", {239, 245}, {300, 40}, {0, 102}},
        PlaceCase{"TallerOnly", {239, 245}, {50, 400}, {94, 0}},
        // One pixel too wide: 119.5 - 120 = -0.5 truncates to 0.
        PlaceCase{"OnePixelWider", {239, 245}, {240, 10}, {0, 117}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, ResizingTheAreaShowsMoreAndCentresOnceItFits) {
    SetArea({200, 150});
    const TPicture picture = Pattern(300, 100, Bright);
    Add(Write("wide.bmp", Bmp24(picture)));
    Click(0);
    EXPECT_EQ(Shows(Panel(), picture, {0, 25}), "");
    SetArea({401, 150});
    EXPECT_EQ(Shows(Panel(), picture, {50, 25}), "");

    // The resize handler repaints the image's rectangle at once, as painting does.
    Settle();
    PaintRecorder painted(wnd.DPanel);
    wnd.DPanelResize(wnd.DPanel);
    EXPECT_EQ(painted.Rects, std::vector<QRect>{QRect(50, 25, 300, 100)});
}

TEST_F(PreviewTest, NothingIsPaintedWhileTheListPanelRealigns) {
    Add(Write("a.bmp", Bmp24(Pattern(60, 40, Bright))));
    Click(0);
    Settle();
    PaintRecorder painted(wnd.DPanel);
    wnd.ListResizing = true;
    wnd.DPanelResize(wnd.DPanel);
    wnd.DPanelPaint(wnd.DPanel);
    EXPECT_TRUE(painted.Rects.empty());
    const QImage panel = Panel();
    wnd.ListResizing = false;
    EXPECT_EQ(Shows(panel, TPicture{}, {0, 0}), "") << "only the black background";
}

// --- The surface's size against the screen ---

struct ScreenCase {
    const char* name;
    QSize screen;
    QSize image;
    QSize surface;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewScreen : public PreviewTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(PreviewScreen, SurfaceStaysWithinTheScreen) {
    const ScreenCase& c = GetParam();
    screen = c.screen;
    const TPicture picture = Pattern(c.image.width(), c.image.height(), Bright);
    Add(Write("big.bmp", Bmp24(picture)));
    Click(0);
    ASSERT_EQ(wnd.PreviewBitmap.Width(), c.surface.width());
    ASSERT_EQ(wnd.PreviewBitmap.Height(), c.surface.height());
    // The image's top-left part is drawn from the surface's top-left; the rest of a fresh
    // surface is not drawn into.
    EXPECT_EQ(SurfaceHolds(wnd.PreviewBitmap, picture), "");
    for (int y = 0; y < c.surface.height(); ++y) {
        for (int x = 0; x < c.surface.width(); ++x) {
            if (x >= c.image.width() || y >= c.image.height()) {
                ASSERT_EQ(wnd.PreviewBitmap.Pixel(x, y), TSurface::Background) << x << ", " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Preview, PreviewScreen,
    ::testing::Values(ScreenCase{"WiderThanScreen", {640, 480}, {1000, 300}, {640, 480}},
                      ScreenCase{"TallerThanScreen", {640, 480}, {300, 1000}, {640, 480}},
                      ScreenCase{"OnePixelWider", {640, 480}, {641, 10}, {640, 480}},
                      ScreenCase{"ScreenSized", {640, 480}, {640, 480}, {640, 480}},
                      ScreenCase{"Smaller", {640, 480}, {10, 479}, {10, 479}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What the reader keeps ---

struct ReadCase {
    const char* name;
    TBytes file;
    std::int32_t colorBytes;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

TBytes WithClrUsed(int BitCount, std::uint32_t ClrUsed) {
    TDibBlocks dib = IndexedDib(Pattern(16, 8, {0x102030, 0x405060}), BitCount);
    SetLE32(dib.Info, 32, ClrUsed);
    return BmpFile(dib);
}

class PreviewRead : public PreviewTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PreviewRead, ColourTableFollowsTheDepth) {
    Add(Write("f.bmp", GetParam().file));
    Click(0);
    ASSERT_TRUE(wnd.PreviewImage.Held());
    EXPECT_EQ(wnd.PreviewImage.PreviewColorBytes, GetParam().colorBytes);
    EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Preview, PreviewRead,
                         ::testing::Values(ReadCase{"Pal8Uses20", WithClrUsed(8, 20), 1024},
                                           ReadCase{"Pal4Uses3", WithClrUsed(4, 3), 64},
                                           ReadCase{"Pal1Uses1", WithClrUsed(1, 1), 8},
                                           ReadCase{"Rgb24", Bmp24(Pattern(8, 8, Bright)), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Files that are not previewed ---

// A bitmap with the 12-byte core header, 8 bits, whose first colour entry's blue and green
// bytes are what the preview reader takes for the planes field.
TBytes CoreHeaderFile(std::uint8_t Blue, std::uint8_t Green) {
    TBytes f(14 + 12, 0);
    f[0] = 'B';
    f[1] = 'M';
    SetLE32(f, 14, 12);
    SetLE16(f, 18, 120); // width
    SetLE16(f, 20, 4);   // height
    SetLE16(f, 22, 1);   // planes
    SetLE16(f, 24, 8);   // bits per pixel
    for (int i = 0; i < 256; ++i) {
        f.push_back(i == 0 ? Blue : 0x33);
        f.push_back(i == 0 ? Green : 0x33);
        f.push_back(0x33);
    }
    SetLE32(f, 10, static_cast<std::uint32_t>(f.size()));
    f.resize(f.size() + 120 * 4, 0);
    SetLE32(f, 2, static_cast<std::uint32_t>(f.size()));
    return f;
}

TBytes HeaderSize(std::uint32_t Size) {
    TBytes f = Bmp24(Pattern(20, 10, Bright));
    SetLE32(f, 14, Size);
    return f;
}

enum class Made { File, Missing, Directory, Fifo };

struct RefuseCase {
    const char* name;
    Made made;
    TBytes file;
    bool message; // "<name> is an Invalid Windows Bitmap"
    QSize surface;
};

void PrintTo(const RefuseCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewRefuse : public PreviewTest, public ::testing::WithParamInterface<RefuseCase> {};

// A good image is shown first; the refused entry then changes FlipSpin and LastPreviewName
// only, unless its header check fails, which is reported and resizes the surface from the
// rejected file without drawing into it.
TEST_P(PreviewRefuse, OnlyTheDurationChanges) {
    const RefuseCase& c = GetParam();
    const TPicture shown = Pattern(100, 50, Bright);
    Add(Write("good.bmp", Bmp24(shown)), 3);
    std::string name = dir.filePath("refused.bmp").toStdString();
    switch (c.made) {
    case Made::File:
        Write("refused.bmp", c.file);
        break;
    case Made::Missing:
        break;
    case Made::Directory:
        ASSERT_TRUE(std::filesystem::create_directory(name));
        break;
    case Made::Fifo:
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        break;
    }
    Add(name, 7);
    Click(0);
    ASSERT_EQ(SurfaceHolds(wnd.PreviewBitmap, shown), "");
    Settle();

    Click(1);
    EXPECT_EQ(wnd.FlipSpin->Value(), 7);
    EXPECT_EQ(wnd.LastPreviewName, name);
    std::vector<std::string> expected;
    if (c.message) {
        expected.push_back(name + " is an Invalid Windows Bitmap");
    } else if (c.made == Made::Fifo) {
        expected.push_back("Cannot open file " + name);
    }
    EXPECT_EQ(dialogs.Texts(), expected);
    EXPECT_EQ(wnd.PreviewBitmap.Width(), c.surface.width());
    EXPECT_EQ(wnd.PreviewBitmap.Height(), c.surface.height());
    // Where the old and new sizes overlap the surface keeps the old image.
    EXPECT_EQ(SurfaceHolds(wnd.PreviewBitmap, shown), "");
    if (c.message) {
        EXPECT_FALSE(wnd.PreviewImage.Held());
    } else {
        EXPECT_EQ(Shows(Panel(), shown, {69, 97}), "") << "the previous image stays";
    }

    // Selecting it again does nothing, not even the message.
    Click(1);
    EXPECT_EQ(dialogs.Texts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Preview, PreviewRefuse,
    ::testing::Values(
        RefuseCase{"Empty", Made::File, {}, true, {0, 0}},
        RefuseCase{"Header108", Made::File, HeaderSize(108), false, {100, 50}},
        RefuseCase{"Header124", Made::File, HeaderSize(124), false, {100, 50}},
        RefuseCase{"Header41", Made::File, HeaderSize(41), false, {100, 50}},
        RefuseCase{"SeventeenBytes", Made::File, TBytes(17, 'B'), false, {100, 50}},
        RefuseCase{"NotBM",
                   Made::File,
                   [] {
                       TBytes f = Bmp24(Pattern(20, 10, Bright));
                       f[1] = 'A';
                       return f;
                   }(),
                   false,
                   {100, 50}},
        RefuseCase{"Missing", Made::Missing, {}, false, {100, 50}},
        RefuseCase{"Directory", Made::Directory, {}, false, {100, 50}},
        // Opening a FIFO could wait for ever: the bitmap test refuses it as unopenable.
        RefuseCase{"Fifo", Made::Fifo, {}, false, {100, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

// A core-header file whose colour bytes happen to read 1 passes the header check; the drawing
// layer does not take its header, so the surface is resized and left undrawn, silently.
TEST_F(PreviewTest, CoreHeaderBitmapIsDrawnByTheImageReader) {
    // Its colour entries lie where a 40-byte header would be; read as one, it drew nothing.
    Add(Write("core.bmp", CoreHeaderFile(1, 0)));
    Click(0);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(wnd.PreviewImage.Held());
    ASSERT_EQ(wnd.PreviewBitmap.Width(), 120);
    ASSERT_EQ(wnd.PreviewBitmap.Height(), 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 120; ++x) {
            EXPECT_EQ(wnd.PreviewBitmap.Pixel(x, y), 0xFF330001u); // colour 0: blue 1, green 0
        }
    }
}

TEST_F(PreviewTest, DeletedFileChangesOnlyTheDurationUntilAnotherNameIsShown) {
    const TPicture first = Pattern(100, 50, Bright);
    const TPicture second = Pattern(80, 60, {0x123456, 0xABCDEF});
    Add(Write("first.bmp", Bmp24(first)), 2);
    const std::string gone = Write("gone.bmp", Bmp24(second));
    Add(gone, 5);
    ASSERT_TRUE(std::filesystem::remove(gone));

    Click(0);
    Click(1);
    EXPECT_EQ(wnd.FlipSpin->Value(), 5);
    EXPECT_EQ(wnd.LastPreviewName, gone);
    EXPECT_EQ(wnd.PreviewBitmap.Width(), 100);
    EXPECT_EQ(Shows(Panel(), first, {69, 97}), "");

    // Restored, it is still not read while its name is the last one taken.
    Write("gone.bmp", Bmp24(second));
    Click(1);
    EXPECT_EQ(wnd.PreviewBitmap.Width(), 100);
    Click(0);
    Click(1);
    EXPECT_EQ(wnd.PreviewBitmap.Width(), 80);
    EXPECT_EQ(Shows(Panel(), second, {79, 92}), "");
    EXPECT_TRUE(dialogs.shown.empty());
}

// --- The same name is not loaded again ---

struct SameNameCase {
    const char* name;
    int second; // the entry clicked after entry 0
};

class PreviewSameName : public PreviewTest, public ::testing::WithParamInterface<SameNameCase> {};

TEST_P(PreviewSameName, OnlyTheDurationChanges) {
    const TPicture picture = Pattern(100, 50, Bright);
    const std::string name = Write("same.bmp", Bmp24(picture));
    Add(name, 4);
    Add(name, 9);
    Click(0);
    EXPECT_EQ(wnd.FlipSpin->Value(), 4);
    Settle();

    // The file now holds another image: nothing reads it, nothing is painted.
    Write("same.bmp", Bmp24(Pattern(30, 30, {0x111111})));
    wnd.Document.PutDurations(0, {11});
    PaintRecorder painted(wnd.DPanel);
    Click(GetParam().second);
    EXPECT_EQ(wnd.FlipSpin->Value(), GetParam().second == 0 ? 11 : 9);
    Settle();
    EXPECT_TRUE(painted.Rects.empty());
    EXPECT_EQ(wnd.PreviewBitmap.Width(), 100);
    EXPECT_EQ(SurfaceHolds(wnd.PreviewBitmap, picture), "");
}

INSTANTIATE_TEST_SUITE_P(Preview, PreviewSameName,
                         ::testing::Values(SameNameCase{"SameEntry", 0},
                                           SameNameCase{"OtherEntrySameName", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, NamesCompareCaseSensitively) {
    const std::string lower = Write("case.bmp", Bmp24(Pattern(100, 50, Bright)));
    const std::string upper = Write("CASE.bmp", Bmp24(Pattern(40, 20, Bright)));
    Add(lower);
    Add(upper);
    Click(0);
    Click(1);
    EXPECT_EQ(wnd.PreviewBitmap.Width(), 40);
}

// --- Clearing the area ---

struct ClearCase {
    const char* name;
    QSize second;
    bool cleared;
};

void PrintTo(const ClearCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewClear : public PreviewTest, public ::testing::WithParamInterface<ClearCase> {};

// The same size: the new image is painted at once over the old one's rectangle and nothing
// else. Another size: nothing is painted at once; the whole area repaints afterwards.
TEST_P(PreviewClear, OnlyANewSizeClearsTheArea) {
    const ClearCase& c = GetParam();
    Add(Write("one.bmp", Bmp24(Pattern(100, 50, Bright))));
    const TPicture second =
        Pattern(c.second.width(), c.second.height(), {0x123456, 0xABCDEF, 0x00FF00});
    Add(Write("two.bmp", Bmp24(second)));
    Click(0);
    Settle();

    PaintRecorder painted(wnd.DPanel);
    Click(1);
    const std::vector<QRect> atOnce = painted.Rects;
    Settle();
    const std::vector<QRect> after(painted.Rects.begin() + atOnce.size(), painted.Rects.end());
    const QPoint at(PreviewOrigin(239, 245, second.Width, second.Height).X,
                    PreviewOrigin(239, 245, second.Width, second.Height).Y);
    if (c.cleared) {
        EXPECT_TRUE(atOnce.empty());
        EXPECT_EQ(after, std::vector<QRect>{wnd.DPanel->rect()});
    } else {
        EXPECT_EQ(atOnce, std::vector<QRect>{QRect(at, c.second)});
        EXPECT_TRUE(after.empty());
    }
    EXPECT_EQ(Shows(Panel(), second, at), "");
}

INSTANTIATE_TEST_SUITE_P(Preview, PreviewClear,
                         ::testing::Values(ClearCase{"SameSize", {100, 50}, false},
                                           ClearCase{"Narrower", {99, 50}, true},
                                           ClearCase{"Taller", {100, 51}, true},
                                           ClearCase{"Larger", {300, 300}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The rest of the handler's paths ---

TEST_F(PreviewTest, NoCurrentEntryDoesNothing) {
    Add(Write("a.bmp", Bmp24(Pattern(10, 10, Bright))), 6);
    wnd.Listbox1->SetItemIndex(-1);
    wnd.Listbox1Click(wnd.Listbox1);
    EXPECT_EQ(wnd.FlipSpin->Value(), 1);
    EXPECT_EQ(wnd.LastPreviewName, "");
    EXPECT_TRUE(wnd.PreviewBitmap.Empty());
}

TEST_F(PreviewTest, DurationIsShownThroughAnOrdinaryChange) {
    Add(Write("a.bmp", Bmp24(Pattern(10, 10, Bright))), 1);
    Add(dir.filePath("missing.bmp").toStdString(), 250);
    int changes = 0;
    wnd.FlipSpin->OnChange = [&](QObject*) { ++changes; };
    Click(1);
    EXPECT_EQ(wnd.FlipSpin->Text(), "250");
    EXPECT_EQ(changes, 1);
}

TEST_F(PreviewTest, WithoutADrawingContextFilesAreReadButNothingIsDrawn) {
    DrawDibClose(wnd.DrawDibContext);
    wnd.DrawDibContext = nullptr;
    Add(Write("a.bmp", Bmp24(Pattern(100, 50, Bright))));
    TBytes bad = Bmp24(Pattern(20, 10, Bright));
    SetLE16(bad, 26, 0); // planes
    Add(Write("bad.bmp", bad));
    Click(0);
    EXPECT_TRUE(wnd.PreviewImage.Held());
    EXPECT_TRUE(wnd.PreviewBitmap.Empty());
    EXPECT_EQ(Shows(Panel(), TPicture{}, {0, 0}), "");
    Click(1);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{wnd.LastPreviewName + " is an Invalid Windows Bitmap"});
    EXPECT_TRUE(wnd.PreviewBitmap.Empty());
}

// A read that fails after the test passed ends the command with its message; the name is
// already taken and the previous image's blocks are already released.
TEST_F(PreviewTest, FailureWhileReadingIsReportedByTheCommand) {
    Add(Write("a.bmp", Bmp24(Pattern(100, 50, Bright))));
    const std::string locked = Write("locked.bmp", Bmp24(Pattern(10, 10, Bright)));
    Add(locked);
    Click(0);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    if (std::ifstream(locked).good()) {
        GTEST_SKIP() << "running with rights that read any file";
    }
    Click(1);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Cannot open file " + locked});
    EXPECT_EQ(wnd.LastPreviewName, locked);
    EXPECT_EQ(wnd.PreviewBitmap.Width(), 100) << "the surface is left as it was";
}

// --- Palette messages ---

struct PaletteCase {
    const char* name;
    void (TAVIListWnd::*handler)(TMessage&);
    uint16_t msg;
};

void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewPalette : public PreviewTest, public ::testing::WithParamInterface<PaletteCase> {};

// Both messages copy the existing surface again and draw nothing into it.
TEST_P(PreviewPalette, RepaintsTheSurfaceAsItIs) {
    const TPicture picture = Pattern(100, 50, Bright);
    Add(Write("a.bmp", Bmp24(picture)));
    Click(0);
    Settle();
    wnd.PreviewBitmap.Bits()[0] = 0xFF0A0B0C; // not the file's: a redraw would undo it

    PaintRecorder painted(wnd.DPanel);
    TMessage msg;
    msg.Msg = GetParam().msg;
    msg.Result = 12345;
    (wnd.*GetParam().handler)(msg);
    EXPECT_EQ(painted.Rects, std::vector<QRect>{QRect(69, 97, 100, 50)});
    EXPECT_EQ(msg.Result, 12345);
    EXPECT_EQ(wnd.PreviewBitmap.Pixel(0, 0), 0xFF0A0B0Cu);

    // Nothing while the list panel realigns.
    wnd.ListResizing = true;
    (wnd.*GetParam().handler)(msg);
    wnd.ListResizing = false;
    EXPECT_EQ(painted.Rects.size(), 1u);
    EXPECT_EQ(Panel().pixel(69, 97) & 0xFFFFFF, 0x0A0B0Cu);
}

INSTANTIATE_TEST_SUITE_P(
    Preview, PreviewPalette,
    ::testing::Values(PaletteCase{"QueryNewPalette", &TAVIListWnd::WMQueryNewPalette, 0x030F},
                      PaletteCase{"PaletteChanged", &TAVIListWnd::WMPaletteChanged, 0x0311}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, ScreenSizeComesFromTheScreenUnlessReplaced) {
    EXPECT_EQ(ScreenSize(), QSize(ScreenWidth, ScreenHeight));
    SetScreenSizeSource({});
    EXPECT_EQ(ScreenSize(), QGuiApplication::primaryScreen()->geometry().size());
}

} // namespace
