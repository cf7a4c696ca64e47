// The frame list's history: steps back and forward, merged duration edits, and its limits.
#include <gtest/gtest.h>

#include "framelist/UndoStack.h"

namespace {

// Exercises the history on its own, without a window. State builds a snapshot of names and
// durations, and Push takes a caption, the state before and the state after. Undo hands back the
// earlier snapshot of a step and Redo the later one. An optional last argument names the edited
// entry, and successive pushes for the same entry join into one step until another entry is edited
// or EndMerge is called. The clean mark belongs to a place in the history, so it comes and goes as
// steps are undone and redone.
TFrameListState State(std::vector<std::string> names, std::vector<int32_t> durations) {
    return {std::move(names), std::move(durations)};
}

TEST(UndoStack, StepsBackAndForwardThroughEveryState) {
    TUndoStack undo;
    std::vector<TFrameListState> states = {State({}, {})};
    // Step i leads from states[i - 1] to states[i]. Undoing step 10 must therefore give states[9],
    // and redoing it states[10].
    for (int i = 1; i <= 10; ++i) {
        TFrameListState next = states.back();
        next.Names.push_back("f" + std::to_string(i));
        next.Durations.push_back(i);
        undo.Push("Step " + std::to_string(i), states.back(), next);
        states.push_back(next);
    }
    EXPECT_EQ(undo.UndoCaption(), "Step 10");
    for (int i = 10; i >= 1; --i) {
        ASSERT_TRUE(undo.CanUndo());
        EXPECT_EQ(undo.UndoCaption(), "Step " + std::to_string(i));
        EXPECT_EQ(undo.Undo(), states[static_cast<size_t>(i - 1)]);
    }
    EXPECT_FALSE(undo.CanUndo());
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(undo.RedoCaption(), "Step " + std::to_string(i));
        EXPECT_EQ(undo.Redo(), states[static_cast<size_t>(i)]);
    }
    EXPECT_FALSE(undo.CanRedo());
}

TEST(UndoStack, NoChangeIsNoStep) {
    TUndoStack undo;
    undo.Push("Sort", State({"a"}, {1}), State({"a"}, {1}));
    EXPECT_FALSE(undo.CanUndo());
}

TEST(UndoStack, EditsOfOneEntryMergeUntilAnotherChange) {
    TUndoStack undo;
    undo.Push("Duration", State({"a", "b"}, {1, 1}), State({"a", "b"}, {2, 1}), 0);
    undo.Push("Duration", State({"a", "b"}, {2, 1}), State({"a", "b"}, {25, 1}), 0);
    // Entry 1 follows entry 0, so this starts a second step. The first now spans 1 to 25, and the
    // value 2 in between can no longer be reached.
    undo.Push("Duration", State({"a", "b"}, {25, 1}), State({"a", "b"}, {25, 3}), 1);
    undo.Push("Duration", State({"a", "b"}, {25, 3}), State({"a", "b"}, {25, 4}), 1);
    // The next push is for entry 1 again and would join the step before it; ending the merge makes
    // it a third step.
    undo.EndMerge();
    undo.Push("Duration", State({"a", "b"}, {25, 4}), State({"a", "b"}, {25, 5}), 1);
    EXPECT_EQ(undo.Steps(), 3u);
    EXPECT_EQ(undo.Undo(), State({"a", "b"}, {25, 4}));
    EXPECT_EQ(undo.Undo(), State({"a", "b"}, {25, 1}));
    EXPECT_EQ(undo.Undo(), State({"a", "b"}, {1, 1}));
}

TEST(UndoStack, TypedBackToTheStartLeavesNothingToUndo) {
    TUndoStack undo;
    undo.Push("Duration", State({"a"}, {1}), State({"a"}, {12}), 0);
    // The joined step would lead from 1 to 12 and back to 1, which is no change, so it is dropped
    // altogether.
    undo.Push("Duration", State({"a"}, {12}), State({"a"}, {1}), 0);
    EXPECT_FALSE(undo.CanUndo());
}

TEST(UndoStack, ANewChangeDropsWhatWasUndone) {
    TUndoStack undo;
    undo.Push("Paste", State({}, {}), State({"a"}, {1}));
    undo.Push("Paste", State({"a"}, {1}), State({"a", "b"}, {1, 1}));
    // The second paste is now waiting to be redone; the push below must discard it, leaving the
    // first Paste and Delete as the two steps.
    undo.Undo();
    undo.Push("Delete", State({"a"}, {1}), State({}, {1}));
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(undo.UndoCaption(), "Delete");
    EXPECT_EQ(undo.Steps(), 2u);
}

TEST(UndoStack, OldestStepsGoPastTheLimits) {
    // The first limit counts steps and the second counts bytes. Of the 15 pushes, 0 to 4 fall out
    // and 5 to 14 stay.
    TUndoStack undo(10, 100000);
    for (int i = 0; i < 15; ++i) {
        undo.Push(std::to_string(i), State({}, {}), State({}, {i + 1}));
    }
    EXPECT_EQ(undo.Steps(), 10u);
    EXPECT_EQ(undo.UndoCaption(), "14");
    // One step larger than the byte limit is still kept: the latest change can always be undone.
    undo.Push("Open File List", State({}, {}),
              State(std::vector<std::string>(100, std::string(2000, 'x')), {}));
    // 100 names of 2000 characters make 200000 bytes, twice the limit, so the ten older steps go
    // and this one remains.
    EXPECT_EQ(undo.Steps(), 1u);
    EXPECT_EQ(undo.UndoCaption(), "Open File List");
}

} // namespace

namespace {

TEST(UndoStack, CleanAtTheSavedStateOnly) {
    TUndoStack undo;
    EXPECT_TRUE(undo.IsClean());
    undo.Push("Paste", State({}, {}), State({"a"}, {1}));
    EXPECT_FALSE(undo.IsClean());
    undo.MarkClean();
    EXPECT_TRUE(undo.IsClean());
    undo.Push("Duration", State({"a"}, {1}), State({"a"}, {4}), 0);
    EXPECT_FALSE(undo.IsClean());
    undo.Undo();
    EXPECT_TRUE(undo.IsClean());
    // This goes back past the mark, which was set after Paste, so the empty start is no longer the
    // clean state.
    undo.Undo();
    EXPECT_FALSE(undo.IsClean());
    undo.Redo();
    EXPECT_TRUE(undo.IsClean());
    // A new change after undoing past the saved state leaves no way back to it.
    undo.Undo();
    undo.Push("Drop", State({}, {}), State({"b"}, {1}));
    EXPECT_FALSE(undo.IsClean());
    // The list is empty as at the very start, yet it is not clean: the saved state was on the
    // branch that the Drop replaced.
    undo.Undo();
    EXPECT_FALSE(undo.IsClean());
}

} // namespace
