#include "cli/CliCompress.h"

#include "compress/Compressors.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavcodec/codec.h>
#include <libavutil/log.h>
}

void QuietCodecNotes() {
    av_log_set_level(AV_LOG_ERROR);
}

TSaveOptionsDialog CommandLineCompression(const TCliOptions& Options) {
    return [o = Options](const TSaveOptionsRequest&, AVICOMPRESSOPTIONS& block) {
        block.fccType = streamtypeVIDEO;
        block.fccHandler = mmioStringToFOURCC(o.Compressor.c_str(), 0);
        if (o.Quality >= 0) {
            block.dwQuality = static_cast<uint32_t>(o.Quality);
        }
        if (o.KeyFrameEvery >= 0) {
            block.dwKeyFrameEvery = static_cast<uint32_t>(o.KeyFrameEvery);
        }
        if (o.DataRate >= 0) {
            block.dwBytesPerSecond = static_cast<uint32_t>(o.DataRate) * 1024;
        }
        block.dwFlags = (block.dwFlags & AVICOMPRESSF_INTERLEAVE) | AVICOMPRESSF_VALID |
                        (block.dwKeyFrameEvery ? AVICOMPRESSF_KEYFRAMES : 0) |
                        (block.dwBytesPerSecond ? AVICOMPRESSF_DATARATE : 0);
        return true;
    };
}

std::string CompressorList(const TMovieFormat& format) {
    std::string text;
    for (const TCompressor* k : MovieCompressors(format)) {
        const TCompressor& c = *k;
        text += c.Code() + "  " + c.Name;
        if (c.Encoder != nullptr) {
            std::string takes;
            auto add = [&](bool has, const char* what) {
                if (has) {
                    takes += std::string(takes.empty() ? "" : ", ") + what;
                }
            };
            add(c.Lossless, "lossless");
            add(c.Quality != TQualityControl::None, "quality");
            add(c.KeyFrames != TKeyFrameControl::None, "key frames");
            add(c.DataRate, "data rate");
            text += std::string(" (") + c.Encoder->name + (takes.empty() ? "" : "; " + takes) + ")";
        }
        text += "\n";
    }
    return text;
}
