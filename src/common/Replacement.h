// Writing a file that replaces another only once it is complete. The bytes go to a file of no
// name in the target's folder (Linux's O_TMPFILE, reached as /proc/self/fd/N), which is linked
// in at the target's name on Commit, so that a kill or a crash leaves the earlier file as it
// was and nothing beside it. Where the file system has no such files, a hidden file named
// after the target takes their place; one that a killed writer left is removed by the next
// replacement of that target (a writer holds a lock on its file while it lives). The new file
// takes the earlier one's owner and permissions where the process may give them.
// A target that exists but is not a regular file (a device such as /dev/null) or is a mount of
// its own (a file bind-mounted at that name), or whose folder takes no new file (no permission,
// a read-only file system) or lets no name go again (append-only), is written in place; when a
// new file cannot be made for another reason (no descriptor left, no room) the replacement is
// not usable, so that nothing is written over the earlier file. A symbolic link is followed: the
// file it names is replaced, or made where it does not exist yet.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class TReplacement {
public:
    explicit TReplacement(const std::string& target);
    ~TReplacement(); // removes a file that was not committed
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    // False for a target that cannot be written at all (an empty name, a folder).
    bool Usable() const { return usable_; }
    // Why the target cannot be written (an errno value) when it is not usable.
    int Error() const { return error_; }
    // The name to write to (created empty): /proc/self/fd/N for a file of no name, the hidden
    // file, or the target written in place. Open it for writing only (truncating is harmless).
    const std::string& Path() const { return path_; }
    bool InPlace() const { return inPlace_; }
    // Whether a file is at the target's name now (one that Commit would replace).
    bool TargetExists() const;
    // Opens Path() for writing ("wb"), or null. A write through it that the system refuses
    // keeps its error number for WriteError.
    std::FILE* Open() const;
    // The system's error number of the first write through Open's files that failed; 0: none.
    int WriteError() const { return *writeError_; }

    // Makes what was written durable (nothing to do in place); false when the system fails.
    bool Sync() const;
    // Puts the written file in the target's place (nothing to do in place); false when that
    // fails, the new file then removed.
    bool Commit();
    // Removes the new file.
    void Discard();

    // Whether a write failed because the file system has no room for it (a full disk, a quota,
    // a file size limit).
    static bool NoRoom(int errnum);

    // Tests only: false makes replacements use hidden named files, as on a file system
    // without files of no name.
    static bool& UnnamedFiles();

private:
    bool CreateUnnamed(const std::string& folder);
    bool CreateNamed(const std::string& folder);
    bool LinkUnnamed();
    void KeepOwnerAndMode();

    std::string target_;
    std::string path_;
    int fd_ = -1; // the new file, locked while it lives
    bool unnamed_ = false;
    bool usable_ = false;
    int error_ = 0;
    bool inPlace_ = false;
    bool done_ = false;
    std::shared_ptr<int> writeError_ = std::make_shared<int>(0);
};

// The hidden name of a file that replaces target while it is written (".<name>.<digits>.tmp"),
// and whether name is one of those for target.
std::string HiddenReplacementName(const std::string& targetName, unsigned number);
bool IsHiddenReplacementName(const std::string& name, const std::string& targetName);
