// Frames with alpha (PNG, and 32-bit BMP with an alpha mask) into every kind: those that hold
// alpha (GIF, animated PNG, WebP, ProRes 4444 in QuickTime, VP9 in WebM) give each transparent
// pixel back transparent and each opaque one its colour, in every frame, while the transparent
// half moves, so that nothing of the frame before shows through; the others compose the frames
// on black and say so once. Read back by Pillow and by libavcodec (VP9's alpha by libvpx, as
// libavcodec's own VP9 decoder drops it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "avi/Avi.h"
#include "builder/BuildHost.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/Movie.h"
#include "support/Pillow.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

constexpr int Width = 48;
constexpr int Height = 32;
constexpr int Frames = 4;
constexpr int StripeRows = 4; // at the top: half transparent, in every frame

// The colour of frame i's opaque pixels (B, G, R) and what its transparent ones hold, which must
// never show.
uint8_t ColourOf(int frame, int c) {
    const uint8_t colours[Frames][3] = {
        {40, 40, 200}, {200, 60, 30}, {50, 190, 220}, {230, 230, 230}};
    return colours[frame][c];
}
constexpr uint8_t Hidden[3] = {30, 200, 10};

// Frame i: the stripe at the top half transparent; below it, the columns from 24 - 8i on (24 of
// them, round the edge) transparent, the rest opaque. Edges at even columns and rows, so that no
// 2 x 2 block of a 4:2:0 picture straddles one.
uint8_t AlphaAt(int frame, int x, int y) {
    if (y < StripeRows) {
        return 128;
    }
    return (x + 8 * frame) % Width < 24 ? 0 : 255;
}

// Whether a pixel of another alpha lies within distance of (x, y) in frame i.
bool NearAnEdge(int frame, int x, int y, int distance) {
    for (int dy = -distance; dy <= distance; ++dy) {
        for (int dx = -distance; dx <= distance; ++dx) {
            const int u = x + dx, v = y + dy;
            if (u >= 0 && v >= 0 && u < Width && v < Height &&
                AlphaAt(frame, u, v) != AlphaAt(frame, x, y)) {
                return true;
            }
        }
    }
    return false;
}

TRgba FramePicture(int frame) {
    TRgba p{Width, Height, std::vector<uint8_t>(Width * Height * 4)};
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            uint8_t* px = &p.bgra[(size_t(y) * Width + x) * 4];
            px[3] = AlphaAt(frame, x, y);
            for (int c = 0; c < 3; ++c) {
                px[c] = px[3] == 0 ? Hidden[c] : ColourOf(frame, c);
            }
        }
    }
    return p;
}

// A 32-bit BMP with a BITMAPV5HEADER and an alpha mask (what image editors write for alpha).
std::vector<uint8_t> BmpWithAlpha(const TRgba& p) {
    const uint32_t image = uint32_t(p.width) * p.height * 4;
    std::vector<uint8_t> b(14 + 124 + image, 0);
    b[0] = 'B';
    b[1] = 'M';
    SetLE32(b, 2, uint32_t(b.size()));
    SetLE32(b, 10, 14 + 124);
    SetLE32(b, 14, 124);
    SetLE32(b, 18, uint32_t(p.width));
    SetLE32(b, 22, uint32_t(p.height));
    SetLE16(b, 26, 1);
    SetLE16(b, 28, 32);
    SetLE32(b, 30, 3); // BI_BITFIELDS
    SetLE32(b, 34, image);
    SetLE32(b, 54, 0x00FF0000); // red, green, blue, alpha
    SetLE32(b, 58, 0x0000FF00);
    SetLE32(b, 62, 0x000000FF);
    SetLE32(b, 66, 0xFF000000);
    SetLE32(b, 70, 0x73524742); // 'sRGB'
    for (int y = 0; y < p.height; ++y) {
        std::copy(p.bgra.begin() + ptrdiff_t(y) * p.width * 4,
                  p.bgra.begin() + ptrdiff_t(y + 1) * p.width * 4,
                  b.begin() + 138 + ptrdiff_t(p.height - 1 - y) * p.width * 4);
    }
    return b;
}

