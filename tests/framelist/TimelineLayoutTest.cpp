// The timeline's layout: cells as wide as their holds, hit-testing, second marks and what each
// document change leaves to be drawn again.
#include <gtest/gtest.h>

#include <random>

#include "framelist/FrameDocument.h"
#include "framelist/TimelineLayout.h"

namespace {

// Gives a test its layout in one expression, so it can be held const: the holds become cells and
// the zoom then sets how many pixels one period takes. Most checks below can be worked out by hand
// from these two numbers, a cell's left edge being the sum of the holds before it times the zoom.
TTimelineLayout Laid(const std::vector<int32_t>& holds, int zoom) {
    TTimelineLayout layout;
    layout.Reset(holds);
    layout.SetZoom(zoom);
    return layout;
}

// Gives each name exactly one duration, so no duration is left over at the start. It goes through
// the document's own Load, so an observer already attached is told of it.
void Load(TFrameDocument& d, const std::vector<int32_t>& holds) {
    TProject p;
    for (size_t i = 0; i < holds.size(); ++i) {
        p.Frames.push_back({"f" + std::to_string(i) + ".bmp", holds[i]});
    }
    d.Load(p);
}

TEST(TimelineLayoutTest, CellsAreTheirHoldsTimesTheZoom) {
    const TTimelineLayout layout = Laid({1, 3, 2, 5}, 4);
    EXPECT_EQ(layout.Left(0), 0);
    EXPECT_EQ(layout.Left(1), 4);
    EXPECT_EQ(layout.Left(2), 16);
    EXPECT_EQ(layout.Left(3), 24);
    EXPECT_EQ(layout.Right(3), 44);
    EXPECT_EQ(layout.Width(), 44);
    EXPECT_EQ(layout.TotalPeriods(), 11);
}

// The holds 0 and -5 each count as 1, so with the 2 there are 4 periods, 4 pixels at zoom 1.
TEST(TimelineLayoutTest, HoldsBelowOneTakeOnePeriodAndZoomStaysInRange) {
    TTimelineLayout layout = Laid({0, -5, 2}, 1);
    EXPECT_EQ(layout.Hold(0), 1);
    EXPECT_EQ(layout.Hold(1), 1);
    EXPECT_EQ(layout.Width(), 4);
    // The result tells whether the zoom changed, not whether the value was in range: 0 is held to
    // 1, which is already set, while 1000 below is also out of range but does move the zoom.
    EXPECT_FALSE(layout.SetZoom(0)) << "1 pixel per period is the least";
    EXPECT_EQ(layout.Zoom(), TTimelineLayout::MinZoom);
    EXPECT_TRUE(layout.SetZoom(1000));
    EXPECT_EQ(layout.Zoom(), TTimelineLayout::MaxZoom);
}

// Every pixel of random layouts, after random changes of hold, against a plain running sum.
TEST(TimelineLayoutTest, QueriesAgreeWithARunningSumAfterChanges) {
    // The fixed seed and the plain remainders give the same layouts on every run, so a failure can
    // be repeated.
    std::mt19937 random(7);
    for (const int count : {1, 2, 3, 7, 8, 9, 64, 100}) {
        std::vector<int32_t> holds(static_cast<size_t>(count));
        for (int32_t& h : holds) {
            h = 1 + static_cast<int32_t>(random() % 5);
        }
        TTimelineLayout layout = Laid(holds, 3);
        for (int change = 0; change < 3 * count; ++change) {
            const int row = static_cast<int>(random() % static_cast<unsigned>(count));
            holds[static_cast<size_t>(row)] = 1 + static_cast<int32_t>(random() % 7);
            layout.SetHold(row, holds[static_cast<size_t>(row)]);
        }
        // One entry per pixel, naming the row that owns it. Its size before a row is added is
        // therefore that row's left edge: holds 2 and 1 at zoom 3 give six 0s, then three 1s, and
        // row 1 starts at 6.
        std::vector<int> owner;
        for (int r = 0; r < count; ++r) {
            ASSERT_EQ(layout.Left(r), static_cast<int64_t>(owner.size())) << "row " << r;
            owner.insert(owner.end(), static_cast<size_t>(holds[static_cast<size_t>(r)] * 3), r);
        }
        ASSERT_EQ(layout.Width(), static_cast<int64_t>(owner.size()));
        for (size_t x = 0; x < owner.size(); ++x) {
            ASSERT_EQ(layout.FrameAt(static_cast<int64_t>(x)), owner[x]) << "count " << count;
        }
        EXPECT_EQ(layout.FrameAt(-1), -1);
        EXPECT_EQ(layout.FrameAt(layout.Width()), -1);
    }
}

TEST(TimelineLayoutTest, AFullListOfLongHoldsCountsPast32Bits) {
    const std::vector<int32_t> holds(TFrameDocument::MaxNames, MaxProjectDuration);
    const TTimelineLayout layout = Laid(holds, TTimelineLayout::MaxZoom);
    // The first factor is widened before multiplying, so the expected width itself is computed in
    // 64 bits.
    const int64_t width = int64_t{TFrameDocument::MaxNames} * MaxProjectDuration * 64;
    EXPECT_EQ(layout.Width(), width);
    EXPECT_EQ(layout.FrameAt(width - 1), TFrameDocument::MaxNames - 1);
    EXPECT_EQ(layout.FrameAt(width / 2), TFrameDocument::MaxNames / 2);
    // The view reaches 1500 pixels past the end, and the range still stops at the last row. Both
    // ends of the range are inclusive.
    const TTimelineRows shown = layout.Visible(width - 100, 1600);
    EXPECT_EQ(shown, (TTimelineRows{TFrameDocument::MaxNames - 1, TFrameDocument::MaxNames - 1}));
}

// A pressed pixel and the row whose right edge it should find, or -1 for none.
struct EdgeCase {
    int64_t x;
    int edge;
};

// GoogleTest finds this overload by argument type and uses it to name a failing case; without it
// the struct would be printed as raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << "x " << c.x;
}

class TimelineEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// Holds {1, 3, 1} at zoom 6: cells 0..5, 6..23, 24..29; edges at 6, 24 and 30. An edge reaches
// 3 pixels, but no more than a third (2 pixels) into a 6-pixel cell.
TEST_P(TimelineEdgeTest, PressNearARightEdgeFindsThatFrame) {
    const TTimelineLayout layout = Laid({1, 3, 1}, 6);
    EXPECT_EQ(layout.EdgeAt(GetParam().x, 3), GetParam().edge) << "x " << GetParam().x;
}

// The edge at 6 is found from 4 to 8: 2 pixels into the narrow cell 0, the full 3 into the wide
// cell 1. The edge at 24 mirrors this, from 21 to 25. Beyond the last edge at 30 no cell limits
// the reach, so 32 still counts and 33 does not.
INSTANTIATE_TEST_SUITE_P(Edges, TimelineEdgeTest,
                         ::testing::Values(EdgeCase{3, -1}, EdgeCase{4, 0}, EdgeCase{5, 0},
                                           EdgeCase{6, 0}, EdgeCase{7, 0}, EdgeCase{8, 0},
                                           EdgeCase{9, -1}, EdgeCase{14, -1}, EdgeCase{21, 1},
                                           EdgeCase{23, 1}, EdgeCase{25, 1}, EdgeCase{26, -1},
                                           EdgeCase{28, 2}, EdgeCase{30, 2}, EdgeCase{32, 2},
                                           EdgeCase{33, -1}, EdgeCase{-1, -1}));

// A third of a one-pixel cell is no whole pixel, so even x = 1, right on a border, finds no edge.
TEST(TimelineLayoutTest, OnePixelCellsHaveNoEdgeToGrabSoAClickSelects) {
    const TTimelineLayout layout = Laid({1, 1, 1, 1}, 1);
    EXPECT_EQ(layout.EdgeAt(1, 3), -1);
    EXPECT_EQ(layout.EdgeAt(2, 3), -1);
    EXPECT_EQ(layout.FrameAt(2), 2);
}

