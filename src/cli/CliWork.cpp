#include "cli/CliWork.h"

#include <algorithm>
#include <cctype>

#include "framelist/ConcatScript.h"

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() &&
           std::equal(
               tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
               [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool IsProject(const std::string& name) {
    return EndsWithNoCase(name, ProjectExtension);
}

bool IsConcat(const std::string& name) {
    // "-" is a file list on standard input, never a file to look into.
    return name != "-" && (EndsWithNoCase(name, ".ffconcat") || IsConcatScript(FileStart(name)));
}

} // namespace

TCommandLineWork CommandLineWork(const TCliOptions& Options, const TTextReader& StandardInput) {
    TCommandLineWork result;
    TProject& work = result.Work;
    TBuildInputs& read = result.Inputs;
    bool projectSeen = false;
    // The first project's settings come first, so a concat script before it counts at its rate.
    for (const std::string& in : Options.Inputs) {
        if (IsProject(in)) {
            work = ReadProject(in);
            work.Frames.clear();
            projectSeen = true;
            break;
        }
    }
    if (Options.FPSGiven || !projectSeen) {
        work.FrameRate = Options.FPS;
    }
    std::vector<bool> timed; // whether each frame's duration came from its FILE
    for (const std::string& in : Options.Inputs) {
        std::vector<TProjectFrame> frames;
        bool hasDurations = true;
        const size_t room = static_cast<size_t>(MaxProjectFrames) - work.Frames.size();
        if (IsProject(in)) {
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
        if (frames.size() > room) {
            throw Exception(TooManyFrames(in));
        }
        for (TProjectFrame& f : frames) {
            work.Frames.push_back(std::move(f));
            timed.push_back(hasDurations);
        }
    }
    for (size_t i = 0; i < work.Frames.size(); ++i) {
        int32_t& d = work.Frames[i].Duration;
        if (i < Options.Durations.size()) {
            d = Options.Durations[i];
        } else if (Options.DurationGiven || !timed[i]) {
            d = Options.Duration;
        }
    }
    if (Options.OutputGiven) {
        work.OutputFile = Options.Output;
    }
    TProjectCompression& c = work.Compression;
    if (!Options.Compressor.empty()) {
        c.Compressor = Options.Compressor;
    }
    c.Quality = Options.Quality >= 0 ? Options.Quality : c.Quality;
    c.KeyFrameEvery = Options.KeyFrameEvery >= 0 ? Options.KeyFrameEvery : c.KeyFrameEvery;
    c.DataRate = Options.DataRate >= 0 ? Options.DataRate : c.DataRate;
    if (Options.ConstantRate) {
        work.Options[ConstantRateOption] = true;
    }
    if (Options.SizeGiven) {
        work.Size.Width = Options.Size.Width;
        work.Size.Height = Options.Size.Height;
    }
    if (Options.FitGiven) {
        work.Size.Fit = Options.Size.Fit;
    }
    for (const TProjectFrame& f : work.Frames) {
        read.Frames.push_back(f.File);
    }
    return result;
}

bool WorkConstantRate(const TProject& Work) {
    const auto on = Work.Options.find(ConstantRateOption);
    return on != Work.Options.end() && on->second;
}

TCliOptions WithWorkCompression(TCliOptions Options, const TProjectCompression& Compression) {
    Options.Compressor = Compression.Compressor;
    Options.Quality = Compression.Quality;
    Options.KeyFrameEvery = Compression.KeyFrameEvery;
    Options.DataRate = Compression.DataRate;
    return Options;
}
