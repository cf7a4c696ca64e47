// The window's aids for animators, through the real window: the timeline as a second view of
// the list, tiles showing their holds, the onion skin over the preview, stepping by keys, the
// first start's size, the list column's remembered width and the empty display's hint.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <functional>
#include <thread>

#include "PreviewFixture.h"
#include "app/Settings.h"
#include "display/PixelProbe.h"
#include "framelist/Timeline.h"

namespace {

// Drives the real main window with small frames of plain colour and checks list, timeline strip,
// duration box and preview against each other, by control values and by pixels. A typical test
// makes its frames, switches the strip on, acts by click, drag or key, and calls Settle before
// reading pixels. The document holds the durations and the other parts show them, so an edit made
// in one place is looked for in the rest. The last two tests need only the plain window and cover
// the width of the list column.
TPicture Solid(int Width, int Height, std::uint32_t Colour) {
    return {Width, Height, std::vector<std::uint32_t>(std::size_t(Width) * Height, Colour)};
}

std::uint32_t Rgb(const QImage& Image, QPoint At) {
    // QImage::pixel returns the alpha in the top byte, ff for an opaque pixel; it is masked off so
    // the result compares with plain RGB values such as those in colours.
    return Image.pixel(At) & 0xFFFFFF;
}

// One channel of Under with Over laid on it at Opacity percent, rounded to the nearest.
std::uint32_t Blend(std::uint32_t Under, std::uint32_t Over, std::uint32_t Opacity) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t u = (Under >> shift) & 0xFF;
        const std::uint32_t o = (Over >> shift) & 0xFF;
        // Adding 50 before dividing by 100 rounds to the nearest. For 2060E0 under C03010 at 30
        // percent the blue is (224 * 70 + 16 * 30 + 50) / 100 = 162, and the whole result is
        // 5052A2. Up to 100 percent a channel stays within 255, so nothing spills into the next
        // one.
        out |= ((u * (100 - Opacity) + o * Opacity + 50) / 100) << shift;
    }
    return out;
}

// Call MakeFrames at most once in a test: it appends to names, and the tests take names[i],
// colours[i] and list row i to be the same frame.
class TimelineWindowTest : public PreviewTest {
protected:
    // Three frames of their own colours, held 2, 1 and 4 periods.
    void MakeFrames() {
        for (int i = 0; i < 3; ++i) {
            names.push_back(
                Write("f" + std::to_string(i) + ".bmp", Bmp24(Solid(20, 10, colours[i]))));
        }
        Add(names[0], 2);
        Add(names[1], 1);
        Add(names[2], 4);
        Settle();
    }
    void ShowTimeline() {
        // The menu action toggles, so triggering it with the strip already on would hide it.
        if (!wnd.ShowTimeline) {
            wnd.TimelineChk->Action()->trigger();
        }
        Settle();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(wnd.Timeline->isVisible());
    }
    // The middle of the display area above the timeline, in the panel's pixels.
    QPoint Centre() const {
        // DPanelPixels already leaves out the strip's height, so this point falls in the middle of
        // a centred frame with the strip on or off.
        const QSize area = wnd.DPanelPixels();
        return {area.width() / 2, area.height() / 2};
    }

    // Runs the event loop until Done holds, for at most a few seconds (a worker thread reads).
    static bool WaitFor(const std::function<bool()>& Done) {
        // The limit is 30 seconds, on a clock that changes of the system time do not move. A
        // condition that already holds returns at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more, so that a condition met during the last turn of the loop still counts.
        return Done();
    }

    // The three channels differ within each colour, so a mix-up of red and blue would show as well
    // as a wrong frame.
    const std::uint32_t colours[3] = {0xC03010, 0x2060E0, 0x40B070};
    std::vector<std::string> names;
};

TEST_F(TimelineWindowTest, ShowsAlongTheBottomOfTheDisplayWithTheSwitch) {
    EXPECT_FALSE(wnd.ShowTimeline);
    EXPECT_FALSE(wnd.Timeline->isVisible());
    EXPECT_EQ(wnd.Timeline->parentWidget(), wnd.DPanel);
    const QSize before = wnd.DPanelPixels();
    ShowTimeline();
    const QRect strip = wnd.Timeline->geometry();
    EXPECT_EQ(strip.bottom(), wnd.DPanel->ClientRect().bottom());
    EXPECT_EQ(strip.width(), wnd.DPanel->ClientWidth());
    // A lower bound, because the strip can hold more than ruler and cells, such as a sound row.
    EXPECT_GE(strip.height(), TTimeline::RulerHeight + TTimeline::CellsHeight);
    // The preview is placed in what the strip leaves.
    EXPECT_EQ(wnd.DPanelPixels(), QSize(before.width(), before.height() - strip.height()));
    wnd.TimelineChk->Action()->trigger();
    EXPECT_FALSE(wnd.Timeline->isVisible());
    EXPECT_EQ(wnd.DPanelPixels(), before);
}

