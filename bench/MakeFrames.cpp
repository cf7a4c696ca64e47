// fw-bench-frames DIR COUNT WIDTH HEIGHT: writes COUNT 24-bit bitmaps DIR/0001.bmp ... with
// content that differs from frame to frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ByteOrder.h"

// The 54 header bytes are filled once, before the loop. Each frame then rewrites only the pixels
// in the same buffer and saves the whole of it, so the headers and the zero row padding carry over
// from file to file.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DIR COUNT WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    const uint32_t w = static_cast<uint32_t>(std::atoi(argv[3]));
    const uint32_t h = static_cast<uint32_t>(std::atoi(argv[4]));
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a
    // row of 16.
    const uint32_t row = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + size_t{row} * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(b.data() + 2, static_cast<uint32_t>(b.size()));
    PutLe32(b.data() + 10, 54);
    PutLe32(b.data() + 14, 40);
    PutLe32(b.data() + 18, w);
    PutLe32(b.data() + 22, h);
    b[26] = 1;
    b[28] = 24;
    PutLe32(b.data() + 34, row * h);
    for (int f = 1; f <= count; ++f) {
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* p = &b[54 + size_t{row} * y];
            for (uint32_t x = 0; x < w; ++x) {
                // The casts keep the low 8 bits, so x = 250 in frame 10 gives 260, stored as 4.
                p[3 * x] = static_cast<uint8_t>(x + f);
                p[3 * x + 1] = static_cast<uint8_t>(y + 2 * f);
                p[3 * x + 2] = static_cast<uint8_t>(x ^ y ^ f);
            }
        }
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.bmp", f);
        FILE* out = std::fopen((dir + name).c_str(), "wb");
        // fclose runs only after a full write, and its result counts because buffered bytes may
        // reach the disk only then.
        if (!out || std::fwrite(b.data(), 1, b.size(), out) != b.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
