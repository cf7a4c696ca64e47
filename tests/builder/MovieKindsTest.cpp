// Builds into every container kind other than AVI, read back by libavformat (and libavcodec for
// the pictures): each frame one packet at its position, lasting its own hold, the last frame's
// included; a constant rate as copies; a failed build keeps the file that was there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "builder/BuildHost.h"
#include "compress/Compressors.h"
#include "compress/MovieFormats.h"
#include "support/Fixtures.h"
#include "support/Movie.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/crc.h>
#include <libavutil/log.h>
}

#include <webp/demux.h>

namespace {

namespace fs = std::filesystem;

// Packet times as libavformat reads them, in seconds; ReadTimes gives them in presentation order
// (a container with B-frames stores them in decoding order).
struct TTimed {
    double start = 0;
    double duration = 0; // 0 where the container stores none
};

// An empty error means the file was read; the times are to be trusted only after that check.
struct TTimes {
    std::string error;
    std::vector<TTimed> packets;
    double total = 0; // the container's duration
};

// An animated WebP's frames as libwebp's demux library reads them (libavformat 5.1 has no
// reader): each one's rectangle on the canvas, duration (ms), blending and disposal.
struct TWebpFrame {
    int x = 0, y = 0, width = 0, height = 0;
    int duration = 0;
    bool blend = false;
    bool dispose = false;
    bool hasAlpha = false;
};

struct TWebpFrames {
    std::string error;
    uint32_t flags = 0; // VP8X's
    std::vector<TWebpFrame> frames;
};

TWebpFrames ReadWebpFrames(const std::string& path) {
    TWebpFrames f;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    WebPIterator it;
    if (demux == nullptr || !WebPDemuxGetFrame(demux, 1, &it)) {
        f.error = "not an animated WebP";
        WebPDemuxDelete(demux);
        return f;
    }
    f.flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
    do {
        f.frames.push_back({it.x_offset, it.y_offset, it.width, it.height, it.duration,
                            it.blend_method == WEBP_MUX_BLEND,
                            it.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND, it.has_alpha != 0});
    } while (WebPDemuxNextFrame(&it));
    WebPDemuxReleaseIterator(&it);
    WebPDemuxDelete(demux);
    return f;
}

TTimes ReadWebpTimes(const std::string& path) {
    TTimes t;
    const TWebpFrames f = ReadWebpFrames(path);
    t.error = f.error;
    for (const TWebpFrame& it : f.frames) {
        t.packets.push_back({t.total, it.duration / 1000.0});
        t.total += it.duration / 1000.0;
    }
    return t;
}

// Every frame of an animated WebP, composed, through libwebp's animation decoder.
TDecodedMovie DecodeWebp(const std::string& path) {
    TDecodedMovie movie;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder, &info)) {
        movie.error = "cannot decode";
        WebPAnimDecoderDelete(decoder);
        return movie;
    }
    movie.codec = "webp";
    movie.width = static_cast<int>(info.canvas_width);
    movie.height = static_cast<int>(info.canvas_height);
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
            movie.error = "a frame does not decode";
            break;
        }
        TDecodedFrame frame;
        frame.pts = timestamp; // the millisecond the frame ends at
        frame.picture.width = movie.width;
        frame.picture.height = movie.height;
        for (int i = 0; i < movie.width * movie.height; ++i) {
            frame.picture.bgr.insert(frame.picture.bgr.end(), pixels + 4 * i, pixels + 4 * i + 3);
        }
        movie.frames.push_back(std::move(frame));
    }
    WebPAnimDecoderDelete(decoder);
    return movie;
}

// The length test requires at least one character before ".webp" and keeps size() - 5 from
// wrapping round on short paths. The comparison is case-sensitive.
bool IsWebp(const std::string& path) {
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".webp") == 0;
}

// The independent reader of each kind: libavcodec, or libwebp for WebP.
TDecodedMovie Decode(const std::string& path) {
    return IsWebp(path) ? DecodeWebp(path) : DecodeMovie(path, nullptr);
}

TTimes ReadTimes(const std::string& path) {
    if (IsWebp(path)) {
        return ReadWebpTimes(path);
    }
    TTimes t;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
        t.error = "cannot open";
        return t;
    }
    if (avformat_find_stream_info(fmt, nullptr) < 0 || fmt->nb_streams != 1) {
        t.error = "no single stream";
    }
    AVPacket* pkt = av_packet_alloc();
    const AVRational tb = fmt->streams[0]->time_base;
    while (t.error.empty() && av_read_frame(fmt, pkt) >= 0) {
        t.packets.push_back({pkt->pts * av_q2d(tb), pkt->duration * av_q2d(tb)});
        av_packet_unref(pkt);
    }
    std::stable_sort(t.packets.begin(), t.packets.end(),
                     [](const TTimed& a, const TTimed& b) { return a.start < b.start; });
    // APNG declares no total: the movie ends where its last frame does.
    t.total = fmt->duration > 0   ? fmt->duration / double(AV_TIME_BASE)
              : t.packets.empty() ? 0
                                  : t.packets.back().start + t.packets.back().duration;
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return t;
}

