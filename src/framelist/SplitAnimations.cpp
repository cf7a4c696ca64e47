/*
 * Turns a list of frames into one where each animation is replaced by its pictures, written as PNG
 * files. Each file's kind is looked up once; an animation is then read picture by picture, each
 * picture's end is rounded to whole periods, and the difference from the last kept end becomes its
 * hold. The pictures are remembered by file, so a repeated name reuses them. The list's limit is
 * checked before and during the reading and again before appending. A separate snapshot of the
 * folder, taken before the split, lets its pictures be removed afterwards.
 */
#include "framelist/SplitAnimations.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "common/Exceptions.h"
#include "framelist/FileListWriter.h"
#include "image/AnimationFrames.h"
#include "image/PngEncode.h"

namespace fs = std::filesystem;

std::int64_t PeriodsAt(std::int64_t microseconds, std::int32_t rate) {
    constexpr std::int64_t Second = 1000000;
    // Half a second's worth of microseconds is added before the whole division, so halves go up:
    // at rate 8, 62500 gives 1 and 62499 gives 0.
    return (microseconds * rate + Second / 2) / Second;
}

std::string LeftOutNote(std::size_t count, int rate) {
    return std::to_string(count) + (count == 1 ? " picture lasts" : " pictures last") +
           " less than a frame period at " + std::to_string(rate) + " frames per second, left out.";
}

std::string SplitPictureName(const std::string& prefix, std::size_t n, std::int64_t count) {
    const std::size_t digits =
        std::max<std::size_t>(4, std::to_string(std::max<std::int64_t>(count, 1)).size());
    const std::string number = std::to_string(n);
    return prefix + "_" + std::string(number.size() < digits ? digits - number.size() : 0, '0') +
           number + ".png";
}

// Must be constructed before the split writes anything: whatever the folder holds at this moment
// counts as there before and is kept by Undo.
TSplitUndo::TSplitUndo(const std::string& folder) : folder_(folder) {
    std::error_code ec;
    existed_ = fs::exists(folder, ec);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        before_.insert(it->path().string());
    }
}

void TSplitUndo::Undo() const {
    if (folder_.empty()) {
        return;
    }
    std::error_code ec;
    // The paths are gathered first and removed afterwards, so the folder does not change while it
    // is being iterated.
    std::vector<fs::path> added;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& f = it->path();
        std::error_code kind;
        if (before_.count(f.string()) == 0 && f.extension() == ".png" &&
            fs::is_regular_file(f, kind)) {
            added.push_back(f);
        }
    }
    for (const fs::path& f : added) {
        fs::remove(f, ec);
    }
    if (!existed_) {
        fs::remove(folder_, ec); // only when empty
    }
}

std::string SplitFolderFor(const std::string& target) {
    // For example "out/movie.avi" gives "out/movie_frames".
    const fs::path t(target);
    return (t.parent_path() / (t.stem().string() + "_frames")).string();
}

namespace {

// The file of picture n (from 1) of count pictures of the animation written with prefix.
std::string PictureFile(const TSplitRequest& request, const std::string& prefix, std::size_t n,
                        std::int64_t count) {
    return (fs::path(request.Folder) / SplitPictureName(prefix, n, count)).string();
}

// The pictures of one animation, each with its hold; nothing past room.
struct TPictures {
    std::vector<TProjectFrame> Frames;
    bool TooMany = false;
    std::size_t LeftOut = 0; // shown for no period
};

// Appends to written as each file is saved, so the caller's list also names the pictures of a
// reading that stops part way with TooMany.
TPictures ReadPictures(TAnimationFrames& animation, const std::string& prefix,
                       const TSplitRequest& request, std::size_t room,
                       std::vector<std::string>& written) {
    TPictures result;
    // Checked before the folder is made, so an animation known to be too long leaves nothing on
    // disk.
    if (animation.Count() > static_cast<std::int64_t>(room)) {
        result.TooMany = true;
        return result;
    }
    std::error_code ec;
    fs::create_directories(request.Folder, ec);
    if (ec) {
        throw EFCreateError(request.Folder, ec.message());
    }
    const std::int32_t rate = std::clamp(request.Rate, 1, 10000); // the rates a list may have
    TAnimationPicture picture;
    // Holds are differences between rounded ends. Five pictures of 100 ms at rate 8 end at periods
    // 1, 2, 2, 3 and 4: the third is left out, the others hold 1 each, and the sum is 4.
    std::int64_t shown = 0; // periods up to the last picture kept
    bool any = false;
    while (animation.Next(picture)) {
        const std::int64_t end = PeriodsAt(picture.End, rate);
        // The last picture is kept when none was, so that an animation shorter than half a
        // period still gives a frame.
        if (end <= shown) {
            ++result.LeftOut;
            continue;
        }
        // The announced count was checked above; this one goes by the pictures really kept, so the
        // result cannot grow past room.
        if (result.Frames.size() == room) {
            result.TooMany = true;
            return result;
        }
        // Numbered by pictures kept, not pictures read, so left out ones make no gap in the names.
        const std::string name =
            PictureFile(request, prefix, result.Frames.size() + 1, animation.Count());
        SaveTextFile(name, EncodePng(picture));
        written.push_back(name);
        const std::int64_t hold = std::min<std::int64_t>(end - shown, MaxProjectDuration);
        result.Frames.push_back({name, static_cast<std::int32_t>(hold)});
        // The true end is kept even when the hold was cut to MaxProjectDuration, so the next
        // picture is still measured from its own start.
        shown = end;
        any = true;
    }
    // Nothing was kept, so the picture left from the loop becomes a frame of one period. It had
    // been counted as left out, hence the count goes down by one.
    if (!any && picture.Width > 0) {
        const std::string name = PictureFile(request, prefix, 1, animation.Count());
        SaveTextFile(name, EncodePng(picture));
        written.push_back(name);
        result.Frames.push_back({name, 1});
        --result.LeftOut;
    }
    return result;
}

} // namespace

