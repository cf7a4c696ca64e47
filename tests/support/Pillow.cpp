#include "support/Pillow.h"

#include <sstream>

#include "support/Fixtures.h"
#include "support/RunProgram.h"

namespace {

// Prints the frame count, the size and each duration; writes every frame's RGBA bytes, one
// after the other, to the second argument (when given). The duration is read once the frame is
// loaded: for WebP, Pillow sets it only then.
const char* const Script = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
n = getattr(im, "n_frames", 1)
out = open(sys.argv[2], "wb") if len(sys.argv) > 2 else None
print(n, im.size[0], im.size[1])
for i in range(n):
    im.seek(i)
    rgba = im.convert("RGBA")
    print(float(im.info.get("duration", 0)))
    if out:
        out.write(rgba.tobytes())
)";

} // namespace

TPillowFrames ReadWithPillow(const std::string& path, bool pixels) {
    TPillowFrames f;
    TTempDir dir;
    const std::string raw = dir.File("frames.rgba");
    std::vector<std::string> args = {"-c", Script, path};
    if (pixels) {
        args.push_back(raw);
    }
    const TRun run = RunProgram("/usr/bin/python3", args);
    std::istringstream out(run.out);
    int count = 0, width = 0, height = 0;
    if (run.status != 0 || !(out >> count >> width >> height) || count <= 0) {
        f.error = "Pillow: " + run.err;
        return f;
    }
    double duration = 0;
    while (out >> duration) {
        f.durations.push_back(duration);
    }
    if (static_cast<int>(f.durations.size()) != count) {
        f.error = "Pillow gave " + std::to_string(f.durations.size()) + " durations for " +
                  std::to_string(count) + " frames";
        return f;
    }
    if (!pixels) {
        return f;
    }
    const std::vector<uint8_t> bytes = ReadBytes(raw);
    const size_t frame = static_cast<size_t>(width) * height * 4;
    if (bytes.size() != frame * count) {
        f.error = "Pillow wrote " + std::to_string(bytes.size()) + " bytes of pixels";
        return f;
    }
    for (int i = 0; i < count; ++i) {
        TRgba picture{width, height, {}};
        picture.bgra.assign(bytes.begin() + frame * i, bytes.begin() + frame * (i + 1));
        for (size_t p = 0; p < frame; p += 4) {
            std::swap(picture.bgra[p], picture.bgra[p + 2]); // R, G, B, A to B, G, R, A
        }
        f.frames.push_back(std::move(picture));
    }
    return f;
}
