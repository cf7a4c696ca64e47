#include "sound/QtSoundOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>

namespace {
// Queued ahead of what is heard: enough to ride over a busy window thread, short enough that a
// stop or a new stretch is heard at once.
constexpr int BufferMilliseconds = 250;
} // namespace

TQtSoundOutput::TQtSoundOutput() = default;

TQtSoundOutput::~TQtSoundOutput() {
    Stop();
}

bool TQtSoundOutput::Start(int Rate, int Channels) {
    Stop();
    if (Rate <= 0 || Channels <= 0) {
        return false;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(Rate);
    format.setChannelCount(Channels);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            return false;
        }
    }
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setBufferSize(format.bytesForDuration(qint64{BufferMilliseconds} * 1000));
    io_ = sink_->start();
    if (io_ == nullptr || sink_->error() != QAudio::NoError) {
        io_ = nullptr;
        sink_.reset();
        return false;
    }
    rate_ = Rate;
    channels_ = Channels;
    format_ = format.sampleFormat();
    played_ = 0;
    return true;
}

void TQtSoundOutput::Stop() {
    if (sink_) {
        sink_->reset(); // drops what is queued: the sound ends now, not after the buffer
        sink_->stop();
    }
    io_ = nullptr;
    sink_.reset();
}

int TQtSoundOutput::Room() const {
    if (io_ == nullptr) {
        return 0;
    }
    const int frameBytes = sink_->format().bytesPerFrame();
    return frameBytes > 0 ? static_cast<int>(sink_->bytesFree() / frameBytes) : 0;
}

int TQtSoundOutput::Write(const float* Samples, int Count) {
    const int count = std::min(Count, Room());
    if (count <= 0) {
        return 0;
    }
    const std::size_t values = static_cast<std::size_t>(count) * channels_;
    const char* bytes = reinterpret_cast<const char*>(Samples);
    qint64 size = static_cast<qint64>(values * sizeof(float));
    if (format_ == QAudioFormat::Int16) {
        shorts_.resize(values);
        for (std::size_t i = 0; i < values; ++i) {
            shorts_[i] =
                static_cast<int16_t>(std::lround(std::clamp(Samples[i], -1.0f, 1.0f) * 32767));
        }
        bytes = reinterpret_cast<const char*>(shorts_.data());
        size = static_cast<qint64>(values * sizeof(int16_t));
    }
    const qint64 written = io_->write(bytes, size);
    const int frameBytes = sink_->format().bytesPerFrame();
    return written > 0 ? static_cast<int>(written / frameBytes) : 0;
}

int64_t TQtSoundOutput::Played() const {
    if (sink_) {
        // To the nearest sample: the microseconds are rounded down, and a count one short
        // at the end would keep the sound from ever being heard whole.
        const int64_t now = (sink_->processedUSecs() * rate_ + 500000) / 1000000;
        played_ = std::max(played_, now);
    }
    return played_;
}

bool TQtSoundOutput::Failed() const {
    if (!sink_) {
        return false;
    }
    // Running dry is no failure: it is how a sound ends.
    const QAudio::Error error = sink_->error();
    return error != QAudio::NoError && error != QAudio::UnderrunError;
}
