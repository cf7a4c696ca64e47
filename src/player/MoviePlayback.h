// Playback of one movie against a clock, without widgets: which frame is on screen at each
// moment, the image before an empty sample held over it, the end of the movie and a failure
// while playing. The player component drives it; tests and benchmarks drive it directly.
//
// A movie with sound plays it on the sound output it is given, from the position it plays from,
// and its pictures then follow the samples the output has played (TSoundClock), so they do not
// drift from what is heard. Without sound, without an output, or where the output cannot start,
// stops playing or stands still, the pictures keep to the clock given instead.
#pragma once

#include "player/FrameConverter.h"
#include "player/PlaybackTimeline.h"

#include <memory>
#include <string>
#include <vector>

class TMovieAudio;
class TMovieFile;
class TPlayerClock;
class TSoundClock;
class TSoundOutput;

class TMoviePlayback {
public:
    // The longest wait between two writes to the sound output while the sound plays (its
    // queue holds a quarter of a second), in microseconds.
    static constexpr int64_t SoundFeedPeriod = 80000;

    // Clock is not owned and must outlive the playback.
    explicit TMoviePlayback(TPlayerClock& Clock);
    ~TMoviePlayback();
    TMoviePlayback(const TMoviePlayback&) = delete;
    TMoviePlayback& operator=(const TMoviePlayback&) = delete;

    // Opens FileName in place of the open movie, stopped at its start with no image yet. Throws
    // EFOpenError or EMCIDeviceError (see TMovieFile); nothing is open after a failure.
    void Open(const std::string& FileName);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    // The frame size the open movie declares.
    int Width() const;
    int Height() const;
    // Whether the open movie has a sound that can be read.
    bool HasSound() const { return audio_ != nullptr; }
    // Where the sound plays from the next Play on (not owned; nullptr: nowhere, the default). It
    // must outlive the playback, or be replaced before it goes.
    void SetSoundOutput(TSoundOutput* Output);
    // The clock the pictures follow: the sound's while it plays, else the one given (from where
    // the sound left it). NextDue and the times of a play are read on it.
    TPlayerClock& Clock();
    // Whether the pictures follow the sound now.
    bool FollowsSound() const;

    // Plays from the current position, or from the start when the movie has ended or failed;
    // the sound starts with it, from the start of the position on screen. Throws
    // EMCIDeviceError when nothing is open or the movie cannot go back to its start.
    void Play();
    // Holds the position now on screen and stops the sound (as the end, a failure and Close do).
    void Stop();
    bool IsPlaying() const { return playing_; }
    // The last position has been on screen for its full period; playing has stopped.
    bool Ended() const { return ended_; }
    // The file could not be read further; playing has stopped and Error() says why.
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    // Writes the sound the output has room for, then brings the image up to the clock: reads
    // every frame due by now and converts the last of them; or, when that is done, decodes the
    // frame after it, to learn when it is due. Returns true when the image changed. Does
    // nothing unless playing.
    bool Update();
    // Whether the next frame (or the end) has been read ahead; until it is, call Update again
    // at once: one update shows a frame, the next one reads ahead.
    bool NextFrameKnown() const { return hasPending_ || atEnd_; }
    // The time on Clock() of the next change on screen (a frame or the end), or of the next
    // write to the sound output when that comes first; now while the next frame is not known
    // yet. Meaningful while playing.
    int64_t NextDue() const;

    // The stream position on screen, and the position of the frame whose image is shown
    // (-1 while no frame has been reached: the screen is black).
    int64_t Position() const { return position_; }
    int64_t FramePosition() const { return framePosition_; }
    const TRgbImage& Image() const { return image_; }

private:
    bool FillPending();
    int64_t EndPosition() const;
    void Rewind();
    void Finish();
    void StartSound();
    void FeedSound();
    void StopSound();

    std::unique_ptr<TSoundClock> clock_;
    std::unique_ptr<TMovieFile> file_;
    std::unique_ptr<TMovieAudio> audio_;
    TSoundOutput* output_ = nullptr;
    bool outputStarted_ = false; // the output runs this play's sound
    bool feeding_ = false;       // and is written to until the sound ends
    std::vector<float> sound_;   // read from the movie, not yet taken by the output
    size_t soundTaken_ = 0;      // samples of sound_ the output took
    int64_t soundWritten_ = 0;   // samples the output took since it started
    TFrameConverter converter_;
    TPlaybackTimeline timeline_{1, 1};
    // The decoded frame read ahead (not yet due), and the due frame waiting for conversion.
    struct TFrames;
    std::unique_ptr<TFrames> frames_;
    int64_t pendingPosition_ = 0;
    bool hasPending_ = false;
    bool atEnd_ = false; // no frames after the pending one
    TRgbImage image_;
    int64_t position_ = 0;
    int64_t framePosition_ = -1;
    int64_t lastFramePosition_ = -1;
    bool playing_ = false;
    bool ended_ = false;
    std::string error_;
};
