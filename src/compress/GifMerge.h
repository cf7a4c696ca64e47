// Which frames of a GIF are shown, and from when. GIF players show a frame of 0 or 1 hundredth
// for 10, so no frame may last less than 2: above 50 frames per second, a frame that would end
// within 2 hundredths of the frame shown before is merged into the frame after it, which is
// shown from where the merged one began. The last frame is shown whatever: if too short alone,
// from earlier, cutting the frame before short, or in its place when that would leave it too
// short. Each frame shown ends where a frame of the list ends, rounded, so errors never add up.
#pragma once

#include <cstdint>
#include <functional>

struct AVFrame;

class TGifMerge {
public:
    // Shows a frame from its pts on; it was given in that call (for messages). False: failed.
    using TShow = std::function<bool(AVFrame* frame, int64_t call)>;

    // fps: frame periods a second, the unit of positions. At 50 or fewer, each frame is shown
    // as it comes.
    TGifMerge(int32_t fps, TShow show);
    ~TGifMerge();
    TGifMerge(const TGifMerge&) = delete;
    TGifMerge& operator=(const TGifMerge&) = delete;

    // Whether it could hold its frames (else every Take fails).
    bool Usable() const { return pending_ != nullptr && held_ != nullptr; }
    // The frame that starts at position, given in that call; it takes a reference of its own
    // while it waits to be shown. False when showing a frame before it failed.
    bool Take(AVFrame* frame, int64_t position, int64_t call);
    // Shows what it holds, the last frame lasting until position end.
    bool Finish(int64_t end);
    // Forgets the frames it holds, unshown.
    void Drop();
    // The oldest call of a frame it holds, or otherwise when it holds none.
    int64_t OldestCall(int64_t otherwise) const;
    int64_t Taken() const { return taken_; }
    int64_t Merged() const { return merged_; }

private:
    int64_t Hundredths(int64_t position) const;
    bool Hold(int64_t start);

    const int32_t fps_;
    const TShow show_;
    AVFrame* pending_; // the latest frame, until the next tells whether it is shown
    AVFrame* held_;    // the frame to be shown before it, from its pts
    int64_t pendingCall_ = 0;
    int64_t heldCall_ = 0;
    int64_t spanStart_ = 0; // where the pending frame is shown from: the end of the one before
    int64_t taken_ = 0;
    int64_t merged_ = 0;
};
