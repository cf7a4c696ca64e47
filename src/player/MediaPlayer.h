// The main window's player component (MediaPlayer1). It is never visible itself: it opens a movie
// file, plays it in a movie window of its own (TMovieWnd) at the stream's rate, with its sound on
// a sound output (the pictures following the sound), and reports how a play ended through
// OnNotify. A movie without sound, or a machine without an audio device, plays its pictures alone
// by the clock.
//
// Commands: Open, Play, Stop, Close. Wait and Notify are settings for the next command only;
// after each command both are "not set" again.
//   Notify not set: Play notifies, the other commands do not.
//   Notify on:  Open, Stop and Close notify nvSuccessful once done; Play notifies when the movie
//               has played to its end, or how it was ended otherwise (see below).
//   Notify off: the command does not notify.
//   Wait on:    Play returns only when the movie has played to its end (the GUI thread is busy
//               meanwhile, the window repainting frame by frame). Without it Play returns at once
//               and the movie plays while the event loop runs. Open, Stop and Close always
//               complete before they return.
// Notifications are posted: OnNotify runs later from the event loop on the GUI thread, never
// inside a command, and NotifyValue() tells the result of the command it reports:
//   nvSuccessful  completed; for Play, the movie played to its end;
//   nvSuperseded  another Play that asked for notification came while this Play was playing;
//                 the movie plays on for the new one;
//   nvAborted     Stop, Close, Open, or the user closing the movie window, ended this Play;
//   nvFailure     the file could not be read on while playing; playing has stopped.
// Errors: Play and Stop with no movie open raise EMCIDeviceError "No MCI device open"; Open
// raises EFOpenError or EMCIDeviceError with a text naming the file and the cause, and leaves
// nothing open. Close with nothing open does nothing.
#pragma once

#include "player/MoviePlayback.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

class TMovieWnd;
class TPlayerClock;
class TSoundOutput;

enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

class TMediaPlayer : public QObject {
    Q_OBJECT

public:
    // Clock: where playback reads the time (not owned); nullptr for the system clock. Sound:
    // where a movie's sound plays (not owned); nullptr for the computer's audio device, opened
    // when a movie with sound first plays.
    explicit TMediaPlayer(QObject* Owner = nullptr, TPlayerClock* Clock = nullptr,
                          TSoundOutput* Sound = nullptr);
    ~TMediaPlayer() override;

    // The file that the next Open opens.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& FileName) { fileName_ = FileName; }
    // The settings for the next command (false while not set).
    bool Wait() const { return wait_.value_or(false); }
    void SetWait(bool Wait) { wait_ = Wait; }
    bool Notify() const { return notify_.value_or(false); }
    void SetNotify(bool Notify) { notify_ = Notify; }
    // The result that the notification being delivered reports.
    TMPNotifyValues NotifyValue() const { return notifyValue_; }

    // Opens FileName, closing an open movie first; the movie window is made, still hidden.
    void Open();
    // Shows the movie window and plays from the current position; at the end, from the start.
    void Play();
    // Holds the frame on screen; the window stays.
    void Stop();
    // Stops and closes the movie; its window goes.
    void Close();

    bool IsOpen() const { return playback_.IsOpen(); }
    bool IsPlaying() const { return playback_.IsPlaying(); }
    // Why the last play failed (empty when it did not).
    const std::string& ErrorMessage() const { return playback_.Error(); }
    // The movie window while a movie is open, else nullptr.
    TMovieWnd* MovieWindow() const { return window_.get(); }
    // Positions and image of the open movie.
    const TMoviePlayback& Playback() const { return playback_; }

    // Brings the movie window up to the clock and completes a play that has ended. The player's
    // timer calls it at each frame's time; tests that move a manual clock call it themselves.
    void Poll();

signals:
    // A command that asked for notification has completed; see NotifyValue().
    void OnNotify(TMediaPlayer* Sender);

private:
    struct TCommandSettings {
        bool Wait;
        bool Notify;
    };
    TCommandSettings TakeSettings(bool NotifyByDefault);
    void CloseMovie();
    void PlayToEnd(bool Notify);
    void Settle();
    void Schedule();
    void Complete(TMPNotifyValues Value);
    void Post(TMPNotifyValues Value);
    void MovieWindowClosed();

    TSoundOutput* SoundOutput();

    TSoundOutput* sound_;
    std::unique_ptr<TSoundOutput> device_; // the audio device, when no output was given
    TMoviePlayback playback_;              // after the output: it stops it when it goes
    std::unique_ptr<TMovieWnd> window_;
    QTimer timer_;
    std::string fileName_;
    std::optional<bool> wait_;
    std::optional<bool> notify_;
    TMPNotifyValues notifyValue_ = nvSuccessful;
    bool playNotifies_ = false; // the play in progress reports its end
};
