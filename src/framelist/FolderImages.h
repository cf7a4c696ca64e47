// The images of a folder, found by content as a drop finds them, for a folder named on the
// batch builder's command line (and, later, one dropped on the window).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TFolderImages {
    std::vector<std::string> Images;      // Folder's name joined with each image's, in order
    size_t Others = 0;                    // files that are no image (an empty file among them)
    std::vector<std::string> FirstOthers; // the first few of them, named within the folder
    size_t FoldersLeft = 0;               // sub-folders not entered
    bool TooMany = false;                 // stopped at the image past Most
};

// The images in Folder in natural order (NaturalLess, a sub-folder's in its place by its name),
// each tested with the window's bitmap test, except that an empty file is no image here: it
// shows nothing. Sub-folders are entered only when Recursive, and then never through a
// symbolic link, so no loop is followed. Hidden names (starting with '.', the program's own
// temporaries among them) are passed over, files or folders, and so is every file that is one
// of Excluded (the run's outputs; compared by identity, so ./out.gif or a link counts).
// Another kind of file (a FIFO, a device, a socket) is never opened: it is one of the others.
// Stops, with TooMany, at the first image past Most, testing no file after it. Raises
// EFOpenError with the system's reason for a folder that cannot be read, and what the bitmap
// test raises for a file that cannot be opened.
TFolderImages FolderImages(const std::string& Folder, bool Recursive,
                           const std::vector<std::string>& Excluded, size_t Most, size_t Few = 5);

// "shots holds 3 files that are not images, left out: a.txt, b.csv, notes" (names as messages
// show them, "and N more" past the few); empty when there are none.
std::string OtherFilesNote(const std::string& Folder, const TFolderImages& Found);
