// Animations as frames through the batch builder: --split makes each picture of an animated GIF,
// APNG or WebP, or of a movie, a frame held for its delay at the list's rate, the rounding
// carried so the holds add up to the length; without it a note says the file is an animation.
// The animations are made by the program's own writers from pictures made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framelist/NameOrder.h"
#include "framelist/Project.h"
#include "framelist/SplitAnimations.h"
#include "image/AnimationFrames.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/PeakMemory.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

constexpr int Pictures = 10; // delays of 10, 20, ... 100 hundredths

class CliSplit : public ::testing::Test {
protected:
    TRun Run(const std::vector<std::string>& args) {
        TRunInput input;
        input.folder = dir.Path();
        return RunProgram(FW_CLI_BINARY, args, input);
    }
    // Pictures 0..n-1 of their own colours (few enough for a GIF's palette) as PNG files.
    std::vector<std::string> MakePictures(int n, int width, int height, const std::string& stem) {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            const TRgba picture = MakeRgba(width, height, i + 1, false, 64);
            names.push_back(stem + std::to_string(100 + i) + ".png");
            WriteBytes(dir.File(names.back()), EncodeImage("png", AV_PIX_FMT_RGB24, picture));
            pictures.push_back(BgrOf(picture));
        }
        return names;
    }
    // The animation of the ten pictures held 10, 20, ... 100 hundredths (or as given), in the
    // given kind.
    std::string MakeAnimation(const std::string& file, const std::string& format,
                              const std::string& durations = "10,20,30,40,50,60,70,80,90,100") {
        std::vector<std::string> args = MakePictures(Pictures, 24, 16, "p");
        args.insert(args.end(),
                    {"-r", "100", "--durations", durations, "-f", format, "-o", file, "-q"});
        const TRun made = Run(args);
        EXPECT_EQ(made.status, 0) << made.err;
        return file;
    }
    // The frames of the project a split saved.
    std::vector<TProjectFrame> SplitInto(const std::vector<std::string>& args,
                                         TRun* run = nullptr) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--save-project", "p.flickwright"});
        const TRun r = Run(all);
        if (run != nullptr) {
            *run = r;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? ReadProject(dir.File("p.flickwright")).Frames
                             : std::vector<TProjectFrame>{};
    }
    TTempDir dir;
    std::vector<TPicture> pictures;
};

std::vector<int32_t> Holds(const std::vector<TProjectFrame>& frames) {
    std::vector<int32_t> h;
    for (const TProjectFrame& f : frames) {
        h.push_back(f.Duration);
    }
    return h;
}

// ---- the rounding ----

struct TPeriodsCase {
    int64_t microseconds;
    int32_t rate;
    int64_t periods;
};

void PrintTo(const TPeriodsCase& c, std::ostream* os) {
    *os << c.microseconds << "us at " << c.rate;
}

class PeriodsAtTest : public ::testing::TestWithParam<TPeriodsCase> {};

TEST_P(PeriodsAtTest, IsTheNearestWholePeriodAHalfUp) {
    EXPECT_EQ(PeriodsAt(GetParam().microseconds, GetParam().rate), GetParam().periods);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeriodsAtTest,
                         ::testing::Values(TPeriodsCase{0, 8, 0}, TPeriodsCase{62499, 8, 0},
                                           TPeriodsCase{62500, 8, 1}, TPeriodsCase{100000, 8, 1},
                                           TPeriodsCase{5500000, 8, 44},
                                           TPeriodsCase{1000000, 10000, 10000},
                                           TPeriodsCase{3600LL * 1000000 * 24, 25, 2160000}));

// ---- the pictures' names ----

struct TNameCase {
    std::int64_t count;
    const char* first;
    const char* last;
};

void PrintTo(const TNameCase& c, std::ostream* os) {
    *os << c.count << " pictures";
}

class SplitPictureNameTest : public ::testing::TestWithParam<TNameCase> {};

