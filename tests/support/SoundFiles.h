// Sounds for the tests, made in code: click tracks written as WAV or encoded into any container
// FFmpeg writes, and the independent reading of a movie's sound (libavformat and libavcodec):
// its samples with the time of the first, and where the clicks in it fall.
#pragma once

#include <string>
#include <vector>

// Interleaved samples, -1..1.
struct TSoundData {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
    size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// seconds of silence at rate in channels, with a click (a 3 ms burst of 1 kHz, full scale
// from its first sample, on every channel) starting at each of clicks (seconds).
TSoundData ClickTrack(int rate, int channels, double seconds, const std::vector<double>& clicks);
// The sound as a 16-bit PCM WAV file.
void WriteWav(const std::string& path, const TSoundData& sound);
// The sound encoded by encoder (libavcodec's name) into container (libavformat's name), with
// the encoder's and the muxer's options given as "key=value:key=value"; false when this FFmpeg
// cannot.
bool EncodeSound(const std::string& path, const char* container, const char* encoder,
                 const TSoundData& sound, const char* encoderOptions = "",
                 const char* muxerOptions = "");

// The sound in a file that does not say how long it lasts, as a writer to a pipe leaves it:
// kind "wav" with its RIFF and data sizes unknown (0xFFFFFFFF), "flac" with no count of samples
// in its stream info, "mp3" at a variable rate with no header (libavformat guesses its length
// from the first frame's rate). False when this FFmpeg cannot write it.
bool WriteUnstatedLength(const std::string& path, const std::string& kind, const TSoundData& sound);

struct TDecodedSound {
    std::string error;   // empty when the file's first sound stream decoded cleanly
    std::string codec;   // libavcodec's name
    int streams = 0;     // of the file, of every kind
    bool video = false;  // the file has a video stream too
    double start = 0;    // seconds: the time of the first sample decoded
    double duration = 0; // seconds of the samples decoded
    TSoundData sound;    // all channels mixed into one
};

// Decodes the first sound stream of the file as libavformat finds it to be, priming removed
// as the container says (edit list, codec delay).
TDecodedSound DecodeSound(const std::string& path);
// The times (seconds, from the start the decoded samples carry) where a sample first rises
// above half scale after at least gap seconds below it.
std::vector<double> ClickTimes(const TDecodedSound& decoded, double gap = 0.05);
