// Project files: what is written and read back, names relative to the project's folder, and
// the strict reading that refuses anything else with a message naming the file.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "framelist/FileListWriter.h"
#include "framelist/Project.h"

namespace {

namespace fs = std::filesystem;

// Writes projects with SaveProject or ProjectText, reads them with ReadProject or ParseProject,
// and compares the results as whole TProject values, as JSON or as raw bytes. The tests work in a
// temporary folder that the fixture makes and removes, and start mostly from its Sample project.
// Tables of damaged texts check that reading throws EProjectError with the file's name and the
// reason. ReadAll returns a file's bytes unchanged, and an empty string when the file cannot be
// opened, so a comparison with it also shows whether a file is there.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProjectFileTest : public ::testing::Test {
protected:
    ProjectFileTest() {
        // mkdtemp writes the folder's real name over the six X's, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/fw-project-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~ProjectFileTest() override {
        // The tuning is shared by the whole process. Without this reset the write failure set by
        // one test would also hit the saves of the tests that run after it.
        FileListWriterTuning() = TFileListWriterTuning{};
        // With an error code remove_all reports a failure instead of throwing, which matters in a
        // destructor, where an escaping exception ends the program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string In(const std::string& name) const { return (dir / name).string(); }

    // Has one frame in a subfolder, one outside the project's folder, and one with a space in its
    // name and the longest duration allowed. The rate is 25 rather than the default 8, so a rate
    // lost on the way shows up. None of the files named here is created: reading and writing a
    // project does not need its frames to exist.
    TProject Sample() const {
        TProject p;
        p.Frames = {{In("frames/a.bmp"), 3}, {"/elsewhere/b.png", 1}, {In("c d.bmp"), 1000000}};
        p.FrameRate = 25;
        p.OutputFile = In("out/walk.mp4");
        p.Compression = {"MJPG", 8000, 0, 300};
        p.Options = {{"ShowHints", false}, {"AutoPlayChk", true}};
        return p;
    }

    fs::path dir;
};

TEST_F(ProjectFileTest, SavedProjectReadsBackTheSame) {
    const TProject p = Sample();
    SaveProject(In("work.flickwright"), p);
    // The names are absolute in memory and partly relative in the file, so equality holds only if
    // reading undoes exactly what writing did.
    EXPECT_EQ(ReadProject(In("work.flickwright")), p);
}

TEST_F(ProjectFileTest, NamesBelowTheFolderAreRelativeOthersAbsolute) {
    // The second argument only says where the project would be; names are made relative to that
    // file's folder, and no file is written.
    const nlohmann::json doc = nlohmann::json::parse(ProjectText(Sample(), In("work.flickwright")));
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["frames"][0]["file"], "frames/a.bmp");
    EXPECT_EQ(doc["frames"][0]["duration"], 3);
    EXPECT_EQ(doc["frames"][1]["file"], "/elsewhere/b.png");
    EXPECT_EQ(doc["frames"][2]["file"], "c d.bmp");
    EXPECT_EQ(doc["output"], "out/walk.mp4");
    EXPECT_EQ(doc["frameRate"], 25);
    EXPECT_EQ(doc["compression"]["compressor"], "MJPG");
    // A sibling folder whose name starts like the project's is not below it.
    EXPECT_EQ(StoredName(dir.string() + "x/a.bmp", In("work.flickwright")),
              dir.string() + "x/a.bmp");
    // The folder sub is never created, and the name still has its ".." folded away before it is
    // compared with the project's folder.
    EXPECT_EQ(StoredName(In("sub/../a.bmp"), In("work.flickwright")), "a.bmp");
}

TEST_F(ProjectFileTest, MovedFolderKeepsItsFrames) {
    SaveProject(In("work.flickwright"), Sample());
    const fs::path moved = dir.string() + "-moved";
    fs::rename(dir, moved);
    const TProject p = ReadProject((moved / "work.flickwright").string());
    // The folder goes back to its first name before anything is checked, because the destructor
    // removes it under that name.
    fs::rename(moved, dir);
    EXPECT_EQ(p.Frames[0].File, (moved / "frames/a.bmp").string());
    EXPECT_EQ(p.Frames[1].File, "/elsewhere/b.png");
    EXPECT_EQ(p.OutputFile, (moved / "out/walk.mp4").string());
}

