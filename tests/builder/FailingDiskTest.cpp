// Failing disks under a whole build and under a file-list save: the n-th write refused, for
// every n the work needs, and a disk that fills up at every point of a small build. Each run
// ends with the program's messages and either a complete file of what was written (checked
// with the RIFF walker and libavformat) or a report that the file could not be completed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "builder/FrameFit.h"
#include "common/Exceptions.h"
#include "framelist/FileListWriter.h"
#include "support/AviCheck.h"
#include "support/Fixtures.h"
#include "support/RecordingBuild.h"
#include "support/RiffWalker.h"

namespace {

namespace fs = std::filesystem;

const std::string WriteError = "Error writing Image.";

TBmpShape Shape(int32_t w, int32_t h, uint16_t bits, uint8_t seed) {
    TBmpShape s;
    s.width = w;
    s.height = h;
    s.bitCount = bits;
    s.seed = seed;
    return s;
}

// A small build with what makes writes differ: frames large enough to be written from views of
// their files, frames of other sizes and depths than the first (fitted into its format, so
// written from memory), gaps, and segments small enough that the file goes on in several RIFF
// segments.
class FailingDisk : public ::testing::Test {
protected:
    void SetUp() override {
        AviTuning() = TAviTuning{};
        AviTuning().SegmentSize = 4096;
        AviTuning().SuperIndexEntries = 64;
        AVIFileInit();
        const TBmpShape shapes[] = {Shape(300, 300, 24, 1), Shape(5, 3, 8, 2),
                                    Shape(300, 300, 24, 3), Shape(7, 5, 4, 4),
                                    Shape(300, 300, 24, 5), Shape(300, 300, 24, 6)};
        int64_t pos = 0;
        for (const TBmpShape& shape : shapes) {
            const std::string path = dir.File("f" + std::to_string(frames.size()) + ".bmp");
            frames.push_back(MakeBmp(shape));
            WriteBytes(path, frames.back());
            build.FileNames.push_back(path);
            positions.push_back(pos);
            pos += durations[positions.size() - 1];
        }
        build.durations = durations;
        build.OutputFile = dir.File("out.avi");
        build.FPS = 8;
    }
    void TearDown() override {
        AVIFileExit();
        AviTuning() = TAviTuning{};
    }

    // The sample of frame i: its pixel block, or for a frame of another format than the first
    // the block fitted into the first's.
    std::vector<uint8_t> SampleOf(size_t i) const {
        const std::vector<uint8_t>& f = frames[i];
        if (std::equal(f.begin() + 18, f.begin() + 34, frames[0].begin() + 18)) {
            return PixelBlockOf(f);
        }
        TFrameFitter fitter(frames[0].data() + 14, 40);
        const std::vector<uint8_t> pixels = PixelBlockOf(f);
        EXPECT_TRUE(
            fitter.Fit(f.data() + 14, f.size() - 14 - pixels.size(), pixels.data(), pixels.size()));
        return fitter.Bits();
    }

    // Every frame but the failed ones, at its position. Held: the stream lasts the sum of the
    // durations (the last frame's hold written); else it ends with the last frame kept.
    void ExpectFramesBut(const std::set<int>& failed, bool held = true) {
        std::vector<TSample> kept;
        int64_t length = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (!failed.count(static_cast<int>(i))) {
                kept.push_back({positions[i], SampleOf(i), true});
                length = positions[i] + 1;
            }
        }
        if (held && !kept.empty()) {
            length = positions.back() + durations.back();
        }
        if (kept.empty()) {
            // No sample: no file (not even the header fitted) or a whole RIFF file.
            struct stat st;
            if (::stat(build.OutputFile.c_str(), &st) == 0) {
                const TRiffWalker w(build.OutputFile);
                EXPECT_TRUE(w.Ok()) << w.errors;
                EXPECT_EQ(w.StreamHeader().at(9), 0u);
            }
            return;
        }
        ExpectAviHolds(build.OutputFile, kept, length);
    }

    const std::vector<int32_t> durations = {1, 3, 1, 2, 1, 1};
    TTempDir dir;
    TRecordingBuild build;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int64_t> positions;
};

// The build needs fewer writes than this; FailingDisk.TheTableCoversEveryWrite shows it.
constexpr int MostWrites = 32;

class NthWriteFails : public FailingDisk, public ::testing::WithParamInterface<int> {};

