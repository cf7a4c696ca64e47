// Saving a file list: each name exactly as given, followed by CR LF; nothing else, so an empty
// list gives a file of 0 bytes. The text goes to a temporary file beside the target, which
// replaces the target only once every byte is written: a failed save leaves an earlier file as
// it was and no temporary file behind.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Writes Names to FileName, replacing the file without a question. Raises EFCreateError
// "Cannot create file <FileName>" when the file cannot be created, and EFWriteError "Stream
// write error" when a write falls short; both keep the file's name and the system's reason.
//
// A target that exists but is not a regular file (a device such as /dev/null) cannot be
// replaced and is written in place; so is a target whose folder takes no new file although the
// file itself may be written. A symbolic link is followed: the file it names is replaced.
void SaveFileList(const std::string& FileName, const std::vector<std::string>& Names);

// Writes Text to FileName the same way, with the same failures: the one writer of the files
// the program saves (file lists, projects, concat scripts).
void SaveTextFile(const std::string& FileName, const std::string& Text);

// Tuning knobs of the writer. The defaults are what the program uses; tests lower BlockSize to
// get several writes out of a small list, and set FailAtWrite to make one of them fall short
// as on a full disk. Not thread-safe: set them before saving.
struct TFileListWriterTuning {
    std::size_t BlockSize = 64 * 1024; // bytes gathered before each write (at least 1)
    int FailAtWrite = 0;               // > 0: the n-th write of each save writes nothing
};

TFileListWriterTuning& FileListWriterTuning();
