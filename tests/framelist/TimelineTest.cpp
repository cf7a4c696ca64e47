// The timeline strip over a frame document, offscreen: the pixels of its cells, a click, a drag
// of an edge with its undo, and what an edit of the document draws again.
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

#include "display/ThumbnailCache.h"
#include "framelist/Timeline.h"

namespace {

// Records the parts of the strip each paint draws.
class TRecordingTimeline : public TTimeline {
public:
    using TTimeline::TTimeline;
    // Grows with each paint, those made by Render() included, so a test clears it before the step
    // it watches and reads it before it renders.
    QRegion Painted;
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent* Event) override {
        Painted += Event->region();
        ++Paints;
        TTimeline::paintEvent(Event);
    }
};

// Names the frames f0.bmp, f1.bmp and so on by index, which the thumbnail test relies on. A load
// is no undo step: CanUndo() stays false after it.
void Load(TFrameDocument& d, const std::vector<int32_t>& holds) {
    TProject p;
    for (size_t i = 0; i < holds.size(); ++i) {
        p.Frames.push_back({"f" + std::to_string(i) + ".bmp", holds[i]});
    }
    d.Load(p);
}

// Eight frames of 15 periods in all, at 8 pixels a period: the cells take x 0..119 of a strip 600
// wide, which leaves empty strip to the right of them. Frame indexes count from 0 in the calls,
// while the remarks in the tests count frames from 1.
class TimelineTest : public ::testing::Test {
protected:
    TimelineTest() {
        Load(doc, {1, 3, 2, 1, 4, 1, 1, 2});
        strip = std::make_unique<TRecordingTimeline>(doc);
        strip->resize(600, strip->minimumSizeHint().height());
        strip->SetZoom(8);
    }

    QImage Render() {
        QImage image(strip->size(), QImage::Format_RGB32);
        // A colour no test looks for, so that a pixel the strip leaves unpainted cannot pass for
        // black or for a cell's shade.
        image.fill(Qt::magenta);
        strip->render(&image);
        return image;
    }

    // The x of each black edge column along the middle of the cells.
    std::vector<int> Edges(const QImage& image) const {
        const int y = TTimeline::RulerHeight + TTimeline::CellsHeight - 2;
        std::vector<int> edges;
        for (int x = 0; x < image.width(); ++x) {
            // Only the first column of a black run counts. The last cell's edge and the black
            // strip after it therefore give one entry, not one for each column.
            if (image.pixelColor(x, y) == Qt::black &&
                (x == 0 || image.pixelColor(x - 1, y) != Qt::black)) {
                edges.push_back(x);
            }
        }
        return edges;
    }

    // Shows the strip and waits until its first paint is done, then forgets what it painted.
    void ShowSettled() {
        // Qt does not repaint a hidden widget on update(), so tests that count paints or regions
        // need the strip on the screen first. ASSERT_TRUE returns from the function it stands in,
        // which is why this one must return void.
        strip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
        QApplication::processEvents();
        strip->Painted = QRegion();
        strip->Paints = 0;
    }

    // Takes x in the strip's own pixels, not in periods, at half the height of the cells.
    QPoint CellsPoint(int x) const {
        return {x, TTimeline::RulerHeight + TTimeline::CellsHeight / 2};
    }

    // Declared before the strip, which is built on it: members are destroyed in reverse order, so
    // the document outlives its strip.
    TFrameDocument doc;
    std::unique_ptr<TRecordingTimeline> strip;
};

TEST_F(TimelineTest, CellWidthsInPixelsAreHoldsTimesTheZoom) {
    // Each cell ends in a black column: the edges are its right ends.
    const std::vector<int> holds = {1, 3, 2, 1, 4, 1, 1, 2};
    // All three zooms leave even a hold of 1 at least 4 pixels wide, enough for an edge line. At
    // zoom 4 the holds 1, 3, 2 end at 4, 16, 24, so their edges are columns 3, 15, 23.
    for (const int zoom : {4, 8, 16}) {
        strip->SetZoom(zoom);
        const std::vector<int> edges = Edges(Render());
        std::vector<int> want;
        int x = 0;
        for (const int h : holds) {
            x += h * zoom;
            // A cell that ends exactly at the strip's width still shows its edge, in the last
            // column.
            if (x <= strip->width()) {
                want.push_back(x - 1);
            }
        }
        EXPECT_EQ(edges, want) << "zoom " << zoom;
    }
}

