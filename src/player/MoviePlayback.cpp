#include "player/MoviePlayback.h"

#include "player/DeviceError.h"
#include "player/MovieFile.h"
#include "player/PlayerClock.h"

#include <algorithm>
#include <new>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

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
    : clock_(Clock), frames_(std::make_unique<TFrames>()) {
    if (frames_->Pending == nullptr || frames_->Due == nullptr) {
        throw std::bad_alloc();
    }
}

TMoviePlayback::~TMoviePlayback() = default;

void TMoviePlayback::Open(const std::string& FileName) {
    Close();
    file_ = std::make_unique<TMovieFile>(FileName);
    timeline_ = TPlaybackTimeline(file_->TimeBaseNum(), file_->TimeBaseDen());
    position_ = file_->StartPosition();
}

void TMoviePlayback::Close() {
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

void TMoviePlayback::Play() {
    if (!file_) {
        throw EMCIDeviceError::NotOpen();
    }
    if (ended_ || Failed()) {
        Rewind();
    }
    timeline_.Start(position_, clock_.Now());
    playing_ = true;
    Update();
}

void TMoviePlayback::Stop() {
    if (playing_) {
        Update();
        playing_ = false;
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
    const int64_t position = timeline_.PositionAt(clock_.Now());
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
    } else if (!hasPending_ && atEnd_ && position >= EndPosition()) {
        Finish();
    }
    return changed;
}

void TMoviePlayback::Finish() {
    playing_ = false;
    ended_ = true;
    position_ = EndPosition();
}

int64_t TMoviePlayback::NextDue() const {
    if (!file_ || !NextFrameKnown()) {
        return clock_.Now();
    }
    return timeline_.TimeOf(hasPending_ ? pendingPosition_ : EndPosition());
}
