// TTimelineLayout: where each frame of a document stands on a timeline, without widgets. Each
// frame is a cell as wide as its hold times the zoom (pixels per period), the cells side by side
// from x = 0. The holds sit in a tree of running sums, so every query is O(log n) and a hold's
// change is too; a change in the number of frames rebuilds it in O(n).
//
// Coordinates are 64-bit: 16368 frames held a million periods each are far wider than an int.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TFrameDocument;
struct TDocumentEvent;

// Rows First..Last, both included; empty when Last < First.
struct TTimelineRows {
    int First = 0;
    int Last = -1;
    bool Empty() const { return Last < First; }
    bool operator==(const TTimelineRows&) const = default;
};

// What a change leaves to be drawn again: the x span From..To (To excluded) in timeline
// coordinates, and whether the second marks changed along the whole length.
struct TTimelineDirty {
    static constexpr std::int64_t End = INT64_MAX;
    std::int64_t From = 0;
    std::int64_t To = 0;
    bool Marks = false;
    bool Empty() const { return To <= From && !Marks; }
    bool operator==(const TTimelineDirty&) const = default;
};

// A second mark: at X, Seconds from the start.
struct TSecondMark {
    std::int64_t X = 0;
    std::int64_t Seconds = 0;
    bool operator==(const TSecondMark&) const = default;
};

class TTimelineLayout {
public:
    static constexpr int MinZoom = 1;
    static constexpr int MaxZoom = 64;

    // Every hold anew; holds below 1 are laid out as 1 period.
    void Reset(const std::vector<std::int32_t>& Holds);
    // The document's frames: each takes the duration at its position (1 where the durations
    // do not reach yet, as between a name's arrival and its duration's).
    void Reset(const TFrameDocument& Document);
    // Brings the layout up to date with Event, which Document has just told, and says what
    // must be drawn again: changed names repaint their cells; a changed hold or a change in the
    // number of frames repaints from the first cell that moved to the end.
    TTimelineDirty Apply(const TFrameDocument& Document, const TDocumentEvent& Event);

    void SetHold(int Row, std::int32_t Hold);
    // Brought into MinZoom..MaxZoom; true when it changed.
    bool SetZoom(int Zoom);
    int Zoom() const { return zoom_; }

    int Count() const { return static_cast<int>(holds_.size()); }
    std::int32_t Hold(int Row) const { return holds_[static_cast<std::size_t>(Row)]; }
    // The period at which frame Row starts (Row == Count: the total).
    std::int64_t StartPeriod(int Row) const;
    std::int64_t TotalPeriods() const { return StartPeriod(Count()); }
    // A cell's left edge and the one after its right edge (= the next cell's left).
    std::int64_t Left(int Row) const { return StartPeriod(Row) * zoom_; }
    std::int64_t Right(int Row) const { return Left(Row) + std::int64_t{Hold(Row)} * zoom_; }
    std::int64_t Width() const { return TotalPeriods() * zoom_; }

    // The frame on screen at Period, or -1 outside 0..TotalPeriods-1.
    int FrameAtPeriod(std::int64_t Period) const;
    // The cell under X, or -1 outside the cells.
    int FrameAt(std::int64_t X) const;
    // The frame whose right edge X is on: within Slop pixels of it, but never more than a third
    // into either cell beside the edge (so a narrow cell can still be clicked); -1 when none.
    int EdgeAt(std::int64_t X, int Slop) const;
    // The cells that the span Offset..Offset+ViewWidth-1 shows.
    TTimelineRows Visible(std::int64_t Offset, int ViewWidth) const;
    // How many seconds lie between two marks at Rate frames a second: the first of 1, 2, 5, 10,
    // 15, 30 seconds, 1, 2, 5, 10, 15, 30 minutes, 1 hour... whose marks are at least MinSpacing
    // pixels apart.
    std::int64_t MarkStep(std::int32_t Rate, int MinSpacing) const;
    // The second marks within Offset..Offset+ViewWidth-1 and within the cells (the end
    // included), MarkStep seconds apart.
    std::vector<TSecondMark> SecondMarks(std::int32_t Rate, std::int64_t Offset, int ViewWidth,
                                         int MinSpacing) const;

private:
    void Build();
    TTimelineDirty FromRow(int Row) const;

    std::vector<std::int32_t> holds_;
    std::vector<std::int64_t> tree_; // Fenwick tree of the holds, 1-based
    int zoom_ = 4;
};