TEST(TimelineLayoutTest, VisibleRangeFollowsTheOffset) {
    const TTimelineLayout layout = Laid({2, 2, 2, 2, 2}, 5); // cells 10 pixels wide
    // The view covers pixels 0 to 9; pixel 10 already belongs to row 1, which is why the range
    // ends at row 0.
    EXPECT_EQ(layout.Visible(0, 10), (TTimelineRows{0, 0}));
    EXPECT_EQ(layout.Visible(5, 10), (TTimelineRows{0, 1}));
    EXPECT_EQ(layout.Visible(35, 100), (TTimelineRows{3, 4}));
    EXPECT_TRUE(layout.Visible(50, 10).Empty());
    EXPECT_TRUE(layout.Visible(0, 0).Empty());
    EXPECT_TRUE(Laid({}, 5).Visible(0, 100).Empty());
}

struct StepCase {
    int32_t rate;
    int zoom;
    int64_t step;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.rate << " fps at zoom " << c.zoom;
}

class TimelineMarkStepTest : public ::testing::TestWithParam<StepCase> {};

// A second takes rate times zoom pixels, and no cells are needed to find the step. At 25 and zoom
// 1, two seconds give 50 pixels. The step is not simply the smallest number of seconds that fits:
// at 12 and zoom 1, 4 seconds would give 48 pixels but 5 is expected, and at 1 and zoom 1 it is 60
// rather than 48.
TEST_P(TimelineMarkStepTest, MarksAreAtLeast48PixelsApart) {
    TTimelineLayout layout;
    layout.SetZoom(GetParam().zoom);
    EXPECT_EQ(layout.MarkStep(GetParam().rate, 48), GetParam().step)
        << GetParam().rate << " fps at zoom " << GetParam().zoom;
}

INSTANTIATE_TEST_SUITE_P(Steps, TimelineMarkStepTest,
                         ::testing::Values(StepCase{8, 8, 1}, StepCase{8, 4, 2}, StepCase{25, 1, 2},
                                           StepCase{24, 2, 1}, StepCase{1, 1, 60},
                                           StepCase{12, 1, 5}, StepCase{1, 64, 1}));

TEST(TimelineLayoutTest, SecondMarksFromTheRateWithinTheViewAndTheCells) {
    const TTimelineLayout layout = Laid(std::vector<int32_t>(40, 1), 4); // 160 pixels, 5 s at 8
    // 8 frames a second at 4 pixels a period: a second is 32 pixels; 48 apart means 2 s.
    EXPECT_EQ(layout.SecondMarks(8, 0, 1000, 48),
              (std::vector<TSecondMark>{{0, 0}, {64, 2}, {128, 4}}));
    // The view covers pixels 65 to 128, so the mark at 64 is just outside and the one at 128 is on
    // its last pixel. Marks keep timeline positions, not positions within the view.
    EXPECT_EQ(layout.SecondMarks(8, 65, 64, 48), (std::vector<TSecondMark>{{128, 4}}));
    // With 30 pixels enough, each second gets a mark, including the one at 160, the right end of
    // the last cell.
    EXPECT_EQ(layout.SecondMarks(8, 0, 1000, 30),
              (std::vector<TSecondMark>{{0, 0}, {32, 1}, {64, 2}, {96, 3}, {128, 4}, {160, 5}}));
}

// What a document's edits leave to draw again.
class TimelineApplyTest : public ::testing::Test, public TDocumentObserver {
protected:
    // The observer is added last, so loading leaves nothing in dirty and the layout already
    // matches the document when the first event arrives.
    TimelineApplyTest() {
        Load(doc, {1, 2, 3, 4, 5, 6});
        layout.SetZoom(2);
        layout.Reset(doc);
        doc.AddObserver(this);
    }
    ~TimelineApplyTest() override { doc.RemoveObserver(this); }
    // Empty results are dropped, so an empty list means that nothing needs drawing again.
    void DocumentChanged(const TDocumentEvent& e) override {
        const TTimelineDirty d = layout.Apply(doc, e);
        if (!d.Empty()) {
            dirty.push_back(d);
        }
    }
    // The layout is what a fresh one over the document would be.
    void ExpectFresh() {
        // The loop runs one past the last row, so the end of the last cell is compared too. A
        // failed ASSERT_EQ leaves only this helper, not the calling test.
        TTimelineLayout fresh;
        fresh.SetZoom(layout.Zoom());
        fresh.Reset(doc);
        ASSERT_EQ(layout.Count(), fresh.Count());
        for (int r = 0; r <= fresh.Count(); ++r) {
            EXPECT_EQ(layout.StartPeriod(r), fresh.StartPeriod(r)) << "row " << r;
        }
    }
    TFrameDocument doc;
    TTimelineLayout layout;
    // Entries pile up in event order until a test clears them. Each holds the first pixel, the
    // pixel after the last, and a flag that the tests expect after a rate change or a load.
    std::vector<TTimelineDirty> dirty;
};

