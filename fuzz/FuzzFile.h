// The file through which a fuzz input reaches a reader that takes a file name. One file per
// process, rewritten for each input: an in-memory file (memfd) where the system has them, so
// parallel fuzzers share nothing on disk and no input costs a disk write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TFuzzFile {
public:
    // tag names the file, for the system's listings only.
    explicit TFuzzFile(const char* tag);
    ~TFuzzFile();
    TFuzzFile(const TFuzzFile&) = delete;
    TFuzzFile& operator=(const TFuzzFile&) = delete;

    // Replaces the file's content by data and returns a name that opens it as a regular file.
    // Aborts when the system refuses: a fuzz run without its input would prove nothing.
    const std::string& Write(const std::uint8_t* data, std::size_t size);

private:
    int fd_ = -1;
    std::string path_;
    std::string tempPath_; // a file of our own to remove, when memfd is not available
};
