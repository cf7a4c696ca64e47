// Compressed AVI builds of frames whose size the compressor cannot take: they are stored padded
// with black on the right and at the bottom to the next size it takes, never scaled; the header
// says so consistently (rcFrame, the format, the main header), libavcodec decodes the file at
// that size, the user hears of it once and no encoder complaint reaches the console. Both build
// roads pad alike: frames on workers, and frames one by one through the compressed stream.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "builder/BuildHost.h"
#include "common/ByteOrder.h"
#include "compress/AviCompress.h"
#include "compress/Compressors.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int Workers = 4;

struct TPadCase {
    const char* code;
    int width, height;             // the frames'
    int paddedWidth, paddedHeight; // what the compressor takes; the frames' own when they fit
    double psnrFloor;              // of the frames' own pixels; 0: exact
    double blackFloor;             // of the padding against black; 0: exact
};

// Floors 2 dB or more below what each compressor gives now on these pictures. MS Video 1 keeps
// the padding black to the pixel; Cinepak's vectors smear an edge a little into it; 4:2:0 gives
// a padding pixel the colour it shares with its neighbour, and H.264 rings at the hard edge, yet
// far from the picture that scaling would put there (5 dB against black).
const TPadCase PadCases[] = {
    {"MSVC", 66, 38, 68, 40, 26, 0},  // 4 x 4 blocks
    {"cvid", 66, 38, 68, 40, 25, 25}, // 4 x 4 blocks
    {"H264", 65, 37, 66, 38, 28, 15}, // 4:2:0
    {"MSVC", 64, 48, 64, 48, 26, 0},  // fits: nothing padded, nothing said
};

// What libavutil would print: messages at or above the level the program set.
std::mutex logMutex;
std::vector<std::string>* logLines = nullptr;
void CollectLog(void* avcl, int level, const char* fmt, va_list vl) {
    if (level > av_log_get_level()) {
        return;
    }
    char line[1024];
    int prefix = 1;
    av_log_format_line(avcl, level, fmt, vl, line, sizeof line, &prefix);
    std::lock_guard<std::mutex> lock(logMutex);
    if (logLines != nullptr) {
        logLines->push_back(line);
    }
}

struct TBuilt {
    std::vector<uint8_t> bytes;
    std::vector<std::string> messages;
    std::vector<std::string> notes;
    std::vector<std::string> events;
    std::vector<std::string> logged; // by libavutil at error level, as the batch builder shows
};

class PaddedBuild : public ::testing::TestWithParam<TPadCase> {
protected:
    void SetUp() override {
        const TPadCase& c = GetParam();
        compressor = FindCompressor(mmioStringToFOURCC(c.code, 0));
        if (compressor == nullptr) {
            GTEST_SKIP() << c.code << ": its encoder is not in this libavcodec";
        }
        AviTuning() = TAviTuning{};
        AVIFileInit();
        for (int i = 0; i < 9; ++i) {
            pictures.push_back(MakePicture(c.width, c.height, i));
            names.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
            WriteBytes(names.back(), BmpOf(pictures.back()));
        }
    }
    void TearDown() override {
        if (compressor != nullptr) {
            ExpectEveryMovieDecodes(dir.Path());
            AVIFileExit();
        }
        AviTuning() = TAviTuning{};
    }
    bool Padded() const {
        const TPadCase& c = GetParam();
        return c.paddedWidth != c.width || c.paddedHeight != c.height;
    }

    TBuilt Build(int jobs, const std::string& name) {
        TCompressHost host;
        host.FileNames = names;
        host.OutputFile = dir.File(name);
        host.FPS = 8;
        host.Jobs = jobs;
        host.durations = durations;
        host.Confirm(compressor->Handler);
        TBuilt built;
        const int level = av_log_get_level();
        av_log_set_level(AV_LOG_ERROR);
        logLines = &built.logged;
        av_log_set_callback(CollectLog);
        host.BuildAVICompressed();
        av_log_set_callback(av_log_default_callback);
        logLines = nullptr;
        av_log_set_level(level);
        built.bytes = ReadBytes(host.OutputFile);
        built.messages = host.messages;
        built.notes = host.notes;
        built.events = host.events;
        return built;
    }

    const TCompressor* compressor = nullptr;
    TTempDir dir;
    std::vector<TPicture> pictures;
    std::vector<std::string> names;
    std::vector<int32_t> durations = {1, 2, 1, 1, 3, 1, 1, 1, 2};
};

TPicture Crop(const TPicture& p, int x, int y, int width, int height) {
    TPicture out;
    out.width = width;
    out.height = height;
    for (int row = y; row < y + height; ++row) {
        const auto start = p.bgr.begin() + (static_cast<ptrdiff_t>(row) * p.width + x) * 3;
        out.bgr.insert(out.bgr.end(), start, start + width * 3);
    }
    return out;
}

TPicture Black(int width, int height) {
    TPicture p;
    p.width = width;
    p.height = height;
    p.bgr.assign(static_cast<size_t>(width) * height * 3, 0);
    return p;
}

void ExpectWithin(const TPicture& got, const TPicture& want, double floor, const char* what) {
    if (got.width <= 0 || got.height <= 0) {
        return; // no such strip
    }
    if (floor == 0) {
        EXPECT_TRUE(got.bgr == want.bgr) << what << " differ";
    } else {
        EXPECT_GE(Psnr(got, want), floor) << what;
    }
}

