// GIF builds that reduce their frames on worker threads against the same builds on the calling
// thread alone (--jobs 1): the same bytes, and on a full disk the same kind of messages.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "builder/BuildHost.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/Movie.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Frames unlike each other, so that the palettes differ: the moving square of the other tests
// (three frames in a row), noise, flat colours.
TPicture VariedPicture(int width, int height, int i) {
    if (i % 6 < 3) {
        return MakePicture(width, height, i);
    }
    TPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    uint32_t seed = 777u + static_cast<uint32_t>(i);
    for (size_t at = 0; at < p.bgr.size(); ++at) {
        seed = seed * 1664525u + 1013904223u;
        p.bgr[at] = i % 6 == 3 ? static_cast<uint8_t>(seed >> 24)
                               : static_cast<uint8_t>(at % 3 == 0 ? 30 * i : 200 - 10 * i);
    }
    return p;
}

struct TGifCase;
void PrintTo(const TGifCase& c, std::ostream* os);

struct TGifCase {
    const char* code;
    bool constantRate;
    int fps = 8;        // above 50, frames are merged
    bool alpha = false; // the frames have transparent pixels
};

void PrintTo(const TGifCase& c, std::ostream* os) {
    *os << c.code << (c.constantRate ? " at a constant rate" : "") << " at " << c.fps << " fps"
        << (c.alpha ? " with alpha" : "");
}

// The picture with its left third transparent and a few pixels half so, as a PNG.
std::vector<uint8_t> PngWithAlpha(const TPicture& p) {
    TRgba rgba{p.width, p.height, {}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* bgr = &p.bgr[(static_cast<size_t>(y) * p.width + x) * 3];
            rgba.bgra.insert(rgba.bgra.end(), bgr, bgr + 3);
            rgba.bgra.push_back(x < p.width / 3 ? 0 : (x + y) % 7 == 0 ? 100 : 255);
        }
    }
    return EncodeImage("png", AV_PIX_FMT_RGBA, rgba);
}

class GifWorkers : public ::testing::TestWithParam<TGifCase> {
protected:
    void SetUp() override { av_log_set_level(AV_LOG_ERROR); }

    // The list of frames, each file once, with durations that hold some frames longer.
    void MakeFrames(TCompressHost& build, int count, int width, int height) {
        for (int i = 0; i < count; ++i) {
            const bool alpha = GetParam().alpha;
            const std::string path = dir.File("f" + std::to_string(i) + (alpha ? ".png" : ".bmp"));
            const TPicture picture = VariedPicture(width, height, i);
            WriteBytes(path, alpha ? PngWithAlpha(picture) : BmpOf(picture));
            build.FileNames.push_back(path);
            build.durations.push_back(i % 4 == 1 ? 3 : 1);
        }
        build.FPS = GetParam().fps;
    }

    // The file a build of those frames makes with jobs workers (1: none but the build's own).
    std::vector<uint8_t> Build(int jobs, bool keepThreadFree = false) {
        TCompressHost build;
        MakeFrames(build, 14, 80, 56);
        build.Jobs = jobs;
        build.keepThreadFree = keepThreadFree;
        build.MovieOptions.ConstantRate = GetParam().constantRate;
        build.OutputFile = dir.File("out" + std::to_string(jobs) + ".gif");
        const char* c = GetParam().code;
        build.Confirm(mmioFOURCC(c[0], c[1], c[2], c[3]), 6500, 0);
        build.BuildAVICompressed();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        return ReadBytes(build.OutputFile);
    }

    TTempDir dir;
};

