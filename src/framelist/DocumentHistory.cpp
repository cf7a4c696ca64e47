#include "framelist/DocumentHistory.h"

void TDocumentHistory::Push(std::unique_ptr<TDocumentCommand> Step) {
    steps_.resize(done_);
    if (clean_ > static_cast<std::ptrdiff_t>(done_)) {
        clean_ = -1; // the saved state was among the steps dropped
    }
    if (mergeOpen_ && !steps_.empty() && steps_.back()->Merge(*Step)) {
        if (steps_.back()->ChangesNothing()) {
            steps_.pop_back(); // typed back to where it started: nothing to undo
            mergeOpen_ = false;
        }
        if (clean_ == static_cast<std::ptrdiff_t>(steps_.size()) + 1) {
            clean_ = -1; // the step merged away ended at the saved state
        }
        done_ = steps_.size();
        return;
    }
    steps_.push_back(std::move(Step));
    mergeOpen_ = true;
    Trim();
    done_ = steps_.size();
}

size_t TDocumentHistory::Bytes() const {
    size_t bytes = 0;
    for (const auto& s : steps_) {
        bytes += s->Bytes();
    }
    return bytes;
}

void TDocumentHistory::Trim() {
    size_t bytes = Bytes();
    size_t drop = 0;
    while (steps_.size() - drop > 1 && (steps_.size() - drop > maxSteps_ || bytes > maxBytes_)) {
        bytes -= steps_[drop]->Bytes();
        ++drop;
    }
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(drop));
    if (clean_ >= 0) {
        clean_ = clean_ >= static_cast<std::ptrdiff_t>(drop)
                     ? clean_ - static_cast<std::ptrdiff_t>(drop)
                     : -1;
    }
}

std::string TDocumentHistory::UndoCaption() const {
    return CanUndo() ? steps_[done_ - 1]->Caption : std::string();
}

std::string TDocumentHistory::RedoCaption() const {
    return CanRedo() ? steps_[done_]->Caption : std::string();
}

TDocumentCommand& TDocumentHistory::StepBack() {
    mergeOpen_ = false;
    --done_;
    return *steps_[done_];
}

TDocumentCommand& TDocumentHistory::StepForward() {
    mergeOpen_ = false;
    return *steps_[done_++];
}

void TDocumentHistory::Clear() {
    steps_.clear();
    done_ = 0;
    mergeOpen_ = false;
    clean_ = 0;
}

void TDocumentHistory::MarkClean() {
    clean_ = static_cast<std::ptrdiff_t>(done_);
    mergeOpen_ = false; // a later edit of the same entry is a change from the saved state
}