TEST_F(TimelineWindowTest, CellWidthsFollowTheHolds) {
    MakeFrames();
    ShowTimeline();
    // Zoom is the width of one period in pixels: at 10, holds of 2, 1 and 4 would give cells 20,
    // 10 and 40 wide.
    const int zoom = wnd.Timeline->Zoom();
    EXPECT_EQ(wnd.Timeline->CellRect(0).width(), 2 * zoom);
    EXPECT_EQ(wnd.Timeline->CellRect(1).width(), zoom);
    EXPECT_EQ(wnd.Timeline->CellRect(2).width(), 4 * zoom);
}

TEST_F(TimelineWindowTest, AClickOnACellSelectsItsTileAndPreviewsIt) {
    MakeFrames();
    ShowTimeline();
    // The middle of the cell, well away from its right edge, where a press starts a drag of the
    // hold.
    QTest::mouseClick(wnd.Timeline, Qt::LeftButton, {}, wnd.Timeline->CellRect(2).center());
    EXPECT_EQ(wnd.Listbox1->ItemIndex(), 2);
    EXPECT_TRUE(wnd.Listbox1->Selected(2));
    EXPECT_EQ(wnd.Listbox1->SelCount(), 1);
    EXPECT_EQ(wnd.LastPreviewName, names[2]);
    EXPECT_EQ(wnd.FlipSpin->Value(), 4);
    Settle();
    EXPECT_EQ(Rgb(Panel(), Centre()), colours[2]);
}

TEST_F(TimelineWindowTest, TheListsSelectionIsMarkedOnTheTimeline) {
    MakeFrames();
    ShowTimeline();
    const QRect cell = wnd.Timeline->CellRect(1);
    // Only the cell is grabbed, so a change elsewhere on the strip cannot pass for the selection
    // mark.
    const QImage unselected = wnd.Timeline->grab(cell).toImage();
    Click(1);
    Settle();
    EXPECT_NE(wnd.Timeline->grab(cell).toImage(), unselected);
    wnd.Listbox1->SetItemIndex(-1);
    Settle();
    EXPECT_EQ(wnd.Timeline->grab(cell).toImage(), unselected);
}

// An edit in the list's duration box reaches both views at once.
TEST_F(TimelineWindowTest, ADurationTypedRepaintsTheCellAndTheTile) {
    MakeFrames();
    ShowTimeline();
    Click(1);
    Settle();
    const QRect tile = wnd.Listbox1->ItemRect(1);
    const QRect navyBefore =
        InkBox(wnd.Listbox1->viewport()->grab().toImage(), tile, IsNavyInk); // "2"
    // Made after Settle, so that paints caused by the click are over and those recorded come from
    // the edit.
    PaintRecorder painted(wnd.Timeline);
    wnd.FlipSpin->SetText("3");
    Settle();
    EXPECT_EQ(wnd.Document.Duration(1), 3);
    const QRect cell = wnd.Timeline->CellRect(1);
    EXPECT_EQ(cell.width(), 3 * wnd.Timeline->Zoom());
    bool cellPainted = false;
    for (const QRect& r : painted.Rects) {
        cellPainted = cellPainted || r.intersects(cell);
    }
    EXPECT_TRUE(cellPainted);
    const QRect navyAfter = InkBox(wnd.Listbox1->viewport()->grab().toImage(), tile, IsNavyInk);
    const QFontMetrics metrics(wnd.Listbox1->font());
    // "2 x3": the hold follows the number.
    EXPECT_GE(navyAfter.width() - navyBefore.width(), metrics.horizontalAdvance("x3"));
}

