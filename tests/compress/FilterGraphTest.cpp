// The filter graph the GIF writer builds its palettes with.
#include <gtest/gtest.h>

#include "compress/FilterGraph.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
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

} // namespace
