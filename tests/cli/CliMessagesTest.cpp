// What the batch builder says: saves that fail name the file and the system's reason after the
// program's own message; FFmpeg's log never reaches the terminal; options that change nothing
// are noted; the closing line counts the periods the movie lasts, whatever its kind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/LibraryLog.h"
#include "support/Fixtures.h"
#include "support/RunProgram.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

namespace fs = std::filesystem;

// Runs the builder without choosing a folder for it, so the tests here pass full names made with
// dir.File.
TRun Builder(const std::vector<std::string>& args) {
    return RunProgram(FW_CLI_BINARY, args);
}

// The names in a folder, for comparing it before and after a run. Contents are not looked at.
std::vector<std::string> Entries(const TTempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        names.push_back(e.path().filename().string());
    }
    // A directory iterator gives no fixed order, so two listings of the same folder could
    // otherwise differ.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- saves that fail ----

struct TSaveFailure {
    const char* name;
    // A function and not a string, because the cases are made before any test has its temporary
    // folder.
    std::function<std::string(const TTempDir&)> target; // made in the test's folder
    // Without the final newline, which the test adds.
    std::string says; // after the program's message; TARGET stands for the target's name
};

void PrintTo(const TSaveFailure& c, std::ostream* os) {
    *os << c.name;
}

// Puts the target's name in place of the first TARGET, six characters long. A text without it
// comes back unchanged.
std::string Replaced(std::string text, const std::string& target) {
    const size_t at = text.find("TARGET");
    return at == std::string::npos ? text : text.replace(at, 6, target);
}

// The parameter pairs a failure with the option that meets it: four failures times two options
// make eight tests, and both kinds of save must give the same words.
class CliSaveFailure : public ::testing::TestWithParam<std::tuple<TSaveFailure, const char*>> {};

TEST_P(CliSaveFailure, NamesTheFileAndTheReason) {
    const auto& [c, option] = GetParam();
    TTempDir dir;
    WriteBytes(dir.File("a.bmp"), MakeBmp(TBmpShape{}));
    // This folder and the file below are what the cases AFolder and BelowAFile aim at. They are
    // made for every case, so they must be there before the listing is taken.
    fs::create_directory(dir.File("folder"));
    WriteBytes(dir.File("file"), {1});
    const std::string target = c.target(dir);
    // Taken after the set-up and just before the run, so any difference later is the builder's
    // doing, such as a temporary file it did not remove.
    const std::vector<std::string> before = Entries(dir);
    const TRun r = Builder({"-q", option, target, dir.File("a.bmp"), dir.File("a.bmp")});
    EXPECT_EQ(r.status, 1);
    // For BelowAFile this expects "Cannot create file", the full name ending in file/p, then ":
    // Not a directory" and a newline, with nothing before or after.
    EXPECT_EQ(r.err, Replaced(c.says, target) + "\n");
    EXPECT_EQ(Entries(dir), before) << "a file was left behind";
}

// On Linux /dev/full can be opened but fails each write for lack of space. That is why its case
// expects a write error where the other three fail at creating the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliSaveFailure,
    ::testing::Combine(
        ::testing::Values(
            TSaveFailure{"MissingFolder", [](const TTempDir& d) { return d.File("none/p"); },
                         "Cannot create file TARGET: No such file or directory"},
            TSaveFailure{"BelowAFile", [](const TTempDir& d) { return d.File("file/p"); },
                         "Cannot create file TARGET: Not a directory"},
            TSaveFailure{"AFolder", [](const TTempDir& d) { return d.File("folder"); },
                         "Cannot create file TARGET: Is a directory"},
            TSaveFailure{"FullDevice", [](const TTempDir&) { return std::string("/dev/full"); },
                         "Stream write error: TARGET: No space left on device"}),
        ::testing::Values("--save-project", "--save-concat")),
    [](const auto& info) {
        // The option is a const char*, so it is made a string to compare its text and not its
        // address. The names come out as MissingFolderProject or FullDeviceConcat.
        return std::string(std::get<0>(info.param).name) +
               (std::string(std::get<1>(info.param)) == "--save-project" ? "Project" : "Concat");
    });

// A disk that fills: the earlier project stays, with no temporary file beside it.
TEST(CliSave, ThatFillsTheDiskKeepsTheEarlierFileAndSaysWhy) {
    TTempDir dir;
    WriteBytes(dir.File("a.bmp"), MakeBmp(TBmpShape{}));
    const std::string target = dir.File("p.flickwright");
    // Three bytes that no save would produce, so any rewriting of the target shows.
    WriteBytes(target, {'o', 'l', 'd'});
    std::vector<std::string> args = {"-q", "--save-project", target};
    for (int i = 0; i < 20; ++i) {
        args.push_back(dir.File("a.bmp"));
    }
    // Declared outside the block so that the result outlives the limit.
    TRun r;
    {
        // The limit object lives only until the end of the block, so it is gone before the checks
        // read and list the folder.
        const TFileSizeLimit full(600); // the project of twenty frames is larger
        r = Builder(args);
    }
    EXPECT_EQ(r.status, 1);
    // The reason is the system's text for passing a file size limit. The name shown is the
    // target's, not that of a temporary file.
    EXPECT_EQ(r.err, "Stream write error: " + target + ": File too large\n");
    EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Just the frame and the old project: a half-written file under another name would add a third
    // entry.
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a.bmp", "p.flickwright"}));
}

