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

// The code needs at least four characters: each one in the table has four except "*", which
// MovieCompressors skips.
const TCompressor* ByCode(const std::string& code) {
    const TCompressor* c = FindCompressor(mmioFOURCC(code[0], code[1], code[2], code[3]));
    return c;
}

} // namespace

// Frames built without compression into MP4, QuickTime and WebM go through H.264 High or VP9
// profile 0, 8-bit 4:2:0, which every browser, phone and television decodes, at the quality a
// compressed build starts from: a rate factor of 17.85 for x264 and 22.05 for VP9 (as its
// compressor runs, in real time). Measured by fw-bench-default-quality (bench/compress) on eight
// frames of a photograph (704 x 460, fine detail) and of a made scene (640 x 480: gradients,
// texture, hard edges, grain of 8 levels), luma PSNR against the 4:2:0 pictures: H.264 46.3 and
// 45.2 dB, VP9 47.0 and 42.0 dB (the grain alone is 41 dB); RGB PSNR: H.264 36.1 and 36.3 dB,
// VP9 35.0 and 35.4 dB, where 4:2:0 without any encoder reaches 37.8 and 37.3 dB. Quality 7500
// adds 0.7 to 4.6 dB of luma for 18 to 107% more bytes; 5500 loses 0.6 to 4.5 dB.
// Lossless and 4:4:4 are compressors to choose; Matroska, the archive kind, keeps FFV1.
constexpr int PlayEverywhereQuality = 6500;

const std::vector<TMovieFormat>& MovieFormats() {
    static const std::vector<TMovieFormat> table = {
        {"avi", "AVI", {"avi"}, MakeAviMovie, "", {}, "", -1},
        {"mp4",
         "MP4",
         {"mp4", "m4v"},
         MakeLavfMovie,
         "mp4",
         {"H264", "HEVC", "AV01", "MJPG", "H44L"},
         "H264",
         PlayEverywhereQuality},
        {"mov",
         "QuickTime",
         {"mov"},
         MakeLavfMovie,
         "mov",
         {"H264", "HEVC", "MJPG", "apcn", "H44L", "ap4h"}, // libavformat writes AV1 into MP4 only
         "H264",
         PlayEverywhereQuality},
        {"mkv", "Matroska", {"mkv"}, MakeLavfMovie, "matroska", {"H264", "FFV1", "*"}, "FFV1", -1},
        {"webm",
         "WebM",
         {"webm"},
         MakeLavfMovie,
         "webm",
         {"VP90", "VP80", "AV01", "V94L"},
         "VP90",
         PlayEverywhereQuality},
        {"gif", "GIF", {"gif"}, MakeGifMovie, "gif", {"GIFF", "GIFM"}, "GIFF", -1},
        {"apng", "Animated PNG", {"apng"}, MakeApngMovie, "apng", {"APNG"}, "APNG", -1},
        {"webp", "WebP", {"webp"}, MakeWebpMovie, "webp", {"WEBL", "WEBP"}, "WEBL", -1},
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
    // The dot must come after the last slash, or a folder's dot would count: in "out.d/movie" the
    // dot is at 3 and the slash at 5, so the result is AVI.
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
    // The query gives 1 for yes, 0 for no and a negative value when libavformat cannot tell; only
    // a clear yes counts.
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
    // Listed codes are already in, in table order, so the default stays in front. Without a "*",
    // this pass can add only a further compressor that shares a listed code.
    for (const TCompressor& c : Compressors()) {
        if (std::find(list.begin(), list.end(), &c) == list.end() && MovieTakes(format, c)) {
            list.push_back(&c);
        }
    }
    return list;
}
