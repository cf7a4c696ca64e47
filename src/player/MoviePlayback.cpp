#include "player/MoviePlayback.h"

#include "player/DeviceError.h"
#include "player/MovieAudio.h"
#include "player/MovieFile.h"
#include "player/PlayerClock.h"
#include "player/SoundClock.h"
#include "sound/SoundFile.h"
#include "sound/SoundOutput.h"

#include <algorithm>
#include <new>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

namespace {

// Samples read from the movie's sound at a time.
constexpr int SoundBlock = 4096;

} // namespace

struct TMoviePlayback::TFrames {
    AVFrame* Pending = av_frame_alloc();
    AVFrame* Due = av_frame_alloc();
    ~TFrames() {
        av_frame_free(&Pending);
        av_frame_free(&Due);
    }
    void Clear() {
        av_frame_unref(Pending);
        av_frame_unref(Due);
    }
};

TMoviePlayback::TMoviePlayback(TPlayerClock& Clock)
    : clock_(std::make_unique<TSoundClock>(Clock)), frames_(std::make_unique<TFrames>()) {
    if (frames_->Pending == nullptr || frames_->Due == nullptr) {
        throw std::bad_alloc();
    }
}

TMoviePlayback::~TMoviePlayback() {
    StopSound();
}

void TMoviePlayback::Open(const std::string& FileName) {
    Close();
    file_ = std::make_unique<TMovieFile>(FileName);
    timeline_ = TPlaybackTimeline(file_->TimeBaseNum(), file_->TimeBaseDen());
    position_ = file_->StartPosition();
    try {
        audio_ = std::make_unique<TMovieAudio>(FileName, file_->StartSeconds());
    } catch (const ESoundError&) {
        // No sound, or none that reads: the pictures play as they are.
    }
}

void TMoviePlayback::Close() {
    StopSound();
    audio_.reset();
    file_.reset();
    frames_->Clear();
    hasPending_ = false;
    atEnd_ = false;
    image_ = TRgbImage();
    position_ = 0;
    framePosition_ = -1;
    lastFramePosition_ = -1;
    playing_ = false;
    ended_ = false;
    error_.clear();
}

int TMoviePlayback::Width() const {
    return file_ ? file_->Width() : 0;
}

int TMoviePlayback::Height() const {
    return file_ ? file_->Height() : 0;
}

void TMoviePlayback::SetSoundOutput(TSoundOutput* Output) {
    if (Output != output_) {
        StopSound();
        output_ = Output;
    }
}

TPlayerClock& TMoviePlayback::Clock() {
    return *clock_;
}

bool TMoviePlayback::FollowsSound() const {
    return clock_->Following();
}

void TMoviePlayback::Play() {
    if (!file_) {
        throw EMCIDeviceError::NotOpen();
    }
    if (ended_ || Failed()) {
        Rewind();
    }
    StartSound(); // the clock goes on from where it stands, so the timeline starts with the sound
    timeline_.Start(position_, clock_->Now());
    playing_ = true;
    Update();
}

void TMoviePlayback::Stop() {
    if (playing_) {
        Update();
        playing_ = false;
    }
    StopSound();
}

void TMoviePlayback::StartSound() {
    StopSound();
    if (!audio_ || output_ == nullptr) {
        return;
    }
    // The sample heard with the position on screen, counted from the video's first position.
    const int64_t periods = SaturatingSubtract(position_, file_->StartPosition());
    const int64_t sample = av_rescale_rnd(std::max<int64_t>(periods, 0),
                                          int64_t{file_->TimeBaseNum()} * audio_->Rate(),
                                          file_->TimeBaseDen(), AV_ROUND_NEAR_INF);
    if (sample < 0 || !audio_->Seek(sample)) {
        return; // past what the clock counts, or past the sound's end
    }
    sound_.resize(static_cast<size_t>(SoundBlock) * audio_->Channels());
    sound_.resize(static_cast<size_t>(audio_->Read(sound_.data(), SoundBlock)) *
                  audio_->Channels());
    soundTaken_ = 0;
    soundWritten_ = 0;
    // Nothing left to hear from here, or no device to hear it on: the pictures keep the clock.
    if (sound_.empty() || !output_->Start(audio_->Rate(), audio_->Channels())) {
        return;
    }
    outputStarted_ = true;
    feeding_ = true;
    clock_->Follow(output_, audio_->Rate());
    FeedSound();
}

