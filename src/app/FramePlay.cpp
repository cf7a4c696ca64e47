#include "app/FramePlay.h"

#include <QString>
#include <algorithm>
#include <climits>

#include "app/FrameFiles.h"
#include "app/PlaySound.h"
#include "common/Cores.h"
#include "player/PlayerClock.h"
#include "player/SoundClock.h"
#include "sound/SoundOutput.h"

namespace {
// Readers at once: two at least, so that one slow file does not hold up the next; more only
// where there are cores to spare beside the window's own thread.
int ReadThreads() {
    return std::clamp(UsableCores() - 1, 2, 4);
}

// How often the sound output is topped up: well inside the half second it is given ahead.
constexpr int FeedMilliseconds = 40;
} // namespace

TFramePlay::TFramePlay(QObject* Owner, TPlayerClock* Clock, TFrameReadAhead::TReader Reader)
    : QObject(Owner), clock_(Clock ? *Clock : SystemClock()) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer); // a coarse timer may come 5 % of a frame late
    connect(&timer_, &QTimer::timeout, this, &TFramePlay::Poll);
    feed_.setInterval(FeedMilliseconds);
    connect(&feed_, &QTimer::timeout, this, [this] {
        if (sound_) {
            sound_->Feed();
        }
    });
    const int threads = ReadThreads();
    reader_ = std::make_unique<TFrameReadAhead>(
        // Each reader one frame, and two more ready to ride over a slow file, without holding
        // many frames in memory.
        threads + 2,
        [this] {
            // From the worker: the GUI thread looks at the new frame when it gets to it.
            QMetaObject::invokeMethod(this, &TFramePlay::Poll, Qt::QueuedConnection);
        },
        Reader ? std::move(Reader) : TFrameReadAhead::TReader(&ReadViewFrame), threads);
}

TFramePlay::~TFramePlay() {
    reader_.reset(); // the worker ends before anything it calls goes
    sound_.reset();
}

bool TFramePlay::Sounding() const {
    return sound_ != nullptr && soundClock_ != nullptr && soundClock_->Following();
}

TPlayerClock& TFramePlay::Clock() {
    return soundClock_ ? *soundClock_ : clock_;
}

void TFramePlay::Start(std::vector<std::string> Names, std::vector<std::int32_t> Durations, int Fps,
                       int First, int BoxWidth, int BoxHeight, bool Fit, const TSoundTrack& Sound) {
    Stop();
    if (Names.empty() || Durations.size() < Names.size()) {
        return;
    }
    Durations.resize(Names.size());
    First = std::clamp(First, 0, static_cast<int>(Names.size()) - 1);
    if (Sound.Used() && output_ != nullptr) {
        soundFrom_ = 0;
        for (int i = 0; i < First; ++i) {
            soundFrom_ += PlayedPeriods(Durations[static_cast<std::size_t>(i)]);
        }
        soundTo_ = TotalPeriods(Durations);
        try {
            sound_ = std::make_unique<TPlaySound>(*output_, Sound, Fps);
        } catch (const Exception& e) {
            emit SoundLost(QString::fromStdString(e.Message()));
        }
    }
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
    feed_.stop();
    sound_.reset(); // the sound ends with the frames
    soundClock_.reset();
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
    // The play begins when its first frame is there, so that the time it took to read is not
    // taken from the frames after it.
    const bool first = step_ < 0;
    if (sound_) {
        sound_->Feed(); // fed before its clock is read, so it never stands for want of samples
    }
    const std::int64_t due = first ? 0 : schedule_->StepAt(Clock().Now());
    if (due > step_) {
        // The frame due, or when it is not read yet the latest before it that is: frames come
        // in order, and none that is due waits for one that is late.
        if (std::optional<TFrameReadAhead::TFrame> frame = reader_->Take(due)) {
            if (first) {
                StartSound();
                schedule_->Restart(Clock().Now());
            }
            step_ = frame->Step;
            // Swapped in whole: the area never sees a frame being drawn.
            shown_ = std::move(frame->Image);
            shownFrame_ = schedule_->FrameOf(step_);
            if (!frame->Error.empty()) {
                emit Skipped(QString::fromStdString(frame->Error));
            }
            emit Changed();
        }
    }
    if (step_ >= 0) {
        Schedule(); // until the first frame comes, its ready call is what wakes the play
    }
}

void TFramePlay::StartSound() {
    if (!sound_) {
        return;
    }
    if (!sound_->Play(soundFrom_, soundTo_, true)) {
        sound_.reset();
        emit SoundLost(QStringLiteral("No sound device: the frames play without sound"));
        return;
    }
    soundClock_ = std::make_unique<TSoundClock>(clock_);
    soundClock_->Follow(output_, sound_->Rate());
    feed_.start();
}

void TFramePlay::Schedule() {
    const std::int64_t now = Clock().Now();
    const std::int64_t wait = schedule_->TimeOf(schedule_->StepAt(now) + 1) - now;
    // Rounded up to whole milliseconds, so the timer never fires before the frame is due.
    timer_.start(static_cast<int>(std::clamp<std::int64_t>((wait + 999) / 1000, 0, INT_MAX)));
}
