/*
 * Turns a frame-by-frame description into a movie file and tells a test which colour to expect
 * back. WriteTestMovie and TestPixel share PlainPixel, so the written and the expected picture
 * agree by construction. The writer is handed plain colours for every codec; only TestPixel
 * applies the Raw8 palette.
 */
#include "TestMovies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace {

// A pattern spans the full 0 to 255 range: at width 5, x = 2 gives 2 * 255 / 4 = 127 and the last
// column 255. std::max keeps a movie one pixel wide or high from dividing by zero.
uint32_t PlainPixel(const TTestMovie& movie, const TTestFrame& frame, int x, int y) {
    if (!movie.Pattern) {
        return frame.Color;
    }
    // Red follows x, green follows y, blue is the frame's own.
    const uint32_t red = (x * 255 / std::max(movie.Width - 1, 1)) & 0xff;
    const uint32_t green = (y * 255 / std::max(movie.Height - 1, 1)) & 0xff;
    return red << 16 | green << 8 | (frame.Color & 0xff);
}

} // namespace

int ColorDistance(uint32_t A, uint32_t B) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(static_cast<int>((A >> shift) & 0xff) -
                                       static_cast<int>((B >> shift) & 0xff)));
    }
    return most;
}

uint32_t TestPixel(const TTestMovie& Movie, const TTestFrame& Frame, int X, int Y) {
    const uint32_t color = PlainPixel(Movie, Frame, X, Y);
    if (Movie.Codec != TTestCodec::Raw8) {
        return color;
    }
    return TAviTestWriter::Palette()[TAviTestWriter::NearestEntry(color)];
}

// Durations {2, 3, 1} give positions 0, 2 and 5; the last duration leaves no trace in the result.
// Colors repeats when it is shorter, and must not be empty unless Durations is.
std::vector<TTestFrame> FramesForDurations(const std::vector<int>& Durations,
                                           const std::vector<uint32_t>& Colors) {
    std::vector<TTestFrame> frames;
    int64_t position = 0;
    for (size_t i = 0; i < Durations.size(); ++i) {
        TTestFrame frame;
        frame.Position = position;
        frame.Color = Colors[i % Colors.size()];
        frames.push_back(frame);
        position += Durations[i];
    }
    return frames;
}

bool WriteTestMovie(const std::filesystem::path& Path, const TTestMovie& Movie) {
    TAviTestWriter writer(Path, Movie.Codec, Movie.Width, Movie.Height, Movie.Fps);
    std::vector<uint32_t> pixels(static_cast<size_t>(Movie.Width) * Movie.Height);
    for (const TTestFrame& frame : Movie.Frames) {
        // Broken wins when a frame is also marked Empty.
        if (frame.Broken) {
            writer.WriteBroken(frame.Position);
        } else if (frame.Empty) {
            writer.WriteEmpty(frame.Position);
        } else {
            for (int y = 0; y < Movie.Height; ++y) {
                for (int x = 0; x < Movie.Width; ++x) {
                    pixels[static_cast<size_t>(y) * Movie.Width + x] =
                        PlainPixel(Movie, frame, x, y);
                }
            }
            writer.WriteFrame(frame.Position, pixels);
        }
    }
    if (!writer.Finish()) {
        ADD_FAILURE() << "could not write " << Path << ": " << writer.Error();
        return false;
    }
    return true;
}

TTempDir::TTempDir() {
    // The process id separates test programs running at once, the counter the folders within one.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("fw-player-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

TTempDir::~TTempDir() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
