/*
 * Gathers the frames, and for a build the project file too, as inputs, and throws the reason
 * WhyOutputIsAnInput gives when the target is one of them. An empty reason lets the caller go on.
 */
#include "framelist/OwnFrames.h"

#include "common/Exceptions.h"
#include "framelist/BuildInputs.h"

namespace {

TBuildInputs FramesOf(const std::vector<std::string>& frames) {
    TBuildInputs inputs;
    inputs.Frames = frames;
    return inputs;
}

} // namespace

void RefuseBuildingOverInputs(const std::string& Output, const std::vector<std::string>& Frames,
                              const std::string& ProjectFile) {
    TBuildInputs inputs = FramesOf(Frames);
    if (!ProjectFile.empty()) {
        inputs.Projects.push_back(ProjectFile);
    }
    if (const std::string why = WhyOutputIsAnInput(Output, inputs); !why.empty()) {
        throw Exception(why + ".");
    }
}

void RefuseSavingOverFrames(const std::string& File, const std::vector<std::string>& Frames,
                            const std::string& What) {
    // Only frames are passed, so the project's own file is no ground for refusal here.
    if (const std::string why = WhyOutputIsAnInput(File, FramesOf(Frames)); !why.empty()) {
        throw Exception(why + "; " + What + " was not saved.");
    }
}
