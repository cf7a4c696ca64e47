/*
 * Builds an AVI file as one 'AVI ' segment followed by 'AVIX' segments, with indexes at the end of
 * a segment and sizes patched in last. PutHeader fixes the header's length before the first chunk,
 * so formats, handler and frame have to be set by then. Write, Repeat and WriteSound save the
 * state, append to the last segment and flush, then either advance the lengths or restore what was
 * saved. CloseSegment turns a segment's run lists into index chunks. Finish comes last: it closes
 * the last segment, giving up samples if the index does not fit, patches the header, closes the
 * file and commits or discards the replacement.
 */
#include "avi/AviWriter.h"

#include "avi/WaveFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/ByteOrder.h"

namespace {

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIF_MUSTUSEINDEX = 0x20;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint32_t AVIF_TRUSTCKTYPE = 0x800;
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

constexpr uint64_t MainHeaderBytes = 56;
constexpr uint64_t StreamHeaderBytes = 56;
constexpr uint64_t ExtHeaderBytes = 248; // dmlh
constexpr uint64_t SuperIndexHead = 24;
constexpr uint64_t SuperIndexEntryBytes = 16;
constexpr uint64_t MaxSegment = uint64_t{1} << 31; // keeps RIFF sizes and ix00 offsets in 32 bits
constexpr int32_t MaxFormatBytes = 16 << 20;
// 8192 chunks of 8 bytes make 64 KiB, the size from which TAviOutput::Put takes bytes from the
// caller's memory, so a full block is queued without a copy.
constexpr uint32_t EmptyChunksPerBlock = 8192;
constexpr FOURCC SoundChunkId = mmioFOURCC('0', '1', 'w', 'b');

uint32_t Clamp32(uint64_t v) {
    return static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu));
}

// Little-endian bytes of a header under construction.
class TBytes {
public:
    void U16(uint16_t v) {
        Grow(2, [&](uint8_t* p) { PutLe16(p, v); });
    }
    void U32(uint32_t v) {
        Grow(4, [&](uint8_t* p) { PutLe32(p, v); });
    }
    void U64(uint64_t v) {
        Grow(8, [&](uint8_t* p) { PutLe64(p, v); });
    }
    void Tag(const char* t) { U32(mmioFOURCC(t[0], t[1], t[2], t[3])); }
    void Bytes(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        v.insert(v.end(), p, p + n);
    }
    void Zeros(size_t n) { v.resize(v.size() + n, 0); }
    // Starts a chunk (or LIST) whose size is filled in by End.
    size_t Begin(const char* tag) {
        Tag(tag);
        U32(0);
        return v.size();
    }
    void End(size_t begun) {
        // begun is an offset, not a pointer, so it survives the vector's growth. With begun 20 and
        // 76 bytes built, the size 56 is stored at offset 16.
        PutLe32(v.data() + begun - 4, static_cast<uint32_t>(v.size() - begun));
    }
    std::vector<uint8_t> v;

private:
    template <class F> void Grow(size_t n, F put) {
        v.resize(v.size() + n);
        put(v.data() + v.size() - n);
    }
};

// The fields of a stream header (strh) from info; a sound stream's frame rectangle is zeros.
void StreamHeaderFields(TBytes& b, const AVISTREAMINFO& info, bool frame) {
    // The order and widths are the layout of strh: 48 bytes up to dwSampleSize and 8 for the
    // rectangle, the 56 that HeaderBytes counts.
    b.U32(info.fccType);
    b.U32(info.fccHandler);
    b.U32(info.dwFlags);
    b.U16(info.wPriority);
    b.U16(info.wLanguage);
    b.U32(info.dwInitialFrames);
    b.U32(info.dwScale);
    b.U32(info.dwRate);
    b.U32(info.dwStart);
    b.U32(info.dwLength);
    b.U32(info.dwSuggestedBufferSize);
    b.U32(info.dwQuality);
    b.U32(info.dwSampleSize);
    if (frame) {
        b.U16(static_cast<uint16_t>(info.rcFrame.left));
        b.U16(static_cast<uint16_t>(info.rcFrame.top));
        b.U16(static_cast<uint16_t>(info.rcFrame.right));
        b.U16(static_cast<uint16_t>(info.rcFrame.bottom));
    } else {
        b.Zeros(8);
    }
}

// One segment's standard index as the stream's OpenDML super index lists it.
struct TIndexEntry {
    uint64_t Pos = 0;
    uint64_t Bytes = 0;
    uint32_t Duration = 0; // in the stream's samples
};

