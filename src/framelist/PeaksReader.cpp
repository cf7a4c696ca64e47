#include "framelist/PeaksReader.h"

TPeaksReader::~TPeaksReader() {
    Stop();
}

void TPeaksReader::Stop() {
    if (job_ != nullptr) {
        job_->Stop = true;
        job_.reset();
    }
    // The read checks its flag between short pieces, so this wait is brief. It also keeps the
    // thread from posting to a reader that is gone.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TPeaksReader::Start(const std::string& FileName) {
    Stop();
    if (FileName.empty()) {
        return;
    }
    auto job = std::make_shared<TJob>();
    job_ = job;
    thread_ = std::thread([this, job, FileName] {
        std::shared_ptr<const TSoundPeaks> peaks;
        try {
            peaks = std::make_shared<const TSoundPeaks>(TSoundPeaks::Read(FileName, &job->Stop));
        } catch (...) {
            // A sound that cannot be read, or is too large to hold: drawn as none.
        }
        if (job->Stop) {
            return;
        }
        // Queued to this reader's thread, which Stop keeps alive until this thread ends.
        QMetaObject::invokeMethod(
            this,
            [this, job, peaks] {
                if (job == job_) {
                    job_.reset();
                    emit Read(peaks);
                }
            },
            Qt::QueuedConnection);
    });
}
