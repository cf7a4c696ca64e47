/*
 * Replaces FFmpeg's log callback with one that formats a line into a fixed buffer and escapes it
 * before printing.
 */
#include "image/LibraryLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "common/ShownName.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

void OnLibraryLine(void* object, int level, const char* format, va_list args) {
    // FFmpeg's levels grow as severity falls, so larger means less grave.
    if (level > AV_LOG_PANIC) {
        return;
    }
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof line, &printPrefix);
    std::fprintf(stderr, "FFmpeg: %s", ShownText(line).c_str());
}

} // namespace

void RouteLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(OnLibraryLine); });
}
