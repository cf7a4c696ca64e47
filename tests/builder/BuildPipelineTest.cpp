// Compressed builds on worker threads against the same builds frame by frame (--jobs 1): the
// same file byte for byte and the same progress and messages in the same order, plainly and
// when a frame fails to read, has no pixels, is refused its position or meets a full disk; and
// the frames one by one against the compressed stream fed by the AVI calls themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "builder/BuildHost.h"
#include "builder/BuildPipeline.h"
#include "builder/Dib.h"
#include "builder/WriteThread.h"
#include "common/Exceptions.h"
#include "compress/AviCompress.h"
#include "compress/CompressedStream.h"
#include "compress/Compressors.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/Movie.h"

namespace {

constexpr int Frames = 40;
constexpr int Workers = 6;

struct TRun {
    std::vector<uint8_t> bytes;
    std::vector<std::string> events;
    std::string error; // the text of what the build raised
};

class PipelineBuild : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        AviTuning() = TAviTuning{};
        AviTuning().SuperIndexEntries = 64; // headers that do not follow the disk's free space
        AVIFileInit();
        for (int i = 0; i < Frames; ++i) {
            names.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
            WriteBytes(names.back(), BmpOf(MakePicture(48, 32, i)));
        }
        handler = mmioStringToFOURCC(GetParam(), 0);
        if (FindCompressor(handler) == nullptr) {
            GTEST_SKIP() << GetParam() << ": its encoder is not in this libavcodec";
        }
    }
    void TearDown() override {
        AVIFileExit();
        AviTuning() = TAviTuning{};
    }

    TRun Run(int jobs, bool keepThreadFree = false) {
        TCompressHost host;
        host.keepThreadFree = keepThreadFree;
        host.FileNames = names;
        host.OutputFile = dir.File("out.avi");
        host.FPS = 8;
        host.Jobs = jobs;
        host.durations = durations;
        host.Confirm(handler);
        TRun run;
        try {
            host.BuildAVICompressed();
        } catch (const Exception& e) {
            run.error = e.Message();
        }
        run.bytes = ReadBytes(host.OutputFile);
        run.events = host.events;
        std::remove(host.OutputFile.c_str());
        return run;
    }

    // Builds one by one, on workers, and on workers with the writes on a thread of the
    // build's own (as in the window); all must agree in every respect.
    TRun ExpectSameBuilds() {
        const TRun one = Run(1);
        for (const bool keepThreadFree : {false, true}) {
            SCOPED_TRACE(keepThreadFree ? "written on the write thread" : "written by the build");
            const TRun many = Run(Workers, keepThreadFree);
            EXPECT_EQ(many.events, one.events);
            EXPECT_EQ(many.error, one.error);
            EXPECT_EQ(many.bytes.size(), one.bytes.size());
            EXPECT_TRUE(many.bytes == one.bytes) << "the files differ";
        }
        return one;
    }

    int Count(const TRun& run, const std::string& event) const {
        int n = 0;
        for (const std::string& e : run.events) {
            n += e == event ? 1 : 0;
        }
        return n;
    }

    TTempDir dir;
    std::vector<std::string> names;
    std::vector<int32_t> durations = std::vector<int32_t>(Frames, 1);
    FOURCC handler = 0;
};

TEST_P(PipelineBuild, GivesTheFileAndReportsOfTheBuildFrameByFrame) {
    durations[5] = 3;
    durations[30] = 1000;
    const TRun run = ExpectSameBuilds();
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(Count(run, "progress 40"), 1);
    WriteBytes(dir.File("check.avi"), run.bytes);
    const TDemuxed check = Demux(dir.File("check.avi"));
    EXPECT_EQ(check.error, "");
    int frames = 0;
    for (const TDemuxPacket& p : check.packets) {
        frames += p.data.empty() ? 0 : 1;
    }
    EXPECT_EQ(frames, Frames);
}

