// RGB into Y'CbCr by a matrix's own definition, rounded: what a conversion must give, for the
// tests of the conversions into streams and out of them. Header only.
#pragma once

#include <cmath>

struct TMatrix {
    double Kr;
    double Kb;
};
constexpr TMatrix BT709{0.2126, 0.0722};
constexpr TMatrix BT601{0.299, 0.114};

struct TYcc {
    int Y = 0;
    int Cb = 0;
    int Cr = 0;
};

// Limited range: luma 16..235, chroma 16..240; full range: 0..255 both.
inline TYcc YccOf(int r, int g, int b, TMatrix m, bool full) {
    const double y = (m.Kr * r + (1 - m.Kr - m.Kb) * g + m.Kb * b) / 255;
    const double cb = (b / 255.0 - y) / (2 * (1 - m.Kb));
    const double cr = (r / 255.0 - y) / (2 * (1 - m.Kr));
    const double luma = full ? 255 : 219;
    const double chroma = full ? 255 : 224;
    return {static_cast<int>(std::lround((full ? 0 : 16) + luma * y)),
            static_cast<int>(std::lround(128 + chroma * cb)),
            static_cast<int>(std::lround(128 + chroma * cr))};
}
