// H.264 and HEVC with B-frames in the containers that carry them (MP4, QuickTime, Matroska):
// the packets come in decoding order, and yet every frame starts at its position, the first at
// 0, each holds until the next starts and the last until the movie's end, as libavformat and
// GStreamer (a second reader, with demuxers of its own) both read them; an AVI keeps its
// frames in order. --keyframes sets the interval of key frames in every container.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "builder/BuildHost.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RunProgram.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

constexpr int Fps = 10;
// Holds in periods, the last one long: a frame held past the others' reorder window.
const std::vector<int32_t> Holds = {1, 3, 1, 2, 7, 1, 1, 1, 4, 1, 2, 1, 1, 1, 3, 1, 1, 2, 1, 9};

std::vector<int64_t> Starts() {
    std::vector<int64_t> starts;
    int64_t at = 0;
    for (const int32_t h : Holds) {
        starts.push_back(at);
        at += h;
    }
    return starts;
}

int64_t End() {
    const std::vector<int64_t> s = Starts();
    return s.back() + Holds.back();
}

struct TReorderCase {
    const char* code;
    const char* extension;
};

void PrintTo(const TReorderCase& c, std::ostream* os) {
    *os << c.code << " in " << c.extension;
}

// The frames' starts (seconds from the first shown) and the movie's end as GStreamer plays
// the file: each decoded buffer's time within the demuxer's segment, which an edit list moves.
struct TGstTimes {
    std::string error;
    std::vector<double> starts;
    double end = 0;
};

uint64_t Field(const std::string& text, const std::string& name) {
    const size_t at = text.find(name + "=(guint64)");
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + name.size() + 10));
}

double Clock(const std::string& text) { // "0:00:01.250000000"
    int h = 0, m = 0;
    double s = 0;
    return std::sscanf(text.c_str(), "%d:%d:%lf", &h, &m, &s) == 3 ? h * 3600 + m * 60 + s : -1;
}

TGstTimes PlayWithGstreamer(const std::string& path, bool matroska, bool hevc) {
    TGstTimes t;
    const TRun r = RunProgram("/usr/bin/gst-launch-1.0", {"-v", "filesrc", "location=" + path, "!",
                                                          matroska ? "matroskademux" : "qtdemux",
                                                          "!", hevc ? "avdec_h265" : "avdec_h264",
                                                          "!", "fakesink", "silent=false"});
    if (r.status != 0) {
        t.error = "gst-launch-1.0: " + r.err + r.out;
        return t;
    }
    double start = -1, time = 0;
    size_t at = 0;
    while ((at = r.out.find("last-message = ", at)) != std::string::npos) {
        const size_t line = r.out.find('\n', at);
        const std::string message = r.out.substr(at, line - at);
        at = line;
        if (message.find("type: segment") != std::string::npos && start < 0) {
            start = Field(message, "start") / 1e9;
            time = Field(message, "time") / 1e9;
            const uint64_t stop = Field(message, "stop");
            t.end = stop > 0 && stop != UINT64_MAX ? stop / 1e9 - start + time : 0;
        }
        const size_t pts = message.find("pts: ");
        if (message.find("chain ") != std::string::npos && pts != std::string::npos) {
            t.starts.push_back(Clock(message.substr(pts + 5)) - start + time);
        }
    }
    std::sort(t.starts.begin(), t.starts.end());
    return t;
}

class ReorderedFrames : public ::testing::TestWithParam<TReorderCase> {
protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_ERROR);
        AVIFileInit();
    }
    void TearDown() override { AVIFileExit(); }

    // Builds the frames (a square moving over gradients: what B-frames are for) with the holds.
    std::string Build(uint32_t keyFrameEvery = 0) {
        for (size_t i = 0; i < Holds.size(); ++i) {
            pictures.push_back(MakePicture(96, 64, static_cast<int>(i)));
            const std::string path = dir.File("f" + std::to_string(i) + ".bmp");
            WriteBytes(path, BmpOf(pictures.back()));
            build.FileNames.push_back(path);
        }
        build.durations = Holds;
        build.FPS = Fps;
        build.OutputFile = dir.File(std::string("out.") + GetParam().extension);
        const char* c = GetParam().code;
        build.Confirm(mmioFOURCC(c[0], c[1], c[2], c[3]), 6500, keyFrameEvery);
        build.BuildAVICompressed();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        return build.OutputFile;
    }

    TTempDir dir;
    TCompressHost build;
    std::vector<TPicture> pictures;
};

