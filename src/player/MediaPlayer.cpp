#include "player/MediaPlayer.h"

#include "player/DeviceError.h"
#include "player/MovieWnd.h"
#include "player/PlaybackTimeline.h"
#include "player/PlayerClock.h"
#include "sound/QtSoundOutput.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>

TMediaPlayer::TMediaPlayer(QObject* Owner, TPlayerClock* Clock, TSoundOutput* Sound)
    : QObject(Owner), sound_(Sound), playback_(Clock ? *Clock : SystemClock()) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TMediaPlayer::Poll);
}

TMediaPlayer::~TMediaPlayer() = default;

TSoundOutput* TMediaPlayer::SoundOutput() {
    if (sound_ == nullptr) {
        device_ = std::make_unique<TQtSoundOutput>();
        sound_ = device_.get();
    }
    return sound_;
}

TMediaPlayer::TCommandSettings TMediaPlayer::TakeSettings(bool NotifyByDefault) {
    const TCommandSettings settings{wait_.value_or(false), notify_.value_or(NotifyByDefault)};
    wait_.reset();
    notify_.reset();
    return settings;
}

void TMediaPlayer::Open() {
    const TCommandSettings settings = TakeSettings(false);
    CloseMovie();
    playback_.Open(fileName_);
    const QString caption = QFileInfo(QString::fromLocal8Bit(fileName_)).fileName();
    window_ = std::make_unique<TMovieWnd>(playback_.Width(), playback_.Height(), caption);
    window_->SetImage(&playback_.Image());
    connect(window_.get(), &TMovieWnd::Closed, this, &TMediaPlayer::MovieWindowClosed);
    if (settings.Notify) {
        Post(nvSuccessful);
    }
}

void TMediaPlayer::Play() {
    const TCommandSettings settings = TakeSettings(true);
    if (!playback_.IsOpen()) {
        throw EMCIDeviceError::NotOpen();
    }
    Poll(); // a play that has just reached its end completes before this one starts
    if (playback_.HasSound()) {
        playback_.SetSoundOutput(SoundOutput());
    }
    playback_.Play();
    if (settings.Notify) {
        if (playNotifies_) {
            Post(nvSuperseded);
        }
        playNotifies_ = true;
    }
    window_->show();
    window_->update();
    if (settings.Wait) {
        PlayToEnd(settings.Notify);
    } else {
        // Play has shown the first frame; reading ahead waits for the timer.
        Settle();
    }
}

void TMediaPlayer::PlayToEnd(bool Notify) {
    timer_.stop();
    while (playback_.IsPlaying()) {
        if (playback_.NextFrameKnown()) {
            playback_.Clock().SleepUntil(playback_.NextDue());
        }
        if (playback_.Update()) {
            window_->repaint();
        }
    }
    if (playback_.Failed()) {
        // This command reports its failure by raising; an earlier play that asked to be
        // notified hears of it.
        if (Notify) {
            playNotifies_ = false;
        }
        Complete(nvFailure);
        throw EMCIDeviceError(playback_.Error());
    }
    Complete(nvSuccessful);
}

void TMediaPlayer::Stop() {
    const TCommandSettings settings = TakeSettings(false);
    if (!playback_.IsOpen()) {
        throw EMCIDeviceError::NotOpen();
    }
    Poll();
    playback_.Stop();
    Complete(nvAborted);
    if (settings.Notify) {
        Post(nvSuccessful);
    }
}

void TMediaPlayer::Close() {
    const TCommandSettings settings = TakeSettings(false);
    if (!playback_.IsOpen()) {
        return;
    }
    CloseMovie();
    if (settings.Notify) {
        Post(nvSuccessful);
    }
}

void TMediaPlayer::CloseMovie() {
    if (!playback_.IsOpen()) {
        return;
    }
    Poll();
    playback_.Stop();
    Complete(nvAborted);
    window_.reset();
    playback_.Close();
}

void TMediaPlayer::Poll() {
    if (!playback_.IsPlaying()) {
        return;
    }
    if (playback_.Update()) {
        window_->update();
    }
    Settle();
}

void TMediaPlayer::Settle() {
    if (playback_.IsPlaying()) {
        Schedule();
    } else if (playback_.Ended() || playback_.Failed()) {
        Complete(playback_.Failed() ? nvFailure : nvSuccessful);
    }
}

void TMediaPlayer::Schedule() {
    // Until the next frame is read ahead, NextDue is now: the timer fires once the events
    // waiting meanwhile have been handled.
    const int64_t wait =
        std::clamp<int64_t>(SaturatingSubtract(playback_.NextDue(), playback_.Clock().Now()), 0,
                            int64_t{INT_MAX} * 1000);
    // Rounded up to whole milliseconds, so the timer never fires before the frame is due.
    const int64_t milliseconds = (wait + 999) / 1000;
    timer_.start(static_cast<int>(milliseconds));
}

void TMediaPlayer::Complete(TMPNotifyValues Value) {
    timer_.stop();
    if (playNotifies_) {
        playNotifies_ = false;
        Post(Value);
    }
}

void TMediaPlayer::Post(TMPNotifyValues Value) {
    // Queued, as the multimedia system posts its notifications: a handler that calls the player
    // again never runs inside one of its commands.
    QMetaObject::invokeMethod(
        this,
        [this, Value] {
            notifyValue_ = Value;
            emit OnNotify(this);
        },
        Qt::QueuedConnection);
}

void TMediaPlayer::MovieWindowClosed() {
    Poll();
    if (playback_.IsPlaying()) {
        playback_.Stop();
        Complete(nvAborted);
    }
}
