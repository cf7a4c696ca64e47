// The shared BMP corpus: where it is, its files, and the reference images of each.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

inline std::filesystem::path Suite() {
    return std::filesystem::path(FW_TESTDATA) / "bmpsuite";
}

// Every bitmap of the corpus, as "g/pal8.bmp"; none when the corpus is missing.
inline std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    for (const char* group : {"g", "q", "b", "x"}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Suite() / group, ec)) {
            if (e.path().extension() == ".bmp") {
                files.push_back(std::string(group) + "/" + e.path().filename().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The reference images of each file from reference.tsv, the intended display first; none when
// the corpus says no display is correct.
inline std::vector<std::string> References(const std::string& file) {
    std::ifstream in(Suite() / "reference.tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, image;
        if (std::getline(fields, name, '\t') && name == file) {
            std::vector<std::string> images;
            while (fields >> image) {
                if (image != "-") {
                    images.push_back(image);
                }
            }
            return images;
        }
    }
    return {};
}
