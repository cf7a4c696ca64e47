// The frames the window shows off the GUI thread (a play's frames, the thumbnails) are read by
// the builders' frame reader, so every image a build takes shows, and the frame limit holds.
#pragma once

#include <string>

#include "display/FrameBox.h"
#include "display/Surface.h"

// Draws the frame file into Out as TFrameBox::Draw does: "" when drawn, else why not (the
// reader's own message naming the file, the text of a file error, or the decoder's refusal).
// Shows no message box and raises nothing, so a worker thread can call it.
std::string ReadViewFrame(const std::string& FileName, TFrameBox& Box, int Width, int Height,
                          bool Fit, TSurface& Out);