TEST_F(TimelineWindowTest, DraggingACellsEdgeSetsTheHoldAsOneUndoStep) {
    MakeFrames();
    ShowTimeline();
    Click(0);
    Settle();
    // The undo list must be empty here, or the check after the single undo below would prove
    // nothing.
    ASSERT_FALSE(wnd.Document.CanUndo());
    const QRect tile = wnd.Listbox1->ItemRect(0);
    const QImage tileBefore = wnd.Listbox1->viewport()->grab(tile).toImage();
    const int zoom = wnd.Timeline->Zoom();
    const QRect cell = wnd.Timeline->CellRect(0);
    // QRect::right is the last column inside the cell, so the press lands on the edge from within.
    const QPoint from(cell.right(), cell.center().y());
    QTest::mousePress(wnd.Timeline, Qt::LeftButton, {}, from);
    // One period a move takes the hold from 2 through 3 and 4 to 5. With several moves, an undo
    // step recorded for each would show up below.
    for (int p = 1; p <= 3; ++p) {
        QTest::mouseMove(wnd.Timeline, from + QPoint(p * zoom, 0));
    }
    QTest::mouseRelease(wnd.Timeline, Qt::LeftButton, {}, from + QPoint(3 * zoom, 0));
    EXPECT_EQ(wnd.Document.Duration(0), 5);
    EXPECT_EQ(wnd.Timeline->CellRect(0).width(), 5 * zoom);
    EXPECT_EQ(wnd.FlipSpin->Value(), 5) << "the duration box shows the current entry's hold";
    Settle();
    EXPECT_NE(wnd.Listbox1->viewport()->grab(tile).toImage(), tileBefore) << "1 x2 became 1 x5";
    EXPECT_TRUE(wnd.Undo1->Action()->isEnabled());
    wnd.Undo1->Action()->trigger();
    EXPECT_EQ(wnd.Document.Duration(0), 2);
    EXPECT_FALSE(wnd.Document.CanUndo()) << "the whole drag was one step";
    // The tile was first grabbed while selected, so it is selected again before the two images are
    // compared.
    Click(0);
    Settle();
    EXPECT_EQ(wnd.Listbox1->viewport()->grab(tile).toImage(), tileBefore);
    EXPECT_EQ(wnd.Timeline->CellRect(0).width(), 2 * zoom);
}

TEST_F(TimelineWindowTest, APlayMarksItsFrameAndStopClearsTheMark) {
    MakeFrames();
    ShowTimeline();
    Click(1);
    wnd.PlayFramesMenu->Action()->trigger();
    // PlayingFrame is -1 while nothing plays, and the play may need some turns of the event loop
    // before it marks a frame.
    ASSERT_TRUE(WaitFor([&] { return wnd.Timeline->PlayingFrame() >= 0; }));
    wnd.PlayFramesMenu->Action()->trigger();
    EXPECT_EQ(wnd.Timeline->PlayingFrame(), -1);
}

TEST_F(TimelineWindowTest, OnionSkinLaysThePreviousFrameOverThePreviewAtThirtyPercent) {
    MakeFrames();
    EXPECT_FALSE(wnd.OnionSkin);
    wnd.OnionSkinChk->Action()->trigger();
    ASSERT_TRUE(wnd.OnionSkin);
    Click(1);
    Settle();
    const std::uint32_t blend = Blend(colours[1], colours[0], 30);
    // Checks the stored preview as well as the panel, so a blend made only while painting would
    // not pass.
    EXPECT_EQ(wnd.PreviewBitmap.Pixel(5, 5) & 0xFFFFFF, blend);
    EXPECT_EQ(Rgb(Panel(), Centre()), blend);
    // The first frame has none before it.
    Click(0);
    Settle();
    EXPECT_EQ(Rgb(Panel(), Centre()), colours[0]);
    // Off: the frame as it is, without selecting it anew.
    Click(2);
    wnd.OnionSkinChk->Action()->trigger();
    Settle();
    EXPECT_EQ(Rgb(Panel(), Centre()), colours[2]);
    wnd.OnionSkinChk->Action()->trigger();
    Settle();
    // The third frame with the second over it: 40B070 under 2060E0 at 30 percent gives 369892.
    EXPECT_EQ(Rgb(Panel(), Centre()), Blend(colours[2], colours[1], 30));
}

