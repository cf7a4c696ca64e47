// A seek gives what reading from the start gives from the same sample on: to the sample for
// PCM and FLAC, within a small bound for lossy codecs; a click lands on the same sample; back
// as well as forward; and in a file that cannot be sought in to the sample, by decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "sound/MovieSound.h"
#include "sound/SoundFile.h"
#include "support/Fixtures.h"
#include "support/SoundFiles.h"

namespace {

constexpr double Seconds = 12;
const std::vector<double> Clicks = {0.5, 3.25, 6.1, 9.7, 11.5};

struct TSeekKind {
    const char* name;
    const char* file;
    const char* container; // null: a WAV written by hand; "unstated": WriteUnstatedLength
    const char* encoder;   // for "unstated", its kind
    int rate;
    double tolerance; // the most a sample after a seek may differ from the one read through
};

// Every sample the reader gives from the start, converted as asked.
std::vector<float> ReadAll(const std::string& path, int rate, int channels) {
    TSoundFile file(path);
    file.Convert(rate, channels, 1.0);
    std::vector<float> all;
    std::vector<float> chunk(4096 * static_cast<size_t>(channels));
    for (int n; (n = file.Read(chunk.data(), 4096)) > 0;) {
        all.insert(all.end(), chunk.begin(), chunk.begin() + int64_t{n} * channels);
    }
    return all;
}

// The first sample at or after from that rises above half scale; -1 when none does.
int64_t FirstLoud(const std::vector<float>& s, int channels, int64_t from) {
    for (int64_t i = std::max<int64_t>(from, 0) * channels; i < static_cast<int64_t>(s.size());
         ++i) {
        if (std::fabs(s[static_cast<size_t>(i)]) > 0.5f) {
            return i / channels;
        }
    }
    return -1;
}

// The clicks over a quiet tone whose pitch rises: no stretch of the sound is like another, so a
// seek that lands a sample off differs everywhere, not only at a click.
TSoundData ToneUnder(TSoundData sound) {
    for (size_t i = 0; i < sound.Frames(); ++i) {
        const double t = static_cast<double>(i) / sound.rate;
        const auto tone = static_cast<float>(0.1 * std::sin(2 * M_PI * (300 + 20 * t) * t));
        for (int c = 0; c < sound.channels; ++c) {
            float& v = sound.samples[i * sound.channels + c];
            v = std::clamp(v * 0.8f + tone, -1.0f, 1.0f);
        }
    }
    return sound;
}

class SoundSeek : public ::testing::TestWithParam<std::tuple<TSeekKind, int>> {};

TEST_P(SoundSeek, GivesWhatReadingFromTheStartGives) {
    const TSeekKind& k = std::get<0>(GetParam());
    const int rate = std::get<1>(GetParam()) != 0 ? std::get<1>(GetParam()) : k.rate;
    constexpr int Channels = 2;
    TTempDir dir;
    const std::string path = dir.File(k.file);
    const TSoundData sound = ToneUnder(ClickTrack(k.rate, Channels, Seconds, Clicks));
    if (k.container == nullptr) {
        WriteWav(path, sound);
    } else if (std::string(k.container) == "unstated"
                   ? !WriteUnstatedLength(path, k.encoder, sound)
                   : !EncodeSound(path, k.container, k.encoder, sound)) {
        GTEST_SKIP() << "this FFmpeg cannot write " << k.name;
    }
    const std::vector<float> all = ReadAll(path, rate, Channels);
    const auto length = static_cast<int64_t>(all.size() / Channels);
    ASSERT_GT(length, rate * (Seconds - 0.5));
    // Start, a few samples in, a second in, the middle, before a click, near the end, the
    // end, past it; then back to the middle, back to the start, forward again.
    const int64_t click = static_cast<int64_t>(9.7 * rate);
    const int64_t places[] = {0,      5,           rate + 3,   length / 2, click - 300, length - 7,
                              length, length + 99, length / 2, 0,          3 * rate,    click - 40,
                              7};
    TSoundFile file(path);
    file.Convert(rate, Channels, 1.0);
    constexpr int Want = 2000;
    std::vector<float> got(Want * Channels);
    for (const int64_t at : places) {
        SCOPED_TRACE("at sample " + std::to_string(at));
        EXPECT_EQ(file.Seek(at), std::min(at, length));
        EXPECT_EQ(file.Position(), std::min(at, length));
        const int n = file.Read(got.data(), Want);
        ASSERT_EQ(n, std::clamp<int64_t>(length - at, 0, Want));
        float worst = 0;
        for (int64_t i = 0; i < int64_t{n} * Channels; ++i) {
            worst = std::max(worst, std::fabs(got[static_cast<size_t>(i)] -
                                              all[static_cast<size_t>(at * Channels + i)]));
        }
        EXPECT_LE(worst, k.tolerance);
        if (at == click - 300 || at == click - 40) {
            // The click lands on the sample it lands on read through.
            const std::vector<float> part(got.begin(), got.begin() + int64_t{n} * Channels);
            EXPECT_EQ(at + FirstLoud(part, Channels, 0), FirstLoud(all, Channels, at));
        }
    }
}

// After the half second of pre-roll the lossy decoders give what they gave read through, bit
// for bit but for Opus (its float state may keep a denormal: 1.4e-45 seen); the bound stays far
// under what a sample's shift makes (0.01 and more on the tone).
INSTANTIATE_TEST_SUITE_P(
    Kinds, SoundSeek,
    ::testing::Combine(
        ::testing::Values(TSeekKind{"WAV", "a.wav", nullptr, nullptr, 44100, 0},
                          TSeekKind{"FLAC", "a.flac", "flac", "flac", 48000, 0},
                          TSeekKind{"MP3", "a.mp3", "mp3", "libmp3lame", 44100, 1e-6},
                          TSeekKind{"Opus", "a.opus", "ogg", "libopus", 48000, 1e-6},
                          TSeekKind{"Vorbis", "a.ogg", "ogg", "libvorbis", 44100, 1e-6},
                          TSeekKind{"AAC", "a.m4a", "ipod", "aac", 44100, 1e-6},
                          TSeekKind{"MKV", "a.mkv", "matroska", "libopus", 48000, 1e-6},
                          TSeekKind{"MP4", "a.mp4", "mp4", "aac", 48000, 1e-6},
                          TSeekKind{"WAVUnstated", "u.wav", "unstated", "wav", 44100, 0},
                          TSeekKind{"FLACUnstated", "u.flac", "unstated", "flac", 44100, 0},
                          TSeekKind{"MP3NoHeader", "u.mp3", "unstated", "mp3", 44100, 1e-6},
                          TSeekKind{"ADTS", "a.aac", "adts", "aac", 44100, 1e-6}),
        // At the file's own rate, and converted to another (the resampler's filter too).
        ::testing::Values(0, 22050)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) != 0 ? "At22050" : "");
    });

