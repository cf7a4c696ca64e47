// The project reader on any file: it gives a whole project within the limits of every field, or
// refuses the file with a message naming it; and a project it gives, written out and read
// again, is the same project.
#include "FuzzTargets.h"

#include <filesystem>

#include "FuzzFile.h"
#include "common/Exceptions.h"
#include "framelist/Project.h"

namespace {

std::string CheckLimits(const TProject& project) {
    if (project.Frames.size() > static_cast<std::size_t>(MaxProjectFrames)) {
        return "more frames than the list holds";
    }
    for (const TProjectFrame& frame : project.Frames) {
        if (frame.File.empty() || frame.Duration < 1 || frame.Duration > MaxProjectDuration) {
            return "a frame without a file or with a duration out of range";
        }
    }
    const TProjectCompression& c = project.Compression;
    if (project.FrameRate < 1 || project.FrameRate > 10000 || c.Quality < -1 || c.Quality > 10000 ||
        c.KeyFrameEvery < -1 || c.KeyFrameEvery > 1000000 || c.DataRate < -1 ||
        c.DataRate > 4194303) {
        return "a setting out of range";
    }
    return {};
}

// The writer stores each name in its plain form ("a//b" as "a/b"), which names the same file:
// projects are compared with their names in that form.
TProject WithPlainNames(TProject project) {
    const auto plain = [](std::string& name) {
        if (!name.empty()) {
            name = std::filesystem::path(name).lexically_normal().string();
        }
    };
    for (TProjectFrame& frame : project.Frames) {
        plain(frame.File);
    }
    plain(project.OutputFile);
    return project;
}

} // namespace

std::string FuzzProject(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("project");
    const std::string& name = file.Write(data, size);
    const std::string prefix = "Cannot open project " + name + ": ";
    TProject project;
    try {
        project = ReadProject(name);
    } catch (const EProjectError& e) {
        if (e.Message().rfind(prefix, 0) != 0 || e.Message().size() == prefix.size()) {
            return "the refusal does not name the file and the fault: " + e.Message();
        }
        return {};
    } catch (const Exception& e) {
        return "the reader failed with \"" + e.Message() + "\"";
    }
    std::string problem = CheckLimits(project);
    if (!problem.empty()) {
        return problem;
    }
    try {
        if (WithPlainNames(ParseProject(ProjectText(project, name), name)) !=
            WithPlainNames(project)) {
            return "the project written out reads back as another";
        }
    } catch (const Exception& e) {
        return "the project written out does not read back: " + e.Message();
    }
    return {};
}
