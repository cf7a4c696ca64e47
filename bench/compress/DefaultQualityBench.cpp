// fw-bench-default-quality: how close H.264 and VP9 in 4:2:0 come to the frames at a range of
// qualities, through the program's own road (the compressor's encoder and options, the
// conversion from RGB by the stream's colour): eight frames of a made scene (gradients, texture,
// hard edges, grain of 8 levels, moving) or of a photograph given as a binary PPM (P6), shifted
// a little each frame. For each quality (and the rate factor it gives): luma PSNR against the
// 4:2:0 pictures the encoder was given, RGB PSNR against the frames (4:2:0 alone, without any
// encoder, bounds it), and bytes a frame. The default quality of MP4, QuickTime and WebM is chosen
// by it.
//
//   fw-bench-default-quality [photo.ppm] [QUALITY...]   (default qualities 5500 6000 6500 7000)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "compress/Compressors.h"
#include "compress/FramePicture.h"
#include "compress/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

// Rows follow each other without padding, so pixel (x, y) starts at (y * Width + x) * 3. DibOf and
// RgbOf convert to and from layouts that do pad.
struct TRgb {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels; // R, G, B, top row first
};

// A repeatable pseudo-random value from 0 to 1, both included, for a lattice point and a seed. The
// arithmetic is unsigned so that it wraps, for negative coordinates too.
double Hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xffff) / 65535.0;
}

double ValueNoise(double x, double y, int seed) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    double fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const double top = Hash(xi, yi, seed) * (1 - fx) + Hash(xi + 1, yi, seed) * fx;
    const double bottom = Hash(xi, yi + 1, seed) * (1 - fx) + Hash(xi + 1, yi + 1, seed) * fx;
    return top * (1 - fy) + bottom * fy;
}

// A sky gradient over hills of fractal texture, a disc and a block with hard edges, thin bright
// lines, grain everywhere; the scene moves with the frame.
TRgb MadeScene(int width, int height, int frame) {
    TRgb p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Horizon and hills are drawn from sx, so they slide 2 pixels left a frame. The disc
            // moves 3 pixels right, and the block and the lines stand still, which gives the
            // encoder different motions at once.
            const double sx = x + 2.0 * frame;
            double r, g, b;
            // The sine keeps the horizon between 0.37 and 0.53 of the height, about 178 to 254 at
            // 480 rows.
            const double horizon = height * (0.45 + 0.08 * std::sin(sx / width * 6.0));
            if (y < horizon) {
                const double t = y / horizon;
                r = 90 + 80 * t;
                g = 140 + 60 * t;
                b = 230 - 20 * t;
            } else {
                // Six layers of noise, with cells from 64 pixels down to 2, each at half the
                // strength of the one before.
                double n = 0, amplitude = 1, scale = 1.0 / 64;
                for (int octave = 0; octave < 6; ++octave) {
                    n += amplitude * ValueNoise(sx * scale, y * scale, octave);
                    amplitude /= 2;
                    scale *= 2;
                }
                // The amplitudes add up to 1 + 1/2 + ... + 1/32 = 1.96875, so this keeps n just
                // below 1 and the colours below within range.
                n /= 1.97;
                r = 40 + 120 * n;
                g = 70 + 140 * n;
                b = 20 + 60 * n;
            }
            const double cx = width * 0.3 + frame * 3, cy = height * 0.6, radius = height * 0.12;
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius) {
                r = 200, g = 40, b = 40;
            }
            if (x > width * 0.65 && x < width * 0.8 && y > height * 0.2 && y < height * 0.5) {
                r = 240, g = 230, b = 60;
            }
            if ((x / 3) % 7 == 0 && y > height * 0.75 && y < height * 0.85) {
                r = g = b = 250;
            }
            // From -4 to 4, the same for all three channels. The 7 * frame shifts the pattern
            // against the scene, so it cannot be predicted from the motion of the hills.
            const double grain = (Hash(x + 7 * frame, y, 99) - 0.5) * 8;
            uint8_t* px = &p.Pixels[(static_cast<size_t>(y) * width + x) * 3];
            px[0] = static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, r + grain))));
            px[1] = static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, g + grain))));
            px[2] = static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, b + grain))));
        }
    }
    return p;
}