TEST_F(TimelineTest, OnePixelPerPeriodAtTheLeast) {
    strip->SetZoom(0);
    EXPECT_EQ(strip->Zoom(), 1);
    const QImage image = Render();
    // Cells narrower than 3 pixels have no edge line: they alternate their shade instead.
    // Holds 1, 3, 2, 1: frame 1 at x 0, frame 3 at 4..5, frame 4 at 6.
    const int y = TTimeline::RulerHeight + 10;
    EXPECT_EQ(image.pixelColor(0, y), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(3, y), Qt::black) << "frame 2, 3 pixels wide, has its edge";
    // The shade goes by the index: even ones are light, odd ones dark. Index 2 is light at 4..5
    // and index 3 is dark at 6.
    EXPECT_EQ(image.pixelColor(4, y), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(5, y), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(6, y), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(static_cast<int>(strip->Layout().Width()), y), Qt::black)
        << "after the cells";
}

TEST_F(TimelineTest, SelectionAndPlayingFrameAreMarked) {
    strip->SetSelection({1});
    strip->SetPlayingFrame(4);
    const QImage image = Render();
    const int mid = TTimeline::RulerHeight + TTimeline::CellsHeight - 4;
    // Index 1 spans 8..31 here, so x 20 is well inside it, away from its edge.
    EXPECT_EQ(image.pixelColor(8 + 12, mid), QColor(0, 0, 128)) << "selected: navy";
    EXPECT_EQ(image.pixelColor(4, mid), QColor(192, 192, 192)) << "not selected";
    const int top = TTimeline::RulerHeight + 1;
    const int playing = static_cast<int>(strip->Layout().Left(4)) + 5;
    EXPECT_EQ(image.pixelColor(playing, top), QColor(0, 255, 0)) << "the play bar";
    EXPECT_NE(image.pixelColor(4, top), QColor(0, 255, 0));
}

TEST_F(TimelineTest, ClickSelectsTheFrameUnderIt) {
    QSignalSpy clicked(strip.get(), &TTimeline::FrameClicked);
    ShowSettled();
    // x 44 lies in index 2, which spans 32..47, and far enough from the edge at 47 that the press
    // is taken as a click and not as the start of a drag.
    QTest::mouseClick(strip.get(), Qt::LeftButton, Qt::NoModifier, CellsPoint(8 * 4 + 12));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    QTest::mouseClick(strip.get(), Qt::LeftButton, Qt::ControlModifier, CellsPoint(3));
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 0);
    EXPECT_EQ(clicked.at(1).at(1).value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
    QTest::mouseClick(strip.get(), Qt::LeftButton, Qt::NoModifier, CellsPoint(590));
    EXPECT_EQ(clicked.count(), 2) << "past the last cell";
    EXPECT_FALSE(doc.CanUndo()) << "a click changes nothing";
}

TEST_F(TimelineTest, DraggingAnEdgeSetsTheHoldLiveAsOneUndoStep) {
    // The drag that follows changes the same frame, so this also shows that it does not merge into
    // an earlier edit of that frame.
    doc.SetDuration(1, 2); // typed before: a step of its own
    ShowSettled();
    QSignalSpy clicked(strip.get(), &TTimeline::FrameClicked);
    // Frame 2 (hold 2 now) spans 8..23: its edge is at 24.
    QTest::mousePress(strip.get(), Qt::LeftButton, Qt::NoModifier, CellsPoint(23));
    // The hold follows the distance from the press: 8 pixels are one period at this zoom, so 2
    // becomes 3.
    QTest::mouseMove(strip.get(), CellsPoint(23 + 8));
    EXPECT_EQ(doc.Duration(1), 3) << "while dragging";
    QApplication::processEvents();
    EXPECT_EQ(Edges(Render())[1], 8 + 3 * 8 - 1) << "shown live";
    QTest::mouseMove(strip.get(), CellsPoint(23 + 8 * 5 + 3));
    // 49 pixels from the press make 6 whole periods, added to the 2 the drag began with and not to
    // the hold of the move before: 8.
    QTest::mouseMove(strip.get(), CellsPoint(23 + 8 * 6 + 1));
    QTest::mouseRelease(strip.get(), Qt::LeftButton, Qt::NoModifier, CellsPoint(23 + 8 * 6 + 1));
    EXPECT_EQ(doc.Duration(1), 8);
    EXPECT_EQ(doc.Duration(2), 2) << "the next frame keeps its hold";
    EXPECT_EQ(clicked.count(), 0) << "a press on an edge selects nothing";
    EXPECT_EQ(strip->Layout().Left(2), 8 + 8 * 8);
    // Each move has already changed the document, yet one undo must go back past all of them to
    // the typed 2. The second undo takes back the typing and gives the loaded 3.
    doc.Undo();
    EXPECT_EQ(doc.Duration(1), 2) << "the whole drag is one step";
    doc.Undo();
    EXPECT_EQ(doc.Duration(1), 3);
    EXPECT_FALSE(doc.CanUndo());
    doc.Redo();
    doc.Redo();
    EXPECT_EQ(doc.Duration(1), 8);
}

