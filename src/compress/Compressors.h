// The compressors the program offers: each is a libavcodec encoder with the pixel format it is
// fed and the controls that the compression options map onto. Those marked Avi are stored in
// an AVI under the compressor's four-character code (libavformat's RIFF table knows it); the
// others go into the containers that take them (MovieFormats.h), the code naming them alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/WinTypes.h"
#include "common/YuvColour.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodec;

// How the quality (0..10000) reaches the encoder.
enum class TQualityControl {
    None,   // the encoder has no quality setting
    QScale, // a fixed quantiser from 31 (quality 0) down to 2 (quality 10000)
    Crf,    // a constant rate factor from CrfWorst (quality 0) down to 0 (quality 10000)
};

// How "a key frame every N frames" reaches the encoder.
enum class TKeyFrameControl {
    None,      // every frame is a key frame
    GopSize,   // the group-of-pictures length is N
    KeyIntMin, // a key frame follows keyint_min frames that are not, so keyint_min is N - 1
};

struct TCompressor {
    FOURCC Handler = 0;
    std::string Name;                 // shown in the dialog
    const AVCodec* Encoder = nullptr; // null for the uncompressed "DIB "
    AVPixelFormat PixelFormat = AV_PIX_FMT_NONE;
    TQualityControl Quality = TQualityControl::None;
    TKeyFrameControl KeyFrames = TKeyFrameControl::None;
    bool DataRate = false; // the encoder has a bit-rate control
    bool Lossless = false; // decoded frames equal the frames given, pixel for pixel
    bool Avi = true;       // an AVI can hold its output
    int CrfWorst = 51;     // the encoder's worst constant rate factor
    std::string Options;   // the encoder's own options, "key=value:key=value"
    // For frames with alpha: the pixel format that keeps it, where PixelFormat does not and the
    // encoder has one (NONE: none), and the options added to Options.
    AVPixelFormat AlphaFormat = AV_PIX_FMT_NONE;
    std::string AlphaOptions;
    // The containers store the code as the stream's tag rather than their own choice for the
    // codec: ProRes profiles are told apart by it.
    bool StoresCode = false;

    bool Uncompressed() const { return Encoder == nullptr; }
    std::string Code() const; // the four characters, trailing blanks kept
};

constexpr FOURCC HandlerDIB = mmioFOURCC('D', 'I', 'B', ' ');

// The compressors available here, "Full Frames (Uncompressed)" first.
const std::vector<TCompressor>& Compressors();

// The compressor with that code (case-sensitive, as codes are), or null.
const TCompressor* FindCompressor(FOURCC handler);
// A compressor by its code (1 to 4 characters, padded with blanks) or, failing that, by its
// name or its encoder's name, ignoring case. Null when none matches.
const TCompressor* FindCompressor(const std::string& codeOrName);

// The one colour description of a stream of the compressor in that pixel format, which the
// conversion from RGB uses and the stream is tagged with (containerTags: the container records
// it, as MP4, QuickTime and Matroska do and AVI cannot). See Compressors.cpp for the choice.
TYuvColour StreamColour(const TCompressor& compressor, AVPixelFormat format, bool containerTags);

// Whether the compressor can take frames of that size (its encoder opens for them).
bool CanCompress(const TCompressor& compressor, int width, int height);

// The smallest size at least width x height that the compressor takes, trying the size itself
// and then the next multiples of 2, 4, 8 and 16 on each side, then those of at least 64 a side
// (frames are padded, never scaled); 0 x 0 when none of them does.
struct TFrameSize {
    int Width = 0;
    int Height = 0;
};
TFrameSize PaddedSize(const TCompressor& compressor, int width, int height);
// What the user is told, once a build, when its frames of width x height are padded to size.
std::string PaddingNote(const TCompressor& compressor, int width, int height, TFrameSize size);
// What the user is told, once a build, when frames of width x height (the encoder's size) are
// larger than the compressor's usual decoders take: H.264 and H.265 beyond level 5.1, which
// phones, browsers' hardware decoders and televisions stop at. Empty when they are not.
std::string LevelNote(const TCompressor& compressor, int width, int height);
// What the user is told, once a build, when frames with alpha go into a kind of movie (its
// description) through a compressor that keep none.
std::string ComposingNote(const std::string& kind, const TCompressor& compressor);
