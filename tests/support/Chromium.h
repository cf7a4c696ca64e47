// The second reader of MP4, QuickTime and WebM: Debian's Chromium, headless with software GL,
// whose demuxers and colour handling are not libavformat's. Each movie is played in a <video>
// of one page (Chromium is slow to start, so every movie of a test goes into one load), played
// through to its end, and seeked to the times asked for, where the frame shown is drawn into a
// canvas and the pixel at its centre read.
#pragma once

#include <array>
#include <string>
#include <vector>

// Where to read a movie's colour (seconds), and the start of the frame expected there.
struct TBrowserSample {
    double Time = 0;
    double FrameStart = 0;
};

struct TBrowserMovie {
    std::string path;
    std::vector<TBrowserSample> samples;
};

struct TBrowserSeen {
    std::string error;     // empty when the movie loaded; else Chromium's media error or the reason
    double duration = 0;   // the <video>'s duration, seconds
    bool ended = false;    // played through to its end
    double endedAt = 0;    // where playing stopped, seconds
    double soundBytes = 0; // of sound decoded while it played (-1: Chromium does not say)
    int width = 0;
    int height = 0;
    // At each sample: the start of the frame shown (seconds), and R, G, B at its centre.
    std::vector<double> frameStarts;
    std::vector<std::array<int, 3>> colours;
};

struct TBrowserRun {
    std::string error; // empty when Chromium ran and the page reported every movie
    std::vector<TBrowserSeen> movies;
};

// Chromium's program; the project's install script installs it.
constexpr const char* ChromiumProgram = "/usr/bin/chromium";

// Plays the movies in one page load of Chromium.
TBrowserRun PlayInChromium(const std::vector<TBrowserMovie>& movies);
