// The Edit menu through the real window: starting names, durations, selection and buffer
// against the resulting ones, for one command or a short sequence of them.
#include <ostream>

#include "FrameListFixture.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"

namespace {

// One row of the table below. Rows are filled by position, so the order of the fields matters: the
// state before, the commands, then the state expected after them. Durations are compared on their
// own and need not match the names in number: DeleteOnlyFirst ends with two names and three
// durations.
struct EditCase {
    const char* Name;
    TNames StartNames;
    TInts StartDurations;
    TInts StartSelected;
    TNames StartBuffer;
    std::vector<TMenuCommand> Commands;
    TNames Names;
    TInts Durations;
    TInts Selected;
    TNames Buffer;
};

// GoogleTest finds this by argument lookup and prints the case by name in a failure message
// instead of dumping its bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.Name;
}

// Pointers to members of the window class, so the static table can name menu items before a window
// exists. Run binds them to the fixture's own window.
const TMenuCommand Cut = &TAVIListWnd::CutSelected;
const TMenuCommand Copy = &TAVIListWnd::CopySelected;
const TMenuCommand Paste = &TAVIListWnd::PasteAtSelected;
const TMenuCommand Delete = &TAVIListWnd::RemoveSelected;
const TMenuCommand PasteFirst = &TAVIListWnd::Pasteat1;
const TMenuCommand PasteLast = &TAVIListWnd::PasteAfterLastItem;
const TMenuCommand Sort = &TAVIListWnd::SortList1;
const TMenuCommand Clear = &TAVIListWnd::ClearfileList;

const TNames AE = {"A", "B", "C", "D", "E"};
const TInts D5 = {10, 20, 30, 40, 50};

