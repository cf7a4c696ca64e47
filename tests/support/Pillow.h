// Animations (GIF, animated PNG, WebP) as Pillow reads them: a second reader that shares none
// of libavcodec's assumptions. Each frame is composed as a viewer shows it (seek, then convert
// to RGBA), with the duration Pillow gives it.
#pragma once

#include <string>
#include <vector>

#include "support/ImageFiles.h"

struct TPillowFrames {
    std::string error;             // empty when Pillow read every frame
    std::vector<double> durations; // milliseconds, one per frame
    std::vector<TRgba> frames;     // with pixels only: B, G, R, A as TRgba has them
};

// Reads the animation with /usr/bin/python3 and its Pillow (Debian's python3-pil), with each
// frame's pixels when pixels is set.
TPillowFrames ReadWithPillow(const std::string& path, bool pixels = true);