TEST_P(PipelineBuild, EndsAtAFrameThatFailsToReadAsTheBuildFrameByFrame) {
    std::remove(names[23].c_str());
    const TRun run = ExpectSameBuilds();
    EXPECT_EQ(run.error, "Cannot open file " + names[23]);
    EXPECT_EQ(Count(run, "progress 23"), 1);
    EXPECT_EQ(Count(run, "progress 24"), 0);
    WriteBytes(dir.File("check.avi"), run.bytes);
    const TDemuxed check = Demux(dir.File("check.avi"));
    EXPECT_EQ(check.error, "");
    ASSERT_FALSE(check.packets.empty());
    EXPECT_EQ(check.packets.back().pts, 22) << "the file ends with the last frame read";
}

TEST_P(PipelineBuild, ReportsARefusedWriteForItsOwnFrameAsTheBuildFrameByFrame) {
    durations[16] = 0; // frame 17 comes at frame 16's position, which is taken
    const TRun run = ExpectSameBuilds();
    EXPECT_EQ(Count(run, "message Unable to Write Image File " + names[17]), 1);
    EXPECT_EQ(run.events.size(), 1u + Frames + 1u) << "dialog, progress, one message";
}

TEST_P(PipelineBuild, KeepsTheImageBeforeAFrameWithoutPixelsAsTheBuildFrameByFrame) {
    std::vector<uint8_t> bad = BmpOf(MakePicture(48, 32, 10));
    SetLE16(bad, 26, 2); // planes: the reader keeps no pixels
    WriteBytes(names[10], bad);
    const TRun run = ExpectSameBuilds();
    EXPECT_EQ(Count(run, "message Invalid Windows Bitmap"), 1);
}

