#include "compress/Compressors.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "common/ByteOrder.h"
#include "compress/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

struct TCandidate {
    const char* code;
    const char* name;
    std::vector<const char*> encoders; // the first one present is used
    AVPixelFormat format;
    TQualityControl quality;
    TKeyFrameControl keyFrames;
    bool dataRate;
    bool lossless;
    bool avi = true;
    int crfWorst = 51;
    const char* options = "";
    AVPixelFormat alphaFormat = AV_PIX_FMT_NONE; // see TCompressor
    const char* alphaOptions = "";
    bool storesCode = false;
};

// The pixel formats are those the formats' usual decoders expect in an AVI: 4:2:0 for the
// MPEG family and Motion JPEG, RGB for the lossless ones so that pictures come back exactly.
const std::vector<TCandidate>& Candidates() {
    using Q = TQualityControl;
    using K = TKeyFrameControl;
    static const std::vector<TCandidate> list = {
        {"MSVC",
         "Microsoft Video 1",
         {"msvideo1"},
         AV_PIX_FMT_RGB555LE,
         Q::None,
         K::KeyIntMin,
         false,
         false},
        {"cvid", "Cinepak", {"cinepak"}, AV_PIX_FMT_RGB24, Q::QScale, K::GopSize, false, false},
        {"MJPG", "Motion JPEG", {"mjpeg"}, AV_PIX_FMT_YUVJ420P, Q::QScale, K::None, true, false},
        {"FMP4",
         "MPEG-4 Part 2",
         {"mpeg4"},
         AV_PIX_FMT_YUV420P,
         Q::QScale,
         K::GopSize,
         true,
         false},
        {"XVID",
         "Xvid MPEG-4",
         {"libxvid", "mpeg4"},
         AV_PIX_FMT_YUV420P,
         Q::QScale,
         K::GopSize,
         true,
         false},
        {"H264", "H.264", {"libx264"}, AV_PIX_FMT_YUV420P, Q::Crf, K::GopSize, true, false},
        {"HFYU", "HuffYUV", {"huffyuv"}, AV_PIX_FMT_RGB24, Q::None, K::None, false, true},
        {"FFV1", "FFV1", {"ffv1"}, AV_PIX_FMT_BGR0, Q::None, K::GopSize, false, true},
        {"ULRG", "UT Video", {"utvideo"}, AV_PIX_FMT_GBRP, Q::None, K::None, false, true},
        {"MPNG", "PNG", {"png"}, AV_PIX_FMT_RGB24, Q::None, K::None, false, true},
        // For the other containers only.
        {"HEVC",
         "H.265 (HEVC)",
         {"libx265"},
         AV_PIX_FMT_YUV420P,
         Q::Crf,
         K::GopSize,
         true,
         false,
         false,
         51,
         "x265-params=log-level=error"},
        {"AV01",
         "AV1",
         {"libaom-av1", "libsvtav1"},
         AV_PIX_FMT_YUV420P,
         Q::Crf,
         K::GopSize,
         true,
         false,
         false,
         63,
         "cpu-used=8:row-mt=1:usage=realtime:preset=10"},
        {"VP90",
         "VP9",
         {"libvpx-vp9"},
         AV_PIX_FMT_YUV420P,
         Q::Crf,
         K::GopSize,
         true,
         false,
         false,
         63,
         "deadline=realtime:cpu-used=8:row-mt=1",
         AV_PIX_FMT_YUVA420P},
        {"VP80",
         "VP8",
         {"libvpx"},
         AV_PIX_FMT_YUV420P,
         Q::Crf,
         K::GopSize,
         true,
         false,
         false,
         63,
         "deadline=realtime:cpu-used=8"},
        // Without loss in YUV (the conversion from RGB rounds) and with the colour at full
        // resolution: for keeping, not for every player. VP9's lossless mode at the real-time
        // speeds above 5 breaks libvpx 1.12 on noisy frames (a double free at the end).
        {"H44L",
         "H.264, lossless 4:4:4",
         {"libx264"},
         AV_PIX_FMT_YUV444P,
         Q::None,
         K::GopSize,
         false,
         false,
         false,
         51,
         "qp=0"},
        {"V94L",
         "VP9, lossless 4:4:4",
         {"libvpx-vp9"},
         AV_PIX_FMT_YUV444P,
         Q::None,
         K::GopSize,
         false,
         false,
         false,
         63,
         "lossless=1:deadline=good:cpu-used=5:row-mt=1"},
        // prores_ks makes 4:2:2 into 422 HQ unless told its profile.
        {"apcn",
         "ProRes 422",
         {"prores_ks"},
         AV_PIX_FMT_YUV422P10LE,
         Q::QScale,
         K::None,
         false,
         false,
         false,
         51,
         "profile=standard",
         AV_PIX_FMT_NONE,
         "",
         true},
        {"ap4h",
         "ProRes 4444",
         {"prores_ks"},
         AV_PIX_FMT_YUVA444P10LE,
         Q::QScale,
         K::None,
         false,
         false,
         false,
         51,
         "profile=4444",
         AV_PIX_FMT_NONE,
         "",
         true},
        // With alpha, each frame is stored whole and its transparent pixels left transparent:
        // the encoder's savings (a frame cut to what changed, unchanged pixels transparent)
        // would let the frame before show through them.
        {"GIFF",
         "GIF, a palette for each frame",
         {"gif"},
         AV_PIX_FMT_PAL8,
         Q::None,
         K::None,
         false,
         false,
         false,
         51,
         "",
         AV_PIX_FMT_NONE,
         "gifflags=0"},
        {"GIFM",
         "GIF, one palette for the movie",
         {"gif"},
         AV_PIX_FMT_PAL8,
         Q::None,
         K::None,
         false,
         false,
         false,
         51,
         "",
         AV_PIX_FMT_NONE,
         "gifflags=0"},
        // RGB unless the frames have alpha: zlib has a quarter less to compress.
        {"APNG",
         "Animated PNG",
         {"apng"},
         AV_PIX_FMT_RGB24,
         Q::None,
         K::None,
         false,
         true,
         false,
         51,
         "",
         AV_PIX_FMT_RGBA},
        {"WEBL",
         "WebP, lossless",
         {"libwebp"},
         AV_PIX_FMT_BGRA,
         Q::None,
         K::None,
         false,
         true,
         false},
        {"WEBP",
         "WebP, lossy",
         {"libwebp"},
         AV_PIX_FMT_BGRA,
         Q::QScale,
         K::None,
         false,
         false,
         false},
    };
    return list;
}

