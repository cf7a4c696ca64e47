// The Build AVI menu on the main window and the looping playback of the file it built: the
// window's RunBuildCommand, MovieNotified and CloseWaitsForBuild (declared in Fu1.h).
//
// F9 (Uncompressed) and F10 (Compressed): stops a looping movie, builds the frame list into
// the file named in FileEdit through a progress window, plays the new file when auto-play is
// on, and closes the progress window whatever happened; an error then goes on to the caller.
// Does nothing for an empty list, and nothing while a build of the window runs. An output that
// is one of the frames or the open project is refused before anything changes
// (RefuseBuildingOverInputs).
//
// MediaPlayer1Notify: a play that reached its end starts again, so the movie loops; the
// playback state is set whatever the result.
//
// A close of the window while its build runs: the build is asked to stop after the current
// frame and the close waits for the command to end (CloseWaitsForBuild is then true).
#pragma once

#include "app/Fu1.h"
