/*
 * Builds the text from the finished fraction, clamped for the bar, and from the average rate since
 * the start, which gives the time left.
 */
#include "cli/ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string ProgressLine(int frame, int count, double elapsed, int barWidth) {
    std::string line = "Working On " + std::to_string(frame) + " of " + std::to_string(count);
    const double done = count > 0 ? std::clamp(double(frame) / count, 0.0, 1.0) : 1.0;
    // Rounding down: 499 of 500 with 24 cells gives 23.95, so 23 are filled.
    const int filled = static_cast<int>(std::floor(done * barWidth));
    line += " [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(barWidth - filled), '.') + "]";
    // Both values end up as divisors, elapsed directly and frame through rate.
    if (elapsed > 0.0 && frame > 0) {
        const double rate = frame / elapsed;
        const long left = std::lround((count - frame) / rate);
        char text[64];
        std::snprintf(text, sizeof text, " %.1f frames/s, %ld:%02ld left", rate, left / 60,
                      left % 60);
        line += text;
    }
    return line;
}