// A stream's LIST strl: its header, its format and its super index over the segments' indexes
// (as many as the header has room for; the rest of that room zeros).
void StreamList(TBytes& b, const AVISTREAMINFO& info, bool frame,
                const std::vector<uint8_t>& format, uint32_t chunkId,
                const std::vector<TIndexEntry>& entries, uint32_t room) {
    const size_t strl = b.Begin("LIST");
    b.Tag("strl");
    const size_t strh = b.Begin("strh");
    StreamHeaderFields(b, info, frame);
    b.End(strh);
    const size_t strf = b.Begin("strf");
    b.Bytes(format.data(), format.size());
    b.End(strf);
    // The pad byte follows End, so it stays out of the chunk's size: a format of 41 bytes is
    // stored with size 41 and takes 42.
    b.Zeros(format.size() & 1);
    const size_t indx = b.Begin("indx");
    b.U16(4); // wLongsPerEntry
    b.U16(0); // bIndexSubType 0, bIndexType AVI_INDEX_OF_INDEXES
    b.U32(static_cast<uint32_t>(entries.size()));
    b.U32(chunkId);
    b.Zeros(12);
    uint32_t used = 0;
    for (const TIndexEntry& e : entries) {
        if (used == room) {
            break;
        }
        b.U64(e.Pos);
        b.U32(static_cast<uint32_t>(e.Bytes));
        b.U32(e.Duration);
        ++used;
    }
    // Unused slots keep the list's length independent of the number of segments, so the final
    // header fits over the first one. With room 16 and 3 used, 13 * 16 = 208 zeros follow.
    b.Zeros(SuperIndexEntryBytes * (room - used));
    b.End(indx);
    b.End(strl);
}

} // namespace

bool TAviWriter::Open(const char* path) {
    replacement_ = std::make_unique<TReplacement>(path);
    if (!replacement_->Usable() ||
        !out_.Open(replacement_->Path().c_str(), tuning_.WriteLimit, tuning_.FailAtWrite)) {
        replacement_.reset();
        return false;
    }
    return true;
}

void TAviWriter::AddStream(const AVISTREAMINFO& info) {
    hasStream_ = true;
    info_ = info;
}

// Shared by both streams. Before the header is laid out a later call replaces the kept format;
// afterwards the format's size is part of the offset of the chunks behind it, so it can no longer
// change.
HRESULT TAviWriter::StoreFormat(const void* format, int32_t size, std::vector<uint8_t>& kept) {
    if (format == nullptr || size <= 0) {
        return AVIERR_BADPARAM;
    }
    if (size > MaxFormatBytes) {
        return AVIERR_BADSIZE;
    }
    const uint8_t* p = static_cast<const uint8_t*>(format);
    if (headerWritten_) {
        // The header is laid out; only the format already there can be confirmed.
        const bool same = static_cast<size_t>(size) == kept.size() &&
                          std::memcmp(p, kept.data(), kept.size()) == 0;
        return same ? AVIERR_OK : AVIERR_UNSUPPORTED;
    }
    kept.assign(p, p + size);
    return AVIERR_OK;
}

HRESULT TAviWriter::SetFormat(const void* format, int32_t size) {
    return StoreFormat(format, size, format_);
}

HRESULT TAviWriter::SetHandler(FOURCC fccHandler) {
    if (headerWritten_) {
        return AVIERR_UNSUPPORTED;
    }
    info_.fccHandler = fccHandler;
    return AVIERR_OK;
}

HRESULT TAviWriter::SetFrame(const RECT& rcFrame) {
    if (headerWritten_) {
        return AVIERR_UNSUPPORTED;
    }
    info_.rcFrame = rcFrame;
    return AVIERR_OK;
}

void TAviWriter::AddSound(const AVISTREAMINFO& info) {
    hasSound_ = true;
    soundInfo_ = info;
}

HRESULT TAviWriter::SetSoundFormat(const void* format, int32_t size) {
    return StoreFormat(format, size, soundFormat_);
}

// Length and buffer size come from what has been written; a suggested buffer size given at
// creation is kept when it is larger than the largest chunk.
AVISTREAMINFO TAviWriter::SoundInfo() const {
    AVISTREAMINFO info = soundInfo_;
    info.dwLength = Clamp32(soundLength_);
    info.dwSuggestedBufferSize = std::max(soundInfo_.dwSuggestedBufferSize, soundLargest_);
    return info;
}

AVISTREAMINFO TAviWriter::Info() const {
    AVISTREAMINFO info = info_;
    info.dwLength = Clamp32(length_);
    info.dwSuggestedBufferSize = std::max(info_.dwSuggestedBufferSize, largest_);
    return info;
}

// Has to agree with the length of what MakeHeader builds, since the first chunk's offset is taken
// from this sum. One stream with a 40-byte format and 16 super index entries gives 88 + 76 + 48 +
// 288 + 268 + 12 = 780 bytes.
uint64_t TAviWriter::HeaderBytes() const {
    uint64_t n = 12 + 12 + 8 + MainHeaderBytes; // RIFF, LIST hdrl, avih
    if (hasStream_) {
        n += 12 + 8 + StreamHeaderBytes;                                // LIST strl, strh
        n += 8 + format_.size() + (format_.size() & 1);                 // strf
        n += 8 + SuperIndexHead + SuperIndexEntryBytes * superEntries_; // indx
    }
    if (hasSound_) {
        n += 12 + 8 + StreamHeaderBytes;
        n += 8 + soundFormat_.size() + (soundFormat_.size() & 1);
        n += 8 + SuperIndexHead + SuperIndexEntryBytes * superEntries_;
    }
    n += 12 + 8 + ExtHeaderBytes; // LIST odml, dmlh
    return n + 12;                // LIST movi
}

