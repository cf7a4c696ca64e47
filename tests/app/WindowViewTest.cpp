// The window's newer Options, through the real window: the fitted preview, names
// without their folder, the status line, and playing the list without a build.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "PreviewFixture.h"
#include "app/FramePlay.h"
#include "app/Hints.h"
#include "app/Settings.h"
#include "display/PixelProbe.h"
#include "display/ThumbnailCache.h"
#include "player/PlayerClock.h"

namespace {

// Four quarters of four colours: red, green, blue and yellow from the top-left, clockwise
// from red to green and the bottom row blue then yellow.
TPicture Quarters(int Width, int Height) {
    // Pixels are appended row by row from the top, so a pixel's index is y * Width + x. With an
    // odd size the middle column goes to the right half and the middle row to the bottom: a width
    // of 5 gives columns 0 and 1 left, 2 to 4 right.
    TPicture picture{Width, Height, {}};
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const bool right = x >= Width / 2;
            picture.Pixels.push_back(y < Height / 2 ? (right ? 0x00FF00 : 0xFF0000)
                                                    : (right ? 0xFFFF00 : 0x0000FF));
        }
    }
    return picture;
}

// Width is widened to std::size_t before the product is formed, so the count is not multiplied as
// an int.
TPicture Solid(int Width, int Height, std::uint32_t Colour) {
    return {Width, Height, std::vector<std::uint32_t>(std::size_t(Width) * Height, Colour)};
}

// The mask drops the alpha byte, so a result compares directly with the 0xRRGGBB values used for
// the pictures.
std::uint32_t Rgb(const QImage& Image, int X, int Y) {
    return Image.pixel(X, Y) & 0xFFFFFF;
}