TEST_F(TimelineTest, DragStopsAtOnePeriod) {
    ShowSettled();
    QTest::mousePress(strip.get(), Qt::LeftButton, Qt::NoModifier, CellsPoint(8 * 6 - 1));
    // 45 pixels to the left is more than five periods, far more than the hold of 2 can give. The
    // hold stops at 1, and the frame before, which the pointer has crossed, keeps its 3.
    QTest::mouseMove(strip.get(), CellsPoint(2));
    QTest::mouseRelease(strip.get(), Qt::LeftButton, Qt::NoModifier, CellsPoint(2));
    EXPECT_EQ(doc.Duration(2), 1);
    EXPECT_EQ(doc.Duration(1), 3);
    doc.Undo();
    EXPECT_EQ(doc.Duration(2), 2);
}

TEST_F(TimelineTest, ADurationEditRepaintsFromItsCellOnOnly) {
    ShowSettled();
    doc.SetDuration(3, 2);
    QApplication::processEvents();
    ASSERT_GT(strip->Paints, 0);
    // Taken before Render() below, which paints the whole strip and would add that to the region.
    const QRect painted = strip->Painted.boundingRect();
    // One pixel to the left of the cell is allowed for, but the repaint must not start later than
    // the cell itself.
    EXPECT_GE(painted.left(), strip->CellRect(3).left() - 1) << "cells 1..3 stand where they did";
    EXPECT_LE(painted.left(), strip->CellRect(3).left());
    EXPECT_EQ(painted.right(), strip->width() - 1) << "the cells after it moved";
    EXPECT_EQ(Edges(Render())[3], 8 * 8 - 1);
}

TEST_F(TimelineTest, NamesChangedRepaintOnlyTheirCells) {
    TProject p;
    for (const char* n : {"a", "c", "b", "d", "e"}) {
        // Equal holds keep each cell in its place when the names are sorted, so only the two cells
        // with new names, x 16..47 together, have a reason to repaint.
        p.Frames.push_back({n, 2});
    }
    doc.Load(p);
    ShowSettled();
    doc.SortNames(); // frames 2 and 3 swap names
    QApplication::processEvents();
    ASSERT_GT(strip->Paints, 0);
    EXPECT_EQ(strip->Painted.boundingRect(), strip->CellRect(1).united(strip->CellRect(2)));
}

TEST_F(TimelineTest, RateRepaintsTheMarksAndSelectionOnlyTheCellsItChanges) {
    ShowSettled();
    doc.SetRate(25);
    QApplication::processEvents();
    EXPECT_EQ(strip->Painted.boundingRect(), QRect(0, 0, strip->width(), TTimeline::RulerHeight));
    strip->Painted = QRegion();
    strip->SetSelection({2, 5});
    QApplication::processEvents();
    // Compared as regions, because the bounding rectangle of cells 2 and 5 would also take in the
    // untouched cells 3 and 4.
    EXPECT_EQ(strip->Painted, QRegion(strip->CellRect(2)) + strip->CellRect(5));
    strip->Painted = QRegion();
    strip->SetSelection({5});
    QApplication::processEvents();
    // Frame 5 was selected before and still is, so only the cell that lost its selection repaints.
    EXPECT_EQ(strip->Painted, QRegion(strip->CellRect(2)));
}

