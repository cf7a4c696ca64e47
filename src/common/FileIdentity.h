// Whether two names reach the same file: compared by device and inode after following links,
// so "./a.bmp", a symbolic link and a hard link to a.bmp are all a.bmp.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct TFileIdentity {
    unsigned long long Device = 0;
    unsigned long long Inode = 0;
    bool operator==(const TFileIdentity& other) const {
        return Device == other.Device && Inode == other.Inode;
    }
};

// The identity of the file path names (links followed), or none when it names no file yet.
std::optional<TFileIdentity> FileIdentity(const std::string& path);

// True when both names exist and are one file.
bool SameFile(const std::string& a, const std::string& b);

// The position of the first of inputs that is the file output names, or none. An output that
// does not exist yet is none of them.
std::optional<std::size_t> FindOutputAmongInputs(const std::string& output,
                                                 const std::vector<std::string>& inputs);
