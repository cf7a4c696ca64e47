// Builds with a soundtrack, read back by libavformat and libavcodec and by GStreamer: both
// streams found in every kind that holds sound, each click of the sound at the time of the
// frame it was placed under (after the offset), at the start and an hour on; the movie as long
// as its frames, or held to the sound's end; the animations made without it, said once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "avi/Avi.h"
#include "builder/BuildHost.h"
#include "common/ByteOrder.h"
#include "sound/SoundFile.h"
#include "support/Chromium.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/PeakMemory.h"
#include "support/RunProgram.h"
#include "support/SoundFiles.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

namespace fs = std::filesystem;

// The start (seconds) of every video packet that holds a frame, as libavformat reads them.
std::vector<double> VideoStarts(const std::string& path, double* length = nullptr) {
    std::vector<double> starts;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) {
        return starts;
    }
    avformat_find_stream_info(in, nullptr);
    const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* p = av_packet_alloc();
    double end = 0;
    while (video >= 0 && av_read_frame(in, p) >= 0) {
        if (p->stream_index == video && p->size > 0) {
            const AVRational tb = in->streams[video]->time_base;
            starts.push_back(p->pts * av_q2d(tb));
            end = std::max(end, (p->pts + std::max<int64_t>(p->duration, 0)) * av_q2d(tb));
        }
        av_packet_unref(p);
    }
    if (length != nullptr) {
        *length = in->duration > 0 ? static_cast<double>(in->duration) / AV_TIME_BASE : end;
    }
    av_packet_free(&p);
    avformat_close_input(&in);
    return starts;
}

// What gst-discoverer-1.0 says of the file: whether it found a sound and a video stream, and
// the duration, seconds (-1 when it says none).
struct TGstSeen {
    bool audio = false;
    bool video = false;
    double seconds = -1;
};

TGstSeen Discover(const std::string& path) {
    TGstSeen seen;
    const TRun r = RunProgram("/usr/bin/gst-discoverer-1.0", {path});
    seen.audio = r.out.find("audio #") != std::string::npos;
    seen.video = r.out.find("video #") != std::string::npos;
    const size_t at = r.out.find("Duration: ");
    int h = 0;
    int m = 0;
    double s = 0;
    if (r.status == 0 && at != std::string::npos &&
        std::sscanf(r.out.c_str() + at, "Duration: %d:%d:%lf", &h, &m, &s) == 3) {
        seen.seconds = h * 3600.0 + m * 60.0 + s;
    }
    return seen;
}

// The movie's sound as GStreamer decodes it (mono, 48 kHz, from the first sample it plays).
TDecodedSound GstreamerSound(const std::string& movie) {
    TDecodedSound d;
    const std::string raw = movie + ".raw";
    // playbin, with the pictures going to a sink of their own: a decodebin whose video pad
    // is left unlinked can stall the whole pipeline (one run in ten with the machine loaded).
    const TRun r =
        RunProgram("/usr/bin/gst-launch-1.0",
                   {"-q", "playbin", "uri=file://" + fs::absolute(movie).string(),
                    "video-sink=fakesink sync=false",
                    "audio-sink=audioconvert ! audioresample ! "
                    "audio/x-raw,format=F32LE,channels=1,rate=48000 ! filesink location=" +
                        raw});
    const std::vector<uint8_t> bytes = ReadBytes(raw);
    fs::remove(raw);
    if (r.status != 0) {
        d.error = r.err;
        return d;
    }
    d.sound.rate = 48000;
    d.sound.channels = 1;
    d.sound.samples.resize(bytes.size() / 4);
    std::memcpy(d.sound.samples.data(), bytes.data(), d.sound.samples.size() * 4);
    d.duration = static_cast<double>(d.sound.samples.size()) / 48000;
    return d;
}

class TSoundBuild {
public:
    explicit TSoundBuild(const std::vector<int32_t>& durations, int frames = -1) {
        AVIFileInit();
        const int n = frames < 0 ? static_cast<int>(durations.size()) : frames;
        for (int i = 0; i < n; ++i) {
            const std::string name = dir.File("f" + std::to_string(i) + ".bmp");
            WriteBytes(name, BmpOf(MakePicture(16, 16, i)));
            host.FileNames.push_back(name);
        }
        host.durations = durations;
        host.FPS = 8;
    }
    // The start of each frame, seconds.
    std::vector<double> Starts() const {
        std::vector<double> starts;
        int64_t at = 0;
        for (size_t i = 0; i < host.FileNames.size(); ++i) {
            starts.push_back(static_cast<double>(at) / host.FPS);
            at += i < host.durations.size() ? host.durations[i] : 1;
        }
        return starts;
    }
    double Length() const {
        return static_cast<double>(
                   std::accumulate(host.durations.begin(), host.durations.end(), int64_t{0})) /
               host.FPS;
    }
    std::string Build(const std::string& name, const TSoundTrack& sound) {
        host.OutputFile = dir.File(name);
        host.Sound = sound;
        host.BuildAVI();
        return host.OutputFile;
    }

