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
#include "compress/CompressOptions.h"
#include "compress/Compressors.h"
#include "compress/SaveOptions.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"
#include "framelist/OwnFrames.h"
#include "player/MediaPlayer.h"

namespace {

// Marks Wnd's build as running for the whole command, so a second command and a close of the
// window that come through the message loop meanwhile know of it.
class TRunningBuild {
public:
    TRunningBuild(TAVIListWnd& Wnd, TBuildWnd* Build) : wnd_(Wnd) {
        wnd_.RunningBuild = Build;
        BuildWnd = Build;
    }
    ~TRunningBuild() {
        if (BuildWnd == wnd_.RunningBuild) {
            BuildWnd = nullptr;
        }
        wnd_.RunningBuild = nullptr;
    }
    TRunningBuild(const TRunningBuild&) = delete;
    TRunningBuild& operator=(const TRunningBuild&) = delete;

private:
    TAVIListWnd& wnd_;
};

// A movie left from an earlier build is stopped and closed. A stop during a loop posts an
// "aborted" notification that sets the state again after it was cleared, so the state alone
// does not prove a movie is open: stopping nothing would raise "No MCI device open" and fail
// this build and every later one.
void StopMovie(TAVIListWnd& Wnd) {
    TMediaPlayer& player = *Wnd.MediaPlayer1;
    if (player.IsOpen()) {
        player.SetWait(true);
        player.SetNotify(false);
        player.Stop();
        player.SetWait(true);
        player.Close();
    }
    Wnd.MovieOpen = false;
    Wnd.MoviePlaying = false;
}

void PlayMovie(TMediaPlayer& Player, const std::string& FileName) {
    Player.SetNotify(false);
    Player.SetFileName(FileName);
    Player.Open();
    Player.SetNotify(true);
    Player.Play();
}

// The compression dialog of a build: it opens on the project's compressor and settings, and
// what the user confirms becomes the project's.
TSaveOptionsDialog ProjectCompressionDialog(TAVIListWnd& Wnd) {
    TSaveOptionsDialog shown = Wnd.CompressionDialog ? Wnd.CompressionDialog : ShowCompressDlg;
    return [&Wnd, shown](const TSaveOptionsRequest& Request, AVICOMPRESSOPTIONS& Options) {
        const TProjectCompression& c = Wnd.Compression;
        if (!c.Compressor.empty()) {
            SetCompression(Options, c.Compressor, c.Quality, c.KeyFrameEvery, c.DataRate);
        }
        const bool confirmed = shown(Request, Options);
        if (confirmed) {
            const TCompressor* chosen = FindCompressor(Options.fccHandler);
            Wnd.Compression = {chosen != nullptr ? chosen->Code() : std::string(),
                               static_cast<int32_t>(Options.dwQuality),
                               static_cast<int32_t>(Options.dwKeyFrameEvery),
                               static_cast<int32_t>(Options.dwBytesPerSecond / 1024)};
        }
        return confirmed;
    };
}

std::string OutputOf(const TAVIListWnd& Wnd) {
    return QFile::encodeName(Wnd.FileEdit->text()).toStdString();
}

// What the window's build is given: the list, its durations, the rate and the switches as they
// stand now.
TBuildJob BuildJobOf(TAVIListWnd& Wnd, TBuildKind Kind) {
    TBuildJob job;
    job.OutputFile = OutputOf(Wnd);
    if (Wnd.FPSSpin->Value() == 0) {
        Wnd.FPSSpin->SetValue(1);
    }
    // A typed negative rate stays in the box, but no stream can run backwards.
    job.FPS = std::max(1, Wnd.FPSSpin->Value());
    for (int i = 0; i < Wnd.Listbox1->Count(); ++i) {
        job.FileNames.push_back(Wnd.Listbox1->Item(i));
        job.Durations.push_back(Wnd.FlipDurations.GetItem(i));
    }
    job.MovieOptions.ConstantRate = Wnd.ConstantRateChk->isChecked();
    if (Kind == TBuildKind::Compressed) {
        job.Compression = ProjectCompressionDialog(Wnd);
    }
    return job;
}

// Step by step inside the progress window; an error leaves at once.
void BuildAndPlay(TAVIListWnd& Wnd, TBuildWnd& Progress, TBuildKind Kind) {
    const TBuildJob job = BuildJobOf(Wnd, Kind);
    if (Kind == TBuildKind::Compressed) {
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
    if (Wnd.AutoPlayChk->Checked() && !Wnd.CloseAfterBuild) {
        PlayMovie(*Wnd.MediaPlayer1, job.OutputFile);
    }
}

} // namespace

void RunBuildCommand(TAVIListWnd& Wnd, TBuildKind Kind) {
    if (Wnd.RunningBuild != nullptr || Wnd.Listbox1->Count() == 0) {
        return;
    }
    // Before anything else happens: the playing movie goes on, and nothing is opened.
    RefuseBuildingOverInputs(OutputOf(Wnd), *Wnd.Listbox1, Wnd.ProjectFile);
    if (Wnd.MovieOpen || Wnd.MoviePlaying) {
        StopMovie(Wnd);
    }

    std::exception_ptr error;
    {
        auto* build = new TBuildWnd(&Wnd);
        TRunningBuild running(Wnd, build);
        build->show();
        build->raise();
        try {
            BuildAndPlay(Wnd, *build, Kind);
        } catch (...) {
            error = std::current_exception();
        }
        build->close();
    }

    if (!Wnd.CloseAfterBuild) {
        if (error) {
            std::rethrow_exception(error);
        }
        return;
    }
    // The window was closed during the build: the user hears of an error first, then the
    // close that waited goes ahead.
    Wnd.CloseAfterBuild = false;
    if (error) {
        RunCommand([&] { std::rethrow_exception(error); });
    }
    Wnd.close();
}

void MovieNotified(TAVIListWnd& Wnd) {
    TMediaPlayer& player = *Wnd.MediaPlayer1;
    // An end reported after the movie was closed (a build came first) has nothing to replay.
    if (player.NotifyValue() == nvSuccessful && player.IsOpen()) {
        player.Play();
    }
    Wnd.MovieOpen = true;
    Wnd.MoviePlaying = true;
}

bool CloseWaitsForBuild(TAVIListWnd& Wnd) {
    if (Wnd.RunningBuild == nullptr) {
        return false;
    }
    Wnd.RunningBuild->RequestStop();
    Wnd.CloseAfterBuild = true;
    return true;
}
