/*
 * Loads a whole RIFF file into memory on construction and turns it into a tree of chunks, then
 * answers questions about the AVI inside from that tree and the raw bytes. Find leads the header
 * and old-style index queries to one chunk, and the bounded reads U32 and U16 pick the fields out
 * of it. The tree stops at movi lists, so the queries about their chunks walk the bytes again.
 * Structural problems gather as text in errors, and the queries still work on whatever was read
 * before them.
 */
#include "support/RiffWalker.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "common/ByteOrder.h"

TRiffWalker::TRiffWalker(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors = "cannot open " + path + "\n";
        return;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file leaves top empty and reports nothing, as the walk starts at its own end.
    Walk(0, bytes.size(), top, 0);
}

// Reads sibling chunks between begin and end into one level of the tree. A bad chunk ends its
// level, but the siblings before it stay and the list that holds them is still kept by the caller.
void TRiffWalker::Walk(uint64_t begin, uint64_t end, std::vector<TRiffChunk>& into, int depth) {
    uint64_t at = begin;
    while (at + 8 <= end) {
        TRiffChunk c;
        c.id.assign(reinterpret_cast<const char*>(&bytes[at]), 4);
        c.offset = at;
        c.size = U32(at + 4);
        const bool list = c.id == "RIFF" || c.id == "LIST";
        // The sum is 64-bit, so a stored size close to 4 GB cannot wrap round and pass the check
        // below.
        const uint64_t dataEnd = at + 8 + c.size;
        if (dataEnd > end) {
            errors += "chunk " + c.id + " at " + std::to_string(at) + " runs past its parent\n";
            return;
        }
        if (list) {
            if (c.size < 4) {
                errors += "list without type at " + std::to_string(at) + "\n";
                return;
            }
            c.type.assign(reinterpret_cast<const char*>(&bytes[at + 8]), 4);
            // movi lists are read by MoviChunks, which need not keep every chunk.
            if (depth < 3 && c.type != "movi") {
                // The contents of a RIFF are depth 1, of hdrl depth 2 and of strl depth 3; a list
                // found at depth 3 is kept without children. The 12 bytes skipped are the chunk
                // header and the list type.
                Walk(at + 12, dataEnd, c.children, depth + 1);
            }
        }
        into.push_back(std::move(c));
        // Chunks start at even offsets and the pad byte is not part of size: data ending at 25
        // puts the next header at 26. When the pad byte is missing at the very end, at lands one
        // past end and is reported below.
        at = dataEnd + (dataEnd & 1);
    }
    if (at != end) {
        errors += "trailing bytes at " + std::to_string(at) + "\n";
    }
}

// A read that would cross the end of the file gives 0, which callers cannot tell from a stored 0.
uint32_t TRiffWalker::U32(uint64_t o) const {
    if (o + 4 > bytes.size()) {
        return 0;
    }
    return Le32(bytes.data() + o);
}

uint16_t TRiffWalker::U16(uint64_t o) const {
    if (o + 2 > bytes.size()) {
        return 0;
    }
    return static_cast<uint16_t>(Le16(bytes.data() + o));
}

// The chunk must lie wholly inside bytes, which Walk checks before it keeps one. For a list the
// type is left out, because DataOffset skips it.
std::vector<uint8_t> TRiffWalker::Data(const TRiffChunk& c) const {
    const uint64_t from = c.DataOffset();
    const uint64_t to = c.offset + 8 + c.size;
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(from),
                                bytes.begin() + static_cast<long>(to));
}

// Takes the first match at each step and never goes back to try a later sibling, so with several
// strl lists only the first is searched. The pointer leads into top and holds only while top is
// unchanged.
const TRiffChunk* TRiffWalker::Find(const std::vector<std::string>& path) const {
    const std::vector<TRiffChunk>* level = &top;
    const TRiffChunk* found = nullptr;
    for (const std::string& step : path) {
        const std::string id = step.substr(0, 4);
        // "LIST:hdrl" splits into id "LIST" and type "hdrl"; a bare "avih" has no type and matches
        // by id alone.
        const std::string type = step.size() > 5 ? step.substr(5) : "";
        found = nullptr;
        for (const TRiffChunk& c : *level) {
            if (c.id == id && (type.empty() || c.type == type)) {
                found = &c;
                break;
            }
        }
        if (!found) {
            return nullptr;
        }
        level = &found->children;
    }
    return found;
}

std::vector<const TRiffChunk*> TRiffWalker::Children(const TRiffChunk& parent,
                                                     const std::string& id) const {
    std::vector<const TRiffChunk*> out;
    for (const TRiffChunk& c : parent.children) {
        if (c.id == id) {
            out.push_back(&c);
        }
    }
    return out;
}

std::vector<uint32_t> TRiffWalker::MainHeader() const {
    std::vector<uint32_t> v;
    if (const TRiffChunk* c = Find({"RIFF:AVI ", "LIST:hdrl", "avih"})) {
        // Only whole 32-bit values are taken: 56 bytes give 14 of them, and a remainder under four
        // bytes is dropped.
        for (uint32_t i = 0; i + 4 <= c->size; i += 4) {
            v.push_back(U32(c->offset + 8 + i));
        }
    }
    return v;
}

