// The movie's size from the command line, through the program: 4:3 photographs put into 16:9 by
// each fit rule (pixels read back at the edges), a side that follows the aspect, the note on
// frames larger than H.264's usual decoders take, the refusals, and a project that keeps it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framelist/Project.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RunProgram.h"

namespace {

TRun Builder(const std::vector<std::string>& args) {
    return RunProgram(FW_CLI_BINARY, args);
}

constexpr uint32_t Grey = 0x808080, Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF,
                   Yellow = 0xFFFF00, Black = 0;

// A 4:3 photograph's stand-in: grey, a red band on the left, green on the right, blue at the
// top and yellow at the bottom, each a twentieth of the frame across.
TPicture Banded(int width, int height) {
    TPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = Grey;
            if (x < width / 20) {
                c = Red;
            } else if (x >= width - width / 20) {
                c = Green;
            } else if (y < height / 20) {
                c = Blue;
            } else if (y >= height - height / 20) {
                c = Yellow;
            }
            uint8_t* at = p.bgr.data() + (size_t(y) * width + x) * 3;
            PutLe24(at, c);
        }
    }
    return p;
}

// Within a lossy compressor's reach of the colour (R, G, B).
::testing::AssertionResult Near(const TPicture& p, int x, int y, uint32_t rgb) {
    const uint8_t* at = p.bgr.data() + (size_t(y) * p.width + x) * 3;
    const int want[3] = {int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16)};
    for (int c = 0; c < 3; ++c) {
        if (std::abs(at[c] - want[c]) > 40) {
            return ::testing::AssertionFailure()
                   << "(" << x << ", " << y << ") is B,G,R " << int(at[0]) << "," << int(at[1])
                   << "," << int(at[2]) << ", not " << want[0] << "," << want[1] << "," << want[2];
        }
    }
    return ::testing::AssertionSuccess();
}

struct TFitCase {
    const char* fit;
    struct TPoint {
        int x, y;
        uint32_t rgb;
    };
    std::vector<TPoint> points; // in the 1920 x 1080 movie
};

void PrintTo(const TFitCase& c, std::ostream* os) {
    *os << c.fit;
}

class CliFit : public ::testing::TestWithParam<TFitCase> {};