// An APNG's chunks as the file has them: the frame count and plays of acTL, each fcTL's delay
// (numerator, denominator); an error when a checksum or a sequence number is wrong.
struct TApngChunks {
    std::string error;
    uint32_t frames = 0;
    uint32_t plays = 0;
    // In file order, one entry for each fcTL chunk, kept as the two stored numbers so that tests
    // can compare the fraction exactly and not a rounded time.
    std::vector<std::pair<int, int>> delays;
};

TApngChunks ReadApngChunks(const std::string& path) {
    TApngChunks c;
    const std::vector<uint8_t> b = ReadBytes(path);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || !std::equal(signature, signature + 8, b.begin())) {
        c.error = "no PNG signature";
        return c;
    }
    uint32_t sequence = 0;
    std::string last;
    for (size_t at = 8; at + 12 <= b.size() && c.error.empty();) {
        const uint32_t length = BE32At(b, at);
        if (length > b.size() - at - 12) {
            c.error = "a chunk runs past the end";
            break;
        }
        const std::string type(b.begin() + at + 4, b.begin() + at + 8);
        const uint32_t crc =
            ~av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0xFFFFFFFF, &b[at + 4], length + 4);
        if (crc != BE32At(b, at + 8 + length)) {
            c.error = type + " has a wrong checksum";
        }
        const size_t data = at + 8;
        if ((type == "fcTL" || type == "fdAT") && BE32At(b, data) != sequence++) {
            c.error = type + " is out of sequence";
        }
        if (type == "acTL" && length == 8) {
            c.frames = BE32At(b, data);
            c.plays = BE32At(b, data + 4);
        }
        if (type == "fcTL" && length == 26) {
            c.delays.emplace_back(BE16At(b, data + 20), BE16At(b, data + 22));
        }
        last = type;
        at += length + 12;
    }
    if (c.error.empty() && last != "IEND") {
        c.error = "no IEND at the end";
    }
    return c;
}

struct TKindCase {
    const char* extension;
    const char* codec;       // libavcodec's name of what the default build stores
    bool storesDurations;    // each packet carries its duration (Matroska has the next start)
    double tolerance = 1e-6; // seconds: GIF counts in hundredths
    double rawPsnr = 40;     // without compression: lossless YUV a little, 4:2:0 at the default
                             // quality (the sharp square's colour edges) and 256 colours more
    // The default codec reorders frames (B-frames): a packet's duration is the step to the next
    // decoding time, its frame's hold the step to the next frame's start.
    bool reorders = false;
};

class MovieKinds : public ::testing::Test {
protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_ERROR); // the encoders' statistics
        build.FPS = 8;
    }
    std::vector<TPicture> AddFrames(int count, int width = 64, int height = 48) {
        std::vector<TPicture> pictures;
        for (int i = 0; i < count; ++i) {
            pictures.push_back(MakePicture(width, height, i));
            const std::string path =
                dir.File("f" + std::to_string(build.FileNames.size()) + ".bmp");
            WriteBytes(path, BmpOf(pictures.back()));
            build.FileNames.push_back(path);
        }
        return pictures;
    }
    void AddPicture(const TPicture& picture) {
        const std::string path = dir.File("f" + std::to_string(build.FileNames.size()) + ".bmp");
        WriteBytes(path, BmpOf(picture));
        build.FileNames.push_back(path);
    }
    // Builds the list into a WebP through the compressor code; its frames as libwebp reads them.
    TWebpFrames BuildWebp(const char* code) {
        build.OutputFile = dir.File(std::string(code) + ".webp");
        build.Confirm(mmioFOURCC(code[0], code[1], code[2], code[3]), 6500, 0);
        build.BuildAVICompressed();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        return ReadWebpFrames(build.OutputFile);
    }
    TTempDir dir;
    TCompressHost build;
};

class EveryKind : public MovieKinds, public ::testing::WithParamInterface<TKindCase> {
protected:
    // Holds 125, 375 and 250 ms: starts 0, 0.125 and 0.5 s, 0.75 s in all.
    void ExpectHolds(const TTimes& t) {
        ASSERT_EQ(t.error, "");
        ASSERT_EQ(t.packets.size(), 3u);
        const double starts[] = {0, 0.125, 0.5};
        const double holds[] = {0.125, 0.375, 0.25};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(t.packets[i].start, starts[i], GetParam().tolerance) << "frame " << i;
            const double end = i + 1 < 3 ? t.packets[i + 1].start : t.total;
            EXPECT_NEAR(end - t.packets[i].start, holds[i], 2 * GetParam().tolerance) << i;
            if (GetParam().storesDurations && !GetParam().reorders) {
                EXPECT_NEAR(t.packets[i].duration, holds[i], GetParam().tolerance) << "frame " << i;
            }
        }
        EXPECT_NEAR(t.total, 0.75, 1e-6);
    }
};