// Runs twice: in PutHeader before any chunk exists, and in PatchAll with the final numbers,
// written over the first result. Its length depends on the streams, their formats and
// superEntries_, so none of these may change in between.
std::vector<uint8_t> TAviWriter::MakeHeader() const {
    const TSegment* first = segments_.empty() ? nullptr : &segments_[0];
    const AVISTREAMINFO info = Info();
    TBytes b;
    const size_t riff = b.Begin("RIFF");
    b.Tag("AVI ");
    const size_t hdrl = b.Begin("LIST");
    b.Tag("hdrl");

    const size_t avih = b.Begin("avih");
    uint32_t width = static_cast<uint32_t>(info.rcFrame.right - info.rcFrame.left);
    uint32_t height = static_cast<uint32_t>(info.rcFrame.bottom - info.rcFrame.top);
    if (format_.size() >= BitmapInfoHeaderBytes) {
        const BITMAPINFOHEADER bi = ReadBitmapInfoHeader(format_.data());
        width = static_cast<uint32_t>(bi.biWidth);
        // A negative height marks a top-down picture and is stored as its magnitude. Widening
        // first keeps -2147483648 from overflowing when negated.
        height = static_cast<uint32_t>(bi.biHeight < 0 ? -int64_t{bi.biHeight} : bi.biHeight);
    }
    // Adding half of dwRate rounds to the nearest microsecond: scale 1001 and rate 30000 give
    // 33367. A rate of 0 gives 0 instead of a division by zero.
    const uint64_t usPerFrame =
        info.dwRate ? (uint64_t{1000000} * info.dwScale + info.dwRate / 2) / info.dwRate : 0;
    uint64_t bytesPerSec = info.dwScale ? uint64_t{largest_} * info.dwRate / info.dwScale : 0;
    if (hasSound_ && soundInfo_.dwScale != 0) {
        bytesPerSec += uint64_t{soundInfo_.dwRate} * soundInfo_.dwSampleSize / soundInfo_.dwScale;
    }
    b.U32(Clamp32(usPerFrame));
    b.U32(Clamp32(bytesPerSec));
    b.U32(0); // dwPaddingGranularity
    // A repeated sample exists only as an index entry, so a reader that walks the chunks would
    // miss it; refers_ therefore sets the flag that makes the index binding.
    b.U32((first && first->HasIdx1 ? AVIF_HASINDEX : 0) | (refers_ ? AVIF_MUSTUSEINDEX : 0) |
          AVIF_ISINTERLEAVED | AVIF_TRUSTCKTYPE);
    b.U32(first ? first->Entries : 0); // dwTotalFrames: the first segment's
    b.U32(0);                          // dwInitialFrames
    b.U32(hasStream_ ? (hasSound_ ? 2 : 1) : 0);
    b.U32(info.dwSuggestedBufferSize);
    b.U32(width);
    b.U32(height);
    b.Zeros(16);
    b.End(avih);

    if (hasStream_) {
        std::vector<TIndexEntry> entries;
        for (const TSegment& s : segments_) {
            // IndexPos 0 means no index, as offset 0 holds the RIFF tag. That is the case for a
            // segment with only sound chunks, or a first segment whose index did not fit.
            if (s.Closed && s.IndexPos != 0) {
                entries.push_back({s.IndexPos, s.IndexBytes, s.Entries});
            }
        }
        StreamList(b, info, true, format_, chunkId_, entries, superEntries_);
        if (hasSound_) {
            const std::vector<uint8_t> sound = SoundList();
            b.Bytes(sound.data(), sound.size());
        }
    }

    const size_t odml = b.Begin("LIST");
    b.Tag("odml");
    const size_t dmlh = b.Begin("dmlh");
    b.U32(Clamp32(length_));
    b.Zeros(ExtHeaderBytes - 4);
    b.End(dmlh);
    b.End(odml);
    b.End(hdrl);

    b.Tag("LIST");
    // The size counts from the 'movi' tag, so it is 4 while no chunk is stored. Once the segment
    // is closed it also covers ix00 and ix01, which lie inside the list; idx1 lies behind it and
    // counts only in the RIFF size.
    const uint64_t moviEnd = first ? MoviEnd(*first) : b.v.size() + 8;
    b.U32(static_cast<uint32_t>(moviEnd - (b.v.size() + 4)));
    b.Tag("movi");
    const uint64_t riffEnd = first ? (first->Closed ? first->RiffEnd : first->End) : b.v.size();
    PutLe32(b.v.data() + riff - 4, static_cast<uint32_t>(riffEnd - 8));
    return b.v;
}

std::vector<uint8_t> TAviWriter::SoundList() const {
    std::vector<TIndexEntry> entries;
    for (const TSegment& s : segments_) {
        if (s.Closed && s.SoundIndexPos != 0) {
            entries.push_back({s.SoundIndexPos, s.SoundIndexBytes, Clamp32(s.SoundSamples)});
        }
    }
    TBytes b;
    StreamList(b, SoundInfo(), false, soundFormat_, mmioFOURCC('0', '1', 'w', 'b'), entries,
               superEntries_);
    return b.v;
}