// Large photos with Fit Preview on: the frame before is read and fitted as the preview's own
// frame is, and lies over the fitted preview.
TEST_F(TimelineWindowTest, OnionSkinOverAFittedPreviewIsFittedAsThePreviewIs) {
    const auto jpeg = [&](const char* Name, QRgb Colour) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(Colour);
        const QString path = dir.filePath(Name);
        EXPECT_TRUE(image.save(path, "JPG", 95));
        return path.toStdString();
    };
    Add(jpeg("a.jpg", 0xFFC03010));
    Add(jpeg("b.jpg", 0xFF2060E0));
    wnd.FitPreviewChk->Click();
    Click(0);
    Settle();
    // JPEG is lossy, so the plain colours are read back from the panel and not taken from the
    // values written.
    const std::uint32_t first = Rgb(Panel(), Centre());
    Click(1);
    Settle();
    const std::uint32_t second = Rgb(Panel(), Centre());
    // Without a fitted preview the size comparisons below would say nothing about fitting.
    ASSERT_FALSE(wnd.FittedPreview.Empty());
    wnd.OnionSkinChk->Action()->trigger();
    Settle();
    EXPECT_EQ(wnd.OnionFrame.Width(), wnd.FittedPreview.Width());
    EXPECT_EQ(wnd.OnionFrame.Height(), wnd.FittedPreview.Height());
    const std::uint32_t blend = Blend(second, first, 30);
    const std::uint32_t shown = Rgb(Panel(), Centre());
    // The two inputs were read from the screen already rounded to whole numbers, so each channel
    // of the blend may be off by one.
    for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(static_cast<int>(shown >> shift & 255), static_cast<int>(blend >> shift & 255),
                    1);
    }
    wnd.FitPreviewChk->Click(); // remembered between runs
}

TEST_F(TimelineWindowTest, AMissingPreviousFrameLeavesThePreviewAsItIs) {
    wnd.OnionSkinChk->Action()->trigger();
    // This file is never written, yet its entry is the frame before the one clicked, so the onion
    // skin has something to look for and fails to find it.
    Add(dir.filePath("gone.bmp").toStdString());
    Add(Write("f.bmp", Bmp24(Solid(20, 10, colours[1]))));
    Click(1);
    Settle();
    EXPECT_EQ(Rgb(Panel(), Centre()), colours[1]);
}

QWidget* List(TAVIListWnd& W) {
    return W.Listbox1;
}
QWidget* Strip(TAVIListWnd& W) {
    return W.Timeline;
}

// The target is a function and not a widget pointer because the cases are set up before any test's
// window exists. from and to are list rows; equal rows mean the key must do nothing.
struct StepCase {
    const char* name;
    QWidget* (*widget)(TAVIListWnd&);
    Qt::Key key;
    int from;
    int to;
};

class StepTest : public TimelineWindowTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, KeysStepThroughTheListAndThePreviewFollows) {
    const StepCase& c = GetParam();
    MakeFrames();
    ShowTimeline();
    Click(c.from);
    QWidget* target = c.widget(wnd);
    target->setFocus();
    QTest::keyClick(target, c.key);
    EXPECT_EQ(wnd.Listbox1->ItemIndex(), c.to);
    // The step moves the selection along; it must not extend it over both rows.
    EXPECT_EQ(wnd.Listbox1->SelCount(), 1);
    EXPECT_EQ(wnd.LastPreviewName, names[static_cast<std::size_t>(c.to)]);
    Settle();
    EXPECT_EQ(Rgb(Panel(), Centre()), colours[c.to]);
}

