// The stream AVIMakeCompressedStream hands out: it encodes each DIB written to it with a
// TFrameEncoder (decoded, converted to the encoder's pixel format, padded with black to the
// size the encoder takes when it cannot take the frames' own) and writes each packet to the
// source stream at its frame's position. Positions of frames the encoder still holds (and of
// empty samples behind them) wait in a queue until their packets come out, at the latest on
// the last release.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "avi/AviStream.h"
#include "compress/AviCompress.h"
#include "compress/FrameEncoder.h"
#include "compress/VideoEncoder.h"

// What the stream takes from an options block: a quality within 0..10000 (else the default),
// the key-frame interval and the data rate in bits per second.
TCompressSettings CompressSettings(const AVICOMPRESSOPTIONS& options);

class TCompressedStream : public IAVIStream {
public:
    // The operation behind AVIMakeCompressedStream (the same statuses); on success *out holds
    // a new stream that references source.
    static HRESULT Make(PAVISTREAM source, const AVICOMPRESSOPTIONS& options,
                        TCompressedStream** out);

    HRESULT SetFormat(int32_t lPos, const void* lpFormat, int32_t cbFormat) override;
    HRESULT Write(int32_t lStart, int32_t lSamples, const void* lpBuffer, int32_t cbBuffer,
                  uint32_t dwFlags, int32_t* plSampWritten, int32_t* plBytesWritten) override;
    HRESULT Info(AVISTREAMINFO& info) override;
    // Full frames, and packets written with WriteEncoded by a compressor whose frames stand
    // alone (SplittableFrames 1), may show a sample again from the chunk that holds it.
    HRESULT Repeat(int32_t lStart, int32_t lEarlier) override;
    HRESULT Close() override;

    // Once the format is set, what encoders of this stream's very output are opened with, so
    // that a build may encode on threads of its own; false for full frames or before the format.
    bool Encoding(TEncoding& encoding) const;
    // Once the format is set, how pictures for WritePicture are made, so that a build may make
    // them on a thread of its own; false for full frames or before the format.
    bool PictureFormat(TPictureFormat& format) const;
    // Encodes a picture made that way as the sample at lStart, as Write does the pixel block it
    // was made from (the same statuses); null: the block could not be made into one
    // (AVIERR_BADFORMAT). The picture stays the caller's.
    HRESULT WritePicture(int32_t lStart, AVFrame* picture);
    // The frames' 32-bit pixels carry alpha, which is composed on black (as Encoding and
    // PictureFormat then say too).
    void ComposeAlpha();
    // Stores a packet encoded that way (or an empty sample: no data) at position, after the
    // samples taken; in place of Write, never mixed with it.
    HRESULT WriteEncoded(int32_t position, const void* data, int32_t size, bool key);

private:
    TCompressedStream(PAVISTREAM source, const TEncoding& encoding, const RECT& frame);
    ~TCompressedStream() override = default;

    // What became of a frame sent to the encoder as the sample at position.
    HRESULT Sent(int32_t position, TEncodeStatus sent, int32_t& written);
    // Before a frame of an encoding made by key-frame groups (EncodesByGroups): once the group
    // is whole, its packets are written and the next frame goes to a fresh encoder.
    HRESULT NextGroup();
    // Writes every packet the encoder has ready, with the empty samples queued around them.
    HRESULT Drain(int32_t& written);
    HRESULT StorePacket(const AVPacket& packet, int32_t& written);
    HRESULT WriteQueuedEmpties();
    HRESULT Store(int32_t position, const void* data, int32_t size, bool key);

    struct TPending {
        int64_t pts = -1; // the frame's number for the encoder; -1 for an empty sample
        int32_t position = 0;
    };

    const TCompressor& Compressor() const { return *encoding_.Compressor; }

    PAVISTREAM source_;
    TEncoding encoding_;    // its Format once accepted; Width and Height those of the encoder
    RECT frameRect_;        // the frames' own, as the source was made for them
    TFrameEncoder encoder_; // at their size or padded (then the source is told so)
    bool formatSet_ = false;
    int64_t lastPosition_ = -1; // of the latest sample taken
    int64_t groupStart_ = 0;    // the encoder's frames taken before its current group
    std::deque<TPending> pending_;
};
