// What the frame document's history holds: a step keeps the names it added or removed once,
// moved between itself and the document, never a copy of the whole list. Measured as the heap
// in use (glibc's mallinfo2), which a sanitizer's allocator does not report.
#include <gtest/gtest.h>
#include <malloc.h>

#include "framelist/FrameDocument.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool HeapMeasured = false;
#else
constexpr bool HeapMeasured = true;
#endif

// Large blocks are mapped on their own and counted apart from the heap's.
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A full drop of names long enough to live on the heap.
std::vector<std::string> FullDrop(const std::string& folder) {
    std::vector<std::string> names;
    for (int i = 0; i < TFrameDocument::MaxNames; ++i) {
        names.push_back(folder + "/frame-" + std::to_string(i) + ".bmp");
    }
    return names;
}

// The heap a copy of the names takes.
size_t NamesBytes(const std::vector<std::string>& names) {
    const size_t before = HeapInUse();
    auto copy = std::make_unique<std::vector<std::string>>(names);
    const size_t bytes = HeapInUse() - before;
    return bytes;
}

TEST(DocumentMemoryTest, AFullDropHoldsItsNamesOnce) {
    if (!HeapMeasured) {
        GTEST_SKIP() << "the sanitizer's allocator reports no heap figures";
    }
    const std::vector<std::string> names = FullDrop("/home/someone/pictures/holiday/frames");
    const size_t namesBytes = NamesBytes(names);
    ASSERT_GT(namesBytes, 16368u * 48);
    const size_t durationsBytes = TIntegerList::MaxValues * sizeof(int32_t);
    // The document's own list of names keeps its room when emptied.
    const size_t shellBytes = TFrameDocument::MaxNames * sizeof(std::string);

    TFrameDocument d;
    const size_t before = HeapInUse();
    d.Append(names, "Drop", TDurationRule::OnePerName);
    // The document's names and durations; the step holds none of the names while in force.
    const size_t afterDrop = HeapInUse() - before;
    EXPECT_LT(afterDrop, namesBytes * 11 / 10 + durationsBytes + 4096);
    EXPECT_LT(d.History().Bytes(), 4096u);

    // Taken back, the names live in the step alone.
    d.Undo();
    EXPECT_LT(HeapInUse() - before, namesBytes * 11 / 10 + shellBytes + durationsBytes + 4096);
    EXPECT_GT(d.History().Bytes(), namesBytes * 9 / 10);
    d.Redo();

    // A sort keeps an order, a delete of every name keeps the names (out of the document).
    d.SortNames();
    d.Remove(
        [] {
            std::vector<int> all(TFrameDocument::MaxNames);
            for (int i = 0; i < TFrameDocument::MaxNames; ++i) {
                all[static_cast<size_t>(i)] = i;
            }
            return all;
        }(),
        "Delete");
    EXPECT_LT(HeapInUse() - before, namesBytes * 11 / 10 + shellBytes + 3 * durationsBytes + 8192);
}

// The same full-list steps a hundred times: the history grows by what each step changed, and
// the list's state before and after each step is never copied.
TEST(DocumentMemoryTest, AHundredFullStepsHoldLessThanTwoCopiesEach) {
    if (!HeapMeasured) {
        GTEST_SKIP() << "the sanitizer's allocator reports no heap figures";
    }
    // Short enough for a hundred steps to stay within the history's 64 MiB.
    const std::vector<std::string> names = FullDrop("/pics");
    const size_t namesBytes = NamesBytes(names);
    TFrameDocument d;
    const size_t before = HeapInUse();
    for (int i = 0; i < 50; ++i) {
        d.Append(names, "Drop", TDurationRule::OnePerName);
        d.Clear();
    }
    EXPECT_EQ(d.History().Steps(), 100u);
    // Each drop and its clear share one set of names: 50 sets, where copies of the states
    // before and after each step would be 100.
    EXPECT_LT(HeapInUse() - before, 50 * namesBytes * 12 / 10 + 100 * 70000);
}

} // namespace