    ~TSoundBuild() { AVIFileExit(); }

    TTempDir dir;
    TCompressHost host;
};

struct TKind {
    const char* name;
    const char* file;
    const char* codec;
    double lengthSlack; // seconds the sound may pass the frames: its last frame of samples
};

const TKind Kinds[] = {{"MP4", "m.mp4", "aac", 0.03},
                       {"QuickTime", "m.mov", "aac", 0.03},
                       {"Matroska", "m.mkv", "opus", 0.03},
                       {"WebM", "m.webm", "opus", 0.03},
                       {"AVI", "m.avi", "pcm_s16le", 0.0001}};

class SoundKinds : public ::testing::TestWithParam<TKind> {};

// A click under the start of every frame, frames held 1, 3, 2, ... at 8 fps: in the movie each
// click is where its frame starts, within a millisecond.
TEST_P(SoundKinds, EveryClickLandsUnderItsFrame) {
    const TKind& k = GetParam();
    TSoundBuild b({1, 3, 2, 4, 1, 2, 3, 4});
    const std::vector<double> starts = b.Starts();
    WriteWav(b.dir.File("clicks.wav"), ClickTrack(48000, 2, b.Length() + 1, starts));
    const std::string movie = b.Build(k.file, {b.dir.File("clicks.wav"), 0, 1.0, true});
    EXPECT_TRUE(b.host.messages.empty()) << b.host.messages.front();

    const TDecodedSound sound = DecodeSound(movie);
    ASSERT_EQ(sound.error, "");
    EXPECT_EQ(sound.streams, 2);
    EXPECT_TRUE(sound.video);
    EXPECT_EQ(sound.codec, k.codec);
    const std::vector<double> video = VideoStarts(movie);
    ASSERT_EQ(video.size(), starts.size());
    const std::vector<double> clicks = ClickTimes(sound);
    ASSERT_EQ(clicks.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_NEAR(video[i], starts[i], 1e-9) << i;
        EXPECT_NEAR(clicks[i], starts[i], 0.001) << k.name << " click " << i;
    }
    // The sound is cut where the frames end (one second of it is left out).
    EXPECT_NEAR(sound.start + sound.duration, b.Length(), k.lengthSlack);
    EXPECT_LE(sound.start + sound.duration, b.Length() + k.lengthSlack);

    // A second reader finds both streams and the same length.
    if (fs::exists("/usr/bin/gst-discoverer-1.0")) {
        const TGstSeen gst = Discover(movie);
        EXPECT_TRUE(gst.audio) << k.name;
        EXPECT_TRUE(gst.video) << k.name;
        EXPECT_NEAR(gst.seconds, b.Length(), 0.03) << k.name;
        // Its own decoders and its own reading of edit lists and codec delays put the clicks
        // at the frames' times too.
        const TDecodedSound played = GstreamerSound(movie);
        ASSERT_EQ(played.error, "");
        const std::vector<double> heard = ClickTimes(played);
        ASSERT_EQ(heard.size(), starts.size()) << k.name;
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_NEAR(heard[i], starts[i], 0.001) << k.name << " click " << i;
        }
        EXPECT_NEAR(played.duration, b.Length(), k.lengthSlack) << k.name;
    }
}

// An offset moves the sound against the frames: 4 periods later, or 2 periods into it.
TEST_P(SoundKinds, OffsetMovesTheSoundByWholePeriods) {
    const TKind& k = GetParam();
    TSoundBuild b({2, 2, 2, 2, 2, 2});
    WriteWav(b.dir.File("clicks.wav"), ClickTrack(44100, 1, 3, {0.25, 0.75}));
    const std::string later = b.Build(k.file, {b.dir.File("clicks.wav"), 4, 1.0, true});
    const std::vector<double> a = ClickTimes(DecodeSound(later));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NEAR(a[0], 0.75, 0.001);
    EXPECT_NEAR(a[1], 1.25, 0.001);
    fs::remove(later);
    const std::string into = b.Build(k.file, {b.dir.File("clicks.wav"), -2, 1.0, true});
    const std::vector<double> c = ClickTimes(DecodeSound(into));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0], 0.0, 0.001);
    EXPECT_NEAR(c[1], 0.5, 0.001);
}

