/*
 * Finds which kind of input, if any, an output name stands for and words the refusal. The kinds
 * are tried in the order of the table and the first match wins, so a file named both as a project
 * and as a frame is reported as the project.
 */
#include "framelist/BuildInputs.h"

#include "common/FileIdentity.h"
#include "common/ShownName.h"

std::string WhyOutputIsAnInput(const std::string& Output, const TBuildInputs& Inputs) {
    if (!FileIdentity(Output)) {
        return {}; // a new file is none of the inputs; no need to look at each of them
    }
    const struct {
        const std::vector<std::string>& names;
        const char* what;
    } kinds[] = {{Inputs.Projects, " is the project it would be built from"},
                 {Inputs.Lists, " is the list it would be built from"},
                 {Inputs.Folders, " is a folder it would take frames from"},
                 {Inputs.Frames, " is one of the frames it would be built from"},
                 {Inputs.Sounds, " is the sound it would be built with"}};
    for (const auto& kind : kinds) {
        if (FindOutputAmongInputs(Output, kind.names)) {
            return ShownName(Output) + kind.what;
        }
    }
    return {};
}