// Frame n of a photograph: a crop 16 pixels smaller, moved by a pixel a frame.
bool PhotoFrame(const std::string& path, int frame, TRgb& out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    // A header with a comment is refused too, since its # does not read as a number.
    if (!(in >> magic >> width >> height >> max) || magic != "P6" || max != 255 || width < 32 ||
        height < 32) {
        return false;
    }
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow pixel values that look like spaces.
    in.get();
    std::vector<uint8_t> all(static_cast<size_t>(width) * height * 3);
    if (!in.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(all.size()))) {
        return false;
    }
    // 4:2:0 has one chroma sample for two pixels each way, so both sizes are made even: a width of
    // 101 gives 85, then 84.
    out.Width = (width - 16) & ~1;
    out.Height = (height - 16) & ~1;
    out.Pixels.resize(static_cast<size_t>(out.Width) * out.Height * 3);
    for (int y = 0; y < out.Height; ++y) {
        // The shift is at most 7 rows and 15 columns, which the 16 pixels cut off above always
        // cover. Frame 3 starts at row 3, column 3.
        std::memcpy(&out.Pixels[static_cast<size_t>(y) * out.Width * 3],
                    &all[(static_cast<size_t>(y + frame % 8) * width + frame % 16) * 3],
                    static_cast<size_t>(out.Width) * 3);
    }
    return true;
}

// The frame as a DIB: a 40-byte info header, then bottom-up 24-bit rows.
std::vector<uint8_t> DibOf(const TRgb& p, std::vector<uint8_t>& bits) {
    // Rows are padded to 4 bytes: 634 pixels take 1902 bytes and get a row of 1904. The padding
    // stays 0 from the assign below.
    const uint32_t row = (static_cast<uint32_t>(p.Width) * 3 + 3) & ~3u;
    std::vector<uint8_t> info(40, 0);
    // Writes the low bytes of v, lowest first, as the header's fields need on any machine.
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            info[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    put(0, 40, 4);
    put(4, static_cast<uint32_t>(p.Width), 4);
    put(8, static_cast<uint32_t>(p.Height), 4);
    put(12, 1, 2);
    put(14, 24, 2);
    put(20, row * static_cast<uint32_t>(p.Height), 4);
    bits.assign(static_cast<size_t>(row) * p.Height, 0);
    for (int y = 0; y < p.Height; ++y) {
        // Row 0 of the picture goes to the last row of the DIB, and the loop below swaps R and B.
        uint8_t* dst = &bits[static_cast<size_t>(p.Height - 1 - y) * row];
        const uint8_t* src = &p.Pixels[static_cast<size_t>(y) * p.Width * 3];
        for (int x = 0; x < p.Width; ++x) {
            dst[x * 3] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3];
        }
    }
    return info;
}

// A 4:2:0 picture back to RGB by its colour tags.
TRgb RgbOf(const AVFrame* f) {
    TRgb p{f->width, f->height,
           std::vector<uint8_t>(static_cast<size_t>(f->width) * f->height * 3)};
    SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                     f->width, f->height, AV_PIX_FMT_RGB24,
                                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                     nullptr, nullptr);
    const int* matrix = SwsCoefficients(f->colorspace);
    // Source matrix and range come from the frame's own tags; the output is full range, with
    // neutral brightness (0), contrast and saturation (1 << 16 is 1.0). With swscale's defaults a
    // picture tagged otherwise would come back in shifted colours, and the RGB PSNR would measure
    // that shift.
    sws_setColorspaceDetails(sws, matrix, f->color_range == AVCOL_RANGE_JPEG, matrix, 1, 0, 1 << 16,
                             1 << 16);
    uint8_t* dst[4] = {p.Pixels.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {f->width * 3, 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    sws_freeContext(sws);
    return p;
}

// Takes the sum of squared differences and the number of samples, for a peak of 255. A mean square
// error of 65.025 gives 30 dB. Equal pictures would divide by zero, so they get 99.
double Psnr(double squares, double samples) {
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * samples / squares);
}

// Pools the three channels into one figure. Both pictures must have the same size, as the loop
// runs over a's pixels.
double RgbPsnr(const TRgb& a, const TRgb& b) {
    double s = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i) {
        const double d = static_cast<double>(a.Pixels[i]) - b.Pixels[i];
        s += d * d;
    }
    return Psnr(s, static_cast<double>(a.Pixels.size()));
}

// Compares plane 0 only, as 8-bit samples. Each frame is stepped by its own linesize, because rows
// may be padded and the decoder's padding can differ from that of the picture sent.
double LumaPsnr(const AVFrame* a, const AVFrame* b) {
    double s = 0;
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            const double d = static_cast<double>(a->data[0][y * a->linesize[0] + x]) -
                             b->data[0][y * b->linesize[0] + x];
            s += d * d;
        }
    }
    return Psnr(s, static_cast<double>(a->width) * a->height);
}

