// Every compressor of the table, in every kind of movie that takes it, given the frames
// encoders find hardest: random noise, at an odd and an even size. Each build ends without a
// crash (the sanitizer build runs this too) and without a message, and what it wrote decodes:
// three frames, each pixel for pixel its bitmap where the compressor is lossless. (libvpx 1.12
// wrote past its buffers at the end of such frames in its lossless mode at real-time speeds, at
// 160 x 120 and 159 x 119 among other sizes, though not at all of them.)
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "builder/BuildHost.h"
#include "compress/Compressors.h"
#include "compress/MovieFormats.h"
#include "support/Fixtures.h"
#include "support/Movie.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct TNoiseCase {
    const TCompressor* compressor;
    const TMovieFormat* format;
};

std::vector<TNoiseCase> EveryPair() {
    std::vector<TNoiseCase> pairs;
    for (const TMovieFormat& f : MovieFormats()) {
        for (const TCompressor& c : Compressors()) {
            if (MovieTakes(f, c)) {
                pairs.push_back({&c, &f});
            }
        }
    }
    return pairs;
}

std::string CaseName(const TNoiseCase& c) {
    std::string name = c.compressor->Code() + "_" + c.format->Name;
    for (char& ch : name) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
}

void PrintTo(const TNoiseCase& c, std::ostream* os) {
    *os << c.compressor->Name << " in " << c.format->Description;
}

TPicture Noise(int width, int height, std::mt19937& random) {
    TPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (uint8_t& v : p.bgr) {
        v = static_cast<uint8_t>(random() >> 24);
    }
    return p;
}

// The top left width x height of a decoded picture (padding cut away).
TPicture TopLeft(const TPicture& p, int width, int height) {
    TPicture crop{width, height, {}};
    for (int y = 0; y < height && y < p.height; ++y) {
        const auto row = p.bgr.begin() + static_cast<ptrdiff_t>(y) * p.width * 3;
        crop.bgr.insert(crop.bgr.end(), row, row + std::min(width, p.width) * 3);
    }
    return crop;
}

class NoisyFrames : public testing::TestWithParam<TNoiseCase> {
protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_QUIET); // encoders complain about noise; the checks say enough
        AVIFileInit();
    }
    void TearDown() override { AVIFileExit(); }
};

TEST_P(NoisyFrames, BuildWithoutACrashOrAMessageAndDecode) {
    const TCompressor& compressor = *GetParam().compressor;
    const TMovieFormat& format = *GetParam().format;
    std::mt19937 random(7);
    for (const auto& [width, height] : {std::pair{159, 119}, std::pair{160, 120}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        TTempDir dir;
        TCompressHost build;
        build.FPS = 8;
        build.durations = {1, 2, 1};
        std::vector<TPicture> pictures;
        for (int i = 0; i < 3; ++i) {
            pictures.push_back(Noise(width, height, random));
            build.FileNames.push_back(dir.File("n" + std::to_string(i) + ".bmp"));
            WriteBytes(build.FileNames.back(), BmpOf(pictures.back()));
        }
        build.OutputFile = dir.File("noise." + format.Extensions.front());
        if (compressor.Uncompressed()) {
            build.BuildAVI();
        } else {
            build.Confirm(compressor.Handler, 6500, 2);
            build.BuildAVICompressed();
        }
        ASSERT_TRUE(build.messages.empty()) << build.messages.front();
        if (format.Name == "webp") {
            // libavformat has no reader of animated WebP; the movie kinds' tests read them.
            EXPECT_GT(ReadBytes(build.OutputFile).size(), 64u);
            continue;
        }
        const TDecodedMovie movie =
            DecodeMovie(build.OutputFile, format.Name == "avi" ? "avi" : nullptr);
        ASSERT_EQ(movie.error, "");
        ASSERT_EQ(movie.frames.size(), 3u);
        if (compressor.Lossless) {
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(Psnr(TopLeft(movie.frames[i].picture, width, height), pictures[i]), 99)
                    << "frame " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCompressorAndKind, NoisyFrames, testing::ValuesIn(EveryPair()),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