// Builds each container with the first compressor on its list, then checks the timing, the codec's
// name and the pictures separately, so a failure shows which of the three went wrong.
TEST_P(EveryKind, CompressedDurationsOneThreeTwoAtEightFramesASecondAreHeldExactly) {
    const std::vector<TPicture> pictures = AddFrames(3);
    build.OutputFile = dir.File(std::string("out.") + GetParam().extension);
    build.durations = {1, 3, 2};
    // The container is chosen from the output path's extension alone, so OutputFile must be set
    // before this lookup.
    const TMovieFormat& kind = MovieFormatForPath(build.OutputFile);
    build.Confirm(MovieCompressors(kind).front()->Handler, 6500, 0);
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    ExpectHolds(ReadTimes(build.OutputFile));

    const TDecodedMovie movie = Decode(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.codec, GetParam().codec);
    ASSERT_EQ(movie.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE(Psnr(movie.frames[i].picture, pictures[i]), 30) << "frame " << i;
    }
}

TEST_P(EveryKind, WithoutCompressionTheContainersLosslessChoiceStoresTheFramesAndSaysSo) {
    const std::vector<TPicture> pictures = AddFrames(3);
    build.OutputFile = dir.File(std::string("out.") + GetParam().extension);
    build.durations = {1, 3, 2};
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    ASSERT_EQ(build.notes.size(), 1u);
    EXPECT_NE(build.notes[0].find("cannot hold frames without compression"), std::string::npos);
    ExpectHolds(ReadTimes(build.OutputFile));
    const TDecodedMovie movie = Decode(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Exact for RGB codecs; YUV ones keep what the conversion keeps.
        EXPECT_GE(Psnr(movie.frames[i].picture, pictures[i]), GetParam().rawPsnr) << "frame " << i;
    }
}

// The holds of 1, 3 and 2 periods become 1 + 3 + 2 = 6 packets of one period each, in contrast to
// the tests above, where three packets carry the holds.
TEST_P(EveryKind, AConstantRateStoresEveryPeriodAsItsOwnFrame) {
    const std::vector<TPicture> pictures = AddFrames(3);
    build.OutputFile = dir.File(std::string("out.") + GetParam().extension);
    build.durations = {1, 3, 2};
    build.MovieOptions.ConstantRate = true;
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    const TTimes t = ReadTimes(build.OutputFile);
    ASSERT_EQ(t.error, "");
    ASSERT_EQ(t.packets.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(t.packets[i].start, 0.125 * i, GetParam().tolerance);
        if (GetParam().storesDurations) {
            EXPECT_NEAR(t.packets[i].duration, 0.125, GetParam().tolerance);
        }
    }
    EXPECT_NEAR(t.total, 0.75, 1e-6);
    // Each period shows the frame it belongs to.
    const TDecodedMovie movie = Decode(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 6u);
    // The picture each of the six periods must show: the second one three times and the third one
    // twice.
    const size_t shows[] = {0, 1, 1, 1, 2, 2};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_GE(Psnr(movie.frames[i].picture, pictures[shows[i]]), GetParam().rawPsnr) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, EveryKind,
                         ::testing::Values(TKindCase{"mp4", "h264", true, 1e-6, 30, true},
                                           TKindCase{"mov", "h264", true, 1e-6, 30, true},
                                           TKindCase{"mkv", "h264", false, 1e-6, 40, true},
                                           TKindCase{"webm", "vp9", false, 1e-6, 30},
                                           TKindCase{"gif", "gif", true, 0.005 + 1e-6, 33},
                                           TKindCase{"apng", "apng", true, 1e-6, 99},
                                           TKindCase{"webp", "webp", true, 1e-6, 99}),
                         [](const auto& info) { return std::string(info.param.extension); });

// Each compressor in a container that takes it: the pictures back above a PSNR floor (dB) at
// quality 6500, a few dB under what they give now on these pictures.
struct TCodecCase {
    // The four characters of the FOURCC, passed one by one to mmioFOURCC and also used in the
    // test's name.
    const char* code;
    const char* extension;
    double psnrFloor;
};

