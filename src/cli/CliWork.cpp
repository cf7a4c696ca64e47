/*
 * Turns the parsed options into one project to build, along with the inputs it was read from and
 * notes for the user. ReadCommandLineWork takes the settings of the first project, gathers frames
 * from the inputs in order, sorts them, then lays the given options over the project's settings.
 * FinishFrames settles the frames' durations last, because a split changes how many frames there
 * are. Without --split it runs at once; with it, the work stays pending until SplitCommandLineWork
 * is called. The frames and the Timed flags run in parallel, so each step that reorders or
 * multiplies frames must do the same to both.
 */
#include "cli/CliWork.h"

#include <algorithm>
#include <cctype>

#include <filesystem>
#include <numeric>
#include <system_error>

#include "common/ShownName.h"
#include "framelist/ConcatScript.h"
#include "framelist/FolderImages.h"
#include "framelist/NameOrder.h"
#include "framelist/NumberedSeries.h"
#include "framelist/PlayOrder.h"
#include "framelist/SplitAnimations.h"

namespace {

// Only the characters of s are lowered, so tail must be given in lower case or it cannot match.
// The size test comes first because the iterator arithmetic would otherwise start before the
// beginning of s.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() &&
           std::equal(
               tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
               [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool IsProject(const std::string& name) {
    return EndsWithNoCase(name, ProjectExtension);
}

// The extension is tried first, so a file named .ffconcat is accepted without its contents being
// looked at; another name is judged by how the file starts.
bool IsConcat(const std::string& name) {
    // "-" is a file list on standard input, never a file to look into.
    return name != "-" && (EndsWithNoCase(name, ".ffconcat") || IsConcatScript(FileStart(name)));
}

bool IsFolder(const std::string& name) {
    // With the error code overload a path that is missing or cannot be examined counts as no
    // folder instead of throwing, and goes on to the other kinds of input.
    std::error_code ec;
    return name != "-" && std::filesystem::is_directory(name, ec);
}

// What a folder brings, and notes of what it left out. Outputs are never taken as frames.
std::vector<TProjectFrame> FolderFrames(const std::string& folder, const TCliOptions& options,
                                        const std::vector<std::string>& outputs, size_t room,
                                        std::vector<std::string>& notes) {
    const TFolderImages found = FolderImages(folder, options.Recursive, outputs, room);
    if (found.TooMany) {
        throw Exception(TooManyFrames(folder));
    }
    if (found.Images.empty()) {
        notes.push_back(ShownName(folder) + " holds no images.");
    }
    if (const std::string note = OtherFilesNote(folder, found); !note.empty()) {
        notes.push_back(note);
    }
    if (const size_t n = found.FoldersLeft; n > 0) {
        const std::string count = std::to_string(n);
        notes.push_back(
            ShownName(folder) +
            (options.Recursive
                 ? " holds " + count + (n == 1 ? " link" : " links") + " to a folder, not followed."
                 : " holds " + count + (n == 1 ? " sub-folder" : " sub-folders") +
                       ", not entered (--recursive takes the images of sub-folders too)."));
    }
    std::vector<TProjectFrame> frames;
    for (const std::string& image : found.Images) {
        // The 1 is a placeholder: the caller marks a folder's frames as untimed, so FinishFrames
        // replaces it.
        frames.push_back({image, 1});
    }
    return frames;
}

// Orders the frames by --sort, each keeping its duration and whether its FILE gave it.
void SortFrames(TCliOptions::TSort sort, std::vector<TProjectFrame>& frames,
                std::vector<bool>& timed) {
    if (sort == TCliOptions::SortNone) {
        return;
    }
    const auto less = sort == TCliOptions::SortNatural ? NaturalLess : NameLess;
    // Indices are sorted rather than the frames, so that one order can be applied to both vectors:
    // an order of 2, 0, 1 puts the third frame and the third flag first. The stable sort keeps
    // frames with equal names in the order they were given.
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return less(frames[a].File, frames[b].File); });
    std::vector<TProjectFrame> sorted;
    std::vector<bool> sortedTimed;
    for (const size_t i : order) {
        sorted.push_back(std::move(frames[i]));
        sortedTimed.push_back(timed[i]);
    }
    frames = std::move(sorted);
    timed = std::move(sortedTimed);
}

// Each animation among the frames becomes its pictures with --split (held as their delays say,
// as a FILE's own durations are), else stays its first picture, with a note.
void SplitFrames(const TCliOptions& options, TProject& work, std::vector<bool>& timed,
                 TCommandLineWork& result) {
    TSplitRequest request;
    request.Split = options.Split;
    request.Rate = work.FrameRate;
    request.Folder = result.SplitFolder;
    const TSplitResult split = SplitAnimations(work.Frames, request);
    if (split.TooMany) {
        throw Exception(TooManyFrames(split.TooManyFrom));
    }
    for (const std::string& a : split.Animations) {
        if (!options.Split) {
            result.Notes.push_back(ShownName(a) +
                                   " is an animation; its first picture is the frame (--split "
                                   "makes each of its pictures a frame).");
        }
    }
    for (const auto& [animation, n] : split.LeftOut) {
        result.Notes.push_back(ShownName(animation) + ": " + LeftOutNote(n, work.FrameRate));
    }
    // The call above is made without --split too, for the notes; in that case the frames and their
    // flags stay as they are.
    if (!options.Split || split.Animations.empty()) {
        return;
    }
    // Rebuilds the flags for the longer list. Given a.bmp, b.gif with three pictures and c.bmp,
    // flagged false, false, true, the result is false, three times true, then true: from steps
    // over b.gif and takes the flag of c.bmp. This relies on the split keeping the frames' order.
    std::vector<bool> splitTimed;
    size_t from = 0; // the next frame given that was no animation
    for (size_t i = 0; i < split.Frames.size(); ++i) {
        if (split.FromAnimation[i]) {
            splitTimed.push_back(true);
            continue;
        }
        while (std::find(split.Animations.begin(), split.Animations.end(),
                         work.Frames[from].File) != split.Animations.end()) {
            ++from;
        }
        splitTimed.push_back(timed[from++]);
    }
    work.Frames = split.Frames;
    timed = std::move(splitTimed);
    result.Inputs.Frames = split.Animations; // never written over by the build
}

// The frames as the build takes them: the animations split (or noted), the numbers a series
// lacks, each frame's duration.
void FinishFrames(const TCliOptions& Options, TCommandLineWork& result) {
    TProject& work = result.Work;
    TBuildInputs& read = result.Inputs;
    // With --split the frames as given were listed here meanwhile; they are dropped so that the
    // final names do not join a stale list.
    read.Frames.clear();
    SplitFrames(Options, work, result.Timed, result);
    std::vector<std::string> names;
    for (const TProjectFrame& f : work.Frames) {
        names.push_back(f.File);
    }
    if (const auto series = FindNumberedSeries(names)) {
        if (const std::string note = MissingNumbersNote(*series); !note.empty()) {
            result.Notes.push_back(note);
        }
    }
    // Positions count the final frames, after sorting and splitting. With durations 4, 2 and a
    // third frame that its project holds for 7, the result is 4, 2, 7; if -d 3 is given as well,
    // it is 4, 2, 3. An untimed frame past the list takes Options.Duration even when -d was not
    // given.
    for (size_t i = 0; i < work.Frames.size(); ++i) {
        int32_t& d = work.Frames[i].Duration;
        if (i < Options.Durations.size()) {
            d = Options.Durations[i];
        } else if (Options.DurationGiven || !result.Timed[i]) {
            d = Options.Duration;
        }
    }
    // Inserted in front, because SplitFrames may already have put the split animations in this
    // list.
    read.Frames.insert(read.Frames.begin(), names.begin(), names.end());
    result.SplitPending = false;
}

} // namespace