void TMoviePlayback::FeedSound() {
    if (!feeding_) {
        return;
    }
    (void)clock_->Now(); // reading the time is how the clock notices a device that went
    if (!clock_->Following()) {
        // The clock gave the output up (failed, stopped or standing still): so does the sound.
        StopSound();
        return;
    }
    const int channels = audio_->Channels();
    for (;;) {
        const int waiting = static_cast<int>(sound_.size() / channels - soundTaken_);
        if (waiting == 0) {
            if (audio_->Ended()) {
                break;
            }
            sound_.resize(static_cast<size_t>(SoundBlock) * channels);
            sound_.resize(static_cast<size_t>(audio_->Read(sound_.data(), SoundBlock)) * channels);
            soundTaken_ = 0;
            continue;
        }
        const int took = output_->Write(sound_.data() + soundTaken_ * channels, waiting);
        soundTaken_ += static_cast<size_t>(std::max(took, 0));
        soundWritten_ += std::max(took, 0);
        if (took < waiting) {
            break; // the output is full
        }
    }
    // Once all of it is heard the sound has ended, and the pictures go on by the clock from
    // there (a device that never counts the last samples is left when it stands still).
    if (audio_->Ended() && soundTaken_ * channels == sound_.size() &&
        output_->Played() >= soundWritten_) {
        clock_->Follow(nullptr, 1);
        feeding_ = false;
    }
}

void TMoviePlayback::StopSound() {
    feeding_ = false;
    if (outputStarted_) {
        outputStarted_ = false;
        clock_->Follow(nullptr, 1); // the time stays where the sound left it
        output_->Stop();
    }
}

void TMoviePlayback::Rewind() {
    frames_->Clear();
    hasPending_ = false;
    atEnd_ = false;
    try {
        file_->Rewind();
    } catch (const EMCIDeviceError&) {
        // A file without an index may refuse to seek; opened again, it starts over. When that
        // fails too, the error stands and the old file stays open.
        auto reopened = std::make_unique<TMovieFile>(file_->FileName());
        file_ = std::move(reopened);
        timeline_ = TPlaybackTimeline(file_->TimeBaseNum(), file_->TimeBaseDen());
    }
    error_.clear();
    ended_ = false;
    position_ = file_->StartPosition();
    // Black until the first frame is due: a movie may begin with empty samples.
    image_.Pixels.clear();
    image_.Width = 0;
    image_.Height = 0;
    framePosition_ = -1;
    lastFramePosition_ = -1;
}

bool TMoviePlayback::FillPending() {
    if (hasPending_) {
        return true;
    }
    if (atEnd_) {
        return false;
    }
    int64_t position = 0;
    if (!file_->ReadFrame(frames_->Pending, position)) {
        atEnd_ = true;
        return false;
    }
    hasPending_ = true;
    pendingPosition_ = position;
    lastFramePosition_ = std::max(lastFramePosition_, position);
    return true;
}

int64_t TMoviePlayback::EndPosition() const {
    // A header that declares too short a stream does not cut off frames the file holds.
    return std::max(file_->EndPosition(), SaturatingAdd(lastFramePosition_, 1));
}

bool TMoviePlayback::Update() {
    if (!playing_) {
        return false;
    }
    FeedSound();
    const int64_t position = timeline_.PositionAt(clock_->Now());
    bool changed = false;
    try {
        // Only the newest due frame is converted; frames passed over on a late update still
        // go through the decoder, which later frames may depend on. A frame due exactly now
        // cannot be followed by another due frame, so reading ahead waits for the next update
        // and the decoding and conversion of one frame never both fall into one update.
        bool due = false;
        int64_t duePosition = -1;
        while (!(due && duePosition == position) && FillPending() && pendingPosition_ <= position) {
            std::swap(frames_->Pending, frames_->Due);
            av_frame_unref(frames_->Pending);
            hasPending_ = false;
            duePosition = pendingPosition_;
            due = true;
        }
        if (due && converter_.Convert(*frames_->Due, image_)) {
            framePosition_ = duePosition;
            changed = true;
        }
    } catch (const EMCIDeviceError& failure) {
        error_ = failure.Message();
    } catch (const std::bad_alloc&) {
        error_ = Format("Cannot play %s: out of memory", file_->FileName().c_str());
    }
    av_frame_unref(frames_->Due);
    position_ = position;
    if (Failed()) {
        playing_ = false;
        StopSound();
    } else if (!hasPending_ && atEnd_ && position >= EndPosition()) {
        Finish();
    }
    return changed;
}

void TMoviePlayback::Finish() {
    StopSound();
    playing_ = false;
    ended_ = true;
    position_ = EndPosition();
}

int64_t TMoviePlayback::NextDue() const {
    const int64_t now = clock_->Now();
    if (!file_ || !NextFrameKnown()) {
        return now;
    }
    const int64_t due = timeline_.TimeOf(hasPending_ ? pendingPosition_ : EndPosition());
    return feeding_ ? std::min(due, SaturatingAdd(now, SoundFeedPeriod)) : due;
}
