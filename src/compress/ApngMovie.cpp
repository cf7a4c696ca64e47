// The animated PNG kind. libavcodec's APNG encoder compresses each frame (only the part that
// changed, over the one before), and the file around its chunks is written here so that every
// frame keeps its exact hold: a frame's delay is its hold in periods of 1/fps, the last frame's
// up to the movie's end. A hold longer than 16 bits of periods goes on in copies of the frame,
// which the encoder stores as one pixel that changes nothing. The chunks' sequence numbers
// and checksums are ours to write, and the frame count goes into acTL once it is known.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/ByteOrder.h"
#include "compress/Compressors.h"
#include "compress/EncodedMovie.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/crc.h>
#include <libavutil/frame.h>
}

namespace {

constexpr int64_t MaxDelay = 65535; // a frame's delay is a 16-bit count of its unit
constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A chunk's checksum covers its type and data.
uint32_t ChunkCrc(const uint8_t* type, size_t bytes) {
    return ~av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0xFFFFFFFF, type, bytes + 4);
}

class TApngMovie : public TEncodedMovie {
public:
    TApngMovie(TMessageSink& messages, const TMovieFormat& format, bool compressed,
               const TMovieOptions& options)
        : TEncodedMovie(messages, format, compressed, options), held_(av_frame_alloc()) {}

    ~TApngMovie() override {
        (void)Close(0);
        CloseWritten(file_);
        av_frame_free(&held_);
    }

protected:
    bool OpenOutput(const TCompressor& compressor, std::string& reason) override {
        (void)compressor;
        // Periods of 1/fps are exact; a rate past 16 bits counts in the largest unit that fits.
        unit_ = std::min<int64_t>(Stream().FPS, MaxDelay);
        file_ = Output().Open();
        if (file_ != nullptr && held_ == nullptr) {
            reason = "out of memory";
            return false;
        }
        return file_ != nullptr;
    }

    bool Take(AVFrame* picture, int64_t position) override {
        if (!Continue(position)) {
            return false;
        }
        av_frame_unref(held_);
        return av_frame_ref(held_, picture) >= 0 && Encode(picture);
    }

    bool Finish(int64_t end, bool ok) override {
        ok = ok && file_ != nullptr && Continue(end);
        av_frame_unref(held_);
        ok = ok && Codec().Encoder().Send(nullptr) >= 0 && DrainEncoder() && FlushEncoder(end);
        ok = ok && headerWritten_;
        static const uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        ok = ok && Put(iend, sizeof iend) && WriteControl(true);
        return CloseWritten(file_) && ok;
    }

private:
    // The frame held gets copies wherever its hold up to position would pass 16 bits.
    bool Continue(int64_t position) {
        if (held_->buf[0] == nullptr) {
            return true;
        }
        for (int64_t at = held_->pts + MaxDelay; at < position; at = held_->pts + MaxDelay) {
            held_->pts = at;
            if (!Encode(held_)) {
                return false;
            }
        }
        return true;
    }

    bool Encode(AVFrame* picture) { return Codec().Encoder().Send(picture) >= 0 && DrainEncoder(); }

    // Writes a frame, which lasts until position end.
    bool WriteEncoded(AVPacket* packet, int64_t end) override {
        bool ok = headerWritten_ || WriteHeader(packet);
        const int64_t delay =
            std::clamp<int64_t>(TimeIn(end, unit_) - TimeIn(packet->pts, unit_), 0, MaxDelay);
        uint8_t* data = packet->data;
        size_t left = static_cast<size_t>(packet->size);
        bool control = false;
        while (ok && left > 0) {
            uint32_t length = 0;
            ok = left >= 12 && (length = Be32(data)) <= left - 12;
            if (!ok) {
                break;
            }
            uint8_t* type = data + 4;
            if (std::memcmp(type, "fcTL", 4) == 0 && length == 26) {
                PutBe32(type + 4, sequence_++);
                PutBe16(type + 4 + 20, static_cast<uint32_t>(delay));
                PutBe16(type + 4 + 22, static_cast<uint32_t>(unit_));
                control = true;
            } else if (std::memcmp(type, "fdAT", 4) == 0 && length >= 4) {
                PutBe32(type + 4, sequence_++);
            }
            PutBe32(type + 4 + length, ChunkCrc(type, length));
            ok = Put(data, length + 12);
            data += length + 12;
            left -= length + 12;
        }
        frames_ += control ? 1 : 0;
        return ok && control;
    }

    // The signature and the encoder's header chunks (IHDR first), the animation control
    // chunk right after IHDR.
    bool WriteHeader(const AVPacket* packet) {
        size_t bytes = 0;
        const uint8_t* header = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &bytes);
        if (header == nullptr || bytes < 25 || std::memcmp(header + 4, "IHDR", 4) != 0 ||
            Be32(header) != 13) {
            return false;
        }
        headerWritten_ = true;
        long at = 0;
        const bool ok = Put(Signature, sizeof Signature) && Put(header, 25) &&
                        (at = std::ftell(file_)) >= 0 && WriteControl(false) &&
                        Put(header + 25, bytes - 25);
        control_ = at;
        return ok;
    }

    // acTL: the frames and the plays (0: for ever). Written as a placeholder first, then again
    // over it once the count is known.
    bool WriteControl(bool final) {
        uint8_t chunk[20] = {0, 0, 0, 8, 'a', 'c', 'T', 'L'};
        PutBe32(chunk + 8, frames_);
        PutBe32(chunk + 12, static_cast<uint32_t>(std::max(Options().Loop, 0)));
        PutBe32(chunk + 16, ChunkCrc(chunk + 4, 8));
        if (!final) {
            return Put(chunk, sizeof chunk);
        }
        return std::fseek(file_, control_, SEEK_SET) == 0 && Put(chunk, sizeof chunk);
    }

    bool Put(const void* data, size_t size) {
        return file_ != nullptr && std::fwrite(data, 1, size, file_) == size;
    }

    std::FILE* file_ = nullptr;
    AVFrame* held_;    // the latest picture, copied on where its hold is too long for a delay
    int64_t unit_ = 1; // delays count in 1/unit_ seconds
    uint32_t sequence_ = 0;
    uint32_t frames_ = 0;
    long control_ = 0; // where acTL is
    bool headerWritten_ = false;
};

} // namespace

std::unique_ptr<TMovieWriter> MakeApngMovie(TMessageSink& messages, const TMovieFormat& format,
                                            bool compressed, const TMovieOptions& options) {
    return std::make_unique<TApngMovie>(messages, format, compressed, options);
}
