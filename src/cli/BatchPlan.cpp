/*
 * Turns the arguments into a plan: either a finished one with an exit status and its texts, or one
 * with the work, the output and the notes for the build to use. Control runs through parsing,
 * reading the FILEs, comparing what would be written with what is read, and checking the
 * compressor and the frame count. Only then are animations split, the one step that writes, so a
 * refusal before it has nothing to take back and one after it undoes the split first. A failed
 * read or check ends with status 1, an unusable command line with 2.
 */
#include "cli/BatchPlan.h"

#include "cli/CliCompress.h"
#include "cli/CliWork.h"
#include "cli/OutputCheck.h"
#include "common/Exceptions.h"
#include "common/ShownName.h"
#include "compress/Compressors.h"
#include "compress/MovieFormats.h"
#include "framelist/BuildInputs.h"
#include "framelist/PlayOrder.h"

namespace {

TBatchPlan Ended(int status, std::string err, std::string out = {}) {
    TBatchPlan plan;
    plan.Done = true;
    plan.Status = status;
    plan.Err = std::move(err);
    plan.Out = std::move(out);
    return plan;
}

TBatchPlan Usage(const std::string& text) {
    return Ended(2,
                 std::string(ProgramName) + ": " + text + "\nTry '" + ProgramName + " --help'.\n");
}

// The kinds that play again and again; the others play once.
bool Loops(const TMovieFormat& kind) {
    return kind.Name == "gif" || kind.Name == "apng" || kind.Name == "webp";
}

// Runs once Work holds the split's pictures, so the counts are those of the frames to be built.
void NoteWhatChangesNothing(TBatchPlan& plan) {
    const TCliOptions& o = plan.Options;
    const size_t frames = plan.Work.Frames.size();
    // Five durations for three frames leave extra at 2, "the last 2 are not used". Too few need no
    // note, as --duration fills the rest.
    if (o.Durations.size() > frames) {
        const size_t extra = o.Durations.size() - frames;
        plan.Notes.push_back("--durations gives " + std::to_string(o.Durations.size()) +
                             " flip durations for " + std::to_string(frames) +
                             (frames == 1 ? " frame" : " frames") + "; the last " +
                             std::to_string(extra) + (extra == 1 ? " is" : " are") + " not used.");
    }
    // Without -f the kind follows from the output's extension, and the work may have named the
    // output, so a copy gets the plan's path before the kind is looked up.
    TCliOptions kindOf = o;
    kindOf.Output = plan.Output;
    const TMovieFormat& kind = CliMovieFormat(kindOf);
    if (o.FitGiven && !plan.Work.Size.Asked()) {
        plan.Notes.push_back("--fit is for a size given with --size, --width or --height; "
                             "without one the movie has the first frame's size.");
    }
    if (o.LoopGiven && !Loops(kind)) {
        plan.Notes.push_back("--loop is for GIF, animated PNG and WebP; " + kind.Description +
                             " plays once, so it is not used.");
    }
    // The way back is n-1..2, which is empty for n = 2; three frames are the first to gain one: 1
    // 2 3 2.
    if (OptionOn(plan.Work.Options, BounceOption) && frames <= 2) {
        plan.Notes.push_back(std::string("Bounce changes nothing for ") +
                             (frames == 1 ? "1 frame" : "2 frames") +
                             ": going back to the second frame adds none.");
    }
}

} // namespace

std::string CommandLineReport(const Exception& e) {
    // Only an open error with a reason gets the program's name in front; without a reason it falls
    // through to its own message at the end.
    const auto* open = dynamic_cast<const EFOpenError*>(&e);
    if (open != nullptr && !open->Reason().empty()) {
        return std::string(ProgramName) + ": cannot read " + ShownName(open->FileName()) + ": " +
               open->Reason();
    }
    if (const auto* write = dynamic_cast<const EFWriteError*>(&e)) {
        return e.Message() + ": " + ShownName(write->FileName()) +
               (write->Reason().empty() ? "" : ": " + write->Reason());
    }
    if (const auto* create = dynamic_cast<const EFCreateError*>(&e)) {
        return e.Message() + (create->Reason().empty() ? "" : ": " + create->Reason());
    }
    return e.Message();
}