// ---- FFmpeg's log ----

// Bitmaps on which FFmpeg's decoder speaks: an RLE8 skip past the picture's edge ("Skip beyond
// picture bounds"), and a compression it does not decode ("BMP coding 4 not supported").
std::vector<uint8_t> Bitmap(uint16_t bits, uint32_t compression,
                            const std::vector<uint8_t>& pixels) {
    // Starts from a well-formed bitmap and keeps all that lies before its pixels, so the decoder
    // gets as far as the part being tested. Then the pixels are exchanged and the header's fields
    // made to agree with them.
    TBmpShape shape;
    shape.bitCount = bits;
    std::vector<uint8_t> bmp = MakeBmp(shape);
    // Bytes 10 to 13 of a BMP give the place where its pixels start. Cutting there drops the old
    // pixels and keeps the headers and any palette.
    const uint32_t offset = LE32At(bmp, 10);
    bmp.resize(offset);
    bmp.insert(bmp.end(), pixels.begin(), pixels.end());
    // Set after the insertion, as the file size counts the new pixels: with six bytes of them it
    // is offset + 6. Bytes 30 and 34 hold the compression and the size of the pixel data.
    SetLE32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    SetLE32(bmp, 30, compression);
    SetLE32(bmp, 34, static_cast<uint32_t>(pixels.size()));
    return bmp;
}