TEST_P(NthWriteFails, TheBuildReportsItAndLeavesACompleteFileOfTheOtherFrames) {
    AviTuning().FailAtWrite = static_cast<uint64_t>(GetParam());
    build.BuildAVI();
    EXPECT_FALSE(build.Building());
    EXPECT_EQ(build.DIB(), nullptr);
    EXPECT_EQ(build.progress.size(), frames.size());
    for (const std::string& text : build.Texts()) {
        EXPECT_EQ(text, WriteError);
    }
    const std::set<int> failed = build.FailedFrames();
    ASSERT_LE(failed.size(), 1u) << "one refused write failed more than one frame";
    if (!failed.empty()) {
        // The refused write was a frame's: that frame is missing, and the release says the
        // file lost something. The writes after it went through, so the file is complete.
        EXPECT_EQ(build.messages.size(), 2u);
        EXPECT_TRUE(build.ReleaseReported());
        ExpectFramesBut(failed);
    } else if (!build.ReleaseReported()) {
        // Refused while completing, and written again (an index), or never reached.
        EXPECT_TRUE(build.messages.empty());
        ExpectFramesBut({});
    } else {
        // Refused while patching the headers: the file cannot be vouched for, and says so.
        EXPECT_EQ(build.messages.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, NthWriteFails, ::testing::Range(1, MostWrites + 1));

TEST_F(FailingDisk, TheTableCoversEveryWrite) {
    AviTuning().FailAtWrite = MostWrites;
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty()) << "the build makes " << MostWrites << " writes or more";
    ExpectFramesBut({});
}

TEST_F(FailingDisk, EveryKindOfRefusalIsMet) {
    // The table is only as good as the places its writes fall: a frame's, the completion's
    // that is written again, and a header patch's.
    bool frame = false;
    bool recovered = false;
    bool patch = false;
    for (int n = 1; n <= MostWrites; ++n) {
        AviTuning().FailAtWrite = static_cast<uint64_t>(n);
        TRecordingBuild b;
        b.FileNames = build.FileNames;
        b.durations = durations;
        b.OutputFile = dir.File("kinds.avi");
        b.BuildAVI();
        frame = frame || !b.FailedFrames().empty();
        patch = patch || (b.FailedFrames().empty() && b.ReleaseReported());
        recovered = recovered || (n < MostWrites && b.messages.empty());
    }
    EXPECT_TRUE(frame);
    EXPECT_TRUE(recovered);
    EXPECT_TRUE(patch);
}

// A disk that fills up at a given offset, at every 512 bytes of the build's first part (the
// large frame alone is far larger): the build ends at the frame that did not fit, saying so once
// with the output's name and the reason, and the frames that fitted with their index room are
// in a complete file (there was no earlier one to keep).
class DiskFullAt : public FailingDisk, public ::testing::WithParamInterface<int> {};

TEST_P(DiskFullAt, EndsTheBuildOnceAndTheFramesThatFittedAreInACompleteFile) {
    AviTuning().WriteLimit = static_cast<uint64_t>(GetParam());
    try {
        build.BuildAVI();
        FAIL() << "the whole build fitted under " << GetParam() << " bytes";
    } catch (const EMovieWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write " + build.OutputFile + ": No space left on device");
    }
    EXPECT_TRUE(build.messages.empty()) << build.messages.front().Text;
    ASSERT_FALSE(build.progress.empty());
    std::set<int> failed; // the frame that did not fit, and those never read
    for (size_t i = build.progress.size() - 1; i < frames.size(); ++i) {
        failed.insert(static_cast<int>(i));
    }
    ExpectFramesBut(failed, false);
}

// Over an earlier file, a full disk leaves it as it was, and nothing beside it.
TEST_P(DiskFullAt, LeavesAnEarlierFileAsItWas) {
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteBytes(build.OutputFile, earlier);
    AviTuning().WriteLimit = static_cast<uint64_t>(GetParam());
    EXPECT_THROW(build.BuildAVI(), EMovieWriteError);
    EXPECT_EQ(ReadBytes(build.OutputFile), earlier);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        files += entry.path().extension() != ".bmp" ? 1 : 0;
    }
    EXPECT_EQ(files, 1u) << "a file was left beside the output";
}

INSTANTIATE_TEST_SUITE_P(Offsets, DiskFullAt, ::testing::Range(0, 8192, 512));

// ---- file-list saves ----

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names of every length a list holds, and bytes that are not UTF-8.
const std::vector<std::string> ListNames = {"/frames/a.bmp",         "",
                                            std::string(255, 'n'),   "/frames/caf\xE9.bmp",
                                            "relative \xFF\xFE.bmp", "C:\\B.BMP"};
constexpr size_t ListBlock = 16;

size_t ListWrites() {
    size_t bytes = 0;
    for (const std::string& name : ListNames) {
        bytes += name.size() + 2;
    }
    return (bytes + ListBlock - 1) / ListBlock;
}

class ListWriteFails : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { FileListWriterTuning() = TFileListWriterTuning{}; }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    TTempDir dir;
};

TEST_P(ListWriteFails, TheSaveFailsWithItsMessageAndTheEarlierFileStays) {
    const fs::path file = dir.File("list.lst");
    const std::string earlier = "/old/one.bmp\r\n/old/two.bmp\r\n";
    std::ofstream(file, std::ios::binary) << earlier;
    FileListWriterTuning().BlockSize = ListBlock;
    FileListWriterTuning().FailAtWrite = GetParam();
    const bool fails = static_cast<size_t>(GetParam()) <= ListWrites();
    try {
        SaveFileList(file.string(), ListNames);
        EXPECT_FALSE(fails) << "the save succeeded";
    } catch (const EStreamError& e) {
        EXPECT_TRUE(fails) << "write " << GetParam() << " does not exist";
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    std::string saved;
    for (const std::string& name : ListNames) {
        saved += name + "\r\n";
    }
    EXPECT_EQ(ReadAll(file), fails ? earlier : saved);
    EXPECT_EQ(Entries(), std::vector<std::string>{"list.lst"}) << "a temporary file stayed";
}

// Every write of the save, and the first write that does not exist (the save then succeeds).
INSTANTIATE_TEST_SUITE_P(EveryWrite, ListWriteFails,
                         ::testing::Range(1, static_cast<int>(ListWrites()) + 2));

} // namespace
