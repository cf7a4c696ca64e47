/*
 * Keeps the steps in one vector with an index, done_, into it: steps below the index are in force,
 * those from it on were undone and wait for Redo. Undo and Redo only move the index and hand back
 * a stored state, while Push cuts off the undone tail and then merges into the last step or
 * appends a new one. clean_ is a value of done_, so code that drops or shifts steps has to correct
 * it too.
 */
#include "framelist/UndoStack.h"

size_t TFrameListState::Bytes() const {
    size_t bytes = Durations.size() * sizeof(int32_t) + Names.size() * sizeof(std::string);
    for (const std::string& name : Names) {
        bytes += name.capacity();
    }
    return bytes;
}

void TUndoStack::Push(const std::string& Caption, TFrameListState Before, TFrameListState After,
                      int MergeKey) {
    // Returning before the cut below keeps the undone steps, so an edit that changes nothing does
    // not cost the user Redo.
    if (Before == After) {
        return;
    }
    steps_.resize(done_);
    if (clean_ > static_cast<std::ptrdiff_t>(done_)) {
        clean_ = -1; // the saved state was among the steps dropped
    }
    // The undone tail is already gone, so back() is the latest step in force. Its Before stays as
    // it was: entries 1, 12, 120 typed under one key undo straight back to the state before the
    // first.
    if (mergeOpen_ && MergeKey >= 0 && !steps_.empty() && steps_.back().MergeKey == MergeKey) {
        steps_.back().After = std::move(After);
        if (steps_.back().After == steps_.back().Before) {
            steps_.pop_back(); // typed back to where it started: nothing to undo
            mergeOpen_ = false;
        }
        if (clean_ == static_cast<std::ptrdiff_t>(steps_.size()) + 1) {
            clean_ = -1; // the step merged away ended at the saved state
        }
        done_ = steps_.size();
        return;
    }
    steps_.push_back({Caption, std::move(Before), std::move(After), MergeKey});
    mergeOpen_ = MergeKey >= 0;
    Trim();
    // Set after Trim, which may have shortened the vector.
    done_ = steps_.size();
}

void TUndoStack::Trim() {
    size_t bytes = 0;
    for (const TStep& s : steps_) {
        bytes += s.Before.Bytes() + s.After.Bytes();
    }
    size_t drop = 0;
    while (steps_.size() - drop > 1 && (steps_.size() - drop > maxSteps_ || bytes > maxBytes_)) {
        bytes -= steps_[drop].Before.Bytes() + steps_[drop].After.Bytes();
        ++drop;
    }
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(drop));
    // Dropping from the front shifts every position: with drop 2, a clean_ of 5 becomes 3, while a
    // clean_ of 1 can no longer be reached by Undo.
    if (clean_ >= 0) {
        clean_ = clean_ >= static_cast<std::ptrdiff_t>(drop)
                     ? clean_ - static_cast<std::ptrdiff_t>(drop)
                     : -1;
    }
}

std::string TUndoStack::UndoCaption() const {
    return CanUndo() ? steps_[done_ - 1].Caption : std::string();
}

std::string TUndoStack::RedoCaption() const {
    return CanRedo() ? steps_[done_].Caption : std::string();
}

// Call only when CanUndo, as done_ is unsigned and would wrap at 0. The reference points into
// steps_, so use it before the next Push or Clear.
const TFrameListState& TUndoStack::Undo() {
    mergeOpen_ = false;
    --done_;
    return steps_[done_].Before;
}

const TFrameListState& TUndoStack::Redo() {
    mergeOpen_ = false;
    return steps_[done_++].After;
}

void TUndoStack::Clear() {
    steps_.clear();
    done_ = 0;
    mergeOpen_ = false;
    clean_ = 0;
}

void TUndoStack::MarkClean() {
    clean_ = static_cast<std::ptrdiff_t>(done_);
    mergeOpen_ = false; // a later edit of the same entry is a change from the saved state
}
