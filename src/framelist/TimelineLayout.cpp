/*
 * Turns the holds of a document's frames into pixel positions and finds the frame under a given x.
 * Prefix sums are kept in periods in a Fenwick tree and multiplied by the zoom only when a
 * position is asked for, so a change of zoom leaves the tree alone. Changes come in through Apply,
 * which either rebuilds the sums or adjusts single rows and returns the span to draw again. Hit
 * tests and visible rows go the other way, from pixels to a period and down the tree to a row.
 */
#include "framelist/TimelineLayout.h"

#include <algorithm>

#include "framelist/FrameDocument.h"

namespace {

// A hold of 0 would give a cell no width, so no x could ever hit it and two rows would share one
// start. With at least 1 the starts strictly increase, which the search in FrameAtPeriod relies
// on.
std::int32_t LaidOut(std::int32_t Hold) {
    return std::max(Hold, std::int32_t{1});
}

// The document's duration for Row, or 1 where its durations do not reach.
std::int32_t DocumentHold(const TFrameDocument& Document, int Row) {
    return Row < Document.Durations().Count() ? LaidOut(Document.Duration(Row)) : 1;
}

} // namespace

void TTimelineLayout::Reset(const std::vector<std::int32_t>& Holds) {
    holds_.resize(Holds.size());
    std::transform(Holds.begin(), Holds.end(), holds_.begin(), LaidOut);
    Build();
}

void TTimelineLayout::Reset(const TFrameDocument& Document) {
    holds_.resize(static_cast<size_t>(Document.Count()));
    for (int i = 0; i < Document.Count(); ++i) {
        holds_[static_cast<size_t>(i)] = DocumentHold(Document, i);
    }
    Build();
}

// The classic O(n) build: each node passes its sum on to its parent.
void TTimelineLayout::Build() {
    const size_t n = holds_.size();
    tree_.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        tree_[i] += holds_[i - 1];
        // i & (~i + 1) is the lowest set bit of i, the number of rows node i sums, ending at row i
        // - 1. Holds 3, 1, 2, 4 give nodes 3, 4, 2, 10.
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n) {
            tree_[parent] += tree_[i];
        }
    }
}

// Row must be in 0..Count-1; it is not checked. The difference goes to each node whose range
// covers the row.
void TTimelineLayout::SetHold(int Row, std::int32_t Hold) {
    Hold = LaidOut(Hold);
    const std::int64_t delta = std::int64_t{Hold} - holds_[static_cast<size_t>(Row)];
    holds_[static_cast<size_t>(Row)] = Hold;
    for (size_t i = static_cast<size_t>(Row) + 1; i < tree_.size(); i += i & (~i + 1)) {
        tree_[i] += delta;
    }
}

bool TTimelineLayout::SetZoom(int Zoom) {
    Zoom = std::clamp(Zoom, MinZoom, MaxZoom);
    const bool changed = Zoom != zoom_;
    zoom_ = Zoom;
    return changed;
}

std::int64_t TTimelineLayout::StartPeriod(int Row) const {
    std::int64_t sum = 0;
    // Clearing the lowest bit jumps to the range just before: with holds 3, 1, 2, 4, row 3 adds
    // nodes 3 and 2, 2 + 4 = 6.
    for (size_t i = static_cast<size_t>(Row); i > 0; i -= i & (~i + 1)) {
        sum += tree_[i];
    }
    return sum;
}

int TTimelineLayout::FrameAtPeriod(std::int64_t Period) const {
    if (Period < 0 || Count() == 0) {
        return -1;
    }
    // Descends the tree for the last row whose start is at or before Period.
    size_t step = 1;
    while (step * 2 < tree_.size()) {
        step *= 2;
    }
    size_t at = 0;
    std::int64_t left = Period;
    // With holds 3, 1, 2, 4 and Period 5, node 4 (10) is too large, node 2 (4) is taken and leaves
    // 1, and node 3 (2) is too large: row 2, which spans periods 4 and 5. A Period at or past the
    // total takes every row and ends as -1.
    for (; step > 0; step /= 2) {
        if (at + step < tree_.size() && tree_[at + step] <= left) {
            at += step;
            left -= tree_[at];
        }
    }
    return at < holds_.size() ? static_cast<int>(at) : -1;
}

int TTimelineLayout::FrameAt(std::int64_t X) const {
    // Division rounds toward zero, so without the test an x of -1 would land in row 0.
    return X < 0 ? -1 : FrameAtPeriod(X / zoom_);
}