// An hour on, the sound is still where the frames are: a sound that starts under the frame at
// 3600 s (an offset of 28800 periods) clicks there, under the second frame.
TEST_P(SoundKinds, InStepAfterAnHour) {
    const TKind& k = GetParam();
    TSoundBuild b({28800, 8});
    WriteWav(b.dir.File("click.wav"), ClickTrack(8000, 1, 0.5, {0.0}));
    const std::string movie = b.Build(k.file, {b.dir.File("click.wav"), 28800, 1.0, true});
    const TDecodedSound sound = DecodeSound(movie);
    const std::vector<double> clicks = ClickTimes(sound);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_NEAR(clicks[0], 3600.0, 0.001) << k.name;
    const std::vector<double> video = VideoStarts(movie);
    ASSERT_EQ(video.size(), 2u);
    EXPECT_NEAR(video[1], 3600.0, 1e-9);
}

// With HoldToSound the last frame lasts until the sound ends; without, the frames' length.
TEST_P(SoundKinds, HoldToSoundLastsToTheSoundsEnd) {
    const TKind& k = GetParam();
    TSoundBuild b({2, 2});
    WriteWav(b.dir.File("long.wav"), ClickTrack(48000, 2, 2.0, {1.9}));
    b.host.HoldToSound = true;
    const std::string held = b.Build(k.file, {b.dir.File("long.wav"), 0, 1.0, true});
    double length = 0;
    VideoStarts(held, &length);
    EXPECT_NEAR(length, 2.0, k.lengthSlack + 0.01) << k.name;
    const TDecodedSound sound = DecodeSound(held);
    EXPECT_NEAR(sound.start + sound.duration, 2.0, k.lengthSlack);
    ASSERT_EQ(ClickTimes(sound).size(), 1u);
    EXPECT_NEAR(ClickTimes(sound)[0], 1.9, 0.001);
    fs::remove(held);
    // A sound shorter than the frames holds nothing longer.
    WriteWav(b.dir.File("short.wav"), ClickTrack(48000, 2, 0.2, {}));
    const std::string shortSound = b.Build(k.file, {b.dir.File("short.wav"), 0, 1.0, true});
    VideoStarts(shortSound, &length);
    EXPECT_NEAR(length, 0.5, 0.01);
}

// The container lasts as long as its frames, to the millisecond, for libavformat and for
// GStreamer: the sound cut at the end whether that falls on a packet of sound or inside one, or
// the last frame held to a sound that ends inside the last period.
TEST_P(SoundKinds, TheContainerLastsAsLongAsItsFrames) {
    const TKind& k = GetParam();
    const struct {
        std::vector<int32_t> durations;
        double soundSeconds;
        bool hold;
        double length;
    } cases[] = {{{1, 3, 2, 2}, 3.0, false, 1.0},
                 {{1, 3, 2, 3}, 3.0, false, 1.125},
                 {{3, 2}, 1.37, true, 1.375}};
    for (const auto& c : cases) {
        TSoundBuild b(c.durations);
        WriteWav(b.dir.File("s.wav"), ClickTrack(48000, 2, c.soundSeconds, {0.1}));
        b.host.HoldToSound = c.hold;
        const std::string movie = b.Build(k.file, {b.dir.File("s.wav"), 0, 1.0, true});
        double length = 0;
        VideoStarts(movie, &length);
        EXPECT_NEAR(length, c.length, 0.001) << k.name << " " << c.length;
        if (fs::exists("/usr/bin/gst-discoverer-1.0")) {
            EXPECT_NEAR(Discover(movie).seconds, c.length, 0.001) << k.name << " " << c.length;
        }
    }
}