TEST(CliLibraryLog, NeverReachesTheTerminal) {
    TTempDir dir;
    WriteBytes(dir.File("ok.bmp"), MakeBmp(TBmpShape{}));
    WriteBytes(dir.File("skip.bmp"), Bitmap(8, 1, {0, 2, 16, 16, 0, 1}));
    WriteBytes(dir.File("jpeg.bmp"), Bitmap(24, 4, std::vector<uint8_t>(36, 0)));
    // Three kinds times two frames give six runs, with a good frame first in each.
    for (const char* kind : {"avi", "mp4", "gif"}) {
        for (const char* frame : {"skip.bmp", "jpeg.bmp"}) {
            SCOPED_TRACE(std::string(kind) + " " + frame);
            const TRun r = Builder({"-q", "-o", dir.File(std::string("m.") + kind),
                                    dir.File("ok.bmp"), dir.File(frame)});
            // FFmpeg's default log starts a line with the decoder's name and an address, as in
            // "[bmp @ 0x...]". Both parts of that prefix are looked for besides the two messages,
            // so other lines from the decoder are caught too.
            EXPECT_EQ(r.err.find("@ 0x"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("[bmp"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("Skip beyond"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("not supported"), std::string::npos) << r.err;
            // Either status will do, since this loop is about the log and not about whether the
            // frame can be used.
            EXPECT_LE(r.status, 1);
        }
    }
    // The skip alone is no fault of the frame's: the build is clean.
    const TRun r =
        Builder({"-q", "-o", dir.File("s.avi"), dir.File("ok.bmp"), dir.File("skip.bmp")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// In-process: lines are dropped, but for the library's assertions, said before it ends the
// process.
TEST(RouteLibraryLog, KeepsOnlyPanics) {
    TTempDir dir;
    // Text still buffered for the real standard error must leave before descriptor 2 is exchanged,
    // or it would end up in the file.
    fflush(stderr);
    // Keeps the real standard error open under another number, to be put back after the log calls.
    const int saved = ::dup(2);
    const int file = ::open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    RouteLibraryLog();
    // Called a second time on purpose: the panic must still be written once, not twice.
    RouteLibraryLog();
    av_log(nullptr, AV_LOG_ERROR, "Skip beyond picture bounds\n");
    av_log(nullptr, AV_LOG_WARNING, "a warning\n");
    av_log(nullptr, AV_LOG_PANIC, "Assertion x failed at y.c:1 \xff\n");
    // Flushed while descriptor 2 still points to the file. After the switch back, buffered text
    // would go to the terminal and be missing from the comparison.
    fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    // The callback holds for the whole process, so it is set back for tests that run later in it.
    av_log_set_callback(av_log_default_callback);
    const std::vector<uint8_t> err = ReadBytes(dir.File("err"));
    // The error and the warning are gone, while the panic gets a prefix and its byte 0xFF is
    // escaped.
    EXPECT_EQ(std::string(err.begin(), err.end()), "FFmpeg: Assertion x failed at y.c:1 \\xFF\n");
}

// ---- notes and the closing line ----

class CliBuilt : public ::testing::Test {
protected:
    // Writes three 16 by 16 frames, f0.bmp to f2.bmp, with seeds 0 to 2. names keeps their full
    // names in that order, so a test can take as many as it needs.
    CliBuilt() {
        for (int i = 0; i < 3; ++i) {
            TBmpShape shape;
            shape.width = 16;
            shape.height = 16;
            shape.seed = static_cast<uint8_t>(i);
            names.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
            WriteBytes(names.back(), MakeBmp(shape));
        }
    }
    // The whole of standard error but the progress lines.
    static std::string Said(const std::string& err) {
        // Goes through the text line by line, keeping each newline, so what is left can be
        // compared or searched as if the progress had not been printed.
        std::string said;
        size_t start = 0;
        while (start < err.size()) {
            const size_t end = err.find('\n', start);
            const std::string line = err.substr(start, end - start + 1);
            // Asking rfind for position 0 only tests how the line starts, so the same words
            // further along do not drop it.
            if (line.rfind("Working On ", 0) != 0) {
                said += line;
            }
            start = end == std::string::npos ? err.size() : end + 1;
        }
        return said;
    }
    TTempDir dir;
    std::vector<std::string> names;
};

// Every kind lasts the sum of its holds: 1 + 3 + 2 periods.
TEST_F(CliBuilt, TheClosingLineCountsThePeriodsOfEveryKind) {
    for (const char* kind : {"avi", "mp4", "gif", "webp"}) {
        const std::string out = dir.File(std::string("walk.") + kind);
        // No -f is given, so the extension of the output chooses the kind.
        const TRun r = Builder({"-o", out, "--durations", "1,3,2", names[0], names[1], names[2]});
        EXPECT_EQ(r.status, 0) << r.err;
        // Three frames but six periods: a kind that counted frames would say 3. Only the start of
        // the line is matched, so what follows may vary by kind.
        EXPECT_NE(Said(r.err).find("Built " + out + ": 3 frames, 6 periods at 8 frames per second"),
                  std::string::npos)
            << r.err;
    }
}

// An option that may be pointless for the output, and what the builder says of it. The frames are
// not part of the case: the test always gives two.
struct TNoteCase {
    const char* name;
    std::vector<std::string> options;
    const char* output;
    // Without the newline at its end.
    std::string note; // empty: none
};

void PrintTo(const TNoteCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the parameter to the fixture above, so the cases share its frames and Said.
class CliNote : public CliBuilt, public ::testing::WithParamInterface<TNoteCase> {};

TEST_P(CliNote, SaysWhatAnOptionChangesNothing) {
    const std::string out = dir.File(GetParam().output);
    std::vector<std::string> args = GetParam().options;
    // Two frames are what the durations are measured against: "2,3" fits them and gives no note.
    args.insert(args.end(), {"-o", out, names[0], names[1]});
    const TRun r = Builder(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The notes about options (the kind's own notes aside), each once.
    std::string aboutOptions;
    const std::string said = Said(r.err);
    size_t start = 0;
    while (start < said.size()) {
        const size_t end = said.find('\n', start);
        const std::string line = said.substr(start, end - start + 1);
        // A note about an option starts with the option itself, so two leading dashes tell it from
        // the kind's own notes and the closing line.
        if (line.rfind("--", 0) == 0) {
            aboutOptions += line;
        }
        start = end + 1;
    }
    // All such lines are joined before comparing, so a note given twice, or an unexpected one,
    // fails too.
    EXPECT_EQ(aboutOptions, GetParam().note.empty() ? "" : GetParam().note + "\n") << said;
    // A note does not stop the build: the movie is still made from both frames.
    EXPECT_NE(said.find("Built " + out + ": 2 frames"), std::string::npos) << said;
    // Quiet: nothing at all, and a note does not change the exit status.
    args.insert(args.begin(), "-q");
    // The same build once more, onto the output the first run made.
    const TRun quiet = Builder(args);
    EXPECT_EQ(quiet.status, 0);
    // Empty altogether: -q silences the progress and the closing line as well as the notes.
    EXPECT_EQ(quiet.err, "");
}

// The durations cases cover both plural and singular: 4 given for 2 frames leaves "2 are", 3
// leaves "1 is". A loop count of 0 is noted on MP4 like any other. In the last case -f webp
// outweighs the name a.avi, so --loop has its use and nothing is said.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliNote,
    ::testing::Values(
        TNoteCase{"ExtraDurations",
                  {"--durations", "2,3,4,5"},
                  "a.avi",
                  "--durations gives 4 flip durations for 2 frames; the last 2 are not used."},
        TNoteCase{"OneExtraDuration",
                  {"--durations", "2,3,4"},
                  "a.gif",
                  "--durations gives 3 flip durations for 2 frames; the last 1 is not used."},
        TNoteCase{"DurationsThatFit", {"--durations", "2,3"}, "a.avi", ""},
        TNoteCase{"LoopOnAnAvi",
                  {"--loop", "3"},
                  "a.avi",
                  "--loop is for GIF, animated PNG and WebP; AVI plays once, so it is not used."},
        TNoteCase{"LoopOnAnMp4",
                  {"--loop=0"},
                  "a.mp4",
                  "--loop is for GIF, animated PNG and WebP; MP4 plays once, so it is not used."},
        TNoteCase{"LoopOnAGif", {"--loop", "3"}, "a.gif", ""},
        TNoteCase{"LoopOnWebpByFormat", {"--loop", "2", "-f", "webp"}, "a.avi", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