int TTimelineLayout::EdgeAt(std::int64_t X, int Slop) const {
    if (Count() == 0 || X < 0) {
        return -1;
    }
    // The reach of row r's right edge: into r itself and into the cell after it (or the empty
    // space after the last cell).
    const auto hits = [&](int r) {
        if (r < 0 || r >= Count()) {
            return false;
        }
        const std::int64_t edge = Right(r);
        // A cell 4 pixels wide gives up 4 / 3 = 1 pixel at this edge even when Slop is 3.
        const std::int64_t before = std::min<std::int64_t>(Slop, (Right(r) - Left(r)) / 3);
        const std::int64_t after =
            r + 1 < Count() ? std::min<std::int64_t>(Slop, (Right(r + 1) - Left(r + 1)) / 3) : Slop;
        return X >= edge - before && X < edge + after;
    };
    // Past the last cell, under is Count: hits refuses that row, and the last cell's edge is tried
    // second.
    const int under = X >= Width() ? Count() : FrameAt(X);
    // Of the two edges around X, the nearer first: X in the cell's left half is nearer the
    // edge before it.
    const bool leftHalf = under < Count() && X - Left(under) < Right(under) - X;
    const int first = leftHalf ? under - 1 : under;
    const int second = leftHalf ? under : under - 1;
    if (hits(first)) {
        return first;
    }
    return hits(second) ? second : -1;
}

TTimelineRows TTimelineLayout::Visible(std::int64_t Offset, int ViewWidth) const {
    const std::int64_t last = std::min(Offset + ViewWidth, Width()) - 1;
    if (ViewWidth <= 0 || Count() == 0 || last < std::max<std::int64_t>(Offset, 0)) {
        return {};
    }
    return {FrameAt(std::max<std::int64_t>(Offset, 0)), FrameAt(last)};
}

std::int64_t TTimelineLayout::MarkStep(std::int32_t Rate, int MinSpacing) const {
    static constexpr std::int64_t Steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800};
    const std::int64_t perSecond = std::int64_t{std::max(Rate, std::int32_t{1})} * zoom_;
    for (const std::int64_t s : Steps) {
        if (s * perSecond >= MinSpacing) {
            return s;
        }
    }
    // Whole hours from here on.
    const std::int64_t hour = 3600 * perSecond;
    // Rounds up to whole hours: at 3600 pixels an hour and a MinSpacing of 4000, the step is 2
    // hours.
    return 3600 * std::max<std::int64_t>(1, (MinSpacing + hour - 1) / hour);
}

std::vector<TSecondMark> TTimelineLayout::SecondMarks(std::int32_t Rate, std::int64_t Offset,
                                                      int ViewWidth, int MinSpacing) const {
    std::vector<TSecondMark> marks;
    const std::int64_t step = MarkStep(Rate, MinSpacing);
    const std::int64_t spacing = step * std::max(Rate, std::int32_t{1}) * zoom_;
    const std::int64_t end = std::min(Offset + ViewWidth - 1, Width());
    // The first mark at or after Offset, rounded up: with Offset 100 and spacing 96, k is 2 and
    // the mark stands at 192.
    std::int64_t k = Offset <= 0 ? 0 : (Offset + spacing - 1) / spacing;
    for (; k * spacing <= end; ++k) {
        marks.push_back({k * spacing, k * step});
    }
    return marks;
}

TTimelineDirty TTimelineLayout::FromRow(int Row) const {
    return {Row < Count() ? Left(Row) : Width(), TTimelineDirty::End, false};
}

TTimelineDirty TTimelineLayout::Apply(const TFrameDocument& Document, const TDocumentEvent& Event) {
    switch (Event.Kind) {
    case TDocumentEvent::Reset:
        Reset(Document);
        return {0, TTimelineDirty::End, true};
    case TDocumentEvent::NamesInserted:
    case TDocumentEvent::NamesRemoved: {
        // The cells before First stand where they stood: holds belong to positions.
        const TTimelineDirty dirty = FromRow(std::min(Event.First, Count()));
        Reset(Document);
        return dirty;
    }
    case TDocumentEvent::NamesChanged:
        if (Event.Last >= Count()) {
            Reset(Document);
            return {0, TTimelineDirty::End, false};
        }
        // New names leave the holds alone, so the tree stays as it is.
        return {Left(Event.First), Right(Event.Last), false};
    case TDocumentEvent::DurationsAdded:
    case TDocumentEvent::DurationsRemoved:
    case TDocumentEvent::DurationsChanged: {
        const int last = std::min(Event.Last, Count() - 1);
        if (Event.First > last) {
            return {}; // leftovers only
        }
        // With 80 rows, a span of 12 or more rebuilds.
        if (last - Event.First > Count() / 8) {
            Reset(Document); // many at once: the O(n) build beats a step per row
        } else {
            for (int r = Event.First; r <= last; ++r) {
                SetHold(r, DocumentHold(Document, r));
            }
        }
        return FromRow(Event.First);
    }
    case TDocumentEvent::RateChanged:
        // The span is empty because no cell moves; Marks alone keeps the result from counting as
        // Empty.
        return {0, 0, true};
    default:
        return {};
    }
}
