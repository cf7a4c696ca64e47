// The index of one RIFF segment as the writer keeps it: runs of chunks rather than one entry
// per position, so a long stretch of skipped positions costs one run. Written out as the
// segment's OpenDML standard index (ix00) and, for the first segment, the AVI 1.0 idx1.
#pragma once

#include <cstdint>
#include <vector>

#include "avi/AviOutput.h"
#include "common/WinTypes.h"

// A written sample (Count 1), or Count skipped positions: empty chunks 8 bytes apart, or a
// sample that shows a chunk written before once more (Count 1, Refers): its entry lists that
// chunk, and the file holds no chunk of its own for it.
struct TIndexRun {
    uint64_t Offset = 0; // file offset of the first chunk's header
    uint32_t Size = 0;   // data bytes of each chunk
    uint32_t Count = 1;
    bool Key = false;
    bool Refers = false;
    uint32_t First = 0; // the segment's entry it starts at
};

constexpr uint64_t StandardIndexBytes(uint64_t entries) {
    return 8 + 24 + 8 * entries;
}
constexpr uint64_t Idx1Bytes(uint64_t entries) {
    return 8 + 16 * entries;
}

// Queues the standard index chunk (tag 'ix00' for the first stream, 'ix01' for the second) for
// entries chunks with id chunkId; offsets count from base (the segment's 'movi' tag).
void PutStandardIndex(TAviOutput& out, FOURCC chunkId, uint64_t base,
                      const std::vector<TIndexRun>& runs, uint32_t entries,
                      FOURCC tag = mmioFOURCC('i', 'x', '0', '0'));
// Queues the 'idx1' chunk; offsets count from moviTag, the position of the 'movi' tag. The
// second stream's chunks (soundId, soundRuns: each run one chunk) are listed among the first's
// in file order; an entry that refers to an earlier chunk follows the entry before it.
void PutIdx1(TAviOutput& out, FOURCC chunkId, uint64_t moviTag, const std::vector<TIndexRun>& runs,
             uint32_t entries, FOURCC soundId = 0, const std::vector<TIndexRun>& soundRuns = {});
