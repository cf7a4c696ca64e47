// File lists: plain text files holding the names of a frame list, one per line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Reads the lines of a file list. A line ends at CR LF, LF alone or CR alone; a last line
// without an end is still read; reading stops at the first Ctrl-Z (0x1A); only the first 255
// characters of a longer line are kept; empty lines are empty names. The text is read in
// blocks of 4096 bytes, and a block that the read fills must hold a line feed after its first
// byte, so lines ended by CR alone can be read only from files shorter than 4096 bytes.
// Raises EFOpenError "Cannot open file <name>" when the name is not a regular file that can be
// opened, EStreamError "Line too long", and EReadError when reading fails.
std::vector<std::string> ReadFileList(const std::string& FileName);

// The same lines, handed to OnLine one at a time, so that memory does not grow with the file
// (a list of a hundred million empty lines is not held). The whole text is checked before the
// first call, so a file with a line too long makes no call at all; what OnLine raises ends the
// reading and leaves to the caller.
void ForEachFileListLine(const std::string& FileName,
                         const std::function<void(std::string&& Line)>& OnLine);

// Reads up to size bytes of a text into into; fewer only at its end.
using TTextReader = std::function<size_t(char* into, size_t size)>;

// The same lines from a text that can be read only once, such as standard input: it is read in
// one pass, so the lines before a line too long have been handed on when that raises.
void ForEachFileListLineFrom(const TTextReader& Read,
                             const std::function<void(std::string&& Line)>& OnLine);
