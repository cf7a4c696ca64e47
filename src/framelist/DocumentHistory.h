// The edit history of a frame document: each step is a command that can take itself back and
// replay itself, holding only what it changed (the names it added or removed, the order it
// made, the values it overwrote), never a copy of the whole list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFrameDocument;

class TDocumentCommand {
public:
    virtual ~TDocumentCommand() = default;
    // Puts the change in place (the first time too) and takes it back, telling the
    // document's observers what each changes.
    virtual void Redo(TFrameDocument& Document) = 0;
    virtual void Undo(TFrameDocument& Document) = 0;
    // Memory the step holds, for the history's limit.
    virtual size_t Bytes() const = 0;
    // Joins Next, which follows this step with nothing undone between, when both change the
    // same thing (typing into one duration is one step); false keeps them apart.
    virtual bool Merge(const TDocumentCommand& /*Next*/) { return false; }
    // After a merge: whether the step came back to where it started.
    virtual bool ChangesNothing() const { return false; }

    std::string Caption;
};

class TDocumentHistory {
public:
    // The oldest steps go first past either limit; the latest one always stays.
    explicit TDocumentHistory(size_t MaxSteps = 100, size_t MaxBytes = 64u * 1024 * 1024)
        : maxSteps_(MaxSteps), maxBytes_(MaxBytes) {}

    // Records Step, which has been done. The steps that were undone are dropped, unless Step
    // joins the step before (TDocumentCommand::Merge).
    void Push(std::unique_ptr<TDocumentCommand> Step);
    // The next step starts on its own even where it could join the one before.
    void EndMerge() { mergeOpen_ = false; }

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The caption of the step Undo or Redo would take back or replay; empty when none.
    std::string UndoCaption() const;
    std::string RedoCaption() const;
    // The step to take back or replay, moving the history's place; only when CanUndo/CanRedo.
    TDocumentCommand& StepBack();
    TDocumentCommand& StepForward();

    void Clear();
    // The state now in force is the saved one, until a step, Undo or Redo moves away from it.
    void MarkClean();
    bool IsClean() const { return clean_ == static_cast<std::ptrdiff_t>(done_); }
    size_t Steps() const { return steps_.size(); }
    // What the steps hold.
    size_t Bytes() const;

private:
    void Trim();

    size_t maxSteps_;
    size_t maxBytes_;
    std::vector<std::unique_ptr<TDocumentCommand>> steps_;
    size_t done_ = 0; // steps_[0 .. done_) are in force
    bool mergeOpen_ = false;
    std::ptrdiff_t clean_ = 0; // the value of done_ at the saved state; -1 once it is gone
};
