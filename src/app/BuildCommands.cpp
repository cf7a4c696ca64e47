#include "app/BuildCommands.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "builder/BuildJob.h"
#include "builder/CompressDlg.h"
#include "builder/Fbwnd.h"
#include "builder/OutputSize.h"
#include "compress/CompressOptions.h"
#include "compress/Compressors.h"
#include "compress/MovieFormats.h"
#include "compress/SaveOptions.h"
#include "controls/Aspedit.h"
#include "framelist/OwnFrames.h"
#include "framelist/PlayOrder.h"
#include "player/MediaPlayer.h"

namespace {

// Marks the window's build as running for the whole command (in Running, the window's
// RunningBuild), so a second command and a close of the window that come through the message
// loop meanwhile know of it.
class TRunningBuild {
public:
    TRunningBuild(TBuildWnd*& Running, TBuildWnd* Build) : running_(Running) {
        running_ = Build;
        BuildWnd = Build;
    }
    ~TRunningBuild() {
        if (BuildWnd == running_) {
            BuildWnd = nullptr;
        }
        running_ = nullptr;
    }
    TRunningBuild(const TRunningBuild&) = delete;
    TRunningBuild& operator=(const TRunningBuild&) = delete;

private:
    TBuildWnd*& running_;
};

// A movie left from an earlier build is stopped and closed. A stop during a loop posts an
// "aborted" notification that sets the state again after it was cleared, so the state alone
// does not prove a movie is open: stopping nothing would raise "No MCI device open" and fail
// this build and every later one.
void StopMovie(TMediaPlayer& player, bool& movieOpen, bool& moviePlaying) {
    if (player.IsOpen()) {
        player.SetWait(true);
        player.SetNotify(false);
        player.Stop();
        player.SetWait(true);
        player.Close();
    }
    movieOpen = false;
    moviePlaying = false;
}

void PlayMovie(TMediaPlayer& Player, const std::string& FileName) {
    Player.SetNotify(false);
    Player.SetFileName(FileName);
    Player.Open();
    Player.SetNotify(true);
    Player.Play();
}

// The compression dialog of a build: shown opens on the document's compressor and settings,
// and what the user confirms becomes the document's.
TSaveOptionsDialog ProjectCompressionDialog(TFrameDocument& Document, TSaveOptionsDialog shown) {
    return [&Document, shown](const TSaveOptionsRequest& Request, AVICOMPRESSOPTIONS& Options) {
        const TProjectCompression c = Document.Compression();
        if (!c.Compressor.empty()) {
            SetCompression(Options, c.Compressor, c.Quality, c.KeyFrameEvery, c.DataRate);
        }
        const bool confirmed = shown(Request, Options);
        if (confirmed) {
            const TCompressor* chosen = FindCompressor(Options.fccHandler);
            Document.SetCompression({chosen != nullptr ? chosen->Code() : std::string(),
                                     static_cast<int32_t>(Options.dwQuality),
                                     static_cast<int32_t>(Options.dwKeyFrameEvery),
                                     static_cast<int32_t>(Options.dwBytesPerSecond / 1024)});
        }
        return confirmed;
    };
}

// The compressor whose pictures a side that follows the aspect is rounded for: the one last
// chosen for a compressed build, else the one the output's kind writes frames with.
const TCompressor* SizeCompressor(TBuildKind kind, const TFrameDocument& document,
                                  const std::string& output) {
    const std::string& code = kind == TBuildKind::Compressed ? document.Compression().Compressor
                                                             : MovieFormatForPath(output).RawCode;
    return code.empty() ? nullptr : FindCompressor(code);
}

std::string OutputOf(const QLineEdit& fileEdit) {
    return QFile::encodeName(fileEdit.text()).toStdString();
}

// What the window's build is given: the document's names and durations as they stand now, in
// the order they play (each frame keeps its hold), the output, the rate and the switch.
TBuildJob WindowBuildJob(const TFrameDocument& Document, const std::string& Output, int32_t FPS,
                         bool ConstantRate, bool Reverse, bool Bounce) {
    std::vector<TProjectFrame> frames;
    for (int i = 0; i < Document.Count(); ++i) {
        frames.push_back({Document.Name(i), Document.Duration(i)});
    }
    TBuildJob job;
    job.OutputFile = Output;
    job.FPS = FPS;
    job.Repeats = RepeatedFrames(frames.size(), Bounce);
    for (TProjectFrame& f : PlayedFrames(std::move(frames), Reverse, Bounce)) {
        job.FileNames.push_back(std::move(f.File));
        job.Durations.push_back(f.Duration);
    }
    job.MovieOptions.ConstantRate = ConstantRate;
    return job;
}

} // namespace

