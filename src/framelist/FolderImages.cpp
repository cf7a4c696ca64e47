/*
 * Walks a folder depth first, collects the images it can load and words a note about the other
 * files. Search handles one folder at a time: it reads all the names, sorts them, then enters
 * sub-folders and tests files in that order. A false result passes up through the levels and ends
 * the whole walk.
 */
#include "framelist/FolderImages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/Exceptions.h"
#include "common/FileIdentity.h"
#include "common/ShownName.h"
#include "display/BitmapTest.h"
#include "framelist/NameOrder.h"

namespace fs = std::filesystem;

namespace {

// One of these is passed by reference through the whole recursion, so Most, Few and the counts
// apply to the tree and not to each folder.
struct TSearch {
    bool Recursive;
    std::vector<TFileIdentity> Excluded;
    size_t Most;
    size_t Few;
    TFolderImages Found;
};

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

void AddOther(TSearch& s, const std::string& within) {
    ++s.Found.Others;
    if (s.Found.FirstOthers.size() < s.Few) {
        s.Found.FirstOthers.push_back(within);
    }
}

// Searches folder, whose entries are named within as prefix + name; false once stopped.
bool Search(TSearch& s, const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.') {
            names.push_back(name);
        }
    }
    // Opening the folder and stepping through it both report through ec, so this one test covers
    // both, and no file of a folder is tested until its names are completely read.
    if (ec) {
        throw EFOpenError(folder, ec.message());
    }
    std::stable_sort(names.begin(), names.end(), NaturalLess);
    for (const std::string& name : names) {
        const std::string path = Joined(folder, name);
        // symlink_status describes the link itself and status what it leads to; both are needed to
        // tell a real folder from a linked one. A broken link is neither a folder nor a regular
        // file, so it ends among the others.
        const fs::file_status link = fs::symlink_status(path, ec);
        const fs::file_status target = fs::status(path, ec);
        if (fs::is_directory(target)) {
            if (!s.Recursive || fs::is_symlink(link)) {
                ++s.Found.FoldersLeft;
            } else if (!Search(s, path, prefix + name + "/")) {
                return false;
            }
            continue;
        }
        if (!fs::is_regular_file(target)) {
            AddOther(s, prefix + name); // never opened: reading one could hang
            continue;
        }
        const std::optional<TFileIdentity> id = FileIdentity(path);
        // A file whose identity cannot be had matches nothing and goes on to the tests below.
        if (id && std::find(s.Excluded.begin(), s.Excluded.end(), *id) != s.Excluded.end()) {
            continue;
        }
        // The size is asked first, so the bitmap test never sees an empty file or one whose size
        // cannot be read.
        if (fs::file_size(path, ec) == 0 || ec || !IsLoadableBitmap(path)) {
            AddOther(s, prefix + name);
            continue;
        }
        // Tested only once a further image is found: with Most 2, a folder of exactly two images
        // does not set TooMany, and a third image does.
        if (s.Found.Images.size() >= s.Most) {
            s.Found.TooMany = true;
            return false;
        }
        s.Found.Images.push_back(path);
    }
    return true;
}

} // namespace

TFolderImages FolderImages(const std::string& Folder, bool Recursive,
                           const std::vector<std::string>& Excluded, size_t Most, size_t Few) {
    TSearch s{Recursive, {}, Most, Few, {}};
    for (const std::string& name : Excluded) {
        // A name without an identity has nothing to compare and is dropped.
        if (const auto id = FileIdentity(name)) {
            s.Excluded.push_back(*id);
        }
    }
    // The result can be ignored, as an early stop is already noted in TooMany.
    Search(s, Folder, "");
    return std::move(s.Found);
}

std::string OtherFilesNote(const std::string& Folder, const TFolderImages& Found) {
    if (Found.Others == 0) {
        return {};
    }
    std::string text =
        ShownName(Folder) + " holds " + std::to_string(Found.Others) +
        (Found.Others == 1 ? " file that is not an image" : " files that are not images") +
        ", left out: ";
    for (size_t k = 0; k < Found.FirstOthers.size(); ++k) {
        text += (k == 0 ? "" : ", ") + ShownName(Found.FirstOthers[k]);
    }
    // With 7 others and 5 of them named, the text ends in "and 2 more."
    if (Found.Others > Found.FirstOthers.size()) {
        text += " and " + std::to_string(Found.Others - Found.FirstOthers.size()) + " more";
    }
    return text + ".";
}
