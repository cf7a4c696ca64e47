/*
 * Generates solid BMP frames and, on request, a click-track WAV, then runs the command-line
 * builder over them to make a short movie. The inputs are written beside the movie in the caller's
 * folder under fixed names. Two helpers that need no movie compare a pixel's colour and find click
 * onsets in samples.
 */
#include "SoundMovies.h"

#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RunProgram.h"
#include "support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

std::vector<uint8_t> SolidBmp(uint32_t Rgb) {
    TPicture p{32, 32, {}};
    for (int i = 0; i < 32 * 32; ++i) {
        // Lowest byte first gives the order blue, green, red: 0xff0000 is stored as 0, 0, 255.
        p.bgr.insert(p.bgr.end(), {static_cast<uint8_t>(Rgb), static_cast<uint8_t>(Rgb >> 8),
                                   static_cast<uint8_t>(Rgb >> 16)});
    }
    return BmpOf(p);
}

} // namespace

std::string BuildSoundMovie(const std::string& Folder, const std::string& Extension,
                            const std::vector<double>& Clicks, bool WithSound, double Seconds) {
    // The holds set the frame starts that FrameClicks repeats in seconds, so change both together.
    std::vector<std::string> args = {"-q", "-r", "8", "--durations", "1,3,2"};
    if (WithSound) {
        const std::string sound = Folder + "/clicks.wav";
        WriteWav(sound, ClickTrack(ClickRate, 2, Seconds, Clicks));
        args.insert(args.end(), {"--sound", sound});
    }
    const std::string movie = Folder + "/movie." + Extension;
    args.insert(args.end(), {"-o", movie});
    const uint32_t colors[] = {SoundRed, SoundGreen, SoundBlue};
    for (int i = 0; i < 3; ++i) {
        const std::string frame = Folder + "/f" + std::to_string(i) + ".bmp";
        WriteBytes(frame, SolidBmp(colors[i]));
        args.push_back(frame);
    }
    const TRun run = RunProgram(FW_CLI_BINARY, args);
    if (run.status != 0) {
        // ADD_FAILURE lets the test run on, so the caller has to check for the empty name.
        ADD_FAILURE() << "the builder failed on " << movie << ": " << run.err;
        return "";
    }
    return movie;
}

bool NearColor(uint32_t Pixel, uint32_t Expected, int Tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        // Signed values let the difference go below zero; bits above the low 24 are ignored.
        const int a = static_cast<int>((Pixel >> shift) & 0xff);
        const int b = static_cast<int>((Expected >> shift) & 0xff);
        if (std::abs(a - b) > Tolerance) {
            return false;
        }
    }
    return true;
}

std::vector<int64_t> ClickFrames(const std::vector<float>& Samples, int Channels, int64_t Gap) {
    std::vector<int64_t> clicks;
    int64_t below = Gap;
    const int64_t frames = static_cast<int64_t>(Samples.size()) / Channels;
    for (int64_t i = 0; i < frames; ++i) {
        if (std::fabs(Samples[static_cast<size_t>(i * Channels)]) > 0.5f) {
            if (below >= Gap) {
                clicks.push_back(i);
            }
            // Every loud frame restarts the count: with Gap 3 and loud frames 0, 2 and 6, the
            // result is 0 and 6.
            below = 0;
        } else {
            ++below;
        }
    }
    return clicks;
}
