#include "avi/AviIndex.h"

#include <array>

#include "common/ByteOrder.h"

namespace {

constexpr uint32_t NotKey = 0x80000000u; // ix00: set in a size for a chunk that is no key frame

// Gathers fixed-size entries and queues them a block at a time.
template <size_t EntryBytes> class TEntryBlock {
public:
    explicit TEntryBlock(TAviOutput& out) : out_(out) {}
    ~TEntryBlock() { Drain(); }
    uint8_t* Next() {
        if (used_ + EntryBytes > block_.size()) {
            Drain();
        }
        uint8_t* p = block_.data() + used_;
        used_ += EntryBytes;
        return p;
    }

private:
    void Drain() {
        out_.Put(block_.data(), used_);
        out_.Flush(); // the block is reused, so it must reach the file first
        used_ = 0;
    }
    TAviOutput& out_;
    // 16-byte entries make this 64 KiB, which Put queues by pointer; 8-byte entries make 32 KiB,
    // which it copies.
    std::array<uint8_t, 4096 * EntryBytes> block_;
    size_t used_ = 0;
};

} // namespace

void PutStandardIndex(TAviOutput& out, FOURCC chunkId, uint64_t base,
                      const std::vector<TIndexRun>& runs, uint32_t entries, FOURCC tag) {
    uint8_t head[32];
    PutLe32(head, tag);
    PutLe32(head + 4, static_cast<uint32_t>(StandardIndexBytes(entries) - 8));
    PutLe16(head + 8, 2); // wLongsPerEntry
    head[10] = 0;         // bIndexSubType
    head[11] = 1;         // bIndexType: AVI_INDEX_OF_CHUNKS
    PutLe32(head + 12, entries);
    PutLe32(head + 16, chunkId);
    PutLe64(head + 20, base);
    PutLe32(head + 28, 0);
    out.Put(head, sizeof head);
    TEntryBlock<8> block(out);
    for (const TIndexRun& run : runs) {
        const uint32_t size = run.Size | (run.Key ? 0 : NotKey);
        for (uint32_t i = 0; i < run.Count; ++i) {
            uint8_t* e = block.Next();
            PutLe32(e, static_cast<uint32_t>(run.Offset + 8 * uint64_t{i} + 8 - base));
            PutLe32(e + 4, size);
        }
    }
}

void PutIdx1(TAviOutput& out, FOURCC chunkId, uint64_t moviTag, const std::vector<TIndexRun>& runs,
             uint32_t entries, FOURCC soundId, const std::vector<TIndexRun>& soundRuns) {
    uint8_t head[8];
    PutLe32(head, mmioFOURCC('i', 'd', 'x', '1'));
    PutLe32(head + 4, static_cast<uint32_t>(Idx1Bytes(entries + soundRuns.size()) - 8));
    out.Put(head, sizeof head);
    TEntryBlock<16> block(out);
    const auto put = [&](FOURCC id, const TIndexRun& run) {
        const uint32_t flags = run.Key ? 0x10 : 0;
        for (uint32_t i = 0; i < run.Count; ++i) {
            uint8_t* e = block.Next();
            PutLe32(e, id);
            PutLe32(e + 4, flags);
            PutLe32(e + 8, static_cast<uint32_t>(run.Offset + 8 * uint64_t{i} - moviTag));
            PutLe32(e + 12, run.Size);
        }
    };
    // No sound chunk lies inside a run: a run's chunks were written one after the other.
    size_t next = 0;
    for (const TIndexRun& run : runs) {
        for (; !run.Refers && next < soundRuns.size() && soundRuns[next].Offset < run.Offset;
             ++next) {
            put(soundId, soundRuns[next]);
        }
        put(chunkId, run);
    }
    for (; next < soundRuns.size(); ++next) {
        put(soundId, soundRuns[next]);
    }
}
