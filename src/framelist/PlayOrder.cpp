/*
 * Puts frames into playing order: the reversal comes first, so a bounce swings back along the
 * reversed order. RepeatedFrames describes the same sequence by index, so its size test and loop
 * bounds must stay in step with PlayedFrames.
 */
#include "framelist/PlayOrder.h"

#include <algorithm>

bool OptionOn(const std::map<std::string, bool>& Options, const std::string& Name) {
    const auto on = Options.find(Name);
    return on != Options.end() && on->second;
}

std::vector<TProjectFrame> PlayedFrames(std::vector<TProjectFrame> Frames, bool Reverse,
                                        bool Bounce) {
    if (Reverse) {
        std::reverse(Frames.begin(), Frames.end());
    }
    if (Bounce && Frames.size() > 2) {
        const size_t n = Frames.size();
        Frames.reserve(2 * n - 2);
        // The test precedes the decrement: for four frames i is 2, then 1, giving 0 1 2 3 2 1.
        // Neither end is doubled when the play loops.
        for (size_t i = n - 1; i-- > 1;) {
            Frames.push_back(Frames[i]);
        }
    }
    return Frames;
}

std::vector<TProjectFrame> PlayedFrames(const TProject& Project) {
    return PlayedFrames(Project.Frames, OptionOn(Project.Options, ReverseOption),
                        OptionOn(Project.Options, BounceOption));
}

std::vector<std::int32_t> RepeatedFrames(std::size_t Listed, bool Bounce) {
    if (!Bounce || Listed <= 2) {
        return {};
    }
    std::vector<std::int32_t> repeats(Listed, -1);
    for (std::size_t i = Listed - 1; i-- > 1;) {
        repeats.push_back(static_cast<std::int32_t>(i));
    }
    return repeats;
}
