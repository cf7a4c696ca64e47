// Numbered series among frame names: a time-lapse's IMG_1.jpg ... IMG_200.jpg, and the numbers
// missing from it, for the build's note and the window's status line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TNumberedSeries {
    std::string First;                  // the name with the lowest number
    std::string Last;                   // the name with the highest number
    uint64_t Missing = 0;               // numbers between them that no name has
    std::vector<uint64_t> FirstMissing; // the lowest of those, in ascending order
};

// Whether Names are one numbered series: each the same text and numbers but for one run of
// digits, which holds at least three different numbers (of at most 19 digits but for leading
// zeros; "0042" is 42). The names may come in any order, and a number may come again.
// FirstMissing holds at most Few numbers. Nothing when the names are no such series.
std::optional<TNumberedSeries> FindNumberedSeries(const std::vector<std::string>& Names,
                                                  size_t Few = 5);

// "The frames are the numbered series IMG_1.jpg to IMG_200.jpg with 1 number missing: 42."
// (names as messages show them); empty when nothing is missing.
std::string MissingNumbersNote(const TNumberedSeries& Series);