// Three frames of 2016 x 1512 (half a phone's 4032 x 3024, the same 4:3) into 1920 x 1080.
TEST_P(CliFit, PutsEveryFrameIntoTheSize) {
    const TFitCase& c = GetParam();
    TTempDir dir;
    WriteBytes(dir.File("p.bmp"), BmpOf(Banded(2016, 1512)));
    const std::string out = dir.File("out.mp4");
    const TRun r = Builder({"-q", "-o", out, "--size", "1920x1080", "--fit", c.fit,
                            dir.File("p.bmp"), dir.File("p.bmp"), dir.File("p.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const TDecodedMovie movie = DecodeMovie(out, nullptr);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, 1920);
    EXPECT_EQ(movie.height, 1080);
    ASSERT_EQ(movie.frames.size(), 3u);
    for (const TDecodedFrame& f : movie.frames) {
        ASSERT_EQ(f.picture.width, 1920);
        for (const TFitCase::TPoint& p : c.points) {
            EXPECT_TRUE(Near(f.picture, p.x, p.y, p.rgb));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFit,
    ::testing::Values(
        // The whole frame, 1440 x 1080 from x = 240, black bars left and right.
        TFitCase{"contain",
                 {{100, 540, Black},
                  {230, 540, Black},
                  {1690, 540, Black},
                  {1820, 540, Black},
                  {270, 540, Red},
                  {1650, 540, Green},
                  {960, 20, Blue},
                  {960, 1060, Yellow},
                  {960, 540, Grey}}},
        // The centre 2016 x 1134: the blue and yellow bands (75 rows) are cut off, red and green
        // reach the edges.
        TFitCase{"cover",
                 {{10, 540, Red},
                  {1910, 540, Green},
                  {960, 5, Grey},
                  {960, 1074, Grey},
                  {960, 540, Grey}}},
        TFitCase{"stretch",
                 {{10, 540, Red}, {1910, 540, Green}, {960, 10, Blue}, {960, 1070, Yellow}}}),
    [](const auto& info) { return std::string(info.param.fit); });

struct TSideCase {
    const char* name;
    std::vector<std::string> args;
    const char* output;
    int width, height; // of the stream as decoded
};

void PrintTo(const TSideCase& c, std::ostream* os) {
    *os << c.name;
}

class CliSide : public ::testing::TestWithParam<TSideCase> {};

TEST_P(CliSide, FollowsTheAspect) {
    const TSideCase& c = GetParam();
    TTempDir dir;
    WriteBytes(dir.File("a.bmp"), BmpOf(MakePicture(640, 480, 0)));
    std::vector<std::string> args = {"-q", "-o", dir.File(c.output)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir.File("a.bmp"));
    const TRun r = Builder(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const TDecodedMovie movie = DecodeMovie(dir.File(c.output), nullptr);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, c.width);
    EXPECT_EQ(movie.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSide,
    ::testing::Values(TSideCase{"WidthGif", {"--width", "480"}, "w.gif", 480, 360},
                      TSideCase{"WidthMp4", {"--width", "480"}, "w.mp4", 480, 360},
                      TSideCase{"HeightMp4", {"--height", "360"}, "h.mp4", 480, 360},
                      // 361 x 3/4 = 270.75: 271 as frames are, 270 for 4:2:0.
                      TSideCase{"OddGif", {"--width", "361"}, "o.gif", 361, 271},
                      TSideCase{"OddAvi", {"--width", "361"}, "o.avi", 361, 271},
                      TSideCase{"BothAvi", {"--width", "100", "--height", "50"}, "b.avi", 100, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliSize, OddSideForChromaIsRoundedNotPadded) {
    TTempDir dir;
    WriteBytes(dir.File("a.bmp"), BmpOf(MakePicture(640, 480, 0)));
    const TRun r = Builder({"-o", dir.File("o.mp4"), "--width", "362", dir.File("a.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("padded"), std::string::npos) << r.err;
    const TDecodedMovie movie = DecodeMovie(dir.File("o.mp4"), nullptr);
    EXPECT_EQ(movie.width, 362);
    EXPECT_EQ(movie.height, 272); // 271.5 to the nearest even
}

// Frames encoded on workers are scaled as those read one by one: the same file.
TEST(CliSize, WorkersGiveTheBytesOfOneByOne) {
    TTempDir dir;
    WriteBytes(dir.File("a.bmp"), BmpOf(Banded(640, 480)));
    WriteBytes(dir.File("b.bmp"), BmpOf(MakePicture(300, 400, 1)));
    std::vector<std::vector<uint8_t>> outputs;
    for (const char* jobs : {"1", "4"}) {
        const std::string out = dir.File(std::string("j") + jobs + ".avi");
        const TRun r = Builder({"-q", "-o", out, "-c", "MJPG", "-j", jobs, "--size", "320x180",
                                "--fit", "cover", dir.File("a.bmp"), dir.File("b.bmp"),
                                dir.File("a.bmp"), dir.File("b.bmp"), dir.File("a.bmp")});
        ASSERT_EQ(r.status, 0) << r.err;
        outputs.push_back(ReadBytes(out));
    }
    EXPECT_EQ(outputs[0], outputs[1]) << WhereTheyDiffer(outputs[0], outputs[1]);
    const TDecodedMovie movie = DecodeMovie(dir.File("j4.avi"));
    ASSERT_EQ(movie.frames.size(), 5u);
    EXPECT_EQ(movie.width, 320);
    EXPECT_TRUE(Near(movie.frames[0].picture, 2, 90, Red)); // cover: the band at the edge
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// A phone's photograph at its own size is beyond H.264 level 5.1: said once, and not at the
// size that fixes it.
TEST(CliSize, LevelNoteForTheFullSizeOnly) {
    TTempDir dir;
    WriteBytes(dir.File("big.bmp"), BmpOf(Banded(4032, 3024)));
    const std::string note = "are larger than H.264 level 5.1 allows (4096 x 2304): many "
                             "players will not play this movie";
    const TRun full =
        Builder({"-o", dir.File("full.mp4"), dir.File("big.bmp"), dir.File("big.bmp")});
    EXPECT_EQ(full.status, 0) << full.err; // a note, not a message
    EXPECT_EQ(Count(full.err, "Frames of 4032 x 3024 " + note), 1u) << full.err;
    const TRun sized = Builder({"-o", dir.File("hd.mp4"), "--size", "1920x1080",
                                dir.File("big.bmp"), dir.File("big.bmp")});
    EXPECT_EQ(sized.status, 0) << sized.err;
    EXPECT_EQ(sized.err.find("level 5.1"), std::string::npos) << sized.err;
    EXPECT_NE(sized.err.find("Built "), std::string::npos) << sized.err;
}

struct TRefusal {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

void PrintTo(const TRefusal& c, std::ostream* os) {
    *os << c.name;
}

class CliSizeRefusal : public ::testing::TestWithParam<TRefusal> {};

TEST_P(CliSizeRefusal, IsAUsageError) {
    TTempDir dir;
    WriteBytes(dir.File("a.bmp"), MakeBmp(TBmpShape{}));
    std::vector<std::string> args = {"-o", dir.File("o.avi")};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    args.push_back(dir.File("a.bmp"));
    const TRun r = Builder(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.avi")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSizeRefusal,
    ::testing::Values(
        TRefusal{"OneSide",
                 {"--size", "1920"},
                 "The size must be WxH, each side a whole number "
                 "from 1 to 32767: 1920"},
        TRefusal{"Zero", {"--size", "0x10"}, "The size must be WxH"},
        TRefusal{"Words", {"--size", "axb"}, "The size must be WxH"},
        TRefusal{"TooWide",
                 {"--width", "40000"},
                 "The width must be a whole number from 1 to "
                 "32767: 40000"},
        TRefusal{"NegativeHeight", {"--height", "-5"}, "The height must be"},
        TRefusal{"TooManyPixels", {"--size", "32767x32767"}, "is more than the 134217728 pixels"},
        TRefusal{"Twice", {"--size", "10x10", "--width", "10"}, "--size gives both sides"},
        TRefusal{"UnknownFit",
                 {"--size", "10x10", "--fit", "zoom"},
                 "The fit must be contain, cover or stretch: zoom"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliSize, FitWithoutASizeIsNoted) {
    TTempDir dir;
    WriteBytes(dir.File("a.bmp"), MakeBmp(TBmpShape{}));
    const TRun r = Builder({"-o", dir.File("o.avi"), "--fit", "cover", dir.File("a.bmp")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("--fit is for a size given with --size, --width or --height"),
              std::string::npos)
        << r.err;
}

// The size and fit go into a saved project, and a build of the project alone is made at them;
// a size given with the project wins.
TEST(CliSize, ProjectKeepsTheSize) {
    TTempDir dir;
    WriteBytes(dir.File("a.bmp"), BmpOf(MakePicture(640, 480, 0)));
    const std::string project = dir.File("p.flickwright");
    const TRun saved = Builder({"-q", "--save-project", project, "--size", "320x180", "--fit",
                                "cover", dir.File("a.bmp")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(ReadProject(project).Size, (TProjectSize{320, 180, "cover"}));

    const TRun built = Builder({"-q", "-o", dir.File("o.avi"), project});
    ASSERT_EQ(built.status, 0) << built.err;
    const TDecodedMovie movie = DecodeMovie(dir.File("o.avi"));
    EXPECT_EQ(movie.width, 320);
    EXPECT_EQ(movie.height, 180);

    const TRun over = Builder({"-q", "-o", dir.File("w.avi"), "--width", "64", project});
    ASSERT_EQ(over.status, 0) << over.err;
    const TDecodedMovie narrow = DecodeMovie(dir.File("w.avi"));
    EXPECT_EQ(narrow.width, 64);
    EXPECT_EQ(narrow.height, 48);
}

} // namespace
