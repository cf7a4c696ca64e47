/*
 * Checks the integer list in memory: which values and indexes it accepts, how its storage grows,
 * and how it searches, sorts and copies. Rules with many edge cases are tables of parameters run
 * through one test body, the rest are short sequences of edits. Most tests fill a list, act on it
 * and compare its whole contents, so that a failed call is also seen to leave behind what it
 * should.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "framelist/IntList.h"

namespace {

std::vector<int32_t> Values(const TIntegerList& l) {
    std::vector<int32_t> v;
    for (int i = 0; i < l.Count(); ++i) {
        v.push_back(l[i]);
    }
    return v;
}

// Goes through Add, so a range set beforehand would apply to each value; the tests here set Min
// and Max after filling.
void Fill(TIntegerList& l, const std::vector<int32_t>& v) {
    for (int32_t x : v) {
        l.Add(x);
    }
}

// ---- range rule ----

struct RangeCase {
    int32_t min, max, value;
    bool accepted;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "min " << c.min << " max " << c.max << " value " << c.value;
}

class RangeRule : public ::testing::TestWithParam<RangeCase> {};

// For an accepted value the 7 is first pushed to place 1 by Insert and then overwritten by Put,
// leaving the value twice. For a refused one both calls must raise the error and leave the lone 7
// in place.
TEST_P(RangeRule, InsertAndPutFollowTheRange) {
    const RangeCase c = GetParam();
    TIntegerList l;
    l.Add(7); // stored before the range was set, so never checked
    l.Min = c.min;
    l.Max = c.max;
    if (c.accepted) {
        l.Insert(0, c.value);
        l.Put(1, c.value);
        EXPECT_EQ(Values(l), (std::vector<int32_t>{c.value, c.value}));
    } else {
        const std::string msg = Format("Value must be within %d..%d", c.min, c.max);
        try {
            l.Insert(0, c.value);
            FAIL() << "Insert accepted " << c.value;
        } catch (const EOutOfRange& e) {
            EXPECT_EQ(e.Message(), msg);
        }
        EXPECT_THROW(l.Put(0, c.value), EOutOfRange);
        EXPECT_EQ(Values(l), std::vector<int32_t>{7});
    }
}

// Equal bounds switch the check off, whatever their value: 0..0 takes -5 and 3..3 takes -99.
// Otherwise both ends are included, so 1..10 takes 1 and 10 but not 0 or 11. Reversed bounds
// refuse everything tried, even their own ends: 10 is above the Max of 5, and 5 is below the Min
// of 10.
INSTANTIATE_TEST_SUITE_P(Cases, RangeRule,
                         ::testing::Values(RangeCase{0, 0, -5, true},
                                           RangeCase{0, 0, INT32_MIN, true},
                                           RangeCase{3, 3, -99, true}, RangeCase{1, 10, 0, false},
                                           RangeCase{1, 10, 11, false}, RangeCase{1, 10, 1, true},
                                           RangeCase{1, 10, 10, true}, RangeCase{10, 5, 7, false},
                                           RangeCase{10, 5, 10, false}, RangeCase{10, 5, 5, false},
                                           RangeCase{-10, -1, -1, true},
                                           RangeCase{-10, -1, 0, false}));

TEST(IntegerList, RangeMessageHasTheExampleText) {
    TIntegerList l;
    l.Min = 1;
    l.Max = 1000;
    try {
        l.Add(0);
        FAIL();
    } catch (const EListError& e) { // EOutOfRange is an EListError
        EXPECT_EQ(e.Message(), "Value must be within 1..1000");
    }
}

// With both arguments wrong, the class of the error tells which check ran first: index 99 and
// value 20 must give the range error.
TEST(IntegerList, RangeIsCheckedBeforeTheIndex) {
    TIntegerList l;
    l.Min = 1;
    l.Max = 10;
    EXPECT_THROW(l.Put(99, 20), EOutOfRange);
    EXPECT_THROW(l.Insert(99, 20), EOutOfRange);
    // EOutOfRange derives from EListError, so its handler has to stand first; the other way round
    // the base handler would catch both and the wrong class would go unnoticed.
    try {
        l.Put(99, 5); // in range: now the index fails
        FAIL();
    } catch (const EOutOfRange&) {
        FAIL() << "range error for a value in range";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds");
    }
}

// ---- index checks ----

struct IndexCase {
    const char* name;
    std::function<void(TIntegerList&)> op;
    bool fails;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.name;
}

class IndexChecks : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexChecks, OutOfSpanRaisesListErrorAndKeepsTheList) {
    TIntegerList l;
    Fill(l, {1, 2, 3});
    const IndexCase& c = GetParam();
    if (c.fails) {
        try {
            c.op(l);
            FAIL() << c.name;
        } catch (const EOutOfRange&) {
            FAIL() << c.name << ": wrong class";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds");
        }
        EXPECT_EQ(Values(l), (std::vector<int32_t>{1, 2, 3})) << c.name;
    } else {
        EXPECT_NO_THROW(c.op(l)) << c.name;
    }
}

// The list holds three values, so reading, replacing and deleting stop at index 2, while Insert
// also takes 3, which appends. Move with two equal indexes raises nothing even when they are out
// of bounds, as 7,7 and -4,-4 show.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexChecks,
    ::testing::Values(IndexCase{"GetItem(-1)", [](TIntegerList& l) { (void)l.GetItem(-1); }, true},
                      IndexCase{"GetItem(3)", [](TIntegerList& l) { (void)l.GetItem(3); }, true},
                      IndexCase{"GetItem(2)", [](TIntegerList& l) { (void)l.GetItem(2); }, false},
                      IndexCase{"Put(3)", [](TIntegerList& l) { l.Put(3, 0); }, true},
                      IndexCase{"Insert(4)", [](TIntegerList& l) { l.Insert(4, 0); }, true},
                      IndexCase{"Insert(-1)", [](TIntegerList& l) { l.Insert(-1, 0); }, true},
                      IndexCase{"Insert(3)", [](TIntegerList& l) { l.Insert(3, 0); }, false},
                      IndexCase{"Delete(3)", [](TIntegerList& l) { l.Delete(3); }, true},
                      IndexCase{"Delete(-1)", [](TIntegerList& l) { l.Delete(-1); }, true},
                      IndexCase{"Exchange(0,3)", [](TIntegerList& l) { l.Exchange(0, 3); }, true},
                      IndexCase{"Exchange(-1,0)", [](TIntegerList& l) { l.Exchange(-1, 0); }, true},
                      IndexCase{"Exchange(1,1)", [](TIntegerList& l) { l.Exchange(1, 1); }, false},
                      IndexCase{"Move(0,3)", [](TIntegerList& l) { l.Move(0, 3); }, true},
                      IndexCase{"Move(3,0)", [](TIntegerList& l) { l.Move(3, 0); }, true},
                      IndexCase{"Move(7,7)", [](TIntegerList& l) { l.Move(7, 7); }, false},
                      IndexCase{"Move(-4,-4)", [](TIntegerList& l) { l.Move(-4, -4); }, false}),
    [](const auto& info) {
        // GoogleTest allows just letters, digits and underscores in a test name, and the names
        // must differ. Other characters turn into underscores, so GetItem(-1) becomes GetItem__1_.
        // The cast is needed because isalnum is undefined for negative char values.
        std::string n;
        for (char ch : std::string(info.param.name)) {
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return n;
    });

TEST(IntegerList, InsertDeleteExchangeMove) {
    TIntegerList l;
    Fill(l, {10, 20, 30, 40});
    l.Insert(1, 15);
    EXPECT_EQ(Values(l), (std::vector<int32_t>{10, 15, 20, 30, 40}));
    l.Delete(0);
    EXPECT_EQ(Values(l), (std::vector<int32_t>{15, 20, 30, 40}));
    l.Exchange(0, 3);
    EXPECT_EQ(Values(l), (std::vector<int32_t>{40, 20, 30, 15}));
    // Taking out 40 leaves 20, 30, 15, and place 2 of those lies between 30 and 15.
    l.Move(0, 2); // NewIndex counts positions after the removal
    EXPECT_EQ(Values(l), (std::vector<int32_t>{20, 30, 40, 15}));
    l.Move(3, 0);
    EXPECT_EQ(Values(l), (std::vector<int32_t>{15, 20, 30, 40}));
    // All four values are now outside the range, so a Move built on a checked Insert would fail
    // here.
    l.Min = 100; // Move ignores the range
    l.Max = 200;
    l.Move(0, 1);
    EXPECT_EQ(Values(l), (std::vector<int32_t>{20, 15, 30, 40}));
}

TEST(IntegerList, MoveChecksNewIndexBeforeCurIndex) {
    // Both are wrong; either way the error is the same class, and the list is unchanged.
    TIntegerList l;
    Fill(l, {1});
    EXPECT_THROW(l.Move(5, 6), EListError);
    EXPECT_EQ(Values(l), std::vector<int32_t>{1});
}

// ---- capacity ----

TEST(IntegerList, CapacityGrowsBy4Then8Then16) {
    TIntegerList l;
    std::vector<int> seen;
    // Records the capacity just when it changes. Fifty values are enough to outgrow 48 and so to
    // show that the step stays at 16 once it has got there.
    for (int i = 0; i < 50; ++i) {
        l.Add(i);
        if (seen.empty() || seen.back() != l.Capacity()) {
            seen.push_back(l.Capacity());
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 16, 32, 48, 64}));
    // Clearing gives up the storage too, not just the values.
    l.Clear();
    EXPECT_EQ(l.Capacity(), 0);
    EXPECT_EQ(l.Count(), 0);
}

TEST(IntegerList, HoldsAtMost16368Values) {
    TIntegerList l;
    for (int i = 0; i < TIntegerList::MaxValues; ++i) {
        l.Add(i);
    }
    EXPECT_EQ(l.Count(), 16368);
    // A full list reports the same message as a bad index, and Insert at the valid index 0 is
    // refused as well. Both ends are then checked to show that nothing was shifted or lost.
    try {
        l.Add(1);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds");
    }
    EXPECT_THROW(l.Insert(0, 1), EListError);
    EXPECT_EQ(l.Count(), 16368);
    EXPECT_EQ(l[0], 0);
    EXPECT_EQ(l[16367], 16367);
    l.Delete(0);
    l.Insert(0, -1); // room again after a delete
    EXPECT_EQ(l[0], -1);
}

// ---- searching ----

TEST(IntegerList, IndexOfUnsortedReturnsTheLastMatch) {
    TIntegerList l;
    Fill(l, {4, 9, 4});
    EXPECT_EQ(l.IndexOf(4), 2);
    EXPECT_EQ(l.IndexOf(9), 1);
    EXPECT_EQ(l.IndexOf(5), -1);
}

// Setting Sorted does not sort, so the values must already be in ascending order. The binary
// search over places 0 to 4 starts at the middle, 2, and finds a 3 there. With dupAccept it goes
// on to the first of the equal values, at place 1.
TEST(IntegerList, IndexOfSortedUsesFind) {
    TIntegerList l;
    Fill(l, {1, 3, 3, 3, 7});
    l.Sorted = true;
    EXPECT_EQ(l.IndexOf(3), 2); // where the binary search met it
    l.Duplicates = dupAccept;
    EXPECT_EQ(l.IndexOf(3), 1);
    EXPECT_EQ(l.IndexOf(4), -1);
}

// When found is false, index is the place where the value would have to be inserted to keep the
// order.
struct FindCase {
    std::vector<int32_t> values;
    TDuplicates mode;
    int32_t value;
    bool found;
    int index;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << "find " << c.value << " in " << c.values.size() << " values, mode " << c.mode;
}

class FindSearch : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindSearch, ResultAndIndex) {
    const FindCase& c = GetParam();
    TIntegerList l;
    Fill(l, c.values);
    l.Duplicates = c.mode;
    // An impossible start value, so a Find that leaves index unset fails the test, even for an
    // empty list, where 0 is expected.
    int index = -77;
    EXPECT_EQ(l.Find(c.value, index), c.found);
    EXPECT_EQ(index, c.index);
}

// In 1, 3, 7 the value 5 belongs at place 2, before the 7, and 9 at place 3, which equals the
// count. Only dupAccept leads to the first of a run: four 3s give place 0.
INSTANTIATE_TEST_SUITE_P(Cases, FindSearch,
                         ::testing::Values(FindCase{{1, 3, 3, 3, 7}, dupIgnore, 3, true, 2},
                                           FindCase{{1, 3, 3, 3, 7}, dupAccept, 3, true, 1},
                                           FindCase{{1, 3, 3, 3, 7}, dupError, 3, true, 2},
                                           FindCase{{1, 3, 7}, dupIgnore, 5, false, 2},
                                           FindCase{{1, 3, 7}, dupIgnore, 0, false, 0},
                                           FindCase{{1, 3, 7}, dupIgnore, 9, false, 3},
                                           FindCase{{}, dupIgnore, 5, false, 0},
                                           FindCase{
                                               {-5, 0, INT32_MAX}, dupIgnore, INT32_MAX, true, 2},
                                           FindCase{{3, 3, 3, 3}, dupAccept, 3, true, 0}));

// ---- sorting ----

TEST(IntegerList, SortOrdersAscendingSigned) {
    TIntegerList l;
    Fill(l, {3, -1, 3, 2});
    l.Sort();
    EXPECT_EQ(Values(l), (std::vector<int32_t>{-1, 2, 3, 3}));
    // Sort orders the values but does not set the flag; that is left to the caller.
    EXPECT_FALSE(l.Sorted);

    TIntegerList big;
    std::vector<int32_t> expect;
    // A fixed seed gives the same 500 values on each run. The arithmetic is unsigned so that
    // overflow wraps around, and the cast then yields negative numbers as well as positive ones.
    uint32_t seed = 12345;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 1103515245u + 12345u;
        const auto v = static_cast<int32_t>(seed);
        big.Add(v);
        expect.push_back(v);
    }
    std::sort(expect.begin(), expect.end());
    big.Sort();
    EXPECT_EQ(Values(big), expect);
}

// Sorted is the caller's promise, and Sort takes it at its word: 3, 1, 2 stays as it is. Lists of
// one value and of none must come through unharmed too.
TEST(IntegerList, SortDoesNothingWhenSortedOrShort) {
    TIntegerList l;
    Fill(l, {3, 1, 2});
    l.Sorted = true;
    l.Sort();
    EXPECT_EQ(Values(l), (std::vector<int32_t>{3, 1, 2}));
    l.Add(0); // appended, not placed in order
    EXPECT_EQ(Values(l), (std::vector<int32_t>{3, 1, 2, 0}));

    TIntegerList one;
    one.Add(5);
    one.Sort();
    EXPECT_EQ(Values(one), std::vector<int32_t>{5});
    TIntegerList none;
    none.Sort();
    EXPECT_EQ(none.Count(), 0);
}

// ---- assigning ----

class OtherThing : public TPersistent {
public:
    // Differs from the C++ class name, so the error text checked below can only come from this
    // call.
    const char* ClassName() const override { return "TOtherThing"; }
};

TEST(IntegerList, AssignCopiesOnlyTheValuesThroughTheRange) {
    TIntegerList src;
    Fill(src, {1, 50, 2});
    // Range and flag get values unlike the defaults, so that copying any of them into the target
    // would show.
    src.Min = -3;
    src.Max = 99;
    src.Sorted = true;

    TIntegerList dst;
    Fill(dst, {9, 9, 9, 9});
    dst.Assign(&src);
    EXPECT_EQ(Values(dst), (std::vector<int32_t>{1, 50, 2}));
    EXPECT_EQ(dst.Min, 0);
    EXPECT_EQ(dst.Max, 0);
    EXPECT_FALSE(dst.Sorted);

    TIntegerList ranged;
    ranged.Min = 1;
    ranged.Max = 10;
    ranged.Add(4);
    // A failed Assign does not bring the old contents back: the 4 is lost.
    EXPECT_THROW(ranged.Assign(&src), EOutOfRange);
    EXPECT_EQ(Values(ranged), std::vector<int32_t>{1}); // cleared, then 1 added, then 50 failed
}

// Assign empties its target before adding, so without care for this case the list would wipe its
// own source and end up empty.
TEST(IntegerList, AssignFromItselfKeepsTheValues) {
    TIntegerList l;
    Fill(l, {1, 2});
    l.Assign(&l);
    EXPECT_EQ(Values(l), (std::vector<int32_t>{1, 2}));
}

TEST(IntegerList, AssignFromNilOrAnotherClassFails) {
    TIntegerList l;
    l.Add(3);
    try {
        l.Assign(nullptr);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a nil to a TIntegerList");
    }
    OtherThing other;
    try {
        l.Assign(&other);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TOtherThing to a TIntegerList");
    }
    // Both refusals come before the list is cleared, unlike a range error, which strikes halfway
    // through the copying.
    EXPECT_EQ(Values(l), std::vector<int32_t>{3});
}

TEST(IntegerList, AddIntegersAppendsInOrder) {
    TIntegerList a;
    Fill(a, {1, 2});
    TIntegerList b;
    Fill(b, {7, 8});
    a.AddIntegers(b);
    EXPECT_EQ(Values(a), (std::vector<int32_t>{1, 2, 7, 8}));
    // The source grows while it is being read, so the copying has to stop at the count from the
    // start, here 4; otherwise it would chase its own end.
    a.AddIntegers(a);
    EXPECT_EQ(Values(a), (std::vector<int32_t>{1, 2, 7, 8, 1, 2, 7, 8}));
}

} // namespace
