// Playback of movie files against a manual clock: each frame on screen at the times its position
// says, the image held over empty and undecodable samples, the end, rewinding, stopping.
#include "player/MoviePlayback.h"
#include "PlayerFixture.h"
#include "player/DeviceError.h"

#include <fstream>
#include <iterator>

namespace {

// Each test writes a small movie into a temporary directory, opens it in one TMoviePlayback and
// moves a manual clock, so what is on screen depends on the clock's value and not on how fast the
// test runs. Play takes the clock's present value as the start of the run, At then sets a time and
// updates the playback, and the test compares position, frame position and image with what the
// file's positions call for. A position is one step of the movie's rate; a frame lasts until the
// position of the next one. The parameterised suites repeat this over codecs and over picture
// layouts.
class MoviePlaybackTest : public testing::Test {
protected:
    // The write is checked with EXPECT_TRUE because an ASSERT returns nothing and cannot stand in
    // a function that returns a value; the path therefore comes back even when writing failed. A
    // second movie in the same test needs its own Name, or it overwrites the first.
    std::string Write(const TTestMovie& Movie, const std::string& Name = "movie.avi") {
        const std::string path = (dir / Name).string();
        EXPECT_TRUE(WriteTestMovie(path, Movie));
        return path;
    }
    // Updates at Time as the player does: until the frame after the one shown is read ahead.
    void At(int64_t Time) {
        clock.Set(Time);
        ReadAhead();
    }
    // One Update may show a frame without yet knowing the next, so up to two more follow while the
    // movie still plays: three at the most. The closing check fails a test whose playback needs
    // more, since NextDue is compared right after this. A playback that has ended satisfies it
    // with no next frame.
    void ReadAhead() {
        playback.Update();
        for (int i = 0; i < 2 && playback.IsPlaying() && !playback.NextFrameKnown(); ++i) {
            playback.Update();
        }
        EXPECT_TRUE(!playback.IsPlaying() || playback.NextFrameKnown());
    }

