// TFramePlay: plays the frame list in the display area without building anything. Each frame
// stays for its flip duration at the frame rate, from the chosen entry to the end and round
// again from the first; frames are read ahead on worker threads at the size they are shown,
// and only a frame read whole is ever shown. The play keeps to the clock: a frame not read by
// its time is passed over for the one then due, so a round lasts what its durations say. Time
// comes from a player clock, so tests move it themselves. With a soundtrack, the sound under
// the frames plays through a sound output and the frames follow the samples it has played;
// each round's sound ends with its last frame and starts again with the first.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/FrameReadAhead.h"
#include "display/Surface.h"
#include "framelist/PlaySchedule.h"
#include "sound/MovieSound.h"

class TPlayerClock;
class TPlaySound;
class TSoundClock;
class TSoundOutput;

class TFramePlay : public QObject {
    Q_OBJECT

public:
    // Clock: not owned; nullptr for the system clock. Reader: how a frame file is drawn (on a
    // worker); empty for the window's own ReadViewFrame.
    explicit TFramePlay(QObject* Owner = nullptr, TPlayerClock* Clock = nullptr,
                        TFrameReadAhead::TReader Reader = {});
    ~TFramePlay() override;

    // Plays Names with their Durations (one each) at Fps from entry First on; every frame is
    // drawn into a box of BoxWidth x BoxHeight pixels, scaled down to fit it when Fit is set.
    // Sound (when used, and there is a sound output) is heard under the frames.
    void Start(std::vector<std::string> Names, std::vector<std::int32_t> Durations, int Fps,
               int First, int BoxWidth, int BoxHeight, bool Fit, const TSoundTrack& Sound = {});
    // Ends the play; the display area goes back to the preview.
    void Stop();
    bool Playing() const { return schedule_.has_value(); }
    // Where the sound of a play goes (not owned; nullptr: plays are silent).
    void UseSoundOutput(TSoundOutput* Output) { output_ = Output; }
    // The frames follow a sound being heard.
    bool Sounding() const;

    // The frame on screen: nullptr while none has been read yet (or not playing).
    const TSurface* Shown() const { return shownFrame_ >= 0 ? &shown_ : nullptr; }
    // The list index of the frame on screen, -1 when none.
    int ShownFrame() const { return shownFrame_; }

    // Brings the screen up to the clock. The play's timer calls it at each frame's time and the
    // reader when a frame arrives; tests that move a manual clock call it themselves.
    void Poll();

signals:
    // The frame on screen changed: the display area is to be repainted.
    void Changed();
    // A frame could not be read: it shows as a marked empty frame for its duration, and the
    // play goes on. Reason names the file and the cause.
    void Skipped(const QString& Reason);
    // The play ended (Stop).
    void Stopped();
    // The play goes on without its sound: no device to play it on, or the file cannot be read.
    void SoundLost(const QString& Reason);

private:
    void Schedule();
    // The sound starts with the first frame shown (the clock from then on is its own).
    void StartSound();
    // The time of the play: the sound's while it plays, else the clock the play was given.
    TPlayerClock& Clock();

    TPlayerClock& clock_;
    TSoundOutput* output_ = nullptr;
    std::unique_ptr<TPlaySound> sound_; // the play's sound, nullptr without one
    std::unique_ptr<TSoundClock> soundClock_;
    std::int64_t soundFrom_ = 0; // the position the play starts at
    std::int64_t soundTo_ = 0;   // the list's end
    QTimer feed_;                // keeps the output fed through long holds
    std::unique_ptr<TFrameReadAhead> reader_;
    std::optional<TPlaySchedule> schedule_;
    std::int64_t step_ = -1; // the step on screen
    TSurface shown_;
    int shownFrame_ = -1;
    QTimer timer_;
};