TEST_P(GifWorkers, GiveTheBytesOfTheBuildWithoutThem) {
    const std::vector<uint8_t> alone = Build(1);
    ASSERT_GT(alone.size(), 1000u);
    const TDecodedMovie movie = DecodeMovie(dir.File("out1.gif"), nullptr);
    ASSERT_EQ(movie.error, "");
    if (GetParam().fps <= 50) {
        EXPECT_GE(movie.frames.size(), 14u);
    } else { // frames of 1 and 3 hundredths: some merged into the next
        EXPECT_GT(movie.frames.size(), 1u);
        EXPECT_LT(movie.frames.size(), 14u);
    }
    EXPECT_TRUE(Build(2) == alone) << "2 workers";
    EXPECT_TRUE(Build(5, true) == alone) << "5 workers, on the build's write thread";
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, GifWorkers,
    ::testing::Values(TGifCase{"GIFF", false}, TGifCase{"GIFF", true}, TGifCase{"GIFM", false},
                      TGifCase{"GIFM", true}, TGifCase{"GIFF", false, 100},
                      TGifCase{"GIFF", true, 100}, TGifCase{"GIFM", false, 100},
                      TGifCase{"GIFF", false, 8, true}, TGifCase{"GIFM", false, 8, true},
                      TGifCase{"GIFF", false, 100, true}),
    [](const auto& info) {
        return std::string(info.param.code) + (info.param.constantRate ? "_constant" : "") +
               (info.param.fps != 8 ? "_" + std::to_string(info.param.fps) : "") +
               (info.param.alpha ? "_alpha" : "");
    });

// The disk fills while frames are still on the workers: as without them, the build ends with
// one message naming the output and the reason, none for the frames, and the earlier file stays.
// (Which frame's write fails first depends on when the encoder, on a thread of its own, gives
// its packets, with or without workers.)
TEST(GifWorkersOnAFullDisk, EndTheBuildWithOneMessageAsWithoutThem) {
    av_log_set_level(AV_LOG_ERROR);
    TTempDir dir;
    for (const int jobs : {1, 4}) {
        TCompressHost build;
        for (int i = 0; i < 16; ++i) {
            const std::string path = dir.File("f" + std::to_string(i) + ".bmp");
            WriteBytes(path, BmpOf(VariedPicture(160, 120, i)));
            build.FileNames.push_back(path);
        }
        build.FPS = 8;
        build.Jobs = jobs;
        build.OutputFile = dir.File("out.gif");
        const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
        WriteBytes(build.OutputFile, earlier);
        build.Confirm(mmioFOURCC('G', 'I', 'F', 'F'), 6500, 0);
        std::vector<std::string> told;
        {
            const TFileSizeLimit full(8192); // the header fits, the first frame not
            try {
                build.BuildAVICompressed();
            } catch (const EMovieWriteError& e) {
                told.push_back(e.Message());
            }
        }
        told.insert(told.end(), build.messages.begin(), build.messages.end());

        EXPECT_EQ(ReadBytes(build.OutputFile), earlier) << jobs << " jobs";
        EXPECT_EQ(told,
                  std::vector<std::string>{"Cannot write " + build.OutputFile + ": File too large"})
            << jobs << " jobs";
    }
}

// The same above 50 frames per second, where frames wait to be merged: one message, with
// workers or without, and the earlier file stays.
TEST(GifWorkersOnAFullDisk, EndTheBuildWithOneMessageAlsoWhileFramesWaitToBeMerged) {
    av_log_set_level(AV_LOG_ERROR);
    TTempDir dir;
    for (const int jobs : {1, 4}) {
        TCompressHost build;
        for (int i = 0; i < 16; ++i) {
            const std::string path = dir.File("f" + std::to_string(i) + ".bmp");
            WriteBytes(path, BmpOf(VariedPicture(160, 120, i)));
            build.FileNames.push_back(path);
            build.durations.push_back(i % 3 == 0 ? 2 : 1);
        }
        build.FPS = 100;
        build.Jobs = jobs;
        build.OutputFile = dir.File("out.gif");
        const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
        WriteBytes(build.OutputFile, earlier);
        build.Confirm(mmioFOURCC('G', 'I', 'F', 'F'), 6500, 0);
        std::vector<std::string> told;
        {
            const TFileSizeLimit full(8192);
            try {
                build.BuildAVICompressed();
            } catch (const EMovieWriteError& e) {
                told.push_back(e.Message());
            }
        }
        told.insert(told.end(), build.messages.begin(), build.messages.end());
        EXPECT_EQ(ReadBytes(build.OutputFile), earlier) << jobs << " jobs";
        EXPECT_EQ(told,
                  std::vector<std::string>{"Cannot write " + build.OutputFile + ": File too large"})
            << jobs << " jobs";
    }
}

} // namespace