// Blanks fill a short text and characters past the fourth are ignored, so "MP" gives 'M', 'P', '
// ', ' '.
FOURCC CodeOf(const std::string& text) {
    char c[4] = {' ', ' ', ' ', ' '};
    for (size_t i = 0; i < 4 && i < text.size(); ++i) {
        c[i] = text[i];
    }
    return mmioFOURCC(c[0], c[1], c[2], c[3]);
}

bool SameText(const std::string& a, const std::string& b) {
    // Sizes are compared first because std::equal gets no end for b and would read past a shorter
    // one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: std::tolower is undefined for a negative char, which bytes
               // above 127 are where char is signed.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool SupportsFormat(const AVCodec* codec, AVPixelFormat format) {
    // The encoder's format list ends with AV_PIX_FMT_NONE. An encoder that gives no list at all
    // counts as not supporting the format, so it stays out of the registry.
    for (const AVPixelFormat* p = codec->pix_fmts; p != nullptr && *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == format) {
            return true;
        }
    }
    return false;
}

// Encoders that write the colour they are told into their own stream (H.264 and HEVC in the
// VUI, VP9 and AV1 in their colour configuration, ProRes in its frame header), so that it holds
// in an AVI too.
bool CarriesColour(const std::string& encoder) {
    return encoder == "libx264" || encoder == "libx265" || encoder == "libvpx-vp9" ||
           encoder == "libaom-av1" || encoder == "libsvtav1" || encoder == "prores_ks";
}

