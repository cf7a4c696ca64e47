/*
 * Makes test pictures from arithmetic, encodes them to image files in memory with libavcodec and
 * libavformat, and decodes image files back to BGR. For a comparison, BgrOf drops the alpha of a
 * made picture to give the reference, and MaxDifference measures how far a decoded one is from it.
 * Encoding that cannot be set up gives an empty vector, while decoding that fails gives an error
 * text.
 */
#include "support/ImageFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/ByteOrder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// A frame of the picture in the encoder's pixel format.
AVFrame* FrameOf(const TRgba& picture, AVPixelFormat format) {
    // Returns null when no buffer can be had; otherwise the caller owns the frame. PAL8 is built
    // by hand below, the other formats go through swscale.
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = picture.width;
    f->height = picture.height;
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        return nullptr;
    }
    if (format == AV_PIX_FMT_PAL8) {
        std::map<uint32_t, int> index;
        auto* palette = reinterpret_cast<uint32_t*>(f->data[1]);
        std::memset(palette, 0, 1024);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = &picture.bgra[(size_t(y) * picture.width + x) * 4];
                // Bytes B, G, R, A read as a little-endian number give the 0xAARRGGBB that a PAL8
                // palette holds: 1, 2, 3, 255 becomes 0xFF030201.
                const uint32_t argb = Le32(p);
                auto it = index.find(argb);
                if (it == index.end()) {
                    // Colours are numbered in the order first met, scanning rows from the top. The
                    // limit keeps the index inside the 256 entries; a 257th colour would take over
                    // entry 255.
                    const int i = static_cast<int>(std::min<size_t>(index.size(), 255));
                    it = index.emplace(argb, i).first;
                    palette[i] = argb;
                }
                f->data[0][size_t(y) * f->linesize[0] + x] = static_cast<uint8_t>(it->second);
            }
        }
        return f;
    }
    SwsContext* sws = sws_getContext(
        picture.width, picture.height, AV_PIX_FMT_BGRA, picture.width, picture.height, format,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    const uint8_t* src[4] = {picture.bgra.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {picture.width * 4, 0, 0, 0};
    sws_scale(sws, src, stride, 0, picture.height, f->data, f->linesize);
    sws_freeContext(sws);
    return f;
}

} // namespace

TRgba MakeRgba(int width, int height, int seed, bool alpha, int colours) {
    TRgba p;
    p.width = width;
    p.height = height;
    p.bgra.resize(size_t(width) * height * 4);
    // The square is a quarter of the shorter side, at least 2 pixels: 64 x 48 gives 12, and seed 1
    // puts it at x = 5 % 52 = 5, y = 3 % 36 = 3. max(1, ...) avoids a remainder by zero when the
    // picture is no larger than the square.
    const int side = std::max(2, std::min(width, height) / 4);
    const int sx = (seed * 5) % std::max(1, width - side);
    const int sy = (seed * 3) % std::max(1, height - side);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.bgra[(size_t(y) * width + x) * 4];
            const bool square = x >= sx && x < sx + side && y >= sy && y < sy + side;
            if (colours > 0) {
                // The number c steps every 3 pixels across and 2 down, and the square shifts it by
                // one. Outside the square x = 6, y = 4, seed 1 and 16 colours give c = 2 + 2 + 1 =
                // 5, so B = 186, G = 455 mod 256 = 199, R = 190.
                const int c = ((x / 3 + y / 2 + seed) % colours) + (square ? 1 : 0);
                px[0] = static_cast<uint8_t>(c * 37 + seed);
                px[1] = static_cast<uint8_t>(c * 91);
                px[2] = static_cast<uint8_t>(255 - c * 13);
            } else {
                px[0] = static_cast<uint8_t>(square ? 30 : 255 * x / std::max(1, width - 1));
                px[1] = static_cast<uint8_t>(square ? 220 : 255 * y / std::max(1, height - 1));
                px[2] = static_cast<uint8_t>(square ? 240 : (x + 2 * y + 7 * seed) % 256);
            }
            px[3] = alpha ? static_cast<uint8_t>(255 * x / std::max(1, width - 1)) : 255;
        }
    }
    return p;
}

