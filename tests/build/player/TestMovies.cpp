/*
 * Writes small AVI movies for tests through FFmpeg's muxer and computes the colour to expect at a
 * given pixel. WriteTestMovie turns each frame into a packet, from DibBits for the raw codecs or
 * from TJpegEncoder for MJPEG, and stamps it with the frame's position, counted in units of 1/Fps.
 * The writer and TestPixel both take their colours from PlainPixel, and for Raw8 from the same
 * palette search, so expected and stored colours agree before any lossy coding.
 */
#include "TestMovies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// A 6 x 6 x 6 colour cube and a grey ramp: every test colour has a near entry.
std::vector<uint32_t> TestPalette() {
    std::vector<uint32_t> palette;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                palette.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
            }
        }
    }
    while (palette.size() < 256) {
        const uint32_t grey = (palette.size() - 216) * 6;
        palette.push_back(grey << 16 | grey << 8 | grey);
    }
    return palette;
}

// Only a strictly smaller distance replaces the best entry, so a tie goes to the lowest index:
// black is entry 0, though entry 216, the start of the grey ramp, is black too.
int NearestEntry(const std::vector<uint32_t>& palette, uint32_t color) {
    int best = 0;
    for (size_t i = 1; i < palette.size(); ++i) {
        if (ColorDistance(palette[i], color) < ColorDistance(palette[best], color)) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Without Pattern the whole frame has one colour. With it, each axis spreads over 0 to 255: at
// Width 5, x from 0 to 4 gives red 0, 63, 127, 191, 255. The divisor is at least 1, so a movie one
// pixel wide or high does not divide by zero.
uint32_t PlainPixel(const TTestMovie& movie, const TTestFrame& frame, int x, int y) {
    if (!movie.Pattern) {
        return frame.Color;
    }
    // Red follows x, green follows y, blue is the frame's own.
    const uint32_t red = (x * 255 / std::max(movie.Width - 1, 1)) & 0xff;
    const uint32_t green = (y * 255 / std::max(movie.Height - 1, 1)) & 0xff;
    return red << 16 | green << 8 | (frame.Color & 0xff);
}

int BitCount(TTestCodec codec) {
    switch (codec) {
    case TTestCodec::Raw8:
        return 8;
    case TTestCodec::Raw32:
        return 32;
    default:
        return 24;
    }
}

// The frame as a DIB pixel block: rows bottom-up, each padded to a multiple of 4 bytes.
std::vector<uint8_t> DibBits(const TTestMovie& movie, const TTestFrame& frame) {
    const int bits = BitCount(movie.Codec);
    // Rounds the row's bits up to whole 32-bit words: at Width 5 and 24 bits, (120 + 31) / 32 * 4
    // is 16 bytes, 15 of pixels and 1 of padding.
    const int stride = (movie.Width * bits + 31) / 32 * 4;
    std::vector<uint8_t> data(static_cast<size_t>(stride) * movie.Height, 0);
    const std::vector<uint32_t> palette = TestPalette();
    for (int y = 0; y < movie.Height; ++y) {
        uint8_t* row = data.data() + static_cast<size_t>(movie.Height - 1 - y) * stride;
        for (int x = 0; x < movie.Width; ++x) {
            const uint32_t c = PlainPixel(movie, frame, x, y);
            if (bits == 8) {
                row[x] = static_cast<uint8_t>(NearestEntry(palette, c));
                continue;
            }
            uint8_t* p = row + x * (bits / 8);
            p[0] = c & 0xff;
            p[1] = (c >> 8) & 0xff;
            p[2] = (c >> 16) & 0xff; // the fourth byte of a 32-bit pixel stays 0, as in DIBs
        }
    }
    return data;
}

// Encodes on one MJPEG context, reusing one frame and one packet. The constructor runs to its end
// even after a failed open, so Ok must be true before Encode is called.
class TJpegEncoder {
public:
    explicit TJpegEncoder(const TTestMovie& movie) : movie_(movie) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        context_ = avcodec_alloc_context3(codec);
        context_->width = movie.Width;
        context_->height = movie.Height;
        context_->pix_fmt = AV_PIX_FMT_YUVJ420P;
        context_->time_base = {1, movie.Fps};
        context_->flags |= AV_CODEC_FLAG_QSCALE;
        context_->global_quality = FF_QP2LAMBDA * 2;
        ok_ = avcodec_open2(context_, codec, nullptr) >= 0;
        frame_ = av_frame_alloc();
        frame_->format = AV_PIX_FMT_YUVJ420P;
        frame_->width = movie.Width;
        frame_->height = movie.Height;
        ok_ = ok_ && av_frame_get_buffer(frame_, 0) >= 0;
        scaler_ =
            sws_getContext(movie.Width, movie.Height, AV_PIX_FMT_RGB24, movie.Width, movie.Height,
                           AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        // Full range, as the J format has it.
        if (scaler_ != nullptr) {
            // The 1 after each coefficient table selects full range; brightness 0 and 1 << 16,
            // which is 1.0 in 16.16 fixed point, leave brightness, contrast and saturation
            // unchanged.
            sws_setColorspaceDetails(scaler_, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        packet_ = av_packet_alloc();
    }
    ~TJpegEncoder() {
        sws_freeContext(scaler_);
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
    }
    bool Ok() const { return ok_ && scaler_ != nullptr; }
    AVCodecContext* Context() const { return context_; }

    // Encodes one frame; the packet belongs to the encoder until the next call.
    AVPacket* Encode(const TTestFrame& frame) {
        std::vector<uint8_t> rgb(static_cast<size_t>(movie_.Width) * movie_.Height * 3);
        for (int y = 0; y < movie_.Height; ++y) {
            for (int x = 0; x < movie_.Width; ++x) {
                const uint32_t c = PlainPixel(movie_, frame, x, y);
                uint8_t* p = rgb.data() + (static_cast<size_t>(y) * movie_.Width + x) * 3;
                p[0] = (c >> 16) & 0xff;
                p[1] = (c >> 8) & 0xff;
                p[2] = c & 0xff;
            }
        }
        const uint8_t* source[1] = {rgb.data()};
        const int sourceStride[1] = {movie_.Width * 3};
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        av_frame_make_writable(frame_);
        sws_scale(scaler_, source, sourceStride, 0, movie_.Height, frame_->data, frame_->linesize);
        // With AV_CODEC_FLAG_QSCALE the quantiser comes from the frame's own quality, so the
        // context's value is copied to it.
        frame_->quality = context_->global_quality;
        frame_->pts = frame.Position;
        av_packet_unref(packet_);
        if (avcodec_send_frame(context_, frame_) < 0 ||
            avcodec_receive_packet(context_, packet_) < 0) {
            return nullptr;
        }
        return packet_;
    }

private:
    // Held by reference, so the movie must outlive the encoder.
    const TTestMovie& movie_;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool ok_ = false;
};

} // namespace

// The largest difference in any one channel, not the sum: 0x102030 against 0x112535 differs by 1,
// 5 and 5, which gives 5. Bits above the low 24 are ignored.
int ColorDistance(uint32_t A, uint32_t B) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(static_cast<int>((A >> shift) & 0xff) -
                                       static_cast<int>((B >> shift) & 0xff)));
    }
    return most;
}

