// The batch builder's command line on any input, as far as it goes without building or
// writing anything: the options parser, the file-list, project and concat-script readers the
// FILEs reach, the bound on frames and the check of every output against the inputs.
//
// The input is split at lines "%%": the first part holds the arguments, one a line (NUL ends one
// too, as no argument can hold it); the second
// is standard input (for "-"); the next ones are the files l.lst, p.flickwright and s.ffconcat
// in the folder the run starts in (f.bmp is there too, an empty file). A plan that ends the run
// must say why, with a status of 0, 1 or 2; any other plan holds a work
// within every limit, writes no file over one it reads, and keeps its names in a project. A
// folder other than the run's own among the arguments ends the input unchecked.
#include "FuzzTargets.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "FuzzFile.h"
#include "cli/BatchPlan.h"
#include "common/Exceptions.h"
#include "common/FileIdentity.h"
#include "common/ShownName.h"
#include "framelist/Project.h"

namespace {

const char* const FileNames[] = {"l.lst", "p.flickwright", "s.ffconcat"};
constexpr size_t FileCount = sizeof FileNames / sizeof FileNames[0];

std::vector<std::string> Parts(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 2 + FileCount) {
        const size_t end = text.find("\n%%\n", start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 4;
    }
    if (parts.size() == 2 + FileCount) {
        parts.back() += text.substr(start); // the last file takes the rest
    }
    parts.resize(2 + FileCount);
    return parts;
}

// The folder of the files, made once: links to in-memory files, rewritten for each input.
class TFolder {
public:
    TFolder() {
        char pattern[] = "/tmp/fw-fuzz-cli-XXXXXX";
        path_ = ::mkdtemp(pattern) ? pattern : "";
        for (size_t i = 0; i < FileCount; ++i) {
            files_.push_back(std::make_unique<TFuzzFile>(FileNames[i]));
            const std::string& target = files_.back()->Write(nullptr, 0);
            std::filesystem::create_symlink(target, path_ + "/" + FileNames[i]);
        }
        ::close(::open((path_ + "/f.bmp").c_str(), O_WRONLY | O_CREAT, 0600));
    }
    ~TFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    void Fill(const std::vector<std::string>& parts) {
        for (size_t i = 0; i < FileCount; ++i) {
            const std::string& text = parts[2 + i];
            files_[i]->Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        }
    }

private:
    std::string path_;
    std::vector<std::unique_ptr<TFuzzFile>> files_;
};

// Runs in the folder, and back where it was.
class TInFolder {
public:
    explicit TInFolder(const std::string& path) : back_(::open(".", O_RDONLY | O_DIRECTORY)) {
        if (::chdir(path.c_str()) != 0) {
            std::abort();
        }
    }
    ~TInFolder() {
        if (back_ >= 0) {
            (void)::fchdir(back_);
            ::close(back_);
        }
    }

private:
    int back_;
};

std::string CheckPlan(const TBatchPlan& plan, const TFolder& folder) {
    if (plan.Done) {
        if (plan.Status != 0 && plan.Status != 1 && plan.Status != 2) {
            return "an exit status of " + std::to_string(plan.Status);
        }
        if (plan.Status != 0 && plan.Err.empty()) {
            return "a failure that says nothing";
        }
        return {};
    }
    const TProject& work = plan.Work;
    if (plan.Build && work.Frames.empty()) {
        return "a build of no frames";
    }
    if (work.Frames.size() > static_cast<size_t>(MaxProjectFrames)) {
        return "more frames than a list holds";
    }
    for (const TProjectFrame& f : work.Frames) {
        if (f.Duration < 1 || f.Duration > MaxProjectDuration) {
            return "a duration out of range";
        }
    }
    if (work.FrameRate < 1 || work.FrameRate > 10000) {
        return "a frame rate out of range";
    }
    // No file written is one the run reads: the files of the folder, read or not, are compared
    // with each target the plan would write.
    std::vector<std::string> targets = {plan.Options.SaveProject, plan.Options.SaveConcat};
    if (plan.Build) {
        targets.push_back(plan.Output);
    }
    std::vector<std::string> read;
    for (const std::string& f : plan.Options.Inputs) {
        read.push_back(f == "-" ? "/dev/stdin" : f);
    }
    for (const TProjectFrame& f : work.Frames) {
        read.push_back(f.File);
    }
    for (const std::string& target : targets) {
        if (!target.empty() && FindOutputAmongInputs(target, read)) {
            return "a file it reads would be written: " + ShownName(target);
        }
    }
    // Every name a list may hold is one a project keeps, byte for byte.
    const std::string project = folder.Path() + "/saved.flickwright";
    std::string text;
    try {
        text = ProjectText(work, project);
    } catch (const Exception& e) {
        bool nul = work.OutputFile.find('\0') != std::string::npos;
        for (const TProjectFrame& f : work.Frames) {
            nul = nul || f.File.find('\0') != std::string::npos;
        }
        return nul ? std::string() : "the work cannot be kept as a project: " + e.Message();
    }
    try {
        const TProject back = ParseProject(text, project);
        if (back.Frames.size() != work.Frames.size()) {
            return "the project kept another number of frames";
        }
        for (size_t i = 0; i < work.Frames.size(); ++i) {
            const auto plain = [&](const std::string& name) {
                return std::filesystem::absolute(name).lexically_normal().string();
            };
            if (plain(back.Frames[i].File) != plain(work.Frames[i].File)) {
                return "the project kept another name: " + ShownName(back.Frames[i].File);
            }
        }
    } catch (const Exception& e) {
        return "the project kept does not read back: " + e.Message();
    }
    return {};
}

} // namespace

std::string FuzzCommandLine(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFolder folder;
    const std::vector<std::string> parts = Parts(data, size);
    folder.Fill(parts);
    std::vector<std::string> arguments = {"flickwright-build"};
    size_t start = 0;
    const std::string& lines = parts[0];
    while (start <= lines.size() && !lines.empty()) {
        const size_t end =
            std::min(lines.find_first_of(std::string("\n\0", 2), start), lines.size());
        arguments.push_back(lines.substr(start, end - start));
        start = end + 1;
    }
    const std::string& input = parts[1];
    size_t taken = 0;
    const TTextReader standardInput = [&](char* into, size_t count) {
        const size_t n = std::min(count, input.size() - taken);
        std::memcpy(into, input.data() + taken, n);
        taken += n;
        return n;
    };
    const TInFolder in(folder.Path());
    // A folder among the FILEs is read for its images: only the run's own folder may be, or an
    // input of "/ --recursive" would walk the whole disk.
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::error_code ec;
        if (std::filesystem::is_directory(arguments[i], ec) &&
            std::filesystem::weakly_canonical(arguments[i], ec) !=
                std::filesystem::weakly_canonical(folder.Path(), ec)) {
            return {};
        }
    }
    const TBatchPlan plan = PlanBatchBuild(arguments, standardInput);
    return CheckPlan(plan, folder);
}
