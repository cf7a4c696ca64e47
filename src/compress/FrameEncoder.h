// Encoding outside the compressed stream, for builds that spread frames over threads: what it
// takes to open encoders that give the stream's very bytes (TEncoding), how far its frames may
// be split among such encoders, and the encoder that turns DIB pixel blocks into packets
// (TFrameEncoder), which the compressed stream encodes with too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
    bool Alpha = false;          // their 32-bit pixels' fourth byte is alpha (TMovieStream)
};

// How many frames in a row one fresh encoder may take so that the packets are byte for byte
// those of a single encoder given every frame: 1 for encoders whose frames stand alone, the
// key-frame interval for those whose frames depend only on the frames since the last key frame
// (a fresh encoder starts with one), 0 when the frames cannot be split (an encoder that carries
// state past key frames, or one with threads of its own, which gets the cores through them).
// H.264 in AVI is always encoded by key-frame groups, so it splits by its interval too.
int SplittableFrames(const TEncoding& encoding);

// Whether the encoding is always encoded a key-frame group at a time, a fresh encoder on one
// thread for each: H.264 with a key-frame interval. x264 carries its rate control and
// look-ahead past key frames, so that its bytes would otherwise depend on how the frames were
// shared out; this way they depend on the frames and options alone.
bool EncodesByGroups(const TEncoding& encoding);

// About the memory one encoder of the encoding takes with its frame in flight, the frame file
// read included: builds on many cores choose their number of workers by it.
int64_t WorkerBytes(const TEncoding& encoding);

struct TEncodedPacket {
    int64_t Frame = 0; // the frame's number among those this encoder took, from 0
    std::vector<uint8_t> Data;
    bool Key = false;
};

// How a frame went to the encoder: sent, or why not (the picture's bytes fell short of the
// format, could not be decoded or converted, memory ran out, or the encoder refused it).
enum class TEncodeStatus { Ok, ShortPixels, BadPicture, NoMemory, EncoderFailed };

// Where an encoder runs: on threads of its own, or on one of ours for an encoder that has none
// (TVideoEncoder's ownThread); or wholly on the caller's thread, as the build's workers run many
// side by side.
enum class TEncoderCores { Own, CallersOnly };

// One encoder of an encoding fed with DIB pixel blocks: each is made into a picture at the
// encoder's size (TFramePicture), numbered in the order sent, and the packets are handed out as
// they come. The one frame loop of every AVI encoding, the compressed stream's and the workers'.
class TFrameEncoder {
public:
    TFrameEncoder();
    // Opens a single-threaded encoder of the encoding under its format; IsOpen tells whether
    // that worked.
    explicit TFrameEncoder(const TEncoding& encoding);
    ~TFrameEncoder();
    TFrameEncoder(const TFrameEncoder&) = delete;
    TFrameEncoder& operator=(const TFrameEncoder&) = delete;

    // Whether the frame and packet it works with could be had (else nothing opens).
    bool HasBuffers() const { return frame_ != nullptr && packet_ != nullptr; }
    // Opens the encoding's encoder at encoding.Width x Height; the frames' format comes with
    // SetFormat. 0 or libavcodec's error.
    int Open(const TEncoding& encoding, TEncoderCores cores);
    // The frames' DIB format (info header and colour table); Ok when the decoder takes it.
    TDibStatus SetFormat(const uint8_t* format, size_t bytes);
    bool IsOpen() const { return encoder_.IsOpen() && HasBuffers(); }
    // Closes the encoder, dropping what it still holds.
    void Close() { encoder_.Close(); }
    const TVideoEncoder& Encoder() const { return encoder_; }

    // Decodes one pixel block under the format and sends it as the next frame (it takes a
    // number only when the encoder took it). slack: bytes that may be read past the block,
    // which lets plain rows be converted where they are (TDibDecoder::View).
    TEncodeStatus Send(const void* bits, size_t size, size_t slack = 0);
    // Sends a picture made elsewhere (of PictureFormat) as the next frame; BadPicture when it
    // is not of that pixel format and size. The picture stays the caller's.
    TEncodeStatus SendPicture(AVFrame* picture);
    // Once open with its format set, what SendPicture takes.
    TPictureFormat PictureFormat() const;
    // Whether the frames' 32-bit pixels carry alpha, composed on black (the compressors of
    // AVI hold none). Off at first; the encoding's Alpha for an encoder made from one.
    void ComposeAlpha(bool compose);
    // Hands each packet the encoder has ready to take, in the order they come (pts: the
    // frame's number when the encoder gives one). False on an encoder error.
    bool Drain(const std::function<void(const AVPacket& packet)>& take);
    // Tells the encoder no frame follows, so that Drain gives what it still holds. False on
    // an encoder error; true, doing nothing, before any frame.
    bool Flush();
    // Frames it took so far (their numbers run on from here).
    int64_t Taken() const { return frames_; }
    // Whether the encoder may hold frames back. One that does not gives each frame's packet
    // once it is sent, so it may go on taking frames without Flush.
    bool Delays() const;

    // Send and Drain for a build's worker: the packets ready are appended to out, numbered.
    // False when the frame was not sent or the encoder failed.
    bool Encode(const void* bits, size_t size, std::vector<TEncodedPacket>& out, size_t slack = 0);
    // Flush and Drain into out. False on an encoder error.
    bool Finish(std::vector<TEncodedPacket>& out);

private:
    bool DrainInto(std::vector<TEncodedPacket>& out);

    const TCompressor* compressor_ = nullptr;
    TVideoEncoder encoder_;
    TFramePicture picture_;
    bool compose_ = false;
    AVFrame* frame_ = nullptr; // keeps its buffers from frame to frame when no one holds them
    AVPacket* packet_ = nullptr;
    int64_t frames_ = 0;
};
