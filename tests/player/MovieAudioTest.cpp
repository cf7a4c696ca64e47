// The sound of a movie as the player reads it: built by the batch builder over a click track,
// every kind that holds sound gives each click at the sample its frame starts at, wherever the
// container starts the sound (an AAC edit list, Opus's pre-skip), from the start or from any
// sample sought; a movie without sound has none.
#include "player/MovieAudio.h"

#include "SoundMovies.h"
#include "player/MovieFile.h"
#include "sound/SoundFile.h"
#include "support/Fixtures.h"
#include "support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every sample the audio gives from where it stands to its end.
std::vector<float> ReadToEnd(TMovieAudio& Audio) {
    std::vector<float> all;
    std::vector<float> block(1000 * static_cast<size_t>(Audio.Channels()));
    for (;;) {
        const int n = Audio.Read(block.data(), 1000);
        all.insert(all.end(), block.begin(), block.begin() + n * Audio.Channels());
        if (n < 1000) {
            return all;
        }
    }
}

std::unique_ptr<TMovieAudio> OpenAudio(const std::string& Movie) {
    const TMovieFile video(Movie);
    return std::make_unique<TMovieAudio>(Movie, video.StartSeconds());
}

class MovieAudioKinds : public ::testing::TestWithParam<const char*> {
protected:
    TTempDir dir;
};

TEST_P(MovieAudioKinds, EachClickComesAtTheSampleItsFrameStartsAt) {
    const std::string movie = BuildSoundMovie(dir.Path(), GetParam());
    ASSERT_FALSE(movie.empty());
    const auto audio = OpenAudio(movie);
    EXPECT_EQ(audio->Rate(), ClickRate);
    EXPECT_EQ(audio->Channels(), 2);
    const std::vector<int64_t> clicks =
        ClickFrames(ReadToEnd(*audio), audio->Channels(), ClickRate / 20);
    EXPECT_TRUE(audio->Ended());
    EXPECT_FALSE(audio->Failed());
    // libavformat's own reading of the file, against the video's start.
    const TDecodedSound independent = DecodeSound(movie);
    ASSERT_EQ(independent.error, "");
    const std::vector<double> times = ClickTimes(independent);
    const double videoStart = TMovieFile(movie).StartSeconds();
    ASSERT_EQ(clicks.size(), FrameClicks.size());
    ASSERT_EQ(times.size(), FrameClicks.size());
    for (size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE("click " + std::to_string(i));
        EXPECT_NEAR(static_cast<double>(clicks[i]), (times[i] - videoStart) * ClickRate, 1.0);
        EXPECT_NEAR(static_cast<double>(clicks[i]) / ClickRate, FrameClicks[i], 0.001);
    }
}

TEST_P(MovieAudioKinds, SeekingGivesTheSameSamplesFromThere) {
    const std::string movie = BuildSoundMovie(dir.Path(), GetParam());
    ASSERT_FALSE(movie.empty());
    const auto audio = OpenAudio(movie);
    const std::vector<float> whole = ReadToEnd(*audio);
    const int channels = audio->Channels();
    // Back to the start (the file opened again), then forward past the first two clicks.
    for (const int64_t from : {int64_t{0}, int64_t{ClickRate / 4}, int64_t{0}}) {
        SCOPED_TRACE("from " + std::to_string(from));
        ASSERT_TRUE(audio->Seek(from));
        EXPECT_EQ(audio->Sample(), from);
        const std::vector<float> rest = ReadToEnd(*audio);
        ASSERT_EQ(rest.size(), whole.size() - static_cast<size_t>(from * channels));
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.begin() + from * channels));
    }
    // Past the end there is nothing to play.
    EXPECT_FALSE(audio->Seek(ClickRate * 10) && audio->Read(std::vector<float>(8).data(), 4) > 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovieAudioKinds,
                         ::testing::Values("avi", "mp4", "mov", "mkv", "webm"));

TEST(MovieAudio, AMovieWithoutSoundOrAnAnimationHasNone) {
    TTempDir dir;
    const std::string silent = BuildSoundMovie(dir.Path(), "mp4", {}, false);
    ASSERT_FALSE(silent.empty());
    EXPECT_THROW(OpenAudio(silent), ESoundError);
    for (const char* kind : {"gif", "webp", "apng"}) {
        SCOPED_TRACE(kind);
        TTempDir other;
        const std::string movie = BuildSoundMovie(other.Path(), kind);
        ASSERT_FALSE(movie.empty());
        EXPECT_THROW(OpenAudio(movie), ESoundError);
    }
}

} // namespace