// A sound whose file does not say how long it lasts is read through to find its end: the last
// frame is held to it all the same. A WAV or FLAC as written to a pipe, and an MP3 of a variable
// rate with no header, loud at first, whose length libavformat guesses far too short (1.9 s of
// sound: 0.3 s of quiet noise, then silence with a click at 1.8 s).
TEST_P(SoundKinds, HoldToSoundFindsTheEndOfASoundOfNoStatedLength) {
    const TKind& k = GetParam();
    TSoundData sound = ClickTrack(44100, 2, 1.9, {1.8});
    uint32_t noise = 1;
    for (size_t i = 0; i < 44100 * 3 / 10 * 2; ++i) {
        noise = noise * 1664525u + 1013904223u;
        sound.samples[i] = 0.1f * (static_cast<float>(noise >> 8) / (1u << 23) - 1.0f);
    }
    for (const char* kind : {"wav", "flac", "mp3"}) {
        TSoundBuild b({2, 2});
        const std::string path = b.dir.File(std::string("long.") + kind);
        if (!WriteUnstatedLength(path, kind, sound)) {
            ADD_FAILURE() << "this FFmpeg cannot write " << kind;
            continue;
        }
        ASSERT_LT(TSoundFile(path).Seconds(), 0) << kind << ": this FFmpeg finds its length";
        b.host.HoldToSound = true;
        const std::string held = b.Build(k.file, {path, 0, 1.0, true});
        EXPECT_TRUE(b.host.messages.empty()) << b.host.messages.front();
        double length = 0;
        VideoStarts(held, &length);
        EXPECT_NEAR(length, 2.0, 0.001) << k.name << " " << kind;
        const std::vector<double> clicks = ClickTimes(DecodeSound(held));
        ASSERT_EQ(clicks.size(), 1u) << k.name << " " << kind;
        // An MP3 with no header keeps its encoder's priming (about 50 ms) at its start.
        EXPECT_NEAR(clicks[0], 1.8, kind[0] == 'm' ? 0.06 : 0.001) << k.name << " " << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoundKinds, ::testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::string(info.param.name); });

struct TRoad {
    const char* name;
    const char* file;
    const char* compressor; // null: uncompressed
    int jobs;
    bool constantRate;
    bool threadFree; // writes on the build's own thread, as the window's builds do
};

class SoundRoads : public ::testing::TestWithParam<TRoad> {};

