// Movies whose times lie at the edges of what 64 bits count: a few seconds or a few billion
// seconds a position, a tiny fraction of a microsecond, a declared length far beyond any clock.
// The player plays what its clock can reach and refuses the rest with a text naming the file.
#include "PlayerFixture.h"
#include "common/ByteOrder.h"
#include "player/DeviceError.h"
#include "player/MovieFile.h"
#include "player/MoviePlayback.h"

#include <climits>
#include <fstream>
#include <iterator>

namespace {

// The time base and length of the stream header, as an outside file may set them.
struct TStreamTimes {
    uint32_t Scale;
    uint32_t Rate;
    uint32_t Length;
};

void SetLE32(std::string& bytes, size_t at, uint32_t value) {
    PutLe32(reinterpret_cast<uint8_t*>(bytes.data() + at), value);
}

// Writes three frames at positions 0, 1 and 2 and rewrites the stream header's dwScale, dwRate
// and dwLength.
void WriteMovieWithTimes(const std::filesystem::path& path, const TStreamTimes& times) {
    ASSERT_TRUE(
        WriteTestMovie(path, MovieOf(TTestCodec::Raw24, {{0, Red}, {1, Green}, {2, Blue}})));
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    const size_t strh = bytes.find("strh");
    ASSERT_NE(strh, std::string::npos);
    const size_t body = strh + 8;
    SetLE32(bytes, body + 20, times.Scale);
    SetLE32(bytes, body + 24, times.Rate);
    SetLE32(bytes, body + 32, times.Length);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class MovieTimesTest : public testing::Test {
protected:
    // Plays to the end as the player does, the clock jumping to each change; returns the
    // positions of the frames shown, in order.
    std::vector<int64_t> PlayThrough() {
        std::vector<int64_t> shown;
        playback.Play(); // shows the first frame when it is due at once
        if (playback.FramePosition() >= 0) {
            shown.push_back(playback.FramePosition());
        }
        for (int i = 0; i < 50 && playback.IsPlaying(); ++i) {
            if (playback.NextFrameKnown()) {
                clock.Set(playback.NextDue());
            }
            if (playback.Update()) {
                shown.push_back(playback.FramePosition());
            }
        }
        return shown;
    }

    TManualClock clock;
    TTempDir dir;
    TMoviePlayback playback{clock};
};

TEST_F(MovieTimesTest, PositionsOfBillionsOfSecondsPlayAgainAndAgain) {
    const std::filesystem::path path = dir / "slow.avi";
    WriteMovieWithTimes(path, {INT_MAX, 1, 3});
    playback.Open(path.string());
    const std::vector<int64_t> frames{0, 1, 2};
    const int64_t period = int64_t{INT_MAX} * 1000000;
    for (int round = 0; round < 3; ++round) {
        const int64_t start = clock.Now();
        EXPECT_EQ(PlayThrough(), frames) << "round " << round;
        EXPECT_TRUE(playback.Ended()) << playback.Error();
        EXPECT_EQ(clock.Now() - start, 3 * period);
    }
}

TEST_F(MovieTimesTest, PositionsShorterThanAMicrosecondPlayInOrder) {
    const std::filesystem::path path = dir / "fast.avi";
    WriteMovieWithTimes(path, {1, INT_MAX, 3});
    playback.Open(path.string());
    for (int round = 0; round < 2; ++round) {
        const std::vector<int64_t> shown = PlayThrough();
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(shown.back(), 2);
        EXPECT_TRUE(playback.Ended()) << playback.Error();
    }
}

TEST(MovieTimes, ALengthBeyondAnyClockIsRefusedWithItsCause) {
    TTempDir dir;
    const std::filesystem::path path = dir / "endless.avi";
    WriteMovieWithTimes(path, {INT_MAX, 1, UINT32_MAX});
    try {
        TMovieFile file(path.string());
        FAIL() << "opened, " << file.EndPosition() << " positions";
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.Message(),
                  "Cannot play " + path.string() + ": its frame times are out of range");
    }
}

} // namespace