    TManualClock clock;
    TTempDir dir;
    // Members are built in this order and destroyed in reverse, so the clock exists before the
    // playback is built on it, and the playback is gone before the directory and the clock are.
    TMoviePlayback playback{clock};
};

// Durations 1, 3, 2 at 8 frames per second: positions 0, 1 and 4, five positions in all.
class FrameTimesTest : public MoviePlaybackTest, public testing::WithParamInterface<TTestCodec> {};

TEST_P(FrameTimesTest, EachFrameIsOnScreenAtTheTimesItsPositionSays) {
    const TTestCodec codec = GetParam();
    const std::vector<uint32_t> colors = {Red, Green, Blue};
    playback.Open(Write(MovieOf(codec, FramesForDurations({1, 3, 2}, colors))));
    ASSERT_TRUE(playback.IsOpen());
    // A start other than zero shows that times count from Play, not from the clock's zero.
    const int64_t start = 1000000;
    clock.Set(start);
    playback.Play();

    struct TStep {
        int64_t Time;
        int Frame;
        int64_t NextDue;
    };
    const int64_t framePositions[] = {0, 1, 4};
    // Each frame is checked at its first and its last microsecond. Green has positions 1 to 3, so
    // it appears at Eighth and is still there at 4 * Eighth - 1. NextDue stays fixed meanwhile at
    // the start of the next frame, and for the last frame at the end of the movie.
    const TStep steps[] = {{0, 0, Eighth},
                           {Eighth - 1, 0, Eighth},
                           {Eighth, 1, 4 * Eighth},
                           {4 * Eighth - 1, 1, 4 * Eighth},
                           {4 * Eighth, 2, 5 * Eighth},
                           {5 * Eighth - 1, 2, 5 * Eighth}};
    for (const TStep& step : steps) {
        At(start + step.Time);
        SCOPED_TRACE(testing::Message() << "at " << step.Time << " us");
        ASSERT_TRUE(playback.IsPlaying());
        EXPECT_EQ(playback.FramePosition(), framePositions[step.Frame]);
        ASSERT_FALSE(playback.Image().Empty());
        EXPECT_LE(ColorDistance(CentreColor(playback.Image()), colors[step.Frame]),
                  Tolerance(codec));
        EXPECT_EQ(playback.NextDue(), start + step.NextDue);
    }
    // The last frame stands at position 4 and fills one position whatever its duration, so the end
    // is 1 + 3 + 1 = 5 positions after the start.
    At(start + 5 * Eighth);
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_TRUE(playback.Ended());
    EXPECT_FALSE(playback.Failed()) << playback.Error();
    EXPECT_EQ(playback.Position(), 5);
    // The last frame stays on screen after the end.
    EXPECT_LE(ColorDistance(CentreColor(playback.Image()), Blue), Tolerance(codec));
}

TEST_P(FrameTimesTest, ALateUpdateGoesStraightToTheFrameDueNow) {
    const TTestCodec codec = GetParam();
    playback.Open(Write(MovieOf(codec, FramesForDurations({1, 3, 2}, {Red, Green, Blue}))));
    playback.Play();
    // Play showed red at position 0 and nothing was updated since. Green, due from position 1, is
    // passed over: the frame on screen is the one the clock asks for, not the next in the file.
    At(4 * Eighth + 10);
    EXPECT_EQ(playback.FramePosition(), 4);
    EXPECT_LE(ColorDistance(CentreColor(playback.Image()), Blue), Tolerance(codec));
}

TEST_P(FrameTimesTest, EmptyAndUndecodableSamplesHoldTheImageBefore) {
    const TTestCodec codec = GetParam();
    std::vector<TTestFrame> frames(5);
    frames[0] = {0, Red};
    frames[1] = {1, 0, true};        // an empty sample
    frames[2] = {2, 0, false, true}; // a sample that does not decode
    frames[3] = {3, Green};
    frames[4] = {6, Blue}; // the muxer fills 4 and 5 with empty samples
    playback.Open(Write(MovieOf(codec, frames)));
    playback.Play();
    // Position goes on with the clock while FramePosition names the frame whose image is held. At
    // 2 * Eighth, for example, the position is 2 but the image is still red from position 0.
    const struct {
        int64_t Position;
        int64_t FramePosition;
        uint32_t Color;
    } expected[] = {{0, 0, Red},   {1, 0, Red},   {2, 0, Red}, {3, 3, Green},
                    {4, 3, Green}, {5, 3, Green}, {6, 6, Blue}};
    for (const auto& e : expected) {
        At(e.Position * Eighth);
        SCOPED_TRACE(testing::Message() << "position " << e.Position);
        EXPECT_EQ(playback.Position(), e.Position);
        EXPECT_EQ(playback.FramePosition(), e.FramePosition);
        EXPECT_LE(ColorDistance(CentreColor(playback.Image()), e.Color), Tolerance(codec));
    }
    // A sample that does not decode only prolongs the image before it; it neither stops the movie
    // nor counts as a failure.
    EXPECT_FALSE(playback.Failed()) << playback.Error();
    // The last frame, at position 6, fills one position, so the movie ends at 7.
    At(7 * Eighth);
    EXPECT_TRUE(playback.Ended());
}

TEST_P(FrameTimesTest, PlayAtTheEndStartsAgainFromTheFirstFrame) {
    const TTestCodec codec = GetParam();
    playback.Open(Write(MovieOf(codec, FramesForDurations({1, 3, 2}, {Red, Green, Blue}))));
    playback.Play();
    At(5 * Eighth);
    ASSERT_TRUE(playback.Ended());
    // Later than the first end at 5 * Eighth, so the second run is right only if its times count
    // from this new start.
    const int64_t again = 10 * Eighth;
    clock.Set(again);
    playback.Play();
    EXPECT_TRUE(playback.IsPlaying());
    // Checked before any Update: Play itself goes back to the start and puts the first frame on
    // screen.
    EXPECT_EQ(playback.Position(), 0);
    EXPECT_EQ(playback.FramePosition(), 0);
    EXPECT_LE(ColorDistance(CentreColor(playback.Image()), Red), Tolerance(codec));
    At(again + Eighth);
    EXPECT_EQ(playback.FramePosition(), 1);
    At(again + 5 * Eighth);
    EXPECT_TRUE(playback.Ended());
}

INSTANTIATE_TEST_SUITE_P(Codecs, FrameTimesTest,
                         testing::Values(TTestCodec::Raw24, TTestCodec::Raw32, TTestCodec::Raw8,
                                         TTestCodec::Mjpeg),
                         [](const auto& info) { return CodecName(info.param); });

// Uncompressed frames must come out pixel for pixel: rows bottom-up, padded, palettes.
struct TPixelCase {
    TTestCodec Codec;
    int Width;
    int Height;
};

class PixelTest : public MoviePlaybackTest, public testing::WithParamInterface<TPixelCase> {};

TEST_P(PixelTest, EveryPixelIsThatOfTheFrame) {
    const TPixelCase c = GetParam();
    TTestMovie movie = MovieOf(c.Codec, {{0, 0x000080}});
    movie.Width = c.Width;
    movie.Height = c.Height;
    movie.Pattern = true;
    // Width and Height are known from Open on; the image has to wait for Play.
    playback.Open(Write(movie));
    EXPECT_EQ(playback.Width(), c.Width);
    EXPECT_EQ(playback.Height(), c.Height);
    playback.Play();
    const TRgbImage& image = playback.Image();
    // The sizes are asserted before the loop, which would otherwise ask for pixels outside a
    // smaller image.
    ASSERT_EQ(image.Width, c.Width);
    ASSERT_EQ(image.Height, c.Height);
    for (int y = 0; y < c.Height; ++y) {
        for (int x = 0; x < c.Width; ++x) {
            // Opaque: the fourth byte of a 32-bit DIB pixel is not alpha.
            ASSERT_EQ(image.Pixel(x, y), 0xff000000u | TestPixel(movie, movie.Frames[0], x, y))
                << "pixel " << x << "," << y;
        }
    }
}

// DIB rows are padded to multiples of four bytes. At 24 bits a width of 5 takes 15 bytes in a row
// of 16, 7 takes 21 in 24 and 1 takes 3 in 4; at 8 bits, 5 and 6 both fill rows of 8. At 32 bits
// there is no padding. Odd heights and unequal sides bring out rows read in the wrong order or
// with the wrong length.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PixelTest,
    testing::Values(TPixelCase{TTestCodec::Raw24, 5, 3}, TPixelCase{TTestCodec::Raw24, 1, 1},
                    TPixelCase{TTestCodec::Raw24, 7, 4}, TPixelCase{TTestCodec::Raw32, 3, 5},
                    TPixelCase{TTestCodec::Raw8, 5, 3}, TPixelCase{TTestCodec::Raw8, 6, 2}),
    [](const auto& info) {
        const TPixelCase& c = info.param;
        return std::string(CodecName(c.Codec)) + "_" + std::to_string(c.Width) + "x" +
               std::to_string(c.Height);
    });

