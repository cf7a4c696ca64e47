// The computer's audio device as a sound output: Qt Multimedia's QAudioSink on the default
// output, written as it has room. A machine without a device (or whose device takes neither
// float nor 16-bit samples at the rate asked) refuses Start, so the caller plays without sound.
#pragma once

#include <QAudioFormat>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/SoundOutput.h"

class QAudioSink;
class QIODevice;

class TQtSoundOutput : public TSoundOutput {
public:
    TQtSoundOutput();
    ~TQtSoundOutput() override;

    bool Start(int Rate, int Channels) override;
    void Stop() override;
    bool Running() const override { return io_ != nullptr; }
    int Room() const override;
    int Write(const float* Samples, int Count) override;
    int64_t Played() const override;
    bool Failed() const override;

private:
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr; // the sink's input while running
    int rate_ = 0;
    int channels_ = 0;
    QAudioFormat::SampleFormat format_ = QAudioFormat::Float;
    mutable int64_t played_ = 0;  // the clock as last read, so it never goes back
    std::vector<int16_t> shorts_; // samples converted for a 16-bit device
};
