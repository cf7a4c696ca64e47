// The frame document and its files: a project written from it and read back into another
// gives the same document; reading one in replaces everything; file lists and concat scripts
// append through one step each, keeping what they appended when they fail part way.
#include <fstream>
#include <gtest/gtest.h>

#include "DocumentSupport.h"
#include "common/Exceptions.h"
#include "framelist/ConcatScript.h"
#include "framelist/DocumentFiles.h"
#include "support/Fixtures.h"

namespace {

using TStrings = std::vector<std::string>;

// The readers and writers around TFrameDocument are run on real files in a temporary folder, made
// by WriteText or by the program's own savers. A typical test seeds a document, runs one reader
// and compares names and durations, leftovers included; an undo then shows that the reader left a
// single step. Failures come in two kinds: an unreadable project or an oversized concat script
// changes nothing, while a file list keeps the names taken before the failure. WriteText writes in
// binary mode so that line ends reach the file exactly as given.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class DocumentFilesTest : public testing::Test {
protected:
    TTempDir dir;
    TFrameDocument d;
};

TEST_F(DocumentFilesTest, ProjectRoundTripKeepsEverythingButLeftovers) {
    // The 9 has no name and is a leftover. One path lies outside the project's folder, and one
    // holds the byte 0xFF, which is not valid UTF-8 and must still come back unchanged.
    Seed(d, {{dir.File("a.bmp"), "/elsewhere/b.png", dir.File("sub/c\xFF.bmp")}, {3, 1, 7, 9}});
    d.SetDuration(1, 0); // below what a project holds: saved as 1
    d.SetRate(25);
    d.SetOutputFile(dir.File("out.mp4"));
    d.SetCompression({"H264", 6500, 12, -1});
    d.SetSwitch(ConstantRateOption, true);
    d.SetSwitch("ShowThumbnails", false);
    const std::string file = dir.File("p.flickwright");
    SaveDocument(d, file);
    EXPECT_TRUE(d.IsClean());

    TFrameDocument again;
    // Attached before the opening, the log would show any event sent besides the single reset; it
    // counts the history's events apart.
    TEventLog log(again);
    OpenProjectInto(again, file);
    EXPECT_EQ(log.Take(), TStrings{"reset"});
    EXPECT_EQ(again.Names(), d.Names());
    // The leftover 9 is gone, since a project stores one duration with each frame.
    EXPECT_EQ(StateOf(again).Durations, (std::vector<int32_t>{3, 1, 7}));
    EXPECT_EQ(again.Rate(), 25);
    EXPECT_EQ(again.OutputFile(), dir.File("out.mp4"));
    EXPECT_EQ(again.Compression(), d.Compression());
    EXPECT_EQ(again.Switches(), d.Switches());
    EXPECT_EQ(again.ToProject(), ReadProject(file));
    EXPECT_FALSE(again.CanUndo());
    EXPECT_TRUE(again.IsClean());
}

TEST_F(DocumentFilesTest, LoadTakesUnnamedSwitchesAndKeepsAnEmptyOutput) {
    d.SetOutputFile("/tmp/Temp.AVI");
    d.SetSwitch("ShowThumbnails", true);
    d.Append({"x"}, "Drop", TDurationRule::OnePerName);
    TProject p;
    p.Frames = {{"/f/1.bmp", 4}};
    p.Options = {{"DrawFileNames", true}};
    // The second argument gives values for switches the project does not name, which is how
    // ConstantRateOption gets its entry.
    d.Load(p, {{ConstantRateOption, false}});
    EXPECT_EQ(StateOf(d), (TDocState{{"/f/1.bmp"}, {4}}));
    // The project names no output file, so the document's own stays.
    EXPECT_EQ(d.OutputFile(), "/tmp/Temp.AVI");
    EXPECT_TRUE(d.Switch("ShowThumbnails")); // not named, no default: stays
    EXPECT_TRUE(d.Switch("DrawFileNames"));
    ASSERT_EQ(d.Switches().count(ConstantRateOption), 1u);
    EXPECT_FALSE(d.CanUndo());
}

TEST_F(DocumentFilesTest, AProjectThatCannotBeReadChangesNothing) {
    Seed(d, {{"A"}, {2}});
    // The frames array is closed by a brace, so this is not valid JSON and raises EProjectError; a
    // file that is not there raises EFOpenError instead.
    WriteText(dir.File("bad.flickwright"), "{\"version\": 1, \"frames\": [}");
    EXPECT_THROW(OpenProjectInto(d, dir.File("bad.flickwright")), EProjectError);
    EXPECT_THROW(OpenProjectInto(d, dir.File("missing.flickwright")), EFOpenError);
    EXPECT_EQ(StateOf(d), (TDocState{{"A"}, {2}}));
}