// End stays at the end of the chunks when a segment is closed, and the index sizes are added on
// top, so CompleteLastSegment can cut the indexes off again and retry.
uint64_t TAviWriter::MoviEnd(const TSegment& s) {
    return s.Closed ? s.End + s.IndexBytes + s.SoundIndexBytes : s.End;
}

void TAviWriter::PutHeader() {
    // Offset 16 of the format is its compression code, readable only when 20 bytes are there.
    // Uncompressed pictures, and formats too short to tell, get '00db', others '00dc'.
    const bool compressed = format_.size() >= 20 && Le32(format_.data() + 16) != BiRgb &&
                            Le32(format_.data() + 16) != BiBitfields;
    chunkId_ = mmioFOURCC('0', '0', 'd', compressed ? 'c' : 'b');
    tuning_.SegmentSize = std::clamp<uint64_t>(tuning_.SegmentSize, 1, MaxSegment);
    superEntries_ = tuning_.SuperIndexEntries;
    if (superEntries_ == 0) {
        // Enough segments for a file as large as the file system. Its size, not its free space,
        // so that the same frames give the same bytes whatever other files take meanwhile.
        const uint64_t segments = out_.Capacity() / tuning_.SegmentSize + 2;
        // A file system of 1 TiB with 1 GiB segments gives 1024 + 2 = 1026 entries. The upper
        // bound keeps the table at 1 MiB when the capacity is unknown and only the huge default
        // limit is left.
        superEntries_ = static_cast<uint32_t>(std::clamp<uint64_t>(segments, 16, 65536));
    }
    segments_.assign(1, TSegment{});
    TSegment& s = segments_[0];
    s.End = HeaderBytes();
    s.MoviList = s.End - 12;
    // Kept in a member because Put only refers to a header of 64 KiB or more, so the bytes have to
    // stay in place until the next Flush.
    header_ = MakeHeader();
    out_.Put(header_.data(), header_.size());
    emptyChunks_.resize(8 * EmptyChunksPerBlock);
    for (uint32_t i = 0; i < EmptyChunksPerBlock; ++i) {
        PutLe32(emptyChunks_.data() + 8 * i, chunkId_);
        PutLe32(emptyChunks_.data() + 8 * i + 4, 0);
    }
    headerWritten_ = true;
}

// Bytes the indexes of s would take with the extra entries added. For 100 frames and no sound ix00
// takes 32 + 800 = 832, and the first segment adds 8 + 1600 for idx1, 2440 in all. The first
// segment is recognised by its address, so s has to be the element of segments_, not a copy.
uint64_t TAviWriter::IndexBytes(const TSegment& s, uint32_t extraEntries,
                                uint32_t extraSound) const {
    const uint64_t entries = uint64_t{s.Entries} + extraEntries;
    const uint64_t sound = uint64_t{s.SoundEntries} + extraSound;
    const bool first = &s == &segments_[0];
    return StandardIndexBytes(entries) + (sound > 0 ? StandardIndexBytes(sound) : 0) +
           (first ? Idx1Bytes(entries + sound) : 0);
}

uint64_t TAviWriter::SegmentBytes(const TSegment& s, uint32_t extraEntries,
                                  uint32_t extraSound) const {
    return (s.End - s.RiffStart) + IndexBytes(s, extraEntries, extraSound);
}

// Queues the indexes directly behind the chunks, so out_.End() has to equal s.End on entry: the
// recorded positions are computed from s.End, not asked of out_. The run lists must still be
// there.
void TAviWriter::CloseSegment(TSegment& s) {
    const bool first = &s == &segments_[0];
    s.IndexPos = 0;
    s.IndexBytes = 0;
    if (s.Entries > 0) {
        s.IndexPos = s.End;
        s.IndexBytes = StandardIndexBytes(s.Entries);
        PutStandardIndex(out_, chunkId_, s.MoviList + 8, s.Runs, s.Entries);
    }
    s.SoundIndexPos = 0;
    s.SoundIndexBytes = 0;
    if (s.SoundEntries > 0) {
        s.SoundIndexPos = s.End + s.IndexBytes;
        s.SoundIndexBytes = StandardIndexBytes(s.SoundEntries);
        PutStandardIndex(out_, SoundChunkId, s.MoviList + 8, s.SoundRuns, s.SoundEntries,
                         mmioFOURCC('i', 'x', '0', '1'));
    }
    s.RiffEnd = s.End + s.IndexBytes + s.SoundIndexBytes;
    s.HasIdx1 = first;
    if (first) {
        PutIdx1(out_, chunkId_, s.MoviList + 8, s.Runs, s.Entries, SoundChunkId, s.SoundRuns);
        s.RiffEnd += Idx1Bytes(s.Entries + s.SoundEntries);
    }
    s.Closed = true;
}

