// How long the window's thread is held when a sound starts to play: TPlaySound::Play from a
// position of a 10-minute stereo WAV at 48 kHz (Play Frames from an entry, or Scrub Sound on a
// frame), through an output that takes everything at once. Forward from the last stretch reads
// on; back to an earlier one opens the file again and seeks to it. Then the same sound as
// MP3, Ogg Opus, M4A AAC, Ogg Vorbis and Opus in Matroska (ffmpeg's own encoders, through
// the ffmpeg program): a first play at 9:00 and one back at 8:00.
//   bench_play_start
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TenMinutesWav.h"
#include "app/PlaySound.h"
#include "sound/SoundOutput.h"

namespace {

// Plays whatever it is given at once.
class TNullOutput : public TSoundOutput {
public:
    bool Start(int, int) override {
        running_ = true;
        played_ = 0;
        return true;
    }
    void Stop() override { running_ = false; }
    bool Running() const override { return running_; }
    int Room() const override { return running_ ? 1 << 20 : 0; }
    int Write(const float*, int Count) override {
        played_ += Count;
        return Count;
    }
    int64_t Played() const override { return played_; }
    bool Failed() const override { return false; }

private:
    bool running_ = false;
    int64_t played_ = 0;
};

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// How long Play of one frame's stretch at seconds takes.
double PlayAt(TPlaySound& sound, int fps, int seconds) {
    const int64_t position = int64_t{seconds} * fps;
    const auto t0 = std::chrono::steady_clock::now();
    sound.Play(position, position + 1, false);
    return Milliseconds(std::chrono::steady_clock::now() - t0);
}

} // namespace

int main() {
    const std::string file = WriteTenMinutesWav();
    constexpr int Fps = 24;
    TNullOutput output;
    TPlaySound sound(output, {file, 0, 1, true}, Fps);
    // Stretches of one frame at 0 s, 5 min, 9.5 min, back to 1 min, then the frame after it.
    const struct {
        const char* name;
        int64_t seconds10; // tenths of a second
    } steps[] = {{"start at 0:00", 0},
                 {"forward to 5:00", 3000},
                 {"forward to 9:30", 5700},
                 {"back to 1:00", 600},
                 {"the next frame", 600}};
    std::printf("| step | Play |\n|---|---:|\n");
    int64_t last = -1;
    for (const auto& s : steps) {
        int64_t position = s.seconds10 * Fps / 10;
        if (position == last) {
            ++position;
        }
        last = position;
        const auto t0 = std::chrono::steady_clock::now();
        sound.Play(position, position + 1, false);
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("| %s | %.1f ms |\n", s.name, Milliseconds(t1 - t0));
    }
    const struct {
        const char* name;
        const char* extension;
        const char* codec;
    } kinds[] = {{"WAV", nullptr, nullptr},           {"MP3", ".mp3", "libmp3lame"},
                 {"Ogg Opus", ".opus", "libopus"},    {"M4A AAC", ".m4a", "aac"},
                 {"Ogg Vorbis", ".ogg", "libvorbis"}, {"MKV Opus", ".mkv", "libopus"}};
    std::printf("\n| sound | start at 9:00 | back to 8:00 |\n|---|---:|---:|\n");
    for (const auto& k : kinds) {
        std::string encoded = file;
        if (k.extension != nullptr) {
            encoded = file + k.extension;
            const std::string command = "ffmpeg -loglevel error -y -i '" + file + "' -c:a " +
                                        k.codec + " -b:a 128k '" + encoded + "'";
            if (std::system(command.c_str()) != 0) {
                std::printf("| %s | (ffmpeg cannot write it) | |\n", k.name);
                continue;
            }
        }
        TPlaySound late(output, {encoded, 0, 1, true}, Fps);
        const double start = PlayAt(late, Fps, 540);
        const double back = PlayAt(late, Fps, 480);
        std::printf("| %s | %.1f ms | %.1f ms |\n", k.name, start, back);
        if (encoded != file) {
            std::remove(encoded.c_str());
        }
    }
    std::remove(file.c_str());
    return 0;
}
