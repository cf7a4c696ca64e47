#include "compress/MovieFormats.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

const std::vector<TMovieFormat>& MovieFormats() {
    static const std::vector<TMovieFormat> table = {
        {"avi", "AVI", {"avi"}, MakeAviMovie},
    };
    return table;
}

const TMovieFormat* FindMovieFormat(const std::string& name) {
    const std::string wanted = Lower(name);
    for (const TMovieFormat& f : MovieFormats()) {
        if (f.Name == wanted) {
            return &f;
        }
    }
    return nullptr;
}

const TMovieFormat& MovieFormatForPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string extension = Lower(path.substr(dot + 1));
        for (const TMovieFormat& f : MovieFormats()) {
            if (std::find(f.Extensions.begin(), f.Extensions.end(), extension) !=
                f.Extensions.end()) {
                return f;
            }
        }
    }
    return MovieFormats().front();
}
