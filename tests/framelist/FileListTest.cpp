/*
 * Checks how a file list on disk is turned into names, and which files are refused. The fixture
 * writes a text byte for byte to one file in a temporary folder and passes its path to
 * ReadFileList. A table covers line ends, Ctrl-Z, NUL bytes and the cut at 255 bytes. The later
 * tests aim at the 4096-byte blocks in which the file is read, where a full block has to contain a
 * line feed after its first byte. The last one covers paths that cannot be opened as a list.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "framelist/FileList.h"

namespace {

using Lines = std::vector<std::string>;

class FileListRead : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string and leaves
        // the folder's name in it.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fw-filelist-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& text) {
        const std::string path = dir + "/list.lst";
        // Truncating lets one test read several texts through the same path. The unnamed stream is
        // closed at the end of the statement, before the file is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    Lines Read(const std::string& text) { return ReadFileList(Write(text)); }
    std::string dir;
};

struct ReadCase {
    const char* name;
    std::string text;
    Lines lines;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class FileListCases : public FileListRead, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FileListCases, LinesAreReadByTheRules) {
    EXPECT_EQ(Read(GetParam().text), GetParam().lines);
}

// Ctrl-Z ends the text, yet the b in front of it still counts as a name without a line end. Those
// literals are split because \x1A followed by c or a would be read as one longer hex number. The
// NUL case passes its lengths, 5 and 3, as a plain C string would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Rules, FileListCases,
    ::testing::Values(
        ReadCase{"crlf", "C:\\A.BMP\r\nC:\\B.BMP\r\n", {"C:\\A.BMP", "C:\\B.BMP"}},
        ReadCase{"lf", "a.bmp\nb.bmp\n", {"a.bmp", "b.bmp"}},
        ReadCase{"cr", "a.bmp\rb.bmp\r", {"a.bmp", "b.bmp"}},
        ReadCase{"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        ReadCase{"no end on the last line", "a\r\nb", {"a", "b"}}, ReadCase{"empty file", "", {}},
        ReadCase{"empty lines are empty names", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
        ReadCase{"lf cr is two ends", "a\n\rb", {"a", "", "b"}},
        ReadCase{"blanks kept", "  a b  \r\n", {"  a b  "}},
        ReadCase{"ctrl-z stops",
                 "a\r\nb\x1A"
                 "c\r\nd\r\n",
                 {"a", "b"}},
        ReadCase{"ctrl-z first",
                 "\x1A"
                 "a\r\n",
                 {}},
        ReadCase{"nul kept in a name", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        ReadCase{"255 kept", std::string(255, 'x') + "\r\n", {std::string(255, 'x')}},
        ReadCase{
            "300 cut to 255", std::string(300, 'y') + "\r\nz\r\n", {std::string(255, 'y'), "z"}}),
    [](const auto& info) {
        // Test names may hold just letters, digits and underscores, so "ctrl-z stops" becomes
        // ctrl_z_stops.
        std::string n = info.param.name;
        for (char& ch : n) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return n;
    });

TEST_F(FileListRead, LongFilesAreReadAcrossBlocks) {
    std::string text;
    Lines want;
    // About 40 KB of text, so many names lie across a block end. Names 0, 3, 6 and so on end in LF
    // alone, the others in CR LF.
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "/frames/frame" + std::to_string(i) + ".bmp";
        want.push_back(name);
        text += name + (i % 3 ? "\r\n" : "\n");
    }
    EXPECT_EQ(Read(text), want);
}

TEST_F(FileListRead, ACrLfSplitByABlockEndIsOneLineEnd) {
    // The CR is the first block's last byte, the LF the second block's first.
    const std::string text = std::string(4093, 'a') + "\nx\r\nb\r\n";
    ASSERT_EQ(text[4095], '\r');
    ASSERT_EQ(text[4096], '\n');
    EXPECT_EQ(Read(text), (Lines{std::string(255, 'a'), "x", "b"}));
}

TEST_F(FileListRead, AFullBlockWithoutALineFeedIsTooLong) {
    // The last text puts a CR at byte 1 and fills 4096 bytes without an LF, which shows that a CR
    // does not save a full block.
    const std::string texts[] = {
        std::string(5000, 'a') + "\r\n", // one long line
        std::string(4096, 'a'),          // a file that fills the block exactly
        "\n" + std::string(4095, 'a'),   // a line feed, but only as the first byte
        "a\r" + std::string(4094, 'b') + "\rc",
    };
    for (const std::string& text : texts) {
        try {
            Read(text);
            ADD_FAILURE() << "no error for a text of " << text.size() << " bytes";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), "Line too long");
        }
    }
}

TEST_F(FileListRead, CarriageReturnsAloneWorkOnlyBelow4096Bytes) {
    std::string text;
    // Ten bytes are added at a time while the size is below 4085, so the loop stops at 4090 with
    // 409 names. The resize then adds five z.
    while (text.size() < 4095 - 10) {
        text += "abcdefghi\r";
    }
    text.resize(4095, 'z');
    EXPECT_EQ(Read(text).size(), 410u); // 409 ended by CR, then "zzzzz"
    // One more byte fills the block, and with no LF in it the same kind of text is refused.
    EXPECT_THROW(Read(text + "\r"), EStreamError);
}

TEST_F(FileListRead, ALineLongerThanABlockBehindShortOnesStillFails) {
    // The LFs of the short lines serve the first block alone. The 8000 bytes after them are more
    // than a whole block without an LF.
    EXPECT_THROW(Read("a\r\nb\r\n" + std::string(8000, 'c') + "\r\n"), EStreamError);
}

TEST_F(FileListRead, FilesThatCannotBeOpenedRaiseCannotOpenFile) {
    // A plain open of a FIFO for reading waits until a writer comes, so this case would hang if
    // the reader did not refuse it.
    const std::string fifo = dir + "/fifo.lst";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {dir + "/missing.lst", dir, fifo}) {
        try {
            ReadFileList(name);
            ADD_FAILURE() << "no error for " << name;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + name);
        }
    }
}

} // namespace
