#include "compress/MovieFormats.h"

#include <algorithm>
#include <cctype>

#include "compress/Compressors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const TCompressor* ByCode(const std::string& code) {
    const TCompressor* c = FindCompressor(mmioFOURCC(code[0], code[1], code[2], code[3]));
    return c;
}

} // namespace

const std::vector<TMovieFormat>& MovieFormats() {
    static const std::vector<TMovieFormat> table = {
        {"avi", "AVI", {"avi"}, MakeAviMovie, "", {}, "", false},
        {"mp4",
         "MP4",
         {"mp4", "m4v"},
         MakeLavfMovie,
         "mp4",
         {"H264", "HEVC", "AV01", "MJPG"},
         "H264",
         true},
        {"mov", "QuickTime", {"mov"}, MakeLavfMovie, "mov",
         {"H264", "HEVC", "AV01", "MJPG", "apcn", "ap4h"}, "H264", true},
        {"mkv", "Matroska", {"mkv"}, MakeLavfMovie, "matroska", {"H264", "FFV1", "*"}, "FFV1",
         false},
        {"webm", "WebM", {"webm"}, MakeLavfMovie, "webm", {"VP90", "VP80", "AV01"}, "VP90", true},
        {"gif", "GIF", {"gif"}, MakeGifMovie, "gif", {"GIFF", "GIFM"}, "GIFF", false},
        {"apng", "Animated PNG", {"apng"}, MakeApngMovie, "apng", {"APNG"}, "APNG", false},
        {"webp", "WebP", {"webp"}, MakeWebpMovie, "webp", {"WEBL", "WEBP"}, "WEBL", false},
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

bool MovieTakes(const TMovieFormat& format, const TCompressor& compressor) {
    if (format.Muxer.empty()) {
        return compressor.Avi; // our AVI writer
    }
    if (std::find(format.Codecs.begin(), format.Codecs.end(), compressor.Code()) !=
        format.Codecs.end()) {
        return true;
    }
    // Palette compressors need the GIF writer's palettes.
    if (format.Codecs.empty() || format.Codecs.back() != "*" || compressor.Encoder == nullptr ||
        compressor.PixelFormat == AV_PIX_FMT_PAL8) {
        return false;
    }
    const AVOutputFormat* muxer = av_guess_format(format.Muxer.c_str(), nullptr, nullptr);
    return muxer != nullptr &&
           avformat_query_codec(muxer, compressor.Encoder->id, FF_COMPLIANCE_NORMAL) == 1;
}

std::vector<const TCompressor*> MovieCompressors(const TMovieFormat& format) {
    std::vector<const TCompressor*> list;
    if (format.Muxer.empty()) {
        for (const TCompressor& c : Compressors()) {
            if (c.Avi) {
                list.push_back(&c);
            }
        }
        return list;
    }
    for (const std::string& code : format.Codecs) {
        if (code != "*") {
            if (const TCompressor* c = ByCode(code)) {
                list.push_back(c);
            }
        }
    }
    for (const TCompressor& c : Compressors()) {
        if (std::find(list.begin(), list.end(), &c) == list.end() && MovieTakes(format, c)) {
            list.push_back(&c);
        }
    }
    return list;
}
