// A small independent reader of RIFF/AVI files for the tests: the chunk tree, the headers that
// libavformat hides (avih, strh, strf, indx, dmlh) and the three kinds of index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TRiffChunk {
    std::string id;      // "RIFF", "LIST", "00db", ...
    std::string type;    // form or list type for RIFF and LIST ("AVI ", "movi"), else empty
    uint64_t offset = 0; // of the chunk header
    uint32_t size = 0;   // as stored
    std::vector<TRiffChunk> children;
    uint64_t DataOffset() const { return offset + (type.empty() ? 8 : 12); }
};

struct TIndexEntry {
    uint64_t chunk = 0; // absolute offset of the chunk header
    uint32_t size = 0;
    bool key = false;
};

struct TSuperEntry {
    uint64_t offset = 0;
    uint32_t size = 0;
    uint32_t duration = 0;
};

class TRiffWalker {
public:
    explicit TRiffWalker(const std::string& path);

    bool Ok() const { return errors.empty(); }
    std::string errors; // structural problems, one per line
    std::vector<uint8_t> bytes;
    std::vector<TRiffChunk> top; // RIFF segments

    // The first chunk along a path such as {"RIFF:AVI ", "LIST:hdrl", "avih"}; null if none.
    const TRiffChunk* Find(const std::vector<std::string>& path) const;
    std::vector<const TRiffChunk*> Children(const TRiffChunk& parent, const std::string& id) const;

    uint32_t U32(uint64_t offset) const;
    uint16_t U16(uint64_t offset) const;
    std::vector<uint8_t> Data(const TRiffChunk& c) const;

    // avih, strh as 14 and 16 values in file order (strh: rcFrame as four 16-bit values).
    std::vector<uint32_t> MainHeader() const;
    std::vector<uint32_t> StreamHeader() const;
    std::vector<uint8_t> StreamFormat() const;
    uint32_t OdmlTotalFrames() const;
    std::vector<TSuperEntry> SuperIndex() const;
    uint32_t SuperIndexCapacity() const;
    // Entries of the ix00 at offset (the chunk header), resolved to chunk headers.
    std::vector<TIndexEntry> StandardIndex(uint64_t offset) const;
    std::vector<TIndexEntry> Idx1() const;
    // Every chunk in every movi list, in file order, ix00 excluded; or just how many there are.
    std::vector<TRiffChunk> MoviChunks() const;
    size_t MoviChunkCount() const;

private:
    void Walk(uint64_t begin, uint64_t end, std::vector<TRiffChunk>& into, int depth);
};