// Full stop and comma act as Right and Left, and the steps do not wrap at either end. The case
// names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, StepTest,
    ::testing::Values(StepCase{"RightInTheList", List, Qt::Key_Right, 0, 1},
                      StepCase{"LeftInTheList", List, Qt::Key_Left, 2, 1},
                      StepCase{"FullStop", List, Qt::Key_Period, 1, 2},
                      StepCase{"Comma", List, Qt::Key_Comma, 1, 0},
                      StepCase{"NothingAfterTheLast", List, Qt::Key_Right, 2, 2},
                      StepCase{"NothingBeforeTheFirst", List, Qt::Key_Left, 0, 0},
                      StepCase{"RightOnTheTimeline", Strip, Qt::Key_Right, 0, 1},
                      StepCase{"LeftOnTheTimeline", Strip, Qt::Key_Left, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimelineWindowTest, KeysTypedIntoTheDurationBoxMoveItsCaret) {
    MakeFrames();
    // Starts on the middle row, where a Left key taken by the list would move to row 0 and be
    // noticed.
    Click(1);
    wnd.FlipSpin->setFocus();
    QTest::keyClick(wnd.FlipSpin, Qt::Key_Left);
    EXPECT_EQ(wnd.Listbox1->ItemIndex(), 1);
}

// An empty list says what to do, grey on the display's black, in the middle of the area.
TEST_F(TimelineWindowTest, AnEmptyListShowsDropImagesHere) {
    EXPECT_STREQ(TAVIListWnd::EmptyListText, "Drop images here");
    Settle();
    const QImage shown = Panel();
    const QRect ink = InkBox(shown, shown.rect(), [](QColor c) { return c != Qt::black; });
    ASSERT_FALSE(ink.isEmpty());
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        for (int x = ink.left(); x <= ink.right(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // Smoothed letter edges give darker greys than the text itself, so any equal-channel
            // value up to 128 passes; coloured edges do not.
            ASSERT_TRUE(c.red() == c.green() && c.green() == c.blue() && c.red() <= 128)
                << "grey text on black at " << x << ", " << y;
        }
    }
    QFont font = wnd.DPanel->font();
    font.setPixelSize(16);
    const int textWidth = QFontMetrics(font).horizontalAdvance(TAVIListWnd::EmptyListText);
    // The advance width includes the blank margins of the outer letters, which the ink box leaves
    // out, hence the few pixels allowed.
    EXPECT_NEAR(ink.width(), textWidth, 4);
    EXPECT_NEAR(ink.center().x(), shown.width() / 2, 3);
    EXPECT_NEAR(ink.center().y(), shown.height() / 2, 6);

    // A frame in the list: its picture, and no hint.
    MakeFrames();
    Click(0);
    wnd.DPanel->repaint();
    // A 20 by 10 frame centred in a display of 239 by 245 has its corner at 109, 117 after integer
    // division. The empty string means no difference was found.
    EXPECT_EQ(Shows(Panel(), Solid(20, 10, colours[0]), QPoint((239 - 20) / 2, (245 - 10) / 2)),
              "");
}

TEST_F(WindowTest, TheListColumnsWidthIsRememberedBetweenRuns) {
    // Three pixels inside the column's right edge, where a drag changes its width. The column
    // starts 223 wide, so 60 more makes 283.
    const QPoint from(wnd.ListPanel->width() - 3, 60);
    QTest::mousePress(wnd.ListPanel, Qt::LeftButton, {}, from);
    QTest::mouseMove(wnd.ListPanel, from + QPoint(60, 0));
    QTest::mouseRelease(wnd.ListPanel, Qt::LeftButton, {}, from + QPoint(60, 0));
    ASSERT_EQ(wnd.ListPanel->width(), 283);
    // Stores the settings without closing, so that the first window is still there to compare
    // geometries with.
    wnd.RememberSettings();
    {
        TAVIListWnd next;
        next.ShowCentred();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
        EXPECT_EQ(next.geometry(), wnd.geometry());
        EXPECT_EQ(next.ListPanel->width(), 283);
        // The column begins at x = 2, so the display starts straight after it at 285.
        EXPECT_EQ(next.DPanel->x(), 2 + 283);
    }
    // A width no page holds is brought within the page.
    TSettings::SetListWidth(30000);
    TAVIListWnd third;
    third.ShowCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&third));
    // QRect::right is one less than the true edge, hence the 1 added on both sides. The column and
    // the smallest display width together must fit in the page.
    EXPECT_LE(third.ListPanel->geometry().right() + 1 + TAVIListWnd::MinDisplayWidth,
              third.FilesPanel->contentsRect().right() + 1);
}

TEST_F(WindowTest, TheListColumnCanBeWidenedAcrossALargeWindow) {
    const QPoint from(wnd.ListPanel->width() - 3, 60);
    // What the column gains the display loses, so this distance leaves exactly 100 pixels: a
    // display 300 wide gives a drag of 200 and a column of 423.
    const int dx = wnd.DPanel->width() - 100;
    QTest::mousePress(wnd.ListPanel, Qt::LeftButton, {}, from);
    QTest::mouseMove(wnd.ListPanel, from + QPoint(dx, 0));
    QTest::mouseRelease(wnd.ListPanel, Qt::LeftButton, {}, from + QPoint(dx, 0));
    EXPECT_EQ(wnd.ListPanel->width(), 223 + dx);
    EXPECT_EQ(wnd.DPanel->width(), 100);
}

} // namespace