// Runs all frames through the encoder and straight back through a decoder, then prints averages
// for one quality. Each frame becomes a DIB, then a 4:2:0 picture, which is measured alone and
// sent; drain passes finished packets to the decoder and take compares what comes out. Codecs may
// hold frames back, so sending and comparing are not in step.
void Measure(const TCompressor& compressor, int quality, const std::vector<TRgb>& frames,
             const char* what) {
    const int width = frames[0].Width, height = frames[0].Height;
    TCompressSettings settings;
    settings.Quality = quality;
    settings.ContainerTags = true;
    TVideoEncoder encoder;
    if (encoder.Open(compressor, width, height, {1, 8}, settings) < 0) {
        std::printf("%s cannot open at %d x %d\n", compressor.Name.c_str(), width, height);
        return;
    }
    const AVCodec* codec = avcodec_find_decoder(compressor.Encoder->id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
        std::printf("no decoder for %s\n", compressor.Name.c_str());
        return;
    }
    // The pictures sent, kept until the end because the decoder may return them several frames
    // later. Decoded frames come out in display order, so got indexes both this list and frames.
    std::vector<AVFrame*> given;
    AVPacket* packet = av_packet_alloc();
    AVFrame* decoded = av_frame_alloc();
    double luma = 0, rgb = 0, alone = 0;
    int64_t bytes = 0;
    size_t got = 0;
    const auto take = [&] {
        while (avcodec_receive_frame(decoder, decoded) >= 0 && got < given.size()) {
            luma += LumaPsnr(decoded, given[got]);
            rgb += RgbPsnr(RgbOf(decoded), frames[got]);
            ++got;
        }
    };
    const auto drain = [&] {
        while (encoder.Receive(packet) >= 0) {
            bytes += packet->size;
            avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            take();
        }
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> bits;
        const std::vector<uint8_t> info = DibOf(frames[i], bits);
        TFramePicture maker;
        AVFrame* picture = av_frame_alloc();
        if (maker.SetFormat(info.data(), info.size()) != TDibStatus::Ok ||
            maker.Make(bits.data(), bits.size(), encoder.PixelFormat(), encoder.Colour(), width,
                       height, picture) != TDibStatus::Ok) {
            std::printf("the picture cannot be made\n");
            return;
        }
        // Measured before the encoder sees the picture, so it holds only the loss from the
        // conversion to 4:2:0 and back.
        alone += RgbPsnr(RgbOf(picture), frames[i]);
        picture->pts = static_cast<int64_t>(i);
        // Must come before the drain below: take compares with given[got], and this frame may come
        // back at once.
        given.push_back(picture);
        encoder.Send(picture);
        drain();
    }
    // The order matters: flushing the encoder releases its last packets, drain feeds them to the
    // decoder, and only then is the decoder flushed for its last frames.
    encoder.Send(nullptr);
    drain();
    avcodec_send_packet(decoder, nullptr);
    take();
    // Averages are over the frames that came back; 1 avoids a division by zero when none did.
    const double n = static_cast<double>(got ? got : 1);
    // Quality runs backwards to the rate factor: 10000 gives 0 and 0 gives CrfWorst. If CrfWorst
    // were 50, quality 6500 would give 17.5.
    const double rateFactor = compressor.CrfWorst * (1 - quality / 10000.0);
    std::printf("%-6s %-10s %dx%d  quality %5d (rate factor %5.2f)  luma %5.2f dB  RGB %5.2f dB "
                "(4:2:0 alone %5.2f)  %7lld bytes a frame\n",
                compressor.Code().c_str(), what, width, height, quality, rateFactor, luma / n,
                rgb / n, alone / frames.size(),
                static_cast<long long>(bytes / static_cast<int64_t>(n)));
    for (AVFrame*& f : given) {
        av_frame_free(&f);
    }
    av_frame_free(&decoded);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
}

} // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    std::string photo;
    std::vector<int> qualities;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Arguments of digits alone are qualities and anything else is the photograph, the last
        // one winning. A picture whose name is only digits needs a path such as ./123.
        if (a.find_first_not_of("0123456789") == std::string::npos) {
            qualities.push_back(std::atoi(argv[i]));
        } else {
            photo = a;
        }
    }
    if (qualities.empty()) {
        qualities = {5500, 6000, 6500, 7000};
    }
    std::vector<TRgb> scene, shot;
    // All frames are made before any measuring, so every codec and quality gets the same input,
    // and an unreadable photograph ends the run before the slow part.
    for (int i = 0; i < 8; ++i) {
        scene.push_back(MadeScene(640, 480, i));
        TRgb p;
        if (!photo.empty()) {
            if (!PhotoFrame(photo, i, p)) {
                std::fprintf(stderr, "%s: not a binary PPM of at least 32 x 32\n", photo.c_str());
                return 2;
            }
            shot.push_back(p);
        }
    }
    for (const char* code : {"H264", "VP90"}) {
        const TCompressor* c = FindCompressor(mmioFOURCC(code[0], code[1], code[2], code[3]));
        if (c == nullptr) {
            std::printf("%s: its encoder is not in this libavcodec\n", code);
            // A missing encoder skips only its own code; the other is still measured.
            continue;
        }
        for (const int q : qualities) {
            Measure(*c, q, scene, "made scene");
            if (!shot.empty()) {
                Measure(*c, q, shot, "photograph");
            }
        }
    }
    return 0;
}