TEST_P(PaddedBuild, StoresTheFramesPaddedWithBlackAndSaysSoOnce) {
    const TPadCase& c = GetParam();
    const TBuilt built = Build(1, "one.avi");
    const std::string out = dir.File("one.avi");
    EXPECT_TRUE(built.messages.empty()) << built.messages.front();
    EXPECT_TRUE(built.logged.empty()) << built.logged.front();
    if (Padded()) {
        const std::string note = "Frames of " + std::to_string(c.width) + " x " +
                                 std::to_string(c.height) + " are padded with black to " +
                                 std::to_string(c.paddedWidth) + " x " +
                                 std::to_string(c.paddedHeight) + " for " + compressor->Name + ".";
        EXPECT_EQ(built.notes, std::vector<std::string>{note});
        // Said before the frames, where the progress shows it beside them.
        ASSERT_GE(built.events.size(), 3u);
        EXPECT_EQ(built.events[1], "note " + note);
        EXPECT_EQ(built.events[2], "progress 1");
    } else {
        EXPECT_TRUE(built.notes.empty()) << built.notes.front();
    }

    // Every size in the header is the stored one.
    const TRiffWalker w(out);
    ASSERT_TRUE(w.Ok()) << w.errors;
    const std::vector<uint32_t> avih = w.MainHeader();
    ASSERT_GE(avih.size(), 10u);
    EXPECT_EQ(avih[8], static_cast<uint32_t>(c.paddedWidth)) << "avih dwWidth";
    EXPECT_EQ(avih[9], static_cast<uint32_t>(c.paddedHeight)) << "avih dwHeight";
    const std::vector<uint32_t> strh = w.StreamHeader();
    ASSERT_EQ(strh.size(), 17u);
    EXPECT_EQ(strh[13], 0u);
    EXPECT_EQ(strh[14], 0u);
    EXPECT_EQ(strh[15], static_cast<uint32_t>(c.paddedWidth)) << "rcFrame right";
    EXPECT_EQ(strh[16], static_cast<uint32_t>(c.paddedHeight)) << "rcFrame bottom";
    const std::vector<uint8_t> strf = w.StreamFormat();
    ASSERT_GE(strf.size(), 40u);
    EXPECT_EQ(Le32(strf.data() + 4), static_cast<uint32_t>(c.paddedWidth)) << "biWidth";
    EXPECT_EQ(Le32(strf.data() + 8), static_cast<uint32_t>(c.paddedHeight)) << "biHeight";

    // libavcodec decodes it at that size: the frames at the top left, black beside and below.
    const TDecodedMovie movie = DecodeMovie(out);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, c.paddedWidth);
    EXPECT_EQ(movie.height, c.paddedHeight);
    ASSERT_EQ(movie.frames.size(), pictures.size());
    const int right = c.paddedWidth - c.width;
    const int below = c.paddedHeight - c.height;
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const TPicture& got = movie.frames[i].picture;
        ASSERT_EQ(got.width, c.paddedWidth);
        ASSERT_EQ(got.height, c.paddedHeight);
        ExpectWithin(Crop(got, 0, 0, c.width, c.height), pictures[i], c.psnrFloor, "pixels");
        RecordProperty("psnr" + std::to_string(i),
                       std::to_string(Psnr(Crop(got, 0, 0, c.width, c.height), pictures[i])));
        ExpectWithin(Crop(got, c.width, 0, right, c.paddedHeight), Black(right, c.paddedHeight),
                     c.blackFloor, "the padding on the right");
        ExpectWithin(Crop(got, 0, c.height, c.paddedWidth, below), Black(c.paddedWidth, below),
                     c.blackFloor, "the padding below");
    }
}

TEST_P(PaddedBuild, OnWorkersGivesTheSameFileAndReports) {
    const TBuilt one = Build(1, "one.avi");
    const TBuilt many = Build(Workers, "many.avi");
    EXPECT_EQ(many.events, one.events);
    EXPECT_TRUE(many.logged.empty()) << many.logged.front();
    EXPECT_EQ(WhereTheyDiffer(many.bytes, one.bytes), "") << "the files differ";
}

// The compressed stream fed frame by frame through the AVI calls, whichever road the build
// takes: the same packets at the same positions under the same header.
TEST_P(PaddedBuild, FrameByFrameThroughTheStreamGivesTheSamePackets) {
    Build(Workers, "build.avi");
    const std::string reference = dir.File("stream.avi");
    StreamBuild(reference, compressor->Handler, names, durations);

    const TRiffWalker a(reference);
    const TRiffWalker b(dir.File("build.avi"));
    EXPECT_EQ(a.StreamHeader(), b.StreamHeader());
    EXPECT_EQ(a.StreamFormat(), b.StreamFormat());
    const TDemuxed want = Demux(reference);
    const TDemuxed got = Demux(dir.File("build.avi"));
    ASSERT_EQ(want.error, "");
    ASSERT_EQ(got.error, "");
    EXPECT_EQ(want.width, GetParam().paddedWidth);
    ExpectSamePackets(got, want);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaddedBuild, ::testing::ValuesIn(PadCases), [](const auto& info) {
    const TPadCase& c = info.param;
    return std::string(c.code) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height);
});

} // namespace
