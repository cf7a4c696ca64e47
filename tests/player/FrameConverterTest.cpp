// Decoded frames of any width become whole RGB images: odd widths, whose last pixel shares its
// chroma with a pixel that is not there, keep every column and the rows in order; and YUV comes
// back to RGB by the matrix and range the stream is tagged with.
#include "player/FrameConverter.h"

#include <gtest/gtest.h>

#include "support/Ycc.h"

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

// A stream's frame of one colour, as the stream's own matrix and range made it; its tags say
// which. Untagged streams were made with BT.601 (ours before they were tagged, and what readers
// assume below HD).
struct TTagCase {
    const char* name;
    AVPixelFormat format;
    AVColorSpace tagged;
    AVColorRange range;
    TMatrix madeWith;
};

void PrintTo(const TTagCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertsByTheTags : public testing::TestWithParam<TTagCase> {};

TEST_P(ConvertsByTheTags, GivesTheColourTheStreamWasMadeFrom) {
    const TTagCase& c = GetParam();
    const bool full = c.range == AVCOL_RANGE_JPEG || c.format == AV_PIX_FMT_YUVJ420P;
    // Colours far apart in each matrix: a frame read by the wrong one is off by 10 levels or
    // more in some channel, by the wrong range by 8 or more.
    for (const int rgb : {0x28aa5a, 0xc82828, 0x1e3cc8}) {
        const int r = rgb >> 16, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
        const TYcc ycc = YccOf(r, g, b, c.madeWith, full);
        AVFrame* frame = av_frame_alloc();
        ASSERT_NE(frame, nullptr);
        frame->width = 6;
        frame->height = 4;
        frame->format = c.format;
        frame->colorspace = c.tagged;
        frame->color_range = c.range;
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        const int values[3] = {ycc.Y, ycc.Cb, ycc.Cr};
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? 4 : 2;
            for (int y = 0; y < rows; ++y) {
                std::fill_n(frame->data[plane] + y * frame->linesize[plane], frame->linesize[plane],
                            static_cast<uint8_t>(values[plane]));
            }
        }
        TFrameConverter converter;
        TRgbImage image;
        ASSERT_TRUE(converter.Convert(*frame, image));
        av_frame_free(&frame);
        const uint32_t pixel = image.Pixel(3, 2);
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xff), r, 2) << std::hex << rgb;
        EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xff), g, 2) << std::hex << rgb;
        EXPECT_NEAR(static_cast<int>(pixel & 0xff), b, 2) << std::hex << rgb;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ConvertsByTheTags,
    testing::Values(
        TTagCase{"Bt709Limited", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, BT709},
        TTagCase{"Bt709Full", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, BT709},
        TTagCase{"Bt470bgLimited", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG, BT601},
        TTagCase{"Smpte170mLimited", AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG,
                 BT601},
        TTagCase{"Untagged", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
                 BT601},
        TTagCase{"JpegFormat", AV_PIX_FMT_YUVJ420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, BT601},
        TTagCase{"Bt709JpegFormat", AV_PIX_FMT_YUVJ420P, AVCOL_SPC_BT709, AVCOL_RANGE_UNSPECIFIED,
                 BT709}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