TSplitResult SplitAnimations(const std::vector<TProjectFrame>& frames,
                             const TSplitRequest& request) {
    TSplitResult r;
    std::map<std::string, TAnimationKind> kinds; // by file, each looked at once
    std::map<std::string, std::vector<TProjectFrame>> split;
    std::set<std::string> prefixes;
    std::set<std::string> found;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string& file = frames[i].File;
        auto kind = kinds.find(file);
        if (kind == kinds.end()) {
            // A file that cannot be opened keeps this value and passes through as an ordinary
            // frame.
            TAnimationKind k = TAnimationKind::Still;
            try {
                k = FindAnimationKind(file, request.Split && request.Movies);
            } catch (const EFOpenError&) {
                // Not for here to say: the build reports a frame it cannot open.
            }
            kind = kinds.emplace(file, k).first;
        }
        if (kind->second == TAnimationKind::Still) {
            r.Frames.push_back(frames[i]);
            r.FromAnimation.push_back(false);
            continue;
        }
        if (found.insert(file).second) {
            r.Animations.push_back(file);
        }
        if (!request.Split) {
            r.Frames.push_back(frames[i]);
            r.FromAnimation.push_back(false);
            continue;
        }
        auto pictures = split.find(file);
        if (pictures == split.end()) {
            TAnimationFrames animation(file, kind->second);
            std::string stem = fs::path(file).stem().string();
            std::string prefix = stem;
            // Asking also claims the name: the insert records p, so a later animation cannot take
            // it. With cat.gif in two folders, the first gets "cat" and the second "cat-2". The
            // disk is looked at only with KeepExisting.
            const auto taken = [&](const std::string& p) {
                std::error_code ec;
                return !prefixes.insert(p).second ||
                       (request.KeepExisting &&
                        fs::exists(PictureFile(request, p, 1, animation.Count()), ec));
            };
            for (int n = 2; taken(prefix); ++n) {
                prefix = stem + "-" + std::to_string(n);
            }
            // Room: what the list may hold, less the frames so far and those still to come.
            const std::size_t after = frames.size() - i - 1;
            const std::size_t used = r.Frames.size() + after;
            // The comparison guards the unsigned subtraction. With Most 16368, 10 frames placed
            // and 5 still to come, room is 16353.
            const std::size_t room = request.Most > used ? request.Most - used : 0;
            TPictures read = ReadPictures(animation, prefix, request, room, r.Written);
            if (read.TooMany) {
                r.TooMany = true;
                r.TooManyFrom = file;
                r.Frames.clear();
                r.FromAnimation.clear();
                return r;
            }
            if (read.LeftOut > 0) {
                r.LeftOut.emplace_back(file, read.LeftOut);
            }
            pictures = split.emplace(file, std::move(read.Frames)).first;
        }
        // Room was checked only when the file was first read; an animation named again adds all
        // its pictures again and must be checked here.
        if (r.Frames.size() + pictures->second.size() + (frames.size() - i - 1) > request.Most) {
            r.TooMany = true;
            r.TooManyFrom = file;
            r.Frames.clear();
            r.FromAnimation.clear();
            return r;
        }
        for (const TProjectFrame& f : pictures->second) {
            r.Frames.push_back(f);
            r.FromAnimation.push_back(true);
        }
    }
    return r;
}
