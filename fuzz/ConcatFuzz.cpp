// The concat script reader on any file, at three frame rates: it gives frames a list can hold
// (a file each, durations of 1 to 1000000 periods) or refuses the file with a message naming
// it; and frames it gives, written out as a script and read again, are the same frames.
#include "FuzzTargets.h"

#include <filesystem>

#include "FuzzFile.h"
#include "common/Exceptions.h"
#include "framelist/ConcatScript.h"

namespace {

// The same files with the same holds. A name is compared as a path: writing keeps each name
// in its plain form, so "a//b" comes back as "a/b".
bool SameFrames(const std::vector<TProjectFrame>& a, const std::vector<TProjectFrame>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Duration != b[i].Duration ||
            std::filesystem::path(a[i].File).lexically_normal() !=
                std::filesystem::path(b[i].File).lexically_normal()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string FuzzConcatScript(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("concat");
    const std::string& name = file.Write(data, size);
    const std::string prefix = "Cannot open concat script " + name + ": ";
    for (const int32_t rate : {1, 8, 10000}) {
        std::vector<TProjectFrame> frames;
        try {
            frames = ReadConcatScript(name, rate);
        } catch (const EConcatError& e) {
            if (e.Message().rfind(prefix, 0) != 0 || e.Message().size() == prefix.size()) {
                return "the refusal does not name the file and the fault: " + e.Message();
            }
            continue;
        } catch (const Exception& e) {
            return "the reader failed with \"" + e.Message() + "\"";
        }
        if (frames.size() > static_cast<std::size_t>(MaxProjectFrames)) {
            return "more frames than the list holds";
        }
        bool lineBreak = false;
        for (const TProjectFrame& frame : frames) {
            if (frame.File.empty() || frame.Duration < 1 || frame.Duration > MaxProjectDuration) {
                return "a frame without a file or with a duration out of range";
            }
            lineBreak = lineBreak || frame.File.find_first_of("\r\n") != std::string::npos;
        }
        try {
            if (!SameFrames(ParseConcatScript(ConcatScriptText(frames, rate, name), name, rate),
                            frames)) {
                return "the frames written out read back as others";
            }
        } catch (const EFCreateError&) {
            if (!lineBreak) {
                return "frames without a line break in a name cannot be written out";
            }
        } catch (const Exception& e) {
            return "the frames written out do not read back: " + e.Message();
        }
    }
    return {};
}
