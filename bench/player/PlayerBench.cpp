// How fast the player brings each frame of a 1920 x 1080 movie to the screen, and whether its
// memory stays flat while a movie loops.
//
//   bench_player [folder for the movie files, default: the system's temporary folder]
//
// For an uncompressed 24-bit movie and a Motion JPEG one, each of 50 frames at 30 per second, it
// steps a manual clock from frame to frame through 1000 steps (the movie loops, as after a build
// with auto-play) and times the playback core: reading each sample, decoding it, converting it
// to 32-bit RGB; a loop's restart includes the rewind. Painting is not timed. It reports the
// work per frame and the longest stretch of it done at once on the GUI thread.
#include "AviTestWriter.h"
#include "common/Exceptions.h"
#include "player/MoviePlayback.h"
#include "player/PlayerClock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int Fps = 30;
constexpr int FramesInFile = 50;
constexpr int FramesPlayed = 1000;

// Resident memory in KiB, from /proc.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A picture with smooth areas and fine detail that moves from frame to frame, so Motion JPEG
// has real work and no two frames are alike.
void Picture(int frame, std::vector<uint32_t>& pixels) {
    uint32_t noise = 2463534242u + frame;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int detail = static_cast<int>(noise & 31) - 16;
            const int r = std::clamp((x + frame * 8) * 255 / Width + detail, 0, 255);
            const int g = std::clamp(y * 255 / Height + detail, 0, 255);
            const int b = ((x / 64 + y / 64 + frame) % 2) ? 200 : 40;
            pixels[static_cast<size_t>(y) * Width + x] = r << 16 | g << 8 | b;
        }
    }
}

bool WriteMovie(const std::string& path, TTestCodec codec) {
    TAviTestWriter writer(path, codec, Width, Height, Fps);
    std::vector<uint32_t> pixels(static_cast<size_t>(Width) * Height);
    for (int i = 0; i < FramesInFile && writer.Ok(); ++i) {
        Picture(i, pixels);
        writer.WriteFrame(i, pixels);
    }
    if (!writer.Finish()) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), writer.Error().c_str());
        return false;
    }
    return true;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct TStats {
    double Median;
    double P99;
    double Worst;
};

TStats StatsOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 99 / 100], times.back()};
}

bool Run(const char* name, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    TManualClock clock;
    TMoviePlayback playback(clock);
    const auto opening = Clock::now();
    playback.Open(path);
    const double openMs = Milliseconds(Clock::now() - opening);

    // As the player's timer does: at each frame's time one update shows the frame, an update
    // right after it reads the next one ahead. A loop's restart (Play) rewinds.
    std::vector<double> frameTimes; // all work for one frame
    std::vector<double> sliceTimes; // one update: what the GUI thread does between two events
    long residentAfterWarmUp = 0;
    for (int frame = 0; frame < FramesPlayed; ++frame) {
        double total = 0;
        auto timed = [&](auto&& work) {
            const auto start = Clock::now();
            work();
            const double ms = Milliseconds(Clock::now() - start);
            sliceTimes.push_back(ms);
            total += ms;
        };
        if (!playback.IsPlaying()) {
            timed([&] { playback.Play(); });
        } else {
            clock.Set(playback.NextDue());
            timed([&] { playback.Update(); });
        }
        while (playback.IsPlaying() && !playback.NextFrameKnown()) {
            timed([&] { playback.Update(); });
        }
        if (playback.Failed()) {
            std::fprintf(stderr, "%s: %s\n", name, playback.Error().c_str());
            return false;
        }
        if (playback.IsPlaying() || playback.Ended()) {
            frameTimes.push_back(total);
        }
        if (frame == 99) {
            residentAfterWarmUp = ResidentKiB();
        }
    }
    const long residentAtEnd = ResidentKiB();
    const TStats perFrame = StatsOf(frameTimes);
    const TStats perSlice = StatsOf(sliceTimes);
    std::printf("%s (%ju bytes per frame on average; open %.1f ms)\n", name,
                static_cast<uintmax_t>(std::filesystem::file_size(path) / FramesInFile), openMs);
    std::printf("  decode + conversion per frame: median %6.2f ms, p99 %6.2f ms, worst %6.2f ms\n",
                perFrame.Median, perFrame.P99, perFrame.Worst);
    std::printf("  longest single update (GUI thread busy): median %6.2f ms, p99 %6.2f ms, worst "
                "%6.2f ms\n",
                perSlice.Median, perSlice.P99, perSlice.Worst);
    std::printf("  resident memory after 100 steps %ld KiB, after %d steps %ld KiB (%+ld KiB)\n",
                residentAfterWarmUp, FramesPlayed, residentAtEnd,
                residentAtEnd - residentAfterWarmUp);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const std::string raw = folder + "/bench_player_raw24.avi";
    const std::string jpeg = folder + "/bench_player_mjpeg.avi";
    std::printf("writing %d frames of %d x %d at %d per second...\n", FramesInFile, Width, Height,
                Fps);
    bool ok = WriteMovie(raw, TTestCodec::Raw24) && WriteMovie(jpeg, TTestCodec::Mjpeg);
    try {
        ok = ok && Run("uncompressed", raw) && Run("Motion JPEG", jpeg);
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.Message().c_str());
        ok = false;
    }
    std::remove(raw.c_str());
    std::remove(jpeg.c_str());
    std::printf("a frame period at %d per second is %.1f ms\n", Fps, 1000.0 / Fps);
    return ok ? 0 : 1;
}