TEST_F(DocumentFilesTest, FileListAppendsUsableLinesWithTheFillRule) {
    Seed(d, {{"A"}, {5, 6}});
    // Both kinds of line end, an empty line and a last line without an end are all in here.
    WriteText(dir.File("l.lst"), "x.bmp\r\nskip.txt\ny.bmp\n\nz.bmp");
    const auto usable = [](const std::string& n) { return n.ends_with(".bmp"); };
    AppendFileListTo(d, dir.File("l.lst"), usable);
    // Four names meet two durations: x.bmp takes the leftover 6, and only y.bmp and z.bmp get a
    // new 1.
    EXPECT_EQ(StateOf(d), (TDocState{{"A", "x.bmp", "y.bmp", "z.bmp"}, {5, 6, 1, 1}}));
    EXPECT_EQ(d.History().UndoCaption(), "Open File List");
    d.Undo();
    EXPECT_EQ(StateOf(d), (TDocState{{"A"}, {5, 6}}));

    EXPECT_THROW(AppendFileListTo(d, dir.File("none.lst"), usable), EFOpenError);
    EXPECT_EQ(StateOf(d), (TDocState{{"A"}, {5, 6}}));
}

TEST_F(DocumentFilesTest, FileListFailingPartWayKeepsWhatWasTaken) {
    WriteText(dir.File("l.lst"), "a\nb\nbroken\nc\n");
    const auto usable = [](const std::string& n) {
        if (n == "broken") {
            throw EFOpenError(n);
        }
        return true;
    };
    EXPECT_THROW(AppendFileListTo(d, dir.File("l.lst"), usable), EFOpenError);
    // The lines before the exception went in as a step of their own, which the undo below takes
    // back.
    EXPECT_EQ(StateOf(d), (TDocState{{"a", "b"}, {1, 1}}));
    d.Undo();
    EXPECT_EQ(d.Count(), 0);
}

TEST_F(DocumentFilesTest, FileListPastTheCapacityStopsAtIt) {
    std::string text;
    for (int i = 0; i < TFrameDocument::MaxNames + 50; ++i) {
        text += "n" + std::to_string(i) + "\n";
    }
    WriteText(dir.File("big.lst"), text);
    Seed(d, {{"A"}, {1}});
    int asked = 0;
    try {
        // The counter is above 0 after each call, so every line is usable and the callback only
        // counts how often it is asked.
        AppendFileListTo(d, dir.File("big.lst"), [&](const std::string&) { return ++asked > 0; });
        ADD_FAILURE() << "not refused";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Unable to insert a line");
    }
    EXPECT_EQ(d.Count(), TFrameDocument::MaxNames);
    // A holds the first place, leaving MaxNames - 1 for the file. Its names count from 0, so the
    // last to fit ends in MaxNames - 2: n16366 with 16368 places.
    EXPECT_EQ(d.Names().back(), "n" + std::to_string(TFrameDocument::MaxNames - 2));
    // That is the MaxNames - 1 names that fitted and the one that was refused.
    EXPECT_EQ(asked, TFrameDocument::MaxNames); // the reading stopped at the first refused
}

TEST_F(DocumentFilesTest, ConcatScriptBringsItsHolds) {
    Seed(d, {{"A"}, {5, 6, 7}});
    d.SetRate(10);
    const std::string script = dir.File("s.ffconcat");
    // The script is written at the document's own rate, 10, so the holds come back as the same
    // numbers, 3 and 20.
    SaveConcatScript(script, {{dir.File("x.bmp"), 3}, {dir.File("y.bmp"), 20}}, 10);
    const std::vector<TProjectFrame> frames = ImportConcatScriptTo(d, script);
    EXPECT_EQ(frames.size(), 2u);
    // The script's holds replace the leftovers 6 and 7 instead of yielding to them as a file
    // list's names do, and the undo must put both back.
    EXPECT_EQ(StateOf(d), (TDocState{{"A", dir.File("x.bmp"), dir.File("y.bmp")}, {5, 3, 20}}));
    d.Undo();
    EXPECT_EQ(StateOf(d), (TDocState{{"A"}, {5, 6, 7}}));
}

TEST_F(DocumentFilesTest, ConcatScriptTooLongIsRefusedWhole) {
    std::vector<TProjectFrame> frames(3, {dir.File("x.bmp"), 1});
    const std::string script = dir.File("s.ffconcat");
    SaveConcatScript(script, frames, 8);
    // Two places are left for the script's three frames, so a reader that appended one by one
    // would leave two behind.
    TStrings names(TFrameDocument::MaxNames - 2, "f");
    d.Append(names, "Drop");
    const size_t steps = d.History().Steps();
    EXPECT_THROW(ImportConcatScriptTo(d, script), EOutOfResources);
    EXPECT_EQ(d.Count(), TFrameDocument::MaxNames - 2);
    // An equal number of steps shows that the refusal left no empty step to undo.
    EXPECT_EQ(d.History().Steps(), steps);
}

} // namespace