TBatchPlan PlanBatchBuild(const std::vector<std::string>& Arguments,
                          const TTextReader& StandardInput) {
    const TCliParse parse = ParseCommandLine(Arguments);
    switch (parse.Action) {
    case TCliParse::Help:
        return Ended(0, {}, parse.Text);
    case TCliParse::Version:
        return Ended(0, {}, std::string(ProgramName) + " " + FW_VERSION + "\n");
    case TCliParse::ListCompressors:
        return Ended(0, {}, CompressorList(CliMovieFormat(parse.Options)));
    case TCliParse::Error:
        return Usage(parse.Text);
    case TCliParse::Build:
        break;
    }
    TCommandLineWork read;
    try {
        read = ReadCommandLineWork(parse.Options, StandardInput);
    } catch (const Exception& e) {
        return Ended(1, CommandLineReport(e) + "\n");
    }
    TBatchPlan plan;
    const TCliOptions& given = parse.Options;
    plan.Options = WithWorkCompression(given, read.Work.Compression);
    plan.Output = read.Work.OutputFile.empty() ? given.Output : read.Work.OutputFile;
    plan.Build = (given.SaveProject.empty() && given.SaveConcat.empty()) || given.AlsoBuild;

    // Every file the run writes, checked before any of them is opened for writing (and again
    // once a split has made its pictures frames).
    std::vector<std::string> written = {given.SaveProject, given.SaveConcat};
    if (plan.Build) {
        written.push_back(plan.Output);
    }
    // read is captured by reference, so the call after the split sees the inputs as the split left
    // them. An empty target is a save not asked for.
    const auto writesAnInput = [&] {
        for (const std::string& target : written) {
            if (!target.empty()) {
                if (const std::string why = WhyOutputIsAnInput(target, read.Inputs); !why.empty()) {
                    return why;
                }
            }
        }
        return std::string();
    };
    if (const std::string why = writesAnInput(); !why.empty()) {
        return Ended(1, std::string(ProgramName) + ": " + why + "\n");
    }
    if (plan.Build) {
        // The command line's own code was checked in parsing; this catches one that came with the
        // work. An empty code means no compressor.
        const std::string& code = plan.Options.Compressor;
        if (!code.empty() && FindCompressor(code) == nullptr) {
            return Usage("No such compressor: " + code + " (see --list-compressors)");
        }
        // Work without frames may still be saved; it is refused only for a build.
        if (read.Work.Frames.empty()) {
            return Usage("The file lists name no frames.");
        }
    }
    if (read.SplitPending) {
        // A movie that cannot be made is refused before any picture is written for it.
        if (plan.Build) {
            if (const std::string why = WhyNotCreatable(plan.Output); !why.empty()) {
                return Ended(1, NotCreatableText(plan.Output, why));
            }
        }
        // Set before the split starts, so that a split failing halfway has its pictures taken back
        // too.
        plan.Split = TSplitUndo(read.SplitFolder);
        try {
            SplitCommandLineWork(given, read);
        } catch (const Exception& e) {
            plan.Split.Undo();
            return Ended(1, CommandLineReport(e) + "\n");
        }
        if (const std::string why = writesAnInput(); !why.empty()) {
            plan.Split.Undo();
            return Ended(1, std::string(ProgramName) + ": " + why + "\n");
        }
    }
    // Moved out of read only now, as the checks above still use it. NoteWhatChangesNothing needs
    // plan.Work filled and adds its notes after these.
    plan.Notes = std::move(read.Notes);
    plan.Work = std::move(read.Work);
    if (plan.Build) {
        NoteWhatChangesNothing(plan);
    }
    return plan;
}

std::string NotCreatableText(const std::string& output, const std::string& why) {
    return std::string(ProgramName) + ": cannot create " + ShownName(output) + ": " + why + "\n";
}
