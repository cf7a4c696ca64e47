// Writing a file that replaces another only once it is complete: the bytes go to a new file
// beside the target (hidden, named after it), which takes the target's place and permissions on
// Commit, so a failed write leaves an earlier file as it was and no temporary file behind.
// A target that exists but is not a regular file (a device such as /dev/null), or whose folder
// takes no new file, is written in place. A symbolic link is followed: the file it names is
// replaced.
#pragma once

#include <cstdio>
#include <string>

class TReplacement {
public:
    explicit TReplacement(const std::string& target);
    ~TReplacement(); // removes a temporary file that was not committed
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    // False for a target that cannot be written at all (an empty name, a folder).
    bool Usable() const { return usable_; }
    // The file to write: the temporary file (created empty), or the target written in place.
    const std::string& Path() const { return path_; }
    bool InPlace() const { return inPlace_; }
    // Opens Path() for writing ("wb"), or null.
    std::FILE* Open() const;

    // Puts the written file in the target's place (nothing to do in place); false when that
    // fails, the temporary file then removed.
    bool Commit();
    // Removes the temporary file.
    void Discard();

private:
    std::string target_;
    std::string path_;
    bool usable_ = false;
    bool inPlace_ = false;
    bool keepMode_ = false; // the target exists: the new file takes its permissions
    bool done_ = false;
};
