// Frames read and decoded on the build's workers, ahead of the writer, on every road (an
// uncompressed AVI, kinds that encode in their writer from pixels or from pictures made ahead, a
// frame-by-frame compressor of AVI that takes pictures, a compressor split over the workers): the
// same file byte for byte and the same progress, messages and notes in the same order as the build
// that reads each frame itself
// (--jobs 1), with a frame that cannot be opened, or holds no picture, at each position of the
// list's first groups.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "builder/BuildHost.h"
#include "compress/Compressors.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/Movie.h"

namespace {

constexpr int Frames = 10; // past two groups of four

enum class TFault { None, Missing, NoPicture };

struct TRoadCase {
    const char* name;
    const char* output;  // its extension picks the kind
    const char* handler; // null: an uncompressed build
};

void PrintTo(const TRoadCase& c, std::ostream* os) {
    *os << c.name;
}

struct TRun {
    std::vector<uint8_t> bytes;
    std::vector<std::string> events;
    std::string error;
};

class DecodeAhead : public ::testing::TestWithParam<TRoadCase> {
protected:
    void SetUp() override {
        AviTuning() = TAviTuning{};
        AviTuning().SuperIndexEntries = 64; // headers that do not follow the disk's free space
        AVIFileInit();
        if (GetParam().handler != nullptr &&
            FindCompressor(mmioStringToFOURCC(GetParam().handler, 0)) == nullptr) {
            GTEST_SKIP() << GetParam().handler << ": its encoder is not in this libavcodec";
        }
    }
    void TearDown() override {
        AVIFileExit();
        AviTuning() = TAviTuning{};
    }

    // PNG frames, every third a bitmap of another size (fitted, with a note); the frame at
    // faulty is missing or holds no picture.
    std::vector<std::string> MakeFrames(TFault fault, int faulty) {
        std::vector<std::string> names;
        for (int i = 0; i < Frames; ++i) {
            const bool bitmap = i % 3 == 2;
            names.push_back(dir.File("f" + std::to_string(i) + (bitmap ? ".bmp" : ".png")));
            if (i == faulty && fault == TFault::Missing) {
                std::remove(names.back().c_str());
            } else if (i == faulty && fault == TFault::NoPicture) {
                WriteBytes(names.back(), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
            } else if (bitmap) {
                WriteBytes(names.back(), BmpOf(MakePicture(30, 20, i)));
            } else {
                WriteBytes(names.back(), EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(32, 24, i)));
            }
        }
        return names;
    }

    TRun Run(const std::vector<std::string>& names, int jobs, bool keepThreadFree) {
        const TRoadCase& c = GetParam();
        TCompressHost host;
        host.keepThreadFree = keepThreadFree;
        host.FileNames = names;
        host.OutputFile = dir.File(c.output);
        host.FPS = 8;
        host.Jobs = jobs;
        host.durations = {1, 2, 1, 3, 1, 1, 4, 1, 1, 2};
        TRun run;
        try {
            if (c.handler != nullptr) {
                host.Confirm(mmioStringToFOURCC(c.handler, 0));
                host.BuildAVICompressed();
            } else {
                host.BuildAVI();
            }
        } catch (const Exception& e) {
            run.error = e.Message();
        }
        run.bytes = ReadBytes(host.OutputFile);
        run.events = host.events;
        std::remove(host.OutputFile.c_str());
        return run;
    }

    void ExpectSameBuilds(TFault fault, int faulty) {
        const std::vector<std::string> names = MakeFrames(fault, faulty);
        const TRun one = Run(names, 1, false);
        // A first frame that cannot be opened ends the build before there is a movie.
        EXPECT_EQ(one.bytes.empty(), fault == TFault::Missing && faulty == 0);
        for (const bool keepThreadFree : {false, true}) {
            SCOPED_TRACE(keepThreadFree ? "written on the write thread" : "written by the build");
            const TRun many = Run(names, 4, keepThreadFree);
            EXPECT_EQ(many.events, one.events);
            EXPECT_EQ(many.error, one.error);
            EXPECT_TRUE(many.bytes == one.bytes) << "the files differ";
        }
        if (fault == TFault::Missing && faulty > 0) {
            EXPECT_EQ(one.error, "Cannot open file " + names[static_cast<size_t>(faulty)]);
        }
    }

    TTempDir dir;
};

TEST_P(DecodeAhead, GivesTheBuildOfOneThread) {
    ExpectSameBuilds(TFault::None, -1);
}

TEST_P(DecodeAhead, GivesTheBuildOfOneThreadWhenAFrameIsMissing) {
    for (int faulty = 0; faulty < Frames; ++faulty) {
        SCOPED_TRACE("frame " + std::to_string(faulty) + " missing");
        ExpectSameBuilds(TFault::Missing, faulty);
    }
}

TEST_P(DecodeAhead, GivesTheBuildOfOneThreadWhenAFrameHoldsNoPicture) {
    for (int faulty = 0; faulty < Frames; ++faulty) {
        SCOPED_TRACE("frame " + std::to_string(faulty) + " holds no picture");
        ExpectSameBuilds(TFault::NoPicture, faulty);
    }
}

// The frame that gives the movie its format is read once, as every other frame is: the files'
// opens, counted by the kernel, are as many for it as for another PNG frame.
TEST_P(DecodeAhead, ReadsTheFirstFrameOnceAsTheOthers) {
    for (const int faulty : {-1, 0}) {
        const std::vector<std::string> names = MakeFrames(TFault::NoPicture, faulty);
        const size_t first = faulty == 0 ? 1 : 0; // a PNG, as frame first + 3 is
        for (const int jobs : {1, 4}) {
            SCOPED_TRACE(std::to_string(jobs) + " jobs, first frame " + std::to_string(first));
            const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            // Closes between the opens, lest the kernel merge two opens in a row into one.
            ASSERT_GE(::inotify_add_watch(watch, dir.Path().c_str(), IN_OPEN | IN_CLOSE_NOWRITE),
                      0);
            Run(names, jobs, false);
            std::map<std::string, int> opens;
            alignas(inotify_event) char events[64 << 10];
            for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
                for (char* p = events; p < events + n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(p);
                    if (e->len > 0 && (e->mask & IN_OPEN)) {
                        ++opens[dir.File(e->name)];
                    }
                    p += sizeof(inotify_event) + e->len;
                }
            }
            ::close(watch);
            EXPECT_GT(opens[names[first + 3]], 0);
            EXPECT_EQ(opens[names[first]], opens[names[first + 3]]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, DecodeAhead,
                         ::testing::Values(TRoadCase{"UncompressedAvi", "out.avi", nullptr},
                                           TRoadCase{"Apng", "out.apng", nullptr},
                                           TRoadCase{"Mp4Pictures", "out.mp4", nullptr},
                                           TRoadCase{"Gif", "out.gif", nullptr},
                                           TRoadCase{"CinepakPictures", "out.avi", "cvid"},
                                           TRoadCase{"MotionJpegOnWorkers", "out.avi", "MJPG"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