TEST_P(PipelineBuild, FitsFramesOfAnotherSizeAsTheBuildFrameByFrame) {
    WriteBytes(names[12], BmpOf(MakePicture(20, 30, 12)));
    WriteBytes(names[13], BmpOf(MakePicture(96, 16, 13)));
    const TRun run = ExpectSameBuilds();
    int notes = 0;
    for (const std::string& e : run.events) {
        notes += e.rfind("note ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(notes, 2);
}

TEST_P(PipelineBuild, MeetsAFullDiskAsTheBuildFrameByFrame) {
    const size_t whole = Run(1).bytes.size();
    AviTuning().WriteLimit = whole * 45 / 100;
    const TRun run = ExpectSameBuilds();
    // The build ends there, saying so once.
    EXPECT_EQ(run.error, "Cannot write " + dir.File("out.avi") + ": No space left on device");
    EXPECT_LT(run.events.size(), 1u + Frames);
    for (const std::string& e : run.events) {
        EXPECT_EQ(e.rfind("message ", 0), std::string::npos) << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, PipelineBuild,
                         ::testing::Values("MSVC", "MJPG", "HFYU", "MPNG", "ULRG", "FFV1"));

// ---- frame by frame, written on the write thread ----

// Encoders that are not split (Cinepak) and uncompressed frames go frame by frame; with the
// writes on the build's write thread they give the same file and the same reports.
class WriteThreadRoad : public PipelineBuild {
protected:
    // sameReports false: the compressed stream's encoder thread may hand a packet on during a
    // later frame's write, so which frame a failed write names depends on its timing.
    void ExpectSameWithWriteThread(bool sameReports = true) {
        const TRun here = Run(1);
        const TRun there = Run(1, true);
        if (sameReports) {
            EXPECT_EQ(there.events, here.events);
        }
        EXPECT_EQ(Count(there, "called on another thread"), 0);
        EXPECT_EQ(there.error, here.error);
        EXPECT_TRUE(there.bytes == here.bytes) << "the files differ";
    }
};

TEST_P(WriteThreadRoad, ReportsARefusedWriteAndAFrameThatFailsToRead) {
    durations[16] = 0;
    std::remove(names[23].c_str());
    ExpectSameWithWriteThread();
}

TEST_P(WriteThreadRoad, MeetsAFullDisk) {
    AviTuning().WriteLimit = Run(1).bytes.size() * 45 / 100;
    ExpectSameWithWriteThread(std::string(GetParam()) == "DIB ");
}

INSTANTIATE_TEST_SUITE_P(FrameByFrame, WriteThreadRoad, ::testing::Values("cvid", "DIB "));

// Bytes the calling thread has taken through read system calls so far, or -1 where the system
// does not say.
int64_t BytesReadByThisThread() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

// The uncompressed build, as the window runs it: the frames are read off the window's thread,
// which only shows progress and messages, and the file and the reports are those of the build
// that reads them itself.
TEST(UncompressedBuild, ReadsNoFrameOnTheThreadItKeepsFree) {
    if (BytesReadByThisThread() < 0) {
        GTEST_SKIP() << "the system does not count a thread's reads";
    }
    TTempDir dir;
    std::vector<std::string> names;
    size_t frameBytes = 0;
    for (int i = 0; i < 12; ++i) {
        names.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
        const std::vector<uint8_t> bmp = BmpOf(MakePicture(64, 48, i));
        frameBytes += bmp.size();
        WriteBytes(names.back(), bmp);
    }
    WriteBytes(names[0], {'B', 'M'}); // the format comes from the second frame
    std::remove(names[9].c_str());    // and the build ends at the tenth
    const auto run = [&](bool keepThreadFree, int64_t& readHere) {
        AVIFileInit();
        TCompressHost host;
        host.keepThreadFree = keepThreadFree;
        host.Jobs = 1; // no workers but the one a free thread needs
        host.FileNames = names;
        host.OutputFile = dir.File(keepThreadFree ? "free.avi" : "here.avi");
        host.FPS = 8;
        host.durations = std::vector<int32_t>(names.size(), 2);
        const int64_t before = BytesReadByThisThread();
        std::string error;
        try {
            host.BuildAVI();
        } catch (const Exception& e) {
            error = e.Message();
        }
        readHere = BytesReadByThisThread() - before;
        AVIFileExit();
        host.events.push_back("error " + error);
        return std::make_pair(host.events, ReadBytes(host.OutputFile));
    };
    int64_t readHere = 0;
    int64_t readFree = 0;
    const auto here = run(false, readHere);
    const auto free = run(true, readFree);
    EXPECT_EQ(free.first, here.first);
    EXPECT_EQ(WhereTheyDiffer(free.second, here.second), "") << "the files differ";
    EXPECT_EQ(here.first.back(), "error Cannot open file " + names[9]);
    EXPECT_GE(readHere, static_cast<int64_t>(frameBytes / 2)) << "the build read its frames";
    EXPECT_LT(readFree, static_cast<int64_t>(frameBytes / 12)) << "the frames were read here";
}

TEST(WriteThread, RunsEachWriteOnItsThreadWhileTheCallerAnswersItsMessageLoop) {
    TWriteThread writer;
    std::atomic<bool> answered{false};
    std::thread::id ranOn;
    // The write ends only once the caller's idle call has run: Run must call it meanwhile.
    writer.Run(
        [&] {
            ranOn = std::this_thread::get_id();
            while (!answered) {
                std::this_thread::yield();
            }
        },
        [&] { answered = true; });
    EXPECT_NE(ranOn, std::this_thread::get_id());
    int order = 0;
    for (int i = 0; i < 100; ++i) { // one after the other, each ended before Run returns
        writer.Run([&] { EXPECT_EQ(order++, i); }, {});
    }
    EXPECT_EQ(order, 100);
    EXPECT_THROW(writer.Run([] { throw EOutOfResources("Out of memory"); }, {}), EOutOfResources);
    bool after = false;
    writer.Run([&] { after = true; }, {});
    EXPECT_TRUE(after) << "a write after one that raised still runs";
}

class TRecordedSink : public TMessageSink {
public:
    void ShowMessage(const std::string& text) override { shown.push_back("message " + text); }
    void ShowNote(const std::string& text) override { shown.push_back("note " + text); }
    std::vector<std::string> shown;
};

TEST(WriteMessages, KeepsWhatAWriteSaysUntilFlushedInItsOrder) {
    TRecordedSink host;
    TWriteMessages messages(host);
    messages.ShowMessage("before");
    messages.Keep();
    messages.ShowMessage("a");
    messages.ShowNote("b");
    EXPECT_EQ(host.shown, std::vector<std::string>{"message before"});
    messages.Flush();
    messages.ShowMessage("after");
    EXPECT_EQ(host.shown,
              (std::vector<std::string>{"message before", "message a", "note b", "message after"}));
}

// ---- frame by frame, each frame read while the one before is written ----

class ReadAheadRoad : public PipelineBuild {
protected:
    // The events from "progress first" to "progress last", both included.
    static std::vector<std::string> Between(const TRun& run, int first, int last) {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string& e : run.events) {
            in = in || e == "progress " + std::to_string(first);
            if (in) {
                out.push_back(e);
            }
            if (e == "progress " + std::to_string(last)) {
                break;
            }
        }
        return out;
    }
};

TEST_P(ReadAheadRoad, ShowsEachFramesReportsAtItsOwnTurnAndEndsAtAFrameThatFailsToRead) {
    std::vector<uint8_t> bad = BmpOf(MakePicture(48, 32, 10));
    SetLE16(bad, 26, 2); // planes: the reader keeps no pixels
    WriteBytes(names[10], bad);
    WriteBytes(names[12], BmpOf(MakePicture(20, 30, 12)));
    std::remove(names[23].c_str());
    for (const bool keepThreadFree : {false, true}) {
        SCOPED_TRACE(keepThreadFree ? "written on the write thread" : "written by the build");
        const TRun run = Run(1, keepThreadFree);
        // The reader's message before the frame's progress, the fitting note after it.
        EXPECT_EQ(Between(run, 10, 11),
                  (std::vector<std::string>{"progress 10", "message Invalid Windows Bitmap",
                                            "progress 11"}));
        const std::vector<std::string> fitted = Between(run, 13, 14);
        ASSERT_EQ(fitted.size(), 3u);
        EXPECT_EQ(fitted[1].rfind("note " + names[12], 0), 0u) << fitted[1];
        EXPECT_EQ(run.error, "Cannot open file " + names[23]);
        EXPECT_EQ(Count(run, "progress 23"), 1);
        EXPECT_EQ(Count(run, "progress 24"), 0) << "frame 24 was read ahead, never shown";
        EXPECT_EQ(Count(run, "called on another thread"), 0);
        WriteBytes(dir.File("check.avi"), run.bytes);
        const TDemuxed check = Demux(dir.File("check.avi"));
        EXPECT_EQ(check.error, "");
        ASSERT_FALSE(check.packets.empty());
        EXPECT_EQ(check.packets.back().pts, 22) << "the file ends with the last frame read";
    }
}

TEST_P(ReadAheadRoad, StopsAfterTheCurrentFrameThoughTheNextWasReadAhead) {
    TCompressHost host;
    host.FileNames = names;
    host.OutputFile = dir.File("stop.avi");
    host.FPS = 8;
    host.durations = durations;
    host.Confirm(handler);
    host.onProgress = [&](int frame) {
        if (frame == 5) {
            host.RequestStop();
        }
    };
    host.BuildAVICompressed();
    EXPECT_EQ(host.events.back(), "progress 5");
    const TDemuxed check = Demux(host.OutputFile);
    EXPECT_EQ(check.error, "");
    ASSERT_FALSE(check.packets.empty());
    EXPECT_EQ(check.packets.back().pts, 4);
}

INSTANTIATE_TEST_SUITE_P(FrameByFrame, ReadAheadRoad, ::testing::Values("cvid"));

// Each frame made into the encoder's picture on the reading thread, its rows read where they
// lie: the packets of the compressed stream fed the blocks by the AVI calls.
class ReadAheadAgainstStream : public PipelineBuild {};

TEST_P(ReadAheadAgainstStream, GivesThePacketsOfTheStreamFedTheBlocks) {
    durations[3] = 2;
    durations[9] = 3;
    const std::string reference = dir.File("stream.avi");
    StreamBuild(reference, handler, names, durations);
    const TDemuxed want = Demux(reference);
    ASSERT_EQ(want.error, "");
    for (const bool keepThreadFree : {false, true}) {
        SCOPED_TRACE(keepThreadFree ? "written on the write thread" : "written by the build");
        const TRun run = Run(1, keepThreadFree);
        EXPECT_EQ(run.error, "");
        WriteBytes(dir.File("road.avi"), run.bytes);
        ExpectSamePackets(Demux(dir.File("road.avi")), want);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameByFrame, ReadAheadAgainstStream, ::testing::Values("cvid", "H264"));

// ---- against the compressed stream ----

class PipelineAgainstStream : public PipelineBuild {};

TEST_P(PipelineAgainstStream, WhenFramesMissTheEncoder) {
    // A frame without pixels and a refused position both move the key frames that follow.
    std::vector<uint8_t> bad = BmpOf(MakePicture(48, 32, 10));
    SetLE16(bad, 26, 2);
    WriteBytes(names[10], bad);
    durations[16] = 0;
    const std::string reference = dir.File("reference.avi");
    StreamBuild(reference, handler, names, durations);
    const TRun run = Run(Workers);
    WriteBytes(dir.File("check.avi"), run.bytes);
    const TDemuxed want = Demux(reference);
    const TDemuxed got = Demux(dir.File("check.avi"));
    ASSERT_EQ(want.error, "");
    ASSERT_EQ(got.error, "");
    ExpectSamePackets(got, want);
}

INSTANTIATE_TEST_SUITE_P(KeyFrameGroups, PipelineAgainstStream, ::testing::Values("MSVC", "FFV1"));

// ---- the pipeline itself ----

class PipelineHolding : public PipelineBuild {
protected:
    TEncoding Encoding() const {
        TEncoding encoding;
        encoding.Compressor = FindCompressor(handler);
        AVICOMPRESSOPTIONS options = Presets();
        options.fccHandler = handler;
        encoding.Settings = CompressSettings(options);
        encoding.TimeBase = {1, 8};
        encoding.Width = 48;
        encoding.Height = 32;
        const std::vector<uint8_t> file = BmpOf(MakePicture(48, 32, 0));
        encoding.Format.assign(file.begin() + 14, file.begin() + 14 + 40);
        return encoding;
    }
    static std::vector<TPipelineFrame> All(TBuildPipeline& pipeline) {
        std::vector<TPipelineFrame> frames;
        for (int i = 0; i < Frames; ++i) {
            frames.push_back(pipeline.Next({}));
        }
        return frames;
    }
};

TEST_P(PipelineHolding, GivesEveryFrameInOrderWhenNoPacketMayWait) {
    // With no room for packets made ahead, only the group the build waits for goes on: the
    // frames still come, in order, with the packets of the build without workers.
    const TEncoding encoding = Encoding();
    TBuildPipeline alone(encoding, names, 0, 0);
    TBuildPipeline held(encoding, names, 0, Workers, 1);
    const std::vector<TPipelineFrame> want = All(alone);
    const std::vector<TPipelineFrame> got = All(held);
    for (int i = 0; i < Frames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(got[i].Index, i);
        EXPECT_FALSE(got[i].Data.empty());
        EXPECT_TRUE(got[i].Data == want[i].Data);
        EXPECT_EQ(got[i].Key, want[i].Key);
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, PipelineHolding, ::testing::Values("MSVC", "HFYU"));

} // namespace
