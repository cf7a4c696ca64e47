// Which libswscale filter scales photographs down best: frames of a phone's size (4032 x 3024)
// made here (a detailed synthetic photograph: smooth light, textures at many scales, hard edges
// and sensor grain; or a binary PPM given as the first argument) are scaled down to the sizes
// users ask for with SWS_AREA, SWS_LANCZOS and the fitter's default SWS_BICUBIC, each with
// SWS_ACCURATE_RND, and compared by SSIM (luma, BT.709) against two references: an exact box
// (area) average computed in floating point, and Pillow's LANCZOS (through /usr/bin/python3,
// when it has Pillow). Prints one line per size and filter: the SSIMs and the time taken.
//   fw-bench-scale-filter [photo.ppm]
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

struct TImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

uint8_t Clamp(double v) {
    return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// A scene with what photographs hold: a sky-like gradient, foliage-like texture from octaves of
// value noise, fine periodic detail (fabric, brickwork), hard-edged objects and grain.
TImage MakePhoto(int width, int height) {
    TImage im{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    std::mt19937 random(42);
    const int cells = 64;
    std::vector<float> lattice(static_cast<size_t>(cells) * cells);
    for (float& v : lattice) {
        v = std::uniform_real_distribution<float>(0, 1)(random);
    }
    const auto noise = [&](double x, double y) {
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0;
        const double fy = y - y0;
        const auto at = [&](int i, int j) {
            return lattice[static_cast<size_t>(((j % cells) + cells) % cells) * cells +
                           static_cast<size_t>(((i % cells) + cells) % cells)];
        };
        const double sx = fx * fx * (3 - 2 * fx);
        const double sy = fy * fy * (3 - 2 * fy);
        const double a = at(x0, y0) + sx * (at(x0 + 1, y0) - at(x0, y0));
        const double b = at(x0, y0 + 1) + sx * (at(x0 + 1, y0 + 1) - at(x0, y0 + 1));
        return a + sy * (b - a);
    };
    std::normal_distribution<double> grain(0, 3.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            double r = 0;
            double g = 0;
            double b = 0;
            if (v < 0.35) { // sky
                r = 120 + 60 * v;
                g = 160 + 50 * v;
                b = 230 - 30 * v;
            } else { // foliage: noise octaves down to a couple of pixels
                double t = 0;
                double amplitude = 0.5;
                for (double f = 8; f <= 1024; f *= 2, amplitude *= 0.6) {
                    t += amplitude * noise(u * f, v * f * height / width);
                }
                r = 40 + 90 * t;
                g = 70 + 130 * t;
                b = 30 + 50 * t;
            }
            // A building with brickwork of a few pixels a course and windows.
            if (u > 0.55 && u < 0.85 && v > 0.2 && v < 0.9) {
                const bool mortar = y % 9 == 0 || (x + (y / 9 % 2) * 11) % 22 == 0;
                r = mortar ? 200 : 150 + 20 * noise(x * 0.3, y * 0.3);
                g = mortar ? 195 : 70;
                b = mortar ? 185 : 55;
                const bool window =
                    (x % 160 > 40 && x % 160 < 120) && (y % 200 > 50 && y % 200 < 150);
                if (window) {
                    r = g = b = 30 + 200 * (1 - v);
                }
            }
            // A thin wire across the sky and a fence of fine bars.
            if (std::abs(y - (600 + 0.08 * x)) < 1.5) {
                r = g = b = 20;
            }
            if (v > 0.85 && x % 14 < 4) {
                r = g = b = 235;
            }
            const size_t at = (static_cast<size_t>(y) * width + x) * 3;
            im.rgb[at] = Clamp(r + grain(random));
            im.rgb[at + 1] = Clamp(g + grain(random));
            im.rgb[at + 2] = Clamp(b + grain(random));
        }
    }
    return im;
}

bool ReadPpm(const char* path, TImage& im) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    int maxValue = 0;
    const bool ok = std::fscanf(f, "P6 %d %d %d", &im.width, &im.height, &maxValue) == 3 &&
                    maxValue == 255 && std::fgetc(f) != EOF;
    im.rgb.resize(static_cast<size_t>(im.width) * im.height * 3);
    const bool read = ok && std::fread(im.rgb.data(), 1, im.rgb.size(), f) == im.rgb.size();
    std::fclose(f);
    return read;
}

bool WritePpm(const std::string& path, const TImage& im) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    std::fprintf(f, "P6 %d %d 255\n", im.width, im.height);
    const bool ok = std::fwrite(im.rgb.data(), 1, im.rgb.size(), f) == im.rgb.size();
    return std::fclose(f) == 0 && ok;
}

// The exact area average: each output pixel is the mean of the input over its footprint,
// partial pixels weighted by the part covered.
TImage AreaReference(const TImage& in, int width, int height) {
    const double sx = static_cast<double>(in.width) / width;
    const double sy = static_cast<double>(in.height) / height;
    // Horizontal pass into floats, then vertical.
    std::vector<double> rows(static_cast<size_t>(in.height) * width * 3);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double a = x * sx;
            const double b = a + sx;
            double sum[3] = {0, 0, 0};
            for (int i = static_cast<int>(a); i < in.width && i < b; ++i) {
                const double w = std::fmin(b, i + 1.0) - std::fmax(a, static_cast<double>(i));
                for (int c = 0; c < 3; ++c) {
                    sum[c] += w * in.rgb[(static_cast<size_t>(y) * in.width + i) * 3 + c];
                }
            }
            for (int c = 0; c < 3; ++c) {
                rows[(static_cast<size_t>(y) * width + x) * 3 + c] = sum[c] / sx;
            }
        }
    }
    TImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        const double a = y * sy;
        const double b = a + sy;
        for (int x = 0; x < width; ++x) {
            double sum[3] = {0, 0, 0};
            for (int j = static_cast<int>(a); j < in.height && j < b; ++j) {
                const double w = std::fmin(b, j + 1.0) - std::fmax(a, static_cast<double>(j));
                for (int c = 0; c < 3; ++c) {
                    sum[c] += w * rows[(static_cast<size_t>(j) * width + x) * 3 + c];
                }
            }
            for (int c = 0; c < 3; ++c) {
                out.rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = Clamp(sum[c] / sy);
            }
        }
    }
    return out;
}