// The frames of a movie decoded by libavcodec (by the named decoder, else the codec's own) and
// converted to B, G, R, A.
struct TRgbaMovie {
    std::string error;
    std::vector<TRgba> frames;
};

TRgbaMovie DecodeRgba(const std::string& path, const char* decoder) {
    TRgbaMovie movie;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto take = [&] {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            TRgba p{frame->width, frame->height,
                    std::vector<uint8_t>(size_t(frame->width) * frame->height * 4)};
            if (!ConvertByTags(frame, AV_PIX_FMT_BGRA, p.bgra.data(), frame->width * 4)) {
                movie.error = "no conversion to BGRA";
            }
            movie.frames.push_back(std::move(p));
            av_frame_unref(frame);
        }
    };
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(fmt, nullptr) < 0 || fmt->nb_streams != 1) {
        movie.error = "cannot open";
    } else {
        const AVCodecParameters* par = fmt->streams[0]->codecpar;
        const AVCodec* codec =
            decoder ? avcodec_find_decoder_by_name(decoder) : avcodec_find_decoder(par->codec_id);
        dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (dec == nullptr || avcodec_parameters_to_context(dec, par) < 0 ||
            avcodec_open2(dec, codec, nullptr) < 0) {
            movie.error = std::string("no decoder ") + (decoder ? decoder : "");
        }
    }
    while (movie.error.empty() && av_read_frame(fmt, pkt) >= 0) {
        if (avcodec_send_packet(dec, pkt) < 0) {
            movie.error = "a packet does not decode";
        }
        av_packet_unref(pkt);
        take();
    }
    if (dec != nullptr && avcodec_is_open(dec)) {
        avcodec_send_packet(dec, nullptr);
        take();
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return movie;
}

struct TAlphaCase {
    const char* name;
    const char* extension;
    const char* code;    // the compressor; null: the build without compression
    const char* decoder; // null: Pillow reads it; "" libavcodec's own; else by that name
    int colourTolerance;
    int alphaTolerance;
    bool oneBitAlpha; // GIF: a pixel of alpha 128 or more is opaque, else transparent
    int edge = 0;     // lossy: colours are not checked so near a pixel of other alpha
};

void PrintTo(const TAlphaCase& c, std::ostream* os) {
    *os << c.name;
}

// Frames as PNG or as BMP.
enum class TFileKind { Png, Bmp };

class AlphaBuild : public ::testing::Test {
protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_ERROR);
        AVIFileInit();
    }
    void TearDown() override { AVIFileExit(); }

    void AddFrames(TFileKind kind) {
        for (int i = 0; i < Frames; ++i) {
            const TRgba p = FramePicture(i);
            const bool png = kind == TFileKind::Png;
            const std::string path = dir.File("f" + std::to_string(i) + (png ? ".png" : ".bmp"));
            WriteBytes(path, png ? EncodeImage("png", AV_PIX_FMT_RGBA, p) : BmpWithAlpha(p));
            build.FileNames.push_back(path);
        }
        build.FPS = 8;
    }

    void Build(const char* extension, const char* code, uint32_t quality = 6500) {
        build.OutputFile = dir.File(std::string("out.") + extension);
        if (code == nullptr) {
            build.BuildAVI();
        } else {
            build.Confirm(mmioFOURCC(code[0], code[1], code[2], code[3]), quality, 0);
            build.BuildAVICompressed();
        }
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    }

    std::vector<TRgba> ReadBack(const char* decoder) {
        if (decoder == nullptr) {
            const TPillowFrames f = ReadWithPillow(build.OutputFile);
            EXPECT_EQ(f.error, "");
            return f.frames;
        }
        const TRgbaMovie m = DecodeRgba(build.OutputFile, *decoder ? decoder : nullptr);
        EXPECT_EQ(m.error, "");
        return m.frames;
    }

    TTempDir dir;
    TCompressHost build;
};