bool TAviWriter::StartSegment() {
    // Checked before the current segment is closed, so a refusal leaves it open.
    if (segments_.size() >= superEntries_) {
        return false; // the super index has no room for another segment
    }
    CloseSegment(segments_.back());
    TSegment next;
    next.RiffStart = segments_.back().RiffEnd;
    // Start is the stream position of the segment's first entry: after 1000 entries in the first
    // segment the second starts at 1000. AppendReference subtracts it to find an entry.
    next.Start = segments_.back().Start + segments_.back().Entries;
    next.MoviList = next.RiffStart + 12;
    next.End = next.RiffStart + 24;
    uint8_t head[24];
    PutLe32(head, mmioFOURCC('R', 'I', 'F', 'F'));
    PutLe32(head + 4, 0);
    PutLe32(head + 8, mmioFOURCC('A', 'V', 'I', 'X'));
    PutLe32(head + 12, mmioFOURCC('L', 'I', 'S', 'T'));
    PutLe32(head + 16, 0);
    PutLe32(head + 20, mmioFOURCC('m', 'o', 'v', 'i'));
    out_.Put(head, sizeof head);
    // This may move the segments in memory, so a reference taken before the call is stale and
    // callers fetch segments_.back() again.
    segments_.push_back(std::move(next));
    return true;
}

HRESULT TAviWriter::AppendEmpties(uint64_t count) {
    while (count > 0) {
        if (out_.Failed()) {
            return AVIERR_FILEWRITE; // the rest would be dropped anyway
        }
        TSegment& s = segments_.back();
        // An empty chunk costs its 8-byte header and 8 bytes in ix00, and in the first segment 16
        // more in idx1. With 3,200 bytes left, 100 fit there and 200 in a later segment.
        const uint64_t perEntry = 8 + 8 + (segments_.size() == 1 ? 16 : 0);
        const uint64_t used = SegmentBytes(s, 0);
        uint64_t fit = used < tuning_.SegmentSize ? (tuning_.SegmentSize - used) / perEntry : 0;
        if (fit == 0) {
            if (s.Entries + s.SoundEntries > 0) {
                if (!StartSegment()) {
                    return AVIERR_BADSIZE;
                }
                continue;
            }
            fit = 1; // a segment takes at least one chunk, however small the segments are
        }
        const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>({count, fit, 0x7FFFFFFF}));
        for (uint32_t done = 0; done < k;) {
            const uint32_t n = std::min(k - done, EmptyChunksPerBlock);
            out_.Put(emptyChunks_.data(), 8 * size_t{n});
            done += n;
        }
        // One run stands for all k chunks, so a long gap costs a single list element. It is
        // recorded before End and Entries move, as it needs their old values.
        s.Runs.push_back({s.End, 0, k, false, false, s.Entries});
        s.End += 8 * uint64_t{k};
        s.Entries += k;
        count -= k;
    }
    return AVIERR_OK;
}

HRESULT TAviWriter::AppendChunk(const void* data, uint32_t size, bool key) {
    const uint64_t chunkBytes = 8 + uint64_t{size} + (size & 1);
    // A segment that holds nothing yet takes the sample whatever its size; otherwise a sample
    // larger than SegmentSize would open segments without end.
    if (segments_.back().Entries + segments_.back().SoundEntries > 0 &&
        SegmentBytes(segments_.back(), 1) + chunkBytes > tuning_.SegmentSize) {
        if (!StartSegment()) {
            return AVIERR_BADSIZE;
        }
    }
    TSegment& s = segments_.back();
    uint8_t head[8];
    PutLe32(head, chunkId_);
    PutLe32(head + 4, size);
    out_.Put(head, sizeof head);
    out_.PutDirect(data, size); // a sample's bytes go from the caller's memory to the system
    out_.PutZeros(size & 1);
    s.Runs.push_back({s.End, size, 1, key, false, s.Entries});
    s.End += chunkBytes;
    s.Entries += 1;
    return AVIERR_OK;
}

// Adds an index entry for a chunk already stored, without queuing a byte or moving s.End. The
// segment limit matters because offsets count from this segment's own 'movi' tag. On
// AVIERR_UNSUPPORTED Append also takes back the empty chunks it put in for a gap.
HRESULT TAviWriter::AppendReference(uint64_t earlier) {
    TSegment& s = segments_.back();
    if (earlier < s.Start || s.Runs.empty() || SegmentBytes(s, 1) > tuning_.SegmentSize) {
        return AVIERR_UNSUPPORTED; // in another segment, or the next one starts here
    }
    const auto entry = static_cast<uint32_t>(earlier - s.Start);
    // Finds the first run that starts after the entry; the run before it holds the entry. With
    // runs starting at 0, 1 and 101, entry 50 stops at 101 and yields the run at 1. The first run
    // starts at 0, so there is always one before.
    const auto after =
        std::upper_bound(s.Runs.begin(), s.Runs.end(), entry,
                         [](uint32_t e, const TIndexRun& run) { return e < run.First; });
    const TIndexRun& run = *(after - 1);
    if (run.Size == 0 || !run.Key) {
        return AVIERR_UNSUPPORTED; // an empty sample, or a frame that needs the ones before it
    }
    // Readers take an entry for the chunk listed last with data as the same sample listed
    // twice, and drop it: that picture is written again.
    auto last = s.Runs.end();
    while (last != s.Runs.begin() && (last - 1)->Size == 0) {
        --last;
    }
    if (last != s.Runs.begin() && (last - 1)->Offset == run.Offset) {
        return AVIERR_UNSUPPORTED;
    }
    // The offset is copied from the run found, so repeating a repeat still points at the stored
    // chunk.
    s.Runs.push_back({run.Offset, run.Size, 1, true, true, s.Entries});
    s.Entries += 1;
    return AVIERR_OK;
}

