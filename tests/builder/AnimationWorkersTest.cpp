// Animated WebP and APNG builds with their frames on worker threads against the same builds on
// the calling thread alone (--jobs 1): the same bytes, the frames as a second reader (Pillow)
// shows them, APNG in the frames' own layout, and on a full disk one message as without them.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "builder/BuildHost.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/Movie.h"
#include "support/Pillow.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int Width = 96;
constexpr int Height = 64;
constexpr int Frames = 15;

// Noise under a square that moves (so a frame differs from the one before in a rectangle
// only), every fifth frame the same as the one before, and a frame of new noise now and then.
TPicture RectanglePicture(int i) {
    TPicture p{Width, Height, std::vector<uint8_t>(size_t{Width} * Height * 3)};
    const int shown = i % 5 == 4 ? i - 1 : i;
    uint32_t seed = 99u + (shown % 7 == 6 ? static_cast<uint32_t>(shown) : 0u);
    for (uint8_t& b : p.bgr) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(96 + (seed >> 27)); // faint, for the lossy compressor too
    }
    for (int y = 10; y < 26; ++y) {
        for (int x = 0; x < 12; ++x) {
            uint8_t* px = &p.bgr[(size_t{static_cast<size_t>(y)} * Width + 3 * shown + 5 + x) * 3];
            px[0] = static_cast<uint8_t>(40 * shown);
            px[1] = 200;
            px[2] = static_cast<uint8_t>(255 - 9 * shown);
        }
    }
    return p;
}

// The picture with its right quarter transparent and some pixels half so.
TRgba WithAlpha(const TPicture& p) {
    TRgba rgba{p.width, p.height, {}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* bgr = &p.bgr[(static_cast<size_t>(y) * p.width + x) * 3];
            rgba.bgra.insert(rgba.bgra.end(), bgr, bgr + 3);
            rgba.bgra.push_back(x >= p.width * 3 / 4 ? 0 : (x + y) % 5 == 0 ? 128 : 255);
        }
    }
    return rgba;
}

struct TAnimationCase {
    const char* code; // WEBL, WEBP, APNG
    const char* extension;
    bool alpha;
    bool constantRate;
};

void PrintTo(const TAnimationCase& c, std::ostream* os) {
    *os << c.code << (c.alpha ? " with alpha" : "")
        << (c.constantRate ? " at a constant rate" : "");
}

class AnimationWorkers : public ::testing::TestWithParam<TAnimationCase> {
protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_ERROR);
        for (int i = 0; i < Frames; ++i) {
            const TPicture picture = RectanglePicture(i);
            const std::string path =
                dir.File("f" + std::to_string(i) + (GetParam().alpha ? ".png" : ".bmp"));
            WriteBytes(path, GetParam().alpha
                                 ? EncodeImage("png", AV_PIX_FMT_RGBA, WithAlpha(picture))
                                 : BmpOf(picture));
            names.push_back(path);
        }
    }

    // The file a build of the frames makes on jobs threads (1: the build's own alone).
    std::vector<uint8_t> Build(int jobs, const std::string& out) {
        TCompressHost build;
        build.FileNames = names;
        for (int i = 0; i < Frames; ++i) {
            build.durations.push_back(i % 3 == 1 ? 4 : 1);
        }
        build.FPS = 10;
        build.Jobs = jobs;
        build.MovieOptions.ConstantRate = GetParam().constantRate;
        build.OutputFile = out;
        const char* c = GetParam().code;
        build.Confirm(mmioFOURCC(c[0], c[1], c[2], c[3]), 6500, 0);
        build.BuildAVICompressed();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        return ReadBytes(out);
    }

    std::string Out(int jobs) const {
        return dir.File("out" + std::to_string(jobs) + "." + GetParam().extension);
    }

    TTempDir dir;
    std::vector<std::string> names;
};

TEST_P(AnimationWorkers, GiveTheBytesOfTheBuildWithoutThem) {
    const std::vector<uint8_t> alone = Build(1, Out(1));
    ASSERT_GT(alone.size(), 1000u);
    EXPECT_TRUE(Build(2, Out(2)) == alone) << "2 workers";
    EXPECT_TRUE(Build(6, Out(6)) == alone) << "6 workers";
    EXPECT_TRUE(Build(0, Out(0)) == alone) << "one per core";
}

