/*
 * Builds test inputs in memory, moves whole files to and from disk, and holds disk or process
 * state for the length of a scope. Bitmaps come from a shape by fixed arithmetic, so the same
 * shape gives the same bytes each time. The temporary folder and the file size limit are set up in
 * constructors and undone in destructors.
 */
#include "support/Fixtures.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

std::vector<uint8_t> MakeBmp(const TBmpShape& s) {
    // A clrUsed of 0 means a full table up to 8 bits (4 bits: 16 entries) and no table above that.
    const uint32_t tableEntries =
        s.bitCount <= 8 ? (s.clrUsed ? s.clrUsed : (1u << s.bitCount)) : s.clrUsed;
    const uint32_t rows = static_cast<uint32_t>(s.height < 0 ? -s.height : s.height);
    // Rows are rounded up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, 16 bytes.
    const uint32_t rowBytes = ((static_cast<uint32_t>(s.width) * s.bitCount + 31) / 32) * 4;
    const uint32_t offBits = 54 + 4 * tableEntries;
    const uint32_t fileSize = offBits + rowBytes * rows;
    std::vector<uint8_t> b(fileSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    SetLE32(b, 2, fileSize);
    SetLE32(b, 10, offBits);
    SetLE32(b, 14, 40);
    SetLE32(b, 18, static_cast<uint32_t>(s.width));
    SetLE32(b, 22, static_cast<uint32_t>(s.height));
    SetLE16(b, 26, s.planes);
    SetLE16(b, 28, s.bitCount);
    SetLE32(b, 30, s.compression);
    SetLE32(b, 34, rowBytes * rows);
    SetLE32(b, 46, s.clrUsed);
    for (uint32_t i = 0; i < tableEntries; ++i) {
        b[54 + 4 * i] = static_cast<uint8_t>(i * 7 + s.seed);      // blue
        b[54 + 4 * i + 1] = static_cast<uint8_t>(i * 13 + s.seed); // green
        b[54 + 4 * i + 2] = static_cast<uint8_t>(i * 29 + s.seed); // red
    }
    // The pattern fills the row padding too, not just the pixels.
    for (uint32_t i = offBits; i < fileSize; ++i) {
        b[i] = static_cast<uint8_t>((i * 31) ^ s.seed);
    }
    return b;
}

std::vector<uint8_t> PixelBlockOf(const std::vector<uint8_t>& bmp) {
    const uint32_t size = LE32At(bmp, 2);
    const uint32_t off = LE32At(bmp, 10);
    return std::vector<uint8_t>(bmp.begin() + off, bmp.begin() + size);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

TTempDir::TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "fw-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so pattern must be a writable string.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TTempDir::~TTempDir() {
    // Given an error code, remove_all reports a file it cannot remove there instead of throwing
    // out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

TFileSizeLimit::TFileSizeLimit(uint64_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    saved_ = limit.rlim_cur;
    // Only the soft limit is lowered; a process may raise that again up to its hard limit, which
    // the destructor relies on.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = saved_;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
}

std::string BmpSuiteDir() {
    const fs::path dir = fs::path(FW_TESTDATA) / "bmpsuite";
    return fs::is_directory(dir) ? dir.string() : std::string();
}

std::vector<std::string> BmpSuiteFiles() {
    std::vector<std::string> files;
    const std::string dir = BmpSuiteDir();
    if (dir.empty()) {
        return files;
    }
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file() && e.path().extension() == ".bmp") {
            files.push_back(e.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string WhereTheyDiffer(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a == b) {
        return "";
    }
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    std::string text = std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                       " bytes, first different at byte " + std::to_string(at);
    // When one is the start of the other there is no pair of bytes to show: 1 2 against 1 2 3
    // gives "2 and 3 bytes, first different at byte 2".
    if (at < a.size() && at < b.size()) {
        text += " (" + std::to_string(a[at]) + " against " + std::to_string(b[at]) + ")";
    }
    return text;
}
