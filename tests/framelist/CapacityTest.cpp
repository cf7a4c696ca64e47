// The list's capacity: 16368 names, as many as the durations can hold. One more is refused
// with "Unable to insert a line", keeping what was added and the fill rule.
#include "FrameListFixture.h"
#include "display/ListBox.h"

namespace {

constexpr int Capacity = 16368;

TNames Numbered(int Count, const std::string& Prefix = "n") {
    TNames names;
    for (int i = 0; i < Count; ++i) {
        names.push_back(Prefix + std::to_string(i));
    }
    return names;
}

TEST_F(FrameListTest, PasteFillsToCapacityThenRefusesOneMore) {
    wnd.FrameClipboard = Numbered(Capacity);
    Run(&TAVIListWnd::PasteAfterLastItem);
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
    EXPECT_TRUE(dialogs.shown.empty());

    wnd.FrameClipboard = {"one more"};
    Run(&TAVIListWnd::PasteAtSelected);
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(wnd.Listbox1->Item(Capacity - 1), "n16367");
    EXPECT_EQ(dialogs.Texts(), (TNames{"Unable to insert a line"}));
}

// Inserting goes from the buffer's last name to its first: those that fit stay, with the fill
// rule applied after the refusal.
TEST_F(FrameListTest, PasteStoppedPartWayKeepsWhatFitAndFills) {
    SetUpList(Numbered(Capacity - 2), {}, {0});
    wnd.FrameClipboard = {"X", "Y", "Z"};
    Run(&TAVIListWnd::PasteAtSelected);
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(wnd.Listbox1->Item(0), "Y");
    EXPECT_EQ(wnd.Listbox1->Item(1), "Z");
    EXPECT_EQ(wnd.Listbox1->Item(2), "n0");
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
    EXPECT_EQ(dialogs.Texts(), (TNames{"Unable to insert a line"}));
}

TEST_F(FrameListTest, DropStoppedByAFullList) {
    const TNames names = Numbered(Capacity - 1);
    SetUpList(names, TInts(names.size(), 3));
    const std::string a = MakeBitmap("a.bmp");
    const std::string b = MakeBitmap("b.bmp");
    ASSERT_TRUE(Drop({a, b}));
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(wnd.Listbox1->Item(Capacity - 1), a);
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
    EXPECT_EQ(wnd.FlipDurations[Capacity - 1], 1);
    EXPECT_EQ(dialogs.Texts(), (TNames{"Unable to insert a line"}));
}

// Durations full of leftovers: the dropped frame takes the leftover at its position, and the
// drop goes on without a failure.
TEST_F(FrameListTest, DropOntoFullLeftoverDurations) {
    SetUpList({}, TInts(Capacity, 5));
    const std::string a = MakeBitmap("a.bmp");
    const std::string b = MakeBitmap("b.bmp");
    ASSERT_TRUE(Drop({a, b}));
    EXPECT_EQ(Names(), (TNames{a, b}));
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
    EXPECT_EQ(wnd.FlipDurations[0], 5);
    EXPECT_EQ(wnd.FlipDurations[1], 5);
    EXPECT_TRUE(dialogs.shown.empty());
}

} // namespace
