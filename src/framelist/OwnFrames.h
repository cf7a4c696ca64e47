// A file the window writes must never be one of the frames it would be made from: each check
// compares files (device and inode, links followed), not names, and raises before anything is
// opened for writing, so the frame stays as it was.
#pragma once

#include <string>

class TListBox;

// Raises Exception "<Output> is one of the frames it would be built from." when the movie
// Output names is one of Frames.
void RefuseBuildingOverFrames(const std::string& Output, const TListBox& Frames);

// Raises Exception "<File> is one of the frames in the list; <What> was not saved over it."
// when File is one of Frames (What: "the file list", "the project", ...).
void RefuseSavingOverFrames(const std::string& File, const TListBox& Frames,
                            const std::string& What);
