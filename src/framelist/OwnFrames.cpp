#include "framelist/OwnFrames.h"

#include "common/Exceptions.h"
#include "display/ListBox.h"
#include "framelist/BuildInputs.h"

namespace {

TBuildInputs FramesOf(const TListBox& frames) {
    TBuildInputs inputs;
    inputs.Frames.reserve(static_cast<size_t>(frames.Count()));
    for (int i = 0; i < frames.Count(); ++i) {
        inputs.Frames.push_back(frames.Item(i));
    }
    return inputs;
}

} // namespace

void RefuseBuildingOverInputs(const std::string& Output, const TListBox& Frames,
                              const std::string& ProjectFile) {
    TBuildInputs inputs = FramesOf(Frames);
    if (!ProjectFile.empty()) {
        inputs.Projects.push_back(ProjectFile);
    }
    if (const std::string why = WhyOutputIsAnInput(Output, inputs); !why.empty()) {
        throw Exception(why + ".");
    }
}

void RefuseSavingOverFrames(const std::string& File, const TListBox& Frames,
                            const std::string& What) {
    if (const std::string why = WhyOutputIsAnInput(File, FramesOf(Frames)); !why.empty()) {
        throw Exception(why + "; " + What + " was not saved.");
    }
}
