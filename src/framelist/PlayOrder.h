// The order a list plays in when built: as it stands, reversed, or bounced (forward, then back
// to the second frame, so that a loop of it swings to and fro). The list keeps its own order;
// projects keep these as switches of their Options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framelist/Project.h"

// The switches' names in a project's Options (and the Options page's boxes).
inline constexpr char BounceOption[] = "BounceChk";
inline constexpr char ReverseOption[] = "ReverseChk";

// Whether the switch Name is on; a project that does not name it was saved without it.
bool OptionOn(const std::map<std::string, bool>& Options, const std::string& Name);

// Frames reversed when Reverse, then, when Bounce, followed by frames n-1 down to 2 of that
// order. Each frame keeps its hold wherever it stands. A list of one or two frames bounces as it
// is: going back to the second frame adds none.
std::vector<TProjectFrame> PlayedFrames(std::vector<TProjectFrame> Frames, bool Reverse,
                                        bool Bounce);
// The same for a project, by its switches.
std::vector<TProjectFrame> PlayedFrames(const TProject& Project);

// For each of the frames PlayedFrames gives for a list of Listed frames: the earlier frame it
// shows again (a bounce's way back, frame n-1 down to 2), or -1. Empty without a bounce.
std::vector<std::int32_t> RepeatedFrames(std::size_t Listed, bool Bounce);
