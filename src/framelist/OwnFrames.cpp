#include "framelist/OwnFrames.h"

#include <vector>

#include "common/Exceptions.h"
#include "common/FileIdentity.h"
#include "display/ListBox.h"

namespace {

bool IsOneOfTheFrames(const std::string& file, const TListBox& frames) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(frames.Count()));
    for (int i = 0; i < frames.Count(); ++i) {
        names.push_back(frames.Item(i));
    }
    return FindOutputAmongInputs(file, names).has_value();
}

} // namespace

void RefuseBuildingOverFrames(const std::string& Output, const TListBox& Frames) {
    if (IsOneOfTheFrames(Output, Frames)) {
        throw Exception(Output + " is one of the frames it would be built from.");
    }
}

void RefuseSavingOverFrames(const std::string& File, const TListBox& Frames,
                            const std::string& What) {
    if (IsOneOfTheFrames(File, Frames)) {
        throw Exception(File + " is one of the frames in the list; " + What +
                        " was not saved over it.");
    }
}
