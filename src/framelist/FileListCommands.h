// The File menu's list commands: saving the names of the frame list to a file list, and
// reading names from one into it. File lists hold names only; durations are neither written
// nor read, and the loaded names take the durations that stand at their positions.
#pragma once

#include <string>
#include <vector>

class TFileListDialog;
class TFrameDocument;
class TRefusedNames;

// The question asked before opening a file list into a list that holds names.
inline constexpr char AppendQuestion[] = "Append at End of List?";

// Save File List: shows Dialog and writes the names, in list order, to the chosen file
// (SaveFileList). Nothing changes when the user cancels; nothing but the file changes
// otherwise. Failures leave as exceptions ("Cannot create file %s", "Stream write error"); a
// file that is one of the frames is refused before it is touched (RefuseSavingOverFrames).
void SaveFileListCommand(TFileListDialog& Dialog, const std::vector<std::string>& Names);

// Open File List: shows Dialog; when the list holds names, asks AppendQuestion as an
// information box with Yes and No, and No removes the names but not the durations. Then
// reads the chosen file and appends its usable lines (IsUsableLine), in order. A file that
// cannot be read ("Cannot open file %s", "Line too long") adds nothing. Any other failure (a
// listed file that cannot be opened, a full list) ends the appending with its exception,
// keeping what was appended. The fill rule follows in every case. The whole command is one
// step named Caption.
void OpenFileListCommand(TFileListDialog& Dialog, TFrameDocument& Document,
                         const std::string& Caption = "Open File List");

// Reads FileName and appends its usable lines with the fill rule, except that a full list
// does not end the reading: the first usable line it cannot take is counted in Refused, and so
// is every later line that holds a name, unchecked.
void AppendFileList(const std::string& FileName, TFrameDocument& Document, TRefusedNames& Refused);

// Whether Line names a normal file (NormalFileExists) passing the bitmap test; other lines are
// skipped without a word.
bool IsUsableLine(const std::string& Line);
