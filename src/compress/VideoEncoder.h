// One libavcodec encoder set up for a compressor of the registry: the compression options mapped
// onto the encoder's own controls, frames in and packets out, and the AVI format block that
// describes its output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compress/Compressors.h"
#include "compress/EncoderThread.h"

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

struct TCompressSettings {
    int Quality = -1;      // 0..10000; -1: the encoder's default
    int KeyFrameEvery = 0; // a key frame at least every so many frames; 0: the encoder's default
    int64_t BitRate = 0;   // bits per second for encoders with a rate control; 0: none
    bool GlobalHeader = false;  // the container wants the codec's headers once, not in frames
    bool ContainerTags = false; // the container records the stream's colour (not AVI)
    // The container stores each packet's decoding time beside its presentation time (not AVI),
    // so the encoder may reorder frames (B-frames) where it does by default.
    bool Reorder = false;
    int Threads = 0;    // threads of the encoder's own; 0: as many as it can use
    bool Alpha = false; // the frames carry alpha: the compressor's AlphaFormat and
                        // AlphaOptions, where it has them
};

class TVideoEncoder {
public:
    TVideoEncoder() = default;
    ~TVideoEncoder() { Close(); }
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // Opens the compressor's encoder for width x height frames lasting timeBase seconds each.
    // Returns 0 or a negative libavcodec error (the encoder refuses the size, say). The
    // compressor must outlive the encoder; "DIB " has no encoder and gives AVERROR(EINVAL).
    // With ownThread, an encoder without threads of its own runs on one (TEncoderThread).
    int Open(const TCompressor& compressor, int width, int height, AVRational timeBase,
             const TCompressSettings& settings, bool ownThread = false);
    void Close();
    bool IsOpen() const { return ctx_ != nullptr; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The format frames must have when sent.
    AVPixelFormat PixelFormat() const { return pixelFormat_; }
    // The colour the stream is tagged with, which frames must be converted from RGB by
    // (StreamColour); unspecified for RGB formats.
    const TYuvColour& Colour() const { return colour_; }

    // The stream format of the output: a BITMAPINFOHEADER (the compressor's code, its bit
    // count, the image size) followed by the encoder's extra data. Empty while closed.
    std::vector<uint8_t> OutputFormat() const;
    // The stream's parameters for a container (libavformat's codecpar); a libavcodec error.
    int ParametersTo(AVCodecParameters* parameters) const;

    // libavcodec's send/receive pair; a null frame starts draining, and while draining Receive
    // waits for packets still being encoded. The encoder keeps its own reference to frames it
    // holds back and leaves the caller's frame as it was, on a thread of ours or not.
    int Send(AVFrame* frame);
    int Receive(AVPacket* packet);

private:
    AVCodecContext* ctx_ = nullptr;
    std::unique_ptr<TEncoderThread> thread_; // when the encoder runs on a thread of ours
    const TCompressor* compressor_ = nullptr;
    AVPixelFormat pixelFormat_ = AV_PIX_FMT_NONE;
    TYuvColour colour_;
    int width_ = 0;
    int height_ = 0;
    int frameQuality_ = 0; // lambda put on every frame for a fixed quantiser, 0 otherwise
};
