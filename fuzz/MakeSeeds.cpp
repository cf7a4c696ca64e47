// fw_fuzz_seeds <dir>: writes the seed files of the targets whose inputs the BMP corpus does
// not supply: property streams of integer lists, file lists, and small movies.
//   <dir>/intlist/  <dir>/filelist/  <dir>/player/
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SeedMovies.h"
#include "framelist/Filer.h"
#include "framelist/IntList.h"

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

namespace {

bool Save(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string Stream(const std::vector<int>& values, int min = 0, int max = 0) {
    TIntegerList list;
    list.Min = min;
    list.Max = max;
    for (const int v : values) {
        list.Add(v);
    }
    std::vector<std::uint8_t> bytes;
    TWriter writer(bytes);
    writer.WriteProperties(list);
    return std::string(bytes.begin(), bytes.end());
}

int WriteIntListSeeds(const fs::path& dir) {
    std::vector<int> full(TIntegerList::MaxValues, 1);
    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"empty", Stream({})},
        {"max-and-values", Stream({5, 1000000}, 0, 1000000)},
        {"all-forms",
         Stream({0, -128, 127, -129, 128, -32768, 32767, -32769, 32768, INT32_MIN, INT32_MAX})},
        {"range", Stream({1, 10, 5}, 1, 10)},
        {"full", Stream(full)},
        // Values first, then a range that they break: the stream order the writer never makes.
        {"values-then-range",
         std::string("\x08Integers\x01\x02\x05\x02\x07\x00\x03Min\x02\x01\x03Max\x02\x06\x00", 27)},
    };
    for (const auto& [name, bytes] : seeds) {
        Save(dir / name, bytes);
    }
    return static_cast<int>(seeds.size());
}

int WriteFileListSeeds(const fs::path& dir) {
    std::string lf, wide;
    for (int i = 0; i < 400; ++i) {
        lf += "/tmp/frame" + std::to_string(i) + ".bmp\n"; // several 4096-byte blocks
    }
    wide = std::string(300, 'x') + "\r\n" + std::string(4200, 'y') + "\n";
    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"crlf", "C:\\A.BMP\r\nC:\\B.BMP\r\n"},
        {"lf-no-last-end", "a.bmp\nb.bmp\nc.bmp"},
        {"cr-only", "a.bmp\rb.bmp\r\rc.bmp\r"},
        {"ctrl-z", std::string("a.bmp\r\nb.bmp\x1a"
                               "c.bmp\r\n")},
        {"blank-lines", "\r\n\n\r\na.bmp\r\n"},
        {"blocks", lf},
        {"long-lines", wide},
        {"nul", std::string("a\0b.bmp\r\n", 9)},
    };
    for (const auto& [name, bytes] : seeds) {
        Save(dir / name, bytes);
    }
    return static_cast<int>(seeds.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed-dir>\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const fs::path root = argv[1];
    for (const char* target : {"intlist", "filelist", "player"}) {
        fs::create_directories(root / target);
    }
    const int lists = WriteIntListSeeds(root / "intlist");
    const int texts = WriteFileListSeeds(root / "filelist");
    const int movies = WriteSeedMovies(root / "player");
    std::printf("seeds: %d integer-list streams, %d file lists, %d movies in %s\n", lists, texts,
                movies, root.c_str());
    return movies > 0 ? 0 : 1;
}
