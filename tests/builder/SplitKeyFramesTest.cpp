// MS Video 1 builds split into key-frame groups on workers against the same build frame by
// frame. The encoder makes a key frame of any frame it skips no block of and counts its interval
// from there, so one encoder over the list puts key frames where the pictures say, not only
// every N frames: the groups must end where it would, whatever the frames' size.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "builder/BuildHost.h"
#include "common/Exceptions.h"
#include "compress/AviCompress.h"
#include "compress/Compressors.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/Movie.h"

namespace {

constexpr int Frames = 30;

struct TSplitCase {
    bool fitted;   // frames after the first are 30 x 20, fitted into the first's 32 x 24
    int keyFrames; // a key frame at least every this many frames
};

void PrintTo(const TSplitCase& c, std::ostream* os) {
    *os << (c.fitted ? "fitted" : "matching") << ", key frames every " << c.keyFrames;
}

std::string CaseName(const ::testing::TestParamInfo<TSplitCase>& info) {
    return std::string(info.param.fitted ? "Fitted" : "Matching") + "Every" +
           std::to_string(info.param.keyFrames);
}

class SplitKeyFrames : public ::testing::TestWithParam<TSplitCase> {
protected:
    void SetUp() override {
        AviTuning() = TAviTuning{};
        AviTuning().SuperIndexEntries = 64;
        AVIFileInit();
        if (FindCompressor(mmioStringToFOURCC("MSVC", 0)) == nullptr) {
            GTEST_SKIP() << "MS Video 1 is not in this libavcodec";
        }
        // A picture held a few frames, then a new one: each change leaves no block to skip, so
        // the encoder makes a key frame of it (at 3, 8, 13, ...), off every interval's count.
        for (int i = 0; i < Frames; ++i) {
            const int changes = (i + 2) / 5;
            const bool small = GetParam().fitted && i > 0;
            TPicture picture = MakePicture(small ? 30 : 32, small ? 20 : 24, changes);
            for (uint8_t& b : picture.bgr) {
                b ^= changes % 2 == 1 ? 0xA0 : 0; // far from the picture before, everywhere
            }
            names.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
            WriteBytes(names.back(), BmpOf(picture));
        }
    }
    void TearDown() override {
        AVIFileExit();
        AviTuning() = TAviTuning{};
    }

    std::vector<uint8_t> Build(int jobs, std::vector<std::string>& events) {
        TCompressHost host;
        host.FileNames = names;
        host.OutputFile = dir.File("out.avi");
        host.FPS = 8;
        host.Jobs = jobs;
        host.durations.assign(Frames, 1);
        host.Confirm(mmioStringToFOURCC("MSVC", 0), 6500,
                     static_cast<uint32_t>(GetParam().keyFrames));
        try {
            host.BuildAVICompressed();
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
        }
        events = host.events;
        std::vector<uint8_t> bytes = ReadBytes(host.OutputFile);
        std::remove(host.OutputFile.c_str());
        return bytes;
    }

    TTempDir dir;
    std::vector<std::string> names;
};

TEST_P(SplitKeyFrames, GivesTheBytesOfTheBuildFrameByFrame) {
    std::vector<std::string> oneEvents;
    const std::vector<uint8_t> one = Build(1, oneEvents);
    WriteBytes(dir.File("one.avi"), one);
    const TDemuxed check = Demux(dir.File("one.avi"));
    ASSERT_EQ(check.error, "");
    ASSERT_EQ(check.packets.size(), static_cast<size_t>(Frames));
    // The fixture does what it is for: a key frame that no interval put there.
    int offInterval = 0;
    for (size_t i = 0; i < check.packets.size(); ++i) {
        offInterval += check.packets[i].key && i % GetParam().keyFrames != 0 ? 1 : 0;
    }
    EXPECT_GT(offInterval, 0);

    std::vector<std::string> manyEvents;
    const std::vector<uint8_t> many = Build(3, manyEvents);
    EXPECT_EQ(manyEvents, oneEvents);
    EXPECT_EQ(many.size(), one.size());
    EXPECT_TRUE(many == one) << "the files differ";
}

INSTANTIATE_TEST_SUITE_P(Groups, SplitKeyFrames,
                         ::testing::Values(TSplitCase{false, 3}, TSplitCase{false, 7},
                                           TSplitCase{false, 12}, TSplitCase{true, 3},
                                           TSplitCase{true, 7}, TSplitCase{true, 12}),
                         CaseName);

} // namespace