std::vector<TCompressor> MakeRegistry() {
    std::vector<TCompressor> list;
    TCompressor dib;
    dib.Handler = HandlerDIB;
    dib.Name = "Full Frames (Uncompressed)";
    dib.Lossless = true;
    list.push_back(dib);

    const AVCodecTag* const riff[] = {avformat_get_riff_video_tags(), nullptr};
    for (const TCandidate& c : Candidates()) {
        const FOURCC handler = CodeOf(c.code);
        for (const char* encoderName : c.encoders) {
            const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
            // Only what an AVI reader can tell by its code, and only in the format we feed.
            if (codec == nullptr || (c.avi && av_codec_get_id(riff, handler) != codec->id) ||
                !SupportsFormat(codec, c.format)) {
                continue;
            }
            TCompressor k;
            k.Handler = handler;
            k.Name = c.name;
            k.Encoder = codec;
            k.PixelFormat = c.format;
            k.Quality = c.quality;
            k.KeyFrames = c.keyFrames;
            k.DataRate = c.dataRate;
            k.Lossless = c.lossless;
            k.Avi = c.avi;
            k.CrfWorst = c.crfWorst;
            k.Options = c.options;
            if (SupportsFormat(codec, c.alphaFormat)) {
                k.AlphaFormat = c.alphaFormat;
            }
            k.AlphaOptions = c.alphaOptions;
            k.StoresCode = c.storesCode;
            list.push_back(k);
            break;
        }
    }
    return list;
}

} // namespace

std::string TCompressor::Code() const {
    std::string s(4, ' ');
    PutLe32(reinterpret_cast<uint8_t*>(s.data()), Handler);
    return s;
}

const std::vector<TCompressor>& Compressors() {
    static const std::vector<TCompressor> registry = MakeRegistry();
    return registry;
}

const TCompressor* FindCompressor(FOURCC handler) {
    for (const TCompressor& c : Compressors()) {
        if (c.Handler == handler) {
            return &c;
        }
    }
    return nullptr;
}

const TCompressor* FindCompressor(const std::string& codeOrName) {
    if (codeOrName.empty()) {
        return nullptr;
    }
    // A short text may still be a name. "png" is tried as the code "png ", matches none, and is
    // then found below by the name "PNG"; "dib" already matches "DIB " here once case is ignored.
    if (codeOrName.size() <= 4) {
        const std::string padded = codeOrName + std::string(4 - codeOrName.size(), ' ');
        if (const TCompressor* c = FindCompressor(CodeOf(padded))) {
            return c; // codes differ by case ("MJPG", "mjpg"), so an exact match comes first
        }
        for (const TCompressor& c : Compressors()) {
            if (SameText(c.Code(), padded)) {
                return &c;
            }
        }
    }
    for (const TCompressor& c : Compressors()) {
        // The null test keeps the uncompressed entry, which has no encoder name, from being
        // dereferenced.
        if (SameText(c.Name, codeOrName) || (c.Encoder && SameText(c.Encoder->name, codeOrName))) {
            return &c;
        }
    }
    return nullptr;
}

// BT.709 primaries, transfer and matrix with limited range, at every size: the colour of HD
// video, which players take for a tagged stream whatever its size (untagged, they guess BT.601
// below HD, which is why small and large movies looked different). Codecs that define their
// own keep it, tagged as such: Motion JPEG JPEG's BT.601 in full range, VP8 BT.601 limited (its
// stream can say nothing else, and libavcodec's decoder takes BT.601 whatever the container
// says). A stream that can say nothing of its colour (MPEG-4 Part 2 in an AVI) keeps the
// conversion its readers have always assumed and our files always had, BT.601 limited,
// untagged. RGB streams need no matrix.
TYuvColour StreamColour(const TCompressor& compressor, AVPixelFormat format, bool containerTags) {
    if (compressor.Encoder == nullptr || !IsYuvFormat(format)) {
        return {};
    }
    const std::string encoder = compressor.Encoder->name;
    const bool jpeg = encoder == "mjpeg";
    if (!jpeg && encoder != "libvpx" && !containerTags && !CarriesColour(encoder)) {
        return {};
    }
    TYuvColour colour;
    colour.Primaries = AVCOL_PRI_BT709;
    colour.Transfer = AVCOL_TRC_BT709;
    colour.Matrix = jpeg || encoder == "libvpx" ? AVCOL_SPC_BT470BG : AVCOL_SPC_BT709;
    colour.Range = jpeg ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    colour.Exact = containerTags;
    return colour;
}