class Transparency : public AlphaBuild,
                     public ::testing::WithParamInterface<std::tuple<TAlphaCase, TFileKind>> {};

// Adds a failure (the first few pixels, and the count) where a frame read back is not frame i.
void ExpectFrame(const TRgba& got, int i, const TAlphaCase& t) {
    ASSERT_EQ(got.width, Width);
    ASSERT_EQ(got.height, Height);
    int wrong = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const uint8_t* px = &got.bgra[(size_t(y) * Width + x) * 4];
            int alpha = AlphaAt(i, x, y);
            if (t.oneBitAlpha) {
                alpha = alpha >= 128 ? 255 : 0;
            }
            bool right = std::abs(px[3] - alpha) <= t.alphaTolerance;
            const bool edge = NearAnEdge(i, x, y, t.edge);
            for (int c = 0; c < 3 && alpha > 0 && !edge; ++c) {
                right = right && std::abs(px[c] - ColourOf(i, c)) <= t.colourTolerance;
            }
            if (!right && wrong++ < 3) {
                ADD_FAILURE() << "frame " << i << " (" << x << ", " << y << "): B, G, R, A "
                              << int(px[0]) << ", " << int(px[1]) << ", " << int(px[2]) << ", "
                              << int(px[3]) << " for alpha " << alpha;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "frame " << i;
}

TEST_P(Transparency, ReadsBackTransparentWhereAFrameIsAndItsColourElsewhere) {
    const TAlphaCase& t = std::get<0>(GetParam());
    AddFrames(std::get<1>(GetParam()));
    Build(t.extension, t.code);
    EXPECT_TRUE(build.notes.empty() ||
                build.notes.front().find("transparency") == std::string::npos)
        << build.notes.front();
    const std::vector<TRgba> frames = ReadBack(t.decoder);
    ASSERT_EQ(frames.size(), size_t(Frames));
    for (int i = 0; i < Frames; ++i) {
        ExpectFrame(frames[i], i, t);
    }
}

const TAlphaCase AlphaCases[] = {
    {"GifPaletteForEachFrame", "gif", nullptr, nullptr, 2, 0, true},
    {"GifOnePalette", "gif", "GIFM", nullptr, 2, 0, true},
    {"AnimatedPng", "apng", nullptr, nullptr, 0, 0, false},
    {"WebpLossless", "webp", nullptr, nullptr, 0, 0, false},
    {"WebpLossy", "webp", "WEBP", nullptr, 12, 0, false, 1},
    {"ProRes4444", "mov", "ap4h", "", 4, 1, false},
    {"Vp9", "webm", "VP90", "libvpx-vp9", 16, 8, false, 2},
};

// Past one delay's 655.35 s a GIF hold goes on in copies of the frame, each drawn on a cleared
// canvas like the frame itself; above 50 frames per second the frames merged keep it too.
TEST_F(AlphaBuild, AGifKeepsTransparencyThroughALongHoldAndWhereFramesAreMerged) {
    AddFrames(TFileKind::Png);
    build.FPS = 100;
    build.durations = {65600, 1, 2, 1};
    Build("gif", nullptr);
    const TPillowFrames f = ReadWithPillow(build.OutputFile);
    ASSERT_EQ(f.error, "");
    // The second frame merged into the third; the last, 1 hundredth alone, cuts the third short.
    ASSERT_EQ(f.frames.size(), 4u);
    EXPECT_EQ(f.durations, (std::vector<double>{655350, 650, 20, 20}));
    const TAlphaCase gif = AlphaCases[0];
    ExpectFrame(f.frames[0], 0, gif);
    ExpectFrame(f.frames[1], 0, gif);
    ExpectFrame(f.frames[2], 2, gif);
    ExpectFrame(f.frames[3], 3, gif);
}

// Players tell ProRes 4444, which holds alpha, from ProRes 422 by the stream's tag alone.
TEST_F(AlphaBuild, AProRes4444MovieIsTaggedAsOne) {
    AddFrames(TFileKind::Png);
    Build("mov", "ap4h");
    const TDecodedMovie movie = DecodeMovie(build.OutputFile, nullptr);
    EXPECT_EQ(movie.error, "");
    EXPECT_EQ(movie.codecTag, mmioFOURCC('a', 'p', '4', 'h'));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Transparency,
                         ::testing::Combine(::testing::ValuesIn(AlphaCases),
                                            ::testing::Values(TFileKind::Png, TFileKind::Bmp)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == TFileKind::Png ? "_png" : "_bmp");
                         });

