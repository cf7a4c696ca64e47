// TReplacement: the new file has no name until it is complete, replaces the earlier one in one
// step keeping its owner and mode, leaves nothing behind when discarded or killed, and on file
// systems without files of no name (forced here) leaves a hidden file that the next replacement
// of that target removes. libavformat writes through its name, the MP4 muxer's second pass too.
#include "common/Replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/Fixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Put(TReplacement& r, const std::string& text) {
    std::FILE* f = r.Open();
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string Text(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    return {b.begin(), b.end()};
}

// Both kinds of new file: of no name, and hidden and named.
class Replacement : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { TReplacement::UnnamedFiles() = GetParam(); }
    void TearDown() override { TReplacement::UnnamedFiles() = true; }
    TTempDir dir;
};

TEST_P(Replacement, ReplacesTheEarlierFileOnlyOnCommitKeepingItsOwnerAndMode) {
    const std::string target = dir.File("out.avi");
    WriteBytes(target, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 1234, 2345), 0);
    }
    TReplacement r(target);
    ASSERT_TRUE(r.Usable());
    EXPECT_FALSE(r.InPlace());
    ASSERT_TRUE(Put(r, "new bytes"));
    EXPECT_EQ(Text(target), "old");
    // Of no name, nothing is to be seen beside the target while it is written.
    if (GetParam()) {
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.avi"});
    } else {
        EXPECT_EQ(Names(dir.Path()).size(), 2u);
    }
    ASSERT_TRUE(r.Commit());
    EXPECT_EQ(Text(target), "new bytes");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.avi"});
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 2345u);
    }
}

TEST_P(Replacement, MakesANewFileWithTheProcesssMode) {
    const std::string target = dir.File("new.gif");
    const mode_t mask = ::umask(022);
    TReplacement r(target);
    ASSERT_TRUE(Put(r, "gif"));
    ASSERT_TRUE(r.Commit());
    ::umask(mask);
    EXPECT_EQ(Text(target), "gif");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_P(Replacement, ADiscardOrADestructionLeavesTheEarlierFileAndNothingBeside) {
    const std::string target = dir.File("list.lst");
    WriteBytes(target, {'o', 'l', 'd'});
    {
        TReplacement r(target);
        ASSERT_TRUE(Put(r, "half"));
        r.Discard();
        EXPECT_FALSE(r.Commit());
    }
    {
        TReplacement r(target);
        ASSERT_TRUE(Put(r, "half"));
    }
    EXPECT_EQ(Text(target), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"list.lst"});
}

// Links to a file that exists and to one not made yet, absolute, relative and through another
// link: each keeps its place, and the file it names gets the bytes.
TEST_P(Replacement, ALinkKeepsItsPlaceAndTheFileItNamesIsReplacedOrMade) {
    struct TLink {
        std::string name;
        std::string points; // relative to the folder unless it starts with '/'
        std::string file;   // the file it names
        bool earlier;       // whether that file exists before
    };
    fs::create_directory(dir.File("sub"));
    const std::vector<TLink> links = {
        {"abs.avi", dir.File("real.avi"), "real.avi", true},
        {"rel.avi", "sub/made.avi", "sub/made.avi", false},
        {"chain.avi", "rel2.avi", "sub/chained.avi", false},
    };
    fs::create_symlink("sub/chained.avi", dir.File("rel2.avi"));
    for (const TLink& l : links) {
        if (l.earlier) {
            WriteBytes(dir.File(l.file), {'o', 'l', 'd'});
        }
        fs::create_symlink(l.points, dir.File(l.name));
        TReplacement r(dir.File(l.name));
        ASSERT_TRUE(Put(r, "new " + l.name)) << l.name;
        ASSERT_TRUE(r.Commit()) << l.name;
        EXPECT_TRUE(fs::is_symlink(dir.File(l.name))) << l.name;
        EXPECT_EQ(Text(dir.File(l.file)), "new " + l.name);
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("rel2.avi")));
}

