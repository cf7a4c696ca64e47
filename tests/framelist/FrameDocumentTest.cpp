// The frame document's edits: what each does to the names and the durations by position, that
// Undo puts back exactly the state before and Redo the state after, what the observers are
// told, the capacity refusal, and the history's steps, merging and saved state.
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

#include "DocumentSupport.h"
#include "common/Exceptions.h"
#include "framelist/DocumentCommands.h"
#include "framelist/FrameDocument.h"

namespace {

using TStrings = std::vector<std::string>;

// One edit with the state it starts from and the state it must leave. Names and durations are two
// lists matched by position, and the durations may run longer than the names. After has to differ
// from Before, because an edit that changes nothing records no step and the test then stops at its
// CanUndo check.
struct TEditCase {
    const char* Name;
    TDocState Before;
    std::function<void(TFrameDocument&)> Edit;
    TDocState After;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of TEditCase. It
// makes a failure show the case's name instead of the raw bytes of the struct.
void PrintTo(const TEditCase& c, std::ostream* os) {
    *os << c.Name;
}

class DocumentEditTest : public testing::TestWithParam<TEditCase> {};

// Undo is compared with Before, not merely with some earlier state, so a step must restore both
// lists in full, leftover durations included. The check after Seed keeps a faulty starting state
// from being blamed on the edit.
TEST_P(DocumentEditTest, DoesUndoesAndRedoes) {
    const TEditCase& c = GetParam();
    TFrameDocument d;
    Seed(d, c.Before);
    ASSERT_EQ(StateOf(d), c.Before);
    c.Edit(d);
    EXPECT_EQ(StateOf(d), c.After);
    ASSERT_TRUE(d.CanUndo());
    d.Undo();
    EXPECT_EQ(StateOf(d), c.Before);
    ASSERT_TRUE(d.CanRedo());
    d.Redo();
    EXPECT_EQ(StateOf(d), c.After);
    // Back and forth once more: a step must hold what it needs after a round.
    d.Undo();
    d.Redo();
    EXPECT_EQ(StateOf(d), c.After);
}

// Five names and five durations, so there are no leftovers at the start. The durations are all
// different, which shows whether a value stayed at its position or travelled with its name.
const TStrings ABCDE{"A", "B", "C", "D", "E"};
const std::vector<int32_t> Tens{10, 20, 30, 40, 50};

// The cases turn on how durations follow an edit. The default rule adds ones at the end only until
// there are as many durations as names. OnePerName adds one for each new name even when leftovers
// exist: in the drop case, F lands on the leftover 40 at row 3 and the 1 goes to the end as a new
// leftover. Move is the edit here that carries durations along with names.
INSTANTIATE_TEST_SUITE_P(
    Edits, DocumentEditTest,
    testing::Values(
        TEditCase{"DeleteKeepsDurations",
                  {ABCDE, Tens},
                  [](TFrameDocument& d) {
                      // The rows are given out of order, and B and D still go. No duration is
                      // removed, so C now reads 20, E reads 30, and 40 and 50 are left over.
                      d.Remove({3, 1}, "Delete");
                  },
                  {{"A", "C", "E"}, Tens}},
        TEditCase{"DropTakesLeftoverAndAppendsOne",
                  {{"A", "C", "E"}, Tens},
                  [](TFrameDocument& d) { d.Append({"F"}, "Drop", TDurationRule::OnePerName); },
                  {{"A", "C", "E", "F"}, {10, 20, 30, 40, 50, 1}}},
        TEditCase{"PasteInsideFills",
                  {ABCDE, Tens},
                  [](TFrameDocument& d) {
                      // X and Y take over the 20 and 30 at their positions, and B moves on to 40.
                      // Seven names against five durations then call for two ones, added at the
                      // end and not at the place of the insertion.
                      d.Insert(1, {"X", "Y"}, "Paste");
                  },
                  {{"A", "X", "Y", "B", "C", "D", "E"}, {10, 20, 30, 40, 50, 1, 1}}},
        TEditCase{"PasteAtBeginning",
                  {{"A", "B"}, {5, 6}},
                  [](TFrameDocument& d) {
                      // The new names take 5 and 6 from A and B, which slide onto the two added
                      // ones.
                      d.Insert(0, {"X", "Y"}, "Paste At Beginning");
                  },
                  {{"X", "Y", "A", "B"}, {5, 6, 1, 1}}},
        TEditCase{"PasteAtEndTakesLeftovers",
                  {{"A"}, {5, 6, 7}},
                  [](TFrameDocument& d) { d.Append({"X"}, "Paste End of List"); },
                  {{"A", "X"}, {5, 6, 7}}},
        TEditCase{"SortMovesNamesOnly",
                  {{"b.bmp", "A.bmp", "C.bmp"}, {1, 2, 3}},
                  [](TFrameDocument& d) { d.SortNames(); },
                  {{"A.bmp", "b.bmp", "C.bmp"}, {1, 2, 3}}},
        TEditCase{"SortIsStableAndBytewise",
                  {{"b", "a", "B", "A", "_", "1"}, {1, 2, 3, 4, 5, 6}},
                  [](TFrameDocument& d) { d.SortNames(); },
                  {{"1", "_", "a", "A", "b", "B"}, {1, 2, 3, 4, 5, 6}}},
        TEditCase{"MoveDownCarriesDurations",
                  {{"A", "B", "C", "D"}, {1, 2, 3, 4, 9}},
                  [](TFrameDocument& d) { EXPECT_EQ(d.Move({0}, 3), 2); },
                  {{"B", "C", "A", "D"}, {2, 3, 1, 4, 9}}},
        TEditCase{"MoveScatteredUp",
                  {ABCDE, Tens},
                  [](TFrameDocument& d) {
                      // Rows that lie apart are gathered into one block in their old order. The
                      // result of Move is the row where that block begins.
                      EXPECT_EQ(d.Move({1, 3}, 0), 0);
                  },
                  {{"B", "D", "A", "C", "E"}, {20, 40, 10, 30, 50}}},
        TEditCase{"MoveToTheEnd",
                  {ABCDE, Tens},
                  [](TFrameDocument& d) {
                      // The target is a gap counted before the rows are taken out. Both moved rows
                      // lie above gap 5, so the block begins at 5 - 2 = 3.
                      EXPECT_EQ(d.Move({0, 2}, 5), 3);
                  },
                  {{"B", "D", "E", "A", "C"}, {20, 40, 50, 10, 30}}},
        TEditCase{"ClearEmptiesLeftoversToo",
                  {{"A"}, {5, 6}},
                  [](TFrameDocument& d) { d.Clear(); },
                  {{}, {}}},
        TEditCase{"SetDurationOfOneRow",
                  {{"A", "B", "C"}, {1, 1, 1}},
                  [](TFrameDocument& d) { d.SetDuration(2, 8); },
                  {{"A", "B", "C"}, {1, 1, 8}}},
        TEditCase{"SetLeftoverDuration",
                  {{"A"}, {1, 1}},
                  [](TFrameDocument& d) { d.SetDuration(1, 4); },
                  {{"A"}, {1, 4}}},
        TEditCase{"GivenDurationsReplaceLeftovers",
                  {{"A"}, {5, 6, 7}},
                  [](TFrameDocument& d) {
                      // The given durations are written from the first new row on. A keeps its 5,
                      // the leftovers 6 and 7 are overwritten by 3 and 4, and 9 is added past the
                      // old end. Undo therefore has to bring back 6 and 7 as well as drop the 9.
                      d.Append({"X", "Y", "Z"}, "Import", TDurationRule::Given, {3, 4, 9});
                  },
                  {{"A", "X", "Y", "Z"}, {5, 3, 4, 9}}},
        TEditCase{"GroupIsOneStep",
                  {{"A", "B"}, {5, 6}},
                  [](TFrameDocument& d) {
                      // The group ends when this object goes out of scope at the end of the
                      // lambda, so the single Undo of the test must take back both edits. The
                      // inner captions can be empty because the group has its own.
                      TDocumentGroup group(d, "Open File List");
                      // Taking out both names leaves 5 and 6 behind, so the three names that
                      // follow need just one added duration.
                      d.Remove({0, 1}, "");
                      d.Append({"X", "Y", "Z"}, "");
                  },
                  {{"X", "Y", "Z"}, {5, 6, 1}}}),
    [](const testing::TestParamInfo<TEditCase>& info) { return info.param.Name; });

// The same reordering of names gives different durations. Cutting A leaves 10, 20, 30 in place, so
// the pasted A picks up the leftover 30. Dragging A to the end takes its 10 along and gives 20,
// 30, 10.
TEST(DocumentPositionsTest, CutAndPasteMoveNamesButDragCarriesDurations) {
    const TDocState start{{"A", "B", "C"}, {10, 20, 30}};
    TFrameDocument cut;
    Seed(cut, start);
    cut.Remove({0}, "Cut");
    cut.Append({"A"}, "Paste End of List");
    EXPECT_EQ(StateOf(cut), (TDocState{{"B", "C", "A"}, {10, 20, 30}}));

    TFrameDocument drag;
    Seed(drag, start);
    drag.Move({0}, 3);
    EXPECT_EQ(StateOf(drag), (TDocState{{"B", "C", "A"}, {20, 30, 10}}));
}

TEST(DocumentPositionsTest, PasteAfterClearTakesOnes) {
    TFrameDocument d;
    Seed(d, {{"A", "B"}, {7, 8, 9}});
    // Clear drops the leftover 9 together with the other durations. If it left them behind as
    // Remove does, X and Y would take 7 and 8.
    d.Clear();
    d.Insert(0, {"X", "Y"}, "Paste");
    EXPECT_EQ(StateOf(d), (TDocState{{"X", "Y"}, {1, 1}}));
}

// Edits with nothing to act on record no step, and leave the steps that can be redone.
TEST(DocumentHistoryTest, EditsThatChangeNothingRecordNothing) {
    // The step that is undone here stays in the history as one to redo. An edit that wrongly
    // recorded a step would drop it, so CanRedo reveals the mistake even where the number of steps
    // stays the same.
    TFrameDocument d;
    Seed(d, {{"A", "B"}, {1, 2}});
    d.Append({"C"}, "Paste");
    d.Undo();
    ASSERT_TRUE(d.CanRedo());
    // Besides empty lists, these cover rows outside the list, which Remove ignores, names already
    // in order, moves that end where they began, and a duration set to the value it has. In the
    // last two moves, gap 1 is the place of row 1 and gap 2 is the end of the two-name list.
    const std::vector<std::function<void()>> nothing{
        [&] { d.Remove({}, "Delete"); }, [&] { d.Remove({7, -1}, "Delete"); },
        [&] { d.Append({}, "Paste"); },  [&] { d.Insert(1, {}, "Paste"); },
        [&] { d.SortNames(); },          [&] { d.Move({1}, 1); },
        [&] { d.Move({0, 1}, 2); },      [&] { d.SetDuration(0, 1); },
    };
    for (const auto& edit : nothing) {
        edit();
        // Steps also counts what has been undone and can still be redone, hence 1 although there
        // is nothing done before this point.
        EXPECT_EQ(d.History().Steps(), 1u);
        EXPECT_TRUE(d.CanRedo());
    }
    TFrameDocument empty;
    empty.Clear();
    EXPECT_FALSE(empty.CanUndo());

    // Moved among entries just like it: the list reads the same, so there is nothing to undo.
    TFrameDocument twins;
    Seed(twins, {{"x", "x", "y"}, {1, 1, 2}});
    twins.Move({0}, 2);
    EXPECT_FALSE(twins.CanUndo());
    // Once the two x rows differ in duration, the same move changes something: 1 and 5 trade
    // places and a step is recorded.
    twins.SetDuration(1, 5);
    twins.Move({0}, 2);
    EXPECT_EQ(StateOf(twins), (TDocState{{"x", "x", "y"}, {5, 1, 2}}));
}

// Successive durations for one row merge into a single step that keeps the value from before the
// first of them. Undo thus goes from 250 straight to 1 and not by way of 25 and 2.
TEST(DocumentHistoryTest, DurationsTypedIntoOneRowAreOneStep) {
    TFrameDocument d;
    Seed(d, {{"A", "B"}, {1, 1}});
    d.SetDuration(0, 2);
    d.SetDuration(0, 25);
    d.SetDuration(0, 250);
    EXPECT_EQ(d.History().Steps(), 1u);
    EXPECT_EQ(d.History().UndoCaption(), "Duration");
    d.SetDuration(1, 3); // another row: a step of its own
    EXPECT_EQ(d.History().Steps(), 2u);
    d.Undo();
    d.Undo();
    EXPECT_EQ(StateOf(d), (TDocState{{"A", "B"}, {1, 1}}));

    // This edit drops the two steps just undone, so the count starts again at one. EndMerge then
    // closes that step, and the next duration for the same row becomes a second one.
    d.SetDuration(0, 5);
    d.EndMerge();
    d.SetDuration(0, 6);
    EXPECT_EQ(d.History().Steps(), 2u);

    // Typed back to where it started: no step is left to undo.
    TFrameDocument back;
    // When merging brings the value back to 4, the step itself is removed, which also makes the
    // document count as saved again.
    Seed(back, {{"A"}, {4}});
    back.SetDuration(0, 40);
    back.SetDuration(0, 4);
    EXPECT_FALSE(back.CanUndo());
    EXPECT_TRUE(back.IsClean());
}

TEST(DocumentHistoryTest, CaptionsAndTheSavedState) {
    TFrameDocument d;
    EXPECT_TRUE(d.IsClean());
    EXPECT_EQ(d.History().UndoCaption(), "");
    d.Append({"A", "B"}, "Drop", TDurationRule::OnePerName);
    d.SortNames();
    EXPECT_EQ(d.History().UndoCaption(), "Drop"); // already sorted: no step
    d.Remove({0}, "Cut");
    EXPECT_FALSE(d.IsClean());
    // The saved state is a place in the history. Undo moves away from it and Redo returns to it,
    // with no new call of MarkClean.
    d.MarkClean();
    EXPECT_TRUE(d.IsClean());
    d.Undo();
    EXPECT_EQ(d.History().RedoCaption(), "Cut");
    EXPECT_EQ(d.History().UndoCaption(), "Drop");
    EXPECT_FALSE(d.IsClean());
    d.Redo();
    EXPECT_TRUE(d.IsClean());
    d.Undo();
    d.Clear(); // drops the Cut that led to the saved state
    d.Undo();  // back where Cut started, but the saved state is gone
    EXPECT_FALSE(d.IsClean());
}

TEST(DocumentHistoryTest, TheOldestStepsGoPastTheLimit) {
    TFrameDocument d;
    // Appends do not merge even though they share a caption, so this makes 105 steps. The history
    // keeps the newest 100, and undoing all of them leaves n0 to n4.
    for (int i = 0; i < 105; ++i) {
        d.Append({"n" + std::to_string(i)}, "Drop", TDurationRule::OnePerName);
    }
    EXPECT_EQ(d.History().Steps(), 100u);
    while (d.CanUndo()) {
        d.Undo();
    }
    EXPECT_EQ(d.Count(), 5); // the first five cannot be taken back
}

// A step taken back and then followed by another edit cannot be redone; a step larger than
// the history's byte limit still stays, so the latest edit can always be undone.
TEST(DocumentHistoryTest, ANewEditDropsWhatWasUndoneAndTheLatestStepStays) {
    TFrameDocument d;
    d.Append({"a"}, "Paste");
    d.Append({"b"}, "Paste");
    d.Undo();
    // The list holds only "a" after the Undo. Removing it replaces the undone paste of "b", which
    // leaves two steps: the first paste and this removal.
    d.Remove({0}, "Delete");
    EXPECT_FALSE(d.CanRedo());
    EXPECT_EQ(d.History().UndoCaption(), "Delete");
    EXPECT_EQ(d.History().Steps(), 2u);

    // A history of its own with room for 10 steps and 100000 bytes. The steps below are run on the
    // document directly and pushed here, so the document's own history plays no part.
    TDocumentHistory small(10, 100000);
    TFrameDocument big;
    for (int i = 0; i < 15; ++i) {
        // Push takes over a step that has already been carried out, so Redo comes first. It also
        // makes Count grow, which puts the next name at the new end. Of the captions 0 to 14, the
        // last ten remain.
        auto step = InsertStep(big, big.Count(), {"n"}, TDurationRule::Fill, {});
        step->Caption = std::to_string(i);
        step->Redo(big);
        small.Push(std::move(step));
    }
    EXPECT_EQ(small.Steps(), 10u);
    EXPECT_EQ(small.UndoCaption(), "14");
    // A removal holds what it removed: 200 kB of names, twice the limit.
    big.PutNames(0, std::vector<std::string>(100, std::string(2000, 'x')));
    // Rows 0 to 99 are exactly the long names just put in at the top.
    std::vector<int> rows(100);
    std::iota(rows.begin(), rows.end(), 0);
    // The step is given row numbers only and learns the names when Redo removes them. Redo must
    // therefore run before Push for the step to have its full size when it is added.
    auto removal = RemoveStep(rows);
    removal->Caption = "Open File List";
    removal->Redo(big);
    small.Push(std::move(removal));
    // The byte limit pushes out the older steps, but not the one just added.
    EXPECT_EQ(small.Steps(), 1u);
    EXPECT_EQ(small.UndoCaption(), "Open File List");
}

// What a start opened is where the work starts: nothing to undo or redo, and saved.
TEST(DocumentHistoryTest, ForgettingTheHistoryLeavesTheStateAsTheSavedOne) {
    TFrameDocument d;
    TEventLog log(d);
    d.Append({"a", "b"}, "Drop", TDurationRule::OnePerName);
    d.Append({"c"}, "Drop", TDurationRule::OnePerName);
    // This leaves one step to undo and one to redo, so the test shows that both kinds are
    // forgotten.
    d.Undo();
    // Empties the log of the events so far. The history events are a running count, so the number
    // is noted and compared with what ForgetHistory adds.
    log.Take();
    const int told = log.historyEvents;
    d.ForgetHistory();
    EXPECT_FALSE(d.CanUndo());
    EXPECT_FALSE(d.CanRedo());
    EXPECT_TRUE(d.IsClean());
    EXPECT_EQ(StateOf(d), (TDocState{{"a", "b"}, {1, 1}}));
    EXPECT_TRUE(log.Take().empty()) << "no row changes";
    EXPECT_EQ(log.historyEvents, told + 1);
}

// Names put in by the primitives, without durations: the next fill, even of no names, gives
// each a duration, as one step that can be taken back.
TEST(DocumentPositionsTest, TheFillRuleFillsAShortDurationListWithNoNameAdded) {
    TFrameDocument d;
    // PutNames and AddDurations change the lists without recording a step, which is how three
    // names can come to have a single duration.
    d.PutNames(0, {"a", "b", "c"});
    d.AddDurations({7});
    d.Append({}, "Paste End of List");
    EXPECT_EQ(StateOf(d), (TDocState{{"a", "b", "c"}, {7, 1, 1}}));
    EXPECT_EQ(d.History().UndoCaption(), "Paste End of List");
    d.Undo();
    EXPECT_EQ(StateOf(d), (TDocState{{"a", "b", "c"}, {7}}));
    // Insert fills the gap as Append does. Its step takes the place of the undone one, and its
    // caption staying on top below proves that the last Append recorded nothing.
    d.Insert(0, {}, "Paste At Beginning");
    EXPECT_EQ(StateOf(d), (TDocState{{"a", "b", "c"}, {7, 1, 1}}));
    // With durations for every name, nothing is a step.
    d.Append({}, "Paste");
    EXPECT_EQ(d.History().UndoCaption(), "Paste At Beginning");
}

// A project's switches are its own once the others are forgotten; Load alone keeps them.
TEST(DocumentFieldTest, ClearedSwitchesLeaveOnlyTheProjectsOwn) {
    TFrameDocument d;
    TProject first;
    first.Options = {{"BounceChk", true}};
    d.Load(first);
    // Loading a project that names no switches leaves BounceChk as it was, since Load sets only
    // the switches the project holds.
    d.Load(TProject{});
    EXPECT_TRUE(d.Switch("BounceChk"));
    d.ClearSwitches();
    TProject second;
    second.Options = {{"ConstantRateChk", false}};
    d.Load(second);
    EXPECT_EQ(d.Switches(), (std::map<std::string, bool>{{"ConstantRateChk", false}}));
}

TEST(DocumentFieldTest, FieldsStayOutOfTheHistoryUnlessRecorded) {
    TFrameDocument d;
    TEventLog log(d);
    d.SetRate(25);
    d.SetRate(0); // brought into range, as the rate box does
    d.SetOutputFile("/tmp/a.mp4");
    d.SetCompression({"H264", 6500, -1, -1});
    d.SetSwitch("ConstantRateChk", true);
    d.SetSwitch("ConstantRateChk", true); // no change, no event
    EXPECT_EQ(d.Rate(), MinFrameRate);
    EXPECT_EQ(d.OutputFile(), "/tmp/a.mp4");
    EXPECT_EQ(d.Compression().Compressor, "H264");
    EXPECT_TRUE(d.Switch("ConstantRateChk"));
    EXPECT_FALSE(d.Switch("NotThere"));
    EXPECT_FALSE(d.CanUndo());
    EXPECT_EQ(log.Take(),
              (TStrings{"rate", "rate", "output", "compression", "switch ConstantRateChk"}));

    // From here on, field changes become steps. The two rates merge, and the switch makes a second
    // step with its own name as caption.
    d.RecordFields = true;
    d.SetRate(30);
    d.SetRate(31); // typed on: one step
    d.SetSwitch("ConstantRateChk", false);
    EXPECT_EQ(d.History().Steps(), 2u);
    EXPECT_EQ(d.History().UndoCaption(), "ConstantRateChk");
    // Undoing goes back to the values that stood when recording began, not to the 25 set earlier.
    // The single Redo then goes to 31, the end of the merged step, without stopping at 30.
    d.Undo();
    d.Undo();
    EXPECT_EQ(d.Rate(), MinFrameRate);
    EXPECT_TRUE(d.Switch("ConstantRateChk"));
    d.Redo();
    EXPECT_EQ(d.Rate(), 31);
}

// What a list model needs: each change's rows, told before removal and after insertion.
struct TEventCase {
    // Events are written as text with the first and last row, both included. A question mark is
    // the notice before rows come or go, the same sign without it is the notice after, and a tilde
    // means rows changed in place.
    const char* Name;
    TDocState Before;
    std::function<void(TFrameDocument&)> Edit;
    TStrings Done;
    TStrings Undone;
};

void PrintTo(const TEventCase& c, std::ostream* os) {
    *os << c.Name;
}

class DocumentEventTest : public testing::TestWithParam<TEventCase> {};

// The log is attached after Seed, so it holds the edit alone. An edit tells of the history once
// however many row events it has, and Redo must repeat the row events of the first run in the same
// order.
TEST_P(DocumentEventTest, ObserversAreToldTheRowsThatChange) {
    const TEventCase& c = GetParam();
    TFrameDocument d;
    Seed(d, c.Before);
    TEventLog log(d);
    c.Edit(d);
    EXPECT_EQ(log.Take(), c.Done);
    EXPECT_EQ(log.historyEvents, 1);
    d.Undo();
    EXPECT_EQ(log.Take(), c.Undone);
    d.Redo();
    EXPECT_EQ(log.Take(), c.Done);
    EXPECT_TRUE(log.rowsThere);
}

INSTANTIATE_TEST_SUITE_P(
    Events, DocumentEventTest,
    testing::Values(TEventCase{"RemoveRunsFromTheBottomUp",
                               {ABCDE, Tens},
                               [](TFrameDocument& d) {
                                   // Adjoining rows form one run. Working from the bottom up keeps
                                   // the numbers of the runs above valid. Undo inserts from the
                                   // top down for the same reason, so row 4 is again the right
                                   // place when its turn comes. No duration event appears, as
                                   // removal leaves them alone.
                                   d.Remove({1, 2, 4}, "Delete");
                               },
                               {"names-? 4..4", "names- 4..4", "names-? 1..2", "names- 1..2"},
                               {"names+? 1..2", "names+ 1..2", "names+? 4..4", "names+ 4..4"}},
                    TEventCase{"DropAddsNamesThenDurations",
                               {{"A"}, {5}},
                               [](TFrameDocument& d) {
                                   // Undo runs the parts in reverse, so the durations go before
                                   // the names.
                                   d.Append({"B", "C"}, "Drop", TDurationRule::OnePerName);
                               },
                               {"names+? 1..2", "names+ 1..2", "durations+ 1..2"},
                               {"durations- 1..2", "names-? 1..2", "names- 1..2"}},
                    TEventCase{"PasteOverLeftoversAddsNoDuration",
                               {{"A"}, {5, 6, 7}},
                               [](TFrameDocument& d) { d.Insert(0, {"X"}, "Paste"); },
                               {"names+? 0..0", "names+ 0..0"},
                               {"names-? 0..0", "names- 0..0"}},
                    TEventCase{"SortTellsTheSpanThatChanged",
                               {{"a", "c", "b", "d"}, {1, 2, 3, 4}},
                               [](TFrameDocument& d) { d.SortNames(); },
                               {"names~ 1..2"},
                               {"names~ 1..2"}},
                    TEventCase{"MoveTellsNamesAndDurations",
                               {ABCDE, Tens},
                               [](TFrameDocument& d) { d.Move({3}, 1); },
                               {"names~ 1..3", "durations~ 1..3"},
                               {"names~ 1..3", "durations~ 1..3"}},
                    TEventCase{"DurationOfOneRow",
                               {ABCDE, Tens},
                               [](TFrameDocument& d) { d.SetDuration(3, 7); },
                               {"durations~ 3..3"},
                               {"durations~ 3..3"}},
                    TEventCase{"ClearTellsBothLists",
                               {{"A", "B"}, {1, 2, 3}},
                               [](TFrameDocument& d) { d.Clear(); },
                               {"durations- 0..2", "names-? 0..1", "names- 0..1"},
                               {"names+? 0..1", "names+ 0..1", "durations+ 0..2"}},
                    TEventCase{
                        "GivenDurationsPutAndAdded",
                        {{"A"}, {5, 6}},
                        [](TFrameDocument& d) {
                            // One leftover lies at row 1, so the 3 overwrites it in place and only
                            // the 4 is an added row. Undo first removes row 2 and then puts the 6
                            // back.
                            d.Append({"X", "Y"}, "Import", TDurationRule::Given, {3, 4});
                        },
                        {"names+? 1..2", "names+ 1..2", "durations~ 1..1", "durations+ 2..2"},
                        {"durations- 2..2", "durations~ 1..1", "names-? 1..2", "names- 1..2"}}),
    [](const testing::TestParamInfo<TEventCase>& info) { return info.param.Name; });

// A document one name short of full.
void NearlyFull(TFrameDocument& d) {
    // The names are numbered so that a test can tell which of them moved. OnePerName fills the
    // durations to the same length, one short of full as well.
    TStrings names;
    for (int i = 0; i < TFrameDocument::MaxNames - 1; ++i) {
        names.push_back("f" + std::to_string(i));
    }
    d.Append(names, "Drop", TDurationRule::OnePerName);
}

// Checks the error only. The edit may have put in part of its names before it threw, so callers
// check the document themselves. An exception of another type is not caught here and fails the
// test.
void ExpectRefused(const std::function<void()>& edit) {
    try {
        edit();
        ADD_FAILURE() << "not refused";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Unable to insert a line");
    }
}

TEST(DocumentCapacityTest, AppendKeepsWhatFitsAndRecordsIt) {
    TFrameDocument d;
    NearlyFull(d);
    // There is room for one name: x goes in with its duration and is recorded as a step, and the
    // error for y comes on top of that. Undo can therefore take back the part that fitted.
    ExpectRefused([&] { d.Append({"x", "y"}, "Drop", TDurationRule::OnePerName); });
    EXPECT_EQ(d.Count(), TFrameDocument::MaxNames);
    EXPECT_EQ(d.Names().back(), "x");
    EXPECT_EQ(d.Durations().Count(), TFrameDocument::MaxNames);
    EXPECT_EQ(d.History().UndoCaption(), "Drop");
    d.Undo();
    EXPECT_EQ(d.Count(), TFrameDocument::MaxNames - 1);
    EXPECT_EQ(d.Durations().Count(), TFrameDocument::MaxNames - 1);

    // Full: nothing is added, nothing recorded.
    d.Redo();
    const size_t steps = d.History().Steps();
    ExpectRefused([&] { d.Append({"z"}, "Paste End of List"); });
    ExpectRefused([&] { d.Insert(0, {"z"}, "Paste"); });
    EXPECT_EQ(d.History().Steps(), steps);
    EXPECT_TRUE(d.CanUndo());
}

TEST(DocumentCapacityTest, InsertKeepsTheLastNamesThatFit) {
    TFrameDocument d;
    NearlyFull(d);
    // With one place free, Insert keeps z, the last of the three, where Append would keep the
    // first. f0 moves down to row 1.
    ExpectRefused([&] { d.Insert(0, {"x", "y", "z"}, "Paste At Beginning"); });
    EXPECT_EQ(d.Name(0), "z");
    EXPECT_EQ(d.Name(1), "f0");
}

TEST(DocumentCapacityTest, AFullDurationListTakesNoMoreOnes) {
    TFrameDocument d;
    NearlyFull(d);
    d.Append({"last"}, "Drop", TDurationRule::OnePerName);
    // Removing a name leaves its duration, so there is a free place for a name but none for a
    // duration.
    d.Remove({0}, "Delete");
    ASSERT_EQ(d.Durations().Count(), TIntegerList::MaxValues);
    // The new name takes the leftover duration, and the one that OnePerName would add is left out
    // without an error. Undo must then remove no duration either, or the count would fall below
    // the full length.
    d.Append({"again"}, "Drop", TDurationRule::OnePerName);
    EXPECT_EQ(d.Count(), TFrameDocument::MaxNames);
    EXPECT_EQ(d.Durations().Count(), TIntegerList::MaxValues);
    d.Undo();
    EXPECT_EQ(d.Durations().Count(), TIntegerList::MaxValues);
    EXPECT_EQ(d.Count(), TFrameDocument::MaxNames - 1);
}

TEST(DocumentIndexTest, PositionsOutsideTheListAreRefused) {
    TFrameDocument d;
    Seed(d, {{"A"}, {1}});
    // An insertion may go anywhere from 0 up to the number of names, so 2 is past the end of a
    // one-name list. Unlike Remove, which skips rows that do not exist, these calls throw and
    // leave the document and its history as they were.
    EXPECT_THROW(d.Insert(2, {"x"}, "Paste"), EListError);
    EXPECT_THROW(d.Insert(-1, {"x"}, "Paste"), EListError);
    // The bound here is the number of durations, not of names: row 1 fails because there is one
    // duration, while a leftover at that row could be set.
    EXPECT_THROW(d.SetDuration(1, 5), EListError);
    EXPECT_THROW(d.Name(1), EListError);
    EXPECT_EQ(StateOf(d), (TDocState{{"A"}, {1}}));
    EXPECT_FALSE(d.CanUndo());
}

} // namespace