TCommandLineWork ReadCommandLineWork(const TCliOptions& Options, const TTextReader& StandardInput) {
    TCommandLineWork result;
    TProject& work = result.Work;
    TBuildInputs& read = result.Inputs;
    bool projectSeen = false;
    // The first project's settings come first, so a concat script before it counts at its rate.
    for (const std::string& in : Options.Inputs) {
        if (IsProject(in) && !IsFolder(in)) {
            work = ReadProject(in);
            // Only the settings are wanted here; the loop over the inputs reads the project again
            // and adds its frames at their own place in the order.
            work.Frames.clear();
            projectSeen = true;
            break;
        }
    }
    if (Options.FPSGiven || !projectSeen) {
        work.FrameRate = Options.FPS;
    }
    // The files this run writes, which a folder never brings as frames.
    const std::vector<std::string> outputs = {
        Options.OutputGiven || work.OutputFile.empty() ? Options.Output : work.OutputFile,
        Options.SaveProject, Options.SaveConcat};
    std::vector<bool>& timed = result.Timed;
    for (const std::string& in : Options.Inputs) {
        std::vector<TProjectFrame> frames;
        bool hasDurations = true;
        // The subtraction cannot wrap below zero, since the check further down throws before the
        // frames exceed the maximum.
        const size_t room = static_cast<size_t>(MaxProjectFrames) - work.Frames.size();
        // The folder test comes first because a folder's name may end like a project's, and the
        // tests after it would treat it as a file.
        if (IsFolder(in)) {
            hasDurations = false;
            frames = FolderFrames(in, Options, outputs, room, result.Notes);
            read.Folders.push_back(in);
        } else if (IsProject(in)) {
            frames = ReadProject(in).Frames;
            read.Projects.push_back(in);
        } else if (IsConcat(in)) {
            frames = ReadConcatScript(in, work.FrameRate);
            read.Lists.push_back(in);
        } else {
            hasDurations = false;
            for (std::string& name : ExpandFrames({in}, StandardInput, room)) {
                frames.push_back({std::move(name), 1});
            }
            if (in == "-") {
                read.Lists.push_back("/dev/stdin"); // a file given as standard input is a list too
            } else if (IsFileListName(in)) {
                read.Lists.push_back(in);
            }
        }
        // Projects and concat scripts are read without being told the room left, so their count is
        // checked here before anything is added.
        if (frames.size() > room) {
            throw Exception(TooManyFrames(in));
        }
        for (TProjectFrame& f : frames) {
            work.Frames.push_back(std::move(f));
            timed.push_back(hasDurations);
        }
    }
    SortFrames(Options.Sort, work.Frames, timed);
    result.SplitFolder =
        SplitFolderFor(Options.SaveProject.empty() ? outputs[0] : Options.SaveProject);
    if (Options.OutputGiven) {
        work.OutputFile = Options.Output;
    }
    TProjectCompression& c = work.Compression;
    if (!Options.Compressor.empty()) {
        c.Compressor = Options.Compressor;
    }
    // A negative value means the option was not given, while 0 is a real value: a project's
    // quality of 7500 survives -1 but is replaced by 0.
    c.Quality = Options.Quality >= 0 ? Options.Quality : c.Quality;
    c.KeyFrameEvery = Options.KeyFrameEvery >= 0 ? Options.KeyFrameEvery : c.KeyFrameEvery;
    c.DataRate = Options.DataRate >= 0 ? Options.DataRate : c.DataRate;
    // The switches are only ever turned on here; leaving an option out keeps whatever the project
    // says.
    if (Options.ConstantRate) {
        work.Options[ConstantRateOption] = true;
    }
    if (Options.SizeGiven) {
        work.Size.Width = Options.Size.Width;
        work.Size.Height = Options.Size.Height;
    }
    // Kept apart from the width and height, so --fit alone changes the rule and leaves the
    // project's size.
    if (Options.FitGiven) {
        work.Size.Fit = Options.Size.Fit;
    }
    if (Options.Reverse) {
        work.Options[ReverseOption] = true;
    }
    if (Options.Bounce) {
        work.Options[BounceOption] = true;
    }
    if (!Options.Sound.empty()) {
        work.Sound.File = Options.Sound;
        // Switched on as well, so a sound named on the command line counts even if the project had
        // its sound off.
        work.Sound.On = true;
    }
    if (Options.SoundOffsetGiven) {
        work.Sound.Offset = Options.SoundOffset;
    }
    if (Options.HoldToSound) {
        work.Options[HoldToSoundOption] = true;
    }
    // Asked only after the project's sound and the options are merged, so the file listed is the
    // one in force.
    if (work.Sound.Asked()) {
        read.Sounds.push_back(work.Sound.File);
    }
    if (Options.Split) {
        // The frames as given meanwhile: the animations are inputs too.
        result.SplitPending = true;
        for (const TProjectFrame& f : work.Frames) {
            read.Frames.push_back(f.File);
        }
    } else {
        FinishFrames(Options, result);
    }
    return result;
}

// FinishFrames clears SplitPending, so a second call does nothing. If it throws, the flag stays
// set and the work is not complete.
void SplitCommandLineWork(const TCliOptions& Options, TCommandLineWork& Work) {
    if (Work.SplitPending) {
        FinishFrames(Options, Work);
    }
}

bool WorkHoldsToSound(const TProject& Work) {
    // Looked up with find because the map is const and indexing would add the missing switch; an
    // absent one reads as off.
    const auto on = Work.Options.find(HoldToSoundOption);
    return on != Work.Options.end() && on->second;
}

bool WorkConstantRate(const TProject& Work) {
    const auto on = Work.Options.find(ConstantRateOption);
    return on != Work.Options.end() && on->second;
}

// Replaces all four values without testing what was given, so Compression should be that of a work
// from ReadCommandLineWork, where the options have already been merged in. Options is a copy, and
// the caller's own stays unchanged.
TCliOptions WithWorkCompression(TCliOptions Options, const TProjectCompression& Compression) {
    Options.Compressor = Compression.Compressor;
    Options.Quality = Compression.Quality;
    Options.KeyFrameEvery = Compression.KeyFrameEvery;
    Options.DataRate = Compression.DataRate;
    return Options;
}
