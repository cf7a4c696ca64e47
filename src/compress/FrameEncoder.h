// Encoding outside the compressed stream, for builds that spread frames over threads: what it
// takes to open encoders that give the stream's very bytes (TEncoding), how far its frames may
// be split among such encoders, and one encoder instance that turns DIB pixel blocks into
// packets (TFrameEncoder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compress/Compressors.h"
#include "compress/FramePicture.h"
#include "compress/VideoEncoder.h"

extern "C" {
#include <libavutil/rational.h>
}

struct AVFrame;
struct AVPacket;

struct TEncoding {
    const TCompressor* Compressor = nullptr;
    TCompressSettings Settings;
    AVRational TimeBase{1, 1};
    int Width = 0; // the encoder's: the frames' own or, padded with black, larger
    int Height = 0;
    std::vector<uint8_t> Format; // the frames' DIB format (info header and colour table)
};

// How many frames in a row one fresh encoder may take so that the packets are byte for byte
// those of a single encoder given every frame: 1 for encoders whose frames stand alone, the
// key-frame interval for those whose frames depend only on the frames since the last key frame
// (a fresh encoder starts with one), 0 when the frames cannot be split (an encoder that carries
// state past key frames, or one with threads of its own, which gets the cores through them).
int SplittableFrames(const TEncoding& encoding);

// About the memory one encoder of the encoding takes with its frame in flight, the frame file
// read included: builds on many cores choose their number of workers by it.
int64_t WorkerBytes(const TEncoding& encoding);

struct TEncodedPacket {
    int64_t Frame = 0; // the frame's number among those this encoder took, from 0
    std::vector<uint8_t> Data;
    bool Key = false;
};

class TFrameEncoder {
public:
    // Opens a single-threaded encoder of the encoding; IsOpen tells whether that worked.
    explicit TFrameEncoder(const TEncoding& encoding);
    ~TFrameEncoder();
    TFrameEncoder(const TFrameEncoder&) = delete;
    TFrameEncoder& operator=(const TFrameEncoder&) = delete;

    bool IsOpen() const { return encoder_.IsOpen() && frame_ != nullptr && packet_ != nullptr; }

    // Decodes one pixel block under the encoding's format and encodes it as the next frame;
    // the packets ready are appended to out. False when the block could not be decoded or the
    // encoder failed (the frame then took no number). slack: bytes that may be read past the
    // block, which lets plain rows be converted where they are (TDibDecoder::View).
    bool Encode(const void* bits, size_t size, std::vector<TEncodedPacket>& out, size_t slack = 0);
    // Frames it took so far (their numbers in TEncodedPacket::Frame run on from here).
    int64_t Taken() const { return frames_; }
    // Whether the encoder may hold frames back. One that does not gives each frame's packet
    // from Encode, so it may go on taking frames without Finish.
    bool Delays() const;
    // Ends the encoding: the packets still held are appended to out. False on an encoder error.
    bool Finish(std::vector<TEncodedPacket>& out);

private:
    bool Drain(std::vector<TEncodedPacket>& out);

    const TEncoding& encoding_;
    TVideoEncoder encoder_;
    TFramePicture picture_;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int64_t frames_ = 0;
};