TEST_P(ReorderedFrames, StartAtTheirPositionsAndHoldUntilTheNext) {
    const std::string out = Build();
    const TDemuxed movie = Demux(out, true, nullptr);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.packets.size(), Holds.size());
    const auto seconds = [&](int64_t ticks) {
        return static_cast<double>(ticks) * movie.timeBaseNum / movie.timeBaseDen;
    };
    // B-frames where the container carries them: some packet comes before one it is shown after.
    bool reordered = false;
    std::vector<double> starts;
    for (size_t i = 0; i < movie.packets.size(); ++i) {
        reordered = reordered || (i > 0 && movie.packets[i].pts < movie.packets[i - 1].pts);
        starts.push_back(seconds(movie.packets[i].pts));
    }
    EXPECT_TRUE(reordered);
    std::sort(starts.begin(), starts.end());
    const std::vector<int64_t> want = Starts();
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(starts[i], double(want[i]) / Fps, 1e-9) << "frame " << i;
    }

    // Each frame decodes to its picture, in order, the first at 0.
    const TDecodedMovie decoded = DecodeMovie(out, nullptr);
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.frames.size(), Holds.size());
    for (size_t i = 0; i < decoded.frames.size(); ++i) {
        EXPECT_GE(Psnr(decoded.frames[i].picture, pictures[i]), 30) << "frame " << i;
    }

    // libavformat's whole duration is the holds' sum, and the stream starts at 0.
    AVFormatContext* fmt = nullptr;
    ASSERT_GE(avformat_open_input(&fmt, out.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    EXPECT_NEAR(fmt->duration / double(AV_TIME_BASE), double(End()) / Fps, 1e-3);
    const AVStream* stream = fmt->streams[0];
    EXPECT_EQ(stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time, 0);
    avformat_close_input(&fmt);
}

// GStreamer, whose MP4 and Matroska demuxers are its own, shows the first frame at 0, every
// frame at its start and the movie to its end, the edit list applied.
TEST_P(ReorderedFrames, PlayForTheirHoldsInGstreamer) {
    const std::string extension = GetParam().extension;
    const std::string out = Build();
    const TGstTimes t =
        PlayWithGstreamer(out, extension == "mkv", std::string(GetParam().code) == "HEVC");
    ASSERT_EQ(t.error, "");
    const std::vector<int64_t> want = Starts();
    ASSERT_EQ(t.starts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(t.starts[i], double(want[i]) / Fps, 1e-6) << "frame " << i;
    }
    if (extension != "mkv") { // Matroska's segment ends with the stream, not with a stop
        EXPECT_NEAR(t.end, double(End()) / Fps, 1e-6);
    }
}

// A key frame at least every N frames, whatever the container, B-frames or not.
TEST_P(ReorderedFrames, KeepTheKeyFrameIntervalAsked) {
    const std::string out = Build(4);
    const TDemuxed movie = Demux(out, true, nullptr);
    ASSERT_EQ(movie.error, "");
    std::vector<int64_t> keys; // presentation order of the key frames
    std::vector<int64_t> all;
    for (const TDemuxPacket& p : movie.packets) {
        all.push_back(p.pts);
        if (p.key) {
            keys.push_back(p.pts);
        }
    }
    std::sort(all.begin(), all.end());
    std::sort(keys.begin(), keys.end());
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), all.front());
    int sinceKey = 0;
    for (const int64_t pts : all) {
        sinceKey = std::binary_search(keys.begin(), keys.end(), pts) ? 0 : sinceKey + 1;
        EXPECT_LT(sinceKey, 4) << "at " << pts;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, ReorderedFrames,
                         ::testing::Values(TReorderCase{"H264", "mp4"}, TReorderCase{"H264", "mov"},
                                           TReorderCase{"H264", "mkv"}, TReorderCase{"HEVC", "mp4"},
                                           TReorderCase{"HEVC", "mkv"}),
                         [](const auto& info) {
                             return std::string(info.param.code) + "_" + info.param.extension;
                         });

// An AVI stores each sample at its frame's position: H.264 there has no B-frames (its stream
// says no frame waits for a later one), and the frames decode in order.
TEST(ReorderedFramesInAvi, AreNone) {
    av_log_set_level(AV_LOG_ERROR);
    AVIFileInit();
    TTempDir dir;
    TCompressHost build;
    std::vector<TPicture> pictures;
    for (size_t i = 0; i < Holds.size(); ++i) {
        pictures.push_back(MakePicture(96, 64, static_cast<int>(i)));
        const std::string path = dir.File("f" + std::to_string(i) + ".bmp");
        WriteBytes(path, BmpOf(pictures.back()));
        build.FileNames.push_back(path);
    }
    build.durations = Holds;
    build.FPS = Fps;
    build.OutputFile = dir.File("out.avi");
    build.Confirm(mmioFOURCC('H', '2', '6', '4'), 6500, 0);
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    AVFormatContext* fmt = nullptr;
    ASSERT_GE(avformat_open_input(&fmt, build.OutputFile.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    EXPECT_EQ(fmt->streams[0]->codecpar->video_delay, 0);
    avformat_close_input(&fmt);
    const TDecodedMovie decoded = DecodeMovie(build.OutputFile, nullptr);
    ASSERT_EQ(decoded.error, "");
    std::vector<TDecodedFrame> shown;
    for (const TDecodedFrame& f : decoded.frames) {
        if (shown.empty() || Psnr(f.picture, shown.back().picture) < 60) {
            shown.push_back(f); // the empty samples of a hold show the frame before
        }
    }
    ASSERT_EQ(shown.size(), pictures.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_GE(Psnr(shown[i].picture, pictures[i]), 30) << "frame " << i;
    }
    AVIFileExit();
}

} // namespace
