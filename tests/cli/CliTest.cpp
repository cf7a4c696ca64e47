/*
 * Checks a movie builder from the inside out. The option parser, list expansion, progress line and
 * output check are called directly, the batch builder runs in this process with its messages going
 * to a temporary file, and the finished program is run with real arguments and judged by exit
 * status, output text and movie. The tests from the host section on mostly share one fixture,
 * which writes three bitmaps into a folder and keeps their bytes, so that a movie can be compared
 * with the pixels that went in. Builder state that outlives a test, such as the stop signal, is
 * reset when the fixture is torn down.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "cli/BatchBuilder.h"
#include "cli/CliOptions.h"
#include "cli/OutputCheck.h"
#include "cli/ProgressLine.h"
#include "common/Exceptions.h"
#include "support/AviCheck.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"
#include "support/RunProgram.h"

namespace {

// Puts the program's name first, as in argv; the parser does not count that element as an input.
std::vector<std::string> Args(std::initializer_list<const char*> args) {
    std::vector<std::string> l{"flickwright-build"};
    l.insert(l.end(), args.begin(), args.end());
    return l;
}

// ---- the command line ----

TEST(CliOptions, DefaultsForABareListOfFiles) {
    const TCliParse p = ParseCommandLine(Args({"a.bmp", "b.bmp"}));
    ASSERT_EQ(p.Action, TCliParse::Build) << p.Text;
    EXPECT_EQ(p.Options.Output, DefaultOutputFile());
    EXPECT_EQ(p.Options.FPS, 8);
    EXPECT_EQ(p.Options.Duration, 1);
    EXPECT_TRUE(p.Options.Durations.empty());
    EXPECT_FALSE(p.Options.Quiet);
    EXPECT_EQ(p.Options.Inputs, (std::vector<std::string>{"a.bmp", "b.bmp"}));
#ifndef _WIN32
    // "/Temp.AVI" is 9 characters long. A shorter default path would wrap the unsigned
    // subtraction, and substr would throw.
    EXPECT_EQ(DefaultOutputFile().substr(DefaultOutputFile().size() - 9), "/Temp.AVI");
#endif
}

TEST(CliOptions, EveryOptionInItsShortAndLongForm) {
    // Both spellings must give the same options. The long one also covers values joined with "="
    // and a "--" before the first file.
    for (const std::vector<std::string>& args :
         {Args({"-o", "x.avi", "-r", "25", "-d", "3", "--durations", "1,2,3", "-q", "f.bmp"}),
          Args({"--output", "x.avi", "--fps", "25", "--duration=3", "--durations=1,2,3", "--quiet",
                "--", "f.bmp"})}) {
        const TCliParse p = ParseCommandLine(args);
        ASSERT_EQ(p.Action, TCliParse::Build) << p.Text;
        EXPECT_EQ(p.Options.Output, "x.avi");
        EXPECT_EQ(p.Options.FPS, 25);
        EXPECT_EQ(p.Options.Duration, 3);
        EXPECT_EQ(p.Options.Durations, (std::vector<int32_t>{1, 2, 3}));
        EXPECT_TRUE(p.Options.Quiet);
        EXPECT_EQ(p.Options.Inputs, std::vector<std::string>{"f.bmp"});
    }
}

// args leaves out the program's name, which the test adds, so an empty list stands for the bare
// command.
struct BadCase {
    std::vector<const char*> args;
    const char* complaint; // part of the message
};

// GoogleTest calls this to describe a failing case. The quotes keep an empty argument visible:
// {"-o", "", "a"} prints as '-o' '' 'a'.
void PrintTo(const BadCase& c, std::ostream* os) {
    for (const char* a : c.args) {
        *os << "'" << a << "' ";
    }
}

class CliBadCommandLines : public ::testing::TestWithParam<BadCase> {};

TEST_P(CliBadCommandLines, AreRefusedWithAReason) {
    // Args() takes an initializer list, which cannot be made from a vector at run time, so the
    // command line is put together here.
    std::vector<std::string> args{"flickwright-build"};
    for (const char* a : GetParam().args) {
        args.push_back(a);
    }
    const TCliParse p = ParseCommandLine(args);
    EXPECT_EQ(p.Action, TCliParse::Error);
    EXPECT_NE(p.Text.find(GetParam().complaint), std::string::npos) << p.Text;
}

// The numbers lie just outside the ranges: 0 and 10001 for the rate, 0 and 1000001 for a duration.
// Most cases also name a file "a", so that the complaint cannot be about missing files. An option
// with an empty value and one with no value at all are told apart by their messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadCommandLines,
    ::testing::Values(BadCase{{}, "No bitmap files"}, BadCase{{"-q"}, "No bitmap files"},
                      BadCase{{"-r", "0", "a"}, "frame rate"},
                      BadCase{{"-r", "10001", "a"}, "frame rate"},
                      BadCase{{"-r", "-3", "a"}, "frame rate"},
                      BadCase{{"-r", "8x", "a"}, "frame rate"},
                      BadCase{{"-d", "0", "a"}, "flip duration"},
                      BadCase{{"-d", "1000001", "a"}, "flip duration"},
                      BadCase{{"--durations", "1,,2", "a"}, "flip duration"},
                      BadCase{{"--durations", "1,0", "a"}, "flip duration"},
                      BadCase{{"-o", "", "a"}, "output"}, BadCase{{"a", ""}, "A FILE is empty"},
                      BadCase{{"--save-project", "", "a"}, "path to save to is empty"},
                      BadCase{{"--save-concat=", "a"}, "path to save to is empty"},
                      BadCase{{"-x", "a"}, "Unknown"}, BadCase{{"-o"}, "Missing value"}));

// The counterpart of the refused values above: 10000, 1000000 and 1 are the outermost numbers
// accepted.
TEST(CliOptions, TheLimitsThemselvesAreTaken) {
    const TCliParse p =
        ParseCommandLine(Args({"-r", "10000", "-d", "1000000", "--durations", "1", "a"}));
    ASSERT_EQ(p.Action, TCliParse::Build) << p.Text;
    EXPECT_EQ(p.Options.FPS, 10000);
    EXPECT_EQ(p.Options.Duration, 1000000);
    EXPECT_EQ(ParseCommandLine(Args({"-r", "1", "a"})).Options.FPS, 1);
}

TEST(CliOptions, HelpAndVersion) {
    // Neither help nor version needs an input file, although a bare command line is refused for
    // having none.
    for (const char* h : {"-h", "--help"}) {
        const TCliParse p = ParseCommandLine(Args({h}));
        EXPECT_EQ(p.Action, TCliParse::Help);
        EXPECT_NE(p.Text.find("--durations"), std::string::npos);
    }
    EXPECT_EQ(ParseCommandLine(Args({"--version"})).Action, TCliParse::Version);
}

// ---- frames from files and lists ----

TEST(CliFrames, FileListsExpandToTheirNonEmptyLinesInOrder) {
    TTempDir dir;
    // Binary mode keeps the line ends exactly as written. The empty line here is "\r\n", so its
    // carriage return must not pass for a name.
    std::ofstream(dir.File("a.lst"), std::ios::binary) << "one.bmp\r\n\r\ntwo.bmp\n";
    // Covers an ending in capitals and a last line without a line end, which still counts as a
    // name.
    std::ofstream(dir.File("b.TXT"), std::ios::binary) << "three.bmp";
    const std::vector<std::string> frames =
        ExpandFrames({"first.bmp", dir.File("a.lst"), "mid.BMP", dir.File("b.TXT")});
    // The lists' names take the place of the list among the other inputs. None of the named
    // bitmaps exists, so the result does not depend on finding them.
    EXPECT_EQ(frames, (std::vector<std::string>{"first.bmp", "one.bmp", "two.bmp", "mid.BMP",
                                                "three.bmp"}));
    EXPECT_THROW(ExpandFrames({dir.File("missing.lst")}), EFOpenError);
}

// ---- the progress line ----

TEST(CliProgress, TheLineShowsCountBarRateAndTimeLeft) {
    // The bar has 8 places, and 1 of 4 fills 1 * 8 / 4 = 2 of them. With no time elapsed there is
    // no rate to work out, so the line ends after the bar.
    EXPECT_EQ(ProgressLine(1, 4, 0.0, 8), "Working On 1 of 4 [##......]");
    // 12 * 10 / 500 is less than one place, so the bar stays empty. 12 frames in 2 s are 6.0 a
    // second, and the remaining 488 take about 81 s, shown as 1:21.
    EXPECT_EQ(ProgressLine(12, 500, 2.0, 10),
              "Working On 12 of 500 [..........] 6.0 frames/s, 1:21 left");
    EXPECT_EQ(ProgressLine(500, 500, 4.0, 4),
              "Working On 500 of 500 [####] 125.0 frames/s, 0:00 left");
}

// ---- the host ----

class CliHost : public ::testing::Test {
protected:
    void SetUp() override {
        AVIFileInit();
        for (uint8_t i = 0; i < 3; ++i) {
            TBmpShape s;
            // The seed is the only setting in which the three bitmaps differ.
            s.seed = i;
            frames.push_back(MakeBmp(s));
            WriteBytes(dir.File("f" + std::to_string(i) + ".bmp"), frames.back());
            names.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
        }
        // Takes the builder's messages in place of standard error; the system removes the file
        // once it is closed.
        err = std::tmpfile();
    }
    void TearDown() override {
        std::fclose(err);
        AVIFileExit();
        // The stop signal is static. Left set, it would end every later build in this process
        // after its first frame.
        TBatchBuilder::StopSignal = 0;
    }
    std::string ErrText() {
        // Buffered output has to be flushed before the stream is turned from writing to reading.
        std::fflush(err);
        std::rewind(err);
        std::string s;
        // c is an int because EOF must stay distinct from every byte value, 0xFF included.
        for (int c; (c = std::fgetc(err)) != EOF;) {
            s += static_cast<char>(c);
        }
        return s;
    }
    TTempDir dir;
    // frames[i] holds the bytes of the file names[i], so expected pixels come from what was
    // written and not from reading the file back.
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::string> names;
    FILE* err = nullptr;
};

// Durations are matched by position. Past the end of the list each frame lasts 1 period, however
// far past it is: positions 2 and 100 answer alike.
TEST_F(CliHost, DurationsComeByPositionThenOnePeriod) {
    TBuildJob job;
    job.Durations = {4, 2};
    EXPECT_EQ(job.DurationAt(0), 4);
    EXPECT_EQ(job.DurationAt(1), 2);
    EXPECT_EQ(job.DurationAt(2), 1);
    EXPECT_EQ(job.DurationAt(100), 1);
}

TEST_F(CliHost, OnATerminalTheBarIsRedrawnInPlaceAndEndedBeforeMessages) {
    TBatchBuilder b(err, true, false);
    TBuildJob job;
    job.OutputFile = dir.File("t.avi");
    job.FileNames = names;
    // The missing file goes second, so that one frame is built and the bar is on the screen when
    // the build throws.
    job.FileNames.insert(job.FileNames.begin() + 1, dir.File("missing.bmp"));
    EXPECT_THROW(b.BuildAVI(job), EFOpenError);
    b.ShowMessage("Cannot open file x");
    const std::string text = ErrText();
    // rfind with position 0 looks only at the start of the text. "\r\033[K" returns to the start
    // of the line and erases it, which is how one bar replaces another.
    EXPECT_EQ(text.rfind("\r\033[KWorking On 1 of 4 [", 0), 0u) << text;
    // The line break between " left" and the message shows that the bar's line was ended first;
    // otherwise the message would run on behind the bar.
    EXPECT_NE(text.find(" left\nCannot open file x\n"), std::string::npos) << text;
    EXPECT_EQ(b.Messages(), 1);
}

TEST_F(CliHost, AStopSignalEndsTheBuildAfterTheCurrentFrameWithTheFileComplete) {
    TBatchBuilder b(err, false, true);
    TBuildJob job;
    job.OutputFile = dir.File("s.avi");
    job.FileNames = names;
    // Set before the build begins, and still one frame is written: the signal takes effect after a
    // frame, not ahead of it.
    TBatchBuilder::StopSignal = 1;
    b.BuildAVI(job);
    EXPECT_EQ(b.LastFrame(), 1);
    // The movie is closed properly at the length reached, 1 period, and not left at the 3 frames
    // the job asked for.
    ExpectAviHolds(job.OutputFile, {{0, PixelBlockOf(frames[0]), true}}, 1);
}

// ---- the program ----

TRun RunProgram(const std::vector<std::string>& args, const TRunInput& input = {}) {
    // Supplies the path of the program under test, so that tests give only its arguments. The
    // leading :: calls the helper of the same name outside this namespace.
    return ::RunProgram(FW_CLI_BINARY, args, input);
}

// Uses the fixture for its folder and bitmaps. The program writes to its own standard error, so
// its text comes from TRun::err and not from ErrText().
class CliProgram : public CliHost {};

TEST_F(CliProgram, BuildsFramesAtTheirPositionsAndExitsZero) {
    const std::string out = dir.File("p.avi");
    const TRun r = RunProgram({"-o", out, "--durations", "1,3,2", names[0], names[1], names[2]});
    EXPECT_EQ(r.status, 0) << r.err;
    // Standard error is captured here and is no terminal, so each frame gets a plain line instead
    // of a redrawn bar.
    EXPECT_NE(r.err.find("Working On 1 of 3\nWorking On 2 of 3\nWorking On 3 of 3\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Built " + out + ": 3 frames, 6 periods at 8 frames per second."),
              std::string::npos)
        << r.err;
    // A frame starts where the durations before it end: 0, then 1, then 1 + 3 = 4. The last one
    // lasts 2 periods, which makes 6.
    ExpectAviHolds(out,
                   {{0, PixelBlockOf(frames[0]), true},
                    {1, PixelBlockOf(frames[1]), true},
                    {4, PixelBlockOf(frames[2]), true}},
                   6);
    // This header field follows the frame rate: 8 by default here, 30 in the next test with -r 30.
    EXPECT_EQ(TRiffWalker(out).StreamHeader().at(7), 8u);
}

TEST_F(CliProgram, FileListsAndTheCommonDurationAndRate) {
    const std::string list = dir.File("frames.lst");
    std::ofstream(list, std::ios::binary) << names[0] << "\r\n\r\n" << names[1] << "\r\n";
    const std::string out = dir.File("l.avi");
    const TRun r = RunProgram({"-q", "-r", "30", "-d", "1000", "-o", out, list, names[2]});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, ""); // quiet
    // With -d 1000 for every frame, the starts are 0, 1000 and 2000 and the length is 3000. The
    // list's two frames come before the one named after it.
    ExpectAviHolds(out,
                   {{0, PixelBlockOf(frames[0]), true},
                    {1000, PixelBlockOf(frames[1]), true},
                    {2000, PixelBlockOf(frames[2]), true}},
                   3000);
    EXPECT_EQ(TRiffWalker(out).StreamHeader().at(7), 30u);
}

TEST_F(CliProgram, BuildsFromPngAndJpegFramesAndNamesTheOneThatIsNoImage) {
    const std::string png = dir.File("a.png");
    WriteBytes(png, EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(40, 30, 1)));
    const std::string jpeg = dir.File("b.jpg");
    WriteBytes(jpeg, EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, MakeRgba(80, 60, 2)));
    // Plain text under an image's name: the ending alone does not make it a frame.
    const std::string text = dir.File("c.png");
    WriteBytes(text, {'t', 'e', 'x', 't'});
    const std::string out = dir.File("images.avi");
    const TRun r = RunProgram({"-q", "-o", out, png, jpeg, text});
    // One unusable input is enough for status 1, although the movie is written with the other two
    // pictures.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, text + " is not an image file this program can read\n");
    const TDecodedMovie movie = DecodeMovie(out);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 2u);
    EXPECT_EQ(MaxDifference(movie.frames[0].picture, DecodeImageFile(png).picture), 0);
    EXPECT_EQ(movie.frames[1].picture.width, 40) << "the JPEG is fitted into the PNG's size";
}

TEST_F(CliProgram, AnInvalidFrameIsReportedAndTheExitStatusSaysSo) {
    TBmpShape bad;
    // A Windows bitmap must state one plane, so 2 makes the header invalid while the file itself
    // can still be read.
    bad.planes = 2;
    WriteBytes(dir.File("bad.bmp"), MakeBmp(bad));
    const std::string out = dir.File("i.avi");
    const TRun r = RunProgram({"-q", "-o", out, names[0], dir.File("bad.bmp"), names[1]});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Invalid Windows Bitmap\n");
    // The invalid bitmap keeps its period as an empty frame, so the next picture stays at position
    // 2 instead of moving up to 1.
    ExpectAviHolds(
        out,
        {{0, PixelBlockOf(frames[0]), true}, {1, {}, true}, {2, PixelBlockOf(frames[1]), true}}, 3);
}

// A bad path made in the test's folder from a name, and the reason the system gives for it.
struct TBadPath {
    const char* what;
    // Creates whatever the case needs in the folder and returns the path. It is a function because
    // the folder is known only once the test runs.
    std::function<std::string(const TTempDir&, const std::string& name)> make;
    // The system's own text for the error, compared word for word.
    const char* reason;
    // Root passes permission checks but not errors in the path itself, such as a missing folder.
    bool refusedToRoot; // whether even root is refused
};

void PrintTo(const TBadPath& c, std::ostream* os) {
    *os << c.what;
}

// The contents are a valid bitmap, so mode 0 is the only reason left for a refusal.
std::string Unreadable(const TTempDir& dir, const std::string& name) {
    WriteBytes(dir.File(name), MakeBmp(TBmpShape{}));
    ::chmod(dir.File(name).c_str(), 0);
    return dir.File(name);
}

std::string Folder(const TTempDir& dir, const std::string& name) {
    ::mkdir(dir.File(name).c_str(), 0700);
    return dir.File(name);
}

// The folder "none" is never made, so the path can be neither read nor created.
std::string Missing(const TTempDir& dir, const std::string& name) {
    return dir.File("none/" + name);
}

// A regular file stands where a folder should be, so the path fails whatever that file's
// permissions are.
std::string BelowAFile(const TTempDir& dir, const std::string& name) {
    return Unreadable(dir, "f") + "/" + name;
}

// Mode 0500 allows entering and listing the folder but not making a file in it.
std::string InAReadOnlyFolder(const TTempDir& dir, const std::string& name) {
    const std::string f = Folder(dir, "ro");
    ::chmod(f.c_str(), 0500);
    return f + "/" + name;
}

// Takes the parameter through WithParamInterface because CliHost already brings the test base
// class; TestWithParam would bring it a second time.
class CliBadPath : public CliHost, public ::testing::WithParamInterface<TBadPath> {
protected:
    void SetUp() override {
        // Must come before the skip: TearDown runs for a skipped test too, and it closes err.
        CliHost::SetUp();
        if (!GetParam().refusedToRoot && ::geteuid() == 0) {
            GTEST_SKIP() << "running with rights that read and write anything";
        }
    }
};

class CliUnreadableFrame : public CliBadPath {};

// A frame that cannot be read ends the build, unlike an invalid bitmap, which leaves an empty
// frame and lets it go on. The two frames before it are kept in a finished movie of 2 periods, and
// the good one after it is not added.
TEST_P(CliUnreadableFrame, IsNamedWithTheReasonAndEndsTheBuildWithTheFileCompleted) {
    const std::string bad = GetParam().make(dir, "bad.bmp");
    const std::string out = dir.File("m.avi");
    const TRun r = RunProgram({"-q", "-o", out, names[0], names[1], bad, names[2]});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "flickwright-build: cannot read " + bad + ": " + GetParam().reason + "\n");
    ExpectAviHolds(out, {{0, PixelBlockOf(frames[0]), true}, {1, PixelBlockOf(frames[1]), true}},
                   2);
}

TEST_P(CliUnreadableFrame, AsAFileListIsNamedWithTheReasonAndNothingIsBuilt) {
    // The .lst ending makes the same bad path a list. Lists are expanded before the output is
    // made, so no movie is left behind.
    const std::string bad = GetParam().make(dir, "bad.lst");
    const std::string out = dir.File("l.avi");
    const TRun r = RunProgram({"-q", "-o", out, names[0], bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "flickwright-build: cannot read " + bad + ": " + GetParam().reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUnreadableFrame,
    // A folder is no unreadable frame: it brings its images (CliOrderTest).
    ::testing::Values(TBadPath{"missing", Missing, "No such file or directory", true},
                      TBadPath{"below a file", BelowAFile, "Not a directory", true},
                      TBadPath{"unreadable", Unreadable, "Permission denied", false}));

// A suite of its own, so that these cases run only with the output test and not with the
// unreadable frames.
class CliUncreatableOutput : public CliBadPath {};

TEST_P(CliUncreatableOutput, IsFoundBeforeAnyFrameIsReadAndSaidOnce) {
    const std::string out = GetParam().make(dir, "out.avi");
    // The missing frame would be reported if any frame were read.
    const TRun r = RunProgram({"-q", "-o", out, names[0], dir.File("gone.bmp"), names[1]});
    EXPECT_EQ(r.status, 1);
    // Comparing the whole of standard error also proves that the reason is given once and that
    // nothing else is reported.
    EXPECT_EQ(r.err, "flickwright-build: cannot create " + out + ": " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUncreatableOutput,
    ::testing::Values(TBadPath{"missing folder", Missing, "No such file or directory", true},
                      TBadPath{"folder", Folder, "Is a directory", true},
                      TBadPath{"below a file", BelowAFile, "Not a directory", true},
                      TBadPath{"read-only folder", InAReadOnlyFolder, "Permission denied", false}));

TEST(CliOutputCheck, LeavesNoTraceOfANewNameAndAnExistingFileAsItWas) {
    TTempDir dir;
    EXPECT_EQ(WhyNotCreatable(dir.File("new.avi")), "");
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.avi")));
    WriteBytes(dir.File("old.avi"), {1, 2, 3});
    EXPECT_EQ(WhyNotCreatable(dir.File("old.avi")), "");
    // Still 3 bytes: asking must not truncate a movie that is already there.
    EXPECT_EQ(std::filesystem::file_size(dir.File("old.avi")), 3u);
    // The explicit length 3 keeps the zero byte in the string. Built from the literal alone, the
    // name would end at "a" and be an ordinary one.
    EXPECT_EQ(WhyNotCreatable(std::string("a\0b", 3)), "Invalid argument");
}

// A second build of the same output may be asking about that name, or putting its movie there,
// meanwhile: nothing is made at the name, not even for a moment. A link to a file not made yet
// is followed to the name it leads to, as the writer follows it.
TEST(CliOutputCheck, MakesNothingAtANewNameAndFollowsALinkToOne) {
    TTempDir dir;
    // The target is relative, so it is resolved in the link's own folder, and it does not exist.
    std::filesystem::create_symlink("later.avi", dir.File("link.avi"));
    // Finding no event is the expected result, and a blocking read would then wait for ever. Here
    // it returns -1, and the loop below does not run.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch starts after the link is made, so the link's own creation is not among the events.
    ASSERT_GE(::inotify_add_watch(watch, dir.Path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    EXPECT_EQ(WhyNotCreatable(dir.File("new.avi")), "");
    EXPECT_EQ(WhyNotCreatable(dir.File("link.avi")), "");
    std::vector<std::string> made;
    // The buffer is read as inotify_event records, so it needs their alignment.
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        made.push_back(e->len > 0 ? e->name : "");
        // Records vary in length: the fixed part is followed by len bytes of name, padding
        // included.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    ::close(watch);
    // Only these names count; a file made under another name does not fail the test.
    for (const char* name : {"new.avi", "link.avi", "later.avi"}) {
        EXPECT_EQ(std::count(made.begin(), made.end(), name), 0) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.avi")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("later.avi")));
}

TEST_F(CliProgram, ADashReadsAFileListFromStandardInput) {
    TRunInput input;
    // Mixes both line ends, an empty line and a last name without an end. The order differs from
    // the fixture's, so the frames must follow the list.
    input.stdinText = names[1] + "\r\n\r\n" + names[0] + "\n" + names[2];
    const std::string out = dir.File("s.avi");
    TRun r = RunProgram({"-q", "-o", out, names[2], "-"}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    // The frame named on the command line comes first, then the three from standard input; the
    // same file may appear twice.
    ExpectAviHolds(out,
                   {{0, PixelBlockOf(frames[2]), true},
                    {1, PixelBlockOf(frames[1]), true},
                    {2, PixelBlockOf(frames[0]), true},
                    {3, PixelBlockOf(frames[2]), true}},
                   4);
    input.stdinText = "\r\n\n";
    r = RunProgram({"-q", "-o", out, "-"}, input);
    // A list without names counts as a command line that cannot be used, status 2, whereas the
    // overlong line below is a failure while reading, status 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("name no frames"), std::string::npos) << r.err;
    input.stdinText = std::string(5000, 'x');
    r = RunProgram({"-q", "-o", out, "-"}, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Line too long\n");
}

TEST_F(CliProgram, UsageErrorsHelpAndVersion) {
    // Complaints go to standard error with status 2; the help and version asked for below go to
    // standard output with status 0.
    TRun r = RunProgram({"-r", "0", names[0]});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("frame rate"), std::string::npos);
    r = RunProgram({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("FILE"), std::string::npos);
    EXPECT_NE(r.out.find("Exit status:\n  0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  2    a command line that cannot be used\n"), std::string::npos);
    r = RunProgram({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("flickwright-build ", 0), 0u);
    // The command line is well formed here and the list cannot be read, hence status 1 and not 2.
    r = RunProgram({dir.File("missing.lst")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "flickwright-build: cannot read " + dir.File("missing.lst") +
                         ": No such file or directory\n");
    // The file has bytes but no names, and is treated like the empty list on standard input.
    std::ofstream(dir.File("empty.txt")) << "\r\n\r\n";
    r = RunProgram({dir.File("empty.txt")});
    EXPECT_EQ(r.status, 2);
}

} // namespace