// Every road the frames take keeps the sound in step: a constant rate, a compressed build on
// workers (packets made ahead), a compressed build frame by frame, the window's write thread.
TEST_P(SoundRoads, ClicksStayUnderTheirFrames) {
    const TRoad& road = GetParam();
    TSoundBuild b({1, 3, 2, 4, 1, 2, 3, 4, 2, 2});
    const std::vector<double> starts = b.Starts();
    WriteWav(b.dir.File("clicks.wav"), ClickTrack(44100, 2, b.Length(), starts));
    b.host.Jobs = road.jobs;
    b.host.MovieOptions.ConstantRate = road.constantRate;
    b.host.keepThreadFree = road.threadFree;
    b.host.OutputFile = b.dir.File(road.file);
    b.host.Sound = {b.dir.File("clicks.wav"), 0, 1.0, true};
    if (road.compressor != nullptr) {
        const std::string c = road.compressor;
        b.host.Confirm(mmioFOURCC(c[0], c[1], c[2], c[3]));
        b.host.BuildAVICompressed();
    } else {
        b.host.BuildAVI();
    }
    EXPECT_TRUE(b.host.messages.empty()) << b.host.messages.front();
    const TDecodedSound sound = DecodeSound(b.host.OutputFile);
    ASSERT_EQ(sound.error, "");
    const std::vector<double> clicks = ClickTimes(sound);
    ASSERT_EQ(clicks.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_NEAR(clicks[i], starts[i], 0.001) << road.name << " click " << i;
    }
    EXPECT_NEAR(sound.start + sound.duration, b.Length(), 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SoundRoads,
    ::testing::Values(TRoad{"Mp4ConstantRate", "m.mp4", nullptr, 1, true, false},
                      TRoad{"Mp4Window", "m.mp4", nullptr, 1, false, true},
                      TRoad{"AviMotionJpegOnWorkers", "m.avi", "MJPG", 3, false, false},
                      TRoad{"AviMsVideoFrameByFrame", "m.avi", "MSVC", 1, false, false},
                      TRoad{"AviWindow", "m.avi", nullptr, 1, false, true},
                      TRoad{"MkvFfv1OnWorkers", "m.mkv", "FFV1", 3, false, false},
                      TRoad{"WebmConstantRate", "m.webm", nullptr, 1, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The sound of a video file: a movie built with a sound gives it to the next build.
TEST(SoundBuild, TheSoundOfAMovieIsASound) {
    TSoundBuild b({2, 2, 2, 2});
    WriteWav(b.dir.File("s.wav"), ClickTrack(48000, 2, 1.0, {0.25, 0.5}));
    const std::string first = b.Build("first.mp4", {b.dir.File("s.wav"), 0, 1.0, true});
    const std::string second = b.Build("second.avi", {first, 2, 1.0, true});
    EXPECT_TRUE(b.host.messages.empty());
    const std::vector<double> clicks = ClickTimes(DecodeSound(second));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_NEAR(clicks[0], 0.5, 0.002);
    EXPECT_NEAR(clicks[1], 0.75, 0.002);
}

// Workers give the bytes one thread gives, the sound included.
TEST(SoundBuild, WorkersGiveTheSameAviAsOneThread) {
    std::vector<std::vector<uint8_t>> files;
    for (const int jobs : {1, 4}) {
        TSoundBuild b({1, 3, 2, 4, 1, 2, 3, 4, 5, 1, 1, 2});
        WriteWav(b.dir.File("s.wav"), ClickTrack(22050, 2, 3.0, b.Starts()));
        b.host.Jobs = jobs;
        b.host.OutputFile = b.dir.File("m.avi");
        b.host.Sound = {b.dir.File("s.wav"), 3, 0.8, true};
        b.host.Confirm(mmioFOURCC('M', 'J', 'P', 'G'));
        b.host.BuildAVICompressed();
        EXPECT_TRUE(b.host.messages.empty()) << jobs;
        files.push_back(ReadBytes(b.host.OutputFile));
    }
    EXPECT_EQ(WhereTheyDiffer(files[0], files[1]), "");
}

// Chromium plays the MP4 and WebM with their sound: it decodes sound while it plays them, and
// both last as long as the frames. (Headless, the sound plays in real time while the page runs
// on virtual time, so playing to the end is not waited for here.)
TEST(SoundBuild, ChromiumPlaysTheSound) {
    if (!fs::exists(ChromiumProgram)) {
        GTEST_SKIP() << "no Chromium";
    }
    TSoundBuild b({4, 4, 4});
    WriteWav(b.dir.File("tone.wav"), ClickTrack(48000, 2, 2.0, {0.1, 0.6, 1.1}));
    std::vector<TBrowserMovie> movies;
    for (const char* file : {"m.mp4", "m.webm"}) {
        movies.push_back({b.Build(file, {b.dir.File("tone.wav"), 0, 1.0, true}), {}});
    }
    // The same frames without a sound: Chromium decodes no sound from them.
    movies.push_back({b.Build("plain.mp4", {}), {}});
    const TBrowserRun run = PlayInChromium(movies);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.movies.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        const TBrowserSeen& seen = run.movies[i];
        EXPECT_EQ(seen.error, "") << movies[i].path;
        EXPECT_NEAR(seen.duration, b.Length(), 0.001) << movies[i].path;
        EXPECT_GT(seen.soundBytes, 0) << movies[i].path;
    }
    EXPECT_EQ(run.movies[2].soundBytes, 0);
}

// The animations hold no sound: the build says so once and makes the animation.
TEST(SoundBuild, AnimationsSayTheyHoldNoSound) {
    for (const char* file : {"a.gif", "a.apng", "a.webp"}) {
        TSoundBuild b({1, 2, 1});
        WriteWav(b.dir.File("s.wav"), ClickTrack(8000, 1, 1, {}));
        const std::string movie = b.Build(file, {b.dir.File("s.wav"), 0, 1.0, true});
        EXPECT_TRUE(fs::exists(movie)) << file;
        int said = 0;
        for (const std::string& note : b.host.notes) {
            said += note.find("holds no sound") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(said, 1) << file;
        EXPECT_TRUE(b.host.messages.empty()) << file;
    }
}

// A sound that cannot be read names the file and the reason, and nothing is built.
TEST(SoundBuild, UnreadableSoundBuildsNothing) {
    TSoundBuild b({1, 1});
    WriteBytes(b.dir.File("bad.wav"), std::vector<uint8_t>(100, 'x'));
    for (const char* name : {"bad.wav", "missing.wav"}) {
        try {
            b.Build("m.mp4", {b.dir.File(name), 0, 1.0, true});
            ADD_FAILURE() << name << " was taken";
        } catch (const ESoundError& e) {
            EXPECT_NE(e.Message().find(b.dir.File(name)), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(fs::exists(b.dir.File("m.mp4")));
    }
    // Off: kept in the project, left out of the movie.
    b.Build("m.mp4", {b.dir.File("bad.wav"), 0, 1.0, false});
    EXPECT_EQ(DecodeSound(b.dir.File("m.mp4")).error, "no sound stream");
}

// Sounds at the edges: 384 kHz, 8 channels, 8 kHz mono build; 1 Hz and 0 bytes are refused
// with the file's name and why.
TEST(SoundBuild, EdgeRatesAndChannelsBuildOrAreRefused) {
    for (const int rate : {1, 999}) {
        TSoundBuild b({4, 4});
        WriteWav(b.dir.File("slow.wav"), ClickTrack(rate, 1, 2.0, {}));
        WriteBytes(b.dir.File("empty.wav"), {});
        for (const char* name : {"slow.wav", "empty.wav"}) {
            try {
                b.Build("m.avi", {b.dir.File(name), 0, 1.0, true});
                ADD_FAILURE() << name << " at " << rate << " was taken";
            } catch (const ESoundError& e) {
                EXPECT_EQ(e.FileName(), b.dir.File(name));
                EXPECT_NE(e.Message().find(name[0] == 's' ? "below the 1000" : "it is empty"),
                          std::string::npos)
                    << e.Message();
            }
            EXPECT_FALSE(fs::exists(b.dir.File("m.avi")));
        }
    }
    struct {
        int rate;
        int channels;
    } cases[] = {{1000, 1}, {384000, 2}, {48000, 8}, {8000, 1}};
    for (const auto& c : cases) {
        for (const char* file : {"m.mp4", "m.webm", "m.avi"}) {
            TSoundBuild b({4, 4});
            WriteWav(b.dir.File("s.wav"), ClickTrack(c.rate, c.channels, 2.0, {}));
            const std::string movie = b.Build(file, {b.dir.File("s.wav"), 0, 1.0, true});
            EXPECT_TRUE(b.host.messages.empty())
                << c.rate << " " << c.channels << " " << file << ": " << b.host.messages.front();
            const TDecodedSound sound = DecodeSound(movie);
            EXPECT_EQ(sound.error, "") << c.rate << " " << file;
            EXPECT_NEAR(sound.start + sound.duration, 1.0, 0.03) << c.rate << " " << file;
        }
    }
}

// A sound of ten hours (a WAV of 1 kHz mono whose 72 MB of silence are a hole in the file,
// with a click at 0.5 s) under two seconds of frames: each kind builds, cut at the frames,
// without reading the sound past them or holding it in memory.
TEST(SoundBuild, ATenHourSoundIsCutAtTheFrames) {
    TSoundBuild b({8, 8});
    const std::string path = b.dir.File("ten-hours.wav");
    const uint32_t bytes = 36000u * 1000u * 2u;
    WriteWav(path, ClickTrack(1000, 1, 0, {}));
    std::vector<uint8_t> wav = ReadBytes(path);
    PutLe32(wav.data() + 4, 36 + bytes);
    PutLe32(wav.data() + 40, bytes);
    WriteBytes(path, wav);
    fs::resize_file(path, 44 + bytes);
    {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const uint8_t click[] = {0x00, 0x79, 0x00, 0x79, 0x00, 0x79}; // 0.95 of full scale
        std::fseek(f, 44 + 500 * 2, SEEK_SET);
        std::fwrite(click, 1, sizeof click, f);
        std::fclose(f);
    }
    EXPECT_NEAR(TSoundFile(path).Seconds(), 36000.0, 1e-6);
    EXPECT_EQ(TMovieSound({path, 0, 1.0, true}, 8).EndPosition(), 288000);
    for (const char* file : {"m.mp4", "m.webm", "m.avi"}) {
        const TPeakGrowth peak;
        const std::string movie = b.Build(file, {path, 0, 1.0, true});
        EXPECT_LT(peak.Kb(), 192 * 1024) << file; // VP9 takes about 100 MB of its own
        EXPECT_TRUE(b.host.messages.empty()) << file << ": " << b.host.messages.front();
        double length = 0;
        VideoStarts(movie, &length);
        EXPECT_NEAR(length, 2.0, 0.001) << file;
        const TDecodedSound sound = DecodeSound(movie);
        EXPECT_NEAR(sound.start + sound.duration, 2.0, 0.03) << file;
        const std::vector<double> clicks = ClickTimes(sound);
        ASSERT_EQ(clicks.size(), 1u) << file;
        EXPECT_NEAR(clicks[0], 0.5, 0.002) << file;
        fs::remove(movie);
    }
}

} // namespace
