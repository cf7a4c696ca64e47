// The sound reader on any file: opened, converted to a few rates and channel counts, read to
// its end (or to a bound on the work), skipped through, sought back, and read as a movie's
// soundtrack. A file that is no sound is refused with a message naming it; a sound that opens keeps
// its rate and channels within what the reader promises, and Read and Skip give no more than asked.
#include "FuzzTargets.h"

#include <algorithm>
#include <vector>

#include "FuzzFile.h"
#include "sound/MovieSound.h"
#include "sound/SoundFile.h"

namespace {

// Samples read per conversion: a bound on the work of one input, well past what a small
// file of a plain kind holds at these rates.
constexpr int64_t MaxSamples = 1 << 18;
constexpr int Chunk = 4096;

struct TConversion {
    int rate; // 0: as stored
    int channels;
};

const TConversion Conversions[] = {{0, 1}, {48000, 2}, {8000, 1}, {384000, 8}};

std::string Named(const ESoundError& e, const std::string& name) {
    if (e.Message().find(name) == std::string::npos) {
        return "the refusal does not name the file: " + e.Message();
    }
    return {};
}

// Reads up to MaxSamples in chunks; Read gives no more than asked and nothing after its end.
std::string ReadThrough(TSoundFile& sound, int channels) {
    std::vector<float> out(static_cast<size_t>(Chunk) * channels);
    bool ended = false;
    for (int64_t total = 0; total < MaxSamples;) {
        const int n = sound.Read(out.data(), Chunk);
        if (n < 0 || n > Chunk) {
            return "Read gave " + std::to_string(n) + " samples for " + std::to_string(Chunk);
        }
        if (ended && n > 0) {
            return "Read gave samples after the sound had ended";
        }
        ended = n < Chunk;
        total += n;
        if (n == 0) {
            break;
        }
    }
    return {};
}

std::string Convert(const std::string& name, const TConversion& c, bool skip) {
    try {
        TSoundFile sound(name);
        if (sound.Rate() < MinSoundRate || sound.Channels() <= 0) {
            return "a sound of " + std::to_string(sound.Rate()) + " Hz in " +
                   std::to_string(sound.Channels()) + " channels was opened";
        }
        sound.Convert(c.rate > 0 ? c.rate : sound.Rate(), c.channels, 0.5);
        if (skip) {
            const int64_t asked = MaxSamples / 2;
            const int64_t skipped = sound.Skip(asked);
            if (skipped < 0 || skipped > asked) {
                return "Skip went " + std::to_string(skipped) + " samples for " +
                       std::to_string(asked);
            }
            // Back, then read on from there.
            const int64_t back = sound.Seek(asked / 3);
            if (back < 0 || back > asked / 3 || back != sound.Position()) {
                return "Seek to " + std::to_string(asked / 3) + " went to " + std::to_string(back) +
                       ", the reader says " + std::to_string(sound.Position());
            }
        }
        return ReadThrough(sound, c.channels);
    } catch (const ESoundError& e) {
        return Named(e, name);
    }
}

// As the movie writers read it: an offset, its end position, and samples from the first frame.
std::string ReadAsSoundtrack(const std::string& name, int64_t offset) {
    try {
        TMovieSound sound({name, offset, 1.0, true}, 8);
        const int64_t end = sound.EndPosition();
        if (end < offset && end != -1) {
            return "the sound ends at position " + std::to_string(end) + ", before its offset " +
                   std::to_string(offset);
        }
        sound.Convert(48000, 2);
        std::vector<float> out(static_cast<size_t>(Chunk) * 2);
        int64_t total = 0;
        while (total < MaxSamples) {
            const int n = sound.Read(out.data(), Chunk);
            if (n < 0 || n > Chunk) {
                return "the soundtrack gave " + std::to_string(n) + " samples";
            }
            total += n;
            if (n < Chunk) {
                break;
            }
        }
        if (sound.Given() != total) {
            return "the soundtrack counts " + std::to_string(sound.Given()) + " samples given of " +
                   std::to_string(total);
        }
    } catch (const ESoundError& e) {
        return Named(e, name);
    }
    return {};
}

} // namespace

std::string FuzzSound(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("sound");
    const std::string& name = file.Write(data, size);
    // Which conversion and offset: from the input, so that each is reached without reading
    // the file four times over.
    const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
    const TConversion& c = Conversions[pick % std::size(Conversions)];
    std::string problem = Convert(name, c, false);
    if (problem.empty()) {
        problem = Convert(name, Conversions[(pick / 4) % std::size(Conversions)], true);
    }
    if (problem.empty()) {
        problem = ReadAsSoundtrack(name, static_cast<int64_t>(pick % 7) - 3);
    }
    return problem;
}
