/*
 * Draws numbered test frames, wraps them as bitmaps, and decodes whole movies back to BGR, with
 * PSNR to compare pictures. Decoding is strict: a movie fails on an error from opening, reading or
 * decoding, and also on a message of error level logged meanwhile. The log callback is global to
 * the process and writes through one shared pointer to a string local to DecodeMovie, so two
 * movies must not be decoded at the same time, and the pointer must be cleared before returning.
 */
#include "support/Movie.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/Fixtures.h"
#include "support/RiffWalker.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

std::string ErrorText(int e) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(e, buf, sizeof buf);
    return buf;
}

// Messages of error level or worse while a movie is decoded.
std::string* logged = nullptr;

// libav levels grow as messages matter less, so <= takes errors and worse. The arguments are
// formatted from a copy, which leaves the caller's list unused; text past 1023 characters is cut.
void Collect(void* avcl, int level, const char* fmt, va_list args) {
    if (logged != nullptr && level <= AV_LOG_ERROR) {
        char line[1024];
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(line, sizeof line, fmt, copy);
        va_end(copy);
        *logged += line;
    }
    (void)avcl;
}

TPicture ToBgr(const AVFrame* f) {
    TPicture p;
    p.width = f->width;
    p.height = f->height;
    p.bgr.resize(static_cast<size_t>(f->width) * f->height * 3);
    ConvertByTags(f, AV_PIX_FMT_BGR24, p.bgr.data(), f->width * 3);
    return p;
}

} // namespace

bool ConvertByTags(const AVFrame* f, int format, uint8_t* out, int stride) {
    SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                     f->width, f->height, static_cast<AVPixelFormat>(format),
                                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                     nullptr, nullptr);
    if (sws == nullptr) {
        return false;
    }
    // As players do: by the stream's matrix (BT.601 when it names none) and range.
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // The current settings are read first so that the call below changes just the matrix and the
    // source range and passes the others back as they were.
    sws_getColorspaceDetails(sws, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                             &saturation);
    // For the spaces listed the AVCOL_SPC number is also a valid argument to sws_getCoefficients;
    // others, such as RGB or unspecified, take the default.
    const int matrix = f->colorspace;
    const bool named = matrix == AVCOL_SPC_BT709 || matrix == AVCOL_SPC_FCC ||
                       matrix == AVCOL_SPC_BT470BG || matrix == AVCOL_SPC_SMPTE170M ||
                       matrix == AVCOL_SPC_SMPTE240M || matrix == AVCOL_SPC_BT2020_NCL;
    sws_setColorspaceDetails(sws, sws_getCoefficients(named ? matrix : SWS_CS_DEFAULT),
                             srcRange || f->color_range == AVCOL_RANGE_JPEG, table, dstRange,
                             brightness, contrast, saturation);
    uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    const bool whole =
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, strides) == f->height;
    sws_freeContext(sws);
    return whole;
}

TPicture MakePicture(int width, int height, int frame) {
    TPicture p;
    p.width = width;
    p.height = height;
    p.bgr.resize(static_cast<size_t>(width) * height * 3);
    // The square moves 3 pixels right and 2 down each frame and wraps: at 64 x 48 its side is 12,
    // and frame 20 puts it at x = 60 % 52 = 8, y = 40 % 36 = 4.
    const int side = std::max(2, std::min(width, height) / 4);
    const int sx = (frame * 3) % std::max(1, width - side);
    const int sy = (frame * 2) % std::max(1, height - side);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.bgr[(static_cast<size_t>(y) * width + x) * 3];
            const bool square = x >= sx && x < sx + side && y >= sy && y < sy + side;
            px[0] = static_cast<uint8_t>(square ? 40 : 255 * x / std::max(1, width - 1));
            px[1] = static_cast<uint8_t>(square ? 230 : 255 * y / std::max(1, height - 1));
            px[2] = static_cast<uint8_t>(square ? 250 : (x + y + 4 * frame) % 256 / 2 + 64);
        }
    }
    return p;
}

std::vector<uint8_t> BmpOf(const TPicture& picture) {
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t image = rowBytes * static_cast<uint32_t>(picture.height);
    std::vector<uint8_t> b(54 + image, 0);
    b[0] = 'B';
    b[1] = 'M';
    SetLE32(b, 2, static_cast<uint32_t>(b.size()));
    SetLE32(b, 10, 54);
    SetLE32(b, 14, 40);
    SetLE32(b, 18, static_cast<uint32_t>(picture.width));
    SetLE32(b, 22, static_cast<uint32_t>(picture.height));
    b[26] = 1;
    b[28] = 24;
    SetLE32(b, 34, image);
    // A positive height in the header means bottom row first: of 3 rows, the top one goes to row 2
    // of the file.
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* src = &picture.bgr[static_cast<size_t>(y) * picture.width * 3];
        std::copy(src, src + picture.width * 3,
                  b.begin() + 54 + static_cast<ptrdiff_t>(picture.height - 1 - y) * rowBytes);
    }
    return b;
}

