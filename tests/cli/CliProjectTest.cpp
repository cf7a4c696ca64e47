// Projects and concat scripts on the batch builder's command line: read as FILEs with their
// durations, rate, output and compressor (options given win), and written with --save-project
// and --save-concat.
#include <gtest/gtest.h>

#include <fstream>

#include "framelist/ConcatScript.h"
#include "framelist/Project.h"
#include "support/AviCheck.h"
#include "support/Fixtures.h"
#include "support/RiffWalker.h"
#include "support/RunProgram.h"

namespace {

class CliProjectTest : public ::testing::Test {
protected:
    CliProjectTest() {
        for (int i = 0; i < 3; ++i) {
            TBmpShape shape;
            shape.seed = static_cast<uint8_t>(i + 1);
            frames.push_back(MakeBmp(shape));
            names.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
            WriteBytes(names.back(), frames.back());
        }
    }
    TRun Run(const std::vector<std::string>& args) { return RunProgram(FW_CLI_BINARY, args); }
    std::vector<TSample> Samples(std::initializer_list<int64_t> positions) const {
        std::vector<TSample> s;
        size_t i = 0;
        for (int64_t at : positions) {
            s.push_back({at, PixelBlockOf(frames[i++]), true});
        }
        return s;
    }

    TTempDir dir;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::string> names;
};

TEST_F(CliProjectTest, SaveProjectWritesWhatTheCommandLineDescribesAndBuildsNothing) {
    const std::string project = dir.File("walk.flickwright");
    const std::string out = dir.File("walk.avi");
    const TRun r = Run({"--save-project", project, "-r", "12", "-o", out, "--durations", "2,5",
                        "-c", "MJPG", "--quality", "8000", names[0], names[1], names[2]});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Saved project " + project + ": 3 frames.\n");
    const TProject p = ReadProject(project);
    EXPECT_EQ(p.Frames, (std::vector<TProjectFrame>{{names[0], 2}, {names[1], 5}, {names[2], 1}}));
    EXPECT_EQ(p.FrameRate, 12);
    EXPECT_EQ(p.OutputFile, out);
    EXPECT_EQ(p.Compression.Compressor, "MJPG");
    EXPECT_EQ(p.Compression.Quality, 8000);
    EXPECT_FALSE(std::ifstream(out).good()) << "nothing built";
}

TEST_F(CliProjectTest, AProjectBuildsWithItsDurationsRateAndOutput) {
    const std::string project = dir.File("walk.flickwright");
    const std::string out = dir.File("from-project.avi");
    TProject p;
    p.Frames = {{names[0], 3}, {names[1], 1}, {names[2], 4}};
    p.FrameRate = 15;
    p.OutputFile = out;
    SaveProject(project, p);
    const TRun r = Run({"-q", project});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(out, Samples({0, 3, 4}), 5);
    EXPECT_EQ(TRiffWalker(out).StreamHeader().at(7), 15u);
}

TEST_F(CliProjectTest, OptionsGivenWinOverTheProjects) {
    const std::string project = dir.File("walk.flickwright");
    TProject p;
    p.Frames = {{names[0], 3}, {names[1], 1}};
    p.FrameRate = 15;
    p.OutputFile = dir.File("not-this.avi");
    SaveProject(project, p);
    const std::string out = dir.File("this.avi");
    const TRun r = Run({"-q", "-r", "5", "-o", out, "--durations", "2", project, names[2]});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(out, Samples({0, 2, 3}), 4);
    EXPECT_EQ(TRiffWalker(out).StreamHeader().at(7), 5u);
    EXPECT_FALSE(std::ifstream(dir.File("not-this.avi")).good());
}

TEST_F(CliProjectTest, ConcatScriptsGoBothWays) {
    const std::string script = dir.File("walk.ffconcat");
    TRun r = Run({"-q", "--save-concat", script, "-r", "4", "--durations", "1,6,2", names[0],
                  names[1], names[2]});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadConcatScript(script, 4),
              (std::vector<TProjectFrame>{{names[0], 1}, {names[1], 6}, {names[2], 2}}));
    const std::string out = dir.File("from-script.avi");
    r = Run({"-q", "-r", "4", "-o", out, script});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(out, Samples({0, 1, 7}), 8);
}

TEST_F(CliProjectTest, SaveWithBuildDoesBoth) {
    const std::string project = dir.File("both.flickwright");
    const std::string out = dir.File("both.avi");
    const TRun r = Run({"-q", "--save-project", project, "--build", "-o", out, names[0], names[1]});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadProject(project).Frames.size(), 2u);
    ExpectAviHolds(out, Samples({0, 1}), 2);
}

TEST_F(CliProjectTest, AProjectThatCannotBeReadIsReportedAndNothingBuilt) {
    const std::string project = dir.File("bad.flickwright");
    std::ofstream(project) << R"({"version": 99, "frames": []})";
    const TRun r = Run({"-o", dir.File("x.avi"), project});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot open project " + project +
                         ": its version 99 is not one this program reads (1)\n");
    EXPECT_FALSE(std::ifstream(dir.File("x.avi")).good());
}

TEST_F(CliProjectTest, BuildAloneIsAUsageError) {
    EXPECT_EQ(Run({"--build", names[0]}).status, 2);
}

} // namespace