std::vector<uint8_t> EncodeImage(const char* encoder, AVPixelFormat format, const TRgba& picture,
                                 const char* muxer, const std::vector<std::string>& options) {
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr) {
        return out;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = picture.width;
    c->height = picture.height;
    c->pix_fmt = format;
    c->time_base = {1, 25};
    c->framerate = {25, 1};
    if (std::string(encoder) == "mjpeg") {
        c->color_range = AVCOL_RANGE_JPEG;
        c->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    }
    for (const std::string& o : options) {
        // Splits at the first equals sign, so a value may hold others. The child search reaches
        // the encoder's private options, which exist because the context was allocated for this
        // codec.
        const size_t eq = o.find('=');
        av_opt_set(c, o.substr(0, eq).c_str(), o.substr(eq + 1).c_str(), AV_OPT_SEARCH_CHILDREN);
    }
    AVFormatContext* fmt = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = FrameOf(picture, format);
    if (avcodec_open2(c, codec, nullptr) < 0 || frame == nullptr ||
        avformat_alloc_output_context2(&fmt, nullptr, muxer, nullptr) < 0) {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&c);
        return out;
    }
    AVStream* st = avformat_new_stream(fmt, nullptr);
    avcodec_parameters_from_context(st->codecpar, c);
    st->time_base = c->time_base;
    avio_open_dyn_buf(&fmt->pb);
    if (avformat_write_header(fmt, nullptr) >= 0) {
        frame->pts = 0;
        avcodec_send_frame(c, frame);
        // The null frame ends the input, so that the encoder hands out all it still holds.
        avcodec_send_frame(c, nullptr);
        while (avcodec_receive_packet(c, pkt) >= 0) {
            // Writing the header may have changed the stream's time base. The write below takes
            // over the packet's data, so no unref is needed.
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = 0;
            av_interleaved_write_frame(fmt, pkt);
        }
        av_write_trailer(fmt);
    }
    uint8_t* bytes = nullptr;
    // The buffer passes to this function and is freed after the copy; pb is cleared because it is
    // closed already.
    const int size = avio_close_dyn_buf(fmt->pb, &bytes);
    fmt->pb = nullptr;
    out.assign(bytes, bytes + size);
    av_free(bytes);
    avformat_free_context(fmt);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return out;
}

TDecodedImage DecodeImageFile(const std::string& path) {
    TDecodedImage r;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
        r.error = "cannot open";
        return r;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    AVCodecContext* c = nullptr;
    // Only the first packet is read, so a file of several pictures gives its first.
    if (av_read_frame(fmt, pkt) < 0) {
        r.error = "no packet";
    } else {
        const AVCodecParameters* par = fmt->streams[pkt->stream_index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        c = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(c, par);
        c->thread_count = 1;
        if (avcodec_open2(c, codec, nullptr) < 0 || avcodec_send_packet(c, pkt) < 0) {
            r.error = "cannot decode";
        } else if (avcodec_receive_frame(c, f) < 0) {
            // Some decoders hold a picture back until told that the input has ended; the null
            // packet does that before a second try.
            avcodec_send_packet(c, nullptr);
            if (avcodec_receive_frame(c, f) < 0) {
                r.error = "no picture";
            }
        }
    }
    if (r.error.empty()) {
        r.picture.width = f->width;
        r.picture.height = f->height;
        r.picture.bgr.resize(size_t(f->width) * f->height * 3);
        SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                         f->width, f->height, AV_PIX_FMT_BGR24,
                                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                         nullptr, nullptr, nullptr);
        uint8_t* dst[4] = {r.picture.bgr.data(), nullptr, nullptr, nullptr};
        const int stride[4] = {f->width * 3, 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
        sws_freeContext(sws);
    }
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    avformat_close_input(&fmt);
    return r;
}

TPicture BgrOf(const TRgba& picture) {
    TPicture p;
    p.width = picture.width;
    p.height = picture.height;
    p.bgr.resize(size_t(p.width) * p.height * 3);
    for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
        // Copies B, G and R and skips A; the colours are not blended with the alpha.
        std::memcpy(&p.bgr[3 * i], &picture.bgra[4 * i], 3);
    }
    return p;
}

int MaxDifference(const TPicture& a, const TPicture& b) {
    if (a.width != b.width || a.height != b.height || a.bgr.size() != b.bgr.size()) {
        // One more than two bytes can differ by, so it fails any tolerance up to 255.
        return 256;
    }
    int most = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) {
        most = std::max(most, std::abs(int(a.bgr[i]) - int(b.bgr[i])));
    }
    return most;
}
