// The codec of a movie in a container other than AVI: the compressor the user picks in the
// options dialog (compressed builds), or the container's own choice for frames without
// compression; the encoder opened for it at the frame size or, when the compressor cannot take
// that size, padded with black to the next size it takes. The user hears of either once.
#pragma once

#include <string>

#include "compress/AviCompress.h"
#include "compress/MovieWriter.h"
#include "compress/VideoEncoder.h"

struct TMovieFormat;

class TMovieCodec {
public:
    TMovieCodec(const TMovieFormat& format, bool compressed);

    void CreateStream(const TMovieStream& stream) { stream_ = stream; }
    // Shows the options dialog, opened on the container's default compressor.
    void Choose(const TSaveOptionsDialog& dialog, void* owner, TMessageSink& messages);
    // Opens the encoder for frames of width x height. Null, after telling the user, when no
    // compressor the container takes can be opened.
    const TCompressor* Open(int width, int height, TMessageSink& messages);

    const TMovieFormat& Format() const { return format_; }
    TVideoEncoder& Encoder() { return encoder_; }
    const TVideoEncoder& Encoder() const { return encoder_; }
    // The options block as it stands (the presets until the dialog answers).
    const AVICOMPRESSOPTIONS& Options() const { return options_; }

    // The options block a compressed build into the kind starts from.
    static AVICOMPRESSOPTIONS Presets(const TMovieFormat& format);

private:
    const TMovieFormat& format_;
    bool compressed_;
    TMovieStream stream_;
    AVICOMPRESSOPTIONS options_;
    TVideoEncoder encoder_;
};
