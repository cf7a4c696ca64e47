// Movies with a soundtrack for the player's tests, built by the batch builder as a user builds
// them: three solid frames held 1, 3 and 2 periods at 8 frames per second (red, green, blue),
// over a click track made in the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t SoundRed = 0xff0000;
constexpr uint32_t SoundGreen = 0x00ff00;
constexpr uint32_t SoundBlue = 0x0000ff;

// The rate of the click track (Opus's own, which every container keeps as it is).
constexpr int ClickRate = 48000;
// Where the clicks lie: under the first frame's start, the second's and the third's (0, 1 and 4
// periods of 1/8 s).
inline const std::vector<double> FrameClicks = {0.0, 0.125, 0.5};

// The sound frames a movie of that kind leaves out at its end: Matroska and WebM cut Opus's
// delay (312 samples at 48 kHz) so that the container lasts exactly as long as its frames.
inline int64_t SoundCutAtEnd(const std::string& Extension) {
    return Extension == "mkv" || Extension == "webm" ? 312 : 0;
}

// Builds Folder/movie.Extension; with sound, over a stereo click track of Seconds (the movie
// lasts 0.75 s) that has a click at each of Clicks. Returns the movie's name; fails the calling
// test (ADD_FAILURE) and returns "" when the builder fails.
std::string BuildSoundMovie(const std::string& Folder, const std::string& Extension,
                            const std::vector<double>& Clicks = FrameClicks, bool WithSound = true,
                            double Seconds = 0.75);

// The colour (0xRRGGBB) the pixel holds, its channels compared within Tolerance of Expected.
bool NearColor(uint32_t Pixel, uint32_t Expected, int Tolerance = 12);

// Interleaved samples of Channels channels: the sample frames where channel 0 first rises above
// half scale after at least Gap frames below it (the start counts as below).
std::vector<int64_t> ClickFrames(const std::vector<float>& Samples, int Channels, int64_t Gap);
