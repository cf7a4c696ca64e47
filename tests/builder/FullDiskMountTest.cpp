// A real full disk: the batch builder writes onto a 1 MiB tmpfs over a small earlier file, in
// every kind. The build says once that the disk is full, naming the output and the system's
// reason, and ends there; the earlier file stays byte for byte and nothing is left beside it.
// A null device whose node is on such a disk is no full disk.
// Mounting needs root (or a user namespace that allows it): without, the test is skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Fixtures.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

const std::string Builder = FW_CLI_BINARY;

// A bitmap of noise (640 x 480 unless told), which no compressor makes small.
std::vector<uint8_t> Noise(uint32_t seed, int width = 640, int height = 480) {
    TBmpShape s;
    s.width = width;
    s.height = height;
    std::vector<uint8_t> b = MakeBmp(s);
    for (size_t i = 54; i < b.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(seed >> 24);
    }
    return b;
}

// A small tmpfs mounted for as long as it lives.
class TSmallDisk {
public:
    explicit TSmallDisk(const std::string& folder, unsigned long flags = MS_NOSUID | MS_NODEV)
        : folder_(folder) {
        fs::create_directory(folder);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", flags, "size=1m") == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~TSmallDisk() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }
    int Error() const { return error_; }

private:
    std::string folder_;
    bool mounted_ = false;
    int error_ = 0;
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

struct TDiskCase {
    const char* name;
    const char* extension;
    std::vector<std::string> options;
};

void PrintTo(const TDiskCase& c, std::ostream* os) {
    *os << c.name;
}

const TDiskCase DiskCases[] = {{"Avi", "avi", {}},
                               {"AviMotionJpeg", "avi", {"-c", "MJPG"}},
                               {"Mp4", "mp4", {}},
                               {"Gif", "gif", {}},
                               {"Webp", "webp", {}}};

class FullDiskMount : public ::testing::TestWithParam<TDiskCase> {};

TEST_P(FullDiskMount, SaysSoOnceNamingTheOutputAndKeepsTheEarlierFile) {
    const TDiskCase& c = GetParam();
    TTempDir dir;
    TSmallDisk disk(dir.File("tiny"));
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(disk.Error());
    }
    std::vector<std::string> frames;
    for (uint32_t i = 0; i < 12; ++i) {
        frames.push_back(dir.File("n" + std::to_string(i) + ".bmp"));
        WriteBytes(frames.back(), Noise(i + 1));
    }
    TBmpShape small;
    WriteBytes(dir.File("s.bmp"), MakeBmp(small));
    const std::string out = dir.File(std::string("tiny/old.") + c.extension);

    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", "-o", out, dir.File("s.bmp"), dir.File("s.bmp")});
    const TRun first = RunProgram(Builder, args);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<uint8_t> earlier = ReadBytes(out);

    args = c.options;
    args.insert(args.end(), {"-q", "-o", out});
    args.insert(args.end(), frames.begin(), frames.end());
    const TRun r = RunProgram(Builder, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Count(r.err, "Cannot write " + out + ": No space left on device\n"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "Unable to Write Image File"), 0u) << r.err;
    EXPECT_EQ(Count(r.err, "Error writing Image."), 0u) << r.err;
    EXPECT_EQ(WhereTheyDiffer(ReadBytes(out), earlier), "") << "the earlier file was touched";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.File("tiny"))) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{fs::path(out).filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullDiskMount, ::testing::ValuesIn(DiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A device whose node is on a small disk (a container's /dev is a small tmpfs) takes none of
// that disk's room: an AVI of frames larger than the disk goes to a null device there.
TEST(FullDiskMountDevice, AnAviLargerThanTheDiskGoesToANullDeviceOnIt) {
    TTempDir dir;
    TSmallDisk disk(dir.File("dev"), MS_NOSUID);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(disk.Error());
    }
    const std::string null = dir.File("dev/null");
    if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
    }
    std::vector<std::string> args = {"-q", "-o", null};
    for (uint32_t i = 0; i < 3; ++i) {
        args.push_back(dir.File("n" + std::to_string(i) + ".bmp"));
        WriteBytes(args.back(), Noise(i + 1, 1024, 768)); // 2.25 MiB each
    }
    const TRun r = RunProgram(Builder, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

} // namespace
