/*
 * Holds the hint texts as constant strings, with "\n" marking each line break. Including the
 * header matters: its extern declarations give these const pointers external linkage, without
 * which other files could not link to them.
 */
#include "app/Hints.h"

const char* const ListboxHint = "The Image File List is Used to Build the AVI File (animation).\n"
                                "\n"
                                "To add a file, DRAG & DROP a Bitmap File (*.BMP)\n"
                                "from the File Manager (Or The Win 95 Explorer)\n"
                                "The top item represents the first frame.\n"
                                "To move an item use the Edit Menu.";

// The arrow in the last line is right only while the list stands to the left of the display area.
const char* const DPanelHint = "This is the Display Area.\n"
                               "It displays the images you select in the Image File List.\n"
                               "<-- The Image File list is to the left.";

// The last line ends in a blank.
const char* const FlipSpinHint =
    "THE FLIP DURATION FOR THE SELECTED FRAME.\n"
    "The Flip Duration is the number of Flips for The SELECTED frame.\n"
    "\n"
    "For Example,\n"
    "If you selected 32 (here) for frame #1\n"
    "And build the AVI at 8 frames per second.\n"
    "Frame #1 will be displayed for 4 Seconds. ";

const char* const Button1Hint = "Press to Select A New File Name.";
