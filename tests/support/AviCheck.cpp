/*
 * Checks one AVI in passes that build on each other. The super index leads to the standard
 * indexes, whose entries are joined into one list with a place per position; that list is compared
 * with the samples and the chunks' own bytes, then serves as the yardstick for idx1 and for the
 * count of stored chunks. Last, libavformat demuxes the same file and its packets are held against
 * the samples. ASSERT leaves the function where a later step would index by a wrong count, while
 * EXPECT lets the rest run on.
 */
#include "support/AviCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "support/Demux.h"
#include "support/RiffWalker.h"

void ExpectAviHolds(const std::string& path, const std::vector<TSample>& samples, int64_t length,
                    const std::string& chunkId) {
    SCOPED_TRACE(path);
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    std::map<int64_t, const TSample*> at;
    for (const TSample& s : samples) {
        // Positions absent from samples are allowed and mean an empty chunk below; of two samples
        // with the same position the later one counts.
        at[s.pos] = &s;
    }

    const std::vector<uint32_t> strh = w.StreamHeader();
    ASSERT_EQ(strh.size(), 17u);
    EXPECT_EQ(strh[9], static_cast<uint32_t>(length)) << "strh dwLength";
    EXPECT_EQ(w.OdmlTotalFrames(), static_cast<uint32_t>(length)) << "dmlh dwTotalFrames";

    // Every position, through the super index and the standard indexes.
    std::vector<TIndexEntry> entries;
    for (const TSuperEntry& se : w.SuperIndex()) {
        ASSERT_EQ(w.bytes.size() >= se.offset + se.size, true);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&w.bytes[se.offset]), 4), "ix00");
        const std::vector<TIndexEntry> part = w.StandardIndex(se.offset);
        EXPECT_EQ(part.size(), se.duration);
        // 8 bytes of chunk header, 24 of fixed index fields and 8 for each entry: 100 entries make
        // 832.
        EXPECT_EQ(se.size, 8 + 24 + 8 * part.size());
        entries.insert(entries.end(), part.begin(), part.end());
    }
    ASSERT_EQ(static_cast<int64_t>(entries.size()), length) << "positions in the OpenDML index";
    int mismatches = 0;
    for (int64_t p = 0; p < length && mismatches < 10; ++p) {
        const TIndexEntry& e = entries[static_cast<size_t>(p)];
        const bool idOk = std::memcmp(&w.bytes[e.chunk], chunkId.data(), 4) == 0;
        // e.chunk is where the chunk's header starts: id at +0, stored size at +4, data at +8.
        const uint32_t stored = w.U32(e.chunk + 4);
        auto it = at.find(p);
        bool ok = idOk && stored == e.size;
        if (it != at.end()) {
            const TSample& s = *it->second;
            ok = ok && e.size == s.bytes.size() && e.key == s.key &&
                 (s.bytes.empty() ||
                  std::memcmp(&w.bytes[e.chunk + 8], s.bytes.data(), s.bytes.size()) == 0);
        } else {
            // A position with no sample must still have its entry: zero length and not a key.
            ok = ok && e.size == 0 && !e.key;
        }
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << "position " << p << ": chunk "
                          << std::string(reinterpret_cast<const char*>(&w.bytes[e.chunk]), 4)
                          << " size " << e.size << " key " << e.key;
        }
    }

    // idx1 covers the first segment, entry for entry like its ix00.
    const std::vector<uint32_t> avih = w.MainHeader();
    ASSERT_EQ(avih.size(), 14u);
    const std::vector<TIndexEntry> idx1 = w.Idx1();
    EXPECT_EQ(idx1.size(), avih[4]) << "avih dwTotalFrames";
    EXPECT_NE(avih[3] & 0x10, 0u) << "AVIF_HASINDEX";
    for (size_t i = 0; i < idx1.size() && i < entries.size(); ++i) {
        if (idx1[i].chunk != entries[i].chunk || idx1[i].size != entries[i].size ||
            idx1[i].key != entries[i].key) {
            ADD_FAILURE() << "idx1 entry " << i << " differs from ix00";
            // One entry too many or too few shifts the rest, so only the first difference is told.
            break;
        }
    }
    // A position may show a chunk an earlier one has (a picture stored once and shown again):
    // only a key frame with data, and the header then tells readers to follow the index.
    std::set<uint64_t> chunks;
    for (const TIndexEntry& e : entries) {
        if (!chunks.insert(e.chunk).second) {
            EXPECT_TRUE(e.key && e.size > 0) << "a shared chunk that is no picture of its own";
        }
    }
    EXPECT_EQ(w.MoviChunkCount(), chunks.size()) << "chunks in movi lists";
    if (chunks.size() < entries.size()) {
        EXPECT_NE(avih[3] & 0x20, 0u) << "AVIF_MUSTUSEINDEX";
    }

    // libavformat: every non-empty sample, at its position.
    std::vector<const TSample*> expected;
    // The map walks by rising position, whatever order samples came in, so expected[i] pairs with
    // packet i.
    for (const auto& [pos, s] : at) {
        if (!s->bytes.empty()) {
            expected.push_back(s);
        }
    }
    for (bool odml : {true, false}) {
        if (!odml && w.top.size() > 1) {
            continue; // idx1 alone covers only the first segment
        }
        SCOPED_TRACE(odml ? "OpenDML index" : "idx1");
        const TDemuxed d = Demux(path, odml);
        EXPECT_EQ(d.error, "");
        EXPECT_EQ(d.streams, 1);
        ASSERT_EQ(d.packets.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(d.packets[i].pts, expected[i]->pos) << "packet " << i;
            EXPECT_TRUE(d.packets[i].data == expected[i]->bytes) << "packet " << i << " bytes";
            // For an intra-only stream the demuxer is expected to flag each packet as key, even
            // where the sample's flag is false.
            EXPECT_EQ(d.packets[i].key, expected[i]->key || d.intraOnly) << "packet " << i;
        }
    }
}
