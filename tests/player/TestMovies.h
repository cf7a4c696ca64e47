// Small movie files for the player's tests, described frame by frame and written with
// TAviTestWriter.
#pragma once

#include "AviTestWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TTestFrame {
    int64_t Position = 0;
    uint32_t Color = 0;  // 0xRRGGBB
    bool Empty = false;  // a zero-length sample at Position
    bool Broken = false; // a sample too short to decode
};

struct TTestMovie {
    TTestCodec Codec = TTestCodec::Raw24;
    int Width = 5;
    int Height = 3;
    int Fps = 8;
    // Pixels vary with x and y (see TestPixel), so orientation and row padding show.
    bool Pattern = false;
    std::vector<TTestFrame> Frames;
};

// The colour (0xRRGGBB) of pixel (X, Y), counted from the top left, of Frame in Movie. For Raw8
// the colour is that of the nearest palette entry, which TestPixel also returns.
uint32_t TestPixel(const TTestMovie& Movie, const TTestFrame& Frame, int X, int Y);

// Frames at the positions that the flip durations give (0, d0, d0 + d1, ...), colours from Colors.
std::vector<TTestFrame> FramesForDurations(const std::vector<int>& Durations,
                                           const std::vector<uint32_t>& Colors);

// Writes Movie to Path; fails the calling test (ADD_FAILURE) and returns false on an error.
bool WriteTestMovie(const std::filesystem::path& Path, const TTestMovie& Movie);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::filesystem::path operator/(const std::string& Name) const { return path_ / Name; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Distance of two 0xRRGGBB colours: the largest difference of a channel.
int ColorDistance(uint32_t A, uint32_t B);
