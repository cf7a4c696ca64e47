// Files dropped on the main window joining the frame list.
#pragma once

#include <cstdint>

class TIntegerList;
class TListBox;

// Names of this many bytes or more are not taken from a drop.
constexpr int MaxDroppedNameLength = 255;

// Appends the files behind the drop handle HDrop to the list, in the drop's order, each with
// the duration 1. A name of MaxDroppedNameLength bytes or more, or a file the bitmap test
// refuses, is skipped without a word. Any other failure (a file that cannot be opened, a full
// list) ends the drop with its exception; the names appended so far stay, each with its
// duration. The drop is released in every case.
void AppendDroppedFiles(uint16_t HDrop, TListBox& Names, TIntegerList& Durations);