// Pillow's LANCZOS of the picture, or an empty image when Pillow is not there.
TImage PillowReference(const std::string& source, int width, int height) {
    const std::string target = source + "." + std::to_string(width) + ".ppm";
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "Image.open(sys.argv[1]).resize((int(sys.argv[2]), int(sys.argv[3])), "
        "Image.LANCZOS).save(sys.argv[4])\" " +
        source + " " + std::to_string(width) + " " + std::to_string(height) + " " + target +
        " 2>/dev/null";
    TImage out;
    if (std::system(command.c_str()) != 0 || !ReadPpm(target.c_str(), out)) {
        return {};
    }
    std::remove(target.c_str());
    return out;
}

TImage Scale(const TImage& in, int width, int height, int flags, double& seconds) {
    TImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    const auto start = std::chrono::steady_clock::now();
    SwsContext* sws = sws_getContext(in.width, in.height, AV_PIX_FMT_RGB24, width, height,
                                     AV_PIX_FMT_RGB24, flags, nullptr, nullptr, nullptr);
    const uint8_t* src[4] = {in.rgb.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {in.width * 3, 0, 0, 0};
    uint8_t* dst[4] = {out.rgb.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {width * 3, 0, 0, 0};
    sws_scale(sws, src, srcStride, 0, in.height, dst, dstStride);
    sws_freeContext(sws);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

std::vector<double> Luma(const TImage& im) {
    std::vector<double> y(static_cast<size_t>(im.width) * im.height);
    for (size_t i = 0; i < y.size(); ++i) {
        y[i] = 0.2126 * im.rgb[3 * i] + 0.7152 * im.rgb[3 * i + 1] + 0.0722 * im.rgb[3 * i + 2];
    }
    return y;
}

// Mean SSIM of the luma over 8 x 8 windows at a step of 4 (the constants of the SSIM paper).
double Ssim(const TImage& a, const TImage& b) {
    const std::vector<double> x = Luma(a);
    const std::vector<double> y = Luma(b);
    const double c1 = (0.01 * 255) * (0.01 * 255);
    const double c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    int windows = 0;
    for (int top = 0; top + 8 <= a.height; top += 4) {
        for (int left = 0; left + 8 <= a.width; left += 4) {
            double mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
            for (int j = 0; j < 8; ++j) {
                for (int i = 0; i < 8; ++i) {
                    const size_t at = static_cast<size_t>(top + j) * a.width + left + i;
                    mx += x[at];
                    my += y[at];
                    xx += x[at] * x[at];
                    yy += y[at] * y[at];
                    xy += x[at] * y[at];
                }
            }
            const double n = 64;
            mx /= n;
            my /= n;
            const double vx = xx / n - mx * mx;
            const double vy = yy / n - my * my;
            const double cov = xy / n - mx * my;
            total +=
                ((2 * mx * my + c1) * (2 * cov + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2));
            ++windows;
        }
    }
    return total / windows;
}

} // namespace

int main(int argc, char** argv) {
    TImage photo;
    if (argc > 1) {
        if (!ReadPpm(argv[1], photo)) {
            std::fprintf(stderr, "cannot read %s as a binary PPM\n", argv[1]);
            return 2;
        }
    } else {
        photo = MakePhoto(4032, 3024);
    }
    const std::string source = "/tmp/fw-bench-scale-filter-" + std::to_string(getpid()) + ".ppm";
    if (!WritePpm(source, photo)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 2;
    }
    struct TFilter {
        const char* name;
        int flags;
    } filters[] = {{"area", SWS_AREA | SWS_ACCURATE_RND},
                   {"lanczos", SWS_LANCZOS | SWS_ACCURATE_RND},
                   {"bicubic", SWS_BICUBIC | SWS_ACCURATE_RND}};
    // Contain into 1920 x 1080 and 1280 x 720 of a 4:3 frame, and the GIF width of 480.
    const int sizes[][2] = {{1440, 1080}, {960, 720}, {480, 360}};
    std::printf("%dx%d photo\n%-10s %-8s %12s %12s %9s\n", photo.width, photo.height, "size",
                "filter", "SSIM/area", "SSIM/Pillow", "ms");
    for (const auto& size : sizes) {
        const TImage area = AreaReference(photo, size[0], size[1]);
        const TImage pillow = PillowReference(source, size[0], size[1]);
        for (const TFilter& f : filters) {
            double best = 1e9;
            TImage scaled;
            for (int run = 0; run < 3; ++run) {
                double seconds = 0;
                scaled = Scale(photo, size[0], size[1], f.flags, seconds);
                best = std::fmin(best, seconds);
            }
            const std::string label = std::to_string(size[0]) + "x" + std::to_string(size[1]);
            std::printf(
                "%-10s %-8s %12.5f %12s %9.1f\n", label.c_str(), f.name, Ssim(scaled, area),
                pillow.width == 0 ? "-" : std::to_string(Ssim(scaled, pillow)).substr(0, 7).c_str(),
                best * 1000);
        }
    }
    std::remove(source.c_str());
    return 0;
}
