// The history of the frame list: each change kept as the list before and after it, so Undo and
// Redo put back whole states, names and durations both (the leftover durations past the last
// name too, since later frames take them over).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TFrameListState {
    std::vector<std::string> Names;
    std::vector<int32_t> Durations; // every entry of the duration list, leftovers included
    bool operator==(const TFrameListState&) const = default;
    size_t Bytes() const;
};

class TUndoStack {
public:
    // The oldest changes go first past either limit; the latest one always stays.
    explicit TUndoStack(size_t MaxSteps = 100, size_t MaxBytes = 64u * 1024 * 1024)
        : maxSteps_(MaxSteps), maxBytes_(MaxBytes) {}

    // Records a change named Caption ("Delete", "Paste", ...). Nothing is recorded when Before
    // equals After. A change with a MergeKey of 0 or more that follows one with the same key
    // (and nothing undone between) joins it: one step from the first Before to this After, as
    // typing a duration into one entry is one step. The steps that were undone are dropped.
    void Push(const std::string& Caption, TFrameListState Before, TFrameListState After,
              int MergeKey = -1);
    // The next change starts a step of its own even with the same key.
    void EndMerge() { mergeOpen_ = false; }

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The caption of the step Undo or Redo would take back or replay; empty when none.
    std::string UndoCaption() const;
    std::string RedoCaption() const;
    // Steps back or forward and returns the state to put in place. Only when CanUndo/CanRedo.
    const TFrameListState& Undo();
    const TFrameListState& Redo();

    void Clear();
    // The state now in force is the one saved; IsClean until a change, Undo or Redo moves away
    // from it (and again when they come back to it).
    void MarkClean();
    bool IsClean() const { return clean_ == static_cast<std::ptrdiff_t>(done_); }
    size_t Steps() const { return steps_.size(); }

private:
    struct TStep {
        std::string Caption;
        TFrameListState Before;
        TFrameListState After;
        int MergeKey;
    };
    void Trim();

    size_t maxSteps_;
    size_t maxBytes_;
    std::vector<TStep> steps_;
    size_t done_ = 0; // steps_[0 .. done_) are in force
    bool mergeOpen_ = false;
    std::ptrdiff_t clean_ = 0; // the value of done_ at the saved state; -1 once it is gone
};
