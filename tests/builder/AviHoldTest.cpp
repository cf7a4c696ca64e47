// The last frame of an AVI keeps its hold: the stream lasts the sum of the durations, on every
// road a build takes (uncompressed, compressed frame by frame or on workers, writing on the
// build's own thread as a window does), and players other than libavformat agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "builder/BuildHost.h"
#include "support/AviCheck.h"
#include "support/Fixtures.h"
#include "support/RiffWalker.h"
#include "support/RunProgram.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

namespace fs = std::filesystem;

// The stream's duration in seconds as libavformat reads it from the file, or -1.
double LavfSeconds(const std::string& path) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) {
        return -1;
    }
    double seconds = -1;
    if (avformat_find_stream_info(in, nullptr) >= 0 && in->nb_streams == 1 &&
        in->streams[0]->duration != AV_NOPTS_VALUE) {
        seconds = static_cast<double>(in->streams[0]->duration) * av_q2d(in->streams[0]->time_base);
    }
    avformat_close_input(&in);
    return seconds;
}

// "Duration: 0:00:00.750000000" in what gst-discoverer-1.0 says, as seconds, or -1.
double GstreamerSeconds(const std::string& path) {
    const TRun r = RunProgram("/usr/bin/gst-discoverer-1.0", {path});
    const size_t at = r.out.find("Duration: ");
    int h = 0;
    int m = 0;
    double s = -1;
    if (r.status != 0 || at == std::string::npos ||
        std::sscanf(r.out.c_str() + at, "Duration: %d:%d:%lf", &h, &m, &s) != 3) {
        return -1;
    }
    return h * 3600.0 + m * 60.0 + s;
}

// The duration mpv gives the file when it plays it to the end without output, or -1.
double MpvSeconds(const std::string& path) {
    const TRun r = RunProgram("/usr/bin/mpv", {"--no-config", "--vo=null", "--ao=null",
                                               "--term-playing-msg=LENGTH=${=duration}", path});
    const size_t at = r.out.find("LENGTH=");
    double s = -1;
    if (r.status != 0 || at == std::string::npos ||
        std::sscanf(r.out.c_str() + at, "LENGTH=%lf", &s) != 1) {
        return -1;
    }
    return s;
}

struct THoldCase {
    const char* name;
    const char* compressor; // null: uncompressed
    int jobs;
    bool threadFree; // writes on the build's own thread, as the window's builds do
};

const THoldCase HoldCases[] = {
    {"Uncompressed", nullptr, 1, false},       {"UncompressedWindow", nullptr, 1, true},
    {"MotionJpeg", "MJPG", 1, false},          {"MotionJpegWindow", "MJPG", 1, true},
    {"MotionJpegOnWorkers", "MJPG", 3, false},
};

class AviHold : public ::testing::TestWithParam<THoldCase> {
protected:
    void SetUp() override { AVIFileInit(); }
    void TearDown() override { AVIFileExit(); }

    // Builds three frames held 1, 3 and 2 periods at 8 frames per second.
    std::string Build() {
        const THoldCase& c = GetParam();
        for (uint8_t i = 0; i < 3; ++i) {
            TBmpShape shape;
            shape.width = 64;
            shape.height = 48;
            shape.seed = static_cast<uint8_t>(i + 1);
            frames.push_back(MakeBmp(shape));
            build.FileNames.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
            WriteBytes(build.FileNames.back(), frames.back());
        }
        build.durations = {1, 3, 2};
        build.FPS = 8;
        build.Jobs = c.jobs;
        build.keepThreadFree = c.threadFree;
        build.OutputFile = dir.File("hold.avi");
        if (c.compressor != nullptr) {
            build.Confirm(mmioStringToFOURCC(c.compressor, 0));
            build.BuildAVICompressed();
        } else {
            build.BuildAVI();
        }
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        return build.OutputFile;
    }

    TTempDir dir;
    TCompressHost build;
    std::vector<std::vector<uint8_t>> frames;
};

TEST_P(AviHold, TheStreamLastsTheSumOfTheDurationsInEveryReader) {
    const std::string out = Build();
    const TRiffWalker w(out);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_EQ(w.StreamHeader().at(9), 6u) << "strh dwLength";
    EXPECT_EQ(w.OdmlTotalFrames(), 6u);
    if (GetParam().compressor == nullptr) {
        // The frames at 0, 1 and 4, empty samples everywhere else up to the end.
        ExpectAviHolds(out,
                       {{0, PixelBlockOf(frames[0]), true},
                        {1, PixelBlockOf(frames[1]), true},
                        {4, PixelBlockOf(frames[2]), true}},
                       6);
    } else {
        const TDemuxed d = Demux(out);
        ASSERT_EQ(d.error, "");
        std::vector<int64_t> shown;
        for (const TDemuxPacket& p : d.packets) {
            if (!p.data.empty()) {
                shown.push_back(p.pts);
            }
        }
        EXPECT_EQ(shown, (std::vector<int64_t>{0, 1, 4}));
    }

    EXPECT_NEAR(LavfSeconds(out), 0.75, 1e-6) << "libavformat";
    if (!fs::exists("/usr/bin/gst-discoverer-1.0") || !fs::exists("/usr/bin/mpv")) {
        GTEST_SKIP() << "GStreamer's discoverer or mpv is not installed";
    }
    EXPECT_NEAR(GstreamerSeconds(out), 0.75, 1e-6) << "GStreamer";
    EXPECT_NEAR(MpvSeconds(out), 0.75, 1e-6) << "mpv";
}

INSTANTIATE_TEST_SUITE_P(Roads, AviHold, ::testing::ValuesIn(HoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame held one period adds nothing after it, and a single frame lasts its own hold.
TEST(AviHoldEnds, OneFrameLastsItsHoldAndAHoldOfOneAddsNoEmptySample) {
    AVIFileInit();
    TTempDir dir;
    TBmpShape shape;
    const std::vector<uint8_t> bmp = MakeBmp(shape);
    WriteBytes(dir.File("f.bmp"), bmp);
    for (const int32_t hold : {1, 7}) {
        TCompressHost build;
        build.FileNames = {dir.File("f.bmp")};
        build.durations = {hold};
        build.FPS = 8;
        build.OutputFile = dir.File("one" + std::to_string(hold) + ".avi");
        build.BuildAVI();
        ExpectAviHolds(build.OutputFile, {{0, PixelBlockOf(bmp), true}}, hold);
    }
    AVIFileExit();
}

} // namespace