// Raw8 stores palette indexes, so the colour to expect is the nearest entry, found as DibBits
// finds it. For MJPEG this is the colour before encoding, and a decoded pixel only comes near it.
uint32_t TestPixel(const TTestMovie& Movie, const TTestFrame& Frame, int X, int Y) {
    const uint32_t color = PlainPixel(Movie, Frame, X, Y);
    if (Movie.Codec != TTestCodec::Raw8) {
        return color;
    }
    const std::vector<uint32_t> palette = TestPalette();
    return palette[NearestEntry(palette, color)];
}

// Each frame starts where the one before ends: durations 2, 1, 3 give positions 0, 2, 3, and the
// last duration leaves no trace. Colours repeat when there are fewer of them than frames; Colors
// must not be empty unless Durations is.
std::vector<TTestFrame> FramesForDurations(const std::vector<int>& Durations,
                                           const std::vector<uint32_t>& Colors) {
    std::vector<TTestFrame> frames;
    int64_t position = 0;
    for (size_t i = 0; i < Durations.size(); ++i) {
        TTestFrame frame;
        frame.Position = position;
        frame.Color = Colors[i % Colors.size()];
        frames.push_back(frame);
        position += Durations[i];
    }
    return frames;
}

bool WriteTestMovie(const std::filesystem::path& Path, const TTestMovie& Movie) {
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "avi", Path.c_str()) < 0) {
        ADD_FAILURE() << "no AVI muxer";
        return false;
    }
    AVStream* stream = avformat_new_stream(output, nullptr);
    stream->time_base = {1, Movie.Fps};
    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->width = Movie.Width;
    par->height = Movie.Height;
    std::unique_ptr<TJpegEncoder> encoder;
    if (Movie.Codec == TTestCodec::Mjpeg) {
        encoder = std::make_unique<TJpegEncoder>(Movie);
        if (!encoder->Ok()) {
            ADD_FAILURE() << "no MJPEG encoder";
            avformat_free_context(output);
            return false;
        }
        avcodec_parameters_from_context(par, encoder->Context());
    } else {
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->bits_per_coded_sample = BitCount(Movie.Codec);
        // The colour table goes into strf after the info header, as in a DIB; FFmpeg's own PAL8
        // path patches it in over the next chunk, so it is passed as extradata instead.
        std::string extra;
        if (Movie.Codec == TTestCodec::Raw8) {
            for (uint32_t entry : TestPalette()) {
                // Each entry is 0x00RRGGBB, whose bytes in little-endian memory are blue, green,
                // red, 0, the order of a DIB colour table.
                extra.append(reinterpret_cast<const char*>(&entry), 4);
            }
        }
        // "BottomUp" keeps the height positive (rows bottom-up, as DIBs have them); the muxer
        // does not write these 9 bytes.
        extra.append("BottomUp", 9);
        // Comes from FFmpeg's allocator because avformat_free_context releases it with the stream;
        // FFmpeg requires the zeroed padding after extradata.
        par->extradata =
            static_cast<uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(par->extradata, extra.data(), extra.size());
        par->extradata_size = static_cast<int>(extra.size());
    }
    bool ok = avio_open(&output->pb, Path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(output, nullptr) >= 0;
    const AVRational timeBase = {1, Movie.Fps};
    for (const TTestFrame& frame : Movie.Frames) {
        if (!ok) {
            break;
        }
        AVPacket* packet = av_packet_alloc();
        if (frame.Broken) {
            av_new_packet(packet, 7); // not a whole number of rows, nor a JPEG
            std::memset(packet->data, 0x5a, 7);
        } else if (!frame.Empty && encoder) {
            AVPacket* encoded = encoder->Encode(frame);
            ok = encoded != nullptr && av_packet_ref(packet, encoded) >= 0;
        } else if (!frame.Empty) {
            const std::vector<uint8_t> bits = DibBits(Movie, frame);
            av_new_packet(packet, static_cast<int>(bits.size()));
            std::memcpy(packet->data, bits.data(), bits.size());
        }
        packet->stream_index = 0;
        packet->flags |= AV_PKT_FLAG_KEY;
        // Writing the header may have changed the stream's time base, so the position is converted
        // from 1/Fps to whatever it is now.
        packet->pts = packet->dts = av_rescale_q(frame.Position, timeBase, stream->time_base);
        packet->duration = 1;
        ok = ok && av_write_frame(output, packet) >= 0;
        av_packet_free(&packet);
    }
    // The trailer may follow only a header that was written, so a failure skips it; closing and
    // freeing happen either way.
    ok = ok && av_write_trailer(output) >= 0;
    avio_closep(&output->pb);
    avformat_free_context(output);
    if (!ok) {
        ADD_FAILURE() << "could not write " << Path;
    }
    return ok;
}

TTempDir::TTempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("fw-player-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

// The error_code overload reports a failed removal instead of throwing, as an exception leaving a
// destructor would end the program.
TTempDir::~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
