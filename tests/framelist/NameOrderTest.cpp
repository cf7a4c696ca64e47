// The natural order of names: numbers by value at any length, leading zeros as the last word,
// letters folded as Sort List folds them; and a total order that sorting can rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "framelist/NameOrder.h"

namespace {

struct TPair {
    const char* a;
    const char* b;
    int sign; // of NaturalCompare(a, b)
};

void PrintTo(const TPair& p, std::ostream* os) {
    *os << p.a << " vs " << p.b;
}

class NaturalCompareCase : public ::testing::TestWithParam<TPair> {};

TEST_P(NaturalCompareCase, OrdersBothWays) {
    const TPair& p = GetParam();
    const auto sign = [](int c) { return (c > 0) - (c < 0); };
    EXPECT_EQ(sign(NaturalCompare(p.a, p.b)), p.sign) << p.a << " vs " << p.b;
    EXPECT_EQ(sign(NaturalCompare(p.b, p.a)), -p.sign) << p.b << " vs " << p.a;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NaturalCompareCase,
    ::testing::Values(TPair{"IMG_9.jpg", "IMG_10.jpg", -1}, TPair{"IMG_2", "IMG_100", -1},
                      TPair{"IMG_42", "IMG_0042", -1}, // equal numbers: fewer zeros first
                      TPair{"IMG_0042", "IMG_43", -1}, // the value before the zeros
                      TPair{"a1b01", "a01b1", -1},     // the first place with fewer zeros wins
                      TPair{"a01b1", "a1b2", -1},      // ... but only when nothing else differs
                      TPair{"IMG_1.PNG", "img_1.png", 0}, TPair{"x", "x", 0}, TPair{"", "a", -1},
                      TPair{"a", "a1", -1}, TPair{"a1", "a1b", -1},
                      // Runs far past any integer type, compared without overflow.
                      TPair{"f99999999999999999999999999999", "f100000000000000000000000000000",
                            -1},
                      TPair{"f18446744073709551616", "f18446744073709551615", 1},
                      TPair{"f000000000000000000000000000001", "f2", -1},
                      // Digits against other bytes compare as bytes: '.' < digits < letters.
                      TPair{"a.png", "a1.png", -1}, TPair{"a1.png", "ab.png", -1},
                      TPair{"a9", "a_", -1}, TPair{"0", "00", -1},
                      // Bytes past ASCII by value, as Sort List takes them.
                      TPair{"z", "\xC3\xA9", -1}, TPair{"IMG_2\xC3\xA9", "IMG_10", -1}));

// A tricky set: the comparison must be a strict weak order (what std::sort needs), or sorting
// could misplace names or read out of bounds.
TEST(NaturalOrder, IsAStrictWeakOrder) {
    const std::vector<std::string> names = {
        "",      "0",    "00",   "000", "1",   "01",   "001",  "10",   "a",    "A",
        "a0",    "a00",  "a1",   "a01", "a1b", "a01b", "a1B",  "a.",   "a_",   "a9",
        "a10",   "a010", "b",    "1a",  "01a", "1.",   "1_",   "x2y",  "x02y", "x2y0",
        "x2y00", "x10y", "\xFF", "9",   "99",  "099",  "a1a1", "a01a1"};
    for (const auto& a : names) {
        EXPECT_FALSE(NaturalLess(a, a)) << a;
        for (const auto& b : names) {
            EXPECT_EQ(NaturalCompare(a, b), -NaturalCompare(b, a)) << a << " | " << b;
            for (const auto& c : names) {
                if (NaturalLess(a, b) && NaturalLess(b, c)) {
                    EXPECT_TRUE(NaturalLess(a, c)) << a << " < " << b << " < " << c;
                }
                // Equivalence is transitive too.
                if (NaturalCompare(a, b) == 0 && NaturalCompare(b, c) == 0) {
                    EXPECT_EQ(NaturalCompare(a, c), 0) << a << " ~ " << b << " ~ " << c;
                }
            }
        }
    }
}

TEST(NaturalOrder, SortsTheShellsOrderOfASeriesByNumber) {
    std::vector<std::string> names;
    for (int i = 1; i <= 200; ++i) {
        names.push_back("IMG_" + std::to_string(i) + ".jpg");
    }
    const std::vector<std::string> numeric = names;
    std::sort(names.begin(), names.end()); // the glob's byte order: IMG_1, IMG_10, IMG_100, ...
    ASSERT_NE(names, numeric);
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    std::stable_sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, numeric);
}

// Sort List's order stays what it was: byte order with ASCII letters folded, digits as bytes.
TEST(NameOrder, NameLessFoldsLettersAndComparesDigitsAsBytes) {
    EXPECT_TRUE(NameLess("IMG_10", "IMG_9"));
    EXPECT_FALSE(NameLess("IMG_9", "IMG_10"));
    EXPECT_FALSE(NameLess("A.bmp", "a.bmp"));
    EXPECT_FALSE(NameLess("a.bmp", "A.bmp"));
    EXPECT_TRUE(NameLess("_", "a")); // '_' (0x5F) below 'a' though above 'A'
    EXPECT_TRUE(NameLess("z", "\xC3\xA9"));
}

} // namespace
