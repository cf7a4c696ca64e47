#include "framelist/FileListWriter.h"

#include <algorithm>
#include <cstdio>

#include "common/Exceptions.h"
#include "common/Replacement.h"

namespace {

const char* const WriteError = "Stream write error";

// Writes the text in blocks of the tuned size. False when a write falls short.
bool WriteText(std::FILE* file, const std::string& text) {
    const TFileListWriterTuning& tuning = FileListWriterTuning();
    const std::size_t blockSize = std::max<std::size_t>(tuning.BlockSize, 1);
    int writes = 0;
    for (std::size_t at = 0; at < text.size(); at += blockSize) {
        const std::size_t count = std::min(blockSize, text.size() - at);
        ++writes;
        if (writes == tuning.FailAtWrite ||
            std::fwrite(text.data() + at, 1, count, file) != count) {
            return false;
        }
    }
    return true;
}

// Flushes and closes the file; false when any of it fails.
bool Finish(std::FILE* file) {
    const bool ok = std::fflush(file) == 0;
    return std::fclose(file) == 0 && ok;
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
    std::FILE* file = output.Open();
    if (file == nullptr) {
        throw EFCreateError(FileName);
    }
    // Our own buffer is the only one, so each write is one write to the file.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const bool written = WriteText(file, Text);
    // A new file is made durable first, so that the rename never puts an unwritten file in
    // place of the old one.
    if (!Finish(file) || !written || !output.Sync()) {
        throw EStreamError(WriteError);
    }
    if (!output.Commit()) {
        throw EFCreateError(FileName);
    }
}