// Mean squared error against a peak of 255, in decibels: if each byte is off by 1, 10 *
// log10(65025) is about 48.1. Mismatched or empty pictures give 0, which fails any minimum above
// it; equal ones give 99 in place of infinity.
double Psnr(const TPicture& a, const TPicture& b) {
    if (a.bgr.size() != b.bgr.size() || a.bgr.empty()) {
        return 0;
    }
    double sum = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) {
        const double d = static_cast<double>(a.bgr[i]) - b.bgr[i];
        sum += d * d;
    }
    if (sum == 0) {
        return 99;
    }
    return 10 * std::log10(255.0 * 255.0 * a.bgr.size() / sum);
}

TDecodedMovie DecodeMovie(const std::string& path, const char* container) {
    TDecodedMovie out;
    std::string messages;
    logged = &messages;
    av_log_set_callback(Collect);

    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::pair<int64_t, bool>> sent; // pts and key flag of packets not yet decoded
    int r = avformat_open_input(&fmt, path.c_str(),
                                container ? av_find_input_format(container) : nullptr, nullptr);
    if (r < 0) {
        out.error = "open: " + ErrorText(r);
    } else if ((r = avformat_find_stream_info(fmt, nullptr)) < 0 || fmt->nb_streams < 1) {
        out.error = "stream info: " + ErrorText(r);
    } else {
        const AVCodecParameters* par = fmt->streams[0]->codecpar;
        out.codecTag = par->codec_tag;
        out.width = par->width;
        out.height = par->height;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        out.codec = codec ? codec->name : "none";
        dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (dec == nullptr || avcodec_parameters_to_context(dec, par) < 0) {
            out.error = "no decoder";
        } else {
            // With one thread the decoder works, and logs, on the calling thread. AV_EF_EXPLODE
            // below turns damage it detects into errors.
            dec->thread_count = 1;
            dec->err_recognition = AV_EF_EXPLODE;
            if ((r = avcodec_open2(dec, codec, nullptr)) < 0) {
                out.error = "decoder open: " + ErrorText(r);
            }
        }
    }
    // Takes out all frames ready by now. EAGAIN (more input wanted) and the end are normal stops,
    // and an earlier error is kept. It changes the shared r, which the read loop sets anew before
    // use.
    auto receive = [&]() {
        while ((r = avcodec_receive_frame(dec, frame)) >= 0) {
            TDecodedFrame d;
            // Frames are paired with packets first in, first out, so pts and key flag are the
            // container's. This counts on one frame for each packet, in packet order.
            if (!sent.empty()) {
                d.pts = sent.front().first;
                d.key = sent.front().second;
                sent.erase(sent.begin());
            }
            d.picture = ToBgr(frame);
            out.frames.push_back(std::move(d));
            av_frame_unref(frame);
        }
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF && out.error.empty()) {
            out.error = "decode: " + ErrorText(r);
        }
    };
    while (out.error.empty() && (r = av_read_frame(fmt, pkt)) >= 0) {
        // An empty packet can mean the end of input to the decoder, and an entry for it in sent
        // would shift the pairing of later frames.
        if (pkt->stream_index == 0 && pkt->size > 0) {
            sent.emplace_back(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts,
                              (pkt->flags & AV_PKT_FLAG_KEY) != 0);
            if ((r = avcodec_send_packet(dec, pkt)) < 0) {
                out.error = "send: " + ErrorText(r);
            }
            receive();
        }
        av_packet_unref(pkt);
    }
    if (out.error.empty() && r != AVERROR_EOF) {
        out.error = "read: " + ErrorText(r);
    }
    // The null packet drains frames still held back. It is sent after an error too, so what could
    // be decoded is kept.
    if (dec != nullptr && avcodec_is_open(dec)) {
        avcodec_send_packet(dec, nullptr);
        receive();
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    av_log_set_callback(av_log_default_callback);
    logged = nullptr;
    // Logged messages count only when no other error was found. They include those of the close
    // calls above, made before the default callback came back.
    if (out.error.empty() && !messages.empty()) {
        out.error = "logged: " + messages;
    }
    return out;
}

void ExpectEveryMovieDecodes(const std::string& folder) {
    std::error_code error;
    // With an error code a missing folder gives an empty loop, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".avi") {
            continue;
        }
        const std::string path = entry.path().string();
        const TRiffWalker w(path);
        bool frames = false;
        for (const TRiffChunk& chunk : w.MoviChunks()) {
            frames = frames || chunk.size > 0;
        }
        // A movie with no chunk that holds data has nothing to decode and is passed over.
        if (frames) {
            EXPECT_EQ(DecodeMovie(path).error, "") << path;
        }
    }
}
