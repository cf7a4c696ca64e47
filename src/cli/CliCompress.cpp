/*
 * Answers the compression dialog from the command line's options, limits libav's logging to
 * errors, and describes a movie kind's compressors as text.
 */
#include "cli/CliCompress.h"

#include "compress/CompressOptions.h"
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
    // The options are copied into the lambda, because it is called after this function has
    // returned and must not depend on the caller's object.
    return [o = Options](const TSaveOptionsRequest&, AVICOMPRESSOPTIONS& block) {
        return SetCompression(block, o.Compressor, o.Quality, o.KeyFrameEvery, o.DataRate);
    };
}

std::string CompressorList(const TMovieFormat& format) {
    std::string text;
    for (const TCompressor* k : MovieCompressors(format)) {
        const TCompressor& c = *k;
        text += c.Code() + "  " + c.Name;
        // Without an encoder the line ends after the name. With one, a compressor that is lossless
        // and takes key frames adds its encoder's name and "; lossless, key frames" in brackets;
        // when nothing applies, the semicolon is left out too.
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
