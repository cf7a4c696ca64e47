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
    if (Before == After) {
        return;
    }
    steps_.resize(done_);
    if (mergeOpen_ && MergeKey >= 0 && !steps_.empty() && steps_.back().MergeKey == MergeKey) {
        steps_.back().After = std::move(After);
        if (steps_.back().After == steps_.back().Before) {
            steps_.pop_back(); // typed back to where it started: nothing to undo
            mergeOpen_ = false;
        }
        done_ = steps_.size();
        return;
    }
    steps_.push_back({Caption, std::move(Before), std::move(After), MergeKey});
    mergeOpen_ = MergeKey >= 0;
    Trim();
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
}

std::string TUndoStack::UndoCaption() const {
    return CanUndo() ? steps_[done_ - 1].Caption : std::string();
}

std::string TUndoStack::RedoCaption() const {
    return CanRedo() ? steps_[done_].Caption : std::string();
}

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
}
