// TPeaksReader: reads a sound's waveform peaks on a thread of its own, so that a long sound (a
// few hundred milliseconds for ten minutes) never stops the window, and tells Read on the
// thread it lives on. A newer Start, a Stop or the reader's end stops the read under way, which
// is then never told.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "sound/SoundPeaks.h"

class TPeaksReader : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~TPeaksReader() override;

    // Reads FileName's peaks; an empty name reads nothing.
    void Start(const std::string& FileName);
    void Stop();
    // A read is under way (started and not yet told).
    bool Busy() const { return job_ != nullptr; }

signals:
    // FileName's peaks, or nullptr when it could not be read.
    void Read(std::shared_ptr<const TSoundPeaks> Peaks);

private:
    struct TJob {
        std::atomic<bool> Stop{false};
    };
    std::shared_ptr<TJob> job_;
    std::thread thread_;
};
