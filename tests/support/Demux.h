// The independent reader of the tests: libavformat demuxes a file, and these are its packets and
// what it made of the stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TDemuxPacket {
    int64_t pts = 0;
    int64_t duration = 0; // 0 where the container stores none
    std::vector<uint8_t> data;
    bool key = false;
};

struct TDemuxed {
    std::string error; // empty when the file opened and every packet read cleanly
    int streams = 0;
    int width = 0;
    int height = 0;
    int timeBaseNum = 0;
    int timeBaseDen = 0;
    int64_t frames = 0;     // the stream's nb_frames
    bool intraOnly = false; // libavformat then flags every packet as a key frame
    // What ffprobe shows of the stream (its names; "unknown" where nothing is said).
    std::string pixelFormat;
    std::string profile;
    std::string colorSpace;
    std::string colorPrimaries;
    std::string colorTransfer;
    std::string colorRange;
    std::vector<TDemuxPacket> packets;
};

// useOdml false makes libavformat ignore the OpenDML indexes and read the idx1. The file is
// read as an AVI or, with a null container, as whatever libavformat finds it to be.
TDemuxed Demux(const std::string& path, bool useOdml = true, const char* container = "avi");
