// Projects and concat scripts on the batch builder's command line: read as FILEs with their
// durations, rate, output, compressor and constant rate (options given win), and written with
// --save-project and --save-concat.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "framelist/ConcatScript.h"
#include "framelist/Project.h"
#include "support/AviCheck.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"
#include "support/RunProgram.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The movie's length in seconds as libavformat finds it (the edit list applied); -1 when it
// cannot be read.
double MovieSeconds(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
        return -1;
    }
    const double seconds = avformat_find_stream_info(fmt, nullptr) >= 0
                               ? static_cast<double>(fmt->duration) / AV_TIME_BASE
                               : -1;
    avformat_close_input(&fmt);
    return seconds;
}

// Writes three bitmaps, with seeds 1 to 3, into a temporary folder and keeps their bytes, so that
// a built AVI can be compared sample by sample with what went in.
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
    // Pairs the nth position with the nth frame, so Samples({0, 3, 4}) expects f0 at 0, f1 at 3
    // and f2 at 4. Frames are taken by index, so pass no more than three positions.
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
    // The whole of stderr is compared: a progress line would show that a build had started.
    EXPECT_EQ(r.err, "Saved project " + project + ": 3 frames.\n");
    const TProject p = ReadProject(project);
    // Two durations for three frames: the third falls back to the common duration, which is 1 when
    // -d is not given.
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
    ExpectAviHolds(out, Samples({0, 3, 4}), 8);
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
    // The file named after the project follows the project's frames. The list's 2 replaces the
    // first frame's 3 and the second still lasts 1, which gives starts of 0, 2 and 3 and a length
    // of 4.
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
    ExpectAviHolds(out, Samples({0, 1, 7}), 9);
}

TEST_F(CliProjectTest, SaveWithBuildDoesBoth) {
    const std::string project = dir.File("both.flickwright");
    const std::string out = dir.File("both.avi");
    // A save option alone builds nothing; --build asks for the AVI as well. Without durations a
    // frame lasts 1, so the two start at 0 and 1.
    const TRun r = Run({"-q", "--save-project", project, "--build", "-o", out, names[0], names[1]});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadProject(project).Frames.size(), 2u);
    ExpectAviHolds(out, Samples({0, 1}), 2);
}

