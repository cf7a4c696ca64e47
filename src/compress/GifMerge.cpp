#include "compress/GifMerge.h"

#include <algorithm>
#include <utility>

#include "compress/EncodedMovie.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr int64_t LeastDelay = 2;  // hundredths players show as written
constexpr int32_t MergingFps = 50; // above it, a period is shorter than LeastDelay

bool Holds(const AVFrame* frame) {
    return frame != nullptr && frame->buf[0] != nullptr;
}

} // namespace

TGifMerge::TGifMerge(int32_t fps, TShow show)
    : fps_(fps), show_(std::move(show)), pending_(av_frame_alloc()), held_(av_frame_alloc()) {}

TGifMerge::~TGifMerge() {
    av_frame_free(&held_);
    av_frame_free(&pending_);
}

int64_t TGifMerge::Hundredths(int64_t position) const {
    return TimeAt(position, fps_, 100);
}

bool TGifMerge::Take(AVFrame* frame, int64_t position, int64_t call) {
    if (fps_ <= MergingFps) {
        return show_(frame, call);
    }
    if (!Usable()) {
        return false;
    }
    ++taken_;
    bool ok = true;
    if (!Holds(pending_)) {
        spanStart_ = position;
    } else if (Hundredths(position) - Hundredths(spanStart_) >= LeastDelay) {
        ok = Hold(spanStart_);
        spanStart_ = position;
    } else {
        ++merged_; // the frame after it is shown in its place
    }
    av_frame_unref(pending_);
    pendingCall_ = call;
    return ok && av_frame_ref(pending_, frame) >= 0;
}

bool TGifMerge::Finish(int64_t end) {
    if (!Holds(pending_)) {
        return true;
    }
    bool ok = true;
    if (Hundredths(end) - Hundredths(spanStart_) >= LeastDelay || !Holds(held_)) {
        ok = Hold(spanStart_);
    } else {
        int64_t start = spanStart_;
        while (start > held_->pts && Hundredths(end) - Hundredths(start) < LeastDelay) {
            --start;
        }
        if (Hundredths(start) - Hundredths(held_->pts) < LeastDelay) {
            ++merged_;
            start = held_->pts;
            av_frame_unref(held_);
        }
        ok = Hold(start);
    }
    ok = ok && show_(held_, heldCall_);
    Drop();
    return ok;
}

void TGifMerge::Drop() {
    if (Usable()) {
        av_frame_unref(pending_);
        av_frame_unref(held_);
    }
}

int64_t TGifMerge::OldestCall(int64_t otherwise) const {
    int64_t oldest = otherwise;
    oldest = Holds(held_) ? std::min(oldest, heldCall_) : oldest;
    return Holds(pending_) ? std::min(oldest, pendingCall_) : oldest;
}

// The pending frame is shown from start: the frame held before it goes on to be shown, and it
// waits in its place (for the end, where a short last frame may take its place).
bool TGifMerge::Hold(int64_t start) {
    const bool ok = !Holds(held_) || show_(held_, heldCall_);
    av_frame_unref(held_);
    av_frame_move_ref(held_, pending_);
    held_->pts = start;
    heldCall_ = pendingCall_;
    return ok;
}