// Keeps the lengths of the last segment's run lists instead of copying them. That is enough
// because an append only adds runs at the back, or closes this segment and starts others behind
// it, and Restore cuts both off.
TAviWriter::TState TAviWriter::Save() const {
    TState st;
    st.end = out_.End();
    st.segments = segments_.size();
    if (!segments_.empty()) {
        st.last = segments_.back();
        st.lastRuns = segments_.back().Runs.size();
        st.lastSoundRuns = segments_.back().SoundRuns.size();
    }
    st.length = length_;
    st.soundLength = soundLength_;
    st.headerWritten = headerWritten_;
    return st;
}

void TAviWriter::Restore(const TState& st) {
    out_.Rollback(st.end);
    segments_.resize(st.segments);
    if (!segments_.empty()) {
        TSegment& s = segments_.back();
        s.Runs.resize(st.lastRuns);
        s.SoundRuns.resize(st.lastSoundRuns);
        static_cast<TSegmentHead&>(s) = st.last;
    }
    length_ = st.length;
    soundLength_ = st.soundLength;
    headerWritten_ = st.headerWritten;
}

// Swapping with an empty vector gives the memory back, which clear() need not do. It runs only
// after a successful write, since Restore still needs the runs of a segment closed during a failed
// one.
void TAviWriter::ReleaseClosedRuns() {
    for (TSegment& s : segments_) {
        if (s.Closed && !s.Runs.empty()) {
            std::vector<TIndexRun>().swap(s.Runs);
        }
        if (s.Closed && !s.SoundRuns.empty()) {
            std::vector<TIndexRun>().swap(s.SoundRuns);
        }
    }
}

HRESULT TAviWriter::Write(int32_t start, const void* data, int32_t size, bool key) {
    if (size < 0 || (size > 0 && data == nullptr)) {
        return AVIERR_BADPARAM;
    }
    const auto bytes = static_cast<uint32_t>(size);
    return Append(start, bytes, [&] { return AppendChunk(data, bytes, key); });
}

HRESULT TAviWriter::Repeat(int32_t start, int32_t earlier) {
    if (earlier < 0 || static_cast<uint64_t>(earlier) >= length_) {
        return AVIERR_BADPARAM;
    }
    const HRESULT r = Append(start, 0, [&] { return AppendReference(uint64_t(earlier)); });
    refers_ = refers_ || r == AVIERR_OK;
    return r;
}

// The common course of Write and Repeat: check the position, save the state, fill the gap with
// empty chunks, run append, flush, then take the new length or restore. With length_ 10 and start
// 13, three empty chunks cover 10 to 12, the sample becomes 13 and length_ ends at 14.
template <class F> HRESULT TAviWriter::Append(int32_t start, uint32_t size, F append) {
    if (start < 0 || static_cast<uint64_t>(start) < length_) {
        return AVIERR_BADPARAM; // positions before the end are taken
    }
    const TState st = Save();
    const uint64_t room = tuning_.ReserveIndexRoom ? out_.Room() : 0;
    // Every position costs at least its chunk header and its ix00 entry: a write that cannot
    // fit even that is refused before a byte of it is queued.
    const uint64_t least = (static_cast<uint64_t>(start) - length_ + 1) * 16 + uint64_t(size);
    if (tuning_.ReserveIndexRoom && least > room) {
        writeFailed_ = true;
        // A gap longer than the file system could ever index is refused like a position AVI
        // cannot address; anything else that does not fit means the disk is full.
        const bool full = (static_cast<uint64_t>(start) - length_) * 16 <= out_.Capacity();
        noRoom_ = noRoom_ || full;
        error_ = full ? ENOSPC : 0;
        return AVIERR_FILEWRITE;
    }
    if (!headerWritten_) {
        PutHeader();
    }
    HRESULT r = AppendEmpties(static_cast<uint64_t>(start) - length_);
    if (r == AVIERR_OK) {
        r = append();
    }
    // room was measured before anything was queued, so it is compared with all bytes queued since,
    // including the indexes of segments closed on the way, plus the index the last segment still
    // needs. With room 10,000, 8,008 queued bytes and an index of 2,440 are refused.
    if (r == AVIERR_OK && tuning_.ReserveIndexRoom &&
        (out_.End() - st.end) + IndexBytes(segments_.back()) > room) {
        r = AVIERR_FILEWRITE; // stored, it could not be indexed: the disk is as good as full
        error_ = ENOSPC;
    }
    if (r == AVIERR_OK && !out_.Flush()) {
        r = AVIERR_FILEWRITE;
        error_ = 0; // the system's own
    }
    noRoom_ = noRoom_ || (r == AVIERR_FILEWRITE && TReplacement::NoRoom(WriteError()));
    if (r != AVIERR_OK) {
        Restore(st);
        // Stays set after later writes succeed, so Finish still reports that a sample was lost.
        writeFailed_ = writeFailed_ || r == AVIERR_FILEWRITE;
        return r;
    }
    length_ = static_cast<uint64_t>(start) + 1;
    largest_ = std::max(largest_, size);
    ReleaseClosedRuns();
    return AVIERR_OK;
}

