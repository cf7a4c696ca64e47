// The RIFF/AVI writer behind the AVIFile operations: one file with at most one video stream and,
// after it, one sound stream (fixed-size samples, '01wb' chunks among the frames' own).
// The header is laid out when the first sample is written (the format is known by then), the
// samples follow in RIFF segments, and Finish writes the last index and patches sizes, counts
// and the header. Every Write is all or nothing: when the file system refuses a byte, the file
// is cut back to where the call started. The file replaces the one at its path only when Finish
// completed it (TReplacement), and not when the file system ran out of room for it: an earlier
// file of that name then stays as it was, and without one the frames that fitted go in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "avi/Avi.h"
#include "avi/AviIndex.h"
#include "avi/AviOutput.h"
#include "avi/AviTuning.h"
#include "common/Replacement.h"

class TAviWriter {
public:
    explicit TAviWriter(const TAviTuning& tuning) : tuning_(tuning) {}

    bool Open(const char* path);

    bool HasStream() const { return hasStream_; }
    void AddStream(const AVISTREAMINFO& info);
    HRESULT SetFormat(const void* format, int32_t size);
    // strh fccHandler; AVIERR_UNSUPPORTED once the header is laid out.
    HRESULT SetHandler(FOURCC fccHandler);
    // strh rcFrame; AVIERR_UNSUPPORTED once the header is laid out.
    HRESULT SetFrame(const RECT& rcFrame);
    HRESULT Write(int32_t start, const void* data, int32_t size, bool key);
    // Stores at start the sample at earlier once more, as an index entry for the chunk that
    // holds it: no bytes of its own. Only for a key frame with data in the segment being
    // written (the indexes count their offsets from its start); AVIERR_UNSUPPORTED otherwise,
    // writing nothing, so that the caller writes the sample's bytes. The header then tells
    // readers to take the order of the samples from the index, not from the file.
    HRESULT Repeat(int32_t start, int32_t earlier);
    // The stream's information with its current length.
    AVISTREAMINFO Info() const;

    // The sound stream, added after the video stream and before the first sample; its samples
    // are info.dwSampleSize bytes each.
    bool HasSound() const { return hasSound_; }
    void AddSound(const AVISTREAMINFO& info);
    // Its format block (a WAVEFORMATEX); as SetFormat.
    HRESULT SetSoundFormat(const void* format, int32_t size);
    // Stores samples sound samples (size bytes) in one chunk, at start: the sound's end, since
    // a sound stream has no gaps (AVIERR_BADPARAM otherwise). All or nothing, as Write.
    HRESULT WriteSound(int32_t start, int32_t samples, const void* data, int32_t size);
    AVISTREAMINFO SoundInfo() const;

    // The system's error number of the latest write refused (ENOSPC when the file system had
    // no room left for a sample and its index); 0: none.
    int WriteError() const { return error_ ? error_ : out_.Error(); }

    // Completes the file, closes it and puts it in place. AVIERR_FILEWRITE when any write failed
    // on the way, or when it could not be put in place.
    HRESULT Finish();

private:
    // Keeps a stream's format in kept, or, once the header is laid out, confirms it is the same.
    HRESULT StoreFormat(const void* format, int32_t size, std::vector<uint8_t>& kept);
    struct TSegmentHead {
        uint64_t RiffStart = 0;
        uint64_t Start = 0;        // the stream position of its first entry
        uint64_t MoviList = 0;     // offset of the movi LIST header; its tag is 8 bytes on
        uint64_t End = 0;          // end of the chunks in movi
        uint32_t Entries = 0;      // positions (chunks) in the segment
        uint32_t SoundEntries = 0; // sound chunks in the segment
        uint64_t SoundSamples = 0; // and the sound samples they hold
        // Filled when the segment is closed.
        bool Closed = false;
        uint64_t IndexPos = 0;      // ix00, 0 when the segment has none
        uint64_t IndexBytes = 0;    // whole ix00 chunk
        uint64_t SoundIndexPos = 0; // ix01, 0 when the segment has none
        uint64_t SoundIndexBytes = 0;
        bool HasIdx1 = false;
        uint64_t RiffEnd = 0;
    };
    struct TSegment : TSegmentHead {
        std::vector<TIndexRun> Runs;      // freed once the segment's index is on disk
        std::vector<TIndexRun> SoundRuns; // one chunk each
    };
    struct TState { // what a failed Write restores
        uint64_t end = 0;
        size_t segments = 0;
        TSegmentHead last;
        size_t lastRuns = 0;
        size_t lastSoundRuns = 0;
        uint64_t length = 0;
        uint64_t soundLength = 0;
        bool headerWritten = false;
    };

    uint64_t HeaderBytes() const;
    std::vector<uint8_t> MakeHeader() const;
    void PutHeader();
    uint64_t IndexBytes(const TSegment& s, uint32_t extraEntries = 0,
                        uint32_t extraSound = 0) const;
    uint64_t SegmentBytes(const TSegment& s, uint32_t extraEntries, uint32_t extraSound = 0) const;
    // Where the segment's movi list ends: its chunks and, once closed, its indexes.
    static uint64_t MoviEnd(const TSegment& s);
    // The sound stream's LIST strl (strh, strf, indx) as it stands.
    std::vector<uint8_t> SoundList() const;
    bool StartSegment();
    void CloseSegment(TSegment& s);
    HRESULT AppendEmpties(uint64_t count);
    HRESULT AppendChunk(const void* data, uint32_t size, bool key);
    HRESULT AppendReference(uint64_t earlier);
    // A sample of size bytes at start, appended by append once the positions before it are
    // filled: all or nothing, as Write.
    template <class F> HRESULT Append(int32_t start, uint32_t size, F append);
    TState Save() const;
    void Restore(const TState& state);
    void ReleaseClosedRuns();
    bool CompleteLastSegment();
    bool DropTail(TSegment& s, uint64_t room, uint64_t slack);
    bool PatchAll();
    // Puts the file in place when complete, else removes it; false when it is not in place.
    bool Replace(bool complete);

    TAviTuning tuning_;
    std::unique_ptr<TReplacement> replacement_;
    TAviOutput out_;
    int error_ = 0;       // a refusal of the writer's own (no room for a sample and its index)
    bool noRoom_ = false; // the file system ran out of room at some write
    bool hasStream_ = false;
    AVISTREAMINFO info_;
    std::vector<uint8_t> format_;
    bool headerWritten_ = false;
    FOURCC chunkId_ = 0;
    uint32_t superEntries_ = 0; // reserved in the super index
    uint64_t length_ = 0;       // positions written, skipped ones included
    uint32_t largest_ = 0;      // largest sample
    bool writeFailed_ = false;
    bool refers_ = false; // some entry lists a chunk written for an earlier sample
    std::vector<TSegment> segments_;
    std::vector<uint8_t> header_;      // queued at the first write
    std::vector<uint8_t> emptyChunks_; // a block of empty chunks, written for skipped positions
    bool hasSound_ = false;
    AVISTREAMINFO soundInfo_;
    std::vector<uint8_t> soundFormat_;
    uint64_t soundLength_ = 0;  // sound samples written
    uint32_t soundLargest_ = 0; // largest sound chunk
};
