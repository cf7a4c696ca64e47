// The colour of the streams we write, as a reader finds it (libavformat and libavcodec, what
// ffprobe shows): each compressor's one colour description, which the conversion from RGB
// follows and the stream carries in the codec and the container, so that the frames come back
// as their bitmaps at every size; and the defaults of MP4, QuickTime and WebM, 8-bit 4:2:0 with
// the index first, also when the disk fills while the index moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "builder/BuildHost.h"
#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "compress/Compressors.h"
#include "compress/FramePicture.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/Ycc.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

namespace fs = std::filesystem;

// Three frames of one colour each, the middle one the colour that BT.601 at HD turned into
// (28,152,89) in browsers.
const int Colours[3][3] = {{200, 40, 40}, {40, 170, 90}, {220, 200, 150}};

TPicture Flat(int width, int height, const int rgb[3]) {
    TPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (size_t at = 0; at < p.bgr.size(); at += 3) {
        p.bgr[at] = static_cast<uint8_t>(rgb[2]);
        p.bgr[at + 1] = static_cast<uint8_t>(rgb[1]);
        p.bgr[at + 2] = static_cast<uint8_t>(rgb[0]);
    }
    return p;
}

FOURCC CodeOf(const std::string& code) {
    return mmioFOURCC(code[0], code[1], code[2], code[3]);
}

class MovieColour : public testing::Test {
protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_ERROR);
        AVIFileInit(); // as the build window does, for the AVI kind
        build.FPS = 8;
        build.durations = {1, 3, 2};
    }
    void TearDown() override { AVIFileExit(); }
    // The three frames at that size into out.EXTENSION, through the code or, empty, without
    // compression (the container's default). The build's messages must be none.
    std::string Build(const std::string& code, const std::string& extension, int width,
                      int height) {
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir.File("f" + std::to_string(i) + ".bmp");
            WriteBytes(path, BmpOf(Flat(width, height, Colours[i])));
            build.FileNames.push_back(path);
        }
        build.OutputFile = dir.File("out." + extension);
        if (code.empty()) {
            build.BuildAVI();
        } else {
            build.Confirm(CodeOf(code), 6500, 0);
            build.BuildAVICompressed();
        }
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        return build.OutputFile;
    }
    TTempDir dir;
    TCompressHost build;
};

struct TStreamCase {
    const char* code; // empty: without compression
    const char* extension;
    int width;
    int height;
    const char* pixelFormat;
    const char* profile;
    const char* matrix; // "unknown": the stream says nothing
    const char* range;
};

void PrintTo(const TStreamCase& c, std::ostream* os) {
    *os << (*c.code ? c.code : "default") << " " << c.extension << " " << c.width << "x"
        << c.height;
}

class StreamColour : public MovieColour, public testing::WithParamInterface<TStreamCase> {};

TEST_P(StreamColour, IsTaggedAndTheFramesComeBackAsTheirBitmaps) {
    const TStreamCase& c = GetParam();
    if (*c.code && FindCompressor(CodeOf(c.code)) == nullptr) {
        GTEST_SKIP() << c.code << ": its encoder is not in this libavcodec";
    }
    const std::string out = Build(c.code, c.extension, c.width, c.height);
    const TDemuxed stream = Demux(out, true, nullptr);
    ASSERT_EQ(stream.error, "");
    EXPECT_EQ(stream.pixelFormat, c.pixelFormat);
    if (*c.profile) {
        EXPECT_EQ(stream.profile, c.profile);
    }
    EXPECT_EQ(stream.colorSpace, c.matrix);
    EXPECT_EQ(stream.colorRange, c.range);
    const bool tagged = std::string(c.matrix) != "unknown";
    EXPECT_EQ(stream.colorPrimaries, tagged ? "bt709" : "unknown");
    EXPECT_EQ(stream.colorTransfer, tagged ? "bt709" : "unknown");

    // Read back by the tags (BT.601 where there are none), each frame is its bitmap's colour.
    const TDecodedMovie movie = DecodeMovie(out, nullptr);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const TPicture& p = movie.frames[i].picture;
        const size_t at = (static_cast<size_t>(p.height / 2) * p.width + p.width / 2) * 3;
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(p.bgr[at + 2 - static_cast<size_t>(channel)], Colours[i][channel], 4)
                << "frame " << i << ", channel "
                << "RGB"[channel];
        }
    }
}