// Removing names leaves the durations alone. In DeleteExample rows 1 and 3 go, A, C, E stay, and
// row 2 ends up selected. Paste inserts before the first selected row, or appends when that row is
// the last or nothing is selected. Missing durations are added at the end as 1: in
// PasteAtSelection two names go in at row 1, the selection moves from 1, 3 to 3, 5, and 1, 1
// follows 50. PasteTakesLeftovers adds none, as three durations already cover three names.
// SortPrefixFirst puts a_ before ab, the order that lower-case letters give.
const EditCase Cases[] = {
    // Delete
    {"DeleteExample", AE, D5, {1, 3}, {}, {Delete}, {"A", "C", "E"}, D5, {2}, {}},
    {"DeleteOnlyFirst",
     {"A", "B", "C"},
     {1, 2, 3},
     {0},
     {},
     {Delete},
     {"B", "C"},
     {1, 2, 3},
     {},
     {}},
    {"DeleteMiddle",
     {"A", "B", "C", "D"},
     {1, 2, 3, 4},
     {1},
     {},
     {Delete},
     {"A", "C", "D"},
     {1, 2, 3, 4},
     {1},
     {}},
    {"DeleteLast", {"A", "B", "C"}, {1, 2, 3}, {2}, {}, {Delete}, {"A", "B"}, {1, 2, 3}, {1}, {}},
    {"DeleteAll", {"A", "B"}, {1, 2}, {0, 1}, {}, {Delete}, {}, {1, 2}, {}, {}},
    {"DeleteNoSelection", {"A", "B"}, {1, 2}, {}, {"X"}, {Delete}, {"A", "B"}, {1, 2}, {}, {"X"}},
    // Copy and Cut
    {"Copy", AE, D5, {1, 3}, {"X"}, {Copy}, AE, D5, {1, 3}, {"B", "D"}},
    {"CopyNoneSelected", {"A", "B"}, {1, 2}, {}, {"X"}, {Copy}, {"A", "B"}, {1, 2}, {}, {}},
    {"CopyNoneSelectedThenPaste",
     {"A", "B"},
     {1, 2},
     {},
     {"X"},
     {Copy, Paste},
     {"A", "B"},
     {1, 2},
     {},
     {}},
    {"CopyEmptyList", {}, {}, {}, {"X"}, {Copy}, {}, {}, {}, {"X"}},
    {"CutEmptyList", {}, {7}, {}, {"X"}, {Cut}, {}, {7}, {}, {"X"}},
    {"Cut", AE, D5, {1, 3}, {"X"}, {Cut}, {"A", "C", "E"}, D5, {2}, {"B", "D"}},
    // Paste at the selection
    {"PasteAtSelection",
     AE,
     D5,
     {1, 3},
     {"X", "Y"},
     {Paste},
     {"A", "X", "Y", "B", "C", "D", "E"},
     {10, 20, 30, 40, 50, 1, 1},
     {3, 5},
     {"X", "Y"}},
    {"PasteAtFirstSelected",
     {"A", "B", "C"},
     {1, 2, 3},
     {0, 2},
     {"X"},
     {Paste},
     {"X", "A", "B", "C"},
     {1, 2, 3, 1},
     {1, 3},
     {"X"}},
    {"PasteLastSelected",
     {"A", "B", "C"},
     {1, 2, 3},
     {2},
     {"X", "Y"},
     {Paste},
     {"A", "B", "C", "X", "Y"},
     {1, 2, 3, 1, 1},
     {2},
     {"X", "Y"}},
    {"PasteNoSelection",
     {"A", "B"},
     {5, 7},
     {},
     {"X", "Y"},
     {Paste},
     {"A", "B", "X", "Y"},
     {5, 7, 1, 1},
     {},
     {"X", "Y"}},
    {"PasteIntoEmpty", {}, {}, {}, {"X", "Y"}, {Paste}, {"X", "Y"}, {1, 1}, {}, {"X", "Y"}},
    {"PasteEmptyBuffer", {"A"}, {3}, {0}, {}, {Paste}, {"A"}, {3}, {0}, {}},
    {"PasteTakesLeftovers",
     {"A"},
     {5, 6, 7},
     {},
     {"X", "Y"},
     {Paste},
     {"A", "X", "Y"},
     {5, 6, 7},
     {},
     {"X", "Y"}},
    // Paste End of List and Paste At Beginning
    {"PasteEndIntoEmpty", {}, {}, {}, {"X", "Y"}, {PasteLast}, {"X", "Y"}, {1, 1}, {}, {"X", "Y"}},
    {"PasteEndKeepsSelection",
     {"A", "B"},
     {1, 2},
     {0},
     {"X"},
     {PasteLast},
     {"A", "B", "X"},
     {1, 2, 1},
     {0},
     {"X"}},
    {"PasteEndEmptyBuffer", {"A"}, {1}, {}, {}, {PasteLast}, {"A"}, {1}, {}, {}},
    {"PasteBeginning",
     {"A", "B"},
     {1, 2},
     {1},
     {"X", "Y"},
     {PasteFirst},
     {"X", "Y", "A", "B"},
     {1, 2, 1, 1},
     {3},
     {"X", "Y"}},
    {"PasteBeginningIntoEmpty",
     {},
     {},
     {},
     {"X", "Y"},
     {PasteFirst},
     {"X", "Y"},
     {1, 1},
     {},
     {"X", "Y"}},
    // Cut then Paste moves names, not durations.
    {"CutThenPaste",
     {"A", "B", "C", "D"},
     {10, 20, 30, 40},
     {0},
     {},
     {Cut, Paste},
     {"B", "C", "D", "A"},
     {10, 20, 30, 40},
     {},
     {"A"}},
    {"CutThenPasteAtSelection",
     {"A", "B", "C", "D"},
     {10, 20, 30, 40},
     {3},
     {},
     {Cut, Paste},
     {"A", "B", "C", "D"},
     {10, 20, 30, 40},
     {2},
     {"D"}},
    // Sort
    {"Sort",
     {"b.bmp", "A.bmp", "C.bmp"},
     {1, 2, 3},
     {0, 2},
     {},
     {Sort},
     {"A.bmp", "b.bmp", "C.bmp"},
     {1, 2, 3},
     {},
     {}},
    {"SortEqualNamesKeepOrder",
     {"b", "B", "a", "A"},
     {1, 2, 3, 4},
     {},
     {},
     {Sort},
     {"a", "A", "b", "B"},
     {1, 2, 3, 4},
     {},
     {}},
    {"SortEqualNamesKeepOrderReversed",
     {"B", "b", "A", "a"},
     {1, 2, 3, 4},
     {},
     {},
     {Sort},
     {"A", "a", "B", "b"},
     {1, 2, 3, 4},
     {},
     {}},
    {"SortPrefixFirst",
     {"/f/ab", "/f/A", "/f/a_", "/f/AB"},
     {},
     {},
     {},
     {Sort},
     {"/f/A", "/f/a_", "/f/ab", "/f/AB"},
     {},
     {},
     {}},
    {"SortEmpty", {}, {4}, {}, {}, {Sort}, {}, {4}, {}, {}},
    // Clear File List
    {"Clear", {"A", "B"}, {5, 7, 9}, {1}, {"X"}, {Clear}, {}, {}, {}, {"X"}},
    {"ClearThenPaste",
     {"A", "B"},
     {5, 7},
     {},
     {"X", "Y"},
     {Clear, PasteLast},
     {"X", "Y"},
     {1, 1},
     {},
     {"X", "Y"}},
};

