// Animations as frames: an animated GIF, APNG or WebP, or a movie, among a list's frames becomes
// its pictures, each written once as a PNG into a folder and held for the nearest whole number
// of frame periods its time on screen makes at the list's rate. The rounding is of each
// picture's end, so it never adds up: the holds sum to the animation's length rounded. A
// picture that ends in the same period as the one before is shown for no period at that rate
// and is left out. Shared by the batch builder and the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framelist/Project.h"

// The frame periods from the start to a time in microseconds, rounded to the nearest (a half
// up), at rate frames per second.
std::int64_t PeriodsAt(std::int64_t microseconds, std::int32_t rate);

struct TSplitRequest {
    bool Split = false;    // false: the animations only found, their first picture the frame
    std::int32_t Rate = 8; // frames per second
    std::string Folder;    // where the pictures go (made when missing)
    bool Movies = true;    // movies are split too (they are no frames otherwise)
    std::size_t Most = MaxProjectFrames; // the frames the list may hold in the end
    // Pictures already in the folder stay: an animation whose "<name>_0001.png" is there takes
    // the next free "<name>-2", ... (frames of an earlier import may be those pictures).
    bool KeepExisting = false;
};

struct TSplitResult {
    std::vector<TProjectFrame> Frames;
    std::vector<bool> FromAnimation;     // by position: whether the frame is an animation's picture
    std::vector<std::string> Animations; // each animation found, once, in list order
    std::vector<std::string> Written;    // the pictures written
    // Each animation that had pictures left out as shown for no period, and how many.
    std::vector<std::pair<std::string, std::size_t>> LeftOut;
    bool TooMany = false;    // the pictures would make more than Most frames
    std::string TooManyFrom; // the animation that would
};

// The frames with each one whose file is an animation (FindAnimationKind) replaced by its
// pictures when Split is set, named "<name>_0001.png", ... after the animation's file name
// without its extension ("<name>-2_0001.png" for a second animation of that name); the numbers
// have four digits, or five for an animation of 10000 pictures or more, so that the names
// sort by name in the pictures' order. An animation
// named more than once is read and written once. Raises what TAnimationFrames and the file
// writer raise. With TooMany set nothing is written beyond what was before the animation that
// would bring too many (its count is known before its pictures are read), and Frames is empty.
TSplitResult SplitAnimations(const std::vector<TProjectFrame>& frames,
                             const TSplitRequest& request);

// How a split tells of count pictures shown for no period at rate frames per second: "5 pictures
// last less than a frame period at 25 frames per second, left out."
std::string LeftOutNote(std::size_t count, int rate);

// The file name of picture n (from 1) of an animation of count pictures split under prefix:
// "<prefix>_0001.png", the number of four digits, or of as many as count takes (five from 10000
// pictures on), so that the names sort by name in the pictures' order.
std::string SplitPictureName(const std::string& prefix, std::size_t n, std::int64_t count);

// What a folder held before a split wrote into it, so that a split whose work goes no further
// (it failed part way, or what it was for was refused) is taken back: the pictures added since
// are removed, and the folder when the split made it. Files that were there stay.
class TSplitUndo {
public:
    TSplitUndo() = default; // nothing to take back
    explicit TSplitUndo(const std::string& folder);
    void Undo() const;

private:
    std::string folder_;
    bool existed_ = true;
    std::set<std::string> before_;
};

// The folder a split's pictures go into: "<target without its extension>_frames" beside the
// target (the output, or the project being saved).
std::string SplitFolderFor(const std::string& target);
