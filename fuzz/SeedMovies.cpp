/*
 * Draws three small pictures and writes them as movies along three routes: DIB frames through the
 * AVI layer, frames encoded by libavcodec and muxed by libavformat, and 24-bit DIB frames through
 * the writers that MovieFormats() lists. Picture is the common source: DibPixels repacks it for
 * the first and third routes, and libswscale converts it for the second. The routes share the
 * size, rate and frame positions set at the top. WriteSeedMovies runs them in turn; a movie whose
 * writer returns false is named on stderr and left out of the count, and the run goes on.
 */
#include "SeedMovies.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "compress/MovieFormats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Picture multiplies coordinates by 16, so the largest colour is 15 * 16 = 240; a larger Size
// would wrap round in a byte.
constexpr int Size = 16;
constexpr int Fps = 8;
// Counted in frames at Fps, so 4 stands at half a second. The loops that write frames run to 3 and
// need an entry for each.
const std::int64_t Positions[] = {0, 1, 4};

// A 24-bit picture, rows top first, that changes from frame to frame.
std::vector<std::uint8_t> Picture(int frame) {
    std::vector<std::uint8_t> rgb(Size * Size * 3);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            std::uint8_t* p = &rgb[(y * Size + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 16);
            p[1] = static_cast<std::uint8_t>(y * 16);
            // Gives 0, 80 and 160 for the three frames, so no two pictures are alike.
            p[2] = static_cast<std::uint8_t>(frame * 80);
        }
    }
    return rgb;
}

// One DIB frame of the given depth: bottom-up rows padded to 4 bytes; 4 and 8 bits index a
// grey ramp.
std::vector<std::uint8_t> DibPixels(int frame, int bits) {
    const std::vector<std::uint8_t> rgb = Picture(frame);
    // Rounds the row up to whole 32-bit words: at 4 bits, 64 bits make 2 words or 8 bytes; at 24
    // bits, 384 bits make 48 bytes.
    const int stride = (Size * bits + 31) / 32 * 4;
    // The buffer starts zeroed, which the 4-bit case relies on when it ORs pixels in; the fourth
    // byte of a 32-bit pixel stays 0.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * Size);
    for (int y = 0; y < Size; ++y) {
        // The top row of the picture, y = 0, lands in the last row of the buffer, row 15.
        std::uint8_t* row = &out[static_cast<std::size_t>(Size - 1 - y) * stride];
        for (int x = 0; x < Size; ++x) {
            const std::uint8_t* p = &rgb[(y * Size + x) * 3];
            const int grey = (p[0] + p[1] + p[2]) / 3;
            if (bits == 4) {
                // Two pixels share a byte, the even x in the high half. A grey of 213 becomes
                // index 13, which the 16-entry ramp shows as 221.
                row[x / 2] |= static_cast<std::uint8_t>((grey >> 4) << (x % 2 ? 0 : 4));
            } else if (bits == 8) {
                row[x] = static_cast<std::uint8_t>(grey);
            } else {
                // A DIB pixel is stored blue, green, red, while Picture gives red first.
                std::uint8_t* q = row + x * (bits / 8);
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
            }
        }
    }
    return out;
}

bool WriteDibMovie(const std::filesystem::path& path, int bits) {
    // 16 or 256 palette entries follow the header; at 24 and 32 bits there are none.
    const int colors = bits <= 8 ? 1 << bits : 0;
    std::vector<std::uint8_t> format(40 + colors * 4);
    BITMAPINFOHEADER h;
    h.biSize = 40;
    h.biWidth = Size;
    // A positive height declares bottom-up rows, the order DibPixels writes.
    h.biHeight = Size;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bits);
    h.biClrUsed = static_cast<std::uint32_t>(colors);
    WriteBitmapInfoHeader(h, format.data());
    for (int i = 0; i < colors; ++i) {
        // Spreads the ramp over 0 to 255: with 16 colours the step is 17. The divisor cannot be 0,
        // as the loop does not run without a palette.
        const auto level = static_cast<std::uint8_t>(i * 255 / (colors - 1));
        std::uint8_t* entry = &format[40 + i * 4];
        entry[0] = entry[1] = entry[2] = level;
    }
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwFlags = 0x2710;
    info.dwScale = 1;
    info.dwRate = Fps;
    info.rcFrame.right = Size;
    info.rcFrame.bottom = Size;

    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    // The chain stops at the first failure and later pointers stay null, hence the tests before
    // the releases below.
    bool ok = AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr) == AVIERR_OK &&
              AVIFileCreateStream(file, &stream, &info) == AVIERR_OK &&
              AVIStreamSetFormat(stream, 0, format.data(),
                                 static_cast<std::int32_t>(format.size())) == AVIERR_OK;
    for (int i = 0; ok && i < 3; ++i) {
        const std::vector<std::uint8_t> pixels = DibPixels(i, bits);
        // The position is passed with each frame, so nothing is written for 2 and 3. Uncompressed
        // frames depend on no other, so each is a key frame.
        ok = AVIStreamWrite(stream, static_cast<std::int32_t>(Positions[i]), 1, pixels.data(),
                            static_cast<std::int32_t>(pixels.size()), AVIIF_KEYFRAME, nullptr,
                            nullptr) == AVIERR_OK;
    }
    if (stream != nullptr) {
        AVIStreamRelease(stream);
    }
    if (file != nullptr) {
        // The release stands before ok so that it runs after an earlier failure too; a failed
        // release also fails the movie.
        ok = AVIFileRelease(file) == AVIERR_OK && ok;
    }
    AVIFileExit();
    return ok;
}