// A folder that only takes new names (append-only) lets no name go: the earlier file is
// written in place, and a new one takes its name at once; nothing is left beside either.
// Setting the flag needs root and a file system that has it: without, the test is skipped.
TEST_P(Replacement, InAnAppendOnlyFolderNothingIsLeftBeside) {
    const std::string folder = dir.File("log");
    fs::create_directory(folder);
    WriteBytes(folder + "/old.avi", {'o', 'l', 'd'});
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     ::ioctl(fd, FS_IOC_SETFLAGS, &(flags |= FS_APPEND_FL)) == 0;
    const int error = errno;
    if (!set) {
        ::close(fd);
        GTEST_SKIP() << "no append-only folder can be made here: " << std::strerror(error);
    }
    for (const std::string name : {"old.avi", "new.avi"}) {
        TReplacement r(folder + "/" + name);
        EXPECT_TRUE(Put(r, "new " + name)) << name;
        EXPECT_TRUE(r.Commit()) << name;
    }
    std::vector<std::string> names = Names(folder);
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        texts.push_back(Text(folder + "/" + name));
    }
    flags &= ~FS_APPEND_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags); // so that the folder can go
    ::close(fd);
    EXPECT_EQ(names, (std::vector<std::string>{"new.avi", "old.avi"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"new new.avi", "new old.avi"}));
}

// A file bind-mounted at the target's name (as a container is given one) cannot be renamed
// over: it is written in place, and the file mounted there gets the bytes. Mounting needs root:
// without, the test is skipped.
TEST_P(Replacement, AFileMountedAtTheNameIsWrittenInPlace) {
    const std::string target = dir.File("given.avi");
    const std::string source = dir.File("source.avi");
    WriteBytes(target, {'o', 'l', 'd'});
    WriteBytes(source, {'o', 'l', 'd'});
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "no file can be mounted here: " << std::strerror(errno);
    }
    TReplacement r(target);
    EXPECT_TRUE(r.InPlace());
    EXPECT_TRUE(Put(r, "new"));
    EXPECT_TRUE(r.Commit());
    const std::vector<std::string> names = Names(dir.Path());
    ::umount2(target.c_str(), MNT_DETACH);
    EXPECT_EQ(Text(source), "new");
    EXPECT_EQ(names, (std::vector<std::string>{"given.avi", "source.avi"}));
}

// A writer killed in the middle: nothing of its new file stays for good. A hidden one (no files
// of no name) stays until the next replacement of that target, which removes it.
TEST_P(Replacement, AKilledWriterLeavesNothingThatTheNextReplacementKeeps) {
    const std::string target = dir.File("out.mp4");
    WriteBytes(target, {'o', 'l', 'd'});
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TReplacement r(target);
        Put(r, std::string(100000, 'x'));
        (void)!::write(ready[1], "w", 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Text(target), "old");
    EXPECT_EQ(Names(dir.Path()).size(), GetParam() ? 1u : 2u);

    TReplacement next(target);
    EXPECT_EQ(Names(dir.Path()).size(), GetParam() ? 1u : 2u) << "its own new file only";
    next.Discard();
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.mp4"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, Replacement, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Hidden"; });

TEST(ReplacementStale, OnlyTheTargetsOwnHiddenFilesThatNoWriterHoldsAreRemoved) {
    TReplacement::UnnamedFiles() = false;
    TTempDir dir;
    const std::string target = dir.File("out.avi");
    TReplacement live(target); // holds its hidden file
    ASSERT_TRUE(Put(live, "live"));
    const std::vector<std::string> kept = {".out.avi.x1.tmp", ".other.avi.12.tmp", "out.avi.12.tmp",
                                           ".out.avi.12.tmpx"};
    for (const std::string& name : kept) {
        WriteBytes(dir.File(name), {'k'});
    }
    WriteBytes(dir.File(HiddenReplacementName("out.avi", 77)), {'s'}); // stale
    TReplacement next(target);
    next.Discard();
    std::vector<std::string> want = kept;
    want.push_back(fs::path(live.Path()).filename().string());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Names(dir.Path()), want);
    ASSERT_TRUE(live.Commit());
    EXPECT_EQ(Text(target), "live");
    TReplacement::UnnamedFiles() = true;
}

// When no new file can be made for a reason of the moment (here: a disk with no inode left, as
// a loaded machine's disk may be), the replacement is unusable rather than a write over the
// earlier file in place. Mounting the small disk needs root: without, the test is skipped.
TEST(ReplacementLimits, WithNoRoomForANewFileNothingIsWrittenOverTheEarlierFile) {
    TTempDir dir;
    const std::string disk = dir.File("disk");
    fs::create_directory(disk);
    // Two inodes: the folder's own and the earlier file's.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,nr_inodes=2") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    const std::string target = disk + "/work.flickwright";
    WriteBytes(target, {'o', 'l', 'd'});
    for (const bool unnamed : {true, false}) {
        TReplacement::UnnamedFiles() = unnamed;
        TReplacement r(target);
        EXPECT_FALSE(r.Usable()) << (unnamed ? "unnamed" : "hidden");
        EXPECT_FALSE(r.InPlace()) << (unnamed ? "unnamed" : "hidden");
        EXPECT_EQ(r.Open(), nullptr);
    }
    TReplacement::UnnamedFiles() = true;
    EXPECT_EQ(Text(target), "old");
    EXPECT_EQ(Names(disk), std::vector<std::string>{"work.flickwright"});
    ::umount2(disk.c_str(), MNT_DETACH);
}

