// Checks a written AVI against the samples that went into it, with both independent readers:
// the RIFF walker (every position's chunk and index entries in ix00 and idx1) and libavformat
// (every non-empty sample as a packet at its position, bytes and key flag equal).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TSample {
    int64_t pos = 0;
    std::vector<uint8_t> bytes;
    bool key = true;
};

// Adds gtest failures for every difference. length is the stream length expected.
void ExpectAviHolds(const std::string& path, const std::vector<TSample>& samples, int64_t length,
                    const std::string& chunkId = "00db");
