// The installed batch builder, run from the staging folder with nothing of the build tree: it
// builds a movie that an independent reader takes as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AviCheck.h"
#include "support/Fixtures.h"
#include "support/RunProgram.h"

namespace {

const std::string Builder = std::string(FW_STAGE) + "/usr/bin/flickwright-build";

TEST(InstalledBuilder, BuildsAMovieFromFramesInItsWorkingFolder) {
    TTempDir dir;
    std::vector<std::vector<uint8_t>> frames;
    for (uint8_t i = 0; i < 2; ++i) {
        TBmpShape s;
        s.seed = i;
        frames.push_back(MakeBmp(s));
        WriteBytes(dir.File("f" + std::to_string(i) + ".bmp"), frames.back());
    }
    TRunInput input;
    input.folder = dir.Path();
    input.dropVars = {"LD_LIBRARY_PATH", "QT_PLUGIN_PATH", "DISPLAY", "WAYLAND_DISPLAY"};
    const TRun r =
        RunProgram(Builder, {"-q", "-o", "walk.avi", "-d", "3", "f0.bmp", "f1.bmp"}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ExpectAviHolds(dir.File("walk.avi"),
                   {{0, PixelBlockOf(frames[0]), true}, {3, PixelBlockOf(frames[1]), true}}, 6);
}

} // namespace