// Step by step inside the progress window; an error leaves at once.
void TAVIListWnd::BuildAndPlay(TBuildWnd& Progress, TBuildKind Kind) {
    if (FPSSpin->Value() == 0) {
        FPSSpin->SetValue(1);
    }
    // A typed negative rate stays in the box, but no stream can run backwards.
    TBuildJob job = WindowBuildJob(Document, OutputOf(*FileEdit), std::max(1, FPSSpin->Value()),
                                   ConstantRateChk->isChecked(), ReverseChk->isChecked(),
                                   BounceChk->isChecked());
    // The soundtrack and its switch as a build from the project takes them.
    job.Sound = SoundTrack();
    job.HoldToSound = HoldToSoundChk->isChecked();
    job.Size = AskedOutputSize(OutputSize, SizeCompressor(Kind, Document, job.OutputFile));
    if (Kind == TBuildKind::Compressed) {
        job.Compression = ProjectCompressionDialog(
            Document, CompressionDialog ? CompressionDialog : TSaveOptionsDialog(ShowCompressDlg));
        Progress.BuildAVICompressed(job);
    } else {
        Progress.BuildAVI(job);
    }

    Progress.DLabel->setText("Loading " + QString::fromLocal8Bit(job.OutputFile.c_str()) + " ... ");
    QCoreApplication::processEvents();

    std::error_code error;
    if (!std::filesystem::is_regular_file(job.OutputFile, error)) {
        return;
    }
    Progress.DLabel->setText(Kind == TBuildKind::Compressed ? QStringLiteral("Done Construction!")
                                                            : QString());
    // A window that is closing has no use for a movie.
    if (AutoPlayChk->Checked() && !CloseAfterBuild) {
        PlayMovie(*MediaPlayer1, job.OutputFile);
    }
}

void TAVIListWnd::RunBuildCommand(TBuildKind Kind) {
    if (RunningBuild != nullptr || Document.Count() == 0) {
        return;
    }
    // Before anything else happens: the playing movie goes on, and nothing is opened.
    RefuseBuildingOverInputs(OutputOf(*FileEdit), Document.Names(), ProjectFile);
    if (MovieOpen || MoviePlaying) {
        StopMovie(*MediaPlayer1, MovieOpen, MoviePlaying);
    }

    std::exception_ptr error;
    {
        auto* build = new TBuildWnd(this);
        TRunningBuild running(RunningBuild, build);
        build->show();
        build->raise();
        try {
            BuildAndPlay(*build, Kind);
        } catch (...) {
            error = std::current_exception();
        }
        build->close();
    }

    if (!CloseAfterBuild) {
        if (error) {
            std::rethrow_exception(error);
        }
        return;
    }
    // The window was closed during the build: the user hears of an error first, then the
    // close that waited goes ahead.
    CloseAfterBuild = false;
    if (error) {
        RunCommand([&] { std::rethrow_exception(error); });
    }
    close();
}

void TAVIListWnd::MovieNotified() {
    TMediaPlayer& player = *MediaPlayer1;
    // An end reported after the movie was closed (a build came first) has nothing to replay.
    if (player.NotifyValue() == nvSuccessful && player.IsOpen()) {
        player.Play();
    }
    MovieOpen = true;
    MoviePlaying = true;
}

bool TAVIListWnd::CloseWaitsForBuild() {
    if (RunningBuild == nullptr) {
        return false;
    }
    RunningBuild->RequestStop();
    CloseAfterBuild = true;
    return true;
}
