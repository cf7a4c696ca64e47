// ffmpeg concat scripts ("ffconcat version 1.0"): the frames in order, each a "file" line with a
// "duration" in seconds at the frame rate, the last file listed once more so that its hold
// counts. A list moves between this program and ffmpeg with its holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framelist/Project.h"

inline constexpr char ConcatHeader[] = "ffconcat version 1.0";

// A script that cannot be read: the message names the file, the line and what is wrong.
class EConcatError : public Exception {
public:
    EConcatError(const std::string& FileName, const std::string& What)
        : Exception("Cannot open concat script " + ShownName(FileName) + ": " + What) {}
};

// The script for Frames at FrameRate, kept at ScriptFile: names relative to its folder when
// below it, quoted as ffmpeg reads them. Each duration is the difference of its frame's end
// and start rounded to microseconds, so the times never drift from the frame periods. Raises
// EFCreateError for a name holding a line break, which no script line can carry.
std::string ConcatScriptText(const std::vector<TProjectFrame>& Frames, int32_t FrameRate,
                             const std::string& ScriptFile);
// Writes it through the file-list writer, all or nothing.
void SaveConcatScript(const std::string& FileName, const std::vector<TProjectFrame>& Frames,
                      int32_t FrameRate);

// The frames of a script read from ScriptFile, durations in periods of FrameRate (at least 1).
// Takes "file" and "duration" lines, "#" comments and blank lines; the last file repeated
// without a duration is the closing repeat and not a frame. Anything else raises EConcatError.
std::vector<TProjectFrame> ParseConcatScript(const std::string& Text, const std::string& ScriptFile,
                                             int32_t FrameRate);
// Opens FileName through TInputFile and refuses files larger than MaxProjectFileSize.
std::vector<TProjectFrame> ReadConcatScript(const std::string& FileName, int32_t FrameRate);
// Whether Text starts as a concat script does (its header line, blanks aside).
bool IsConcatScript(const std::string& Text);
// The first bytes of FileName, for telling a script from a file list; empty when unreadable.
std::string FileStart(const std::string& FileName, size_t Bytes = 64);
