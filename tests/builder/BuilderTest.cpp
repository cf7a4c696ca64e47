/*
 * Runs uncompressed builds over small bitmaps written to a temporary folder and checks the AVI
 * that comes out. A test adds frames to the host's list of names, may set durations, calls
 * BuildAVI and then reads the output back through the RIFF walker, the demuxer or ExpectAviHolds.
 * The recording host keeps the texts and events the build reports, and its callback lets a test
 * step in while the build is running. The AVI tuning is shared by the whole process, so the
 * fixture resets it around each test and keeps the library initialised in between.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "common/Exceptions.h"
#include "support/AviCheck.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/RiffWalker.h"
#include "support/TestBuild.h"

namespace {

// A host that records what the build tells it.
class TRecordingBuilder : public TTestBuild {
public:
    // The text and the event are stored before onProgress runs, so a callback that looks at the
    // records finds its own frame already there. Frame counts from 1.
    void ShowProgress(const std::string& Text, int Frame, int Count) override {
        progress.push_back(Text);
        events.push_back("progress " + std::to_string(Frame) + "/" + std::to_string(Count));
        if (onProgress) {
            onProgress(Frame);
        }
    }
    void ShowMessage(const std::string& Text) override {
        messages.push_back(Text);
        events.push_back("message " + Text);
    }

    std::vector<std::string> progress;
    std::vector<std::string> messages;
    std::vector<std::string> events;
    // Runs inside BuildAVI, which is how tests change settings, ask for a stop or start a second
    // build in mid-run. When empty it is skipped.
    std::function<void(int)> onProgress;
};

// GoogleTest makes a new fixture object for each test, so folder, host and recorded messages start
// empty. The tuning does not belong to the object and has to be reset by hand.
class Builder : public ::testing::Test {
protected:
    void SetUp() override {
        // A test may lower a limit such as WriteLimit; assigning a default object here and again
        // in TearDown keeps that from reaching other tests.
        AviTuning() = TAviTuning{};
        AVIFileInit();
        build.OutputFile = dir.File("out.avi");
        build.FPS = 8;
    }
    void TearDown() override {
        AVIFileExit();
        AviTuning() = TAviTuning{};
    }
    // Writes a bitmap and adds it as the next frame; returns its bytes.
    std::vector<uint8_t> AddFrame(const TBmpShape& shape) {
        const std::vector<uint8_t> bmp = MakeBmp(shape);
        // The number in the name is the current length of the list, so names differ as long as the
        // list grows. After FileNames.clear() the numbering starts again at f0.bmp and overwrites
        // the earlier file.
        const std::string path = dir.File("f" + std::to_string(build.FileNames.size()) + ".bmp");
        WriteBytes(path, bmp);
        build.FileNames.push_back(path);
        return bmp;
    }
    // The default of 6 x 4 pixels is relied on below, where a test expects the stream's frame
    // rectangle to be 0, 0, 6, 4.
    static TBmpShape Shape(uint8_t seed, uint16_t bits = 24, int32_t w = 6, int32_t h = 4) {
        TBmpShape s;
        s.seed = seed;
        s.bitCount = bits;
        s.width = w;
        s.height = h;
        return s;
    }
    // The format block a file's first frame gives the stream.
    static std::vector<uint8_t> FormatOf(const std::vector<uint8_t>& bmp) {
        // Offset 28 is the low byte of biBitCount, which is enough because depths end at 32.
        const uint16_t bits = bmp[28];
        const uint32_t entries = bits <= 8 ? (1u << bits) : LE16At(bmp, 46);
        // The block starts after the 14-byte file header and holds the 40-byte info header plus 4
        // bytes per colour. An 8-bit bitmap has 256 colours, so it gives 40 + 1024 = 1064 bytes; a
        // 24-bit one without colours gives 40.
        std::vector<uint8_t> f(bmp.begin() + 14, bmp.begin() + 54 + 4 * entries);
        if (bits <= 8) {
            // Offset 32 within the block is biClrUsed. The stream format is expected to state the
            // full colour count even where the bitmap itself leaves the field at another value.
            SetLE32(f, 32, entries);
        }
        return f;
    }

    TTempDir dir;
    TRecordingBuilder build;
};

// ---- positions ----

struct PositionCase {
    std::vector<int32_t> durations;
    std::vector<int64_t> positions;
    int64_t length;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter by
// its durations instead of as raw bytes.
void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << "durations";
    for (int32_t d : c.durations) {
        *os << " " << d;
    }
}

class BuilderPositions : public Builder, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(BuilderPositions, EachFrameIsOneKeySampleAtTheSumOfTheDurationsBeforeIt) {
    const PositionCase c = GetParam();
    std::vector<TSample> samples;
    // The positions decide how many frames are made, so a case needs one position per frame.
    for (size_t i = 0; i < c.positions.size(); ++i) {
        samples.push_back({c.positions[i], PixelBlockOf(AddFrame(Shape(uint8_t(i + 1)))), true});
    }
    build.durations = c.durations;
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty());
    ExpectAviHolds(build.OutputFile, samples, c.length);
    // These three hold after a finished build: the count remains readable, while the last bitmap
    // has been let go and the host no longer counts as building.
    EXPECT_EQ(build.FrameCount, static_cast<int16_t>(c.positions.size()));
    EXPECT_EQ(build.DIB(), nullptr);
    EXPECT_FALSE(build.Building());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderPositions,
    // The stream lasts the sum of the durations, the last frame's included: 1, 3, 2 give 6
    // samples, 0.75 s at 8 fps.
    ::testing::Values(PositionCase{{1, 3, 2}, {0, 1, 4}, 6},
                      PositionCase{{1, 1, 1, 1}, {0, 1, 2, 3}, 4},
                      PositionCase{{1000}, {0}, 1000}, // one frame, held for its duration
                      PositionCase{{1}, {0}, 1},
                      PositionCase{{1000000, 1000000, 1}, {0, 1000000, 2000000}, 2000001}));

TEST_F(Builder, TheStreamTakesItsHeaderAndFormatFromTheFirstFrame) {
    // Both frames have the same size and depth but different seeds, so a format taken from the
    // second one would show up as different bytes wherever their colour tables differ.
    const std::vector<uint8_t> first = AddFrame(Shape(1, 8, 5, 3));
    AddFrame(Shape(2, 8, 5, 3));
    build.durations = {1, 3};
    build.BuildAVI();
    const TRiffWalker w(build.OutputFile);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_EQ(w.StreamFormat(), FormatOf(first));
    // The walker returns one value per header field, with the 16-bit priority and language widened
    // to a value each. That puts dwScale at 6, dwRate at 7, dwLength at 9 and the four sides of
    // rcFrame at 13 to 16.
    const std::vector<uint32_t> strh = w.StreamHeader();
    ASSERT_EQ(strh.size(), 17u);
    EXPECT_EQ(strh[0], streamtypeVIDEO);
    EXPECT_EQ(strh[1], 0u);      // fccHandler
    EXPECT_EQ(strh[2], 0x2710u); // dwFlags as the builder sets them
    EXPECT_EQ(strh[6], 1u);      // dwScale
    EXPECT_EQ(strh[7], 8u);      // dwRate = FPS
    EXPECT_EQ(strh[9], 4u);      // dwLength: the sum of the durations
    // The order is left, top, right, bottom, so a 5 x 3 frame at the origin reads 0, 0, 5, 3.
    const std::vector<uint32_t> frame(strh.begin() + 13, strh.end());
    EXPECT_EQ(frame, (std::vector<uint32_t>{0, 0, 5, 3}));
    const TDemuxed d = Demux(build.OutputFile);
    EXPECT_EQ(d.timeBaseNum, 1);
    EXPECT_EQ(d.timeBaseDen, 8);
}

TEST_F(Builder, FramesOfAnotherSizeOrDepthAreFittedIntoTheFirstFormat) {
    // Written unchanged, they would be garbage under the first frame's format.
    const std::vector<uint8_t> first = AddFrame(Shape(1, 24, 4, 3));
    AddFrame(Shape(2, 8, 17, 9));
    AddFrame(Shape(3, 32, 2, 2));
    const std::vector<uint8_t> same = AddFrame(Shape(4, 24, 4, 3));
    // No durations are set, and a frame without one lasts a single sample, so four names give four
    // chunks in a row.
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty());
    const TRiffWalker w(build.OutputFile);
    EXPECT_EQ(w.StreamFormat(), FormatOf(first));
    const std::vector<TRiffChunk> chunks = w.MoviChunks();
    ASSERT_EQ(chunks.size(), 4u);
    for (const TRiffChunk& chunk : chunks) {
        // A 24-bit row of 4 pixels takes 12 bytes, so every chunk must have 3 x 12 = 36 bytes. The
        // 17 x 9 frame stored as it was would have 9 rows of 20 bytes, 180 in all.
        EXPECT_EQ(chunk.size, PixelBlockOf(first).size());
    }
    const TDemuxed d = Demux(build.OutputFile);
    ASSERT_EQ(d.packets.size(), 4u);
    EXPECT_EQ(d.packets[0].data, PixelBlockOf(first));
    EXPECT_EQ(d.packets[3].data, PixelBlockOf(same)) << "a frame that matches stays as it is";
}

// The width of 9 used with these depths leaves rows that need padding to 4 bytes: 9 bytes become
// 12 at 8 bits, and 27 become 28 at 24 bits. A build that dropped or recomputed the padding would
// change the samples.
class BuilderDepths : public Builder, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(BuilderDepths, SamplesAreEachBitmapsPixelBlock) {
    const std::vector<uint8_t> a = AddFrame(Shape(1, GetParam(), 9, 5));
    const std::vector<uint8_t> b = AddFrame(Shape(2, GetParam(), 9, 5));
    build.durations = {2, 1};
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty());
    EXPECT_EQ(TRiffWalker(build.OutputFile).StreamFormat(), FormatOf(a));
    ExpectAviHolds(build.OutputFile, {{0, PixelBlockOf(a), true}, {2, PixelBlockOf(b), true}}, 3);
}

INSTANTIATE_TEST_SUITE_P(Depths, BuilderDepths, ::testing::Values(1, 4, 8, 16, 24, 32));

TEST_F(Builder, LargeFramesAreWrittenFromViewsOfTheirFilesByteForByte) {
    // A frame holds 400 x 300 x 3 = 360000 bytes of pixels, far more than the other tests use.
    const std::vector<uint8_t> a = AddFrame(Shape(1, 24, 400, 300));
    const std::vector<uint8_t> b = AddFrame(Shape(2, 24, 400, 300));
    const std::vector<uint8_t> c = AddFrame(Shape(3, 24, 400, 300));
    // The list is one short on purpose: the third frame falls back to a duration of 1, so the
    // stream is 3 + 1 + 1 = 5 samples long.
    build.durations = {3, 1};
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty());
    ExpectAviHolds(
        build.OutputFile,
        {{0, PixelBlockOf(a), true}, {3, PixelBlockOf(b), true}, {4, PixelBlockOf(c), true}}, 5);
}

// ---- progress and durations ----

TEST_F(Builder, ProgressCountsFromOneToTheNumberOfNames) {
    for (int i = 0; i < 12; ++i) {
        AddFrame(Shape(uint8_t(i)));
    }
    build.BuildAVI();
    ASSERT_EQ(build.progress.size(), 12u);
    EXPECT_EQ(build.progress.front(), "Working On 1 of 12");
    EXPECT_EQ(build.progress[6], "Working On 7 of 12");
    EXPECT_EQ(build.progress.back(), "Working On 12 of 12");
}

TEST_F(Builder, AListPastSixteenBitsIsBuiltWhole) {
    // The batch builder's lists are not bound by the window's: 40000 frames (one small file
    // named again and again), every one a sample.
    AddFrame(Shape(3));
    // The new entries are copies of the first name, so a single file on disk serves all 40000
    // frames.
    build.FileNames.resize(40000, build.FileNames.front());
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty());
    // The count lies above 32767, the largest signed 16-bit value, so a counter of that width
    // would show here.
    EXPECT_EQ(build.FrameCount, 40000);
    ASSERT_EQ(build.progress.size(), 40000u);
    EXPECT_EQ(build.progress.back(), "Working On 40000 of 40000");
    const TDemuxed movie = Demux(build.OutputFile);
    EXPECT_EQ(movie.error, "");
    ASSERT_EQ(movie.packets.size(), 40000u);
    EXPECT_EQ(movie.packets.back().pts, 39999);
}

TEST_F(Builder, TakesTheDurationsAsTheyStoodWhenTheBuildStarted) {
    std::vector<TSample> samples;
    for (int i = 0; i < 4; ++i) {
        // The position 0 is a placeholder; the real ones are filled in after the build, from the
        // durations as they were at its start.
        samples.push_back({0, PixelBlockOf(AddFrame(Shape(uint8_t(i)))), true});
    }
    build.durations = {1, 2, 1, 1};
    build.onProgress = [&](int frame) {
        if (frame == 2) {
            build.durations[1] = 50; // the build has its own copy
            build.durations[2] = 5;
        }
    };
    build.BuildAVI();
    // From 1, 2, 1, 1 the frames start at 0, 1, 3 and 4 and the stream ends at 5. Had the build
    // read the changed list, the third frame would start at 1 + 50 = 51.
    samples[1].pos = 1;
    samples[2].pos = 3;
    samples[3].pos = 4;
    ExpectAviHolds(build.OutputFile, samples, 5);
    const std::vector<std::string> want = {"progress 1/4", "progress 2/4", "progress 3/4",
                                           "progress 4/4"};
    EXPECT_EQ(build.events, want);
}

TEST_F(Builder, DurationsBelowOneMakeTheNextWriteFailAndTheBuildGoesOn) {
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(AddFrame(Shape(uint8_t(i))));
    }
    // Positions 0, 1, 1 (taken), -4 (before the start), 6.
    build.durations = {1, 0, -5, 10, 1};
    build.BuildAVI();
    // The third and fourth frames are refused, yet their durations still count towards the sum.
    // That is why the fifth lands at 1 + 0 - 5 + 10 = 6 and the stream ends at 7.
    EXPECT_EQ(build.messages,
              (std::vector<std::string>{"Error writing Image.", "Error writing Image."}));
    ExpectAviHolds(build.OutputFile,
                   {{0, PixelBlockOf(frames[0]), true},
                    {1, PixelBlockOf(frames[1]), true},
                    {6, PixelBlockOf(frames[4]), true}},
                   7);
}

TEST_F(Builder, PositionsBeyondWhatAviCanAddressAreRefusedWithoutWrapping) {
    AviTuning().WriteLimit = 10 << 20; // the gap to 2^31 could never be stored here
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 4; ++i) {
        frames.push_back(AddFrame(Shape(uint8_t(i))));
    }
    // 0, 2^31-1, 2^32-2, 2^32+1: in 32 bits the last would wrap round to 1.
    build.durations = {INT32_MAX, INT32_MAX, 3, 1};
    build.BuildAVI();
    EXPECT_EQ(build.messages, std::vector<std::string>(4, "Error writing Image."))
        << "three refused frames, then completing the file reports the refused write";
    const TRiffWalker w(build.OutputFile);
    ASSERT_TRUE(w.Ok()) << w.errors;
    // Index 9 is dwLength. The first frame's duration of 2^31-1 cannot be kept either, so the
    // stream ends right after its single sample.
    EXPECT_EQ(w.StreamHeader().at(9), 1u);
    ExpectAviHolds(build.OutputFile, {{0, PixelBlockOf(frames[0]), true}}, 1);
}

TEST_F(Builder, AFrameRateBelowOneBuildsAtOne) {
    for (int32_t fps : {0, -7}) {
        AddFrame(Shape(1));
        build.FPS = fps;
        build.BuildAVI();
        EXPECT_EQ(TRiffWalker(build.OutputFile).StreamHeader().at(7), 1u);
        // Emptying the list makes the second round a one-frame build again, under the same bitmap
        // name and the same output name.
        build.FileNames.clear();
    }
}

// ---- failures ----

TEST_F(Builder, AnInvalidBitmapIsReportedAndLeavesAnEmptySampleAtItsPosition) {
    const std::vector<uint8_t> a = AddFrame(Shape(1));
    TBmpShape bad = Shape(2);
    // A Windows bitmap must have exactly one plane, so any other value makes the reader reject the
    // file while its size and pixels stay plausible.
    bad.planes = 3;
    AddFrame(bad);
    const std::vector<uint8_t> c = AddFrame(Shape(3));
    build.durations = {2, 3, 1};
    build.BuildAVI();
    EXPECT_EQ(build.messages, std::vector<std::string>{"Invalid Windows Bitmap"});
    // The rejected frame keeps its duration of 3: positions are 0, 2 and 5, and the length is 6.
    // Leaving the sample out would let the good frame behind it move forward.
    ExpectAviHolds(build.OutputFile,
                   {{0, PixelBlockOf(a), true}, {2, {}, true}, {5, PixelBlockOf(c), true}}, 6);
}

TEST_F(Builder, AMissingFileEndsTheBuildAfterCompletingTheFile) {
    const std::vector<uint8_t> a = AddFrame(Shape(1));
    const std::vector<uint8_t> b = AddFrame(Shape(2));
    const std::string missing = dir.File("missing.bmp");
    build.FileNames.push_back(missing);
    // This frame is readable but stands behind the missing one, so it shows that the build stops
    // there instead of skipping a name.
    AddFrame(Shape(4));
    build.durations = {1, 3, 1, 1};
    try {
        build.BuildAVI();
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
    EXPECT_TRUE(build.messages.empty());
    // Progress is reported after a frame's file has been opened, so the missing third one adds no
    // entry.
    EXPECT_EQ(build.progress.size(), 2u);
    EXPECT_EQ(build.DIB(), nullptr);
    EXPECT_FALSE(build.Building());
    // The last frame written keeps its hold.
    ExpectAviHolds(build.OutputFile, {{0, PixelBlockOf(a), true}, {1, PixelBlockOf(b), true}}, 4);
}

TEST_F(Builder, AMissingFirstFileEndsTheBuildBeforeAnyFile) {
    build.FileNames.push_back(dir.File("missing.bmp"));
    EXPECT_THROW(build.BuildAVI(), EFOpenError);
    EXPECT_TRUE(build.progress.empty());
    EXPECT_EQ(build.DIB(), nullptr);
    struct stat st;
    // A result other than 0 from stat means that there is no such file: the first frame has to be
    // read before the output is created.
    EXPECT_NE(::stat(build.OutputFile.c_str(), &st), 0) << "no movie without a format";
}

TEST_F(Builder, AnOutputThatCannotBeCreatedFailsEveryCallWithItsMessage) {
    for (int i = 0; i < 3; ++i) {
        AddFrame(Shape(uint8_t(i)));
    }
    build.OutputFile = dir.File("no/such/folder/out.avi");
    build.BuildAVI();
    // Creating the stream and setting its format fail once each, then every one of the three
    // frames fails. The build still goes through the whole list, as the three progress entries
    // confirm.
    const std::vector<std::string> want = {"AVIFileCreateStream", "AVIFileSetFormat",
                                           "Error writing Image.", "Error writing Image.",
                                           "Error writing Image."};
    EXPECT_EQ(build.messages, want);
    EXPECT_EQ(build.progress.size(), 3u);
    EXPECT_EQ(build.DIB(), nullptr);
}

TEST_F(Builder, AFullDiskEndsTheBuildWithOneMessageNamingTheOutputAndTheReason) {
    struct stat st;
    // On Linux this device accepts being opened, and writes to it fail with "No space left on
    // device". Where it does not exist the test is skipped.
    if (::stat("/dev/full", &st) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    for (int i = 0; i < 3; ++i) {
        AddFrame(Shape(uint8_t(i)));
    }
    build.OutputFile = "/dev/full";
    try {
        build.BuildAVI();
        FAIL() << "the build went on";
    } catch (const EMovieWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write /dev/full: No space left on device");
    }
    // GoogleTest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    EXPECT_EQ(build.progress.size(), 1u) << "the frames after the first were still read";
    EXPECT_FALSE(build.Building());
    EXPECT_EQ(build.DIB(), nullptr);
}

TEST_F(Builder, AFirstFrameThatIsNotABitmapGivesTheFormatToTheNext) {
    // An empty stream format would leave a file no player opens.
    TBmpShape bad = Shape(1);
    bad.planes = 0;
    AddFrame(bad);
    const std::vector<uint8_t> b = AddFrame(Shape(2));
    build.BuildAVI();
    const std::vector<std::string> want = {"Invalid Windows Bitmap",
                                           "The movie takes its format from " + build.FileNames[1] +
                                               ", the first frame that can be read"};
    EXPECT_EQ(build.messages, want);
    const TRiffWalker w(build.OutputFile);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_EQ(w.StreamFormat(), FormatOf(b));
    const std::vector<uint32_t> strh = w.StreamHeader();
    // The rectangle comes from the second frame too, since the first has no usable size; 6 x 4 is
    // the default of Shape.
    EXPECT_EQ(std::vector<uint32_t>(strh.begin() + 13, strh.end()),
              (std::vector<uint32_t>{0, 0, 6, 4}));
    ExpectAviHolds(build.OutputFile, {{0, {}, true}, {1, PixelBlockOf(b), true}}, 2);
}

TEST_F(Builder, AnEmptyListIsRefusedBeforeAnythingIsCreated) {
    // There is no first frame to take a format from, so the build throws before it touches the
    // output.
    EXPECT_THROW(build.BuildAVI(), EListError);
    struct stat st;
    EXPECT_NE(::stat(build.OutputFile.c_str(), &st), 0);
}

// ---- stopping and re-entry ----

TEST_F(Builder, AStopRequestEndsTheBuildAfterTheCurrentFrame) {
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(AddFrame(Shape(uint8_t(i))));
    }
    build.onProgress = [&](int frame) {
        if (frame == 2) {
            // The request arrives during the second frame's progress call. That frame is still
            // written, so the movie has two samples and the other three names are not read.
            build.RequestStop();
        }
    };
    build.BuildAVI();
    EXPECT_EQ(build.progress.size(), 2u);
    ExpectAviHolds(build.OutputFile,
                   {{0, PixelBlockOf(frames[0]), true}, {1, PixelBlockOf(frames[1]), true}}, 2);
    // The next build starts afresh.
    build.onProgress = nullptr;
    build.progress.clear();
    build.BuildAVI();
    // All five frames come through, so the earlier request does not carry over into a new build.
    EXPECT_EQ(build.progress.size(), 5u);
}

TEST_F(Builder, ABuildAskedForWhileOneRunsDoesNothing) {
    const std::vector<uint8_t> a = AddFrame(Shape(1));
    const std::vector<uint8_t> b = AddFrame(Shape(2));
    int nested = 0;
    build.onProgress = [&](int) {
        EXPECT_TRUE(build.Building());
        build.OutputFile = dir.File("other.avi"); // what the window shows changes nothing
        build.FileNames.clear();
        // The call returns at once. If it started a build, it would call back into this same
        // function.
        build.BuildAVI();
        ++nested;
    };
    build.BuildAVI();
    // One callback per frame of the outer build. It still has both frames and the old output name
    // although the callback emptied the list, so it works from what it took at the start.
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(build.progress.size(), 2u);
    ExpectAviHolds(dir.File("out.avi"), {{0, PixelBlockOf(a), true}, {1, PixelBlockOf(b), true}},
                   2);
    struct stat st;
    EXPECT_NE(::stat(dir.File("other.avi").c_str(), &st), 0);
}

// ---- the corpus ----

TEST_F(Builder, EveryCorpusFileBuildsWithoutCrashing) {
    const std::vector<std::string> files = BmpSuiteFiles();
    if (files.empty()) {
        FAIL() << "BMP corpus not found under " << FW_TESTDATA;
    }
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        // Each file is tried both as the frame that gives the format and as a later one, with the
        // corpus's first file in between.
        build.FileNames = {f, files.front(), f};
        build.messages.clear();
        build.BuildAVI();
        const TRiffWalker w(build.OutputFile);
        EXPECT_TRUE(w.Ok()) << w.errors;
        // The messages are not checked here. A frame that is rejected still takes its place, so
        // the length is 3 whatever the reader makes of the file.
        EXPECT_EQ(w.StreamHeader().at(9), 3u);
    }
}

} // namespace
