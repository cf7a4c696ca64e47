// The batch builder never writes over what it reads: an output, project or concat script that
// names one of its frames, lists or projects (by any name: ./a.bmp, a symbolic link, a hard
// link) is refused before anything is written, and every input stays as it was. Names are
// bytes: one that is not UTF-8 reaches the file system as it was given and shows escaped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framelist/BuildInputs.h"
#include "framelist/Project.h"
#include "support/AviCheck.h"
#include "support/Fixtures.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// One attempt to write over an input. SetUp fills a new folder for the case, the test runs args
// there, and the run must end with status 1, standard error equal to says and the folder as SetUp
// left it. A new attempt therefore needs only another entry in the list of values.
struct TOwnInputCase {
    const char* name;
    std::vector<std::string> args; // run in the folder holding a.bmp, b.bmp and the files below
    // DIR/ stands for the test's temporary folder, whose name is known only at run time. The cases
    // that build from a project need it, as their messages show the full name stored in the
    // project.
    std::string says;              // the whole of standard error
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const TOwnInputCase& c, std::ostream* os) {
    *os << c.name;
}

class CliOwnInput : public ::testing::TestWithParam<TOwnInputCase> {
protected:
    // The snapshot has to come last: a file made after it would count as one the builder had
    // added.
    void SetUp() override {
        TBmpShape shape;
        for (const char* name : {"a.bmp", "b.bmp"}) {
            WriteBytes(dir.File(name), MakeBmp(shape));
            // The next frame gets another seed, so the two bitmaps come from different shapes.
            ++shape.seed;
        }
        ::symlink("a.bmp", dir.File("link.bmp").c_str());
        ::link(dir.File("a.bmp").c_str(), dir.File("hard.bmp").c_str());
        // The list and the concat script give bare names, which the builder can find only because
        // it runs in this folder.
        const std::string list = "a.bmp\nb.bmp\n";
        WriteBytes(dir.File("l.lst"), {list.begin(), list.end()});
        const std::string script = "ffconcat version 1.0\nfile a.bmp\nfile b.bmp\n";
        WriteBytes(dir.File("s.ffconcat"), {script.begin(), script.end()});
        // One object is saved three times, with OutputFile changed in between: p.flickwright
        // before it is set, self.flickwright naming itself, and frame.flickwright naming its
        // second frame. Moving a save across an assignment changes what its case tests.
        TProject p;
        p.Frames = {{dir.File("a.bmp"), 1}, {dir.File("b.bmp"), 3}};
        SaveProject(dir.File("p.flickwright"), p);
        p.OutputFile = dir.File("self.flickwright");
        SaveProject(dir.File("self.flickwright"), p);
        p.OutputFile = dir.File("b.bmp");
        SaveProject(dir.File("frame.flickwright"), p);
        // With both links made this takes in nine names: two frames, two links, the list, the
        // script and three projects. The links are entries of their own, so replacing one by a
        // regular file with other contents is noticed too.
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            before[entry.path().filename().string()] = ReadBytes(entry.path().string());
        }
    }
    TTempDir dir;
    // File name, without its folder, to the bytes it held before the run.
    std::map<std::string, std::vector<uint8_t>> before;
};

TEST_P(CliOwnInput, IsRefusedBeforeAnythingIsWritten) {
    TRunInput input;
    // The relative names in args, and "." as a folder of frames, are resolved from here.
    input.folder = dir.Path();
    const TRun r = RunProgram(FW_CLI_BINARY, GetParam().args, input);
    EXPECT_EQ(r.status, 1);
    std::string says = GetParam().says;
    // Only the first DIR/ is replaced, four characters with the slash, so "DIR/b.bmp is one of..."
    // gets the real folder in front of b.bmp. Texts without it stay as they are.
    if (const size_t at = says.find("DIR/"); at != std::string::npos) {
        says.replace(at, 4, dir.Path() + "/");
    }
    // The whole text is compared, so an extra warning or a second message fails the case as well.
    EXPECT_EQ(r.err, says);
    std::map<std::string, std::vector<uint8_t>> after;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        after[entry.path().filename().string()] = ReadBytes(entry.path().string());
    }
    // The count finds what the loop below cannot: the loop visits just the earlier names, so a
    // new.flickwright left behind would show only as ten entries against nine.
    EXPECT_EQ(after.size(), before.size()) << "a file was made or removed";
    for (const auto& [name, bytes] : before) {
        // For a name that has gone, after[name] makes an empty entry, which differs from the bytes
        // held before. A file removed while another is added is thus found though the count
        // agrees.
        EXPECT_EQ(WhereTheyDiffer(after[name], bytes), "") << name;
    }
}

// These endings carry the newline because standard error is compared whole. List serves the concat
// script too: the builder calls both a list.
const std::string Frame = " is one of the frames it would be built from\n";
const std::string List = " is the list it would be built from\n";
const std::string Project = " is the project it would be built from\n";
const std::string Program = "flickwright-build: ";