// Lists sorted by name (--sort name, Sort List) keep the pictures' order at any count.
TEST_P(SplitPictureNameTest, NamesSortInThePicturesOrder) {
    const TNameCase& c = GetParam();
    const auto count = static_cast<std::size_t>(c.count);
    EXPECT_EQ(SplitPictureName("walk", 1, c.count), c.first);
    EXPECT_EQ(SplitPictureName("walk", count, c.count), c.last);
    std::string before = SplitPictureName("walk", 1, c.count);
    for (std::size_t n = 2; n <= count; ++n) {
        const std::string name = SplitPictureName("walk", n, c.count);
        ASSERT_TRUE(NameLess(before, name)) << before << " " << name;
        ASSERT_TRUE(NaturalLess(before, name)) << before << " " << name;
        before = name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SplitPictureNameTest,
    ::testing::Values(TNameCase{1, "walk_0001.png", "walk_0001.png"},
                      TNameCase{9999, "walk_0001.png", "walk_9999.png"}, // the names as before
                      TNameCase{10000, "walk_00001.png", "walk_10000.png"},
                      TNameCase{MaxProjectFrames, "walk_00001.png", "walk_16368.png"}));

// ---- each kind at two rates ----

struct TKindCase {
    const char* format;
    const char* file;
    int tolerance; // of a picture against its source (a GIF's palette)
};

void PrintTo(const TKindCase& c, std::ostream* os) {
    *os << c.format;
}

class CliSplitKind : public CliSplit, public ::testing::WithParamInterface<TKindCase> {};

// At 10 fps each delay is a whole number of periods; at 8 and at 7 none need be, and each hold
// is its end rounded less the ends before it, so they sum to the length rounded.
TEST_P(CliSplitKind, HoldsAreTheDelaysAtTheRateWithTheRoundingCarried) {
    const std::string animation = MakeAnimation(GetParam().file, GetParam().format);
    for (const int rate : {10, 8, 7}) {
        SCOPED_TRACE(rate);
        fs::remove_all(dir.File("p_frames"));
        const std::vector<TProjectFrame> frames =
            SplitInto({"--split", animation, "-r", std::to_string(rate)});
        ASSERT_EQ(frames.size(), size_t{Pictures});
        std::vector<int32_t> want;
        int64_t end = 0, shown = 0; // hundredths; periods
        for (int i = 1; i <= Pictures; ++i) {
            end += 10 * i;
            const int64_t periods = (end * rate * 2 + 100) / 200; // end * rate / 100, a half up
            want.push_back(static_cast<int32_t>(periods - shown));
            shown = periods;
        }
        if (rate == 10) {
            EXPECT_EQ(want, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        }
        EXPECT_EQ(Holds(frames), want);
        int64_t sum = 0;
        for (const int32_t h : Holds(frames)) {
            sum += h;
        }
        EXPECT_EQ(sum, (550 * rate * 2 + 100) / 200) << "5.5 s at the rate, rounded once";
        // Each picture is a PNG of its own, beside the project, showing its source.
        for (int i = 0; i < Pictures; ++i) {
            const std::string name =
                "anim_" + std::string(i + 1 < 10 ? "000" : "00") + std::to_string(i + 1) + ".png";
            EXPECT_EQ(frames[i].File, fs::absolute(dir.File("p_frames/" + name)).string());
            const TDecodedImage read = DecodeImageFile(frames[i].File);
            ASSERT_TRUE(read.error.empty()) << read.error;
            EXPECT_LE(MaxDifference(read.picture, pictures[static_cast<size_t>(i)]),
                      GetParam().tolerance)
                << name;
        }
    }
}

// Delays of two hundredths, which readers may raise to a least delay of their own, keep their
// length: a period each at 50 fps.
TEST_P(CliSplitKind, ShortDelaysKeepTheirLength) {
    const std::string animation =
        MakeAnimation(GetParam().file, GetParam().format, "2,2,2,2,2,2,2,2,2,2");
    EXPECT_EQ(Holds(SplitInto({"--split", animation, "-r", "50"})),
              std::vector<int32_t>(Pictures, 1));
    // At 25 fps every other picture ends in the period the one before ends in (their ends are
    // half periods, rounded up): five are shown, a period each, and a note counts the others.
    fs::remove_all(dir.File("p_frames"));
    TRun run;
    const std::vector<TProjectFrame> frames = SplitInto({"--split", animation, "-r", "25"}, &run);
    EXPECT_EQ(Holds(frames), std::vector<int32_t>(5, 1));
    EXPECT_NE(run.err.find(std::string(GetParam().file) +
                           ": 5 pictures last less than a frame period at 25 frames per second, "
                           "left out."),
              std::string::npos)
        << run.err;
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_LE(MaxDifference(DecodeImageFile(frames[0].File).picture, pictures[0]),
              GetParam().tolerance)
        << "the first picture, ending half a period in, is shown in the first period";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliSplitKind,
                         ::testing::Values(TKindCase{"gif", "anim.gif", 8},
                                           TKindCase{"apng", "anim.png", 0},
                                           TKindCase{"webp", "anim.webp", 0}));

// ---- movies ----

TEST_F(CliSplit, AMovieOfThreeSecondsAt25FpsGives75FramesOfOnePeriod) {
    std::vector<std::string> args = MakePictures(75, 32, 24, "m");
    args.insert(args.end(), {"-r", "25", "-o", "clip.mp4", "-q"});
    ASSERT_EQ(Run(args).status, 0);
    const std::vector<TProjectFrame> frames = SplitInto({"--split", "clip.mp4", "-r", "25"});
    EXPECT_EQ(frames.size(), 75u);
    EXPECT_EQ(Holds(frames), std::vector<int32_t>(75, 1));
    // At 10 fps the three seconds are 30 periods, whatever pictures fall out between them.
    fs::remove_all(dir.File("p_frames"));
    int64_t sum = 0;
    for (const int32_t h : Holds(SplitInto({"--split", "clip.mp4", "-r", "10"}))) {
        sum += h;
    }
    EXPECT_EQ(sum, 30);
}

// ---- what is written, and the note ----

TEST_F(CliSplit, AnAnimationNamedTwiceIsWrittenOnceAndTheBuildLastsItsLength) {
    const std::string animation = MakeAnimation("anim.gif", "gif");
    const TRun built = Run({"--split", animation, animation, "-r", "10", "-o", "out.avi", "-q"});
    ASSERT_EQ(built.status, 0) << built.err;
    size_t written = 0;
    for (const auto& e : fs::directory_iterator(dir.File("out_frames"))) {
        written += e.is_regular_file();
    }
    EXPECT_EQ(written, size_t{Pictures});
    const std::vector<TProjectFrame> frames =
        SplitInto({"--split", animation, animation, "-r", "10"});
    ASSERT_EQ(frames.size(), 2u * Pictures);
    for (int i = 0; i < Pictures; ++i) {
        EXPECT_EQ(frames[i], frames[i + Pictures]);
    }
    const TRun said = Run({"--split", animation, "-r", "10", "-o", "out.avi"});
    EXPECT_NE(said.err.find("Built out.avi: 10 frames, 55 periods"), std::string::npos) << said.err;
}

// In the core, as the window will call it: stills keep their place and duration, and a second
// animation of the same name gets pictures of a name of its own.
TEST_F(CliSplit, StillsKeepTheirPlaceAndAnimationsOfOneNameStayApart) {
    const std::string animation = MakeAnimation("anim.gif", "gif");
    fs::create_directories(dir.File("other"));
    fs::copy_file(dir.File("anim.gif"), dir.File("other/anim.gif"));
    TSplitRequest request;
    request.Split = true;
    request.Rate = 10;
    request.Folder = dir.File("frames");
    const TSplitResult r = SplitAnimations({{dir.File("p100.png"), 7},
                                            {dir.File("anim.gif"), 1},
                                            {dir.File("p101.png"), 3},
                                            {dir.File("other/anim.gif"), 1}},
                                           request);
    ASSERT_FALSE(r.TooMany);
    ASSERT_EQ(r.Frames.size(), 2u + 2 * Pictures);
    EXPECT_EQ(r.Frames[0], (TProjectFrame{dir.File("p100.png"), 7}));
    EXPECT_EQ(r.Frames[1 + Pictures], (TProjectFrame{dir.File("p101.png"), 3}));
    EXPECT_EQ(r.Frames[1].File, dir.File("frames/anim_0001.png"));
    EXPECT_EQ(r.Frames[2 + Pictures].File, dir.File("frames/anim-2_0001.png"));
    EXPECT_EQ(r.Frames.back().File, dir.File("frames/anim-2_0010.png"));
    EXPECT_EQ(r.FromAnimation, (std::vector<bool>{false, true, true, true,  true, true, true, true,
                                                  true,  true, true, false, true, true, true, true,
                                                  true,  true, true, true,  true, true}));
    EXPECT_EQ(r.Animations,
              (std::vector<std::string>{dir.File("anim.gif"), dir.File("other/anim.gif")}));
    EXPECT_EQ(r.Written.size(), 2u * Pictures);
    // Without the switch nothing is written and the list is as it was.
    request.Split = false;
    const TSplitResult kept = SplitAnimations({{dir.File("anim.gif"), 4}}, request);
    EXPECT_EQ(kept.Frames, (std::vector<TProjectFrame>{{dir.File("anim.gif"), 4}}));
    EXPECT_EQ(kept.Animations, std::vector<std::string>{dir.File("anim.gif")});
    EXPECT_TRUE(kept.Written.empty());
}

TEST_F(CliSplit, WithoutTheSwitchTheFirstPictureIsTheFrameAndANoteSaysSoOnce) {
    const std::string animation = MakeAnimation("anim.webp", "webp");
    const TRun r = Run({animation, animation, "p100.png", "-o", "out.avi"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string note = "anim.webp is an animation; its first picture is the frame";
    const size_t at = r.err.find(note);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(note, at + 1), std::string::npos) << "once per file";
    EXPECT_NE(r.err.find("Built out.avi: 3 frames"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.File("out_frames")));
}

TEST_F(CliSplit, TheAnimationSplitIsNeverWrittenOverByTheBuild) {
    const std::string animation = MakeAnimation("anim.gif", "gif");
    const std::vector<uint8_t> before = ReadBytes(dir.File(animation));
    const TRun r = Run({"--split", animation, "-o", animation});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("anim.gif is one of the frames it would be built from"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadBytes(dir.File(animation)), before);
}

// ---- bounds ----

// A GIF of 1 x 1 pictures on a canvas of the given size, each held a tenth of a second.
std::vector<uint8_t> TinyGif(uint16_t width, uint16_t height, int pictures) {
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    AppendLE16(b, width);
    AppendLE16(b, height);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255}); // two colours
    for (int i = 0; i < pictures; ++i) {
        b.insert(b.end(), {0x21, 0xF9, 4, 0, 10, 0, 0, 0});
        b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});
        b.insert(b.end(), {2, 2, 0x44, 0x01, 0}); // clear, colour 0, end
    }
    b.push_back(0x3B);
    return b;
}