// Kinds that hold no alpha: each pixel composed on black (its colour times its alpha), and one
// note that says so.
struct TComposeCase {
    const char* extension;
    const char* code;
    int tolerance;
    int edge; // lossy: colours are not checked so near a pixel of other alpha
    std::string note;
    uint32_t quality = 6500;
};

void PrintTo(const TComposeCase& c, std::ostream* os) {
    *os << c.extension << " " << (c.code ? c.code : "without compression");
}

class ComposedOnBlack : public AlphaBuild, public ::testing::WithParamInterface<TComposeCase> {};

TEST_P(ComposedOnBlack, WhereTheKindHoldsNoAlphaAndSaysSoOnce) {
    AddFrames(TFileKind::Png);
    Build(GetParam().extension, GetParam().code, GetParam().quality);
    int said = 0;
    for (const std::string& n : build.notes) {
        said += n == GetParam().note ? 1 : 0;
    }
    EXPECT_EQ(said, 1) << "notes: " << ::testing::PrintToString(build.notes);
    const std::vector<TRgba> frames = ReadBack("");
    ASSERT_EQ(frames.size(), size_t(Frames));
    for (int i = 0; i < Frames; ++i) {
        int worst = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const uint8_t* px = &frames[i].bgra[(size_t(y) * Width + x) * 4];
                const int alpha = AlphaAt(i, x, y);
                for (int c = 0; c < 3 && !NearAnEdge(i, x, y, GetParam().edge); ++c) {
                    const int want = (ColourOf(i, c) * alpha + 127) / 255;
                    worst = std::max(worst, std::abs(px[c] - want));
                }
                worst = std::max(worst, 255 - px[3]);
            }
        }
        EXPECT_LE(worst, GetParam().tolerance) << "frame " << i;
    }
}

const std::string Keepers =
    " does not keep transparency: the frames are composed on black (GIF, animated PNG, WebP, "
    "ProRes 4444 in QuickTime and VP9 in WebM keep it).";

INSTANTIATE_TEST_SUITE_P(
    Kinds, ComposedOnBlack,
    ::testing::Values(TComposeCase{"mp4", nullptr, 12, 2, "MP4 with H.264" + Keepers},
                      TComposeCase{"mkv", nullptr, 0, 0, "Matroska with FFV1" + Keepers},
                      TComposeCase{"mov", "apcn", 6, 2, "QuickTime with ProRes 422" + Keepers},
                      TComposeCase{"webm", "VP80", 12, 2, "WebM with VP8" + Keepers},
                      // AVI: on the build's workers (Motion JPEG), and as pictures made ahead (FFV1
                      // and MPEG-4 without key frames, which cannot be split).
                      TComposeCase{"avi", "MJPG", 12, 2, "AVI with Motion JPEG" + Keepers, 10000},
                      TComposeCase{"avi", "FFV1", 0, 0, "AVI with FFV1" + Keepers},
                      TComposeCase{"avi", "FMP4", 12, 2, "AVI with MPEG-4 Part 2" + Keepers,
                                   10000}),
    [](const auto& info) {
        return std::string(info.param.extension) + "_" +
               (info.param.code ? info.param.code : "default");
    });

} // namespace
