#include "cli/BatchRun.h"

#include <algorithm>
#include <csignal>
#include <new>

#include "builder/BuildJob.h"
#include "builder/OutputSize.h"
#include "cli/BatchBuilder.h"
#include "cli/BatchPlan.h"
#include "cli/CliCompress.h"
#include "cli/CliWork.h"
#include "cli/OutputCheck.h"
#include "common/Exceptions.h"
#include "common/ShownName.h"
#include "compress/Compressors.h"
#include "compress/MovieFormats.h"
#include "framelist/ConcatScript.h"
#include "framelist/PlayOrder.h"
#include "sound/SoundFile.h"

namespace {

// The first Ctrl-C lets the build complete the file; a second one ends the program at once.
void OnInterrupt(int) {
    // Only a flag is set, since little else may be done inside a signal handler; ShowProgress
    // turns it into a stop request.
    TBatchBuilder::StopSignal = 1;
    std::signal(SIGINT, SIG_DFL);
}

// Every text the program writes to a stream goes out as messages show it: names from outside
// may hold any bytes.
void Print(FILE* to, const std::string& text) {
    std::fputs(ShownText(text).c_str(), to);
}

// "1 frame", "3 frames".
std::string Count(size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// Writes the project and the concat script asked for; 0 when both were written.
int SaveWork(const TCliOptions& o, const TProject& work, FILE* err) {
    try {
        if (!o.SaveProject.empty()) {
            SaveProject(o.SaveProject, work);
            if (!o.Quiet) {
                Print(err, "Saved project " + ShownName(o.SaveProject) + ": " +
                               Count(work.Frames.size(), "frame") + ".\n");
            }
        }
        if (!o.SaveConcat.empty()) {
            // A script has no switches: it lists the frames as the movie plays them.
            const std::vector<TProjectFrame> played = PlayedFrames(work);
            SaveConcatScript(o.SaveConcat, played, work.FrameRate);
            if (!o.Quiet) {
                Print(err, "Saved concat script " + ShownName(o.SaveConcat) + ": " +
                               Count(played.size(), "frame") + ".\n");
            }
        }
    } catch (const Exception& e) {
        Print(err, CommandLineReport(e) + "\n");
        return 1;
    }
    return 0;
}

// The size the build scales to, a side that follows the aspect rounded for the compressor the
// movie is written with: the one chosen, or the one its kind needs for frames as they are.
TOutputSize OutputSizeOf(const TProjectSize& asked, const TCliOptions& o,
                         const std::string& output) {
    TCliOptions kindOf = o;
    kindOf.Output = output;
    const std::string& code = o.Compressor.empty() ? CliMovieFormat(kindOf).RawCode : o.Compressor;
    return AskedOutputSize(asked, code.empty() ? nullptr : FindCompressor(code));
}

} // namespace

int RunBatchBuild(const std::vector<std::string>& arguments, FILE* out, FILE* err,
                  bool errIsTerminal) {
    const TBatchPlan plan = PlanBatchBuild(arguments);
    if (plan.Done) {
        std::fputs(plan.Out.c_str(), out); // help and lists: the program's own text
        Print(err, plan.Err);
        return plan.Status;
    }
    const TCliOptions& o = plan.Options;
    const TProject& work = plan.Work;
    if (!plan.Build && !o.Quiet) {
        for (const std::string& note : plan.Notes) {
            Print(err, note + "\n");
        }
    }
    if (const int r = SaveWork(o, work, err); r != 0 || !plan.Build) {
        if (r != 0) {
            plan.Split.Undo(); // refused before the build: the split's pictures go too
        }
        return r;
    }
    const std::string& output = plan.Output;
    TBuildJob job = BuildJobOf(work);
    int64_t periods = 0;
    for (const int32_t duration : job.Durations) {
        periods += duration;
    }

    // Found before any frame is read, and said once, instead of a message for every frame.
    if (const std::string why = WhyNotCreatable(output); !why.empty()) {
        Print(err, NotCreatableText(output, why));
        plan.Split.Undo();
        return 1;
    }

    TBatchBuilder build(err, errIsTerminal, o.Quiet);
    for (const std::string& note : plan.Notes) {
        build.ShowNote(note);
    }
    job.OutputFile = output;
    job.Format = o.Format;
    job.MovieOptions.Loop = o.Loop;
    job.Jobs = o.Jobs;
    job.Size = OutputSizeOf(work.Size, o, output);
    const bool compressed = !o.Compressor.empty();
    if (compressed) {
        job.Compression = CommandLineCompression(o);
    }
    TBatchBuilder::StopSignal = 0;
    const auto previous = std::signal(SIGINT, OnInterrupt);
    QuietCodecNotes(); // every kind but an uncompressed AVI goes through an encoder
    bool failed = false;
    try {
        if (compressed) {
            build.BuildAVICompressed(job);
        } else {
            build.BuildAVI(job);
        }
    } catch (const Exception& e) {
        build.EndProgress();
        Print(err, CommandLineReport(e) + "\n");
        failed = true;
        // A sound that cannot be read refuses the build before anything is written; the split's
        // pictures go too, unless a project or script saved lists them.
        if (dynamic_cast<const ESoundError*>(&e) != nullptr && o.SaveProject.empty() &&
            o.SaveConcat.empty()) {
            plan.Split.Undo();
        }
    } catch (const std::bad_alloc&) {
        build.EndProgress();
        Print(err, "Out of memory\n");
        failed = true;
    }
    std::signal(SIGINT, previous);
    build.EndProgress();

    if (TBatchBuilder::StopSignal) {
        Print(err, std::string(ProgramName) + ": interrupted after frame " +
                       std::to_string(build.LastFrame()) + " of " +
                       std::to_string(job.FileNames.size()) + "; " + ShownName(output) +
                       " holds the frames written.\n");
        return 130;
    }
    if (failed || build.Messages() > 0) {
        return 1;
    }
    if (!o.Quiet) {
        // What the movie lasts, whatever its kind stores: every frame's hold, the last one's too.
        const TCompressor* c = compressed ? FindCompressor(o.Compressor) : nullptr;
        Print(err, "Built " + ShownName(output) + ": " + Count(job.FileNames.size(), "frame") +
                       ", " +
                       Count(static_cast<size_t>(std::max(periods, build.MovieEnd())), "period") +
                       " at " + std::to_string(work.FrameRate) + " frames per second" +
                       (c ? ", compressed with " + c->Name : "") + ".\n");
    }
    return 0;
}
