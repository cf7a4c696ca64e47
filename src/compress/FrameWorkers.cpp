/*
 * Wraps each frame in a TJob that owns its input reference and its results, and passes it through
 * the ordered workers. Send clones the frame into a job, a worker fills in out and error, and
 * Receive hands the results over or returns the error.
 */
#include "compress/FrameWorkers.h"

#include <utility>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

TFrameWorkers::TJob::TJob(TJob&& other) noexcept
    : frame(std::exchange(other.frame, nullptr)), out(std::move(other.out)), error(other.error) {
    // Emptied so that other's destructor can't free frames this job now owns.
    other.out.clear();
}

TFrameWorkers::TJob& TFrameWorkers::TJob::operator=(TJob&& other) noexcept {
    if (this != &other) {
        // The vector holds plain pointers, so overwriting it would leak the frames it had.
        Free();
        frame = std::exchange(other.frame, nullptr);
        out = std::move(other.out);
        other.out.clear();
        error = other.error;
    }
    return *this;
}

TFrameWorkers::TJob::~TJob() {
    Free();
}

void TFrameWorkers::TJob::Free() {
    av_frame_free(&frame);
    for (AVFrame*& f : out) {
        av_frame_free(&f);
    }
    out.clear();
}

TFrameWorkers::TFrameWorkers(int workers, TMakeWork make)
    : workers_(workers, [make = std::move(make)] {
          return [work = make()](TJob& job) {
              const int r = work(job.frame, job.out);
              // Positive results count as success and become 0.
              job.error = r < 0 ? r : 0;
              av_frame_free(&job.frame); // the worker's reference, done with
          };
      }) {}

int TFrameWorkers::Send(AVFrame* frame) {
    // A worker takes a reference of its own, and so does the calling thread without workers:
    // the caller's frame stays as it was.
    TJob job;
    job.frame = av_frame_clone(frame);
    if (job.frame == nullptr) {
        return AVERROR(ENOMEM);
    }
    workers_.Send(std::move(job));
    return 0;
}

int TFrameWorkers::Receive(std::vector<AVFrame*>& out, bool wait) {
    TJob job;
    switch (workers_.Receive(job, wait)) {
    case TOrderedTake::None:
        return AVERROR_EOF;
    case TOrderedTake::Busy:
        return AVERROR(EAGAIN);
    case TOrderedTake::Taken:
        break;
    }
    if (job.error == 0) {
        out.insert(out.end(), job.out.begin(), job.out.end());
        // The caller owns these frames now; after an error they stay in the job, whose destructor
        // frees them.
        job.out.clear();
    }
    return job.error;
}