// The message repeats the output as it was typed (./a.bmp, link.bmp, /dev/stdin), not the input it
// turned out to be. The cases cover each output format by extension or -f, then other names for a
// frame, then lists and projects, then the two save options. The last function makes the case's
// name part of the test's name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Roads, CliOwnInput,
    ::testing::Values(
        TOwnInputCase{
            "FrameAsAvi", {"-q", "-o", "a.bmp", "a.bmp", "b.bmp"}, Program + "a.bmp" + Frame},
        TOwnInputCase{"FrameAsMp4",
                      {"-q", "-f", "mp4", "-o", "a.bmp", "a.bmp", "b.bmp"},
                      Program + "a.bmp" + Frame},
        TOwnInputCase{"FrameAsGif",
                      {"-q", "-f", "gif", "-o", "b.bmp", "a.bmp", "b.bmp"},
                      Program + "b.bmp" + Frame},
        TOwnInputCase{"FrameAsWebp",
                      {"-q", "-f", "webp", "-o", "a.bmp", "a.bmp", "b.bmp"},
                      Program + "a.bmp" + Frame},
        TOwnInputCase{"FrameCompressed",
                      {"-q", "-c", "MJPG", "-o", "a.bmp", "a.bmp", "b.bmp"},
                      Program + "a.bmp" + Frame},
        TOwnInputCase{"FrameByAnotherPath",
                      {"-q", "-o", "./a.bmp", "a.bmp", "b.bmp"},
                      Program + "./a.bmp" + Frame},
        TOwnInputCase{"FrameBySymbolicLink",
                      {"-q", "-o", "link.bmp", "a.bmp", "b.bmp"},
                      Program + "link.bmp" + Frame},
        TOwnInputCase{"FrameByHardLink",
                      {"-q", "-o", "hard.bmp", "b.bmp", "a.bmp"},
                      Program + "hard.bmp" + Frame},
        TOwnInputCase{"FrameOfAList", {"-q", "-o", "b.bmp", "l.lst"}, Program + "b.bmp" + Frame},
        TOwnInputCase{"TheList", {"-q", "-o", "l.lst", "l.lst"}, Program + "l.lst" + List},
        TOwnInputCase{"TheListOnStandardInput",
                      {"-q", "-o", "/dev/stdin", "-"},
                      Program + "/dev/stdin" + List},
        TOwnInputCase{"TheFolderOfTheFrames",
                      {"-q", "-o", "./.", "."},
                      Program + "./. is a folder it would take frames from\n"},
        TOwnInputCase{"TheConcatScript",
                      {"-q", "-o", "s.ffconcat", "s.ffconcat"},
                      Program + "s.ffconcat" + List},
        TOwnInputCase{"TheProject",
                      {"-q", "-o", "p.flickwright", "p.flickwright"},
                      Program + "p.flickwright" + Project},
        TOwnInputCase{"AProjectsOutputIsItself",
                      {"-q", "self.flickwright"},
                      Program + "DIR/self.flickwright" + Project},
        TOwnInputCase{"AProjectsOutputIsItsFrame",
                      {"-q", "frame.flickwright"},
                      Program + "DIR/b.bmp" + Frame},
        TOwnInputCase{"SaveProjectOverAFrame",
                      {"-q", "--save-project", "a.bmp", "a.bmp", "b.bmp"},
                      Program + "a.bmp" + Frame},
        TOwnInputCase{"SaveProjectOverItself",
                      {"-q", "--save-project", "p.flickwright", "p.flickwright"},
                      Program + "p.flickwright" + Project},
        TOwnInputCase{"SaveProjectOverTheList",
                      {"-q", "--save-project", "l.lst", "l.lst"},
                      Program + "l.lst" + List},
        TOwnInputCase{"SaveConcatOverAFrame",
                      {"-q", "--save-concat", "b.bmp", "a.bmp", "b.bmp"},
                      Program + "b.bmp" + Frame},
        TOwnInputCase{"SaveConcatOverTheScript",
                      {"-q", "--save-concat", "s.ffconcat", "s.ffconcat"},
                      Program + "s.ffconcat" + List},
        // The project would be written first; the build's output is found first all the same.
        TOwnInputCase{
            "SaveAndBuildOverAFrame",
            {"-q", "--save-project", "new.flickwright", "--build", "-o", "b.bmp", "a.bmp", "b.bmp"},
            Program + "b.bmp" + Frame}),
    [](const auto& info) { return std::string(info.param.name); });

// What is only read may be written where it is not read: a save beside the frames, and a build
// whose output names no input although it names a file.
TEST(CliOwnInputs, AnOutputThatIsNoInputIsWritten) {
    TTempDir dir;
    WriteBytes(dir.File("a.bmp"), MakeBmp(TBmpShape{}));
    // The output exists already, with three bytes that are no AVI. The check at the end can pass
    // only if the build replaced them, so merely existing is no ground for refusal.
    WriteBytes(dir.File("old.avi"), {1, 2, 3});
    const TRun r = RunProgram(FW_CLI_BINARY, {"-q", "-o", dir.File("old.avi"), dir.File("a.bmp")});
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(dir.File("old.avi"), {{0, PixelBlockOf(MakeBmp(TBmpShape{})), true}}, 1);
}