// Joins the window fixture to the table, so each case starts with a window and buffer of its own.
class EditCommandTest : public FrameListTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditCommandTest, Result) {
    const EditCase& c = GetParam();
    SetUpList(c.StartNames, c.StartDurations, c.StartSelected);
    // SetUpList does not touch the buffer, so it is put straight into the window.
    wnd.FrameClipboard = c.StartBuffer;
    // Taken after the list is set up, so the comparison at the end covers the commands alone.
    const QString spinBefore = wnd.FlipSpin->Text();
    // The commands share one window, and a later one works on what the earlier one left. In
    // CutThenPaste the cut of row 0 leaves nothing selected, so the paste appends A after D.
    for (TMenuCommand command : c.Commands) {
        Run(command);
    }
    EXPECT_EQ(Names(), c.Names);
    EXPECT_EQ(Durations(), c.Durations);
    EXPECT_EQ(SelectedRows(), c.Selected);
    EXPECT_EQ(wnd.FrameClipboard, c.Buffer);
    // SetUpList sets the counter to zero as its last step, so a click counted here comes from a
    // command.
    EXPECT_EQ(clicks, 0) << "selecting from a command raises no click event";
    EXPECT_EQ(wnd.FlipSpin->Text(), spinBefore);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The case names become part of the test names, so they must be unique and hold just letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Edit, EditCommandTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Enough names that compare equal for a sort that is not stable to mix them up.
TEST_F(FrameListTest, SortIsStableOverManyEqualNames) {
    // Four spellings that differ in case alone and so compare equal in the sort.
    const TNames spellings = {"f.bmp", "F.BMP", "f.BMP", "F.bmp"};
    TNames names;
    for (int i = 0; i < 60; ++i) {
        // The index runs 0, 3, 2, 1 and repeats, so neighbours differ in spelling and a swapped
        // pair shows in the result.
        names.push_back(spellings[static_cast<size_t>(i * 7 % 4)]);
    }
    // Added last but sorted first, so a sort that did nothing would fail the test too.
    names.push_back("e.bmp");
    SetUpList(names, {});
    Run(&TAVIListWnd::SortList1);
    TNames expected = {"e.bmp"};
    // The end is one short to leave out e.bmp, which already stands in front. The sixty equal
    // names must follow in the order they were added.
    expected.insert(expected.end(), names.begin(), names.end() - 1);
    EXPECT_EQ(Names(), expected);
}

// The sort rebuilds the list: nothing is current afterwards.
TEST_F(FrameListTest, SortLeavesNoCurrentItem) {
    // Row 1 is made both current and selected, so the checks below have something to see cleared.
    SetUpList({"c", "b", "a"}, {1, 2, 3}, {1}, 1);
    Run(&TAVIListWnd::SortList1);
    EXPECT_EQ(wnd.Listbox1->ItemIndex(), -1);
    EXPECT_EQ(wnd.Listbox1->SelCount(), 0);
}

} // namespace
