#include "compress/MovieCodec.h"

#include "compress/CompressedStream.h"
#include "compress/MovieFormats.h"
#include "compress/SaveOptions.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

FOURCC CodeOf(const std::string& code) {
    return code.size() == 4 ? mmioFOURCC(code[0], code[1], code[2], code[3]) : 0;
}

} // namespace

AVICOMPRESSOPTIONS TMovieCodec::Presets(const TMovieFormat& format) {
    AVICOMPRESSOPTIONS o{};
    o.fccType = streamtypeVIDEO;
    const std::vector<const TCompressor*> offered = MovieCompressors(format);
    o.fccHandler = offered.empty() ? 0 : offered.front()->Handler;
    o.dwQuality = 6500;
    o.dwFlags = AVICOMPRESSF_VALID;
    return o;
}

TMovieCodec::TMovieCodec(const TMovieFormat& format, bool compressed)
    : format_(format), compressed_(compressed), options_(Presets(format)) {}

void TMovieCodec::Choose(void* owner, TMessageSink& messages) {
    TSaveOptionsRequest request;
    request.Owner = owner;
    request.Width = stream_.Width;
    request.Height = stream_.Height;
    request.Container = format_.Name;
    if (!ShowSaveOptions(request, options_)) {
        messages.ShowMessage("Unable to Set Compression Type.");
    }
}

const TCompressor* TMovieCodec::Open(int width, int height, TMessageSink& messages) {
    TCompressSettings settings;
    const TCompressor* compressor = nullptr;
    if (compressed_) {
        compressor = FindCompressor(options_.fccHandler);
        if (compressor == nullptr || !MovieTakes(format_, *compressor)) {
            const TCompressor* fallback = FindCompressor(Presets(format_).fccHandler);
            messages.ShowMessage(
                (compressor ? compressor->Name : "That compressor") + " cannot be stored in " +
                format_.Description + "; " + (fallback ? fallback->Name : "nothing") +
                " is used.");
            compressor = fallback;
        } else {
            settings = CompressSettings(options_);
        }
    } else {
        compressor = FindCompressor(CodeOf(format_.RawCode));
        settings.Lossless = format_.RawLossless;
        if (compressor != nullptr) {
            // A kind that is its own codec (an animated PNG) has no other name to give.
            const std::string how =
                compressor->Name == format_.Description
                    ? "they are stored without loss."
                    : compressor->Name +
                          (format_.RawLossless && !compressor->Lossless ? ", lossless," : "") +
                          " stores them.";
            messages.ShowNote(format_.Description +
                              " cannot hold frames without compression: " + how);
        }
    }
    if (compressor == nullptr || compressor->Encoder == nullptr) {
        messages.ShowMessage("No compressor can write " + format_.Description + " here.");
        return nullptr;
    }
    const TFrameSize size = PaddedSize(*compressor, width, height);
    if (size.Width == 0) {
        messages.ShowMessage(compressor->Name + " cannot take frames of " +
                             std::to_string(width) + " x " + std::to_string(height) + ".");
        return nullptr;
    }
    if (size.Width != width || size.Height != height) {
        messages.ShowNote(PaddingNote(*compressor, width, height, size));
    }
    settings.Alpha = stream_.Alpha;
    const AVOutputFormat* muxer = av_guess_format(format_.Muxer.c_str(), nullptr, nullptr);
    settings.GlobalHeader = muxer != nullptr && (muxer->flags & AVFMT_GLOBALHEADER) != 0;
    if (settings.Lossless) {
        settings.Quality = -1; // the lossless mode, not a rate factor
    }
    if (encoder_.Open(*compressor, size.Width, size.Height, {1, stream_.FPS}, settings, true) <
        0) {
        messages.ShowMessage(compressor->Name + " cannot take frames of " +
                             std::to_string(width) + " x " + std::to_string(height) + ".");
        return nullptr;
    }
    return compressor;
}