TEST_F(ProjectFileTest, ShortestProjectTakesTheDefaults) {
    // In("p") need not exist: it gives the folder for relative names, and the text comes from the
    // first argument.
    const TProject p = ParseProject(R"({"version": 1, "frames": [{"file": "a.bmp"}]})", In("p"));
    ASSERT_EQ(p.Frames.size(), 1u);
    EXPECT_EQ(p.Frames[0].Duration, 1);
    EXPECT_EQ(p.FrameRate, 8);
    EXPECT_TRUE(p.OutputFile.empty());
    EXPECT_TRUE(p.Compression.Compressor.empty());
}

// The movie's size is a key of its own, written only when asked for: a project without one has
// the text it always had (no "size"), and one with it reads back whole, one side or both.
TEST_F(ProjectFileTest, SizeReadsBackAndIsWrittenOnlyWhenAsked) {
    const TProject plain = Sample();
    // The search runs over the whole text, not just the keys, so no name or option in Sample may
    // contain "size".
    EXPECT_EQ(ProjectText(plain, In("p.flickwright")).find("size"), std::string::npos);
    // A side of 0 is one not asked for. The three sizes cover both sides, width alone and height
    // alone, each with a different fit.
    for (const TProjectSize& size :
         {TProjectSize{1920, 1080, "cover"}, TProjectSize{480, 0, "contain"},
          TProjectSize{0, 720, "stretch"}}) {
        TProject p = Sample();
        p.Size = size;
        SaveProject(In("sized.flickwright"), p);
        EXPECT_EQ(ReadProject(In("sized.flickwright")), p) << size.Width << "x" << size.Height;
        const nlohmann::json doc = nlohmann::json::parse(ReadAll(In("sized.flickwright")));
        // A side of 0 must be left out rather than written as 0, since reading refuses 0: a width
        // or height in the file has to be within 1..32767. For 480 by 0 the key "height" is
        // therefore absent.
        EXPECT_EQ(doc["size"].contains("height"), size.Height > 0);
        EXPECT_EQ(doc["size"]["fit"], size.Fit);
    }
}

TEST_F(ProjectFileTest, SizeWithoutFitIsContained) {
    const TProject p = ParseProject(
        R"({"version": 1, "size": {"width": 640}, "frames": [{"file": "a.bmp"}]})", In("p"));
    EXPECT_EQ(p.Size, (TProjectSize{640, 0, "contain"}));
}

struct HostileCase {
    const char* name;
    std::string text;
    const char* says; // part of the message
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Makes a valid project in everything but its length: the comma comes before each entry except the
// first, so a count of 20000 is refused for the number of frames and not for its syntax.
std::string Frames(int count) {
    std::string s = R"({"version": 1, "frames": [)";
    for (int i = 0; i < count; ++i) {
        s += std::string(i ? "," : "") + R"({"file": "f.bmp", "duration": 1})";
    }
    return s + "]}";
}

// Takes the folder from ProjectFileTest and only the parameter interface beside it. TestWithParam
// would bring in a second ::testing::Test base and make the class ambiguous.
class HostileProjectTest : public ProjectFileTest,
                           public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileProjectTest, IsRefusedNamingTheFileAndTheFault) {
    const std::string file = In("bad.flickwright");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before ReadProject opens it.
    std::ofstream(file, std::ios::binary) << GetParam().text;
    try {
        ReadProject(file);
        // Reached only when reading did not throw. An exception of another type passes the catch
        // below and fails the test as well.
        FAIL() << "read";
    } catch (const EProjectError& e) {
        EXPECT_NE(e.Message().find("Cannot open project " + file + ": "), std::string::npos)
            << e.Message();
        EXPECT_NE(e.Message().find(GetParam().says), std::string::npos) << e.Message();
    }
}

