// The progress line of flickwright-build on a terminal.
#pragma once

#include <string>

// "Working On 12 of 500 [####......] 143.2 frames/s, 0:03 left" for frame (1-based) of count
// after elapsed seconds; barWidth cells of bar. Rate and time left appear once they can be
// told (some time has passed).
std::string ProgressLine(int frame, int count, double elapsed, int barWidth = 24);