// The first pixel format of the encoder that libswscale can write, or NONE.
AVPixelFormat EncoderFormat(const AVCodec* codec) {
    for (const AVPixelFormat* f = codec->pix_fmts; f != nullptr && *f != AV_PIX_FMT_NONE; ++f) {
        if (sws_isSupportedOutput(*f)) {
            return *f;
        }
    }
    return AV_PIX_FMT_NONE;
}

// Owns the FFmpeg objects of one movie. They start null and the destructor frees whatever was
// made, so Write may return at any step. Use a new object for each movie, as Write overwrites the
// pointers without freeing them.
class TEncodedMovie {
public:
    ~TEncodedMovie() {
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&encoder_);
        if (output_ != nullptr) {
            // The I/O handle hangs on the format context, so it must be closed before the context
            // is freed.
            avio_closep(&output_->pb);
            avformat_free_context(output_);
        }
    }

    bool Write(const std::filesystem::path& path, const AVCodec* codec) {
        const AVPixelFormat format = EncoderFormat(codec);
        encoder_ = avcodec_alloc_context3(codec);
        if (format == AV_PIX_FMT_NONE || encoder_ == nullptr) {
            return false;
        }
        encoder_->width = Size;
        encoder_->height = Size;
        encoder_->pix_fmt = format;
        encoder_->time_base = {1, Fps};
        // Without B-frames, packets leave the encoder in display order.
        encoder_->max_b_frames = 0;
        encoder_->gop_size = 2;
        // Without this, avcodec_open2 refuses encoders that FFmpeg marks experimental.
        encoder_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
        // The results of both calls are ignored on purpose: an encoder without these options keeps
        // its defaults.
        av_opt_set(encoder_->priv_data, "preset", "ultrafast", 0);
        av_opt_set(encoder_->priv_data, "tune", "zerolatency", 0);
        // The encoder is opened before its parameters are copied to the stream, because opening
        // may fill in codec headers the container needs.
        if (avcodec_open2(encoder_, codec, nullptr) < 0 ||
            avformat_alloc_output_context2(&output_, nullptr, "avi", path.c_str()) < 0) {
            return false;
        }
        AVStream* stream = avformat_new_stream(output_, nullptr);
        if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, encoder_) < 0) {
            return false;
        }
        // Only a hint: avformat_write_header may choose another time base, so Send rescales each
        // packet.
        stream->time_base = encoder_->time_base;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        sws_ = sws_getContext(Size, Size, AV_PIX_FMT_RGB24, Size, Size, format, SWS_POINT, nullptr,
                              nullptr, nullptr);
        if (frame_ == nullptr || packet_ == nullptr || sws_ == nullptr ||
            avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
            avformat_write_header(output_, nullptr) < 0) {
            return false;
        }
        frame_->format = format;
        frame_->width = Size;
        frame_->height = Size;
        // The buffer is sized from the format, width and height, which must be set first.
        if (av_frame_get_buffer(frame_, 0) < 0) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            // The encoder may still hold the previous picture; this gives the frame a buffer of
            // its own before it is drawn over.
            if (av_frame_make_writable(frame_) < 0) {
                return false;
            }
            const std::vector<std::uint8_t> rgb = Picture(i);
            const std::uint8_t* src[1] = {rgb.data()};
            const int srcStride[1] = {Size * 3};
            sws_scale(sws_, src, srcStride, 0, Size, frame_->data, frame_->linesize);
            frame_->pts = Positions[i];
            if (!Send(frame_)) {
                return false;
            }
        }
        // The null frame flushes packets the encoder held back; they must be in the file before
        // the trailer.
        return Send(nullptr) && av_write_trailer(output_) >= 0;
    }

