// The file-list writer: the bytes written, the safe replacement of an earlier file, and the
// failures of creating and writing, real (/dev/full) and made through the writer's tuning.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Exceptions.h"
#include "framelist/FileListWriter.h"

namespace {

namespace fs = std::filesystem;
using TNames = std::vector<std::string>;

// Reads in binary so that the comparison sees the exact bytes. A missing file reads as an empty
// string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    // The unnamed stream is flushed and closed when the statement ends, so the bytes are in the
    // file before the next step of a test.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder per test, and the writer's knobs back at their defaults afterwards.
class WriterTest : public ::testing::Test {
protected:
    WriterTest() {
        // A writable array, because mkdtemp puts the real folder name over the X characters.
        char pattern[] = "/tmp/fw-filelist-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~WriterTest() override {
        FileListWriterTuning() = TFileListWriterTuning{};
        std::error_code ec;
        // ReadOnlyFolderWritesInPlace takes away the right to write in the folder, and without it
        // the files inside could not be removed. The error code overloads keep this destructor
        // from throwing.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    // Names of the files in the folder, so that a test can see no temporary file was left.
    TNames Entries() const {
        TNames names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives its entries in no fixed order, so they are sorted to compare
        // with a plain list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

// Each name followed by CR LF, the same at every block size.
struct BytesCase {
    TNames Names;
    std::string Bytes;
};

// The parameter is a pair of a byte case and a block size, so a failure shows which block size
// broke which list.
class WriterBytesTest : public WriterTest,
                        public ::testing::WithParamInterface<std::tuple<BytesCase, size_t>> {};

TEST_P(WriterBytesTest, NamesWithCrLf) {
    const auto& [c, blockSize] = GetParam();
    // Set before the save, as the writer takes its block size from the shared tuning. The
    // fixture's destructor puts the default back.
    FileListWriterTuning().BlockSize = blockSize;
    const fs::path file = dir / "list.lst";
    SaveFileList(file.string(), c.Names);
    EXPECT_EQ(ReadAll(file), c.Bytes);
    EXPECT_EQ(Entries(), (TNames{"list.lst"}));
}

// An empty list gives no bytes at all, while a list with one empty name gives a bare CR LF. Blanks
// at either end and UTF-8 bytes pass through unchanged.
const BytesCase ByteCases[] = {
    {{}, ""},
    {{"C:\\A.BMP", "C:\\B.BMP"}, "C:\\A.BMP\r\nC:\\B.BMP\r\n"},
    {{""}, "\r\n"},
    {{" spaced name.bmp ", "/tmp/\xC3\xA9t\xC3\xA9.bmp"},
     " spaced name.bmp \r\n/tmp/\xC3\xA9t\xC3\xA9.bmp\r\n"},
    {{std::string(255, 'x')}, std::string(255, 'x') + "\r\n"},
};

// Five lists at four block sizes make 20 tests. Size 1 parts each CR from its LF, 3 cuts names at
// odd places, 10 matches a line such as C:\A.BMP with its end, and 65536 takes each list in one
// block.
INSTANTIATE_TEST_SUITE_P(Writer, WriterBytesTest,
                         ::testing::Combine(::testing::ValuesIn(ByteCases),
                                            ::testing::Values(size_t{1}, size_t{3}, size_t{10},
                                                              size_t{65536})));

TEST_F(WriterTest, TwentyByteExample) {
    const fs::path file = dir / "two.lst";
    SaveFileList(file.string(), {"C:\\A.BMP", "C:\\B.BMP"});
    EXPECT_EQ(fs::file_size(file), 20u);
}

TEST_F(WriterTest, ReplacesAnEarlierFile) {
    const fs::path file = dir / "list.lst";
    WriteAll(file, "an earlier, longer file list\r\n");
    // The new list is shorter than the old file, so old bytes left behind it would show. The empty
    // list after it must still replace the file, leaving it with no bytes.
    SaveFileList(file.string(), {"a"});
    EXPECT_EQ(ReadAll(file), "a\r\n");
    SaveFileList(file.string(), {});
    EXPECT_EQ(ReadAll(file), "");
    EXPECT_EQ(Entries(), (TNames{"list.lst"}));
}

// A write that falls short at any point leaves the earlier file as it was and no other file.
class WriterFailTest : public WriterTest, public ::testing::WithParamInterface<int> {};

TEST_P(WriterFailTest, EarlierFileIntact) {
    const fs::path file = dir / "list.lst";
    const std::string earlier = "/old/one.bmp\r\n/old/two.bmp\r\n";
    WriteAll(file, earlier);
    // The lines take 16 and 17 bytes. In blocks of 4 that is eight full writes and a ninth of one
    // byte.
    FileListWriterTuning().BlockSize = 4;
    FileListWriterTuning().FailAtWrite = GetParam();
    try {
        SaveFileList(file.string(), {"/new/first.bmp", "/new/second.bmp"}); // 33 bytes: 9 writes
        FAIL() << "the save succeeded";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    EXPECT_EQ(ReadAll(file), earlier);
    // The earlier file must be the sole entry, so the partly written data may not stay behind
    // under another name.
    EXPECT_EQ(Entries(), (TNames{"list.lst"}));
}

// The first write, the second, one in the middle and the last. At 9, 32 of the 33 bytes have been
// written and the earlier file must still be whole.
INSTANTIATE_TEST_SUITE_P(Writer, WriterFailTest, ::testing::Values(1, 2, 5, 9));

TEST_F(WriterTest, FailureWithNoEarlierFileLeavesNothing) {
    // With no earlier file to keep, the failed save must not leave even an empty new.lst.
    FileListWriterTuning().FailAtWrite = 1;
    EXPECT_THROW(SaveFileList((dir / "new.lst").string(), {"a"}), EStreamError);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(WriterTest, FullDevice) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    try {
        SaveFileList("/dev/full", {"a.bmp"});
        FAIL() << "writing to a full device succeeded";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    // A save that moved a finished temporary file over the target would put an ordinary file where
    // the device was.
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device is still a device";
}

TEST_F(WriterTest, DeviceWrittenInPlace) {
    if (!fs::exists("/dev/null")) {
        GTEST_SKIP() << "no /dev/null on this system";
    }
    SaveFileList("/dev/null", {"a.bmp", "b.bmp"});
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A target that cannot be created as a file. Name also serves as the last part of the test's name.
struct CreateCase {
    const char* Name;
    std::string Target; // relative to the test's folder
};

class WriterCreateTest : public WriterTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(WriterCreateTest, CannotCreate) {
    // Made for both cases: it is the target itself in Folder, and in MissingFolder the one entry
    // expected afterwards.
    fs::create_directory(dir / "sub");
    const std::string target = (dir / GetParam().Target).string();
    try {
        SaveFileList(target, {"a"});
        FAIL() << "the save succeeded";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + target);
    }
    // Neither a temporary file nor the missing folder may have been created on the way to the
    // error.
    EXPECT_EQ(Entries(), (TNames{"sub"}));
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterCreateTest,
                         ::testing::Values(CreateCase{"Folder", "sub"},
                                           CreateCase{"MissingFolder", "missing/list.lst"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WriterTest, EmptyNameCannotBeCreated) {
    EXPECT_THROW(SaveFileList("", {"a"}), EFCreateError);
}

TEST_F(WriterTest, KeepsThePermissionsOfTheEarlierFile) {
    const fs::path file = dir / "list.lst";
    WriteAll(file, "old\r\n");
    // Mode 0640 differs from the 0644 a new file gets under the common mask 022, so a replacement
    // that did not take over the old mode would be noticed.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    SaveFileList(file.string(), {"a"});
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(WriterTest, NewFileGetsTheUsualPermissions) {
    // The mask belongs to the whole process, so it is fixed for this one save and put back at
    // once. With 022 the usual 0666 becomes 0644, whatever mask the tests were started with.
    const mode_t mask = umask(022);
    SaveFileList((dir / "new.lst").string(), {"a"});
    umask(mask);
    EXPECT_EQ(fs::status(dir / "new.lst").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// Saving through a link replaces the file it names; the link stays a link.
TEST_F(WriterTest, FollowsALink) {
    const fs::path real = dir / "real.lst";
    const fs::path link = dir / "link.lst";
    WriteAll(real, "old\r\n");
    // The link holds a full path, so it can be followed from any working directory.
    fs::create_symlink(real, link);
    SaveFileList(link.string(), {"a"});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "a\r\n");
    // The two names show that no temporary file was left beside the link or its target.
    EXPECT_EQ(Entries(), (TNames{"link.lst", "real.lst"}));
}

// A folder that takes no new file: the file itself is written in place.
TEST_F(WriterTest, ReadOnlyFolderWritesInPlace) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    const fs::path file = dir / "list.lst";
    WriteAll(file, "old\r\n");
    // Read and search rights let the file be found and opened, but no entry can be added to the
    // folder or renamed in it. The file keeps its own write permission.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    SaveFileList(file.string(), {"a"});
    EXPECT_EQ(ReadAll(file), "a\r\n");
}

} // namespace
