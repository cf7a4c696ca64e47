// The player on an arbitrary file, as after a build or on a file put in the build's place:
// open it, play it to its end against a clock that jumps to each frame, and play it again
// (which rewinds, or opens the file anew when it cannot seek).
#include "FuzzTargets.h"

#include <algorithm>

#include "FuzzFile.h"
#include "common/Exceptions.h"
#include "player/MoviePlayback.h"
#include "player/PlayerClock.h"

namespace {

// Updates per play: enough for every frame a small input can hold, and a bound on the time a
// stream of many tiny samples takes.
constexpr int MaxUpdates = 400;

std::string CheckImage(const TMoviePlayback& playback) {
    const TRgbImage& image = playback.Image();
    if (image.Empty()) {
        return {};
    }
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height) {
        return "the image's pixels do not match its size";
    }
    return {};
}

// Plays until the movie ends or fails; the clock goes straight to each next change.
std::string PlayThrough(TMoviePlayback& playback, TManualClock& clock) {
    playback.Play();
    for (int i = 0; i < MaxUpdates && playback.IsPlaying(); ++i) {
        if (playback.NextFrameKnown()) {
            clock.Set(std::max(clock.Now(), playback.NextDue()));
        }
        playback.Update();
        std::string problem = CheckImage(playback);
        if (!problem.empty()) {
            return problem;
        }
    }
    if (playback.Failed() && playback.Error().empty()) {
        return "a failed playback has no error text";
    }
    return {};
}

} // namespace

std::string FuzzPlayer(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("player");
    const std::string& name = file.Write(data, size);
    TManualClock clock;
    TMoviePlayback playback(clock);
    try {
        playback.Open(name);
    } catch (const EFOpenError& e) {
        return "a readable regular file was refused: " + e.Message();
    } catch (const Exception&) {
        return {}; // not a movie the player can show: the message is the player's refusal
    }
    try {
        for (int round = 0; round < 2; ++round) {
            std::string problem = PlayThrough(playback, clock);
            if (!problem.empty()) {
                return problem;
            }
        }
        playback.Stop();
    } catch (const Exception&) {
        // Play may refuse a movie that cannot go back to its start; that is reported, not a fault.
    }
    playback.Close();
    return {};
}
