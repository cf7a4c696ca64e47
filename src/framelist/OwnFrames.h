// A file the window writes must never be one of the files its work is made from: the checks go
// through WhyOutputIsAnInput, as the batch builder's do (files compared, links followed), and
// raise before anything is opened for writing, so the input stays as it was.
#pragma once

#include <string>
#include <vector>

// Raises Exception "<Output> is one of the frames it would be built from." (or "... is the
// project it would be built from.") when the movie Output names is one of Frames or the
// work's ProjectFile (none when empty).
void RefuseBuildingOverInputs(const std::string& Output, const std::vector<std::string>& Frames,
                              const std::string& ProjectFile);

// Raises Exception "<File> is one of the frames it would be built from; <What> was not saved."
// when File is one of Frames (What: "the file list", "the project", ...).
void RefuseSavingOverFrames(const std::string& File, const std::vector<std::string>& Frames,
                            const std::string& What);