// Pillow shows each frame as it was given, for its hold (merged with the frames the same as it
// unless at a constant rate), lossless exactly and lossy within a PSNR floor.
TEST_P(AnimationWorkers, ShowEachFrameForItsHoldToASecondReader) {
    Build(4, Out(4));
    const TPillowFrames read = ReadWithPillow(Out(4));
    ASSERT_EQ(read.error, "");
    // WebP merges a frame the same as the one before into it, unless at a constant rate; APNG
    // stores it as a frame of its own.
    const bool webp = std::string(GetParam().extension) == "webp";
    std::vector<double> holds;
    std::vector<int> shown;
    for (int i = 0; i < Frames; ++i) {
        const int periods = i % 3 == 1 ? 4 : 1;
        if (GetParam().constantRate) {
            holds.insert(holds.end(), static_cast<size_t>(periods), 100.0);
            shown.insert(shown.end(), static_cast<size_t>(periods), i);
        } else if (webp && i % 5 == 4) {
            holds.back() += 100.0 * periods;
        } else {
            holds.push_back(100.0 * periods);
            shown.push_back(i);
        }
    }
    ASSERT_EQ(read.durations, holds);
    ASSERT_EQ(read.frames.size(), shown.size());
    const bool lossless = std::string(GetParam().code) != "WEBP";
    for (size_t f = 0; f < shown.size(); ++f) {
        const TPicture picture = RectanglePicture(shown[f]);
        const TRgba& got = read.frames[f];
        ASSERT_EQ(got.width, Width);
        ASSERT_EQ(got.height, Height);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const size_t at = size_t{static_cast<size_t>(y)} * Width + x;
                const uint8_t* g = &got.bgra[at * 4];
                const uint8_t* s = &picture.bgr[at * 3];
                const uint8_t alpha = !GetParam().alpha    ? 255
                                      : x >= Width * 3 / 4 ? 0
                                      : (x + y) % 5 == 0   ? 128
                                                           : 255;
                ASSERT_EQ(g[3], alpha) << "frame " << f << " at " << x << ", " << y;
                // Lossy, the noise comes back blurred: the inside of the square tells the frame.
                const int left = 3 * (shown[f] % 5 == 4 ? shown[f] - 1 : shown[f]) + 5;
                const bool inside = y >= 12 && y < 24 && x >= left + 2 && x < left + 10;
                if (alpha != 255 || (!lossless && !inside)) {
                    continue; // a colour composed, or lost
                }
                for (int c = 0; c < 3; ++c) {
                    ASSERT_NEAR(g[c], s[c], lossless ? 0 : 24)
                        << "frame " << f << " at " << x << ", " << y;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnimationWorkers,
                         ::testing::Values(TAnimationCase{"WEBL", "webp", false, false},
                                           TAnimationCase{"WEBL", "webp", true, false},
                                           TAnimationCase{"WEBL", "webp", false, true},
                                           TAnimationCase{"WEBP", "webp", false, false},
                                           TAnimationCase{"WEBP", "webp", true, false},
                                           TAnimationCase{"WEBP", "webp", true, true},
                                           TAnimationCase{"APNG", "apng", false, false},
                                           TAnimationCase{"APNG", "apng", true, false},
                                           TAnimationCase{"APNG", "apng", false, true}),
                         [](const auto& info) {
                             return std::string(info.param.code) +
                                    (info.param.alpha ? "_alpha" : "") +
                                    (info.param.constantRate ? "_constant" : "");
                         });

// An APNG holds the frames in their own layout: RGB (colour type 2) when the first frame is
// opaque, RGBA (6) when it has alpha.
TEST(ApngLayout, IsRgbForOpaqueFramesAndRgbaForFramesWithAlpha) {
    av_log_set_level(AV_LOG_ERROR);
    TTempDir dir;
    for (const bool alpha : {false, true}) {
        TCompressHost build;
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir.File("f" + std::to_string(i) + (alpha ? ".png" : ".bmp"));
            const TPicture p = RectanglePicture(i);
            WriteBytes(path, alpha ? EncodeImage("png", AV_PIX_FMT_RGBA, WithAlpha(p)) : BmpOf(p));
            build.FileNames.push_back(path);
        }
        build.FPS = 10;
        build.OutputFile = dir.File(alpha ? "alpha.apng" : "opaque.apng");
        build.Confirm(mmioFOURCC('A', 'P', 'N', 'G'), 6500, 0);
        build.BuildAVICompressed();
        const std::vector<uint8_t> file = ReadBytes(build.OutputFile);
        ASSERT_GT(file.size(), 33u);
        ASSERT_EQ(std::memcmp(file.data() + 12, "IHDR", 4), 0);
        EXPECT_EQ(file[24], 8) << "bits a sample";
        EXPECT_EQ(file[25], alpha ? 6 : 2) << (alpha ? "with alpha" : "opaque");
    }
}

// The disk fills while frames are still on the workers: as without them, the build ends with
// one message naming the output and the reason, none for the frames, and the earlier file stays.
TEST(WebpWorkersOnAFullDisk, EndTheBuildWithOneMessageAsWithoutThem) {
    av_log_set_level(AV_LOG_ERROR);
    TTempDir dir;
    for (const int jobs : {1, 4}) {
        TCompressHost build;
        for (int i = 0; i < 16; ++i) {
            const std::string path = dir.File("f" + std::to_string(i) + ".bmp");
            WriteBytes(path, BmpOf(RectanglePicture(i * 7 % 15)));
            build.FileNames.push_back(path);
        }
        build.FPS = 8;
        build.Jobs = jobs;
        build.OutputFile = dir.File("out.webp");
        const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
        WriteBytes(build.OutputFile, earlier);
        build.Confirm(mmioFOURCC('W', 'E', 'B', 'L'), 6500, 0);
        std::vector<std::string> told;
        {
            const TFileSizeLimit full(20000); // the header and a few frames fit, not all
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