// Follows the same course as Append, but a gap is refused rather than filled, and size has to
// match exactly: 1024 samples of 4 bytes need 4096 bytes.
HRESULT TAviWriter::WriteSound(int32_t start, int32_t samples, const void* data, int32_t size) {
    if (!hasSound_ || samples <= 0 || size <= 0 || data == nullptr ||
        uint64_t(size) != uint64_t(samples) * soundInfo_.dwSampleSize) {
        return AVIERR_BADPARAM;
    }
    if (start < 0 || static_cast<uint64_t>(start) != soundLength_) {
        return AVIERR_BADPARAM; // a sound stream has no gaps
    }
    const TState st = Save();
    const uint64_t room = tuning_.ReserveIndexRoom ? out_.Room() : 0;
    const uint64_t chunkBytes = 8 + uint64_t(size) + (size & 1);
    if (tuning_.ReserveIndexRoom && chunkBytes + 24 > room) {
        writeFailed_ = true;
        noRoom_ = true;
        error_ = ENOSPC;
        return AVIERR_FILEWRITE;
    }
    if (!headerWritten_) {
        PutHeader();
    }
    HRESULT r = AVIERR_OK;
    // Both streams share the segments, so a sound chunk that does not fit moves the frames on to a
    // new segment too.
    if (segments_.back().Entries + segments_.back().SoundEntries > 0 &&
        SegmentBytes(segments_.back(), 0, 1) + chunkBytes > tuning_.SegmentSize) {
        r = StartSegment() ? AVIERR_OK : AVIERR_BADSIZE;
    }
    if (r == AVIERR_OK) {
        TSegment& s = segments_.back();
        uint8_t head[8];
        PutLe32(head, SoundChunkId);
        PutLe32(head + 4, static_cast<uint32_t>(size));
        out_.Put(head, sizeof head);
        out_.PutDirect(data, static_cast<size_t>(size));
        out_.PutZeros(static_cast<size_t>(size) & 1);
        // Each sound chunk gets a run of its own, because DropTail and PutIdx1 take one run for
        // one chunk. First stays 0, as no lookup by entry is made for sound.
        s.SoundRuns.push_back({s.End, static_cast<uint32_t>(size), 1, true});
        s.End += chunkBytes;
        s.SoundEntries += 1;
        s.SoundSamples += static_cast<uint64_t>(samples);
    }
    if (r == AVIERR_OK && tuning_.ReserveIndexRoom &&
        (out_.End() - st.end) + IndexBytes(segments_.back()) > room) {
        r = AVIERR_FILEWRITE;
        error_ = ENOSPC;
    }
    if (r == AVIERR_OK && !out_.Flush()) {
        r = AVIERR_FILEWRITE;
        error_ = 0;
    }
    noRoom_ = noRoom_ || (r == AVIERR_FILEWRITE && TReplacement::NoRoom(WriteError()));
    if (r != AVIERR_OK) {
        Restore(st);
        writeFailed_ = writeFailed_ || r == AVIERR_FILEWRITE;
        return r;
    }
    soundLength_ += static_cast<uint64_t>(samples);
    soundLargest_ = std::max(soundLargest_, static_cast<uint32_t>(size));
    ReleaseClosedRuns();
    return AVIERR_OK;
}

// Takes samples off the end of s until its indexes plus slack fit into room and the bytes freed.
// Only the bookkeeping changes in the loop; the file is cut once, at the end. False means the
// segment is left with no entry.
bool TAviWriter::DropTail(TSegment& s, uint64_t room, uint64_t slack) {
    const bool first = &s == &segments_[0];
    const uint64_t perEntry = 8 + (first ? 16 : 0); // index bytes an entry costs
    auto need = [&] { return IndexBytes(s) + slack; };
    uint64_t freed = 0;
    while (s.Entries + s.SoundEntries > 0 && need() > room + freed) {
        // The sound's chunks lie among the frames': the last chunk in the file goes first. An
        // entry that refers to an earlier chunk is the last sample and holds no bytes.
        if (!s.SoundRuns.empty() &&
            (s.Runs.empty() ||
             (!s.Runs.back().Refers && s.SoundRuns.back().Offset > s.Runs.back().Offset))) {
            const TIndexRun& r = s.SoundRuns.back();
            freed += 8 + uint64_t{r.Size} + (r.Size & 1);
            const uint64_t samples = soundInfo_.dwSampleSize ? r.Size / soundInfo_.dwSampleSize : 0;
            s.SoundSamples -= samples;
            soundLength_ -= samples;
            s.SoundEntries -= 1;
            s.End = r.Offset;
            s.SoundRuns.pop_back();
            continue;
        }
        TIndexRun& r = s.Runs.back();
        const uint64_t chunkBytes = r.Refers ? 0 : 8 + uint64_t{r.Size} + (r.Size & 1);
        const uint64_t deficit = need() - (room + freed);
        // Each dropped chunk frees its bytes and the index entries it would have needed.
        const uint64_t k = std::min<uint64_t>(r.Count, (deficit + chunkBytes + perEntry - 1) /
                                                           (chunkBytes + perEntry));
        freed += k * chunkBytes;
        s.Entries -= static_cast<uint32_t>(k);
        length_ -= k;
        r.Count -= static_cast<uint32_t>(k);
        if (!r.Refers) {
            s.End = r.Offset + chunkBytes * r.Count;
        }
        if (r.Count == 0) {
            s.Runs.pop_back();
        }
    }
    out_.Rollback(s.End);
    return s.Entries + s.SoundEntries > 0;
}

