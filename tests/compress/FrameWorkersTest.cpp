// Work on frames spread over worker threads, given back in the order sent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "compress/FrameWorkers.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace {

// A frame that says which it is by its pts and holds a buffer (so that a leak shows).
AVFrame* NumberedFrame(int64_t n) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_GRAY8;
    f->width = 8;
    f->height = 2;
    EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
    f->pts = n;
    return f;
}

// Gives two frames for each (pts 10 n and 10 n + 1), the later frames faster than the earlier
// so that they are done out of order; frame fails fails.
TFrameWorkers::TMakeWork Twice(int64_t fails = -1) {
    return [fails] {
        return [fails](AVFrame* frame, std::vector<AVFrame*>& out) {
            std::this_thread::sleep_for(std::chrono::milliseconds(frame->pts % 3 == 0 ? 6 : 0));
            if (frame->pts == fails) {
                return AVERROR(EIO);
            }
            out.push_back(NumberedFrame(frame->pts * 10));
            out.push_back(NumberedFrame(frame->pts * 10 + 1));
            return 0;
        };
    };
}

class FrameWorkers : public ::testing::TestWithParam<int> {};

TEST_P(FrameWorkers, GiveEachFramesResultsInTheOrderSent) {
    TFrameWorkers workers(GetParam(), Twice());
    std::vector<int64_t> got;
    const auto take = [&](bool wait) {
        std::vector<AVFrame*> out;
        const int r = workers.Receive(out, wait);
        for (AVFrame*& f : out) {
            got.push_back(f->pts);
            av_frame_free(&f);
        }
        return r;
    };
    for (int64_t n = 0; n < 30; ++n) {
        while (workers.Queued() >= workers.MostQueued()) {
            ASSERT_EQ(take(true), 0);
        }
        AVFrame* f = NumberedFrame(n);
        ASSERT_EQ(workers.Send(f), 0);
        av_frame_free(&f); // the workers hold a reference of their own
        while (take(false) == 0) {
        }
    }
    while (take(true) == 0) {
    }
    EXPECT_EQ(workers.Queued(), 0);
    EXPECT_EQ(take(true), AVERROR_EOF);
    ASSERT_EQ(got.size(), 60u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], static_cast<int64_t>(i / 2 * 10 + i % 2)) << i;
    }
}

TEST_P(FrameWorkers, GiveAFramesErrorAtItsOwnTurnAfterTheFramesBeforeIt) {
    TFrameWorkers workers(GetParam(), Twice(5));
    for (int64_t n = 0; n < 8; ++n) {
        AVFrame* f = NumberedFrame(n);
        ASSERT_EQ(workers.Send(f), 0);
        av_frame_free(&f);
    }
    for (int64_t n = 0; n < 8; ++n) {
        std::vector<AVFrame*> out;
        const int r = workers.Receive(out, true);
        if (n == 5) {
            EXPECT_EQ(r, AVERROR(EIO));
            EXPECT_TRUE(out.empty());
        } else {
            EXPECT_EQ(r, 0) << n;
            ASSERT_EQ(out.size(), 2u) << n;
            EXPECT_EQ(out[0]->pts, n * 10);
        }
        for (AVFrame*& f : out) {
            av_frame_free(&f);
        }
    }
}

TEST_P(FrameWorkers, DropTheFramesStillQueuedWhenDestroyed) {
    std::atomic<int> worked{0};
    {
        TFrameWorkers workers(GetParam(), [&worked] {
            return [&worked](AVFrame* frame, std::vector<AVFrame*>& out) {
                ++worked;
                out.push_back(av_frame_clone(frame));
                return 0;
            };
        });
        for (int64_t n = 0; n < 6; ++n) {
            AVFrame* f = NumberedFrame(n);
            ASSERT_EQ(workers.Send(f), 0);
            av_frame_free(&f);
        }
        std::vector<AVFrame*> out;
        ASSERT_EQ(workers.Receive(out, true), 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->pts, 0);
        av_frame_free(&out[0]);
    } // the rest, worked on or not, is freed here (the sanitizer build sees a leak)
    EXPECT_GE(worked.load(), 1);
}

// 0: the calling thread does the work as each frame is sent.
INSTANTIATE_TEST_SUITE_P(Workers, FrameWorkers, ::testing::Values(0, 1, 3));

} // namespace