// Containers' defaults at SD and HD (the size once decided the matrix players assumed);
// compressors in the kinds they go into, where the codec or the container carries the colour.
// Motion JPEG and VP8 keep the BT.601 of their own definitions; MPEG-4 Part 2 in an AVI can say
// nothing of its colour and keeps BT.601 untagged, as every such file before.
const TStreamCase StreamCases[] = {
    {"", "mp4", 320, 240, "yuv420p", "High", "bt709", "tv"},
    {"", "mp4", 1280, 720, "yuv420p", "High", "bt709", "tv"},
    {"", "mov", 320, 240, "yuv420p", "High", "bt709", "tv"},
    {"", "mov", 1280, 720, "yuv420p", "High", "bt709", "tv"},
    {"", "webm", 320, 240, "yuv420p", "Profile 0", "bt709", "tv"},
    {"", "webm", 1280, 720, "yuv420p", "Profile 0", "bt709", "tv"},
    {"H264", "avi", 1280, 720, "yuv420p", "High", "bt709", "tv"},
    {"H264", "mkv", 320, 240, "yuv420p", "High", "bt709", "tv"},
    {"HEVC", "mp4", 320, 240, "yuv420p", "Main", "bt709", "tv"},
    {"AV01", "webm", 320, 240, "yuv420p", "Main", "bt709", "tv"},
    {"VP90", "webm", 1280, 720, "yuv420p", "Profile 0", "bt709", "tv"},
    {"apcn", "mov", 320, 240, "yuv422p10le", "", "bt709", "tv"},
    {"FMP4", "mkv", 1280, 720, "yuv420p", "", "bt709", "tv"},
    {"FMP4", "avi", 320, 240, "yuv420p", "", "unknown", "unknown"},
    {"MJPG", "mp4", 320, 240, "yuvj420p", "", "bt470bg", "pc"},
    {"VP80", "webm", 320, 240, "yuv420p", "", "bt470bg", "tv"},
    {"H44L", "mp4", 320, 240, "yuv444p", "High 4:4:4 Predictive", "bt709", "tv"},
    {"V94L", "webm", 320, 240, "yuv444p", "Profile 1", "bt709", "tv"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, StreamColour, testing::ValuesIn(StreamCases), [](const auto& info) {
    const TStreamCase& c = info.param;
    return std::string(*c.code ? c.code : "default") + "_" + c.extension + "_" +
           std::to_string(c.width);
});

// The conversion itself, at the picture and in the padding beside it, against the matrices'
// definitions.
struct TConversionCase {
    const char* name;
    AVPixelFormat format;
    TYuvColour colour;
    TMatrix matrix;
    bool full;
};

void PrintTo(const TConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class FramePictureColour : public testing::TestWithParam<TConversionCase> {};

TEST_P(FramePictureColour, ConvertsByTheMatrixAndRangeItIsGiven) {
    const TConversionCase& c = GetParam();
    const TPicture picture = Flat(6, 4, Colours[1]);
    const std::vector<uint8_t> bmp = BmpOf(picture);
    TFramePicture maker;
    ASSERT_EQ(maker.SetFormat(bmp.data() + 14, 40), TDibStatus::Ok);
    AVFrame* frame = av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    // Padded by two pixels each way: the black there in the same range.
    ASSERT_EQ(maker.Make(bmp.data() + 54, bmp.size() - 54, c.format, c.colour, 8, 6, frame),
              TDibStatus::Ok);
    const TYcc want = YccOf(Colours[1][0], Colours[1][1], Colours[1][2], c.matrix, c.full);
    EXPECT_NEAR(frame->data[0][0], want.Y, 1);
    EXPECT_NEAR(frame->data[1][0], want.Cb, 1);
    EXPECT_NEAR(frame->data[2][0], want.Cr, 1);
    EXPECT_EQ(frame->data[0][5 * frame->linesize[0] + 7], c.full ? 0 : 16);
    const int shift = c.format == AV_PIX_FMT_YUV444P ? 0 : 1;
    EXPECT_EQ(frame->data[1][(5 >> shift) * frame->linesize[1] + (7 >> shift)], 128);
    EXPECT_EQ(frame->colorspace, c.colour.Matrix);
    EXPECT_EQ(frame->color_range, c.colour.Range);
    av_frame_free(&frame);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, FramePictureColour,
    testing::Values(
        TConversionCase{"Bt709Limited",
                        AV_PIX_FMT_YUV420P,
                        {AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, AVCOL_PRI_BT709, AVCOL_TRC_BT709},
                        BT709,
                        false},
        TConversionCase{"Bt709Limited444",
                        AV_PIX_FMT_YUV444P,
                        {AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, AVCOL_PRI_BT709, AVCOL_TRC_BT709},
                        BT709,
                        false},
        TConversionCase{"JpegFull",
                        AV_PIX_FMT_YUVJ420P,
                        {AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, AVCOL_PRI_BT709, AVCOL_TRC_BT709},
                        BT601,
                        true},
        TConversionCase{"Untagged", AV_PIX_FMT_YUV420P, {}, BT601, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The top-level boxes of an MP4 or QuickTime file, in order; empty when they do not add up.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    std::vector<std::string> boxes;
    size_t at = 0;
    while (at + 8 <= b.size()) {
        uint64_t size = BE32At(b, at);
        if (size == 1 && at + 16 <= b.size()) {
            size = Be64(b.data() + at + 8);
        }
        if (size < 8 || size > b.size() - at) {
            return {};
        }
        boxes.emplace_back(reinterpret_cast<const char*>(&b[at + 4]), 4);
        at += size;
    }
    return at == b.size() ? boxes : std::vector<std::string>{};
}

class FastStart : public MovieColour, public testing::WithParamInterface<const char*> {};

TEST_P(FastStart, PutsTheIndexBeforeTheData) {
    for (const char* code : {"", "H264"}) {
        build.FileNames.clear();
        const std::string out = Build(code, GetParam(), 320, 240);
        const std::vector<std::string> boxes = TopLevelBoxes(out);
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        ASSERT_NE(moov, boxes.end()) << testing::PrintToString(boxes);
        ASSERT_NE(mdat, boxes.end()) << testing::PrintToString(boxes);
        EXPECT_LT(moov, mdat) << testing::PrintToString(boxes);
        const TDemuxed d = Demux(out, true, nullptr);
        EXPECT_EQ(d.error, "");
        EXPECT_EQ(d.packets.size(), 3u);
    }
}

// The index moves in front while the file is completed, which takes the file past the size the
// data alone reached: a disk that fills then fails the build, which keeps the earlier file.
TEST_P(FastStart, ADiskThatFillsWhileTheIndexMovesKeepsTheEarlierFile) {
    const std::string done = Build("", GetParam(), 320, 240);
    const uintmax_t size = fs::file_size(done);
    fs::rename(done, dir.File("first"));
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteBytes(build.OutputFile, earlier);
    std::vector<std::string> told; // thrown when a frame meets it, else said at the end
    {
        const TFileSizeLimit full(size - 1); // room for everything but the index's last byte
        try {
            build.BuildAVI();
        } catch (const EMovieWriteError& e) {
            told.push_back(e.Message());
        }
    }
    told.insert(told.end(), build.messages.begin(), build.messages.end());
    EXPECT_EQ(told,
              std::vector<std::string>{"Cannot write " + build.OutputFile + ": File too large"});
    EXPECT_EQ(ReadBytes(build.OutputFile), earlier);
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(entry.path().extension() == ".bmp" || name == "first" ||
                    entry.path() == build.OutputFile)
            << name << " is left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FastStart, testing::Values("mp4", "mov"));

// A picture with detail everywhere, as a photograph or a rendered frame has: smooth waves of
// colour under grain in the brightness (the same in all three channels).
TPicture Detailed(int width, int height) {
    TPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = static_cast<int>((seed >> 16) % 24);
            uint8_t* bgr = p.bgr.data() + 3 * (static_cast<size_t>(y) * width + x);
            for (int c = 0; c < 3; ++c) {
                const double wave = 90 * std::sin((x * (1 + c) + y * (3 - c)) / 20.0);
                bgr[c] = static_cast<uint8_t>(std::lround(118 + wave) + grain);
            }
        }
    }
    return p;
}

double Psnr(double squares, size_t samples) {
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(samples) / std::max(squares, 1e-9));
}

// The 4:2:0 pictures of the streams whose containers tag them (MP4, QuickTime, Matroska, WebM)
// are rounded exactly: the luma 59 dB from the matrix's own, where the fast rounding gave 53 dB
// (noise for the encoder to spend bits on), and the picture back by its tags at 49 dB. AVI's
// streams keep the rounding their files were made with.
TEST(FramePictureRounding, TaggedStreamsAreRoundedExactlyAndAviKeepsItsRounding) {
    const TPicture picture = Detailed(96, 64);
    const std::vector<uint8_t> bmp = BmpOf(picture);
    const TCompressor* h264 = FindCompressor("H264");
    ASSERT_NE(h264, nullptr);
    double luma[2] = {};
    std::vector<uint8_t> planes[2];
    for (int tagged = 0; tagged < 2; ++tagged) {
        const TYuvColour colour = ::StreamColour(*h264, AV_PIX_FMT_YUV420P, tagged == 1);
        ASSERT_EQ(colour.Matrix, AVCOL_SPC_BT709);
        ASSERT_EQ(colour.Range, AVCOL_RANGE_MPEG);
        TFramePicture maker;
        ASSERT_EQ(maker.SetFormat(bmp.data() + 14, 40), TDibStatus::Ok);
        AVFrame* frame = av_frame_alloc();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(maker.Make(bmp.data() + 54, bmp.size() - 54, AV_PIX_FMT_YUV420P, colour,
                             picture.width, picture.height, frame),
                  TDibStatus::Ok);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* bgr = picture.bgr.data() + 3 * (size_t(y) * picture.width + x);
                const double want =
                    16 + 219 * (0.2126 * bgr[2] + 0.7152 * bgr[1] + 0.0722 * bgr[0]) / 255;
                const double d = frame->data[0][y * frame->linesize[0] + x] - want;
                luma[tagged] += d * d;
                planes[tagged].push_back(frame->data[0][y * frame->linesize[0] + x]);
            }
        }
        if (tagged == 1) {
            std::vector<uint8_t> back(picture.bgr.size());
            ASSERT_TRUE(ConvertByTags(frame, AV_PIX_FMT_BGR24, back.data(), 3 * picture.width));
            double squares = 0;
            for (size_t i = 0; i < back.size(); ++i) {
                const double d = double(back[i]) - picture.bgr[i];
                squares += d * d;
            }
            EXPECT_GE(Psnr(squares, back.size()), 47.0) << "RGB after 4:2:0 and back (49 dB)";
        }
        av_frame_free(&frame);
    }
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    EXPECT_GE(Psnr(luma[1], pixels), 58.0) << "tagged";
    EXPECT_LT(Psnr(luma[0], pixels), 56.0) << "AVI";
    EXPECT_NE(planes[0], planes[1]);
}

} // namespace