class ViewTest : public PreviewTest {
protected:
    // Runs the event loop until Done holds, for at most a few seconds (a worker thread reads).
    static bool WaitFor(const std::function<bool()>& Done) {
        // A safety net only: a loaded machine under the sanitizers may take a while.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Done is asked before events are processed, so a condition that already holds returns at
        // once. Done may run the event loop itself, as the conditions that take a Shot() do.
        while (!Done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            // The short sleep leaves the processor to the reading threads instead of spinning on
            // the event queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more after the loop, so a condition met in the last pass still counts. Done
        // therefore runs at least twice on success and must be repeatable.
        return Done();
    }
};

TEST_F(ViewTest, FitPreviewShowsTheWholeLargeFrameAcrossThePanel) {
    screen = {1024, 768}; // smaller than the frame: unfitted, only its corner would show
    const TPicture frame = Quarters(1920, 1080);
    Add(Write("hd.bmp", Bmp24(frame)));
    wnd.FitPreviewChk->Click();
    EXPECT_TRUE(wnd.FitPreview);
    EXPECT_TRUE(wnd.FitPreviewChk->Checked());
    Click(0);
    Settle();
    const QImage panel = Panel();
    // 1920 x 1080 into 239 x 245: 239 x 134, centred from y = 122 - 67 = 55.
    ASSERT_EQ(wnd.FittedPreview.Width(), 239);
    ASSERT_EQ(wnd.FittedPreview.Height(), 134);
    // The picture covers rows 55 to 188. Rows 57 and 186 lie two rows inside its top and bottom
    // edges, rows 53 and 190 two rows outside; the four corner colours show that the whole frame
    // was scaled and not cropped.
    EXPECT_EQ(Rgb(panel, 2, 57), 0xFF0000u);
    EXPECT_EQ(Rgb(panel, 236, 57), 0x00FF00u);
    EXPECT_EQ(Rgb(panel, 2, 186), 0x0000FFu);
    EXPECT_EQ(Rgb(panel, 236, 186), 0xFFFF00u);
    EXPECT_NE(Rgb(panel, 0, 120), 0u) << "the picture reaches the panel's left edge";
    EXPECT_NE(Rgb(panel, 238, 120), 0u) << "and its right edge";
    EXPECT_EQ(Rgb(panel, 120, 53), 0u) << "black above";
    EXPECT_EQ(Rgb(panel, 120, 190), 0u) << "and below";

    // Off again: the frame's top-left corner 1:1, as it has always been drawn.
    wnd.FitPreviewChk->Click();
    Settle();
    EXPECT_TRUE(wnd.FittedPreview.Empty());
    const QImage plain = Panel();
    EXPECT_EQ(Rgb(plain, 2, 2), 0xFF0000u);
    // At 1:1 the red quarter is 960 x 540 and covers the whole 239 x 245 panel, so even its far
    // corner is red. Fitted, this point would lie in the black below the picture.
    EXPECT_EQ(Rgb(plain, 236, 240), 0xFF0000u);
}

TEST_F(ViewTest, FitPreviewLeavesSmallerFramesOneToOneAndRefitsOnResize) {
    wnd.FitPreviewChk->Click();
    const TPicture small = Pattern(100, 50, Bright);
    const TPicture large = Quarters(600, 300);
    Add(Write("small.bmp", Bmp24(small)));
    Add(Write("large.bmp", Bmp24(large)));
    Click(0);
    Settle();
    // Centred in 239 x 245: (239 - 100) / 2 = 69 and (245 - 50) / 2 = 97, both rounded down. The
    // option is on here, yet a frame that fits is not enlarged.
    EXPECT_EQ(Shows(Panel(), small, {69, 97}), "");
    Click(1);
    // The panel changes size while the frame stays selected, so the fitted copy has to be made
    // anew for the new area.
    SetArea({301, 245}); // 600 x 300 into 301 x 245: 301 x 151 (150.5 rounded)
    Settle();
    EXPECT_EQ(wnd.FittedPreview.Width(), 301);
    EXPECT_EQ(wnd.FittedPreview.Height(), 151);
    const QImage panel = Panel();
    // The 151 rows start at (245 - 151) / 2 = 47 and end at 197, so these two points fall in
    // opposite quarters, just inside the picture.
    EXPECT_EQ(Rgb(panel, 1, 50), 0xFF0000u);
    EXPECT_EQ(Rgb(panel, 299, 190), 0xFFFF00u);
    SetArea({700, 400}); // now it fits: 1:1 and centred
    Settle();
    EXPECT_TRUE(wnd.FittedPreview.Empty());
    // (700 - 600) / 2 and (400 - 300) / 2 both give 50 for the top-left corner.
    EXPECT_EQ(Shows(Panel(), large, {50, 50}), "");
}

// One switch of the Options menu: the object name its item is found by, the window's flag behind
// it, and the flag's value before anything was stored.
struct RememberCase {
    const char* item;
    // A pointer to member, so one test body can read the same flag in several windows.
    bool TAVIListWnd::*field;
    bool fresh;
};

// GoogleTest finds this overload by the argument's type and prints the item's name for a failing
// case instead of the struct's raw bytes.
void PrintTo(const RememberCase& c, std::ostream* os) {
    *os << c.item;
}

class RememberedOption : public ViewTest, public ::testing::WithParamInterface<RememberCase> {};

TEST_P(RememberedOption, StartsAsDesignedAndIsRememberedBetweenRuns) {
    const RememberCase& c = GetParam();
    auto* item = wnd.Options1->findChild<TMenuItem*>(c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(wnd.*c.field, c.fresh);
    EXPECT_EQ(item->Checked(), c.fresh);
    // Triggers the Qt action and not the item's own Click(), then checks that the flag, the item
    // and the action agree. A switch that updated just one of them would fail here.
    item->Action()->trigger();
    EXPECT_EQ(wnd.*c.field, !c.fresh);
    EXPECT_EQ(item->Checked(), !c.fresh);
    EXPECT_EQ(item->Action()->isChecked(), !c.fresh) << "the check mark shows the switch";
    {
        // The first window is still open when this one is built, so the new value must have been
        // stored at the switch itself, not when a window closes.
        TAVIListWnd next; // the next run
        EXPECT_EQ(next.*c.field, !c.fresh);
        auto* again = next.Options1->findChild<TMenuItem*>(c.item);
        EXPECT_EQ(again->Checked(), !c.fresh);
        // Switching one item leaves the others as they were.
        EXPECT_TRUE(next.DrawFileNames);
        // Neither of these two options is among the cases below, so both must keep their starting
        // value whichever item was switched.
        EXPECT_TRUE(next.AutoPlayChk->Checked());
    }
    // Switching back must be stored as well: if going back to the starting value were not written,
    // the third window would still read the earlier one.
    item->Action()->trigger();
    TAVIListWnd third;
    EXPECT_EQ(third.*c.field, c.fresh);
}

// The item names double as test names; GoogleTest accepts letters, digits and underscores there,
// so a new case needs a name of that form.
INSTANTIATE_TEST_SUITE_P(
    Options, RememberedOption,
    ::testing::Values(RememberCase{"FitPreviewChk", &TAVIListWnd::FitPreview, false},
                      RememberCase{"FolderNamesChk", &TAVIListWnd::ShowFolderInNames, true},
                      RememberCase{"ThumbnailsChk", &TAVIListWnd::ShowThumbnails, false},
                      RememberCase{"TimelineChk", &TAVIListWnd::ShowTimeline, false},
                      RememberCase{"OnionSkinChk", &TAVIListWnd::OnionSkin, false},
                      RememberCase{"ScrubSoundChk", &TAVIListWnd::ScrubSound, false}),
    [](const auto& info) { return std::string(info.param.item); });

class NamesTest : public ViewTest {
protected:
    QImage Shot() {
        Settle();
        // repaint() paints at once, where update() would only queue it. Settle() comes first so
        // that pending changes are already in the picture.
        wnd.Listbox1->viewport()->repaint();
        return wnd.Listbox1->viewport()->grab().toImage();
    }
};

TEST_F(NamesTest, WithoutFolderTheTileShowsTheFileNameAndTheHintThePath) {
    // Inserting at Count() appends. The name alone matters here, so the test writes no such file.
    wnd.Document.PutNames(wnd.Document.Count(), {"/a/b/frame_0001.png"});
    const QRect entry = wnd.Listbox1->ItemRect(0);
    const QFontMetrics metrics(wnd.Listbox1->font());
    // Both widths are measured in the list's own font, so the checks below hold whichever font the
    // machine supplies.
    const int whole = metrics.horizontalAdvance("/a/b/frame_0001.png");
    const int own = metrics.horizontalAdvance("frame_0001.png");

    const QRect withFolder = InkBox(Shot(), entry, IsMaroonInk);
    EXPECT_EQ(HintAt(wnd.Listbox1->viewport(), entry.center()), ListboxHint)
        << "with folders, the list's own hint";
    wnd.FolderNamesChk->Click();
    EXPECT_FALSE(wnd.ShowFolderInNames);
    EXPECT_EQ(wnd.EntryName(0), "frame_0001.png");
    const QRect without = InkBox(Shot(), entry, IsMaroonInk);
    // Dropping the folder should save about whole - own pixels. Half of that is asked for, since
    // ink boxes and text advances differ by a few pixels.
    EXPECT_GT(withFolder.width(), without.width() + (whole - own) / 2);
    EXPECT_LE(without.width(), own);
    // An advance includes the blank space beside the outer letters, so the ink may be slightly
    // narrower than own, here by up to 4 pixels.
    EXPECT_GE(without.width(), own - 4);
    // Centred on the tile as a whole name is.
    EXPECT_LE(std::abs(without.center().x() - entry.right() / 2), 3);
    EXPECT_EQ(HintAt(wnd.Listbox1->viewport(), entry.center()), "/a/b/frame_0001.png");
    // Below the last tile, the list's hint as before.
    EXPECT_EQ(HintAt(wnd.Listbox1->viewport(), QPoint(20, entry.bottom() + 30)), ListboxHint);
    EXPECT_EQ(wnd.Listbox1->ItemHeight(0), 37);
}

TEST_F(ViewTest, StatusLineCountsFramesTimeAndTheSelectedFrame) {
    auto* line = wnd.findChild<QLabel*>("StatusLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), "0 frames, 0:00.0 at 8 fps");
    Add(Write("a.bmp", Bmp24(Pattern(100, 50, Bright))), 1);
    Add(Write("b.bmp", Bmp24(Pattern(30, 20, Bright))), 3);
    Add(Write("c.bmp", Bmp24(Pattern(30, 20, Bright))), 2);
    Settle(); // drawn once the list's change is done
    // Durations count frame periods: 1 + 3 + 2 = 6 at 8 fps is 0.75 s, shown as 0.8.
    EXPECT_EQ(line->text(), "3 frames, 0:00.8 at 8 fps");
    Click(0);
    EXPECT_EQ(line->text(), "3 frames, 0:00.8 at 8 fps; frame 1: 100 x 50, 24-bit BMP");
    // The spin box writes to the selected entry, so frame 1 goes from 1 period to 9. The text is
    // read without a Settle(), so the line has to follow at once.
    wnd.FlipSpin->SetValue(9); // 9 + 3 + 2 = 14 periods: 1.75 s
    EXPECT_EQ(line->text(), "3 frames, 0:01.8 at 8 fps; frame 1: 100 x 50, 24-bit BMP");
    wnd.FPSSpin->SetValue(2);
    EXPECT_EQ(line->text(), "3 frames, 0:07.0 at 2 fps; frame 1: 100 x 50, 24-bit BMP");
    // Removes the third entry together with its 2 periods, leaving 9 + 3 = 12 at 2 fps, which is
    // 6.0 s. Frame 1 stays selected.
    wnd.Document.TakeNames(2, 2);
    Settle();
    EXPECT_EQ(line->text(), "2 frames, 0:06.0 at 2 fps; frame 1: 100 x 50, 24-bit BMP");
}

TEST_F(ViewTest, StatusLineNamesTheKindOfTheSelectedFileFromItsContent) {
    QImage png(80, 60, QImage::Format_RGB32);
    png.fill(QColor(10, 20, 30));
    // A PNG under a bitmap's name: the kind comes from what the file holds.
    const std::string name = dir.filePath("looks_like.bmp").toStdString();
    // The format is named explicitly because QImage::save would otherwise choose it from the .bmp
    // suffix.
    ASSERT_TRUE(png.save(QString::fromStdString(name), "PNG"));
    Add(name);
    Click(0);
    EXPECT_EQ(wnd.StatusLine->text(), "1 frame, 0:00.1 at 8 fps; frame 1: 80 x 60, PNG");
}

TEST_F(ViewTest, StatusLineCatchesUpWithAnEditMadeInSteps) {
    // The name first, its duration after, as a command may add them.
    wnd.Document.PutNames(wnd.Document.Count(), {"x.bmp"});
    // Until this call the list holds a name without a duration, and the line must cope with that.
    // Once settled it counts 3 periods at 8 fps: 0.375 s, shown as 0.4.
    wnd.Document.AddDurations({3});
    Settle();
    EXPECT_EQ(wnd.StatusLine->text(), "1 frame, 0:00.4 at 8 fps");
}

// Puts a gate in front of the thumbnail reader, so a test can look at the list while the reads are
// still held, then let them through. The reader runs on worker threads, hence the lock around the
// shared state.
class ThumbnailTest : public ViewTest {
protected:
    ThumbnailTest() {
        wnd.UseThumbnailReader([this](const std::string& Name, int Width, int Height) {
            std::unique_lock<std::mutex> lock(mutex);
            // Counted before the wait, so Reads() includes reads that have begun and are still
            // held.
            ++reads;
            // Held back until the test lets go (ten seconds at most, so a fault cannot hang).
            let.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
            // The lock is still held during the read, so reads run one after another and Reads()
            // waits for one under way.
            return TThumbnailCache::ReadThumbnail(Name, Width, Height);
        });
    }
    // The gate opens first, so that no worker stays waiting in the reader. Then the reader is
    // replaced, because it points at this object's members, and the window, which belongs to a
    // base class, outlives them.
    ~ThumbnailTest() override {
        Open();
        wnd.UseThumbnailReader({});
    }
    // The flag is set under the lock, so a worker about to wait cannot miss the wake-up. It stays
    // set, so later reads pass straight through.
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        let.notify_all();
    }
    int Reads() {
        std::lock_guard<std::mutex> lock(mutex);
        return reads;
    }
    // WaitFor calls this over and over: each call runs pending events and paints again, so a
    // thumbnail that has arrived since the last picture shows up in the next.
    QImage Shot() {
        Settle();
        wnd.Listbox1->viewport()->repaint();
        return wnd.Listbox1->viewport()->grab().toImage();
    }

    // Guards open and reads, which the test and the reader's threads share.
    std::mutex mutex;
    std::condition_variable let;
    bool open = false;
    int reads = 0;
};

TEST_F(ThumbnailTest, TwoThousandEntriesPaintAtOnceAndTheirThumbnailsComeLater) {
    // The colours repeat every four entries, so entry 0 is red and entry 1 green; the checks after
    // Open() rely on that.
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    for (int i = 0; i < 2000; ++i) {
        Add(Write("f" + std::to_string(i) + ".bmp", Bmp24(Solid(32, 24, colours[i % 4]))));
    }
    EXPECT_EQ(wnd.Listbox1->ItemHeight(0), 37);
    wnd.ThumbnailsChk->Click();
    ASSERT_NE(wnd.Thumbnails, nullptr);
    EXPECT_EQ(wnd.Listbox1->ItemHeight(0), 60) << "grown to the 48-pixel box and its margins";
    // The last entry is far out of view, so the new height cannot come from painting the tile.
    EXPECT_EQ(wnd.Listbox1->ItemHeight(1999), 60);

    // The first screen, while the readers are held on their first files (one a worker): a
    // grey box on each tile.
    const QImage first = Shot();
    EXPECT_LE(Reads(), TThumbnailCache::WindowThreads())
        << "painting asked for thumbnails and waited for none";
    const QRect tile = wnd.Listbox1->ItemRect(0);
    // The box starts at x = 8 and is 64 wide, so its middle is x = 40; 30 is half of the 60-pixel
    // tile.
    const QPoint box(8 + 32, tile.top() + 30);
    EXPECT_TRUE(IsRgb(first, box.x(), box.y(), 128, 128, 128));
    EXPECT_TRUE(IsRgb(first, box.x(), wnd.Listbox1->ItemRect(1).top() + 30, 128, 128, 128));
    EXPECT_FALSE(InkBox(first, tile, IsMaroonInk).isEmpty()) << "the name is drawn";
    EXPECT_GT(InkBox(first, tile, IsMaroonInk).left(), 8 + 64) << "right of the thumbnail";

    Open();
    // 32 x 24 fits the 64 x 48 box 1:1, centred: the frame's colour in the box's middle.
    ASSERT_TRUE(WaitFor([&] { return IsRgb(Shot(), box.x(), box.y(), 255, 0, 0); }));
    ASSERT_TRUE(WaitFor(
        [&] { return IsRgb(Shot(), box.x(), wnd.Listbox1->ItemRect(1).top() + 30, 0, 255, 0); }));
    // The bound is loose on purpose: how many tiles are asked for depends on how many are visible,
    // but it stays far below the length of the list.
    EXPECT_LT(Reads(), 100) << "only the entries asked for are read, not all 2000";

    wnd.ThumbnailsChk->Click();
    EXPECT_EQ(wnd.Thumbnails, nullptr);
    EXPECT_EQ(wnd.Listbox1->ItemHeight(0), 37);
    EXPECT_TRUE(IsRgb(Shot(), 2, 18, 192, 192, 192)) << "plain tiles again";
}

TEST_F(ThumbnailTest, AnUnreadableFrameKeepsItsBoxAndTheListGoesOn) {
    Open();
    Add(dir.filePath("missing.bmp").toStdString());
    Add(Write("ok.bmp", Bmp24(Solid(640, 480, 0x00FFFF))));
    wnd.ThumbnailsChk->Click();
    // In a 60-pixel tile the 48-pixel box starts 6 rows down and at x = 8. The point (9, second +
    // 7) is thus one pixel inside its corner, and has the frame's colour only if the picture fills
    // the box.
    const int second = wnd.Listbox1->ItemRect(1).top();
    // 640 x 480 into 64 x 48: the whole box in the frame's colour.
    ASSERT_TRUE(WaitFor([&] { return IsRgb(Shot(), 9, second + 7, 0, 255, 255); }));
    // By now the second file has been read, so the grey in the first tile is what remains after
    // the failed read and not just an early look.
    EXPECT_TRUE(IsRgb(Shot(), 40, 30, 128, 128, 128));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ThumbnailTest, ImagesOfEveryKindABuildTakesGetOne) {
    Open();
    wnd.UseThumbnailReader({}); // the program's own reader
    QImage png(80, 60, QImage::Format_RGB32);
    png.fill(QColor(255, 0, 255));
    const std::string name = dir.filePath("frame.png").toStdString();
    ASSERT_TRUE(png.save(QString::fromStdString(name), "PNG"));
    Add(name);
    wnd.ThumbnailsChk->Click();
    // 80 x 60 into 64 x 48: the whole box in the picture's colour.
    ASSERT_TRUE(WaitFor([&] { return IsRgb(Shot(), 40, 30, 255, 0, 255); }));
}

// Plays the list against a clock that moves only when a test sets it, so the frame changes can be
// checked to the microsecond. The frames are still read in the background, so tests wait for a
// frame to appear.
class PlayTest : public ViewTest {
protected:
    PlayTest() { wnd.UseFramePlayClock(&clock); }
    // The window belongs to a base class and outlives the clock, so the pointer must be taken back
    // before the clock is destroyed.
    ~PlayTest() override { wnd.UseFramePlayClock(nullptr); }

    // Moves the clock to Time and lets the play catch up with it.
    void At(std::int64_t Time) {
        // The clock must be set before Poll(), which makes the play look at the time; Settle()
        // then lets the display follow.
        clock.Set(Time);
        wnd.FramePlay->Poll();
        Settle();
    }
    // The colour in the middle of the display area, once the play shows frame Index.
    std::uint32_t Showing(int Index) {
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(WaitFor([&] { return wnd.FramePlay->ShownFrame() == Index; }))
            << "frame " << Index << " never came; showing " << wnd.FramePlay->ShownFrame();
        Settle();
        // A 40 x 30 frame centred in the 239 x 245 panel covers x 99 to 138 and y 107 to 136, so
        // this point lies within it.
        return Rgb(Panel(), 120, 122);
    }
    // One plain colour for each file, in the order red, green, blue, so a single pixel tells which
    // frame is on show.
    std::vector<std::string> ThreeFrames() {
        return {Write("r.bmp", Bmp24(Solid(40, 30, 0xFF0000))),
                Write("g.bmp", Bmp24(Solid(40, 30, 0x00FF00))),
                Write("b.bmp", Bmp24(Solid(40, 30, 0x0000FF)))};
    }

    TManualClock clock;
};

TEST_F(PlayTest, EachFrameForItsDurationAndRoundAgainUntilAKeyStopsIt) {
    const std::vector<std::string> names = ThreeFrames();
    // At 8 fps a period is 125000 microseconds. Durations 1, 3 and 2 put the changes at 125000,
    // 500000 and 750000 after the start, the last being the end of the round.
    Add(names[0], 1);
    Add(names[1], 3);
    Add(names[2], 2);
    Click(0);
    const int paths = wnd.Listbox1->Count();
    // A start other than zero shows that the play counts from the moment it began and not from the
    // clock's own origin.
    clock.Set(1000000);
    wnd.activateWindow();
    // Key presses and focus depend on the window being active, so the test stops here if it never
    // becomes so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wnd));
    wnd.Listbox1->setFocus();
    QTest::keyClick(wnd.Listbox1, Qt::Key_Space);
    ASSERT_TRUE(wnd.FramePlay->Playing());
    EXPECT_EQ(Showing(0), 0xFF0000u);
    // One microsecond before the change the old frame must still stand; the next step lands
    // exactly on the change.
    At(1000000 + 124999);
    EXPECT_EQ(Showing(0), 0xFF0000u);
    At(1000000 + 125000);
    EXPECT_EQ(Showing(1), 0x00FF00u);
    At(1000000 + 499999);
    EXPECT_EQ(Showing(1), 0x00FF00u);
    At(1000000 + 500000);
    EXPECT_EQ(Showing(2), 0x0000FFu);
    At(1000000 + 749999);
    EXPECT_EQ(Showing(2), 0x0000FFu);
    At(1000000 + 750000);
    EXPECT_EQ(Showing(0), 0xFF0000u) << "round again at 750 ms";
    // 750000 + 125000: the first frame has had its one period again, so the second round keeps the
    // same timing as the first.
    At(1000000 + 875000);
    EXPECT_EQ(Showing(1), 0x00FF00u);
    EXPECT_EQ(wnd.Listbox1->Count(), paths) << "nothing built, nothing changed";

    QTest::keyClick(wnd.Listbox1, Qt::Key_A);
    EXPECT_FALSE(wnd.FramePlay->Playing());
    Settle();
    // The preview is back: the selected red frame, 40 x 30, centred.
    EXPECT_EQ(Shows(Panel(), Solid(40, 30, 0xFF0000), {99, 107}), "");
}

TEST_F(PlayTest, StartsAtTheSelectedEntryFromTheMenu) {
    const std::vector<std::string> names = ThreeFrames();
    for (const std::string& name : names) {
        Add(name, 1);
    }
    Click(2);
    wnd.PlayFramesMenu->Click();
    EXPECT_EQ(Showing(2), 0x0000FFu);
    // With a duration of 1 for each entry, a single period of 125000 microseconds ends frame 2,
    // and the play wraps to the top of the list although it started at the bottom.
    At(125000);
    EXPECT_EQ(Showing(0), 0xFF0000u) << "after the last entry, the first";
    wnd.PlayFramesMenu->Click();
    EXPECT_FALSE(wnd.FramePlay->Playing()) << "a second Play Frames ends the play";
}

// One way to end a play: a name for the test and the action to carry out on the window while it is
// playing.
struct StopCase {
    const char* name;
    std::function<void(TAVIListWnd&)> act;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayStops : public PlayTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(PlayStops, AnyKeyClickOrEditEndsThePlay) {
    for (const std::string& name : ThreeFrames()) {
        Add(name, 2);
    }
    Click(0);
    wnd.PlayFramesMenu->Click();
    // Waits until the first frame is really on show, so the action meets a play in progress. The
    // clock is not moved afterwards, so the end can come only from the action.
    EXPECT_EQ(Showing(0), 0xFF0000u);
    GetParam().act(wnd);
    EXPECT_FALSE(wnd.FramePlay->Playing());
    // The play must also let go of its picture, not merely stop advancing.
    EXPECT_EQ(wnd.FramePlay->Shown(), nullptr);
}

// The first four cases send mouse or key events to different widgets; the last four change a value
// or the list directly, with no input event at all.
INSTANTIATE_TEST_SUITE_P(
    Play, PlayStops,
    ::testing::Values(StopCase{"ClickInTheDisplayArea",
                               [](TAVIListWnd& w) { QTest::mouseClick(w.DPanel, Qt::LeftButton); }},
                      StopCase{"KeyInTheDurationBox",
                               [](TAVIListWnd& w) { QTest::keyClick(w.FlipSpin, Qt::Key_Up); }},
                      StopCase{"SpaceInTheList",
                               [](TAVIListWnd& w) { QTest::keyClick(w.Listbox1, Qt::Key_Space); }},
                      StopCase{"SpaceInTheFileName",
                               [](TAVIListWnd& w) {
                                   w.FileEdit->setText("ab");
                                   // The key has to do two things: end the play and still reach
                                   // the text field. In the list the same key is the one that
                                   // starts a play.
                                   QTest::keyClick(w.FileEdit, Qt::Key_Space);
                                   EXPECT_EQ(w.FileEdit->text(), "ab ") << "typed as usual";
                               }},
                      StopCase{"DurationStored", [](TAVIListWnd& w) { w.FlipSpin->SetValue(7); }},
                      StopCase{"EntryDeleted", [](TAVIListWnd& w) { w.Document.TakeNames(1, 1); }},
                      StopCase{"EntryAdded",
                               [](TAVIListWnd& w) {
                                   w.Document.PutNames(w.Document.Count(), {"x.bmp"});
                               }},
                      StopCase{"RateChanged", [](TAVIListWnd& w) { w.FPSSpin->SetValue(12); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, AnUnreadableFrameIsSkippedWithItsReasonInTheStatus) {
    const std::vector<std::string> names = ThreeFrames();
    const std::string missing = dir.filePath("gone.bmp").toStdString();
    Add(names[0], 1);
    Add(missing, 1);
    Add(names[2], 1);
    Click(0);
    wnd.PlayFramesMenu->Click();
    EXPECT_EQ(Showing(0), 0xFF0000u);
    At(125000);
    // The failed read is reported from the background, so the message may come some time after the
    // clock has moved.
    ASSERT_TRUE(WaitFor([&] { return !wnd.statusBar()->currentMessage().isEmpty(); }));
    EXPECT_EQ(wnd.statusBar()->currentMessage().toStdString(), "Cannot open file " + missing);
    const std::uint32_t marked = Showing(1);
    EXPECT_TRUE(marked == 0x303030u || marked == 0xA0A0A0u) << "a marked empty frame in its place";
    // The unreadable entry keeps its own period, from 125000 to 250000, so the frames after it
    // stay on time.
    At(250000);
    EXPECT_EQ(Showing(2), 0x0000FFu);
    // A round lasts 3 periods, 375000; 500000 is 125000 into the second round, which is entry 1
    // again.
    At(500000);
    const std::uint32_t again = Showing(1);
    EXPECT_TRUE(again == 0x303030u || again == 0xA0A0A0u) << "marked again in the next round";
    EXPECT_TRUE(dialogs.shown.empty()) << "no message box for a frame";
}

TEST_F(PlayTest, PlaysImagesOfOtherKindsAndSkipsFramesOverTheLimit) {
    QImage png(40, 30, QImage::Format_RGB32);
    png.fill(QColor(0, 255, 255));
    const std::string pngName = dir.filePath("frame.png").toStdString();
    ASSERT_TRUE(png.save(QString::fromStdString(pngName), "PNG"));
    // An 8-bit RLE bitmap that says it is 33000 pixels wide, in a few bytes.
    TDibBlocks huge{InfoHeader(33000, 1, 8, BI_RLE8), TBytes{0, 1}};
    // Room for the 256 four-byte colours of an 8-bit bitmap, 1024 bytes. The pixel data 0, 1 is
    // the RLE8 code for the end of the bitmap, which is how so small a file can claim so wide a
    // picture.
    huge.Info.resize(huge.Info.size() + 256 * 4, 0);
    const std::string hugeName = Write("huge.bmp", BmpFile(huge));
    Add(pngName, 1);
    Add(hugeName, 1);
    Click(0);
    wnd.PlayFramesMenu->Click();
    EXPECT_EQ(Showing(0), 0x00FFFFu);
    At(125000);
    ASSERT_TRUE(WaitFor([&] { return !wnd.statusBar()->currentMessage().isEmpty(); }));
    // The size in the message is the one the header claims, since the file holds no such pixels.
    EXPECT_EQ(wnd.statusBar()->currentMessage().toStdString(),
              hugeName + " is too large to be a frame (33000 x 1)");
    const std::uint32_t marked = Showing(1);
    EXPECT_TRUE(marked == 0x303030u || marked == 0xA0A0A0u) << "a marked empty frame in its place";
    EXPECT_TRUE(dialogs.shown.empty());
}

} // namespace
