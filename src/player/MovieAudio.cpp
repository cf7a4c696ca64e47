#include "player/MovieAudio.h"

#include "sound/SoundFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TMovieAudio::TMovieAudio(const std::string& FileName, double VideoStart)
    : fileName_(FileName), videoStart_(VideoStart) {
    Reopen();
}

TMovieAudio::~TMovieAudio() = default;

void TMovieAudio::Reopen() {
    file_.reset();
    file_ = std::make_unique<TSoundFile>(fileName_);
    rate_ = file_->Rate();
    channels_ = std::min(file_->Channels(), MostChannels);
    file_->Convert(rate_, channels_, 1.0);
    // Where the first sample falls against the video: a container may start either stream
    // later than the other (an edit list, a stream's own start time).
    const double lead = (file_->StartSeconds() - videoStart_) * rate_;
    lead_ = std::isfinite(lead) ? std::llround(std::clamp(lead, -1e15, 1e15)) : 0;
    sample_ = 0;
    read_ = 0;
    ended_ = false;
    failed_ = false;
}

bool TMovieAudio::Seek(int64_t Sample) {
    try {
        if (Sample < sample_) {
            Reopen();
        }
    } catch (const ESoundError&) {
        ended_ = true;
        failed_ = true;
    }
    sample_ = std::max<int64_t>(Sample, 0);
    return !ended_;
}

int TMovieAudio::Read(float* Out, int Count) {
    int n = 0;
    if (sample_ < lead_) {
        n = static_cast<int>(std::min<int64_t>(lead_ - sample_, Count));
        std::memset(Out, 0, sizeof(float) * static_cast<size_t>(n) * channels_);
    }
    try {
        // A sound that starts before the video, or a Seek forward, passes over what is not
        // heard; the reader seeks over a long stretch and decodes a short one.
        const int64_t wanted = sample_ + n - lead_;
        if (n < Count && !ended_ && wanted > read_) {
            const int64_t skipped = file_->Skip(wanted - read_);
            ended_ = read_ + skipped < wanted;
            read_ += skipped;
        }
        if (n < Count && !ended_) {
            const int got = file_->Read(Out + static_cast<size_t>(n) * channels_, Count - n);
            ended_ = got < Count - n;
            read_ += got;
            n += got;
        }
    } catch (const ESoundError&) {
        ended_ = true;
        failed_ = true;
    }
    sample_ += n;
    return n;
}