TEST_F(TimelineTest, ZoomKeysAndCtrlWheel) {
    ShowSettled();
    QTest::keyClick(strip.get(), Qt::Key_Plus);
    EXPECT_EQ(strip->Zoom(), 16);
    QTest::keyClick(strip.get(), Qt::Key_Minus);
    QTest::keyClick(strip.get(), Qt::Key_Minus);
    EXPECT_EQ(strip->Zoom(), 4);
    // An angle delta of 120 is one notch of a common wheel. It doubles the zoom as the plus key
    // does, from 4 to 8.
    QWheelEvent wheel(QPointF(10, 30), strip->mapToGlobal(QPointF(10, 30)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip.get(), &wheel);
    EXPECT_EQ(strip->Zoom(), 8);
}

TEST_F(TimelineTest, ThumbnailsFillTheirCells) {
    // At zoom 8 the cells are 48, 48 and 8 pixels wide; only the first two have room for a
    // thumbnail 40 wide.
    Load(doc, {6, 6, 1});
    // A reader that paints each file's thumbnail in a colour of its own.
    TThumbnailCache cache(
        40, 30, 16, [] {},
        [](const std::string& file, int w, int h) {
            TSurface s;
            s.SetSize(w, h);
            s.Fill(file == "f0.bmp" ? 0xFFFF0000 : 0xFF0000FF);
            return s;
        });
    strip->SetThumbnails(&cache);
    Render(); // asks for the thumbnails of the cells wide enough
    // The thumbnails arrive some time after they are asked for, so this polls for up to about 2.5
    // seconds. If they do not come, the loop just ends and the colour checks fail.
    for (int i = 0; i < 500 && (!cache.Find("f0.bmp") || !cache.Find("f1.bmp")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const QImage image = Render();
    const int y = TTimeline::RulerHeight + TTimeline::CellsHeight / 2;
    EXPECT_EQ(image.pixelColor(30, y), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(48 + 30, y), QColor(0, 0, 255));
    // The cache is local to this test while the strip lives on in the fixture, so the strip must
    // let go of the pointer before the cache is destroyed.
    strip->SetThumbnails(nullptr);
    EXPECT_EQ(Render().pixelColor(30, y), QColor(192, 192, 192));
}

TEST_F(TimelineTest, AFullListDrawsAndScrollsToItsEnd) {
    std::vector<int32_t> holds(TFrameDocument::MaxNames, 4);
    holds.back() = MaxProjectDuration;
    Load(doc, holds);
    strip->SetZoom(1);
    ShowSettled();
    // An offset past the end is cut back to the last one that still fills the strip.
    strip->SetOffset(INT64_MAX);
    EXPECT_EQ(strip->Offset(), strip->Layout().Width() - strip->width());
    strip->EnsureVisible(TFrameDocument::MaxNames - 2);
    EXPECT_EQ(strip->Layout().Left(TFrameDocument::MaxNames - 2), strip->Offset());
    // A hold of 4 at zoom 1 has its edge in column 3. The last frame is longer than the rest of
    // the strip, so its own edge is out of view.
    EXPECT_EQ(Edges(Render()), std::vector<int>{3}) << "the second last frame, then the last";
    QSignalSpy clicked(strip.get(), &TTimeline::FrameClicked);
    QTest::mouseClick(strip.get(), Qt::LeftButton, Qt::NoModifier, CellsPoint(300));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), TFrameDocument::MaxNames - 1);
}

TEST_F(TimelineTest, ATimelineWiderThanAnIntScrollsAndHitsItsCells) {
    Load(doc, std::vector<int32_t>(TFrameDocument::MaxNames, MaxProjectDuration));
    strip->SetZoom(TTimelineLayout::MaxZoom);
    ShowSettled();
    // Widened before the multiplication, so that the product is computed in 64 bits and not as an
    // int.
    const int64_t cell = int64_t{MaxProjectDuration} * TTimelineLayout::MaxZoom;
    strip->EnsureVisible(TFrameDocument::MaxNames / 2);
    // The cell is wider than the strip, so making it visible puts its left end at the strip's
    // left.
    EXPECT_EQ(strip->Offset(), cell * (TFrameDocument::MaxNames / 2));
    QSignalSpy clicked(strip.get(), &TTimeline::FrameClicked);
    QTest::mouseClick(strip.get(), Qt::LeftButton, Qt::NoModifier, CellsPoint(100));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), TFrameDocument::MaxNames / 2);
    strip->SetOffset(INT64_MAX);
    EXPECT_EQ(strip->Offset(), cell * TFrameDocument::MaxNames - strip->width());
    const QImage image = Render();
    EXPECT_EQ(Edges(image), std::vector<int>{strip->width() - 1}) << "the last cell's edge";
    // The scroll bar counts in coarser steps, over the whole length.
    auto* bar = strip->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    // A QScrollBar's values are ints and cannot hold these offsets one to one, so its ends must
    // still stand for the true ends of the strip.
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);
    EXPECT_EQ(strip->Offset(), 0);
    bar->setValue(bar->maximum() / 2);
    const int64_t half = (cell * TFrameDocument::MaxNames - strip->width()) / 2;
    // One step of the bar covers many pixels, so the middle is only met to within a millionth.
    EXPECT_NEAR(static_cast<double>(strip->Offset()), static_cast<double>(half), half * 1e-6);
}

} // namespace
