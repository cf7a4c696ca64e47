#include "framelist/NameOrder.h"

#include <algorithm>
#include <cstddef>

namespace {

unsigned char FoldCase(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the run of digits that starts at i.
size_t DigitsEnd(const std::string& s, size_t i) {
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
    }
    return i;
}

} // namespace

bool NameLess(const std::string& A, const std::string& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char a, char b) {
        return FoldCase(static_cast<unsigned char>(a)) < FoldCase(static_cast<unsigned char>(b));
    });
}

int NaturalCompare(const std::string& A, const std::string& B) {
    int zeros = 0; // the first difference in leading zeros, decided only when nothing else differs
    size_t i = 0;
    size_t j = 0;
    while (i < A.size() && j < B.size()) {
        if (IsDigit(A[i]) && IsDigit(B[j])) {
            // Compared as text without its leading zeros: no run is too long for a number.
            const size_t endA = DigitsEnd(A, i);
            const size_t endB = DigitsEnd(B, j);
            size_t a = i;
            size_t b = j;
            while (a + 1 < endA && A[a] == '0') {
                ++a;
            }
            while (b + 1 < endB && B[b] == '0') {
                ++b;
            }
            const size_t lengthA = endA - a;
            const size_t lengthB = endB - b;
            if (lengthA != lengthB) {
                return lengthA < lengthB ? -1 : 1;
            }
            if (const int c = A.compare(a, lengthA, B, b, lengthB); c != 0) {
                return c < 0 ? -1 : 1;
            }
            if (zeros == 0 && a - i != b - j) {
                zeros = a - i < b - j ? -1 : 1;
            }
            i = endA;
            j = endB;
            continue;
        }
        // A digit against any other byte compares as that byte: no other byte lies between the
        // digits, so every number falls on one side of it.
        const unsigned char a = FoldCase(static_cast<unsigned char>(A[i]));
        const unsigned char b = FoldCase(static_cast<unsigned char>(B[j]));
        if (a != b) {
            return a < b ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < A.size() || j < B.size()) {
        return i < A.size() ? 1 : -1;
    }
    return zeros;
}

bool NaturalLess(const std::string& A, const std::string& B) {
    return NaturalCompare(A, B) < 0;
}