std::vector<uint32_t> TRiffWalker::StreamHeader() const {
    std::vector<uint32_t> v;
    if (const TRiffChunk* c = Find({"RIFF:AVI ", "LIST:hdrl", "LIST:strl", "strh"})) {
        const uint64_t d = c->offset + 8;
        // The 16-bit fields get an element each, so byte 16 is element 5 and rcFrame begins at
        // element 13.
        v = {U32(d),      U32(d + 4),  U32(d + 8),  U16(d + 12), U16(d + 14), U32(d + 16),
             U32(d + 20), U32(d + 24), U32(d + 28), U32(d + 32), U32(d + 36), U32(d + 40),
             U32(d + 44), U16(d + 48), U16(d + 50), U16(d + 52), U16(d + 54)};
    }
    return v;
}

std::vector<uint8_t> TRiffWalker::StreamFormat() const {
    if (const TRiffChunk* c = Find({"RIFF:AVI ", "LIST:hdrl", "LIST:strl", "strf"})) {
        return Data(*c);
    }
    return {};
}

uint32_t TRiffWalker::OdmlTotalFrames() const {
    const TRiffChunk* c = Find({"RIFF:AVI ", "LIST:hdrl", "LIST:odml", "dmlh"});
    return c ? U32(c->offset + 8) : 0;
}

uint32_t TRiffWalker::SuperIndexCapacity() const {
    const TRiffChunk* c = Find({"RIFF:AVI ", "LIST:hdrl", "LIST:strl", "indx"});
    // A 24-byte header comes before entries of 16 bytes, so a size of 4120 has room for 256. The
    // size check keeps the unsigned subtraction from wrapping.
    return c && c->size >= 24 ? (c->size - 24) / 16 : 0;
}

std::vector<TSuperEntry> TRiffWalker::SuperIndex() const {
    std::vector<TSuperEntry> v;
    const TRiffChunk* c = Find({"RIFF:AVI ", "LIST:hdrl", "LIST:strl", "indx"});
    if (!c) {
        return v;
    }
    const uint64_t d = c->offset + 8;
    const uint32_t inUse = U32(d + 4);
    // The count in use is also limited by the chunk's size: 56 bytes hold two entries, whatever
    // the count says.
    for (uint32_t i = 0; i < inUse && 24 + 16 * (i + 1) <= c->size; ++i) {
        const uint64_t e = d + 24 + 16 * uint64_t{i};
        v.push_back({U32(e) | (uint64_t{U32(e + 4)} << 32), U32(e + 8), U32(e + 12)});
    }
    return v;
}

std::vector<TIndexEntry> TRiffWalker::StandardIndex(uint64_t offset) const {
    std::vector<TIndexEntry> v;
    const uint64_t d = offset + 8;
    const uint32_t entries = U32(d + 4);
    const uint64_t base = U32(d + 12) | (uint64_t{U32(d + 16)} << 32);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t e = d + 24 + 8 * uint64_t{i};
        const uint32_t size = U32(e + 4);
        // Entries point at chunk data, hence the 8 taken off to reach the header. The top bit of
        // the size marks a frame that is not a key frame: 0x80000400 means 1024 bytes, not key.
        v.push_back({base + U32(e) - 8, size & 0x7FFFFFFFu, (size & 0x80000000u) == 0});
    }
    return v;
}

std::vector<TIndexEntry> TRiffWalker::Idx1() const {
    std::vector<TIndexEntry> v;
    const TRiffChunk* idx1 = Find({"RIFF:AVI ", "idx1"});
    const TRiffChunk* movi = Find({"RIFF:AVI ", "LIST:movi"});
    if (!idx1 || !movi) {
        return v;
    }
    // Offsets in idx1 count from the "movi" type itself, so the first chunk of the list has offset
    // 4.
    const uint64_t moviTag = movi->offset + 8;
    for (uint64_t e = idx1->offset + 8; e + 16 <= idx1->offset + 8 + idx1->size; e += 16) {
        v.push_back({moviTag + U32(e + 8), U32(e + 12), (U32(e + 4) & 0x10) != 0});
    }
    return v;
}

std::vector<TRiffChunk> TRiffWalker::MoviChunks() const {
    std::vector<TRiffChunk> v;
    for (const TRiffChunk& riff : top) {
        for (const TRiffChunk& list : riff.children) {
            if (list.id == "LIST" && list.type == "movi") {
                // Walk the movi list here, since Walk stops descending above it.
                uint64_t at = list.offset + 12;
                const uint64_t end = list.offset + 8 + list.size;
                while (at + 8 <= end) {
                    TRiffChunk c;
                    c.id.assign(reinterpret_cast<const char*>(&bytes[at]), 4);
                    c.offset = at;
                    c.size = U32(at + 4);
                    if (c.id != "ix00") {
                        v.push_back(c);
                    }
                    // Steps by the size's own parity, since size excludes the pad byte. A nested
                    // list counts as one chunk and is not entered.
                    at += 8 + c.size + (c.size & 1);
                }
            }
        }
    }
    return v;
}

// Must step and skip exactly as MoviChunks does for the two to agree; it builds no chunk objects
// on the way.
size_t TRiffWalker::MoviChunkCount() const {
    size_t n = 0;
    for (const TRiffChunk& riff : top) {
        for (const TRiffChunk& list : riff.children) {
            if (list.id == "LIST" && list.type == "movi") {
                uint64_t at = list.offset + 12;
                const uint64_t end = list.offset + 8 + list.size;
                while (at + 8 <= end) {
                    const uint32_t size = U32(at + 4);
                    n += std::memcmp(&bytes[at], "ix00", 4) != 0;
                    at += 8 + uint64_t{size} + (size & 1);
                }
            }
        }
    }
    return n;
}