private:
    // Hands the encoder one frame, or null for the end, then writes every packet that is ready.
    bool Send(AVFrame* frame) {
        if (avcodec_send_frame(encoder_, frame) < 0) {
            return false;
        }
        for (;;) {
            const int r = avcodec_receive_packet(encoder_, packet_);
            // EAGAIN means the encoder wants another frame, EOF that the flush is complete;
            // neither is a failure.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                return true;
            }
            if (r < 0) {
                return false;
            }
            packet_->stream_index = 0;
            // If the muxer chose milliseconds, position 4 at 8 frames a second would become 500.
            av_packet_rescale_ts(packet_, encoder_->time_base, output_->streams[0]->time_base);
            if (av_write_frame(output_, packet_) < 0) {
                return false;
            }
            // av_write_frame leaves the packet's data with the caller.
            av_packet_unref(packet_);
        }
    }

    AVCodecContext* encoder_ = nullptr;
    AVFormatContext* output_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
};

// Prints the writers' messages, so no window is needed to show them.
class TQuietSink : public TMessageSink {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};

// A 24-bit movie through the program's own writer of the kind, as an uncompressed build
// writes it.
bool WriteKindMovie(const std::filesystem::path& path, const TMovieFormat& kind) {
    // Declared before the writer, so it is destroyed after it.
    TQuietSink messages;
    std::unique_ptr<TMovieWriter> writer = kind.Make(messages, kind, false, TMovieOptions{});
    std::vector<std::uint8_t> format(40);
    BITMAPINFOHEADER h;
    h.biSize = 40;
    h.biWidth = Size;
    h.biHeight = Size;
    h.biPlanes = 1;
    h.biBitCount = 24;
    WriteBitmapInfoHeader(h, format.data());
    writer->Open(path.string());
    writer->CreateStream({Fps, Size, Size});
    writer->SetFormat(format.data(), format.size());
    bool ok = true;
    const std::string name = "seed";
    for (int i = 0; ok && i < 3; ++i) {
        const std::vector<std::uint8_t> pixels = DibPixels(i, 24);
        TMovieFrame frame(Positions[i], name);
        // The frame only points at the pixels, which live until the end of this pass.
        frame.Data = pixels.data();
        frame.Bytes = pixels.size();
        ok = writer->Write(frame) == TFrameWrite::Written;
    }
    // Close comes first so that it runs after a failed write too. It is given position 6, two past
    // the last frame, and an empty text from it counts as success.
    return writer->Close(Positions[2] + 2).empty() && ok;
}

} // namespace

int WriteSeedMovies(const std::filesystem::path& dir) {
    int written = 0;
    for (const int bits : {4, 8, 24, 32}) {
        const auto path = dir / ("dib" + std::to_string(bits) + ".avi");
        if (WriteDibMovie(path, bits)) {
            ++written;
        } else {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
        }
    }
    for (const char* name :
         {"msvideo1", "cinepak", "mjpeg", "mpeg4", "libx264", "huffyuv", "ffvhuff", "ffv1",
          "utvideo", "magicyuv", "png", "zmbv", "rpza", "jpegls", "libxvid"}) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (codec == nullptr) {
            continue; // not in this FFmpeg
        }
        const auto path = dir / (std::string(name) + ".avi");
        TEncodedMovie movie;
        if (movie.Write(path, codec)) {
            ++written;
        } else {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            // A half-written file must not stay among the seeds.
            std::filesystem::remove(path);
        }
    }
    // Every other container the program writes and the player opens.
    for (const TMovieFormat& kind : MovieFormats()) {
        // The two loops above already write AVI files.
        if (kind.Name == "avi") {
            continue;
        }
        // The kind's name keeps apart kinds that share an extension. The list of extensions must
        // not be empty, as front() needs an entry.
        const auto path = dir / (kind.Name + "." + kind.Extensions.front());
        if (WriteKindMovie(path, kind)) {
            ++written;
        } else {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            std::filesystem::remove(path);
        }
    }
    return written;
}
