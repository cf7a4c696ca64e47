/*
 * Settles which compressor a movie's frames go through and opens its encoder, telling the user
 * whenever the result differs from what was asked. The stream comes first, since its size fills
 * the dialog's request and its rate and alpha go to the encoder; the dialog may then change the
 * options block, and Open reads it last. Open returns null after a message on failure, otherwise
 * the compressor whose encoder is now ready to be given frames.
 */
#include "compress/MovieCodec.h"

#include "compress/CompressedStream.h"
#include "compress/MovieFormats.h"
#include "compress/SaveOptions.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {

// The first character lands in the lowest byte: "H264" gives 0x34363248. The length test guards
// the four indexings, so an empty code gives 0.
FOURCC CodeOf(const std::string& code) {
    return code.size() == 4 ? mmioFOURCC(code[0], code[1], code[2], code[3]) : 0;
}

// Which compressor stores the frames of a build without compression, and why that one.
std::string HowStored(const TCompressor& compressor, const TMovieFormat& format) {
    if (compressor.Name == format.Description) {
        return "they are stored without loss."; // a kind that is its own codec (animated PNG)
    }
    if (compressor.Lossless) {
        return compressor.Name + " stores them without loss.";
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(compressor.PixelFormat);
    // 4:2:0 halves the chroma both ways, so both shifts are 1; 4:2:2 has 1 and 0 and gets the
    // plain sentence below.
    if (IsYuvFormat(compressor.PixelFormat) && d->log2_chroma_w == 1 && d->log2_chroma_h == 1) {
        return compressor.Name +
               " stores them in 8-bit 4:2:0, which every player plays; lossless and 4:4:4 are "
               "compressors to choose.";
    }
    return compressor.Name + " stores them.";
}

} // namespace

AVICOMPRESSOPTIONS TMovieCodec::Presets(const TMovieFormat& format) {
    AVICOMPRESSOPTIONS o{};
    o.fccType = streamtypeVIDEO;
    const std::vector<const TCompressor*> offered = MovieCompressors(format);
    // The order of the format's codec list decides the default: the first code with a known
    // compressor wins. Open falls back on this same choice.
    o.fccHandler = offered.empty() ? 0 : offered.front()->Handler;
    o.dwQuality = 6500;
    o.dwFlags = AVICOMPRESSF_VALID;
    return o;
}

TMovieCodec::TMovieCodec(const TMovieFormat& format, bool compressed)
    : format_(format), compressed_(compressed), options_(Presets(format)) {}

void TMovieCodec::Choose(const TSaveOptionsDialog& dialog, void* owner, TMessageSink& messages) {
    TSaveOptionsRequest request;
    request.Owner = owner;
    request.Width = stream_.Width;
    request.Height = stream_.Height;
    request.Container = format_.Name;
    // A dialog that returns false stops nothing here: Open later works from whatever options_ then
    // holds.
    if (!ShowSaveOptions(dialog, request, options_)) {
        messages.ShowMessage("Unable to Set Compression Type.");
    }
}

const TCompressor* TMovieCodec::Open(int width, int height, TMessageSink& messages) {
    TCompressSettings settings;
    const TCompressor* compressor = nullptr;
    if (compressed_) {
        compressor = FindCompressor(options_.fccHandler);
        // The handler is checked again because the options block may name a compressor this
        // container does not take. On the fallback, settings keep their defaults: the quality and
        // the rest were chosen for the refused compressor.
        if (compressor == nullptr || !MovieTakes(format_, *compressor)) {
            const TCompressor* fallback = FindCompressor(Presets(format_).fccHandler);
            messages.ShowMessage((compressor ? compressor->Name : "That compressor") +
                                 " cannot be stored in " + format_.Description + "; " +
                                 (fallback ? fallback->Name : "nothing") + " is used.");
            compressor = fallback;
        } else {
            settings = CompressSettings(options_);
        }
    } else {
        compressor = FindCompressor(CodeOf(format_.RawCode));
        settings.Quality = format_.RawQuality;
        if (compressor != nullptr) {
            messages.ShowNote(format_.Description + " cannot hold frames without compression: " +
                              HowStored(*compressor, format_));
        }
    }
    // Either branch can end with null, the fallback included, so this one test covers both.
    if (compressor == nullptr || compressor->Encoder == nullptr) {
        messages.ShowMessage("No compressor can write " + format_.Description + " here.");
        return nullptr;
    }
    const TFrameSize size = PaddedSize(*compressor, width, height);
    if (size.Width == 0) {
        messages.ShowMessage(compressor->Name + " cannot take frames of " + std::to_string(width) +
                             " x " + std::to_string(height) + ".");
        return nullptr;
    }
    if (size.Width != width || size.Height != height) {
        messages.ShowNote(PaddingNote(*compressor, width, height, size));
    }
    // The level is judged on the padded size, the one really encoded.
    if (const std::string level = LevelNote(*compressor, size.Width, size.Height); !level.empty()) {
        messages.ShowNote(level);
    }
    settings.Alpha = stream_.Alpha;
    const AVOutputFormat* muxer = av_guess_format(format_.Muxer.c_str(), nullptr, nullptr);
    // Must be known before the encoder opens: such containers keep the codec's headers once, in
    // their own header, instead of in the packets.
    settings.GlobalHeader = muxer != nullptr && (muxer->flags & AVFMT_GLOBALHEADER) != 0;
    settings.ContainerTags = true; // MP4 and QuickTime in colr, Matroska in its Colour
    // MP4, QuickTime and Matroska store decoding times beside presentation times (the encoders
    // of the other kinds never reorder).
    settings.Reorder = true;
    // One tick is one frame period, so a picture's position serves directly as its timestamp: at
    // 25 FPS, position 50 is 2 seconds.
    if (encoder_.Open(*compressor, size.Width, size.Height, {1, stream_.FPS}, settings, true) < 0) {
        messages.ShowMessage(compressor->Name + " cannot take frames of " + std::to_string(width) +
                             " x " + std::to_string(height) + ".");
        return nullptr;
    }
    return compressor;
}