const TCodecCase CodecCases[] = {
    {"H264", "mp4", 30},  {"HEVC", "mp4", 30},  {"AV01", "mp4", 30},  {"MJPG", "mp4", 27},
    {"apcn", "mov", 33},  {"VP90", "webm", 30}, {"VP80", "webm", 26}, {"AV01", "webm", 30},
    {"FFV1", "mkv", 99},  {"FMP4", "mkv", 25},  {"GIFF", "gif", 33},  {"GIFM", "gif", 28},
    {"APNG", "apng", 99}, {"WEBL", "webp", 99}, {"WEBP", "webp", 30}, {"H44L", "mov", 48},
    {"V94L", "webm", 48}, {"ap4h", "mov", 33},
};

class EveryCodec : public MovieKinds, public ::testing::WithParamInterface<TCodecCase> {};

// Looks the compressor up by its code and builds four frames with it. A codec whose encoder this
// libavcodec lacks is skipped, so a pass of the whole suite may cover fewer codecs on some
// machines.
TEST_P(EveryCodec, DecodesToThePicturesAtTheirTimes) {
    const TCodecCase& t = GetParam();
    const TCompressor* c = FindCompressor(mmioFOURCC(t.code[0], t.code[1], t.code[2], t.code[3]));
    if (c == nullptr) {
        GTEST_SKIP() << t.code << ": its encoder is not in this libavcodec";
    }
    const std::vector<TPicture> pictures = AddFrames(4);
    build.OutputFile = dir.File(std::string("out.") + t.extension);
    // Three holds for four frames: the last frame has no entry and lasts one period, so the total
    // is 2 + 1 + 3 + 1 = 7 periods.
    build.durations = {2, 1, 3};
    build.Confirm(c->Handler, 6500, 0);
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    const TTimes times = ReadTimes(build.OutputFile);
    ASSERT_EQ(times.packets.size(), 4u);
    // 7/8 s is 87.5 hundredths, so a GIF's total can be off by half a hundredth.
    EXPECT_NEAR(times.total, 7 / 8.0, std::string(t.extension) == "gif" ? 0.005 + 1e-6 : 1e-6);
    const TDecodedMovie movie = Decode(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(Psnr(movie.frames[i].picture, pictures[i]), t.psnrFloor) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, EveryCodec, ::testing::ValuesIn(CodecCases),
                         [](const auto& info) {
                             // The extension is part of the name because AV01 appears twice, for
                             // mp4 and for webm, and test names must be unique.
                             return std::string(info.param.code) + "_" + info.param.extension;
                         });

// Guards the table above: a compressor that AVI cannot hold makes this fail until it has a row in
// CodecCases. Those with Avi set count as covered here without one.
TEST(EveryCodecCase, CoversEveryCompressorAviCannotHold) {
    for (const TCompressor& c : Compressors()) {
        bool covered = c.Avi;
        for (const TCodecCase& t : CodecCases) {
            covered = covered || c.Code() == t.code;
        }
        EXPECT_TRUE(covered) << c.Code() << " is offered but never decoded";
    }
}

// Each GIF frame ends at its exact end rounded to the hundredth: no error adds up.
TEST_F(MovieKinds, TenFramesAtThirtyASecondIntoGifTakeDelaysThatAddUpToThirtyThreeHundredths) {
    build.FPS = 30;
    AddFrames(10);
    for (const char* code : {"GIFF", "GIFM"}) {
        build.OutputFile = dir.File(std::string(code) + ".gif");
        build.Confirm(mmioFOURCC(code[0], code[1], code[2], code[3]), 6500, 0);
        build.BuildAVICompressed();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        const TTimes t = ReadTimes(build.OutputFile);
        ASSERT_EQ(t.packets.size(), 10u) << code;
        // The exact ends are 3.33, 6.67, 10, 13.33 hundredths and so on, rounded to 3, 7, 10, 13,
        // 17, 20, 23, 27, 30 and 33; the delays are the differences. Rounding each delay by itself
        // would give ten times 3, and the movie would end at 30.
        const int expected[] = {3, 4, 3, 3, 4, 3, 3, 4, 3, 3};
        int sum = 0;
        for (size_t i = 0; i < 10; ++i) {
            // Rounded and not cut off, since a stored 3 can come back from seconds as slightly
            // less than 3.
            const int hundredths = static_cast<int>(std::lround(t.packets[i].duration * 100));
            EXPECT_EQ(hundredths, expected[i]) << code << " frame " << i;
            sum += hundredths;
        }
        EXPECT_EQ(sum, 33) << code;
        EXPECT_EQ(Decode(build.OutputFile).error, "") << code;
    }
}

// The plays an animation asks for (0: for ever), read from the file's own loop field.
using TPlaysReader = int (*)(const std::string& path);

// GIF: no loop block plays once; a block counts the repeats after the first play (0: for ever).
int GifPlays(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    const std::string block = "NETSCAPE2.0";
    const size_t at = text.find(block);
    if (at == std::string::npos) {
        return 1;
    }
    const size_t count = at + block.size() + 2;
    if (count + 1 >= bytes.size()) {
        return -1;
    }
    const int repeats = static_cast<int>(LE16At(bytes, count));
    return repeats == 0 ? 0 : repeats + 1;
}

// APNG's play count needs no conversion: it counts plays directly, with 0 for ever. A file that
// fails the chunk walk gives -1, which matches no case.
int ApngPlays(const std::string& path) {
    const TApngChunks chunks = ReadApngChunks(path);
    return chunks.error.empty() ? static_cast<int>(chunks.plays) : -1;
}

// WebP's loop count is also a number of plays with 0 for ever, so it is returned as stored; -1
// marks a file that does not parse.
int WebpPlays(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    const int plays = demux ? static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_LOOP_COUNT)) : -1;
    WebPDemuxDelete(demux);
    return plays;
}

