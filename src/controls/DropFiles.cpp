/*
 * Maps 16-bit handles to lists of file names in one map shared by the whole process; a list stays
 * there until its handle is finished.
 */
#include "controls/DropFiles.h"

#include <map>
#include <utility>

#include "common/Exceptions.h"

namespace {
std::map<uint16_t, std::vector<std::string>>& Lists() {
    static std::map<uint16_t, std::vector<std::string>> lists;
    return lists;
}
} // namespace

uint16_t DragRegister(std::vector<std::string> Files) {
    static uint16_t last = 0;
    auto& lists = Lists();
    if (lists.size() >= 65535) {
        throw EOutOfResources("Too many dropped-file lists");
    }
    // Skip 0 and handles still in use.
    do {
        // The counter wraps from 65535 to 0, so old handles come round again. The size check above
        // leaves at least one nonzero value free, so the loop ends.
        ++last;
    } while (last == 0 || lists.count(last) != 0);
    lists.emplace(last, std::move(Files));
    return last;
}

int DragQueryFileCount(uint16_t HDrop) {
    const auto it = Lists().find(HDrop);
    return it == Lists().end() ? 0 : static_cast<int>(it->second.size());
}

std::string DragQueryFile(uint16_t HDrop, int Index) {
    const auto it = Lists().find(HDrop);
    if (it == Lists().end() || Index < 0 || Index >= static_cast<int>(it->second.size())) {
        return {};
    }
    return it->second[static_cast<size_t>(Index)];
}

void DragFinish(uint16_t HDrop) {
    Lists().erase(HDrop);
}