// A soundtrack that starts seven seconds into its file passes over them by a seek, and gives
// what reading the file through gives from there.
TEST(SoundSeek, ASoundtrackStartingLateInItsFileLandsOnTheSample) {
    TTempDir dir;
    const std::string path = dir.File("a.mp3");
    if (!EncodeSound(path, "mp3", "libmp3lame", ToneUnder(ClickTrack(44100, 2, Seconds, Clicks)))) {
        GTEST_SKIP() << "this FFmpeg cannot write MP3";
    }
    const std::vector<float> all = ReadAll(path, 48000, 2);
    TMovieSound sound({path, -7 * 24, 1.0, true}, 24);
    sound.Convert(48000, 2);
    std::vector<float> got(2 * 4000);
    ASSERT_EQ(sound.Read(got.data(), 4000), 4000);
    const size_t from = 7 * 48000 * 2;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i], all[from + i], 1e-6) << "at value " << i;
    }
}

// A file gone before a seek back that opens it again: the seek says so, and the reader gives
// nothing more (no crash, no samples from a wrong place).
TEST(SoundSeek, AFileGoneBeforeASeekBackIsAnError) {
    TTempDir dir;
    const std::string path = dir.File("a.wav");
    WriteWav(path, ToneUnder(ClickTrack(8000, 1, 4, {1})));
    TSoundFile file(path);
    file.Convert(8000, 1, 1.0);
    std::vector<float> got(4000);
    ASSERT_EQ(file.Read(got.data(), 4000), 4000);
    std::filesystem::remove(path);
    EXPECT_THROW(file.Seek(0), ESoundError);
    EXPECT_EQ(file.Read(got.data(), 4000), 0);
}

} // namespace
