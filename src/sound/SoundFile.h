// A sound from any file FFmpeg reads (WAV, FLAC, MP3, Ogg Vorbis, Opus, AAC/M4A, or the sound of
// a video file: its first audio stream), decoded from the start or from a sample sought to and
// handed out as 32-bit float samples, interleaved, at the rate and channel count the reader asks
// for (libswresample), with a gain applied. Only regular files are opened (TInputFile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/Exceptions.h"

// A sound that cannot be read: the message names the file and the reason.
class ESoundError : public EFileError {
public:
    ESoundError(const std::string& fileName, const std::string& reason)
        : EFileError("Cannot read sound " + ShownName(fileName) + ": " + reason, fileName, reason) {
    }
};

// Slower sounds are refused: no converter makes a sound that is heard from them.
inline constexpr int MinSoundRate = 1000;
// Faster ones too: the converter's filter for them would take gigabytes (768 kHz is the highest
// rate sound is recorded at).
inline constexpr int MaxSoundRate = 768000;

class TSoundFile {
public:
    // Opens fileName and its decoder; raises ESoundError when either cannot be done.
    explicit TSoundFile(const std::string& fileName);
    ~TSoundFile();
    TSoundFile(const TSoundFile&) = delete;
    TSoundFile& operator=(const TSoundFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    int Rate() const;     // samples per second, as stored
    int Channels() const; // as stored
    // How long the file says it lasts, in seconds; below 0 when it does not say.
    double Seconds() const;
    // That, or else a guess from the file's size and bit rate; below 0 when there is neither.
    double EstimatedSeconds() const;

    // What Read gives from here on: rate samples per second (1..768000) in channels channels
    // (1..8), each multiplied by gain. Set once, before the first Read.
    void Convert(int rate, int channels, double gain);
    // Up to count samples (count x channels floats) into out; fewer only at the end, 0 there.
    // Raises ESoundError when the file cannot be decoded further.
    int Read(float* out, int count);
    // Skips count samples of what Read gives; fewer when the sound ends first. A long skip
    // seeks (Seek).
    int64_t Skip(int64_t count);
    // Makes the next Read give the sample-th sample of what Read gives from the start, forward
    // or back, and gives where the reader is then: sample, or less when the sound ends first.
    // Far from where it is, libavformat seeks to a time before it and decoding goes on from
    // there (after a pre-roll that builds the decoder's state again); where a file cannot be
    // sought in to the sample, the sound is decoded from the start instead.
    int64_t Seek(int64_t sample);
    // Samples Read and Skip gave, counted from the start.
    int64_t Position() const;
    // Decodes the rest of the sound, unconverted, and gives how long it lasts in seconds: the
    // length of a sound whose file does not say. Read gives nothing after.
    double DecodeToEnd();
    // When the first sample Read gives plays, in seconds on the file's clock (the first decoded
    // frame's time, the codec's priming already dropped); 0 when the file does not say. Decodes
    // that frame if Read has not yet; Convert must come first if it is to be called at all.
    double StartSeconds();

private:
    // Decodes until count samples are waiting or the sound has ended.
    void Fill(int count);
    void Open();
    // Opens the file again, converted as before: the reader is at its start.
    void Rewind();
    int64_t Discard(int64_t count);
    int SeekNear(int64_t sample);
    struct TState;
    std::string fileName_;
    std::unique_ptr<TState> s_;
};
