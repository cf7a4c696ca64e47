/*
 * Makes text fit for display in one pass from its first byte to its last. Escaped asks
 * Utf8CharLength how long the character at each position is, then either copies its bytes whole or
 * writes them as hex escapes. The two public functions differ only in whether line feeds and tabs
 * pass through.
 */
#include "common/ShownName.h"

#include <cstdint>

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    static const char Hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += Hex[byte >> 4];
    out += Hex[byte & 0xF];
}

std::string Escaped(const std::string& text, bool keepLines) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = Utf8CharLength(text, i);
        const bool kept = keepLines && (c == '\n' || c == '\t');
        // C0 controls, DEL, and the C1 controls (U+0080..U+009F, C2 80..C2 9F in UTF-8), which
        // some terminals take as commands.
        const bool control =
            c < 0x20 || c == 0x7F ||
            (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (length == 0 || (control && !kept)) {
            // A malformed byte is escaped alone, so the scan resumes at the very next byte and a
            // valid character there still shows; a C1 control loses both bytes, U+0085 becoming
            // \xC2\x85.
            const size_t count = length == 0 ? 1 : length;
            for (size_t k = 0; k < count; ++k) {
                AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
            }
            i += count;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace

size_t Utf8CharLength(const std::string& Text, size_t At) {
    const auto c = static_cast<unsigned char>(Text[At]);
    size_t more = 0;
    uint32_t code = 0;
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        code = c & 0x07;
    } else {
        return 0;
    }
    // At + more indexes the last byte needed, so E2 82 ending a text is refused before anything
    // past it is read.
    if (At + more >= Text.size()) {
        return 0; // cut short
    }
    for (size_t k = 1; k <= more; ++k) {
        const auto n = static_cast<unsigned char>(Text[At + k]);
        if ((n & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (n & 0x3F);
    }
    // Two-byte forms need no check here, as a lead of C2 or more already gives at least 0x80.
    if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (more == 3 && (code < 0x10000 || code > 0x10FFFF))) {
        return 0;
    }
    return more + 1;
}

std::string ShownName(const std::string& Name) {
    return Escaped(Name, false);
}

std::string ShownText(const std::string& Text) {
    return Escaped(Text, true);
}