TEST_F(TimelineApplyTest, AChangedHoldRepaintsFromItsCellOn) {
    doc.SetDuration(3, 10); // cells 0..2 are 12 pixels; 3 starts at 12
    EXPECT_EQ(dirty, (std::vector<TTimelineDirty>{{12, TTimelineDirty::End, false}}));
    EXPECT_EQ(layout.Hold(3), 10);
    ExpectFresh();
    dirty.clear();
    doc.Undo();
    EXPECT_EQ(dirty, (std::vector<TTimelineDirty>{{12, TTimelineDirty::End, false}}));
    EXPECT_EQ(layout.Hold(3), 4);
}

TEST_F(TimelineApplyTest, ChangedNamesRepaintOnlyTheirCells) {
    // Rows 0 to 4 take 15 periods, 30 pixels at zoom 2; row 5 starts at 30 and is left alone.
    doc.Move({4}, 0); // the names and durations of rows 0..4 now stand elsewhere
    ASSERT_FALSE(dirty.empty());
    EXPECT_EQ(dirty.front(), (TTimelineDirty{0, 30, false})) << "names: rows 0..4 only";
    ExpectFresh();
}

TEST_F(TimelineApplyTest, SortRepaintsTheRowsWhoseNamesMoved) {
    TProject p;
    for (const char* n : {"a", "c", "b", "d"}) {
        p.Frames.push_back({n, 2});
    }
    doc.Load(p);
    // The observer is attached, so the load above was recorded as well and must go before the sort
    // is checked.
    dirty.clear();
    doc.SortNames();
    // Rows 1 and 2 swap names; their holds stay by position.
    EXPECT_EQ(dirty, (std::vector<TTimelineDirty>{{4, 12, false}}));
}

TEST_F(TimelineApplyTest, RemovedAndAddedNamesRepaintFromTheirRowOn) {
    // Names go but durations stay by position: the five remaining cells keep holds 1 to 5, and the
    // 6 is left over for the name appended below.
    doc.Remove({2}, "Delete");
    // Row 2 onward show other names, and the last cell is gone: from x = 6 on.
    ASSERT_FALSE(dirty.empty());
    EXPECT_EQ(dirty.front(), (TTimelineDirty{6, TTimelineDirty::End, false}));
    EXPECT_EQ(layout.Count(), 5);
    ExpectFresh();
    dirty.clear();
    doc.Append({"new.bmp"}, "Drop", TDurationRule::OnePerName);
    ASSERT_FALSE(dirty.empty());
    // The new frame takes the leftover hold at its position, after the cells already there.
    EXPECT_EQ(dirty.front().From, 2 * (1 + 2 + 3 + 4 + 5));
    ExpectFresh();
}

TEST_F(TimelineApplyTest, LeftoverDurationsAndOtherFieldsRepaintNothing) {
    doc.Remove({5}, "Delete");
    dirty.clear();
    doc.SetDuration(5, 99); // a leftover: no cell shows it
    doc.SetOutputFile("/tmp/out.avi");
    EXPECT_TRUE(dirty.empty());
    // The cells are measured in periods, so a new rate moves none of them and the pixel range is
    // empty; the flag alone keeps this entry from counting as empty.
    doc.SetRate(24);
    EXPECT_EQ(dirty, (std::vector<TTimelineDirty>{{0, 0, true}}));
}

TEST_F(TimelineApplyTest, ClearAndLoadLayEverythingAnew) {
    doc.Clear();
    EXPECT_EQ(layout.Count(), 0);
    EXPECT_EQ(layout.Width(), 0);
    Load(doc, {7, 7});
    // The list was not cleared after the document was, so only its last entry is sure to belong to
    // the load.
    EXPECT_EQ(dirty.back(), (TTimelineDirty{0, TTimelineDirty::End, true}));
    ExpectFresh();
}

} // namespace
