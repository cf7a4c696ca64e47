// Decoded frames of any width become whole RGB images: odd widths, whose last pixel shares its
// chroma with a pixel that is not there, keep every column and the rows in order.
#include "player/FrameConverter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// A picture size with a planar pixel format; the formats differ in how far the chroma planes are
// subsampled.
struct TSizeCase {
    int Width;
    int Height;
    AVPixelFormat Format;
};

class FrameConverterTest : public testing::TestWithParam<TSizeCase> {};

// Full-range grey: Y is the level of every channel, whatever the chroma subsampling.
int Level(int x, int y) {
    // Stays within 20 to 219, and neighbours differ by far more than the test's tolerance, so a
    // shifted column or row shows: (0, 0) gives 20, (1, 0) gives 27, (0, 1) gives 49.
    return (x * 7 + y * 29) % 200 + 20;
}

TEST_P(FrameConverterTest, EveryPixelOfAnOddSizeIsConverted) {
    const TSizeCase c = GetParam();
    AVFrame* frame = av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    frame->width = c.Width;
    frame->height = c.Height;
    frame->format = c.Format;
    // Without this mark the levels could be taken for limited range and stretched on conversion.
    frame->color_range = AVCOL_RANGE_JPEG;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    for (int y = 0; y < c.Height; ++y) {
        for (int x = 0; x < c.Width; ++x) {
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(Level(x, y));
        }
    }
    for (int plane = 1; plane < 3; ++plane) {
        // 4:2:0 halves the chroma rows, rounding up: 3 picture rows need 2. The other formats here
        // keep one chroma row for each picture row.
        const int rows = c.Format == AV_PIX_FMT_YUV420P ? (c.Height + 1) / 2 : c.Height;
        for (int y = 0; y < rows; ++y) {
            // 128 is neutral chroma. Whole lines are filled, padding included, so the chroma width
            // need not be worked out for each format.
            std::fill_n(frame->data[plane] + y * frame->linesize[plane], frame->linesize[plane],
                        uint8_t{128});
        }
    }
    TFrameConverter converter;
    TRgbImage image;
    ASSERT_TRUE(converter.Convert(*frame, image));
    av_frame_free(&frame);
    // The sizes are asserted first because the loop below reads pixels by them.
    ASSERT_EQ(image.Width, c.Width);
    ASSERT_EQ(image.Height, c.Height);
    ASSERT_EQ(image.Pixels.size(), static_cast<size_t>(c.Width) * c.Height);
    for (int y = 0; y < c.Height; ++y) {
        for (int x = 0; x < c.Width; ++x) {
            const uint32_t pixel = image.Pixel(x, y);
            // In a grey pixel all three channels carry the level; the tolerance of 2 allows for
            // rounding in the conversion.
            for (int shift : {0, 8, 16}) {
                EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xff), Level(x, y), 2)
                    << "pixel " << x << ", " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameConverterTest,
                         testing::Values(TSizeCase{93, 16, AV_PIX_FMT_YUV420P},
                                         TSizeCase{15, 3, AV_PIX_FMT_YUV420P},
                                         TSizeCase{1, 1, AV_PIX_FMT_YUV420P},
                                         TSizeCase{7, 5, AV_PIX_FMT_YUV422P},
                                         TSizeCase{16, 16, AV_PIX_FMT_YUV444P}),
                         [](const auto& info) {
                             // Gives names such as 93x16_0; the index keeps them distinct even if
                             // a size is listed twice.
                             return std::to_string(info.param.Width) + "x" +
                                    std::to_string(info.param.Height) + "_" +
                                    std::to_string(info.index);
                         });

} // namespace