// The check itself, as the window calls it too.
TEST(WhyOutputIsAnInput, NamesTheKindOfInputOrNothing) {
    TTempDir dir;
    // One byte makes none of these a real bitmap, list or project. The kind in the message comes
    // from the member of TBuildInputs that holds the name, not from the contents.
    for (const char* name : {"f.bmp", "l.lst", "p.flickwright"}) {
        WriteBytes(dir.File(name), {1});
    }
    // The members are filled by position: frames, lists, projects, and two left empty. Reordering
    // them in the struct would silently change what this test checks.
    const TBuildInputs inputs{
        {dir.File("f.bmp")}, {dir.File("l.lst")}, {dir.File("p.flickwright")}, {}, {}};
    // An empty string means the output may be written. The texts below have neither the program's
    // name nor a newline, which the command line's messages do have.
    EXPECT_EQ(WhyOutputIsAnInput(dir.File("new.avi"), inputs), "");
    EXPECT_EQ(WhyOutputIsAnInput(dir.File("f.bmp"), inputs),
              dir.File("f.bmp") + " is one of the frames it would be built from");
    EXPECT_EQ(WhyOutputIsAnInput(dir.File("l.lst"), inputs),
              dir.File("l.lst") + " is the list it would be built from");
    // The extra "/./" makes the spelling differ from the stored name, so comparing strings would
    // miss it. The answer keeps the caller's spelling.
    EXPECT_EQ(WhyOutputIsAnInput(dir.Path() + "/./p.flickwright", inputs),
              dir.Path() + "/./p.flickwright is the project it would be built from");
    // The same existing file is no obstacle once no input names it.
    EXPECT_EQ(WhyOutputIsAnInput(dir.File("f.bmp"), TBuildInputs{}), "");
    // A name that is not UTF-8 shows escaped.
    WriteBytes(dir.File("\xff.bmp"), {2});
    // The byte 0xFF is matched raw but shown as the four characters \xFF.
    EXPECT_EQ(WhyOutputIsAnInput(dir.File("\xff.bmp"),
                                 TBuildInputs{{dir.File("\xff.bmp")}, {}, {}, {}, {}}),
              dir.File("\\xFF.bmp") + " is one of the frames it would be built from");
}

// ---- names are bytes ----

TEST(CliNames, ThatAreNotUtf8ReachTheFileSystemAsGivenAndShowEscaped) {
    TTempDir dir;
    const std::vector<uint8_t> bmp = MakeBmp(TBmpShape{});
    // A hex escape in a literal takes in every hex digit that follows, so these names put a dot, a
    // bracket or another escape after it. A letter such as b there would become part of the
    // number.
    const std::string frame = dir.File("bad\xff\xfe.bmp");
    WriteBytes(frame, bmp);
    const std::string out = dir.File("out\xff.avi");
    // Run without -q, since the closing line is what shows the escaped name.
    TRun r = RunProgram(FW_CLI_BINARY, {"-o", out, frame});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Built " + dir.File("out\\xFF.avi") + ": 1 frame, "), std::string::npos)
        << r.err;
    // Opened by the raw bytes: a file created under the escaped name would not be found here.
    ExpectAviHolds(out, {{0, PixelBlockOf(bmp), true}}, 1);
    // Through a project and back: the same bytes.
    const std::string project = dir.File("p\xe9.flickwright");
    r = RunProgram(FW_CLI_BINARY, {"-q", "--save-project", project, "-o", out, frame});
    // The steps below need the saved project, so a failure ends the test here.
    ASSERT_EQ(r.status, 0) << r.err;
    const TProject p = ReadProject(project);
    // Frames[0] must not be touched when the list is empty, hence ASSERT.
    ASSERT_EQ(p.Frames.size(), 1u);
    EXPECT_EQ(p.Frames[0].File, frame);
    EXPECT_EQ(p.OutputFile, out);
    // The first run left this file. Without removing it, the check after the next build could pass
    // on the old movie.
    fs::remove(out);
    // The project alone is given, so the frame's name and the output's both come from the bytes
    // stored in it.
    r = RunProgram(FW_CLI_BINARY, {"-q", project});
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(out, {{0, PixelBlockOf(bmp), true}}, 1);
    // A missing one, with a control character too, is named escaped.
    const std::string missing = dir.File("gone\xff\x1b[2J.bmp");
    r = RunProgram(FW_CLI_BINARY, {"-q", "-o", dir.File("m.avi"), missing});
    EXPECT_EQ(r.status, 1);
    // Bytes 0xFF and 0x1B are escaped while the printable "[2J" stays. Sent raw, the escape byte
    // and those three characters would clear the terminal.
    EXPECT_EQ(r.err, "flickwright-build: cannot read " + dir.File("gone\\xFF\\x1B[2J.bmp") +
                         ": No such file or directory\n");
}

} // namespace
