// bench_compress, three tools in one for run-compress-bench.sh:
//   bench_compress frames DIR COUNT WIDTH HEIGHT
//       writes COUNT 24-bit bitmaps DIR/0001.bmp ...: gradients, moving shapes and a little
//       grain, the sort of animation the program is for;
//   bench_compress reference CODEC FPS PATTERN OUT
//       the reference: what `ffmpeg -framerate FPS -i PATTERN <settings> OUT` does, with the
//       same libraries (the ffmpeg tool is not installed here): the image2 demuxer reads each
//       bitmap, the BMP decoder decodes it, libswscale converts it (bicubic, as ffmpeg's
//       automatic scaler), the encoder runs with threads "auto" and libavformat's AVI muxer
//       writes the file. CODEC is MSVC (msvideo1, -keyint_min 6: a key frame every 7 frames)
//       or MJPG (mjpeg, -q:v 12 -pix_fmt yuvj420p), the settings the program derives from its
//       presets (quality 6500, a key frame every 7 frames);
//   bench_compress check FILE...
//       decodes every packet of each AVI with libavcodec and prints its codec, frames and
//       errors (exit status 1 when any file has an error).
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ByteOrder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// One buffer serves all frames: the headers are written once and each pass of the outer loop
// repaints every pixel. Later shapes overwrite earlier ones, in the order background, ball,
// ground. Returns an exit status, 1 at the first file that cannot be written.
int Frames(const std::string& dir, int count, int w, int h) {
    const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + size_t{row} * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(b.data() + 2, static_cast<uint32_t>(b.size()));
    PutLe32(b.data() + 10, 54);
    PutLe32(b.data() + 14, 40);
    PutLe32(b.data() + 18, static_cast<uint32_t>(w));
    PutLe32(b.data() + 22, static_cast<uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    PutLe32(b.data() + 34, row * static_cast<uint32_t>(h));
    // A fixed start makes every run produce the same files. The generator is not reset between
    // frames, so the grain changes from one frame to the next.
    uint32_t seed = 12345;
    for (int f = 1; f <= count; ++f) {
        // The ball's box moves 7 pixels right a frame and wraps. At 640 x 480, bx stays within 0
        // to 559 and by within 240 to 399, so the 80-pixel box never leaves the picture sideways.
        const int bx = (f * 7) % (w - 80), by = h / 2 + static_cast<int>((f * 5) % (h / 3));
        for (int y = 0; y < h; ++y) {
            // y counts from the top of the picture while the file stores the bottom row first,
            // hence h - 1 - y.
            uint8_t* p = &b[54 + size_t{row} * static_cast<size_t>(h - 1 - y)];
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Three bits from the upper half of the seed give 0 to 7, so grain is -3 to 4. The
                // low bits of such a generator repeat after a few steps and would show as a
                // pattern. One value goes to all three channels, which changes brightness more
                // than hue.
                const int grain = static_cast<int>((seed >> 16) & 7) - 3;
                int r = 40 + 160 * y / h, g = 90 + 100 * x / w, bl = 200 - 120 * y / h;
                const int dx = x - bx - 40, dy = y - by;
                // 1600 is 40 squared: a radius of 40 around the point (bx + 40, by). Adding dx to
                // green shades the ball from left to right.
                if (dx * dx + dy * dy < 1600) { // a ball that moves
                    r = 230, g = 60 + dx, bl = 40;
                }
                // The top edge of the ground is a row of steps 32 pixels wide and 8 high. Adding 2
                // * f moves them 2 pixels left a frame.
                if (y > h * 3 / 4 + ((x + 2 * f) % 64 < 32 ? 0 : 8)) { // scrolling ground
                    r = 70, g = 140, bl = 60;
                }
                p[3 * x] = static_cast<uint8_t>(std::clamp(bl + grain, 0, 255));
                p[3 * x + 1] = static_cast<uint8_t>(std::clamp(g + grain, 0, 255));
                p[3 * x + 2] = static_cast<uint8_t>(std::clamp(r + grain, 0, 255));
            }
        }
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.bmp", f);
        FILE* out = std::fopen((dir + name).c_str(), "wb");
        if (!out || std::fwrite(b.data(), 1, b.size(), out) != b.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}

// Turns a libav error code into text on stderr. It always returns 1, so callers can hand its
// result straight on as the exit status.
int Fail(const char* what, int r) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(r, text, sizeof text);
    std::fprintf(stderr, "%s: %s\n", what, text);
    return 1;
}

// Sets up demuxer, decoder, encoder and muxer in that order, since each takes its parameters from
// the one before. Each bitmap packet is then decoded, passed to encode, which converts and sends
// it, and drain writes whatever packets the encoder has ready. At the end the encoder is flushed
// before the trailer is written.
int Reference(const std::string& codec, int fps, const std::string& pattern,
              const std::string& out) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* in = nullptr;
    AVDictionary* inOpts = nullptr;
    av_dict_set_int(&inOpts, "framerate", fps, 0);
    int r = avformat_open_input(&in, pattern.c_str(), av_find_input_format("image2"), &inOpts);
    // avformat_open_input leaves the options it did not use in the dictionary, which is still the
    // caller's to free.
    av_dict_free(&inOpts);
    if (r < 0 || (r = avformat_find_stream_info(in, nullptr)) < 0) {
        return Fail("input", r);
    }
    const AVCodecParameters* par = in->streams[0]->codecpar;
    const AVCodec* bmp = avcodec_find_decoder(par->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(bmp);
    avcodec_parameters_to_context(dec, par);
    dec->thread_count = 0;
    if ((r = avcodec_open2(dec, bmp, nullptr)) < 0) {
        return Fail("decoder", r);
    }

    const bool msvc = codec == "MSVC";
    const AVCodec* encoder = avcodec_find_encoder_by_name(msvc ? "msvideo1" : "mjpeg");
    AVCodecContext* enc = avcodec_alloc_context3(encoder);
    enc->width = par->width;
    enc->height = par->height;
    enc->pix_fmt = msvc ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_YUVJ420P;
    // One tick is one frame, so the pts set in encode is simply the frame number.
    enc->time_base = {1, fps};
    enc->framerate = {fps, 1};
    enc->thread_count = 0; // ffmpeg's "threads auto"
    int quality = 0;
    if (msvc) {
        enc->keyint_min = 6;
    } else {
        // With this flag the encoder works at a fixed quantiser instead of a bit rate.
        // global_quality is in lambda units, hence the factor on 12. The same number is put on
        // every frame in encode, and stays 0 for MSVC.
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = quality = 12 * FF_QP2LAMBDA;
    }
    if ((r = avcodec_open2(enc, encoder, nullptr)) < 0) {
        return Fail("encoder", r);
    }

    AVFormatContext* mux = nullptr;
    avformat_alloc_output_context2(&mux, nullptr, "avi", out.c_str());
    AVStream* st = avformat_new_stream(mux, nullptr);
    avcodec_parameters_from_context(st->codecpar, enc);
    // Only a request: avformat_write_header may choose another time base, which is why drain
    // rescales each packet from the encoder's to the stream's.
    st->time_base = enc->time_base;
    if ((r = avio_open(&mux->pb, out.c_str(), AVIO_FLAG_WRITE)) < 0 ||
        (r = avformat_write_header(mux, nullptr)) < 0) {
        return Fail("output", r);
    }

    SwsContext* sws = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVPacket* outPkt = av_packet_alloc();
    AVFrame* decoded = av_frame_alloc();
    int64_t next = 0;
    // Moves all finished packets from the encoder to the file. EAGAIN (the encoder wants another
    // frame) and EOF (it has been flushed) are the normal ends of the loop and become 0; any other
    // code is passed on.
    auto drain = [&]() -> int {
        int e;
        while ((e = avcodec_receive_packet(enc, outPkt)) >= 0) {
            av_packet_rescale_ts(outPkt, enc->time_base, st->time_base);
            outPkt->stream_index = 0;
            if ((e = av_interleaved_write_frame(mux, outPkt)) < 0) {
                return e;
            }
        }
        return e == AVERROR(EAGAIN) || e == AVERROR_EOF ? 0 : e;
    };
    // Converts one decoded frame to the encoder's format, sends it and drains. The frame is
    // allocated anew each time because the encoder may still hold a reference to the last one;
    // av_frame_free gives up only the reference held here.
    auto encode = [&](const AVFrame* f) -> int {
        AVFrame* conv = av_frame_alloc();
        conv->format = enc->pix_fmt;
        conv->width = enc->width;
        conv->height = enc->height;
        av_frame_get_buffer(conv, 0);
        // Gives back the same scaler while sizes and formats stay the same, and replaces it when
        // they change, so the result must be stored again.
        sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                   enc->width, enc->height, enc->pix_fmt, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
        sws_scale(sws, f->data, f->linesize, 0, f->height, conv->data, conv->linesize);
        conv->pts = next++;
        conv->quality = quality;
        int e = avcodec_send_frame(enc, conv);
        av_frame_free(&conv);
        return e < 0 ? e : drain();
    };
    while ((r = av_read_frame(in, pkt)) >= 0) {
        r = avcodec_send_packet(dec, pkt);
        av_packet_unref(pkt);
        // r carries the result of sending, receiving and encoding in turn, so a failure in any of
        // them ends the loop with a negative value. EAGAIN only means that the decoder needs the
        // next packet.
        while (r >= 0 && (r = avcodec_receive_frame(dec, decoded)) >= 0) {
            r = encode(decoded);
            av_frame_unref(decoded);
        }
        if (r < 0 && r != AVERROR(EAGAIN)) {
            return Fail("frame", r);
        }
    }
    // A null frame tells the encoder that no more will come, so the drain below also gets the
    // packets it was holding back. They must be in the file before the trailer completes it.
    avcodec_send_frame(enc, nullptr);
    if ((r = drain()) < 0 || (r = av_write_trailer(mux)) < 0) {
        return Fail("finish", r);
    }
    // The file was opened here with avio_open, and freeing the format context does not close it.
    avio_closep(&mux->pb);
    avformat_free_context(mux);
    sws_freeContext(sws);
    av_frame_free(&decoded);
    av_packet_free(&pkt);
    av_packet_free(&outPkt);
    avcodec_free_context(&enc);
    avcodec_free_context(&dec);
    avformat_close_input(&in);
    return 0;
}

// Messages at error level or worse since Check last reset it. A decoder may report damage in the
// log and still return a frame, so return codes alone would miss it.
int logged = 0;
void CountErrors(void* avcl, int level, const char* fmt, va_list args) {
    // Lower levels are more serious, so this takes in fatal and panic messages too. Lesser ones
    // are dropped.
    if (level <= AV_LOG_ERROR) {
        ++logged;
        av_log_default_callback(avcl, level, fmt, args);
    }
}

// Decodes the first stream of the file and adds up failures from three sources: return codes, a
// read that ends other than at the end of the file, and logged messages. Returns 0 only when the
// sum is 0, and prints its line even when the file cannot be opened.
int Check(const char* path) {
    logged = 0;
    av_log_set_callback(CountErrors);
    AVFormatContext* in = nullptr;
    int errors = 0, frames = 0, keys = 0;
    std::string name = "?";
    int r = avformat_open_input(&in, path, av_find_input_format("avi"), nullptr);
    if (r >= 0 && (r = avformat_find_stream_info(in, nullptr)) >= 0 && in->nb_streams > 0) {
        const AVCodec* c = avcodec_find_decoder(in->streams[0]->codecpar->codec_id);
        AVCodecContext* dec = c ? avcodec_alloc_context3(c) : nullptr;
        if (dec && avcodec_parameters_to_context(dec, in->streams[0]->codecpar) >= 0 &&
            (dec->err_recognition = AV_EF_EXPLODE, avcodec_open2(dec, c, nullptr) >= 0)) {
            name = c->name;
            AVPacket* pkt = av_packet_alloc();
            AVFrame* f = av_frame_alloc();
            auto receive = [&]() {
                int e;
                while ((e = avcodec_receive_frame(dec, f)) >= 0) {
                    ++frames;
                    av_frame_unref(f);
                }
                errors += e != AVERROR(EAGAIN) && e != AVERROR_EOF;
            };
            while ((r = av_read_frame(in, pkt)) >= 0) {
                // An AVI can hold empty chunks for skipped positions. They are passed over because
                // libavcodec takes a packet without data as the end of the stream.
                if (pkt->size > 0) {
                    keys += (pkt->flags & AV_PKT_FLAG_KEY) != 0;
                    errors += avcodec_send_packet(dec, pkt) < 0;
                    receive();
                }
                av_packet_unref(pkt);
            }
            errors += r != AVERROR_EOF;
            // The null packet flushes the decoder, so frames it still holds are counted too.
            avcodec_send_packet(dec, nullptr);
            receive();
            av_frame_free(&f);
            av_packet_free(&pkt);
        } else {
            ++errors;
        }
        // dec is null when no decoder was found, which this call accepts.
        avcodec_free_context(&dec);
    } else {
        ++errors;
    }
    avformat_close_input(&in);
    av_log_set_callback(av_log_default_callback);
    // A fault that is both returned and logged counts twice, so the sum tells clean from damaged
    // rather than the exact number of faults.
    errors += logged;
    std::printf("%s: %s, %d frames decoded, %d key frames, %d errors\n", path, name.c_str(), frames,
                keys, errors);
    return errors == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "frames" && argc == 6) {
        return Frames(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    }
    if (mode == "reference" && argc == 6) {
        return Reference(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    }
    if (mode == "check" && argc > 2) {
        int status = 0;
        for (int i = 2; i < argc; ++i) {
            // The statuses are or-ed together, so one bad file does not stop the check of the
            // rest.
            status |= Check(argv[i]);
        }
        return status;
    }
    // Reached for an unknown mode and also for a known one with the wrong number of arguments.
    std::fprintf(stderr,
                 "usage: %s frames DIR COUNT WIDTH HEIGHT\n"
                 "       %s reference MSVC|MJPG FPS PATTERN OUT\n"
                 "       %s check FILE...\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
