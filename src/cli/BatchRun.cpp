#include "cli/BatchRun.h"

#include <csignal>
#include <new>

#include "avi/Avi.h"
#include "cli/BatchBuilder.h"
#include "cli/CliCompress.h"
#include "cli/CliOptions.h"
#include "cli/CliWork.h"
#include "cli/OutputCheck.h"
#include "common/Exceptions.h"
#include "compress/Compressors.h"
#include "framelist/ConcatScript.h"

namespace {

constexpr const char* Program = "flickwright-build";

// The first Ctrl-C lets the build complete the file; a second one ends the program at once.
void OnInterrupt(int) {
    TBatchBuilder::StopSignal = 1;
    std::signal(SIGINT, SIG_DFL);
}

// What an exception says on the command line: a file that cannot be read is named with the
// system's reason, as command-line tools do; anything else says the program's own message.
std::string Report(const Exception& e) {
    const auto* open = dynamic_cast<const EFOpenError*>(&e);
    if (open != nullptr && !open->Reason().empty()) {
        return std::string(Program) + ": cannot read " + open->FileName() + ": " + open->Reason();
    }
    return e.Message();
}

int Usage(FILE* err, const std::string& text) {
    std::fprintf(err, "%s: %s\nTry '%s --help'.\n", Program, text.c_str(), Program);
    return 2;
}

// Writes the project and the concat script asked for; 0 when both were written.
int SaveWork(const TCliOptions& o, const TProject& work, FILE* err) {
    try {
        if (!o.SaveProject.empty()) {
            SaveProject(o.SaveProject, work);
            if (!o.Quiet) {
                std::fprintf(err, "Saved project %s: %zu frames.\n", o.SaveProject.c_str(),
                             work.Frames.size());
            }
        }
        if (!o.SaveConcat.empty()) {
            SaveConcatScript(o.SaveConcat, work.Frames, work.FrameRate);
            if (!o.Quiet) {
                std::fprintf(err, "Saved concat script %s: %zu frames.\n", o.SaveConcat.c_str(),
                             work.Frames.size());
            }
        }
    } catch (const Exception& e) {
        std::fprintf(err, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int RunBatchBuild(const QStringList& arguments, FILE* out, FILE* err, bool errIsTerminal) {
    const TCliParse parse = ParseCommandLine(arguments);
    switch (parse.Action) {
    case TCliParse::Help:
        std::fputs(parse.Text.c_str(), out);
        return 0;
    case TCliParse::Version:
        std::fprintf(out, "%s %s\n", Program, FW_VERSION);
        return 0;
    case TCliParse::ListCompressors:
        std::fputs(CompressorList(CliMovieFormat(parse.Options)).c_str(), out);
        return 0;
    case TCliParse::Error:
        return Usage(err, parse.Text);
    case TCliParse::Build:
        break;
    }
    TProject work;
    try {
        work = CommandLineWork(parse.Options);
    } catch (const Exception& e) {
        std::fprintf(err, "%s\n", Report(e).c_str());
        return 1;
    }
    if (!parse.Options.SaveProject.empty() || !parse.Options.SaveConcat.empty()) {
        if (const int r = SaveWork(parse.Options, work, err); r != 0 || !parse.Options.AlsoBuild) {
            return r;
        }
    }
    const TCliOptions o = WithWorkCompression(parse.Options, work.Compression);
    if (!o.Compressor.empty() && FindCompressor(o.Compressor) == nullptr) {
        return Usage(err, "No such compressor: " + o.Compressor + " (see --list-compressors)");
    }
    const std::string output = work.OutputFile.empty() ? o.Output : work.OutputFile;
    std::vector<std::string> frames;
    std::vector<int32_t> durations;
    for (const TProjectFrame& f : work.Frames) {
        frames.push_back(f.File);
        durations.push_back(f.Duration);
    }
    if (frames.empty()) {
        return Usage(err, "The file lists name no frames.");
    }

    // Found before any frame is read, and said once, instead of a message for every frame.
    if (const std::string why = WhyNotCreatable(output); !why.empty()) {
        std::fprintf(err, "%s: cannot create %s: %s\n", Program, output.c_str(), why.c_str());
        return 1;
    }

    TBatchBuilder build(err, errIsTerminal, o.Quiet, durations, 1);
    build.OutputFile = output;
    build.FileNames = frames;
    build.FPS = work.FrameRate;
    build.Format = o.Format;
    build.MovieOptions.Loop = o.Loop;
    build.MovieOptions.ConstantRate = WorkConstantRate(work);
    build.Jobs = o.Jobs;
    TBatchBuilder::StopSignal = 0;
    const auto previous = std::signal(SIGINT, OnInterrupt);
    AVIFileInit();
    const bool compressed = !o.Compressor.empty();
    const TSaveOptionsDialog dialog =
        compressed ? SetSaveOptionsDialog(CommandLineCompression(o)) : TSaveOptionsDialog{};
    QuietCodecNotes(); // every kind but an uncompressed AVI goes through an encoder
    bool failed = false;
    try {
        if (compressed) {
            build.BuildAVICompressed();
        } else {
            build.BuildAVI();
        }
    } catch (const Exception& e) {
        build.EndProgress();
        std::fprintf(err, "%s\n", Report(e).c_str());
        failed = true;
    } catch (const std::bad_alloc&) {
        build.EndProgress();
        std::fprintf(err, "Out of memory\n");
        failed = true;
    }
    if (compressed) {
        SetSaveOptionsDialog(dialog);
    }
    AVIFileExit();
    std::signal(SIGINT, previous);
    build.EndProgress();

    if (TBatchBuilder::StopSignal) {
        std::fprintf(err, "%s: interrupted after frame %d of %zu; %s holds the frames written.\n",
                     Program, build.LastFrame(), frames.size(), output.c_str());
        return 130;
    }
    if (failed || build.Messages() > 0) {
        return 1;
    }
    if (!o.Quiet) {
        int64_t samples = 0; // the last frame's hold included
        for (size_t i = 0; i < frames.size(); ++i) {
            samples += build.FlipDuration(static_cast<int>(i));
        }
        const TCompressor* c = compressed ? FindCompressor(o.Compressor) : nullptr;
        std::fprintf(err, "Built %s: %zu frames, %lld samples at %d frames per second%s%s.\n",
                     output.c_str(), frames.size(), static_cast<long long>(samples), work.FrameRate,
                     c ? ", compressed with " : "", c ? c->Name.c_str() : "");
    }
    return 0;
}
