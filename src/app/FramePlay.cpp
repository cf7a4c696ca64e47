#include "app/FramePlay.h"

#include <QString>
#include <algorithm>
#include <climits>

#include "app/FrameFiles.h"
#include "player/PlayerClock.h"

namespace {
// Enough to ride over one slow file without holding many large frames in memory.
constexpr int ReadAheadDepth = 4;
} // namespace

TFramePlay::TFramePlay(QObject* Owner, TPlayerClock* Clock)
    : QObject(Owner), clock_(Clock ? *Clock : SystemClock()) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TFramePlay::Poll);
    reader_ = std::make_unique<TFrameReadAhead>(
        ReadAheadDepth,
        [this] {
            // From the worker: the GUI thread looks at the new frame when it gets to it.
            QMetaObject::invokeMethod(this, &TFramePlay::Poll, Qt::QueuedConnection);
        },
        &ReadViewFrame);
}

TFramePlay::~TFramePlay() {
    reader_.reset(); // the worker ends before anything it calls goes
}

void TFramePlay::Start(std::vector<std::string> Names, std::vector<std::int32_t> Durations, int Fps,
                       int First, int BoxWidth, int BoxHeight, bool Fit) {
    Stop();
    if (Names.empty() || Durations.size() < Names.size()) {
        return;
    }
    Durations.resize(Names.size());
    schedule_.emplace(std::move(Durations), Fps, First, clock_.Now());
    step_ = -1;
    reader_->Start(std::move(Names), First, BoxWidth, BoxHeight, Fit);
    Poll();
}

void TFramePlay::Stop() {
    if (!schedule_) {
        return;
    }
    timer_.stop();
    reader_->Stop();
    schedule_.reset();
    shown_.SetSize(0, 0);
    shownFrame_ = -1;
    step_ = -1;
    emit Stopped();
}

void TFramePlay::Poll() {
    if (!schedule_) {
        return;
    }
    const std::int64_t step = schedule_->StepAt(clock_.Now());
    if (step > step_) {
        if (std::optional<TFrameReadAhead::TFrame> frame = reader_->Take(step)) {
            step_ = step;
            if (frame->Error.empty()) {
                // Swapped in whole: the area never sees a frame being drawn.
                shown_ = std::move(frame->Image);
                shownFrame_ = schedule_->FrameOf(step);
                emit Changed();
            } else {
                emit Skipped(QString::fromStdString(frame->Error));
            }
        }
    }
    Schedule();
}

void TFramePlay::Schedule() {
    const std::int64_t wait = schedule_->TimeOf(schedule_->StepAt(clock_.Now()) + 1) - clock_.Now();
    // Rounded up to whole milliseconds, so the timer never fires before the frame is due.
    timer_.start(static_cast<int>(std::clamp<std::int64_t>((wait + 999) / 1000, 0, INT_MAX)));
}
