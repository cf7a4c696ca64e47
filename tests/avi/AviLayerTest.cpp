/*
 * Drives the AVI writing calls against real files and reads the results back with a RIFF walker
 * and a demuxer. The usual path is to open a file, create a video stream, set its format, write
 * samples through the stream, release both handles and then compare the file with the list of
 * samples written. The comparison has to wait for the last release, since that is what completes
 * the file and puts it at its path. The tuning object is shared by the whole process, so the tests
 * that need small segments or a small disk change it before they open a file, and the fixture puts
 * it back around each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "support/AviCheck.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/RiffWalker.h"

namespace {

namespace fs = std::filesystem;

// The frame rate is dwRate / dwScale, so with a scale of 1 the rate is simply the frames per
// second. The flags value matters only in that the header test expects to get it back unchanged.
AVISTREAMINFO VideoInfo(uint32_t fps, int32_t w, int32_t h) {
    AVISTREAMINFO si;
    si.fccType = streamtypeVIDEO;
    si.dwFlags = 0x2710;
    si.dwScale = 1;
    si.dwRate = fps;
    si.rcFrame.right = w;
    si.rcFrame.bottom = h;
    return si;
}

// An info header with colours entries behind it.
std::vector<uint8_t> FormatBlock(int32_t w, int32_t h, uint16_t bits, uint32_t colors,
                                 uint32_t compression = 0) {
    // Each colour takes 4 bytes after the 40 of the header: 256 colours give 1064 bytes, 3 give
    // 52.
    std::vector<uint8_t> f(40 + 4 * colors, 0);
    BITMAPINFOHEADER bi;
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = bits;
    bi.biCompression = compression;
    bi.biClrUsed = colors;
    WriteBitmapInfoHeader(bi, f.data());
    for (size_t i = 40; i < f.size(); ++i) {
        // The colour bytes follow a pattern that starts at 40 * 3 = 120 and wraps at 256, so a
        // table that is shifted or cut short does not compare equal.
        f[i] = static_cast<uint8_t>(i * 3);
    }
    return f;
}

// Sample contents that depend on the seed: Bytes(36, 1) starts 1, 8, 15. Two different seeds give
// a different value at each position, so samples that were swapped or mixed up are noticed.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(i * 7 + seed);
    }
    return b;
}

// Gives -1 when stat fails, which the tests also use to check that no file exists at a path.
off_t FileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The size of the AVI being written to path. Until it is released it has no name there (or a
// passing name beside it), so it is found among the process's open files in path's folder.
off_t WrittenSize(const std::string& path) {
    // A file that already has the name wins, so the answer is about the file being written only if
    // nothing stood at path before the open.
    if (const off_t named = FileSize(path); named >= 0) {
        return named;
    }
    // The closing slash keeps out folders whose names merely begin the same way: "/tmp/a/" does
    // not match "/tmp/ab/x".
    const std::string folder = fs::path(path).parent_path().string() + "/";
    // Keyed by device and inode, so two descriptors open on one file count as a single file.
    std::set<std::pair<dev_t, ino_t>> files;
    off_t found = -1;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        // For a file without a name Linux still reports a link text that begins with its folder,
        // which is enough for the prefix test below.
        const fs::path target = fs::read_symlink(fd.path(), ec);
        struct stat st;
        // The size is taken through the descriptor's entry in /proc and not through the link text,
        // because that text need not lead to an existing name.
        if (!ec && target.string().rfind(folder, 0) == 0 && ::stat(fd.path().c_str(), &st) == 0) {
            files.insert({st.st_dev, st.st_ino});
            found = st.st_size;
        }
    }
    // With no match, or with several different files open in the folder, the size would be
    // ambiguous, so the result is -1. Callers check for that before they compare sizes.
    return files.size() == 1 ? found : -1;
}

// Fixture that keeps one file handle and one stream handle for the helpers. TearDown releases
// neither, so a test that opens them also releases them, usually through ReleaseBoth, whose result
// is part of what is tested.
class AviLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // AviTuning() gives access to one shared object, so limits set by an earlier test would
        // carry over without this reset.
        AviTuning() = TAviTuning{};
        AVIFileInit();
    }
    void TearDown() override {
        // Pairs with the start in SetUp. A test that calls AVIFileExit itself has to start the
        // library again, so that one start is left for this call.
        AVIFileExit();
        AviTuning() = TAviTuning{};
    }

    // Opens path with a video stream and the given format; both handles non-null.
    void OpenWithStream(const std::string& path, const std::vector<uint8_t>& format,
                        uint32_t fps = 8) {
        // ASSERT macros need a function that returns void, and one that fails here ends this
        // helper, not the test that called it.
        ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
        const AVISTREAMINFO si = VideoInfo(fps, 4, 3);
        ASSERT_EQ(AVIFileCreateStream(file, &stream, &si), AVIERR_OK);
        ASSERT_EQ(AVIStreamSetFormat(stream, 0, format.data(), static_cast<int32_t>(format.size())),
                  AVIERR_OK);
    }
    // Writes one sample at its own position. An empty sample is passed as a null pointer with size
    // 0, which the layer accepts as an empty write, whereas a null pointer with a size above 0 is
    // refused. The result is returned unchecked because several tests expect failures.
    HRESULT Put(const TSample& s) {
        return AVIStreamWrite(
            stream, static_cast<int32_t>(s.pos), 1, s.bytes.empty() ? nullptr : s.bytes.data(),
            static_cast<int32_t>(s.bytes.size()), s.key ? AVIIF_KEYFRAME : 0, nullptr, nullptr);
    }
    // Releases the stream before the file, so the file's release is normally the last one and
    // reports how completing the file went. The first error of the two is returned, but both
    // releases are made in either case.
    HRESULT ReleaseBoth() {
        const HRESULT a = AVIStreamRelease(stream);
        const HRESULT b = AVIFileRelease(file);
        // Cleared so that the fixture keeps no stale handles; a test that wants to try released
        // handles copies them first.
        stream = nullptr;
        file = nullptr;
        return a != AVIERR_OK ? a : b;
    }

    TTempDir dir;
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
};

// ---- handles ----

TEST_F(AviLayer, OperationsOnHandlesNeverCreatedReturnAnErrorAndDoNothing) {
    // The address of a local integer serves as a handle the library never gave out. The calls have
    // to refuse it without writing through it, which the last check of this test confirms.
    int notAHandle = 0;
    const PAVIFILE badFiles[] = {nullptr, reinterpret_cast<PAVIFILE>(&notAHandle)};
    const PAVISTREAM badStreams[] = {nullptr, reinterpret_cast<PAVISTREAM>(&notAHandle)};
    const AVISTREAMINFO si = VideoInfo(8, 4, 3);
    const std::vector<uint8_t> fmt = FormatBlock(4, 3, 24, 0);
    for (PAVIFILE f : badFiles) {
        // Starts out non-null so that the check below shows the failed call clearing it.
        PAVISTREAM out = reinterpret_cast<PAVISTREAM>(&notAHandle);
        EXPECT_EQ(AVIFileCreateStream(f, &out, &si), AVIERR_BADHANDLE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(AVIFileAddRef(f), AVIERR_BADHANDLE);
        EXPECT_EQ(AVIFileRelease(f), AVIERR_BADHANDLE);
    }
    for (PAVISTREAM s : badStreams) {
        EXPECT_EQ(AVIStreamSetFormat(s, 0, fmt.data(), 40), AVIERR_BADHANDLE);
        EXPECT_EQ(AVIStreamWrite(s, 0, 1, fmt.data(), 4, AVIIF_KEYFRAME, nullptr, nullptr),
                  AVIERR_BADHANDLE);
        AVISTREAMINFO info;
        EXPECT_EQ(AVIStreamInfo(s, &info, sizeof info), AVIERR_BADHANDLE);
        EXPECT_EQ(AVIStreamAddRef(s), AVIERR_BADHANDLE);
        EXPECT_EQ(AVIStreamRelease(s), AVIERR_BADHANDLE);
    }
    EXPECT_EQ(notAHandle, 0);
}

TEST_F(AviLayer, ReleasedHandlesAreRefused) {
    OpenWithStream(dir.File("a.avi"), FormatBlock(4, 3, 24, 0));
    // Copies are needed because ReleaseBoth sets the fixture's handles to null, and null is a
    // different case from a handle that was once valid.
    PAVISTREAM s = stream;
    PAVIFILE f = file;
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    EXPECT_EQ(AVIStreamWrite(s, 0, 1, nullptr, 0, 0, nullptr, nullptr), AVIERR_BADHANDLE);
    EXPECT_EQ(AVIStreamRelease(s), AVIERR_BADHANDLE);
    EXPECT_EQ(AVIFileRelease(f), AVIERR_BADHANDLE);
}

TEST_F(AviLayer, OpenWorksOnlyWhileTheLibraryIsStarted) {
    // Undoes the single start made in SetUp, so the library is stopped for the first open.
    AVIFileExit();
    // Any non-null value will do here; the failed open must replace it with null.
    PAVIFILE f = reinterpret_cast<PAVIFILE>(this);
    EXPECT_EQ(AVIFileOpen(&f, dir.File("x.avi").c_str(), OF_WRITE | OF_CREATE, nullptr),
              AVIERR_ERROR);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(FileSize(dir.File("x.avi")), -1);
    AVIFileInit(); // nested starts need as many exits
    // The number of starts goes 0, 1, 2 and back to 1 after the exit below. The open that follows
    // therefore works, and one start is left for TearDown.
    AVIFileInit();
    AVIFileExit();
    EXPECT_EQ(AVIFileOpen(&f, dir.File("x.avi").c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIFileRelease(f), AVIERR_OK);
}

TEST_F(AviLayer, AFileThatCannotBeCreatedGivesAnEmptyHandle) {
    // Two ways for creation to fail: a folder that does not exist, and a path that is itself a
    // folder.
    for (const std::string& path : {dir.File("missing/x.avi"), dir.Path()}) {
        PAVIFILE f = reinterpret_cast<PAVIFILE>(this);
        EXPECT_EQ(AVIFileOpen(&f, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_FILEOPEN)
            << path;
        EXPECT_EQ(f, nullptr);
    }
    PAVIFILE f = nullptr;
    // Without OF_CREATE the call would mean opening an existing file, which is refused with a code
    // of its own before the question of the path's existence matters to the caller.
    EXPECT_EQ(AVIFileOpen(&f, dir.File("r.avi").c_str(), OF_WRITE, nullptr), AVIERR_UNSUPPORTED);
    EXPECT_EQ(f, nullptr);
}

TEST_F(AviLayer, AnExistingFileStaysUntilTheLastReleaseReplacesIt) {
    // Much larger than the new movie with its single 36-byte frame, so leftovers of the old
    // contents would show after the replacement.
    const std::vector<uint8_t> earlier(100000, 'x');
    const std::string path = dir.File("old.avi");
    WriteBytes(path, earlier);
    ::chmod(path.c_str(), 0640);
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    const TSample s{0, Bytes(36, 1), true};
    ASSERT_EQ(Put(s), AVIERR_OK);
    EXPECT_EQ(ReadBytes(path), earlier) << "written over before it was complete";
    // One entry in the folder means only the earlier file is listed there, so the movie in
    // progress has neither a final nor a passing name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 1)
        << "the new file has a name before it is complete";
    EXPECT_EQ(ReleaseBoth(), AVIERR_OK);
    ExpectAviHolds(path, {s}, 1);
    struct stat st;
    // Replacing the file must not give it default permissions: the 0640 set above has to survive.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the earlier file's mode";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 1);
}

TEST_F(AviLayer, AFullDiskLeavesAnEarlierFileAsItWasAndNothingBesideIt) {
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    const std::string path = dir.File("old.avi");
    WriteBytes(path, earlier);
    // Each frame takes at least 999 bytes, so no more than 50 fit in 50000 and the loop below
    // meets the limit well before its bound of 100.
    AviTuning().WriteLimit = 50000;
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    HRESULT r = AVIERR_OK;
    for (int i = 0; r == AVIERR_OK && i < 100; ++i) {
        r = Put({i, Bytes(999, uint8_t(i)), true});
    }
    EXPECT_EQ(r, AVIERR_FILEWRITE);
    // The file remembers the system error behind the failed write, so a caller can tell a full
    // disk from other causes.
    EXPECT_EQ(AVIFileWriteError(file), ENOSPC);
    // The failure is reported again by the release, and the incomplete movie is dropped instead of
    // replacing the earlier file.
    EXPECT_EQ(ReleaseBoth(), AVIERR_FILEWRITE);
    EXPECT_EQ(ReadBytes(path), earlier);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 1);
}

TEST_F(AviLayer, TheFileIsCompletedByTheLastReleaseWhicheverItIs) {
    const std::string path = dir.File("order.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    const TSample s{0, Bytes(36, 1), true};
    ASSERT_EQ(Put(s), AVIERR_OK);
    // The test now holds two references to the file and the stream holds one more. The two
    // releases below give up the test's own, and the file stays open for the stream.
    ASSERT_EQ(AVIFileAddRef(file), AVIERR_OK);
    EXPECT_EQ(AVIFileRelease(file), AVIERR_OK);
    EXPECT_EQ(AVIFileRelease(file), AVIERR_OK); // the stream still holds the file
    // Nothing has been completed at path yet, so no index entries can be found there.
    EXPECT_EQ(TRiffWalker(path).Idx1().size(), 0u);
    ASSERT_EQ(Put({1, Bytes(36, 2), true}), AVIERR_OK);
    // This is the last reference, so the stream's release completes the file, including the sample
    // written after the file handle was given up.
    EXPECT_EQ(AVIStreamRelease(stream), AVIERR_OK);
    ExpectAviHolds(path, {s, {1, Bytes(36, 2), true}}, 2);
}

TEST_F(AviLayer, OneVideoStreamPerFile) {
    ASSERT_EQ(AVIFileOpen(&file, dir.File("s.avi").c_str(), OF_WRITE | OF_CREATE, nullptr),
              AVIERR_OK);
    AVISTREAMINFO audio = VideoInfo(8, 0, 0);
    // Only the type differs from a video stream, so it is the type that gets the refusal.
    audio.fccType = mmioFOURCC('a', 'u', 'd', 's');
    PAVISTREAM s = nullptr;
    EXPECT_EQ(AVIFileCreateStream(file, &s, &audio), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s, nullptr);
    const AVISTREAMINFO video = VideoInfo(8, 4, 3);
    ASSERT_EQ(AVIFileCreateStream(file, &stream, &video), AVIERR_OK);
    // The same description was accepted a line earlier; it is refused now because the file already
    // has its stream.
    EXPECT_EQ(AVIFileCreateStream(file, &s, &video), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s, nullptr);
    // No format was set and no sample written, and the file can still be completed.
    EXPECT_EQ(ReleaseBoth(), AVIERR_OK);
}

// ---- layout and headers ----

TEST_F(AviLayer, HeadersCarryTheStreamInformationAndFormatAsGiven) {
    const std::string path = dir.File("h.avi");
    // 40 + 4 * 256 = 1064 bytes, to check that the colour table is stored along with the header.
    const std::vector<uint8_t> fmt = FormatBlock(5, 3, 8, 256);
    ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    AVISTREAMINFO si = VideoInfo(8, 5, 3);
    si.wPriority = 3;
    si.dwQuality = 7;
    si.dwInitialFrames = 0;
    ASSERT_EQ(AVIFileCreateStream(file, &stream, &si), AVIERR_OK);
    ASSERT_EQ(AVIStreamSetFormat(stream, 0, fmt.data(), static_cast<int32_t>(fmt.size())),
              AVIERR_OK);
    // Positions 2 and 3 are skipped, so the stream is 5 long with three pictures. The sizes fall
    // from 21 to 19, so a suggested buffer size taken from the last sample instead of the largest
    // would be wrong.
    const std::vector<TSample> samples = {
        {0, Bytes(21, 1), true}, {1, Bytes(20, 2), true}, {4, Bytes(19, 3), true}};
    for (const TSample& s : samples) {
        ASSERT_EQ(Put(s), AVIERR_OK);
    }
    AVISTREAMINFO now;
    ASSERT_EQ(AVIStreamInfo(stream, &now, sizeof now), AVIERR_OK);
    // The length is the last position plus one, 4 + 1, and is already known before the file is
    // completed.
    EXPECT_EQ(now.dwLength, 5u);
    EXPECT_EQ(now.dwFlags, 0x2710u);
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);

    ExpectAviHolds(path, samples, 5);
    const TRiffWalker w(path);
    EXPECT_EQ(w.StreamFormat(), fmt);
    const std::vector<uint32_t> strh = w.StreamHeader();
    // One entry for each header field, with priority and language apart and the rectangle as four
    // values. Entry 9 is the length, 5, and entry 10 the largest sample, 21. Other tests read the
    // length from entry 9 too.
    const std::vector<uint32_t> want = {
        streamtypeVIDEO, 0, 0x2710, 3, 0, 0, 1, 8, 0, 5, 21, 7, 0, 0, 0, 5, 3};
    EXPECT_EQ(strh, want);
    const std::vector<uint32_t> avih = w.MainHeader();
    EXPECT_EQ(avih[0], 125000u); // microseconds per frame at 8 fps
    EXPECT_EQ(avih[6], 1u);      // streams
    // Entries 8 and 9 are the width and height of the picture.
    EXPECT_EQ(avih[8], 5u);
    EXPECT_EQ(avih[9], 3u);

    // The chunk layout.
    ASSERT_EQ(w.top.size(), 1u);
    const TRiffChunk& riff = w.top[0];
    EXPECT_EQ(riff.type, "AVI ");
    ASSERT_EQ(riff.children.size(), 3u);
    EXPECT_EQ(riff.children[0].type, "hdrl");
    EXPECT_EQ(riff.children[1].type, "movi");
    EXPECT_EQ(riff.children[2].id, "idx1");
    const TRiffChunk& hdrl = riff.children[0];
    ASSERT_EQ(hdrl.children.size(), 3u);
    EXPECT_EQ(hdrl.children[0].id, "avih");
    EXPECT_EQ(hdrl.children[1].type, "strl");
    EXPECT_EQ(hdrl.children[2].type, "odml");
    const TRiffChunk& strl = hdrl.children[1];
    ASSERT_EQ(strl.children.size(), 3u);
    EXPECT_EQ(strl.children[0].id, "strh");
    EXPECT_EQ(strl.children[1].id, "strf");
    EXPECT_EQ(strl.children[2].id, "indx");
    // The super index has one entry for each segment, and this small file has a single one.
    EXPECT_EQ(w.SuperIndex().size(), 1u);
    // A RIFF size leaves out its own id and size field, 8 bytes together. Equality means nothing
    // follows the RIFF chunk.
    EXPECT_EQ(w.bytes.size(), riff.size + 8u);

    // A second reading by a demuxer, which works out the time base of 1/8 and counts the skipped
    // positions among the 5 frames.
    const TDemuxed d = Demux(path);
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.timeBaseNum, 1);
    EXPECT_EQ(d.timeBaseDen, 8);
    EXPECT_EQ(d.frames, 5);
}

TEST_F(AviLayer, CompressedFormatsGetCompressedChunkIds) {
    const std::string path = dir.File("dc.avi");
    // A compression code other than 0 in the format selects the "00dc" chunk id. The samples are
    // plain test bytes, since the layer stores them without decoding.
    OpenWithStream(path, FormatBlock(4, 3, 24, 0, mmioFOURCC('M', 'S', 'V', 'C')));
    const std::vector<TSample> samples = {{0, Bytes(10, 1), true}, {1, Bytes(6, 2), false}};
    for (const TSample& s : samples) {
        ASSERT_EQ(Put(s), AVIERR_OK);
    }
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    ExpectAviHolds(path, samples, 2, "00dc");
}

TEST_F(AviLayer, AnEmptyWriteStoresAnEmptySampleWithItsFlags) {
    const std::string path = dir.File("e.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    const std::vector<TSample> samples = {
        {0, Bytes(36, 1), true}, {1, {}, true}, {2, Bytes(36, 2), false}};
    for (const TSample& s : samples) {
        ASSERT_EQ(Put(s), AVIERR_OK);
    }
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    ExpectAviHolds(path, samples, 3);
}

TEST_F(AviLayer, WritesAtOrBeforeTheEndAreRefusedAndWriteNothing) {
    const std::string path = dir.File("back.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    // Starting at 3 leaves 0 to 2 as skipped positions, so the loop below can try a position that
    // is taken, some that were passed over, and negative ones.
    const TSample s{3, Bytes(36, 1), true};
    ASSERT_EQ(Put(s), AVIERR_OK);
    const off_t size = WrittenSize(path);
    ASSERT_GT(size, 0);
    // Set to -1 so that the zeros expected below must come from the refused calls.
    int32_t samples = -1;
    int32_t bytes = -1;
    for (int32_t start : {3, 2, 0, -1, INT32_MIN}) {
        EXPECT_EQ(
            AVIStreamWrite(stream, start, 1, s.bytes.data(), 36, AVIIF_KEYFRAME, &samples, &bytes),
            AVIERR_BADPARAM)
            << start;
        EXPECT_EQ(samples, 0);
        EXPECT_EQ(bytes, 0);
    }
    // Position 4 is free, so these three calls are refused for their other arguments: two samples
    // at once, a size without data, and a negative size.
    EXPECT_EQ(AVIStreamWrite(stream, 4, 2, s.bytes.data(), 36, 0, nullptr, nullptr),
              AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamWrite(stream, 4, 1, nullptr, 36, 0, nullptr, nullptr), AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamWrite(stream, 4, 1, s.bytes.data(), -1, 0, nullptr, nullptr),
              AVIERR_BADPARAM);
    EXPECT_EQ(WrittenSize(path), size);
    // The same position is still open after the refusals, which shows that they did not move the
    // end of the stream.
    EXPECT_EQ(AVIStreamWrite(stream, 4, 1, s.bytes.data(), 36, AVIIF_KEYFRAME, &samples, &bytes),
              AVIERR_OK);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(bytes, 36);
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    ExpectAviHolds(path, {s, {4, s.bytes, true}}, 5);
}

// ---- pictures shown again ----

TEST_F(AviLayer, ARepeatListsTheChunkAgainAndReadersShowItThere) {
    const std::string path = dir.File("repeat.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    // The three pictures have the same size and different contents, so only the bytes can tell
    // which one a repeat shows.
    const std::vector<uint8_t> a = Bytes(36, 1);
    const std::vector<uint8_t> b = Bytes(36, 2);
    const std::vector<uint8_t> c = Bytes(36, 3);
    ASSERT_EQ(Put({0, a, true}), AVIERR_OK);
    ASSERT_EQ(Put({1, b, true}), AVIERR_OK);
    ASSERT_EQ(Put({2, c, true}), AVIERR_OK);
    // Positions 3 and 4 become empty samples, and the entry for 5 refers to the chunk written for
    // 1.
    EXPECT_EQ(AVIStreamRepeat(stream, 5, 1), AVIERR_OK); // after a gap of empty samples
    EXPECT_EQ(AVIStreamRepeat(stream, 6, 0), AVIERR_OK);
    // Position 5 has no chunk of its own, so this entry has to lead to the chunk of position 1 as
    // well and shows b.
    EXPECT_EQ(AVIStreamRepeat(stream, 7, 5), AVIERR_OK); // a repeat of a repeat
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfo(stream, &info, sizeof info), AVIERR_OK);
    // Repeats take up positions like other samples: the last is 7, so the length is 8.
    EXPECT_EQ(info.dwLength, 8u);
    EXPECT_EQ(info.dwSuggestedBufferSize, 36u);
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    ExpectAviHolds(path, {{0, a}, {1, b}, {2, c}, {5, b}, {6, a}, {7, b}}, 8);
    // The three pictures and the gap's two empty samples.
    EXPECT_EQ(TRiffWalker(path).MoviChunkCount(), 5u);
}

TEST_F(AviLayer, ARepeatThatCannotReferToItsChunkWritesNothing) {
    const std::string path = dir.File("refused.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    // Position 3 is skipped, and 5 is empty so that the picture at 4 remains the last one listed.
    // Each position from 1 to 4 then has its own reason for not being repeatable, while 6 is the
    // next free one.
    const std::vector<TSample> samples = {{0, Bytes(36, 1), true},
                                          {1, {}, true},
                                          {2, Bytes(36, 2), false},
                                          {4, Bytes(36, 3), true},
                                          {5, {}, true}};
    for (const TSample& s : samples) {
        ASSERT_EQ(Put(s), AVIERR_OK);
    }
    EXPECT_EQ(AVIStreamRepeat(stream, 6, 1), AVIERR_UNSUPPORTED); // an empty sample
    EXPECT_EQ(AVIStreamRepeat(stream, 6, 3), AVIERR_UNSUPPORTED); // a skipped position
    EXPECT_EQ(AVIStreamRepeat(stream, 6, 2), AVIERR_UNSUPPORTED); // no key frame
    // The picture listed last (readers would take a second entry for it as the same one).
    EXPECT_EQ(AVIStreamRepeat(stream, 6, 4), AVIERR_UNSUPPORTED);
    EXPECT_EQ(AVIStreamRepeat(stream, 5, 0), AVIERR_BADPARAM); // a position taken
    EXPECT_EQ(AVIStreamRepeat(stream, 7, 6), AVIERR_BADPARAM); // not yet written
    EXPECT_EQ(AVIStreamRepeat(stream, 7, -1), AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamRepeat(nullptr, 7, 0), AVIERR_BADHANDLE);
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfo(stream, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwLength, 6u); // none of them took a position
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    ExpectAviHolds(path, samples, 6);
    // Nothing refers to an earlier chunk, so the header leaves the order to the file.
    EXPECT_EQ(TRiffWalker(path).MainHeader().at(3) & 0x20, 0u);
}

TEST_F(AviLayer, ARepeatReachesNoChunkOfAnEarlierSegment) {
    // Three frames of 5000 bytes fit in 16384 bytes and four do not. Frames 0 to 2 thus go to the
    // first segment and 3 to 5 to the second.
    AviTuning().SegmentSize = 16 << 10;
    AviTuning().SuperIndexEntries = 16;
    const std::string path = dir.File("segments.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    std::vector<TSample> samples;
    for (int i = 0; i < 6; ++i) {
        samples.push_back({i, Bytes(5000, uint8_t(i)), true});
        ASSERT_EQ(Put(samples.back()), AVIERR_OK);
    }
    // The first frames fill the first segment; the writes go on in the second.
    EXPECT_EQ(AVIStreamRepeat(stream, 6, 0), AVIERR_UNSUPPORTED);
    // Frame 4 is in the current segment and is not the picture listed last, which is 5, so it can
    // be referred to.
    EXPECT_EQ(AVIStreamRepeat(stream, 6, 4), AVIERR_OK);
    samples.push_back({6, samples[4].bytes, true});
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    ASSERT_EQ(TRiffWalker(path).top.size(), 2u);
    ExpectAviHolds(path, samples, 7);
}

TEST_F(AviLayer, TheFormatCanBeReplacedOnlyBeforeTheFirstSample) {
    const std::string path = dir.File("f.avi");
    const std::vector<uint8_t> first = FormatBlock(4, 3, 24, 0);
    const std::vector<uint8_t> second = FormatBlock(4, 3, 8, 3); // odd size is padded
    OpenWithStream(path, first);
    // A null pointer and a size of 0 are bad arguments, while a position other than 0 would mean a
    // format change within the stream, which is not supported.
    EXPECT_EQ(AVIStreamSetFormat(stream, 0, nullptr, 40), AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamSetFormat(stream, 0, first.data(), 0), AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamSetFormat(stream, 1, first.data(), 40), AVIERR_UNSUPPORTED);
    // The block has 40 + 3 * 4 = 52 bytes, and passing 51 of them gives the odd size.
    ASSERT_EQ(AVIStreamSetFormat(stream, 0, second.data(), 51), AVIERR_OK);
    ASSERT_EQ(Put({0, Bytes(12, 1), true}), AVIERR_OK);
    // Once a sample exists, setting the same bytes again is accepted as no change; a different
    // format is refused on the next line.
    EXPECT_EQ(AVIStreamSetFormat(stream, 0, second.data(), 51), AVIERR_OK);
    EXPECT_EQ(AVIStreamSetFormat(stream, 0, first.data(), 40), AVIERR_UNSUPPORTED);
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    // Exactly 51 bytes come back: the padding is not counted in the size of the format chunk.
    EXPECT_EQ(w.StreamFormat(), std::vector<uint8_t>(second.begin(), second.begin() + 51));
}

TEST_F(AviLayer, FilesWithoutSamplesOrStreamsAreStillWholeRiffFiles) {
    const std::string withStream = dir.File("nosamples.avi");
    OpenWithStream(withStream, FormatBlock(4, 3, 24, 0));
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    const TRiffWalker a(withStream);
    EXPECT_TRUE(a.Ok()) << a.errors;
    // Entry 9 of the stream header is the length.
    EXPECT_EQ(a.StreamHeader()[9], 0u);
    EXPECT_EQ(a.Idx1().size(), 0u);

    const std::string noStream = dir.File("nostream.avi");
    ASSERT_EQ(AVIFileOpen(&file, noStream.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIFileRelease(file), AVIERR_OK);
    const TRiffWalker b(noStream);
    EXPECT_TRUE(b.Ok()) << b.errors;
    // The main header is written in full even without a stream, and its stream count, entry 6, is
    // 0.
    ASSERT_EQ(b.MainHeader().size(), 14u);
    EXPECT_EQ(b.MainHeader()[6], 0u);
}

// ---- skipped positions ----

TEST_F(AviLayer, ALongGapCostsEmptyChunksAndIndexEntriesOnly) {
    const std::string path = dir.File("gap.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    const std::vector<TSample> samples = {
        {0, Bytes(36, 1), true}, {1000000, Bytes(36, 2), true}, {2000000, Bytes(36, 3), true}};
    for (const TSample& s : samples) {
        ASSERT_EQ(Put(s), AVIERR_OK);
    }
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    // 8 bytes of chunk, 8 of ix00 and 16 of idx1 for every position.
    const off_t size = FileSize(path);
    // 2000001 positions at 32 bytes make about 64 MB. The extra 1 MiB allowed below covers the
    // headers and the three pictures.
    EXPECT_GT(size, 2000001 * 32);
    EXPECT_LT(size, 2000001 * 32 + (1 << 20));
    ExpectAviHolds(path, samples, 2000001);
}

// ---- OpenDML segments ----

struct SegmentCase {
    // Passed to AviTuning() before the open, as is the number of super index entries, where 0
    // leaves the choice to the library.
    uint64_t segmentSize;
    uint32_t superEntries;
    int frames;
    int gapEvery; // every gapEvery-th frame is followed by a gap of gapLength positions
    int gapLength;
    size_t frameBytes;
};

// GoogleTest finds this by the type's namespace and uses it to name the parameter in messages;
// without it the raw bytes of the struct would be printed.
void PrintTo(const SegmentCase& c, std::ostream* os) {
    *os << "segment " << c.segmentSize << ", super index " << c.superEntries << ", " << c.frames
        << " frames of " << c.frameBytes << ", gap " << c.gapLength << " every " << c.gapEvery;
}

// AviLayer already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in Test a second time.
class AviSegments : public AviLayer, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(AviSegments, SmallSegmentsSpanSeveralRiffsThatReadersFollow) {
    const SegmentCase c = GetParam();
    AviTuning().SegmentSize = c.segmentSize;
    AviTuning().SuperIndexEntries = c.superEntries;
    const std::string path = dir.File("odml.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    std::vector<TSample> samples;
    int64_t pos = 0;
    for (int i = 0; i < c.frames; ++i) {
        // Sizes cycle through the base plus 0, 1 and 2, for example 5000, 5001 and 5002, so odd
        // chunks that need padding occur as well.
        samples.push_back(
            {pos, Bytes(c.frameBytes + static_cast<size_t>(i % 3), uint8_t(i)), true});
        ASSERT_EQ(Put(samples.back()), AVIERR_OK) << i;
        // gapEvery is tested first because it may be 0, which would be a division by zero. With a
        // gap of 3000 every 7 frames, frame 0 is at 0, frame 1 at 3001, frame 7 at 3007 and frame
        // 8 at 6008.
        pos += 1 + (c.gapEvery && i % c.gapEvery == 0 ? c.gapLength : 0);
    }
    ASSERT_EQ(ReleaseBoth(), AVIERR_OK);
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    ASSERT_GT(w.top.size(), 2u);
    // Only the first RIFF is of type "AVI "; each later one is an extension with a single list of
    // chunks.
    for (size_t i = 1; i < w.top.size(); ++i) {
        EXPECT_EQ(w.top[i].type, "AVIX");
        EXPECT_EQ(w.Children(w.top[i], "LIST").size(), 1u);
    }
    // The size of the header list plus the 8 bytes of its own id and size, which the size field
    // leaves out, and the fixed bytes around it.
    const uint64_t header = w.top[0].children.at(0).size + 8 + 24;
    for (const TRiffChunk& riff : w.top) {
        // A segment passes the limit only when it holds a single chunk larger than it; the
        // first also holds the header, which may alone be larger than a small segment.
        const uint64_t extra = &riff == &w.top[0] ? header : 0;
        // For segments of 4096 and frames of 9000 the bound is 2 * 9000 + 4096 = 22096, as such a
        // frame cannot fit the limit. For the larger segments the segment size itself is the
        // bound.
        EXPECT_LE(riff.size + 8,
                  std::max<uint64_t>(c.segmentSize, 2 * c.frameBytes + 4096) + extra);
    }
    EXPECT_EQ(w.SuperIndex().size(), w.top.size());
    ExpectAviHolds(path, samples, samples.back().pos + 1);
}

// In the last case 1500 empty positions follow each small frame, which puts frame 19 at 19 * 1501
// = 28519. Its segments are filled mainly by empty chunks and index entries, so they also end
// inside gaps.
INSTANTIATE_TEST_SUITE_P(
    Cases, AviSegments,
    ::testing::Values(SegmentCase{64 << 10, 0, 60, 0, 0, 5000},     // automatic super index
                      SegmentCase{64 << 10, 64, 60, 7, 3000, 5000}, // gaps across segments
                      SegmentCase{4096, 64, 12, 0, 0, 9000},        // frames above the size
                      SegmentCase{16 << 10, 64, 20, 1, 1500, 33}));

TEST_F(AviLayer, AFullSuperIndexRefusesTheWriteThatNeedsAnotherSegment) {
    // At most five frames of 3000 bytes fit in 16384 bytes and there is room for two segments, so
    // the refusal comes after ten frames at most.
    AviTuning().SegmentSize = 16 << 10;
    AviTuning().SuperIndexEntries = 2;
    const std::string path = dir.File("full.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    std::vector<TSample> kept;
    HRESULT r = AVIERR_OK;
    int i = 0;
    for (; i < 100 && r == AVIERR_OK; ++i) {
        const TSample s{i, Bytes(3000, uint8_t(i)), true};
        r = Put(s);
        if (r == AVIERR_OK) {
            kept.push_back(s);
        }
    }
    EXPECT_EQ(r, AVIERR_BADSIZE);
    const off_t size = WrittenSize(path);
    ASSERT_GT(size, 0);
    // A write that would also need a gap is refused as a whole: the unchanged size below shows
    // that none of its empty samples were left behind.
    EXPECT_EQ(Put({i + 5, Bytes(3000, 1), true}), AVIERR_BADSIZE);
    EXPECT_EQ(WrittenSize(path), size);
    // A full super index is a limit of the format's layout and not a disk error, so the file is
    // completed with what it has.
    EXPECT_EQ(ReleaseBoth(), AVIERR_OK); // nothing failed on disk
    ExpectAviHolds(path, kept, kept.back().pos + 1);
    EXPECT_EQ(TRiffWalker(path).top.size(), 2u);
}

// ---- failing disks ----

TEST_F(AviLayer, AFullDeviceGivesErrorsFromWritesAndReleaseWithoutCrashing) {
    // The device is particular to some systems. It can be opened for writing, but writes to it
    // fail as on a full disk.
    if (FileSize("/dev/full") < 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    OpenWithStream("/dev/full", FormatBlock(4, 3, 24, 0));
    const std::vector<uint8_t> frame = Bytes(100000, 1);
    // Positions 0, 2 and 4 also ask for a gap before the later frames. Each is still a new
    // position, since the failed writes before it stored nothing.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(AVIStreamWrite(stream, i * 2, 1, frame.data(), 100000, AVIIF_KEYFRAME, nullptr,
                                 nullptr),
                  AVIERR_FILEWRITE);
    }
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfo(stream, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwLength, 0u); // nothing was stored
    // The file handle is still held, so this release does not complete the file and has no error
    // to report; the next one does.
    EXPECT_EQ(AVIStreamRelease(stream), AVIERR_OK);
    EXPECT_EQ(AVIFileRelease(file), AVIERR_FILEWRITE);
}

struct LimitCase {
    uint64_t limit; // bytes the "disk" takes
    int gap;        // positions skipped before each frame
    size_t frameBytes;
    bool reserve;         // writes keep room for their index
    // Defaults to false so that the cases without repeats can leave it out.
    bool repeats = false; // every third frame shows the one two before again (AVIStreamRepeat)
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << "limit " << c.limit << ", gap " << c.gap << ", frames of " << c.frameBytes
        << (c.reserve ? ", index room kept" : ", no index room kept")
        << (c.repeats ? ", repeats" : "");
}

class AviDiskFull : public AviLayer, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(AviDiskFull, AFailedWriteLeavesTheFileAsItWasAndReleaseKeepsAValidPrefix) {
    const LimitCase c = GetParam();
    AviTuning().WriteLimit = c.limit;
    AviTuning().ReserveIndexRoom = c.reserve;
    const std::string path = dir.File("limit.avi");
    OpenWithStream(path, FormatBlock(4, 3, 24, 0));
    std::vector<TSample> written;
    int failures = 0;
    int64_t pos = 0;
    // Writing goes on until three attempts have failed, to show that a failure leaves the stream
    // in order for the next call. The bound of 100000 only stops a test whose limit never takes
    // effect.
    for (int i = 0; failures < 3 && i < 100000; ++i) {
        // For i = 2 the samples 0 and 1 are written and 0 is shown again. The one just before
        // could not be used, as the picture listed last cannot be repeated.
        const bool repeat = c.repeats && i % 3 == 2 && written.size() >= 2;
        const TSample* shown = repeat ? &written[written.size() - 2] : nullptr;
        // The bytes are copied here because shown points into written, which may move its elements
        // when the sample is added below.
        const TSample s{pos, shown ? shown->bytes : Bytes(c.frameBytes, uint8_t(i)), true};
        // Measured before each attempt, so a failed write can be checked for empty samples of its
        // gap as well as for its own bytes.
        const off_t before = WrittenSize(path);
        ASSERT_GE(before, 0);
        const HRESULT r = shown ? AVIStreamRepeat(stream, static_cast<int32_t>(pos),
                                                  static_cast<int32_t>(shown->pos))
                                : Put(s);
        if (r == AVIERR_OK) {
            // A repeat takes index entries only, which may still fit.
            EXPECT_TRUE(failures == 0 || repeat) << "a write succeeded after the disk was full";
            written.push_back(s);
        } else {
            EXPECT_EQ(r, AVIERR_FILEWRITE);
            EXPECT_EQ(WrittenSize(path), before) << "failed write " << i << " left bytes behind";
            ++failures;
        }
        // The position moves on after a failure too, so the next attempt skips the failed one as
        // part of its gap.
        pos += 1 + c.gap;
    }
    ASSERT_GT(failures, 0);
    ASSERT_FALSE(written.empty());
    // The release reports the earlier write error even though it leaves a readable file behind.
    EXPECT_EQ(ReleaseBoth(), AVIERR_FILEWRITE);
    EXPECT_LE(static_cast<uint64_t>(FileSize(path)), c.limit);

    // The file holds the first samples, as many as left room for their index.
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    // The length in the header tells where the kept part ends: written samples at or beyond it
    // were given up.
    const uint32_t length = w.StreamHeader().at(9);
    std::vector<TSample> kept;
    for (const TSample& s : written) {
        if (s.pos < length) {
            kept.push_back(s);
        }
    }
    ASSERT_FALSE(kept.empty());
    // When writes keep room for their index, a write that succeeded is never lost. Otherwise the
    // disk is filled with samples first, and the release has to drop some from the end to fit the
    // index within the limit.
    if (c.reserve) {
        EXPECT_EQ(kept.size(), written.size()) << "samples that had their index room were lost";
    } else {
        EXPECT_LT(kept.size(), written.size()) << "the release found room it should not have";
    }
    ExpectAviHolds(path, kept, length);
}

// Frames of 20000 bytes hit the limit of 300000 after 14 at most, with much space left over, while
// frames of 999 bytes fill the disk closely and leave little for the index.
INSTANTIATE_TEST_SUITE_P(Cases, AviDiskFull,
                         ::testing::Values(LimitCase{300000, 0, 20000, true},    // frames only
                                           LimitCase{300000, 2000, 20000, true}, // gaps too
                                           LimitCase{50000, 50, 999, true},
                                           // the release makes room for the index itself
                                           LimitCase{300000, 0, 999, false},
                                           LimitCase{300000, 2000, 20000, false},
                                           LimitCase{50000, 50, 999, false},
                                           // entries that refer to chunks written before
                                           LimitCase{300000, 0, 20000, true, true},
                                           LimitCase{50000, 50, 999, true, true},
                                           LimitCase{300000, 0, 999, false, true},
                                           LimitCase{50000, 50, 999, false, true}));

} // namespace
