// Files dropped on the main window joining the frame list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TFrameDocument;
class TRefusedNames;

// Names of this many bytes or more are not taken from a drop.
constexpr int MaxDroppedNameLength = 255;

// Appends the files behind the drop handle HDrop to the document, in the drop's order, each
// with the duration 1 (unless the duration list is full), as one step named Caption. A name of
// MaxDroppedNameLength bytes or more, or a file the bitmap test refuses, is skipped without a word.
// A file the full list cannot take is counted in Refused, and so is every name after it,
// unprocessed. Any other failure (a file that cannot be opened) ends the drop with its exception;
// the names appended so far stay, each with its duration. The drop is released in every case.
// A folder brings its images (FolderImages, not entering sub-folders) in their natural order;
// what it leaves out is said in one note added to Notes, when given.
void AppendDroppedFiles(uint16_t HDrop, TFrameDocument& Document, TRefusedNames& Refused,
                        const std::string& Caption = "Drop",
                        std::vector<std::string>* Notes = nullptr);

// "shots holds 3 files that are not images, left out: ... It holds 1 sub-folder, not entered.":
// what a dropped folder left out, in one text; empty when it left nothing out.
struct TFolderImages;
std::string DroppedFolderNote(const std::string& Folder, const TFolderImages& Found);

// The same for one drop on its own: names the full list refused end it with one message
// (TRefusedNames::Report).
void AppendDroppedFiles(uint16_t HDrop, TFrameDocument& Document,
                        const std::string& Caption = "Drop",
                        std::vector<std::string>* Notes = nullptr);