TEST_F(CliProjectTest, AProjectThatCannotBeReadIsReportedAndNothingBuilt) {
    const std::string project = dir.File("bad.flickwright");
    // The version is what gets refused, though the frame list is empty too. The status is 1, for a
    // file that failed, not the 2 of a bad command line.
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

// One case of the switch's two sources. The result is constant when either is on: a saved false
// gives way to the flag, and a missing flag leaves a saved true in force.
struct TConstantRateCase {
    const char* name;
    std::optional<bool> saved; // the project's constant-rate switch; none: not named
    bool flag;                 // --constant-rate on the command line
    bool constant;             // built at a constant rate
};

void PrintTo(const TConstantRateCase& c, std::ostream* os) {
    *os << c.name;
}

class CliConstantRate : public CliProjectTest,
                        public ::testing::WithParamInterface<TConstantRateCase> {
protected:
    // A project of the three frames held 1, 3, 2 periods at 8 per second, into out.
    std::string Project(const std::string& out) {
        // The rate is not set, so the 8 per second is TProject's default, and the periods of 1/8 s
        // in the test below depend on it.
        TProject p;
        p.Frames = {{names[0], 1}, {names[1], 3}, {names[2], 2}};
        p.OutputFile = out;
        // Set only when the case names it, so that a project without the switch is tested apart
        // from one that has it off.
        if (GetParam().saved) {
            p.Options[ConstantRateOption] = *GetParam().saved;
        }
        const std::string project = dir.File("walk.flickwright");
        SaveProject(project, p);
        return project;
    }
    std::vector<std::string> Args(std::vector<std::string> args) const {
        if (GetParam().flag) {
            args.insert(args.begin(), "--constant-rate");
        }
        return args;
    }
};

// The project's box builds as --constant-rate does, and the option given turns it on for a
// project saved without it: six frames of 125 ms, else the three holds, the last one's included.
TEST_P(CliConstantRate, AProjectsBoxOrTheOptionBuildsAnMp4AtAConstantRate) {
    const std::string out = dir.File("walk.mp4");
    const TRun r = Run(Args({"-q", Project(out)}));
    ASSERT_EQ(r.status, 0) << r.err;
    const TDemuxed movie = Demux(out, true, nullptr);
    ASSERT_EQ(movie.error, "");
    ASSERT_GT(movie.timeBaseNum, 0);
    // Start and length in periods of 1/8 s.
    const std::vector<std::pair<int64_t, int64_t>> expected =
        GetParam().constant ? std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {1, 1}, {2, 1},
                                                                       {3, 1}, {4, 1}, {5, 1}}
                            : std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {1, 3}, {4, 2}};
    ASSERT_EQ(movie.packets.size(), expected.size());
    const auto periods = [&](int64_t ticks) {
        // Exact: 8 ticks of the stream's time base make whole periods only when they divide.
        EXPECT_EQ(ticks * movie.timeBaseNum * 8 % movie.timeBaseDen, 0) << ticks;
        return ticks * movie.timeBaseNum * 8 / movie.timeBaseDen;
    };
    // In presentation order (H.264 stores B-frames in decoding order), each frame held until the
    // next starts, the last one until the movie's end. With B-frames the samples' stored
    // durations are decoding steps, even where x264 kept the frames in order, so the end is
    // the movie's length as libavformat gives it.
    std::vector<int64_t> starts;
    for (const TDemuxPacket& packet : movie.packets) {
        starts.push_back(periods(packet.pts));
    }
    std::sort(starts.begin(), starts.end());
    for (size_t i = 0; i + 1 < expected.size(); ++i) {
        EXPECT_EQ(starts[i], expected[i].first) << "frame " << i;
        EXPECT_EQ(starts[i + 1] - starts[i], expected[i].second) << "frame " << i;
    }
    EXPECT_EQ(starts.back(), expected.back().first);
    EXPECT_NEAR(MovieSeconds(out), (expected.back().first + expected.back().second) / 8.0, 1e-3);
    const TDecodedMovie decoded = DecodeMovie(out, nullptr);
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.frames.size(), expected.size());
}

// --save-project writes the switch the window's box is kept as, so the window opens it checked;
// a project read keeps its own.
TEST_P(CliConstantRate, SaveProjectKeepsTheSwitch) {
    const std::string saved = dir.File("saved.flickwright");
    const TRun r = Run(Args({"-q", "--save-project", saved, Project(dir.File("walk.mp4"))}));
    ASSERT_EQ(r.status, 0) << r.err;
    const TProject p = ReadProject(saved);
    // When off, a missing switch and one saved as false are both accepted, since the project read
    // may have either.
    if (GetParam().constant) {
        ASSERT_EQ(p.Options.count(ConstantRateOption), 1u);
        EXPECT_TRUE(p.Options.at(ConstantRateOption));
    } else {
        EXPECT_FALSE(p.Options.count(ConstantRateOption) && p.Options.at(ConstantRateOption));
    }
    EXPECT_EQ(p.Frames.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliConstantRate,
                         ::testing::Values(TConstantRateCase{"Unnamed", std::nullopt, false, false},
                                           TConstantRateCase{"Off", false, false, false},
                                           TConstantRateCase{"On", true, false, true},
                                           TConstantRateCase{"UnnamedWithTheOption", std::nullopt,
                                                             true, true},
                                           TConstantRateCase{"OffWithTheOption", false, true, true},
                                           TConstantRateCase{"OnWithTheOption", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a project, --constant-rate alone is what the saved project keeps.
TEST_F(CliProjectTest, SaveProjectOfFramesKeepsTheConstantRateOption) {
    for (const bool flag : {false, true}) {
        const std::string saved = dir.File(flag ? "on.flickwright" : "off.flickwright");
        std::vector<std::string> args = {"-q", "--save-project", saved, names[0], names[1]};
        if (flag) {
            args.push_back("--constant-rate");
        }
        ASSERT_EQ(Run(args).status, 0);
        using TSwitches = std::map<std::string, bool>;
        // Stricter than for a project read: without the option the map must be empty, not hold the
        // switch as false.
        const TSwitches expected = flag ? TSwitches{{ConstantRateOption, true}} : TSwitches{};
        EXPECT_EQ(ReadProject(saved).Options, expected);
    }
}

} // namespace
