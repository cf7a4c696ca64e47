// Filling a frame document from files, and keeping it in a project: each fill is one Append,
// so it is one step of the history, and a fill that fails part way keeps what it appended.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framelist/FrameDocument.h"

// Whether a listed or dropped file can be a frame (the bitmap test, in the program).
using TUsableFile = std::function<bool(const std::string& Name)>;

// Appends the lines of the file list FileName for which Usable holds, in order, with the fill
// rule. A file that cannot be read (ForEachFileListLine's errors) adds nothing. What Usable
// raises, or a full document (EOutOfResources InsertLineError), ends the appending, keeping
// the names taken before it.
void AppendFileListTo(TFrameDocument& Document, const std::string& FileName,
                      const TUsableFile& Usable, const std::string& Caption = "Open File List");

// Appends the frames of the concat script FileName, read at the document's rate, each with its
// hold in place of the leftover at its position. A script with more frames than the document
// has room for is refused whole (EOutOfResources InsertLineError). Returns the frames.
std::vector<TProjectFrame>
ImportConcatScriptTo(TFrameDocument& Document, const std::string& FileName,
                     const std::string& Caption = "Import Concat Script");

// Reads the project FileName (ReadProject) and puts it in place of the document (Load); a
// project that cannot be read leaves the document as it was.
void OpenProjectInto(TFrameDocument& Document, const std::string& FileName,
                     const std::map<std::string, bool>& Unnamed = {});
// Saves the document's project (SaveProject) and marks the document clean.
void SaveDocument(TFrameDocument& Document, const std::string& FileName);