// Pairs a container with the function that reads its own loop field, so one test body serves three
// different encodings of the same number.
struct TLoopCase {
    const char* extension;
    TPlaysReader plays;
};

class AnimationLoops : public MovieKinds, public ::testing::WithParamInterface<TLoopCase> {};

// The same three settings must read back as the same plays from each kind. For GIF that means a
// block holding 0, no block at all for 1, and a block holding 2 for 3 plays.
TEST_P(AnimationLoops, PlayForeverUnlessToldHowOften) {
    AddFrames(2);
    for (const int loop : {0, 1, 3}) {
        // Each setting gets its own output name, so a build that wrote nothing cannot be mistaken
        // for the one before it.
        build.OutputFile = dir.File("loop" + std::to_string(loop) + "." + GetParam().extension);
        build.MovieOptions.Loop = loop;
        build.BuildAVI();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        EXPECT_EQ(GetParam().plays(build.OutputFile), loop);
        EXPECT_EQ(Decode(build.OutputFile).error, "") << loop;
    }
}

INSTANTIATE_TEST_SUITE_P(Animations, AnimationLoops,
                         ::testing::Values(TLoopCase{"gif", GifPlays}, TLoopCase{"apng", ApngPlays},
                                           TLoopCase{"webp", WebpPlays}),
                         [](const auto& info) { return std::string(info.param.extension); });

// Each APNG frame's delay is its hold in periods of the frame rate: exact, nothing adds up.
TEST_F(MovieKinds, TenFramesAtThirtyASecondIntoApngTakeAThirtiethEach) {
    build.FPS = 30;
    const std::vector<TPicture> pictures = AddFrames(10);
    build.OutputFile = dir.File("out.apng");
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    const TApngChunks chunks = ReadApngChunks(build.OutputFile);
    ASSERT_EQ(chunks.error, "");
    EXPECT_EQ(chunks.frames, 10u);
    ASSERT_EQ(chunks.delays.size(), 10u);
    for (const auto& delay : chunks.delays) {
        // The fraction is compared as stored. 1/30 s has no exact value in hundredths or
        // milliseconds, so equality here shows that the delay was not rounded on the way.
        EXPECT_EQ(delay, std::make_pair(1, 30));
    }
    const TTimes t = ReadTimes(build.OutputFile);
    ASSERT_EQ(t.packets.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(t.packets[i].start, i / 30.0, 1e-4) << i;
        EXPECT_NEAR(t.packets[i].duration, 1 / 30.0, 1e-4) << i;
    }
    const TDecodedMovie movie = Decode(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_GE(Psnr(movie.frames[i].picture, pictures[i]), 99) << i;
    }
}

// A delay counts to 65535 periods; a longer hold goes on in copies of the frame that change
// nothing, each a few bytes.
TEST_F(MovieKinds, AnApngHoldPastSixteenBitsOfPeriodsGoesOnInCopies) {
    const std::vector<TPicture> pictures = AddFrames(3);
    build.OutputFile = dir.File("out.apng");
    // 140000 periods need three delays: 65535 twice makes 131070 and leaves 8930. With the single
    // frames before and after, the file has five.
    build.durations = {1, 140000, 2};
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    const TApngChunks chunks = ReadApngChunks(build.OutputFile);
    ASSERT_EQ(chunks.error, "");
    const std::vector<std::pair<int, int>> delays = {
        {1, 8}, {65535, 8}, {65535, 8}, {140000 - 2 * 65535, 8}, {2, 8}};
    EXPECT_EQ(chunks.delays, delays);
    EXPECT_EQ(chunks.frames, 5u);
    const TTimes t = ReadTimes(build.OutputFile);
    ASSERT_EQ(t.packets.size(), 5u);
    // The last frame starts after 1 + 140000 periods of an eighth of a second, which shows that
    // splitting the hold lost no time.
    EXPECT_NEAR(t.packets[4].start, 140001 / 8.0, 1e-4);
    EXPECT_NEAR(t.total, 140003 / 8.0, 1e-4);
    const TDecodedMovie movie = Decode(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 5u);
    // The copies must still show the second picture, even though they are stored as frames that
    // change nothing.
    const size_t shows[] = {0, 1, 1, 1, 2};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_GE(Psnr(movie.frames[i].picture, pictures[shows[i]]), 99) << i;
    }
}

