#include "framelist/FileList.h"

#include <algorithm>
#include <cstring>

#include "common/Exceptions.h"
#include "common/InputFile.h"

namespace {

constexpr size_t BlockSize = 4096;
constexpr size_t MaxName = 255;
constexpr char CtrlZ = 0x1A;

using TLineSink = std::function<void(std::string&& Line)>;

// Hands on the lines of text; a last piece without a line end is a line too.
void SplitLines(const char* text, size_t size, const TLineSink& onLine) {
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            onLine(std::string(text + start, std::min(i - start, MaxName)));
            if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < size) {
        onLine(std::string(text + start, std::min(size - start, MaxName)));
    }
}

// Reads the text block by block from the start of the file and hands each run of whole lines
// to onText (null: only checks). Raises "Line too long" for a full block without a line feed
// after its first byte.
void ScanBlocks(const TTextReader& read, const std::function<void(const char*, size_t)>& onText) {
    char block[BlockSize];
    size_t carried = 0; // the unfinished last line of the previous block
    for (;;) {
        size_t filled = carried + read(block + carried, BlockSize - carried);
        bool end = filled < BlockSize;
        if (const void* z = std::memchr(block, CtrlZ, filled)) {
            filled = static_cast<size_t>(static_cast<const char*>(z) - block);
            end = true;
        }
        if (end) {
            if (onText) {
                onText(block, filled);
            }
            return;
        }
        size_t lastFeed = BlockSize - 1;
        while (lastFeed > 0 && block[lastFeed] != '\n') {
            --lastFeed;
        }
        if (lastFeed == 0) {
            throw EStreamError("Line too long");
        }
        if (onText) {
            onText(block, lastFeed + 1);
        }
        carried = BlockSize - lastFeed - 1;
        std::memmove(block, block + lastFeed + 1, carried);
    }
}

} // namespace

void ForEachFileListLine(const std::string& FileName, const TLineSink& OnLine) {
    TInputFile file(FileName);
    const TTextReader read = [&](char* into, size_t size) { return file.Read(into, size); };
    // First the whole text is checked, so that a line too long anywhere adds nothing; then it
    // is read again for its lines.
    ScanBlocks(read, nullptr);
    file.Rewind();
    ScanBlocks(read, [&](const char* text, size_t size) { SplitLines(text, size, OnLine); });
}

void ForEachFileListLineFrom(const TTextReader& Read, const TLineSink& OnLine) {
    ScanBlocks(Read, [&](const char* text, size_t size) { SplitLines(text, size, OnLine); });
}

std::vector<std::string> ReadFileList(const std::string& FileName) {
    std::vector<std::string> lines;
    ForEachFileListLine(FileName, [&](std::string&& line) { lines.push_back(std::move(line)); });
    return lines;
}
