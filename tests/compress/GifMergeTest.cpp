// Which GIF frames are shown and from when, at rates from 51 to 10000 frames a second and holds
// of many lengths: none shown under 2 hundredths, each ending where a frame of the list ends
// (rounded), the movie as long as the list, the last frame shown, and each shown with the call
// it was given in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "compress/EncodedMovie.h"
#include "compress/GifMerge.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

struct TShown {
    int64_t start = 0; // position
    int64_t call = 0;  // the list frame's index, given as its call
};

// Feeds frames of the holds to a merger at fps and returns those shown.
std::vector<TShown> Merge(int32_t fps, const std::vector<int64_t>& holds, int64_t& end) {
    std::vector<TShown> shown;
    TGifMerge merge(fps, [&](AVFrame* frame, int64_t call) {
        shown.push_back({frame->pts, call});
        return true;
    });
    EXPECT_TRUE(merge.Usable());
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = frame->height = 1;
    EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
    int64_t position = 0;
    for (size_t i = 0; i < holds.size(); ++i) {
        frame->pts = position;
        EXPECT_TRUE(merge.Take(frame, position, static_cast<int64_t>(i)));
        if (fps > 50) {
            EXPECT_LE(merge.OldestCall(1000000), static_cast<int64_t>(i))
                << "the frame just taken waits";
        }
        position += holds[i];
    }
    end = position;
    EXPECT_TRUE(merge.Finish(end));
    EXPECT_EQ(merge.OldestCall(-1), -1) << "nothing held once finished";
    EXPECT_EQ(merge.Merged() + static_cast<int64_t>(shown.size()),
              static_cast<int64_t>(holds.size()))
        << "each frame shown or merged";
    av_frame_free(&frame);
    return shown;
}

struct TRateCase {
    int32_t fps;
    std::vector<int64_t> holds; // repeated to 300 frames
};

class GifMergeRates : public ::testing::TestWithParam<TRateCase> {};

TEST_P(GifMergeRates, ShowNoFrameUnderTwoHundredthsAndNeverDrift) {
    const int32_t fps = GetParam().fps;
    std::vector<int64_t> holds;
    while (holds.size() < 300) {
        holds.push_back(GetParam().holds[holds.size() % GetParam().holds.size()]);
    }
    int64_t end = 0;
    const std::vector<TShown> shown = Merge(fps, holds, end);
    ASSERT_FALSE(shown.empty());
    // The rounded end of each list frame.
    std::vector<int64_t> ends;
    int64_t position = 0;
    for (const int64_t hold : holds) {
        position += hold;
        ends.push_back(TimeAt(position, fps, 100));
    }
    EXPECT_EQ(shown.front().start, 0);
    EXPECT_EQ(shown.back().call, static_cast<int64_t>(holds.size()) - 1) << "the last is shown";
    for (size_t i = 0; i < shown.size(); ++i) {
        const int64_t from = TimeAt(shown[i].start, fps, 100);
        const int64_t to =
            i + 1 < shown.size() ? TimeAt(shown[i + 1].start, fps, 100) : TimeAt(end, fps, 100);
        EXPECT_GE(to - from, 2) << "shown frame " << i << " (list frame " << shown[i].call << ")";
        if (i > 0) {
            EXPECT_GT(shown[i].call, shown[i - 1].call) << "in the list's order";
        }
        if (i + 1 < shown.size()) {
            EXPECT_NE(std::find(ends.begin(), ends.end(), to), ends.end())
                << "shown frame " << i << " ends at " << to << ", where no list frame ends";
        }
    }
    EXPECT_EQ(TimeAt(end, fps, 100), ends.back());
}

INSTANTIATE_TEST_SUITE_P(Rates, GifMergeRates,
                         ::testing::Values(TRateCase{51, {1}}, TRateCase{60, {1}},
                                           TRateCase{60, {1, 2, 1, 5}}, TRateCase{75, {1, 1, 3}},
                                           TRateCase{100, {1}}, TRateCase{120, {1, 7}},
                                           TRateCase{240, {1, 1, 1, 30}}, TRateCase{1000, {3}},
                                           TRateCase{10000, {1, 250}}));

// At 50 frames a second or fewer, every frame is shown from its own start at once.
TEST(GifMerge, ShowsEveryFrameAsItComesAtFiftyASecondOrFewer) {
    for (const int32_t fps : {1, 8, 30, 50}) {
        int64_t end = 0;
        const std::vector<TShown> shown = Merge(fps, {1, 1, 3, 1}, end);
        ASSERT_EQ(shown.size(), 4u) << fps;
        const int64_t starts[] = {0, 1, 2, 5};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(shown[i].start, starts[i]) << fps;
            EXPECT_EQ(shown[i].call, static_cast<int64_t>(i)) << fps;
        }
    }
}

// A frame that cannot be shown fails the frame being given, not later ones silently.
TEST(GifMerge, TellsOfAShowThatFailed) {
    TGifMerge merge(100, [](AVFrame*, int64_t call) { return call != 1; });
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = frame->height = 1;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    // Holds of 2 hundredths: each frame is shown once the one after the next comes.
    EXPECT_TRUE(merge.Take(frame, 0, 0));
    EXPECT_TRUE(merge.Take(frame, 2, 1));
    EXPECT_TRUE(merge.Take(frame, 4, 2)); // frame 0 shown
    EXPECT_FALSE(merge.Take(frame, 6, 3)) << "frame 1's show failed";
    av_frame_free(&frame);
}

} // namespace