std::vector<int> WebpDurations(const TWebpFrames& f) {
    std::vector<int> durations;
    for (const TWebpFrame& frame : f.frames) {
        durations.push_back(frame.duration);
    }
    return durations;
}

// Each canvas libwebp's animation decoder composes shows the picture it should (at least psnr
// dB), and ends at its millisecond. Gives each canvas's PSNR.
std::vector<double> ExpectWebpShows(const std::string& path, const std::vector<TPicture>& pictures,
                                    const std::vector<int64_t>& ends, double psnr = 99) {
    const TDecodedMovie movie = Decode(path);
    EXPECT_EQ(movie.error, "");
    EXPECT_EQ(movie.frames.size(), pictures.size());
    EXPECT_EQ(ends.size(), pictures.size());
    std::vector<double> psnrs;
    for (size_t i = 0; i < pictures.size() && i < movie.frames.size(); ++i) {
        psnrs.push_back(Psnr(movie.frames[i].picture, pictures[i]));
        EXPECT_GE(psnrs.back(), psnr) << "frame " << i;
        EXPECT_EQ(movie.frames[i].pts, ends[i]) << "frame " << i;
    }
    return psnrs;
}

// A frame's duration counts to 2^24 - 1 ms; a longer hold goes on in frames that change
// nothing, as many as it takes and none of no length.
struct TWebpHoldCase {
    const char* name;
    int32_t fps;
    int32_t hold;                   // periods, between holds of one period
    std::vector<int> heldDurations; // the held frame's, in ms
};

std::vector<int> Parts(int full, int rest) {
    std::vector<int> parts(static_cast<size_t>(full), 16777215);
    parts.push_back(rest);
    return parts;
}

class WebpHolds : public MovieKinds, public ::testing::WithParamInterface<TWebpHoldCase> {};

