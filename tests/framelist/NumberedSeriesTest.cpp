// Numbered series among names and the numbers missing from them.
#include <gtest/gtest.h>

#include <algorithm>

#include "framelist/NumberedSeries.h"

namespace {

// Builds lists of file names and checks what FindNumberedSeries makes of them, then how
// MissingNumbersNote words the result. Series writes plain, unpadded numbers between head and
// tail, both ends included, and skips those in without to make the gaps. Lists that must not count
// as a series go through the NoSeries table instead, where the result has to test false.
std::vector<std::string> Series(const std::string& head, int from, int to, const std::string& tail,
                                std::vector<int> without = {}) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) {
        if (std::find(without.begin(), without.end(), i) == without.end()) {
            names.push_back(head + std::to_string(i) + tail);
        }
    }
    return names;
}

TEST(NumberedSeries, FindsTheGapInTheShellsOrder) {
    std::vector<std::string> names = Series("shots/IMG_", 1, 200, ".jpg", {42});
    // Sorted as text the list ends with IMG_99.jpg, yet Last must be IMG_200.jpg, so the ends have
    // to come from the numbers and not from the list's order.
    std::sort(names.begin(), names.end()); // IMG_1, IMG_10, IMG_100, ...
    const auto s = FindNumberedSeries(names);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->First, "shots/IMG_1.jpg");
    EXPECT_EQ(s->Last, "shots/IMG_200.jpg");
    EXPECT_EQ(s->Missing, 1u);
    EXPECT_EQ(s->FirstMissing, std::vector<uint64_t>{42});
    EXPECT_EQ(MissingNumbersNote(*s), "The frames are the numbered series shots/IMG_1.jpg to "
                                      "shots/IMG_200.jpg with 1 number missing: 42.");
}

TEST(NumberedSeries, NamesTheFirstFewAndCountsTheRest) {
    // The 5 limits the numbers listed, not the count: 7 are missing, 5 are named, and the note
    // gives the other 2 as a number.
    const auto s = FindNumberedSeries(Series("f", 0, 100, ".png", {3, 5, 7, 9, 11, 13, 50}), 5);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Missing, 7u);
    EXPECT_EQ(MissingNumbersNote(*s), "The frames are the numbered series f0.png to f100.png "
                                      "with 7 numbers missing: 3, 5, 7, 9, 11 and 2 more.");
}

TEST(NumberedSeries, ZeroPaddedAndOtherNumbersThatStayTheSame) {
    // The day's number is the same in every name; only the shot's varies, padded or not.
    const std::vector<std::string> names = {"day2/shot_0001.png", "day2/shot_0002.png",
                                            "day02/shot_4.png", "day2/shot_0005.png"};
    const auto s = FindNumberedSeries(names);
    ASSERT_TRUE(s);
    // The shots are 1, 2, 4 and 5, which leaves out 3; day02 and day2 are equal as numbers, so the
    // day does not count as varying.
    EXPECT_EQ(s->Missing, 1u);
    EXPECT_EQ(s->FirstMissing, std::vector<uint64_t>{3});
    EXPECT_EQ(s->Last, "day2/shot_0005.png");
}

TEST(NumberedSeries, CompleteSeriesAndRepeatsHaveNothingMissing) {
    std::vector<std::string> names = Series("a", 1, 5, "");
    // Six names now hold five different numbers. Counting names instead of numbers would give 5 -
    // 6 for the range 1 to 5.
    names.push_back("a3"); // a frame used twice
    const auto s = FindNumberedSeries(names);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Missing, 0u);
    EXPECT_EQ(MissingNumbersNote(*s), "");
}

struct TNoSeries {
    const char* name;
    std::vector<std::string> names;
};

void PrintTo(const TNoSeries& c, std::ostream* os) {
    *os << c.name;
}

class NoSeries : public ::testing::TestWithParam<TNoSeries> {};

TEST_P(NoSeries, IsNone) {
    EXPECT_FALSE(FindNumberedSeries(GetParam().names));
}

// Two different numbers are too few even when one is repeated, and a1 and a01 are the same number.
// TooLong has twenty digits, more than the 18446744073709551615 that 64 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Names, NoSeries,
    ::testing::Values(TNoSeries{"Empty", {}}, TNoSeries{"TwoNumbers", {"a1", "a3"}},
                      TNoSeries{"TwoNumbersRepeated", {"a1", "a3", "a3"}},
                      TNoSeries{"OtherName", {"a1", "a2", "a4", "title.png"}},
                      TNoSeries{"OtherSuffix", {"a1.png", "a2.png", "a4.jpg"}},
                      TNoSeries{"TwoNumbersVary", {"d1/a1", "d1/a2", "d2/a4"}},
                      TNoSeries{"NoNumbers", {"a", "b", "c"}},
                      TNoSeries{"AllTheSame", {"a1", "a01", "a1"}},
                      TNoSeries{"TooLong", {"a1", "a2", "a99999999999999999999"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A series of far apart numbers is counted, not listed: nothing walks the whole gap.
TEST(NumberedSeries, CountsAHugeGapWithoutWalkingIt) {
    const auto s = FindNumberedSeries({"a1", "a2", "a9999999999999999999"});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Missing, 9999999999999999999ull - 3); // 3 up to 9999999999999999998
    // The extra parentheses keep the macro from taking the commas in the braces as separators of
    // its arguments.
    EXPECT_EQ(s->FirstMissing, (std::vector<uint64_t>{3, 4, 5, 6, 7}));
}

} // namespace
