// The filter graph the GIF writer builds its palettes with, and a worker's filtering.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compress/FilterGraph.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

TEST(FilterGraph, TakesEachFrameWhenItIsSentNotWhenAnOutputIsAskedFor) {
    // A palette for the whole movie comes out only at the end: frames that waited in the graph
    // until then would hold a movie's worth of memory. Each frame sent is taken at once, so
    // the graph keeps no reference to the one buffer sent over and over.
    TFilterGraph graph;
    ASSERT_EQ(graph.Open("[in0]palettegen[out]", {{16, 8, AV_PIX_FMT_BGRA, {1, 8}}}), 0);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = 16;
    frame->height = 8;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    for (int i = 0; i < 20; ++i) {
        for (int y = 0; y < frame->height; ++y) {
            for (int x = 0; x < frame->width * 4; ++x) {
                frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(x * 7 + i);
            }
        }
        frame->pts = i;
        ASSERT_EQ(graph.Send(0, frame), 0);
        EXPECT_EQ(av_buffer_get_ref_count(frame->buf[0]), 1) << "frame " << i << " waits";
    }
    ASSERT_EQ(graph.Send(0, nullptr), 0);
    AVFrame* palette = av_frame_alloc();
    ASSERT_EQ(graph.Receive(palette), 0);
    EXPECT_EQ(palette->width * palette->height, 256);
    av_frame_free(&palette);
    av_frame_free(&frame);
}

// A closed graph (its filters and what they held freed) takes and gives nothing until it is
// opened again, and then works as a new one.
TEST(FilterGraph, ClosedTakesNothingUntilOpenedAgain) {
    TFilterGraph graph;
    const std::vector<TFilterInput> in{{16, 8, AV_PIX_FMT_BGRA, {1, 8}}};
    ASSERT_EQ(graph.Open("[in0]palettegen[out]", in), 0);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = 16;
    frame->height = 8;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    std::memset(frame->data[0], 0x40, static_cast<size_t>(frame->linesize[0]) * frame->height);
    ASSERT_EQ(graph.Send(0, frame), 0);
    graph.Close();
    AVFrame* out = av_frame_alloc();
    EXPECT_EQ(graph.Send(0, frame), AVERROR(EINVAL));
    EXPECT_EQ(graph.Receive(out), AVERROR(EINVAL));
    ASSERT_EQ(graph.Open("[in0]palettegen[out]", in), 0);
    ASSERT_EQ(graph.Send(0, frame), 0);
    ASSERT_EQ(graph.Send(0, nullptr), 0);
    EXPECT_EQ(graph.Receive(out), 0);
    EXPECT_EQ(out->width * out->height, 256);
    av_frame_free(&out);
    av_frame_free(&frame);
}

constexpr int W = 48, H = 32;

// Frames unlike each other: a gradient with a square that moves (three frames in a row, so that
// a filter keeping the frame before would see a small change), noise, a flat colour, three
// stripes, and a gradient whose alpha falls to the right.
AVFrame* VariedFrame(int i) {
    const int kind[] = {0, 0, 0, 1, 2, 3, 4, 0, 0, 1};
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_BGRA;
    f->width = W;
    f->height = H;
    EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
    uint32_t seed = 12345u + static_cast<uint32_t>(i);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            uint8_t* p = f->data[0] + y * f->linesize[0] + x * 4;
            seed = seed * 1664525u + 1013904223u;
            const bool square = x >= i && x < i + 8 && y >= i % 20 && y < i % 20 + 8;
            const uint8_t kinds[5][4] = {
                {static_cast<uint8_t>(square ? 40 : x * 5), static_cast<uint8_t>(y * 8),
                 static_cast<uint8_t>(square ? 250 : 3 * x + y), 255},
                {static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                 static_cast<uint8_t>(seed >> 8), 255},
                {static_cast<uint8_t>(20 * i), 90, 200, 255},
                {static_cast<uint8_t>(x % 3 == 0 ? 255 : 0),
                 static_cast<uint8_t>(x % 3 == 1 ? 255 : 0),
                 static_cast<uint8_t>(x % 3 == 2 ? 255 : 0), 255},
                {static_cast<uint8_t>(y * 8), static_cast<uint8_t>(x * 5), 128,
                 static_cast<uint8_t>(255 - x * 5)},
            };
            std::memcpy(p, kinds[kind[i % 10]], 4);
        }
    }
    f->pts = i;
    return f;
}

// A picture's bytes: its indices row by row, then its palette.
std::string Bytes(const AVFrame* f) {
    std::string b;
    for (int y = 0; y < f->height; ++y) {
        b.append(reinterpret_cast<const char*>(f->data[0] + y * f->linesize[0]),
                 static_cast<size_t>(f->width));
    }
    if (f->data[1] != nullptr) {
        b.append(reinterpret_cast<const char*>(f->data[1]), 1024);
    }
    return b;
}