TEST(ReplacementNames, HiddenNamesAreKnownByTheirTargetAndDigits) {
    EXPECT_EQ(HiddenReplacementName("a.avi", 42), ".a.avi.42.tmp");
    EXPECT_TRUE(IsHiddenReplacementName(".a.avi.42.tmp", "a.avi"));
    EXPECT_FALSE(IsHiddenReplacementName(".a.avi..tmp", "a.avi"));
    EXPECT_FALSE(IsHiddenReplacementName(".a.avi.4x.tmp", "a.avi"));
    EXPECT_FALSE(IsHiddenReplacementName(".b.avi.42.tmp", "a.avi"));
    // A name near the longest a folder takes still has room for its digits.
    const std::string longName(255, 'n');
    EXPECT_LE(HiddenReplacementName(longName, 999999999).size(), 255u);
    EXPECT_TRUE(IsHiddenReplacementName(HiddenReplacementName(longName, 5), longName));
}

TEST(ReplacementWrites, AFullDeviceKeepsTheReasonOfTheRefusedWrite) {
    struct stat st;
    if (::stat("/dev/full", &st) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    TReplacement r("/dev/full");
    ASSERT_TRUE(r.InPlace());
    std::FILE* f = r.Open();
    ASSERT_NE(f, nullptr);
    const std::string block(1 << 17, 'x');
    bool failed = std::fwrite(block.data(), 1, block.size(), f) != block.size();
    failed = std::fclose(f) != 0 || failed;
    EXPECT_TRUE(failed);
    EXPECT_EQ(r.WriteError(), ENOSPC);
    EXPECT_TRUE(TReplacement::NoRoom(r.WriteError()));
    EXPECT_FALSE(TReplacement::NoRoom(EIO));
}

// The MP4 muxer's fast start moves its index to the front in a second pass that opens the
// output again by name: through the name of a file of no name, that works.
TEST(ReplacementLavf, AnMp4WithItsIndexFirstIsWrittenThroughTheName) {
    TTempDir dir;
    const std::string target = dir.File("fast.mp4");
    WriteBytes(target, {'o', 'l', 'd'});
    TReplacement r(target);
    ASSERT_FALSE(r.InPlace());
    AVFormatContext* mux = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&mux, nullptr, "mp4", nullptr), 0);
    AVStream* st = avformat_new_stream(mux, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    st->codecpar->width = 16;
    st->codecpar->height = 16;
    st->time_base = {1, 8};
    // The second pass opens the muxer's url: it must be the name written to.
    const std::string url = "file:" + r.Path();
    av_freep(&mux->url);
    mux->url = av_strdup(url.c_str());
    ASSERT_GE(avio_open(&mux->pb, url.c_str(), AVIO_FLAG_WRITE), 0);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    ASSERT_GE(avformat_write_header(mux, &options), 0);
    av_dict_free(&options);
    for (int i = 0; i < 3; ++i) {
        AVPacket* p = av_packet_alloc();
        ASSERT_GE(av_new_packet(p, 4000), 0);
        std::fill(p->data, p->data + p->size, static_cast<uint8_t>(i));
        p->pts = p->dts = i;
        p->duration = 1;
        p->flags = AV_PKT_FLAG_KEY;
        p->stream_index = 0;
        av_packet_rescale_ts(p, {1, 8}, st->time_base);
        ASSERT_GE(av_write_frame(mux, p), 0);
        av_packet_free(&p);
    }
    ASSERT_GE(av_write_trailer(mux), 0);
    ASSERT_GE(avio_closep(&mux->pb), 0);
    avformat_free_context(mux);
    EXPECT_EQ(Text(target), "old");
    ASSERT_TRUE(r.Commit());
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"fast.mp4"});

    const std::string bytes = Text(target);
    const size_t moov = bytes.find("moov");
    const size_t mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat) << "the index is not first";
    AVFormatContext* in = nullptr;
    ASSERT_EQ(avformat_open_input(&in, target.c_str(), nullptr, nullptr), 0);
    int packets = 0;
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(in, p) >= 0) {
        EXPECT_EQ(p->size, 4000);
        ++packets;
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&in);
    EXPECT_EQ(packets, 3);
}

} // namespace
