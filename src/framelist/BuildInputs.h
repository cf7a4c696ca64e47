// What a build or a save reads, so that nothing it writes lands on one of them: the frames, and
// the files that named them. Shared by the batch builder and the window.
#pragma once

#include <string>
#include <vector>

struct TBuildInputs {
    std::vector<std::string> Frames;   // every frame, as the list holds it
    std::vector<std::string> Lists;    // file lists and concat scripts read for the frames
    std::vector<std::string> Projects; // projects read for the frames
    std::vector<std::string> Folders;  // folders read for their images
    std::vector<std::string> Sounds;   // the soundtrack, if any
};

// Why Output must not be written: "<Output> is the project it would be built from", "... is the
// list it would be built from", "... is a folder it would take frames from", "... is the sound it
// would be built with" or "... is one of the frames it would be built from" (the name as messages
// show it); empty when it is none of them. Files are compared by identity (device and inode, links
// followed), so "./a.bmp", a symbolic link and a hard link count as a.bmp. An Output that does not
// exist yet is none of them. Ask before anything is opened for writing.
std::string WhyOutputIsAnInput(const std::string& Output, const TBuildInputs& Inputs);
