// Fixtures made in code: bitmap files of any depth, a scratch folder, file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Bytes.h"

struct TBmpShape {
    int32_t width = 4;
    int32_t height = 3; // negative: top row first
    uint16_t bitCount = 24;
    uint16_t planes = 1;
    uint32_t compression = 0;
    uint32_t clrUsed = 0; // as stored; the table written has this many entries (2^n when 0)
    uint8_t seed = 1;     // varies the pixels and colours
};

// A complete .BMP file: headers, colour table (up to 8 bits) and padded rows; bfSize is the
// file's size and bfOffBits the offset of the rows.
std::vector<uint8_t> MakeBmp(const TBmpShape& shape);
// The pixel block of a file made by MakeBmp (or any file whose header is sound).
std::vector<uint8_t> PixelBlockOf(const std::vector<uint8_t>& bmp);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
// Empty when a and b are the same; else their sizes and the first byte where they part, for a
// failure that shows where two files differ.
std::string WhereTheyDiffer(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A full disk for as long as it lives: files of this process may not grow past bytes (a write
// past them fails; the signal it would raise is ignored).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(uint64_t bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    uint64_t saved_ = 0;
};

// The test data folder, or empty when it is not there.
std::string BmpSuiteDir();
// Every .bmp file of the corpus (all its folders), sorted.
std::vector<std::string> BmpSuiteFiles();
