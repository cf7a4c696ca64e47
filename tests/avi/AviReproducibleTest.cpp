// The same samples give the same file whatever the free space of the disk: two files written
// with a ballast file between them that moves the free space across a GiB boundary (where a
// reserve taken from the free space would change the header) are byte for byte the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "support/Fixtures.h"

namespace {

constexpr uint64_t GiB = uint64_t{1} << 30;

uint64_t FreeBytes(const std::string& folder) {
    struct statvfs fs;
    return ::statvfs(folder.c_str(), &fs) == 0 ? uint64_t{fs.f_bavail} * fs.f_frsize : 0;
}

// Three frames of a 4 x 3 stream at 8 frames per second, with a gap.
void WriteMovie(const std::string& path) {
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    AVISTREAMINFO si;
    si.fccType = streamtypeVIDEO;
    si.dwFlags = 0x2710;
    si.dwScale = 1;
    si.dwRate = 8;
    si.rcFrame.right = 4;
    si.rcFrame.bottom = 3;
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &stream, &si), AVIERR_OK);
    std::vector<uint8_t> format(40, 0);
    format[0] = 40;
    format[4] = 4;
    format[8] = 3;
    format[12] = 1;
    format[14] = 24;
    ASSERT_EQ(AVIStreamSetFormat(stream, 0, format.data(), 40), AVIERR_OK);
    for (int32_t i = 0; i < 3; ++i) {
        const std::vector<uint8_t> pixels(36, static_cast<uint8_t>(i * 50));
        ASSERT_EQ(
            AVIStreamWrite(stream, i * 2, 1, pixels.data(), 36, AVIIF_KEYFRAME, nullptr, nullptr),
            AVIERR_OK);
    }
    EXPECT_EQ(AVIStreamRelease(stream), AVIERR_OK);
    EXPECT_EQ(AVIFileRelease(file), AVIERR_OK);
}

TEST(AviReproducible, FreeSpaceMovedAcrossAGibBoundaryChangesNoByte) {
    AviTuning() = TAviTuning{}; // the reserve the program uses
    AVIFileInit();
    TTempDir dir;
    WriteMovie(dir.File("before.avi"));
    const uint64_t free = FreeBytes(dir.Path());
    // Enough to take the free space below the next GiB boundary down, with room to spare for
    // what other programs write meanwhile.
    const uint64_t ballast = free % GiB + (64 << 20);
    if (free < ballast + GiB / 4) {
        AVIFileExit();
        GTEST_SKIP() << "too little free space for the ballast: " << free << " bytes";
    }
    const std::string ballastPath = dir.File("ballast");
    const int fd = ::open(ballastPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const int allocated = ::posix_fallocate(fd, 0, static_cast<off_t>(ballast));
    ::close(fd);
    if (allocated != 0) {
        ::unlink(ballastPath.c_str());
        AVIFileExit();
        GTEST_SKIP() << "this file system does not allocate a ballast file";
    }
    const uint64_t less = FreeBytes(dir.Path());
    WriteMovie(dir.File("after.avi"));
    ::unlink(ballastPath.c_str());
    AVIFileExit();
    EXPECT_NE(free / GiB, less / GiB) << "the ballast did not move the free space enough";
    EXPECT_EQ(WhereTheyDiffer(ReadBytes(dir.File("after.avi")), ReadBytes(dir.File("before.avi"))),
              "");
}

} // namespace
