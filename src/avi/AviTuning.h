// Tuning knobs of the AVI writer. They apply to files opened after they are set. The defaults
// are what the program uses; tests lower them to exercise segment changes and full disks with
// small files.
#pragma once

#include <cstdint>
#include <limits>

struct TAviTuning {
    // A RIFF segment is closed, and the file goes on in a 'RIFF AVIX' segment, before it would
    // pass this many bytes (indexes included).
    uint64_t SegmentSize = uint64_t{1} << 30;
    // Entries reserved in the super index, one per segment; 0 reserves enough for the size of
    // the file system the file is on.
    uint32_t SuperIndexEntries = 0;
    // The file takes no byte at or beyond this offset, as if the disk were full there.
    uint64_t WriteLimit = std::numeric_limits<uint64_t>::max();
    // > 0: the n-th write to the file (a gathered write or a patch, counted from the open) is
    // refused by the "disk" and writes nothing, as a failing disk may refuse one; the writes
    // before and after it go through.
    uint64_t FailAtWrite = 0;
    // Refuse a sample when the room left on the file system would not also hold the index it
    // needs, so that a full disk still leaves an indexed file. When off (or when the file
    // system's count was wrong), the release gives up the last samples to fit the index.
    bool ReserveIndexRoom = true;
};

// The knobs in force (not thread-safe: set them before opening files).
TAviTuning& AviTuning();
