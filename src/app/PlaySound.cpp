#include "app/PlaySound.h"

#include <algorithm>

#include "sound/SoundOutput.h"

namespace {
// Samples written per step.
constexpr int Chunk = 4096;
// What the output is given ahead of what it played, in parts of a second: enough to ride over
// a busy window; a stop drops it at once.
constexpr int LeadDivisor = 2;
// The rate tried when the device does not take the sound's own.
constexpr int CommonRate = 48000;
} // namespace

TPlaySound::TPlaySound(TSoundOutput& Output, const TSoundTrack& Track, int Fps)
    : output_(Output), track_(Track), fps_(std::max(Fps, 1)), inner_(Track) {
    // The silence before a sound that starts later is counted here, not read out sample by
    // sample: a start far down the list (or years after the sound's offset) costs nothing.
    inner_.Offset = std::min<int64_t>(Track.Offset, 0);
    sound_ = std::make_unique<TMovieSound>(inner_, fps_);
    rate_ = sound_->Rate();
    channels_ = std::clamp(sound_->Channels(), 1, 2); // what every device takes
}

TPlaySound::~TPlaySound() {
    Stop();
}

bool TPlaySound::Play(int64_t From, int64_t To, bool Round) {
    Stop();
    if (To <= From) {
        return false;
    }
    if (!output_.Start(rate_, channels_)) {
        if (converted_ || rate_ == CommonRate || !output_.Start(CommonRate, channels_)) {
            return false;
        }
        rate_ = CommonRate;
    }
    playing_ = true;
    done_ = false;
    round_ = Round;
    to_ = To;
    periods_ = To - From;
    written_ = 0;
    end_ = SampleAtPosition(periods_, fps_, rate_);
    pending_.clear();
    Seek(SampleAtPosition(From, fps_, rate_));
    Feed();
    return true;
}

void TPlaySound::Stop() {
    if (playing_) {
        output_.Stop();
    }
    playing_ = false;
    pending_.clear();
}

void TPlaySound::NextRound() {
    // The next round starts at position 0 as the last frame's hold ends.
    periods_ += to_;
    end_ = SampleAtPosition(periods_, fps_, rate_);
    Seek(0);
}

void TPlaySound::Feed() {
    if (!playing_ || output_.Failed() || !output_.Running()) {
        return;
    }
    const int64_t lead = rate_ / LeadDivisor;
    for (;;) {
        if (!pending_.empty()) {
            const int count = static_cast<int>(pending_.size() / channels_);
            const int took = output_.Write(pending_.data(), count);
            pending_.erase(pending_.begin(), pending_.begin() + int64_t(took) * channels_);
            if (took < count) {
                return; // no room: the rest goes next time
            }
        }
        if (written_ >= end_) {
            if (!round_) {
                done_ = true;
                return;
            }
            NextRound();
        }
        const int64_t ahead = written_ - output_.Played();
        const int64_t room = std::min<int64_t>(lead - ahead, output_.Room());
        const int count = static_cast<int>(std::min<int64_t>({room, end_ - written_, Chunk}));
        if (count <= 0) {
            return;
        }
        pending_.resize(static_cast<std::size_t>(count) * channels_);
        ReadSound(pending_.data(), count);
        written_ += count;
    }
}

void TPlaySound::Seek(int64_t Sample) {
    const int64_t leading = track_.Offset > 0 ? SampleAtPosition(track_.Offset, fps_, rate_) : 0;
    position_ = Sample - leading;
    Sample = std::max<int64_t>(position_, 0);
    if (sound_ && converted_ && sound_->Given() > Sample) {
        sound_.reset(); // back: opened again, then sought forward
    }
    try {
        if (!sound_) {
            sound_ = std::make_unique<TMovieSound>(inner_, fps_);
            converted_ = false;
        }
        if (!converted_) {
            sound_->Convert(rate_, channels_);
            converted_ = true;
        }
        if (sound_->Given() < Sample && !sound_->Ended()) {
            (void)sound_->Skip(Sample - sound_->Given());
        }
    } catch (const Exception&) {
        // Gone or spoilt since it was added: the play goes on, in silence.
        sound_.reset();
        converted_ = false;
    }
}

void TPlaySound::ReadSound(float* Out, int Count) {
    // Silence until the sound's own first sample, then the sound.
    const int silent = static_cast<int>(std::clamp<int64_t>(-position_, 0, Count));
    std::fill(Out, Out + int64_t(silent) * channels_, 0.0f);
    int got = silent;
    if (silent < Count && sound_ && converted_) {
        try {
            got += sound_->Read(Out + int64_t(silent) * channels_, Count - silent);
        } catch (const Exception&) {
            sound_.reset();
            converted_ = false;
        }
    }
    std::fill(Out + int64_t(got) * channels_, Out + int64_t(Count) * channels_, 0.0f);
    position_ += Count;
}
