// Orders of frame names, widget-free so that the batch builder and the window sort alike.
#pragma once

#include <string>

// Sort List's order: byte by byte with the ASCII letters folded to lower case, so letters
// compare without regard to case and other bytes (punctuation, digits, the bytes of UTF-8
// sequences) by value. True when A sorts before B.
bool NameLess(const std::string& A, const std::string& B);

// The natural order: as NameLess, except that a run of digits is one number compared by its
// value, whatever its length ("IMG_9" before "IMG_10", "IMG_0042" beside "IMG_42"). Names equal
// but for leading zeros differ by them, the first place with fewer zeros first ("IMG_1" before
// "IMG_01"), so that only names equal under NameLess's folding compare equal. Negative, 0 or
// positive as A sorts before, with or after B.
int NaturalCompare(const std::string& A, const std::string& B);
// NaturalCompare(A, B) < 0.
bool NaturalLess(const std::string& A, const std::string& B);