// Every PNG file under folder's sub-folders, by name relative to it.
std::vector<std::string> PicturesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().extension() == ".png" && e.path().parent_path() != fs::path(folder)) {
            found.push_back(fs::relative(e.path(), folder).string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct TRefusedCase {
    const char* name;
    std::vector<std::string> args; // after "--split anim.gif -r 10"
    int status;
    const char* said;
    const char* folderBefore; // made first, holding kept.png (empty: none)
    const char* dirBefore;    // an empty folder made first (empty: none)
};

void PrintTo(const TRefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class CliSplitRefused : public CliSplit, public ::testing::WithParamInterface<TRefusedCase> {};

// A run refused before its build starts leaves no picture of the split behind, nor the folder
// it would have made; what was there before stays.
TEST_P(CliSplitRefused, LeavesNoPictureBehind) {
    const TRefusedCase& c = GetParam();
    WriteBytes(dir.File("anim.gif"), TinyGif(1, 1, 3));
    if (*c.folderBefore) {
        fs::create_directories(dir.File(c.folderBefore));
        WriteBytes(dir.File(std::string(c.folderBefore) + "/kept.png"), {1, 2, 3});
    }
    if (*c.dirBefore) {
        fs::create_directories(dir.File(c.dirBefore));
    }
    std::vector<std::string> args = {"--split", "anim.gif", "-r", "10"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TRun r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    const std::vector<std::string> kept =
        *c.folderBefore ? std::vector<std::string>{std::string(c.folderBefore) + "/kept.png"}
                        : std::vector<std::string>{};
    EXPECT_EQ(PicturesIn(dir.Path()), kept);
    for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
        const std::string name = e.path().filename().string();
        if (e.is_directory() && name != c.folderBefore && name != c.dirBefore) {
            ADD_FAILURE() << "left behind: " << e.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CliSplitRefused,
    ::testing::Values(
        TRefusedCase{"OutputNamesAnInput",
                     {"-o", "anim.gif"},
                     1,
                     "anim.gif is one of the frames it would be built from",
                     "",
                     ""},
        TRefusedCase{"OutputInAMissingFolder",
                     {"-o", "nowhere/x.avi"},
                     1,
                     "cannot create nowhere/x.avi: No such file or directory",
                     "",
                     ""},
        TRefusedCase{"OutputIsAFolder",
                     {"-o", "movie"},
                     1,
                     "cannot create movie: Is a directory",
                     "",
                     "movie"},
        TRefusedCase{"NoSuchCompressor",
                     {"-o", "x.avi", "-c", "NOPE"},
                     2,
                     "No such compressor: NOPE",
                     "",
                     ""},
        TRefusedCase{"NoSuchFormat",
                     {"-o", "x.avi", "-f", "nonsense"},
                     2,
                     "No such movie format: nonsense",
                     "",
                     ""},
        // Found once the pictures are frames: the project and the movie are written only after.
        TRefusedCase{"SoundCannotBeRead",
                     {"-o", "x.avi", "--sound", "anim.gif"},
                     1,
                     "Cannot read sound anim.gif",
                     "",
                     ""},
        TRefusedCase{"ProjectCannotBeSaved",
                     {"--save-project", "p.flickwright", "-o", "x.avi"},
                     1,
                     "p.flickwright",
                     "",
                     "p.flickwright"},
        TRefusedCase{"OutputNamesAPictureOfTheSplit",
                     {"--save-project", "p.flickwright", "--build", "-o", "p_frames/anim_0001.png"},
                     1,
                     "p_frames/anim_0001.png is one of the frames it would be built from",
                     "p_frames",
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliSplit, MoreFramesThanAListHoldsAreRefusedBeforeAnyIsWritten) {
    WriteBytes(dir.File("many.gif"), TinyGif(1, 1, MaxProjectFrames + 1));
    const TRun r = Run({"--split", "many.gif", "-o", "out.avi"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("many.gif brings more than 16368 frames"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.File("out_frames")));
    EXPECT_FALSE(fs::exists(dir.File("out.avi")));
}

// What reading a long animation may add to the peak. AddressSanitizer's quarantine keeps up to
// 256 MiB of freed pictures besides.
#if defined(__SANITIZE_ADDRESS__)
constexpr long MaxReaderGrowthKb = 512 * 1024;
#else
constexpr long MaxReaderGrowthKb = 96 * 1024;
#endif

// 300 pictures of 4 MiB each (a 1024 x 1024 canvas, one pixel changing) are read one at a time:
// the memory is that of a few pictures, never of the animation.
TEST_F(CliSplit, TheReaderHoldsAPictureAtATime) {
    WriteBytes(dir.File("long.gif"), TinyGif(1024, 1024, 300));
    ASSERT_EQ(FindAnimationKind(dir.File("long.gif"), false), TAnimationKind::Gif);
    const TPeakGrowth peak;
    TAnimationFrames frames(dir.File("long.gif"), TAnimationKind::Gif);
    EXPECT_EQ(frames.Count(), 300);
    TAnimationPicture picture;
    int read = 0;
    int64_t lastEnd = 0;
    while (frames.Next(picture)) {
        ASSERT_EQ(picture.Width, 1024);
        ASSERT_EQ(picture.Height, 1024);
        EXPECT_EQ(picture.Start, lastEnd);
        EXPECT_EQ(picture.End - picture.Start, 100000) << "a tenth of a second";
        lastEnd = picture.End;
        ++read;
    }
    EXPECT_EQ(read, 300);
    EXPECT_LT(peak.Kb(), MaxReaderGrowthKb) << "300 pictures would be 1200 MiB";
}

TEST_F(CliSplit, PicturesLargerThanAFrameMayBeAreRefusedUndecoded) {
    WriteBytes(dir.File("huge.gif"), TinyGif(40000, 40000, 2));
    const TRun r = Run({"--split", "huge.gif", "-o", "out.avi"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("huge.gif is too large to be a frame (40000 x 40000)"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.File("out_frames/huge_0001.png")));
}

} // namespace
