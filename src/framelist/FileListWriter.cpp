#include "framelist/FileListWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "common/Exceptions.h"
#include "common/Replacement.h"

namespace {

// The system's reason for the last failure, or empty when it gave none.
std::string SystemReason(int error) {
    return error != 0 ? std::generic_category().message(error) : std::string();
}

// Writes the text in blocks of the tuned size. False when a write falls short.
bool WriteText(std::FILE* file, const std::string& text) {
    const TFileListWriterTuning& tuning = FileListWriterTuning();
    const std::size_t blockSize = std::max<std::size_t>(tuning.BlockSize, 1);
    int writes = 0;
    for (std::size_t at = 0; at < text.size(); at += blockSize) {
        const std::size_t count = std::min(blockSize, text.size() - at);
        ++writes;
        if (writes == tuning.FailAtWrite) {
            errno = ENOSPC; // what a full disk says
            return false;
        }
        if (std::fwrite(text.data() + at, 1, count, file) != count) {
            return false;
        }
    }
    return true;
}

// Flushes and closes the file; false when any of it fails, with the first failure's errno in
// error.
bool Finish(std::FILE* file, int& error) {
    bool ok = std::fflush(file) == 0;
    if (!ok) {
        error = errno;
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok;
}

} // namespace

TFileListWriterTuning& FileListWriterTuning() {
    static TFileListWriterTuning tuning;
    return tuning;
}

void SaveFileList(const std::string& FileName, const std::vector<std::string>& Names) {
    std::string text;
    for (const std::string& name : Names) {
        text += name;
        text += "\r\n";
    }
    SaveTextFile(FileName, text);
}

void SaveTextFile(const std::string& FileName, const std::string& Text) {
    TReplacement output(FileName);
    errno = 0;
    std::FILE* file = output.Open();
    if (file == nullptr) {
        // A target that cannot be written at all is a folder, or has no name.
        const int error = !output.Usable() ? output.Error() : errno != 0 ? errno : EIO;
        throw EFCreateError(FileName, SystemReason(error));
    }
    // Our own buffer is the only one, so each write is one write to the file.
    std::setvbuf(file, nullptr, _IONBF, 0);
    errno = 0;
    const bool written = WriteText(file, Text);
    int error = errno;
    // A temporary file is made durable first, so that the rename never puts an unwritten file
    // in place of the old one.
    int finishError = 0;
    if (!Finish(file, finishError) || !written) {
        throw EFWriteError(FileName, SystemReason(written ? finishError : error));
    }
    errno = 0;
    if (!output.Sync()) {
        throw EFWriteError(FileName, SystemReason(errno));
    }
    errno = 0;
    if (!output.Commit()) {
        throw EFCreateError(FileName, SystemReason(errno));
    }
}