bool TAviWriter::CompleteLastSegment() {
    TSegment& s = segments_.back();
    // The index positions are computed from s.End, so closing at another offset would record wrong
    // ones.
    if (out_.End() != s.End) {
        return false;
    }
    uint64_t slack = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        // Can be repeated: closing leaves s.End and the run lists alone, and the rollback below
        // removes what reached the file.
        CloseSegment(s);
        if (out_.Flush()) {
            return true;
        }
        // The disk is full: give up the last samples to make room for the index, with more to
        // spare on each try, since file systems allocate in blocks.
        out_.Rollback(s.End);
        s.Closed = false;
        if (!DropTail(s, out_.Room(), slack)) {
            break;
        }
        // Grows from 0 to 64 KiB, 256 KiB, 1 MiB and so on.
        slack = slack ? slack * 4 : 64 << 10;
    }
    // No index fits. A later segment goes entirely, so the file ends with the complete one
    // before it; the first segment keeps its chunks without an index.
    out_.Rollback(s.End);
    if (segments_.size() > 1) {
        // DropTail has already lowered the lengths by what it dropped, so only the samples still
        // in s are taken off.
        length_ -= s.Entries;
        soundLength_ -= s.SoundSamples;
        out_.Rollback(s.RiffStart);
        segments_.pop_back();
        return false;
    }
    // Closed without any index: the zero positions keep it out of the super indexes, HasIdx1
    // clears the header's index flag, and the RIFF size ends with the chunks.
    s.Closed = true;
    s.IndexPos = 0;
    s.IndexBytes = 0;
    s.SoundIndexPos = 0;
    s.SoundIndexBytes = 0;
    s.HasIdx1 = false;
    s.RiffEnd = s.End;
    return false;
}

// Fills in the sizes that were unknown when the headers were queued. It needs the queue flushed,
// since Patch reaches only written bytes. The new header covers the first segment, so the loop
// starts at the second. Each patch is tried even after one has failed, because the call stands
// before ok.
bool TAviWriter::PatchAll() {
    const std::vector<uint8_t> header = MakeHeader();
    bool ok = out_.Patch(0, header.data(), header.size());
    for (size_t i = 1; i < segments_.size(); ++i) {
        const TSegment& s = segments_[i];
        const uint64_t moviEnd = MoviEnd(s);
        uint8_t size[4];
        PutLe32(size, static_cast<uint32_t>(s.RiffEnd - s.RiffStart - 8));
        ok = out_.Patch(s.RiffStart + 4, size, 4) && ok;
        PutLe32(size, static_cast<uint32_t>(moviEnd - s.MoviList - 8));
        ok = out_.Patch(s.MoviList + 4, size, 4) && ok;
    }
    return ok;
}

HRESULT TAviWriter::Finish() {
    bool ok = true;
    if (!headerWritten_) {
        PutHeader();
        if (!out_.Flush()) {
            noRoom_ = noRoom_ || TReplacement::NoRoom(out_.Error());
            out_.Rollback(0);
            out_.Close();
            Replace(false);          // an empty file replaces nothing
            return AVIERR_FILEWRITE; // not even the header fits
        }
    }
    // The order matters: the final positions and lengths are known only once the last segment is
    // complete, patches need the file still open, and the replacement is settled after the close.
    // Each step runs even when an earlier one failed.
    ok = CompleteLastSegment() && ok;
    noRoom_ = noRoom_ || (!ok && TReplacement::NoRoom(out_.Error()));
    ok = PatchAll() && ok;
    ok = out_.Close() && ok;
    // A file the disk had no room for does not replace an earlier one, which is worth more
    // than its first frames; where there is none it holds the frames that fitted, complete.
    const bool keepEarlier = noRoom_ && replacement_ && replacement_->TargetExists();
    ok = Replace(ok && !keepEarlier) && ok;
    // An earlier failed write makes the result an error even when the file itself was completed
    // and committed.
    return ok && !writeFailed_ ? AVIERR_OK : AVIERR_FILEWRITE;
}

// Settles the replacement once: it is released either way, so a second call returns false, as
// discarding does.
bool TAviWriter::Replace(bool complete) {
    if (!replacement_) {
        return false;
    }
    bool ok = false;
    if (complete) {
        ok = replacement_->Commit();
    } else {
        replacement_->Discard();
    }
    replacement_.reset();
    return ok;
}