TEST_F(MoviePlaybackTest, AMovieThatBeginsWithAnEmptySampleIsBlackUntilItsFirstFrame) {
    std::vector<TTestFrame> frames(2);
    frames[0] = {0, 0, true};
    frames[1] = {2, Red};
    playback.Open(Write(MovieOf(TTestCodec::Raw24, frames)));
    // The second round starts where the first ended, at 3 * Eighth. It shows that rewinding also
    // clears the image: red from the first round must not stay on screen while the opening empty
    // positions play again. A frame position of -1 means that no frame has been shown yet.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first play" : "after rewinding");
        const int64_t start = clock.Now();
        playback.Play();
        EXPECT_TRUE(playback.Image().Empty());
        EXPECT_EQ(playback.FramePosition(), -1);
        At(start + 2 * Eighth - 1);
        EXPECT_TRUE(playback.Image().Empty());
        At(start + 2 * Eighth);
        EXPECT_EQ(CentreColor(playback.Image()), Red);
        At(start + 3 * Eighth);
        ASSERT_TRUE(playback.Ended());
    }
}

TEST_F(MoviePlaybackTest, StopHoldsThePositionAndPlayGoesOnFromIt) {
    playback.Open(
        Write(MovieOf(TTestCodec::Raw24, FramesForDurations({1, 3, 2}, {Red, Green, Blue}))));
    playback.Play();
    At(2 * Eighth + 100);
    playback.Stop();
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_EQ(playback.Position(), 2);
    At(100 * Eighth); // time passes while stopped
    EXPECT_EQ(playback.Position(), 2);
    EXPECT_EQ(playback.FramePosition(), 1);
    EXPECT_FALSE(playback.Update());

    // The 100 microseconds already spent in position 2 are dropped. Play starts that position
    // afresh, so green stays two full periods more before blue at position 4.
    const int64_t resumed = clock.Now();
    playback.Play();
    EXPECT_EQ(playback.NextDue(), resumed + 2 * Eighth); // position 4 is two periods on
    At(resumed + 2 * Eighth - 1);
    EXPECT_EQ(playback.FramePosition(), 1);
    At(resumed + 2 * Eighth);
    EXPECT_EQ(playback.FramePosition(), 4);
    EXPECT_EQ(CentreColor(playback.Image()), Blue);
}