bool CanCompress(const TCompressor& compressor, int width, int height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (compressor.Uncompressed()) {
        return true;
    }
    // UT Video's packet holds a byte a pixel; a slice's codes are padded to whole 32-bit words,
    // so rows of a width that is no multiple of 4 can overflow it on frames that do not
    // compress (noise), and the encoder then writes a frame cut short without a word.
    if (std::string(compressor.Encoder->name) == "utvideo" && width % 4 != 0) {
        return false;
    }
    // A trial open; its complaints about sizes it refuses are expected, so keep them quiet.
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    TVideoEncoder trial;
    const bool ok = trial.Open(compressor, width, height, {1, 25}, TCompressSettings{}) >= 0;
    trial.Close();
    av_log_set_level(level);
    return ok;
}

TFrameSize PaddedSize(const TCompressor& compressor, int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    // Some encoders (SVT-AV1) also want at least 64 pixels a side.
    for (const int least : {1, 64}) {
        // For 101 x 75 the sizes tried are 101 x 75, 102 x 76, 104 x 76, 104 x 80 and 112 x 80.
        // The smaller multiples come first so that the least black is added, and the first size
        // accepted ends the search.
        for (const int multiple : {1, 2, 4, 8, 16}) {
            // Worked out in 64 bits, since rounding up a width close to the int limit would
            // overflow an int.
            const int64_t w =
                (std::max(int64_t{width}, int64_t{least}) + multiple - 1) / multiple * multiple;
            const int64_t h =
                (std::max(int64_t{height}, int64_t{least}) + multiple - 1) / multiple * multiple;
            // The limit of 32767 is tested first, so the casts cannot lose anything and no encoder
            // is opened for a size that is out of range.
            if (w <= INT16_MAX && h <= INT16_MAX &&
                CanCompress(compressor, static_cast<int>(w), static_cast<int>(h))) {
                return {static_cast<int>(w), static_cast<int>(h)};
            }
        }
    }
    return {};
}

std::string LevelNote(const TCompressor& compressor, int width, int height) {
    if (compressor.Encoder == nullptr || width <= 0 || height <= 0) {
        return {};
    }
    const std::string encoder = compressor.Encoder->name;
    const int64_t w = width;
    const int64_t h = height;
    bool over = false;
    const char* most = "";
    if (encoder == "libx264") {
        // Level 5.1: at most 36,864 macroblocks a frame, none of its sides over sqrt(8 x that).
        const int64_t across = (w + 15) / 16;
        const int64_t down = (h + 15) / 16;
        over = across * down > 36864 || across > 543 || down > 543;
        most = "4096 x 2304";
    } else if (encoder == "libx265") {
        // Level 5.1: at most 8,912,896 luma samples a picture, no side over sqrt(8 x that).
        over = w * h > 8912896 || w > 8444 || h > 8444;
        most = "4096 x 2176";
    }
    if (!over) {
        return {};
    }
    return "Frames of " + std::to_string(width) + " x " + std::to_string(height) +
           " are larger than " + compressor.Name + " level 5.1 allows (" + most +
           "): many players will not play this movie. A smaller size would fix that (--size "
           "1920x1080, say).";
}

std::string ComposingNote(const std::string& kind, const TCompressor& compressor) {
    return kind + " with " + compressor.Name +
           " does not keep transparency: the frames are composed on black (GIF, animated PNG, "
           "WebP, ProRes 4444 in QuickTime and VP9 in WebM keep it).";
}

// For 101 x 75 padded to 102 x 76 this reads "Frames of 101 x 75 are padded with black to 102 x 76
// for H.264."
std::string PaddingNote(const TCompressor& compressor, int width, int height, TFrameSize size) {
    return "Frames of " + std::to_string(width) + " x " + std::to_string(height) +
           " are padded with black to " + std::to_string(size.Width) + " x " +
           std::to_string(size.Height) + " for " + compressor.Name + ".";
}