constexpr int Frames = 10;
const TFilterInput In{W, H, AV_PIX_FMT_BGRA, {1, 8}};

// The movie palette of the varied frames, through palettegen.
AVFrame* MoviePalette() {
    TFilterGraph graph;
    EXPECT_EQ(graph.Open("[in0]palettegen[out]", {In}), 0);
    for (int i = 0; i < Frames; ++i) {
        AVFrame* f = VariedFrame(i);
        EXPECT_EQ(graph.Send(0, f), 0);
        av_frame_free(&f);
    }
    EXPECT_EQ(graph.Send(0, nullptr), 0);
    AVFrame* palette = av_frame_alloc();
    EXPECT_EQ(graph.Receive(palette), 0);
    return palette;
}

// Each frame's picture when frame i goes to graph i % graphs (each its own TFrameFilter).
std::vector<std::string> Reduced(const TFrameFilter::TOpen& open, int graphs) {
    std::vector<TFrameFilter> filters(static_cast<size_t>(graphs), TFrameFilter(open));
    for (int g = 1; g < graphs; ++g) {
        filters[static_cast<size_t>(g)] = TFrameFilter(open); // a graph of its own
    }
    std::vector<std::string> pictures;
    for (int i = 0; i < Frames; ++i) {
        AVFrame* f = VariedFrame(i);
        std::vector<AVFrame*> out;
        EXPECT_EQ(filters[static_cast<size_t>(i % graphs)](f, out), 0);
        av_frame_free(&f);
        EXPECT_EQ(out.size(), 1u) << "frame " << i;
        for (AVFrame*& p : out) {
            EXPECT_EQ(p->pts, i);
            pictures.push_back(Bytes(p));
            av_frame_free(&p);
        }
    }
    return pictures;
}

class FrameFilter : public ::testing::Test {
protected:
    void SetUp() override { av_log_set_level(AV_LOG_ERROR); } // palettegen's statistics
};

// The GIF writer reduces frames on several graphs: that gives the bytes of one graph only if
// palettegen and paletteuse keep nothing from one frame that changes the next.
TEST_F(FrameFilter, PalettesPerFrameOnThreeGraphsAreThoseOfOne) {
    const TFrameFilter::TOpen open = [](TFilterGraph& graph) {
        return graph.Open("[in0]split[a][b];[a]palettegen=stats_mode=single[p];"
                          "[b][p]paletteuse=new=1[out]",
                          {In});
    };
    const std::vector<std::string> one = Reduced(open, 1);
    ASSERT_EQ(one.size(), static_cast<size_t>(Frames));
    EXPECT_NE(one[0].substr(W * H), one[1].substr(W * H)) << "the palettes should differ";
    EXPECT_EQ(Reduced(open, 3), one);
    EXPECT_EQ(Reduced(open, 2), one);
}

TEST_F(FrameFilter, AMoviePaletteOnThreeGraphsIsThatOfOne) {
    AVFrame* palette = MoviePalette();
    const TFilterInput pal{
        palette->width, palette->height, static_cast<AVPixelFormat>(palette->format), {1, 8}};
    const TFrameFilter::TOpen open = [pal, palette](TFilterGraph& graph) {
        int r = graph.Open("[in0][in1]paletteuse[out]", {In, pal});
        r = r < 0 ? r : graph.Send(1, palette);
        return r < 0 ? r : graph.Send(1, nullptr);
    };
    // (paletteuse's diff_mode=rectangle, which keeps the frame before, fails this.)
    const std::vector<std::string> one = Reduced(open, 1);
    ASSERT_EQ(one.size(), static_cast<size_t>(Frames));
    EXPECT_EQ(Reduced(open, 3), one);
    av_frame_free(&palette);
}

TEST_F(FrameFilter, EndsAGraphThatKeepsAFrameBackAndBuildsItAnew) {
    // reverse gives nothing until its input ends.
    int opened = 0;
    TFrameFilter filter([&opened](TFilterGraph& graph) {
        ++opened;
        return graph.Open("[in0]reverse[out]", {In});
    });
    for (int i = 0; i < 3; ++i) {
        AVFrame* f = VariedFrame(i);
        std::vector<AVFrame*> out;
        ASSERT_EQ(filter(f, out), 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->pts, i);
        EXPECT_EQ(std::memcmp(out[0]->data[0], f->data[0], W * 4), 0);
        av_frame_free(&out[0]);
        av_frame_free(&f);
    }
    EXPECT_EQ(opened, 3);
}

TEST_F(FrameFilter, GivesTheErrorOfAGraphThatCannotBeBuilt) {
    TFrameFilter filter(
        [](TFilterGraph& graph) { return graph.Open("[in0]nosuchfilter[out]", {In}); });
    AVFrame* f = VariedFrame(0);
    std::vector<AVFrame*> out;
    EXPECT_LT(filter(f, out), 0);
    EXPECT_TRUE(out.empty());
    av_frame_free(&f);
}

} // namespace