TEST_F(MoviePlaybackTest, AMovieWithoutAnIndexPlaysAndLoops) {
    const std::string path =
        Write(MovieOf(TTestCodec::Raw24, FramesForDurations({1, 3, 2}, {Red, Green, Blue})));
    // Cut the file before its index, as a writer that never finished would leave it.
    std::ifstream in(path, std::ios::binary);
    // The parentheses round the first iterator keep this from being read as the declaration of a
    // function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The search runs from the end because the index follows the frames. If it found nothing, npos
    // would become the new file size, hence the assertion before the file is resized.
    const size_t index = bytes.rfind("idx1");
    ASSERT_NE(index, std::string::npos);
    std::filesystem::resize_file(path, index);

    playback.Open(path);
    // Three rounds, each starting at the time the last one ended, show that going back to the
    // first frame works repeatedly without an index to look it up in.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int64_t start = clock.Now();
        playback.Play();
        EXPECT_EQ(CentreColor(playback.Image()), Red);
        At(start + Eighth);
        EXPECT_EQ(playback.FramePosition(), 1);
        At(start + 4 * Eighth - 1);
        EXPECT_EQ(playback.FramePosition(), 1);
        At(start + 4 * Eighth);
        EXPECT_EQ(playback.FramePosition(), 4);
        EXPECT_EQ(CentreColor(playback.Image()), Blue);
        At(start + 5 * Eighth);
        ASSERT_TRUE(playback.Ended());
        ASSERT_FALSE(playback.Failed()) << playback.Error();
    }
}

TEST_F(MoviePlaybackTest, AFileCutInItsLastFramePlaysWhatItHoldsToTheDeclaredEnd) {
    const std::string path =
        Write(MovieOf(TTestCodec::Raw24, FramesForDurations({1, 3, 2}, {Red, Green, Blue})));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t index = bytes.rfind("idx1");
    ASSERT_NE(index, std::string::npos);
    std::filesystem::resize_file(path, index - 20); // in the middle of the third frame's bits

    playback.Open(path);
    playback.Play();
    At(Eighth);
    EXPECT_EQ(CentreColor(playback.Image()), Green);
    // Blue would be due here. Green, from position 1, is held instead through position 4, and the
    // end still comes at 5, the length the header declares.
    At(4 * Eighth);
    EXPECT_EQ(playback.FramePosition(), 1) << "a cut frame is not shown";
    At(5 * Eighth);
    EXPECT_TRUE(playback.Ended());
    EXPECT_FALSE(playback.Failed()) << playback.Error();
}

TEST_F(MoviePlaybackTest, CloseLeavesNothingOpenAndPlayThenRaises) {
    playback.Open(Write(MovieOf(TTestCodec::Raw24, {{0, Red}})));
    playback.Play();
    playback.Close();
    EXPECT_FALSE(playback.IsOpen());
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_TRUE(playback.Image().Empty());
    // A plain check for the exception type would not look at its text, so the error is caught and
    // its message compared. FAIL is reached only when Play returns normally.
    try {
        playback.Play();
        FAIL() << "Play with nothing open must raise";
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.Message(), "No MCI device open");
    }
}

TEST_F(MoviePlaybackTest, OpenReplacesTheOpenMovie) {
    playback.Open(Write(MovieOf(TTestCodec::Raw24, {{0, Red}}), "first.avi"));
    playback.Play();
    TTestMovie second = MovieOf(TTestCodec::Raw24, {{0, Yellow}});
    second.Width = 9;
    second.Height = 2;
    // Open ends the playing of the first movie and drops its image; the new one shows nothing
    // until Play.
    playback.Open(Write(second, "second.avi"));
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_EQ(playback.Width(), 9);
    EXPECT_TRUE(playback.Image().Empty());
    playback.Play();
    EXPECT_EQ(CentreColor(playback.Image()), Yellow);
}

} // namespace

namespace {

// Motion JPEG is full-range YUV: read as video range, near-black and near-white would shift by
// more than a dozen levels.
TEST_F(MoviePlaybackTest, MotionJpegKeepsItsFullRangeOfLevels) {
    // Video range puts black at 16 and white at 235. Read that way, level 0x20 (32) would become
    // (32 - 16) * 255 / 219, about 19, and 0xe0 (224) about 242: shifts of 13 and 18, well outside
    // the 4 allowed below.
    const std::vector<uint32_t> colors = {0x202020, 0xe0e0e0, 0x4080c0};
    playback.Open(Write(MovieOf(TTestCodec::Mjpeg, FramesForDurations({1, 1, 1}, colors))));
    playback.Play();
    for (int i = 0; i < 3; ++i) {
        At(i * Eighth);
        EXPECT_LE(ColorDistance(CentreColor(playback.Image()), colors[i]), 4)
            << std::hex << CentreColor(playback.Image()) << " for " << colors[i];
    }
}

} // namespace
