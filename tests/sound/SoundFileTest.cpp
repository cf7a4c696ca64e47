// Sounds of every kind the reader takes, made in code and read back: the rate, the channels,
// what the file says it lasts, and a click where it was put; and sounds that cannot be read,
// refused with their name and the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "sound/MovieSound.h"
#include "sound/SoundFile.h"
#include "support/Fixtures.h"
#include "support/SoundFiles.h"

namespace {

struct TKind {
    const char* name;
    const char* file;
    const char* container; // null: a WAV written by hand
    const char* encoder;
    int rate;
    double tolerance; // seconds a lossy encoder may move a click's onset
};

class SoundKinds : public ::testing::TestWithParam<TKind> {};

TEST_P(SoundKinds, ReadsRateChannelsLengthAndClicks) {
    const TKind& k = GetParam();
    TTempDir dir;
    const std::string path = dir.File(k.file);
    const TSoundData sound = ClickTrack(k.rate, 2, 2.0, {0.25, 1.5});
    if (k.container == nullptr) {
        WriteWav(path, sound);
    } else if (!EncodeSound(path, k.container, k.encoder, sound)) {
        GTEST_SKIP() << "this FFmpeg cannot write " << k.name;
    }
    TSoundFile file(path);
    EXPECT_EQ(file.Rate(), k.rate);
    EXPECT_EQ(file.Channels(), 2);
    EXPECT_NEAR(file.Seconds(), 2.0, 0.1);
    // Read as mono at 16 kHz: the conversion keeps where the click lies.
    file.Convert(16000, 1, 1.0);
    std::vector<float> all;
    std::vector<float> chunk(1000);
    for (int n; (n = file.Read(chunk.data(), 1000)) > 0;) {
        all.insert(all.end(), chunk.begin(), chunk.begin() + n);
    }
    EXPECT_NEAR(static_cast<double>(all.size()) / 16000, 2.0, 0.1);
    TDecodedSound read;
    read.sound = {16000, 1, all};
    const std::vector<double> clicks = ClickTimes(read);
    // The priming an encoder puts first is removed, so lossless kinds match to the sample.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_NEAR(clicks[0], 0.25, k.tolerance);
    EXPECT_NEAR(clicks[1], 1.5, k.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoundKinds,
                         ::testing::Values(TKind{"WAV", "a.wav", nullptr, nullptr, 44100, 0.0001},
                                           TKind{"FLAC", "a.flac", "flac", "flac", 48000, 0.0001},
                                           TKind{"MP3", "a.mp3", "mp3", "libmp3lame", 44100, 0.002},
                                           TKind{"Vorbis", "a.ogg", "ogg", "libvorbis", 44100,
                                                 0.002},
                                           TKind{"Opus", "a.opus", "ogg", "libopus", 48000, 0.002},
                                           TKind{"AAC", "a.m4a", "ipod", "aac", 44100, 0.002}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundFile, GainScalesEverySample) {
    TTempDir dir;
    WriteWav(dir.File("a.wav"), ClickTrack(8000, 1, 0.5, {0.1}));
    TSoundFile file(dir.File("a.wav"));
    file.Convert(8000, 1, 0.5);
    std::vector<float> all(4000);
    ASSERT_EQ(file.Read(all.data(), 4000), 4000);
    float peak = 0;
    for (float v : all) {
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_NEAR(peak, 0.95 * 0.5, 0.01);
}

// Where a frame's sound starts: p / fps seconds after the offset, to the nearest sample.
TEST(MovieSound, OffsetsPlaceTheSoundAgainstTheFrames) {
    TTempDir dir;
    WriteWav(dir.File("a.wav"), ClickTrack(8000, 1, 1.0, {0.5}));
    struct {
        int64_t offset;
        double click; // seconds into the movie
    } cases[] = {{0, 0.5}, {4, 1.0}, {-2, 0.25}, {-4, 0.0}};
    for (const auto& c : cases) {
        TMovieSound sound({dir.File("a.wav"), c.offset, 1.0, true}, 8);
        sound.Convert(8000, 1);
        std::vector<float> all(8000 * 3);
        all.resize(static_cast<size_t>(sound.Read(all.data(), 8000 * 3)));
        TDecodedSound read;
        read.sound = {8000, 1, all};
        const std::vector<double> clicks = ClickTimes(read);
        ASSERT_EQ(clicks.size(), 1u) << c.offset;
        EXPECT_DOUBLE_EQ(clicks[0], c.click) << c.offset;
        EXPECT_EQ(sound.EndPosition(), c.offset + 8) << c.offset;
        EXPECT_TRUE(sound.Ended());
    }
    EXPECT_EQ(SampleAtPosition(28800, 8, 48000), 3600 * 48000);
    EXPECT_EQ(SampleAtPosition(1, 3, 48000), 16000);
    EXPECT_EQ(SampleAtPosition(1, 7, 44100), 6300);
    // The longest list of the longest holds at the highest rate does not overflow.
    EXPECT_EQ(SampleAtPosition(int64_t{16368} * 1000000, 1, 768000),
              int64_t{16368} * 1000000 * 768000);
}

// A file that does not say how long it lasts (a WAV or FLAC as written to a pipe): Seconds()
// is below 0, the soundtrack finds its end by reading it through, and it reads to that end.
TEST(MovieSound, TheEndOfASoundOfNoStatedLengthIsFoundByReadingIt) {
    TTempDir dir;
    for (const char* kind : {"wav", "flac"}) {
        const std::string path = dir.File(std::string("a.") + kind);
        ASSERT_TRUE(WriteUnstatedLength(path, kind, ClickTrack(8000, 1, 2.3, {2.2})));
        EXPECT_LT(TSoundFile(path).Seconds(), 0) << kind;
        TMovieSound sound({path, 3, 1.0, true}, 8);
        // 2.3 s lasts into the 19th period; 3 periods later under the frames.
        EXPECT_EQ(sound.EndPosition(), 3 + 19) << kind;
        sound.Convert(8000, 1);
        std::vector<float> all(8000 * 4);
        all.resize(static_cast<size_t>(sound.Read(all.data(), 8000 * 4)));
        EXPECT_EQ(all.size(), 3000u + 18400u) << kind;
        TDecodedSound read;
        read.sound = {8000, 1, all};
        const std::vector<double> clicks = ClickTimes(read);
        ASSERT_EQ(clicks.size(), 1u) << kind;
        EXPECT_DOUBLE_EQ(clicks[0], 2.575) << kind;
    }
}

// A stream that changes its channels on the way (two MP3s, stereo then mono, one after the
// other in one file): the conversion follows it, and every sample of both is read.
TEST(SoundFile, AStreamThatChangesItsChannelsReadsThrough) {
    TTempDir dir;
    if (!EncodeSound(dir.File("two.mp3"), "mp3", "libmp3lame", ClickTrack(44100, 2, 1.0, {})) ||
        !EncodeSound(dir.File("one.mp3"), "mp3", "libmp3lame", ClickTrack(44100, 1, 1.0, {0.5}))) {
        GTEST_SKIP() << "this FFmpeg cannot write MP3";
    }
    std::vector<uint8_t> both = ReadBytes(dir.File("two.mp3"));
    const std::vector<uint8_t> mono = ReadBytes(dir.File("one.mp3"));
    both.insert(both.end(), mono.begin(), mono.end());
    WriteBytes(dir.File("both.mp3"), both);
    for (const int channels : {1, 2}) {
        TSoundFile file(dir.File("both.mp3"));
        file.Convert(44100, channels, 1.0);
        std::vector<float> all;
        std::vector<float> chunk(1000 * channels);
        for (int n; (n = file.Read(chunk.data(), 1000)) > 0;) {
            all.insert(all.end(), chunk.begin(), chunk.begin() + n * channels);
        }
        // Each MP3 brings its encoder's priming and padding: about 2 s in all.
        EXPECT_NEAR(static_cast<double>(all.size()) / channels / 44100, 2.0, 0.1) << channels;
        TDecodedSound read;
        read.sound = {44100, channels, all};
        std::vector<float> first(all.size() / channels);
        for (size_t i = 0; i < first.size(); ++i) {
            first[i] = all[i * channels];
        }
        read.sound = {44100, 1, first};
        const std::vector<double> clicks = ClickTimes(read);
        ASSERT_EQ(clicks.size(), 1u) << channels;
        EXPECT_NEAR(clicks[0], 1.5, 0.1) << channels;
    }
}

struct TBadSound {
    const char* name;
    const char* reason; // in the message
};

class BadSounds : public ::testing::TestWithParam<TBadSound> {};

TEST_P(BadSounds, RefusedWithNameAndReason) {
    const TBadSound& b = GetParam();
    TTempDir dir;
    const std::string path = dir.File(b.name);
    if (std::string(b.name) == "empty.wav") {
        WriteBytes(path, {});
    } else if (std::string(b.name) == "text.mp3") {
        WriteBytes(path, std::vector<uint8_t>(400, 'x'));
    } else if (std::string(b.name) == "fast.wav") {
        WriteWav(path, ClickTrack(MaxSoundRate + 1, 1, 0.01, {}));
    } else if (std::string(b.name) == "folder.wav") {
        std::filesystem::create_directory(path);
    } else if (std::string(b.name) == "still.png") {
        // A picture is a file FFmpeg reads, with no sound in it.
        static const uint8_t png[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
            0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
            0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
            0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
            0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        WriteBytes(path, std::vector<uint8_t>(std::begin(png), std::end(png)));
    }
    try {
        TSoundFile file(path);
        FAIL() << b.name << " was read";
    } catch (const ESoundError& e) {
        EXPECT_EQ(e.FileName(), path);
        EXPECT_NE(e.Message().find("Cannot read sound " + path + ": "), std::string::npos)
            << e.Message();
        EXPECT_NE(e.Message().find(b.reason), std::string::npos) << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadSounds,
                         ::testing::Values(TBadSound{"missing.wav", "No such file"},
                                           TBadSound{"empty.wav", "it is empty"},
                                           TBadSound{"text.mp3", "no sound FFmpeg reads"},
                                           TBadSound{"folder.wav", "Is a directory"},
                                           TBadSound{"fast.wav",
                                                     "its rate of 768001 samples a second is "
                                                     "above the 768000 that can be converted"},
                                           TBadSound{"still.png", "holds no sound"}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