TEST_P(WebpHolds, PastTwentyFourBitsOfMillisecondsGoOnInFramesThatChangeNothing) {
    const TWebpHoldCase& c = GetParam();
    const std::vector<TPicture> pictures = AddFrames(3);
    build.FPS = c.fps;
    build.OutputFile = dir.File("out.webp");
    build.durations = {1, c.hold, 1};
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    const TWebpFrames f = ReadWebpFrames(build.OutputFile);
    ASSERT_EQ(f.error, "");
    const int period = 1000 / c.fps;
    std::vector<int> durations = {period};
    durations.insert(durations.end(), c.heldDurations.begin(), c.heldDurations.end());
    durations.push_back(period);
    EXPECT_EQ(WebpDurations(f), durations);
    // What changes nothing is a transparent pixel, which the header must announce.
    EXPECT_NE(f.flags & ALPHA_FLAG, 0u);
    std::vector<TPicture> shows(durations.size(), pictures[1]);
    shows.front() = pictures[0];
    shows.back() = pictures[2];
    std::vector<int64_t> ends;
    for (const int d : durations) {
        ends.push_back((ends.empty() ? 0 : ends.back()) + d);
    }
    EXPECT_EQ(ends.back(), int64_t{period} * (c.hold + 2));
    ExpectWebpShows(build.OutputFile, shows, ends);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, WebpHolds,
    ::testing::Values(TWebpHoldCase{"OnePart", 8, 140000, Parts(1, 17500000 - 16777215)},
                      TWebpHoldCase{"TwoWhole", 1000, 2 * 16777215, Parts(1, 16777215)},
                      TWebpHoldCase{"Sixty", 1, 1000000, Parts(59, 1000000000 - 59 * 16777215)}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame the same as the one before makes that one last longer; at a constant rate each
// period is its own frame all the same.
TEST_F(MovieKinds, WebpMergesAFrameTheSameAsTheOneBeforeUnlessAtAConstantRate) {
    const TPicture pictures[] = {MakePicture(64, 48, 0), MakePicture(64, 48, 1)};
    const size_t listed[] = {0, 0, 1, 1, 1, 0};
    for (const size_t i : listed) {
        AddPicture(pictures[i]);
    }
    for (const bool constant : {false, true}) {
        SCOPED_TRACE(constant ? "constant rate" : "merged");
        build.OutputFile = dir.File(constant ? "constant.webp" : "merged.webp");
        build.MovieOptions.ConstantRate = constant;
        build.BuildAVI();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        std::vector<size_t> shows = {0, 1, 0};
        std::vector<int> durations = {250, 375, 125};
        if (constant) {
            shows.assign(std::begin(listed), std::end(listed));
            durations.assign(6, 125);
        }
        const TWebpFrames f = ReadWebpFrames(build.OutputFile);
        ASSERT_EQ(f.error, "");
        EXPECT_EQ(WebpDurations(f), durations);
        std::vector<TPicture> expected;
        std::vector<int64_t> ends;
        for (size_t i = 0; i < shows.size(); ++i) {
            expected.push_back(pictures[shows[i]]);
            ends.push_back((ends.empty() ? 0 : ends.back()) + durations[i]);
        }
        ExpectWebpShows(build.OutputFile, expected, ends);
    }
}

// A frame stores only the rectangle that changed, its corner moved to even coordinates, and
// disposes of nothing; lossless and lossy alike.
TEST_F(MovieKinds, AWebpFrameStoresTheRectangleThatChangedFromEvenCoordinates) {
    const TPicture first = MakePicture(64, 48, 0);
    TPicture second = first;
    for (const auto& [x, y] : {std::pair{13, 7}, std::pair{20, 30}}) {
        second.bgr[(static_cast<size_t>(y) * 64 + x) * 3] ^= 0x80;
    }
    AddPicture(first);
    AddPicture(second);
    for (const char* code : {"WEBL", "WEBP"}) {
        SCOPED_TRACE(code);
        const TWebpFrames f = BuildWebp(code);
        ASSERT_EQ(f.error, "");
        ASSERT_EQ(f.frames.size(), 2u);
        const TWebpFrame& whole = f.frames[0];
        EXPECT_EQ(std::vector<int>({whole.x, whole.y, whole.width, whole.height}),
                  std::vector<int>({0, 0, 64, 48}));
        const TWebpFrame& part = f.frames[1];
        EXPECT_EQ(std::vector<int>({part.x, part.y, part.width, part.height}),
                  std::vector<int>({12, 6, 9, 25}));
        EXPECT_FALSE(part.dispose);
        ExpectWebpShows(build.OutputFile, {first, second}, {125, 250},
                        std::string(code) == "WEBL" ? 99 : 30);
    }
}

// A longer list, a small square moving over a still background of an odd size (now and then to
// its right and bottom edges): the frames' rectangles compose every canvas (exactly when
// lossless; lossy, with no loss that adds up from frame to frame), and each frame starts at its
// own time rounded to the millisecond.
TEST_F(MovieKinds, ALongerWebpListComposesEveryCanvasAndRoundsEachStartOnItsOwn) {
    build.FPS = 30;
    const TPicture background = MakePicture(47, 31, 0);
    std::vector<TPicture> pictures;
    for (int i = 0; i < 150; ++i) {
        TPicture p = background;
        const int left = i * 7 % 44, top = i * 5 % 29;
        for (int y = top; y < top + 3; ++y) {
            for (int x = left; x < left + 4; ++x) {
                uint8_t* px = &p.bgr[(static_cast<size_t>(y) * 47 + x) * 3];
                px[0] = static_cast<uint8_t>(i * 37);
                px[1] = static_cast<uint8_t>(255 - i);
                px[2] = static_cast<uint8_t>(i * 11);
            }
        }
        AddPicture(p);
        pictures.push_back(std::move(p));
    }
    const auto ms = [](int64_t period) { return (period * 2000 + 30) / 60; };
    std::vector<int> durations;
    std::vector<int64_t> ends;
    for (int64_t i = 0; i < 150; ++i) {
        durations.push_back(static_cast<int>(ms(i + 1) - ms(i)));
        ends.push_back(ms(i + 1));
    }
    for (const char* code : {"WEBL", "WEBP"}) {
        SCOPED_TRACE(code);
        const TWebpFrames f = BuildWebp(code);
        ASSERT_EQ(f.error, "");
        EXPECT_EQ(WebpDurations(f), durations);
        const bool lossless = std::string(code) == "WEBL";
        const std::vector<double> psnrs =
            ExpectWebpShows(build.OutputFile, pictures, ends, lossless ? 99 : 25);
        ASSERT_EQ(psnrs.size(), 150u);
        // Lossy: the last fifty canvases as good as the first fifty, within a dB or so.
        const double first = std::accumulate(psnrs.begin(), psnrs.begin() + 50, 0.0) / 50;
        const double last = std::accumulate(psnrs.end() - 50, psnrs.end(), 0.0) / 50;
        EXPECT_GT(last, first - 1.5) << first << " dB, then " << last << " dB";
    }
}

// A hold of a million periods costs no more than a hold of one: one packet per frame.
class LongHolds : public MovieKinds, public ::testing::WithParamInterface<const char*> {};

// Builds the same three frames twice, holding each for one period and then for a million, and
// compares the packet counts and file sizes. If holds were stored as repeated frames, the second
// file would need three million packets.
TEST_P(LongHolds, CostOnePacketPerFrame) {
    AddFrames(3);
    uintmax_t sizes[2] = {};
    for (int run = 0; run < 2; ++run) {
        build.OutputFile = dir.File("out" + std::to_string(run) + "." + GetParam());
        build.durations = run == 0 ? std::vector<int32_t>{1, 1, 1}
                                   : std::vector<int32_t>{1000000, 1000000, 1000000};
        build.BuildAVI();
        EXPECT_TRUE(build.messages.empty()) << build.messages.front();
        const TTimes t = ReadTimes(build.OutputFile);
        ASSERT_EQ(t.error, "");
        ASSERT_EQ(t.packets.size(), 3u);
        // 3 periods are 0.375 s and 3000000 periods are 375000 s.
        EXPECT_NEAR(t.total, (run == 0 ? 3 : 3000000) / 8.0, 1e-3);
        sizes[run] = fs::file_size(build.OutputFile);
    }
    // Longer times take a few more bytes to write down, not more frames.
    EXPECT_LT(sizes[1], sizes[0] + 256) << sizes[0] << " and " << sizes[1];
}

// (A GIF frame lasts at most 655.35 s: longer holds go on in one-pixel frames.)
INSTANTIATE_TEST_SUITE_P(Containers, LongHolds, ::testing::Values("mp4", "mkv"));

class FullDisk : public MovieKinds, public ::testing::WithParamInterface<const char*> {};

TEST_P(FullDisk, KeepsTheEarlierFileAndNamesTheOutput) {
    AddFrames(12, 320, 240);
    build.OutputFile = dir.File(std::string("out.") + GetParam());
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteBytes(build.OutputFile, earlier);
    std::vector<std::string> told; // thrown when a frame meets it, else said at the end
    {
        const TFileSizeLimit full(4096); // while the build runs
        try {
            build.BuildAVI();
        } catch (const EMovieWriteError& e) {
            told.push_back(e.Message());
        }
    }
    told.insert(told.end(), build.messages.begin(), build.messages.end());

    // Once, with the output's name and the reason.
    EXPECT_EQ(told,
              std::vector<std::string>{"Cannot write " + build.OutputFile + ": File too large"});
    EXPECT_EQ(ReadBytes(build.OutputFile), earlier);
    // Nothing is left beside it.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        files += entry.path().extension() != ".bmp" ? 1 : 0;
    }
    EXPECT_EQ(files, 1);
}

// Containers whose index or counts come at the end.
INSTANTIATE_TEST_SUITE_P(Containers, FullDisk, ::testing::Values("mp4", "gif", "apng", "webp"));

TEST_F(MovieKinds, AnOddSizeIsPaddedWithBlackForAFourTwoZeroCodecAndSaidOnce) {
    // Grey pictures: a padding pixel shares its colour samples with the picture's last pixels
    // in 4:2:0, so only grey ones leave it black.
    std::vector<TPicture> pictures;
    for (int i = 0; i < 2; ++i) {
        pictures.push_back(MakePicture(63, 47, i));
        for (size_t at = 0; at < pictures.back().bgr.size(); at += 3) {
            uint8_t* px = &pictures.back().bgr[at];
            px[0] = px[2] = px[1];
        }
        AddPicture(pictures.back());
    }
    build.OutputFile = dir.File("out.mp4");
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    ASSERT_EQ(build.notes.size(), 2u);
    EXPECT_EQ(build.notes[1], "Frames of 63 x 47 are padded with black to 64 x 48 for H.264.");
    const TDecodedMovie movie = Decode(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 2u);
    EXPECT_EQ(movie.width, 64);
    EXPECT_EQ(movie.height, 48);
    // The picture at the top left, black to its right and below.
    const TPicture& p = movie.frames[0].picture;
    TPicture crop{63, 47, {}};
    for (int y = 0; y < 47; ++y) {
        crop.bgr.insert(crop.bgr.end(), p.bgr.begin() + y * 64 * 3,
                        p.bgr.begin() + y * 64 * 3 + 63 * 3);
    }
    EXPECT_GE(Psnr(crop, pictures[0]), 40);
    for (const int at : {47 * 64 + 63, 47 * 64, 63}) {
        const uint8_t* pixel = &p.bgr[static_cast<size_t>(at) * 3];
        // Black but for the loss of the default quality, a few levels.
        EXPECT_LE(pixel[0] + pixel[1] + pixel[2], 12) << "pixel " << at;
    }
}

} // namespace