// A valid project to spoil. Truncated drops its last five characters, so the text stops right
// after "duration": with no value. The hundred megabyte file starts with it too, so that its
// opening bytes give no reason for refusal.
const std::string Good =
    R"({"version": 1, "frameRate": 8, "frames": [{"file": "a.bmp", "duration": 2}]})";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileProjectTest,
    ::testing::Values(
        HostileCase{"Truncated", Good.substr(0, Good.size() - 5), "not complete, valid JSON"},
        HostileCase{"Empty", "", "not complete, valid JSON"},
        HostileCase{"NotUtf8", "{\"version\": 1, \"frames\": [{\"file\": \"\xff.bmp\"}]}",
                    "not complete, valid JSON"},
        HostileCase{"Version99", R"({"version": 99, "frames": []})", "version 99"},
        HostileCase{"VersionText", R"({"version": "1", "frames": []})", "version \"1\""},
        HostileCase{"NoVersion", R"({"frames": []})", "no version"},
        HostileCase{"DurationZero", R"({"version": 1, "frames": [{"file": "a", "duration": 0}]})",
                    "the duration of frame 1 must be within 1..1000000, not 0"},
        HostileCase{
            "DurationTooLong",
            R"({"version": 1, "frames": [{"file": "a"}, {"file": "b", "duration": 1000001}]})",
            "the duration of frame 2 must be within 1..1000000"},
        HostileCase{
            "DurationHuge",
            R"({"version": 1, "frames": [{"file": "a", "duration": 18446744073709551615}]})",
            "must be within 1..1000000"},
        HostileCase{"DurationFraction",
                    R"({"version": 1, "frames": [{"file": "a", "duration": 1.5}]})",
                    "must be a whole number, not the number 1.5"},
        HostileCase{"StringForNumber",
                    R"({"version": 1, "frames": [{"file": "a", "duration": "3"}]})",
                    "must be a whole number, not a text"},
        HostileCase{"NumberForFile", R"({"version": 1, "frames": [{"file": 7}]})",
                    "the file of frame 1 must be a text"},
        HostileCase{"FramesNotAList", R"({"version": 1, "frames": {}})",
                    "\"frames\" must be a list"},
        HostileCase{"RateZero", R"({"version": 1, "frameRate": 0, "frames": []})", "frame rate"},
        HostileCase{"NumberOverflow", R"({"version": 1, "frameRate": 1e400, "frames": []})",
                    "a number too large to be read"},
        HostileCase{"UnknownEntry", R"({"version": 1, "frames": [], "fps": 8})",
                    "unknown entry \"fps\""},
        HostileCase{"OptionNotBool", R"({"version": 1, "frames": [], "options": {"ShowHints": 1}})",
                    "\"ShowHints\" must be true or false"},
        HostileCase{"ConstantRateNotBool",
                    R"({"version": 1, "frames": [], "options": {"ConstantRateChk": "yes"}})",
                    "the option \"ConstantRateChk\" must be true or false, not a text"},
        HostileCase{"TooManyFrames", Frames(20000), "20000 frames, more than the list's 16368"},
        HostileCase{"Array", "[1, 2]", "not a project"},
        HostileCase{"Deep", std::string(100000, '['), "nested deeper"},
        HostileCase{"NulInName",
                    std::string("{\"version\": 1, \"frames\": [{\"file\": \"a\\u0000b\"}]}"),
                    "NUL"},
        HostileCase{"EscapedNul", R"({"version": 1, "frames": [{"file": "a\u000000b"}]})",
                    "the file of frame 1 holds a NUL character"},
        HostileCase{"EscapeCutShort", R"({"version": 1, "frames": [{"file": "a\u0000F"}]})",
                    "the file of frame 1 holds a NUL character"},
        HostileCase{"EscapeNotHex", R"({"version": 1, "output": "a\u0000GG", "frames": []})",
                    "the output file holds a NUL character"},
        HostileCase{"FramesTwice",
                    R"({"version": 1, "frames": [{"file": "a"}], "frames": [{"file": "b"}]})",
                    "it names \"frames\" twice in one object"},
        HostileCase{"DurationTwice",
                    R"({"version": 1, "frames": [{"file": "a", "duration": 2, "duration": 3}]})",
                    "it names \"duration\" twice in one object"},
        HostileCase{"SizeEmpty", R"({"version": 1, "frames": [], "size": {}})",
                    "\"size\" names no width or height"},
        HostileCase{"SizeNotObject", R"({"version": 1, "frames": [], "size": "1920x1080"})",
                    "\"size\" must be an object, not a text"},
        HostileCase{"SizeWidthZero", R"({"version": 1, "frames": [], "size": {"width": 0}})",
                    "the width must be within 1..32767, not 0"},
        HostileCase{"SizeTooHigh", R"({"version": 1, "frames": [], "size": {"height": 40000}})",
                    "the height must be within 1..32767"},
        HostileCase{"SizeUnknownFit",
                    R"({"version": 1, "frames": [], "size": {"width": 9, "fit": "zoom"}})",
                    "the fit \"zoom\" is none of contain, cover, stretch"},
        HostileCase{"SizeUnknownEntry",
                    R"({"version": 1, "frames": [], "size": {"width": 9, "depth": 3}})",
                    "unknown entry \"depth\""},
        HostileCase{"OptionTwice",
                    R"({"version": 1, "frames": [], "options": {"A": true, "A": false}})",
                    "it names \"A\" twice in one object"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names are bytes: UTF-8 ones are stored as they are, the bytes of others that are not part of a
// UTF-8 character as NUL and two hex digits; either way they read back as the bytes they were.
struct ByteNameCase {
    // Also becomes part of the test's name through the lambda at the end of the table, so it may
    // hold only letters, digits and underscores.
    const char* name;
    std::string bytes;  // the frame's and the output's own name
    std::string stored; // as the JSON text holds it
};

void PrintTo(const ByteNameCase& c, std::ostream* os) {
    *os << c.name;
}

class ProjectByteNameTest : public ProjectFileTest,
                            public ::testing::WithParamInterface<ByteNameCase> {};

TEST_P(ProjectByteNameTest, IsKeptByteForByte) {
    TProject p = Sample();
    // Placed directly in the project's folder, the name is stored without any path, so the stored
    // text is just the form of these bytes.
    p.Frames[1].File = In(GetParam().bytes);
    p.OutputFile = In("out-" + GetParam().bytes);
    SaveProject(In("work.flickwright"), p);
    EXPECT_EQ(ReadProject(In("work.flickwright")), p);
    // The file is searched as raw text because a JSON parser would turn the escapes back into
    // characters. The searches count on the writer putting one space after the colon.
    const std::string text = ReadAll(In("work.flickwright"));
    EXPECT_NE(text.find("\"file\": \"" + GetParam().stored + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"output\": \"out-" + GetParam().stored + "\""), std::string::npos)
        << text;
}

// Latin1's E9 would start a three-byte character, but a t follows, so it is escaped alone. ED A0
// 80 encodes a surrogate and C0 AF is an overlong slash; neither is valid UTF-8, so their bytes
// are escaped one by one. In BadBeside only FF and FE are escaped and the valid C3 A9 after them
// stays. Backslash holds the four plain characters \xFF, which are no escape; JSON just doubles
// the backslash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectByteNameTest,
    ::testing::Values(
        ByteNameCase{"Utf8", "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93.bmp",
                     "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93.bmp"},
        ByteNameCase{"Latin1", "\xe9t\xe9.bmp", "\\u0000E9t\\u0000E9.bmp"},
        ByteNameCase{"CutShort", "cut\xc3", "cut\\u0000C3"},
        ByteNameCase{"Surrogate", "\xed\xa0\x80.bmp", "\\u0000ED\\u0000A0\\u000080.bmp"},
        ByteNameCase{"Overlong", "\xc0\xaf.bmp", "\\u0000C0\\u0000AF.bmp"},
        ByteNameCase{"BadBeside", "bad\xff\xfe\xc3\xa9.bmp", "bad\\u0000FF\\u0000FE\xc3\xa9.bmp"},
        ByteNameCase{"Backslash", "a\\xFF.bmp", "a\\\\xFF.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// NUL ends a name for the system, so a name holding one names no file; it is not saved.
TEST_F(ProjectFileTest, ANameHoldingNulIsNotSaved) {
    TProject p = Sample();
    // The length is needed: built from the literal alone, the string would end at the NUL and be
    // just "a". The 7 counts a, NUL, b and .bmp.
    p.Frames[1].File = In(std::string("a\0b.bmp", 7));
    try {
        SaveProject(In("work.flickwright"), p);
        FAIL() << "saved";
    } catch (const Exception& e) {
        // Messages count frames from 1, so Frames[1] is frame 2.
        EXPECT_EQ(e.Message(), "Cannot save project " + In("work.flickwright") +
                                   ": the name of frame 2 holds a NUL character");
    }
    // The refusal must leave no file behind, not even an empty or partly written one.
    EXPECT_FALSE(fs::exists(In("work.flickwright")));
}

TEST_F(ProjectFileTest, EscapedBytesReadInEitherCase) {
    const TProject p = ParseProject(
        R"({"version": 1, "output": "o\u0000ff.avi", "frames": [{"file": "/f\u0000Fe\u00002F.bmp"}]})",
        In("p"));
    ASSERT_EQ(p.Frames.size(), 1u);
    // The two escapes give the bytes FE and 2F, the latter a slash: reading accepts an escape for
    // a plain ASCII byte too. The name starts with a slash, so it is absolute and is not joined to
    // the project's folder, unlike the output below.
    EXPECT_EQ(p.Frames[0].File, "/f\xfe/.bmp");
    EXPECT_EQ(p.OutputFile, In("o\xff.avi"));
}

TEST_F(ProjectFileTest, FileOfAHundredMegabytesIsRefusedUnread) {
    const std::string file = In("big.flickwright");
    {
        // The inner block closes the stream, so its bytes are in the file before the size is
        // changed.
        std::ofstream out(file, std::ios::binary);
        out << Good;
    }
    fs::resize_file(file, 100u * 1024 * 1024); // sparse: costs no disk
    try {
        ReadProject(file);
        FAIL() << "read";
    } catch (const EProjectError& e) {
        EXPECT_NE(e.Message().find(file), std::string::npos);
        EXPECT_NE(e.Message().find("larger than any project"), std::string::npos) << e.Message();
    }
}

TEST_F(ProjectFileTest, AFolderIsNoProject) {
    // A folder fails at opening, with EFOpenError, and not with the EProjectError that the tests
    // on bad content expect.
    EXPECT_THROW(ReadProject(dir.string()), EFOpenError);
}

TEST_F(ProjectFileTest, FailedSaveLeavesTheEarlierProject) {
    SaveProject(In("work.flickwright"), Sample());
    const std::string before = ReadAll(In("work.flickwright"));
    // Blocks of 16 bytes split even this short text into many writes, so the failure comes in the
    // middle of the save and not before it.
    FileListWriterTuning().BlockSize = 16;
    FileListWriterTuning().FailAtWrite = 3;
    TProject other = Sample();
    // The new text has to differ from the saved one, or the comparison below would pass even if
    // the file had been overwritten.
    other.FrameRate = 1;
    EXPECT_THROW(SaveProject(In("work.flickwright"), other), EStreamError);
    EXPECT_EQ(ReadAll(In("work.flickwright")), before);
    // A default directory_iterator is the end, so this counts the folder's entries. The one left
    // is the project itself: a failed save may leave no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

} // namespace

namespace {

// The soundtrack is a key of its own, written only when there is one: a project without it has
// the text it always had; one with it reads back whole, its file named as frames are, so a
// moved project finds its sound.
TEST_F(ProjectFileTest, SoundReadsBackMovesAlongAndIsWrittenOnlyWhenThere) {
    EXPECT_EQ(ProjectText(Sample(), In("p.flickwright")).find("sound"), std::string::npos);
    TProject p = Sample();
    // Offset, gain and switch all differ from the defaults 0, 1.0 and true, so a key that is not
    // written or not read breaks the equality. The gain 0.5 has an exact binary form and survives
    // the trip through text unchanged.
    p.Sound = {In("sound/voice.flac"), -12, 0.5, false};
    p.Options[HoldToSoundOption] = true;
    SaveProject(In("work.flickwright"), p);
    EXPECT_EQ(ReadProject(In("work.flickwright")), p);
    const nlohmann::json doc = nlohmann::json::parse(ReadAll(In("work.flickwright")));
    EXPECT_EQ(doc["sound"]["file"], "sound/voice.flac");
    EXPECT_EQ(doc["sound"]["offset"], -12);
    EXPECT_EQ(doc["sound"]["gain"], 0.5);
    EXPECT_EQ(doc["sound"]["on"], false);
    const fs::path moved = dir.string() + "-moved";
    fs::rename(dir, moved);
    const TProject read = ReadProject((moved / "work.flickwright").string());
    fs::rename(moved, dir);
    EXPECT_EQ(read.Sound.File, (moved / "sound/voice.flac").string());
    // The shortest sound takes the defaults.
    const TProject shortest = ParseProject(
        R"({"version": 1, "sound": {"file": "s.wav"}, "frames": [{"file": "a.bmp"}]})", In("p"));
    EXPECT_EQ(shortest.Sound, (TProjectSound{In("s.wav"), 0, 1.0, true}));
}

class HostileSoundTest : public ProjectFileTest,
                         public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSoundTest, IsRefusedNamingTheFileAndTheFault) {
    const std::string file = In("bad.flickwright");
    // Here a case's text is only the value of "sound"; the project around it is valid, so the
    // message can only be about the sound.
    const std::string text =
        R"({"version": 1, "frames": [{"file": "a.bmp"}], "sound": )" + GetParam().text + "}";
    std::ofstream(file, std::ios::binary) << text;
    try {
        ReadProject(file);
        FAIL() << "read";
    } catch (const EProjectError& e) {
        EXPECT_NE(e.Message().find("Cannot open project " + file + ": "), std::string::npos)
            << e.Message();
        EXPECT_NE(e.Message().find(GetParam().says), std::string::npos) << e.Message();
    }
}

// OffsetHuge does not fit in 32 bits and gets the same message as a text or a fraction, rather
// than being cut down to some other offset. This table passes no naming function, so the cases run
// under their index and PrintTo shows the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSoundTest,
    ::testing::Values(
        HostileCase{"NoFile", R"({"offset": 2})", "names no file"},
        HostileCase{"EmptyFile", R"({"file": ""})", "sound's file is empty"},
        HostileCase{"Unknown", R"({"file": "s.wav", "loud": 1})", "unknown entry"},
        HostileCase{"OffsetText", R"({"file": "s.wav", "offset": "2"})",
                    "offset must be a whole number"},
        HostileCase{"OffsetHuge", R"({"file": "s.wav", "offset": 99999999999})",
                    "offset must be a whole number"},
        HostileCase{"OffsetFraction", R"({"file": "s.wav", "offset": 1.5})",
                    "offset must be a whole number"},
        HostileCase{"GainNegative", R"({"file": "s.wav", "gain": -1})",
                    "gain must be a number within 0..16"},
        HostileCase{"GainText", R"({"file": "s.wav", "gain": "x"})", "gain must be a number"},
        HostileCase{"OnNumber", R"({"file": "s.wav", "on": 1})", "must be true or false"},
        HostileCase{"NotObject", R"("s.wav")", "must be an object"}));

} // namespace
