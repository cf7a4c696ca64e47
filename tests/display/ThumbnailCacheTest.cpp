// The thumbnails' cache: answers at once, makes thumbnails on its worker, newest request
// first, keeps only the most recently asked for, and remembers files that give none.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "display/ThumbnailCache.h"

namespace {

// A reader that waits until it is let go, and records what it was asked for.
class HeldReader {
public:
    TSurface Read(const std::string& Name, int Width, int Height) {
        std::unique_lock<std::mutex> lock(mutex_);
        order_.push_back(Name);
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
        TSurface s;
        if (Name.rfind("bad", 0) != 0) {
            s.SetSize(Width, Height / 2);
            s.Fill(static_cast<std::uint32_t>(Name.size()));
        }
        return s;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until Count files have been asked for.
    bool AskedFor(std::size_t Count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return order_.size() >= Count; });
    }
    std::vector<std::string> Order() {
        std::lock_guard<std::mutex> lock(mutex_);
        return order_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    std::vector<std::string> order_;
};

// Asks until the cache has the thumbnail, for a few seconds at most.
std::shared_ptr<const TSurface> WaitFound(TThumbnailCache& Cache, const std::string& Name) {
    for (int i = 0; i < 1000; ++i) {
        if (auto found = Cache.Find(Name)) {
            return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

TEST(ThumbnailCache, AnswersAtOnceAndMakesTheNewestRequestFirst) {
    HeldReader reader;
    std::atomic<int> ready{0};
    TThumbnailCache cache(
        64, 48, 16, [&] { ++ready; },
        [&](const std::string& n, int w, int h) { return reader.Read(n, w, h); });
    EXPECT_EQ(cache.Find("a"), nullptr) << "nothing made yet, and no wait for it";
    ASSERT_TRUE(reader.AskedFor(1));
    // While "a" is being made: b, c, then b again, which moves it ahead of c.
    EXPECT_EQ(cache.Find("b"), nullptr);
    EXPECT_EQ(cache.Find("cc"), nullptr);
    EXPECT_EQ(cache.Find("b"), nullptr);
    EXPECT_EQ(cache.Find("a"), nullptr) << "being made: not asked for twice";
    EXPECT_EQ(cache.Pending(), 3u);
    reader.Open();
    // Asking again meanwhile would move a request ahead: wait without asking.
    ASSERT_TRUE(reader.AskedFor(3));
    for (int i = 0; i < 1000 && cache.Pending() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto c = cache.Find("cc");
    const auto b = cache.Find("b");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reader.Order(), (std::vector<std::string>{"a", "b", "cc"}));
    EXPECT_EQ(c->Width(), 64);
    EXPECT_EQ(c->Pixel(0, 0) & 0xFFFFFF, 2u);
    EXPECT_EQ(ready.load(), 3);
    EXPECT_EQ(cache.Pending(), 0u);
}

TEST(ThumbnailCache, KeepsTheMostRecentlyAskedForAndRemembersFailures) {
    HeldReader reader;
    reader.Open();
    TThumbnailCache cache(8, 8, 2, nullptr,
                          [&](const std::string& n, int w, int h) { return reader.Read(n, w, h); });
    ASSERT_NE(WaitFound(cache, "a"), nullptr);
    ASSERT_NE(WaitFound(cache, "b"), nullptr);
    ASSERT_NE(cache.Find("a"), nullptr); // a is now the most recent
    ASSERT_NE(WaitFound(cache, "c"), nullptr);
    EXPECT_NE(cache.Find("a"), nullptr) << "kept";
    EXPECT_EQ(cache.Find("b"), nullptr) << "the least recently asked for went";
    ASSERT_NE(WaitFound(cache, "b"), nullptr);

    const auto bad = WaitFound(cache, "bad.png");
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(bad->Empty());
    const std::size_t asked = reader.Order().size();
    EXPECT_TRUE(cache.Find("bad.png")->Empty());
    EXPECT_EQ(reader.Order().size(), asked) << "a file that gives none is not read again";

    cache.Clear();
    EXPECT_EQ(cache.Find("a"), nullptr) << "cleared: made anew";
}

TEST(ThumbnailCache, AFileAskedForAgainAfterAClearIsReadAgain) {
    HeldReader reader;
    std::atomic<int> ready{0};
    TThumbnailCache cache(
        8, 8, 2, [&] { ++ready; },
        [&](const std::string& n, int w, int h) { return reader.Read(n, w, h); });
    EXPECT_EQ(cache.Find("a"), nullptr);
    ASSERT_TRUE(reader.AskedFor(1));
    cache.Clear(); // while "a" is being read: that read is dropped
    EXPECT_EQ(cache.Find("a"), nullptr);
    reader.Open();
    // Wait without asking again, as a list that paints once does.
    ASSERT_TRUE(reader.AskedFor(2)) << "the request after the clear was lost";
    for (int i = 0; i < 1000 && ready.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ready.load(), 1) << "one thumbnail made: the one asked for after the clear";
    EXPECT_NE(cache.Find("a"), nullptr);
}

TEST(ThumbnailCache, EndsWithRequestsStillWaiting) {
    HeldReader reader;
    std::atomic<int> ready{0};
    {
        TThumbnailCache cache(
            8, 8, 2, [&] { ++ready; },
            [&](const std::string& n, int w, int h) { return reader.Read(n, w, h); });
        cache.Find("a");
        cache.Find("b");
        cache.Find("c");
        ASSERT_TRUE(reader.AskedFor(1));
        reader.Open(); // the read under way ends; the cache goes without hanging on the rest
    }
    // One ready call for each thumbnail made, and none once the cache is gone.
    EXPECT_EQ(static_cast<std::size_t>(ready.load()), reader.Order().size());
}

TEST(ThumbnailCache, SeveralWorkersReadAtOnceAndAClearStillDropsTheirReads) {
    HeldReader reader;
    std::atomic<int> ready{0};
    TThumbnailCache cache(
        8, 8, 8, [&] { ++ready; },
        [&](const std::string& n, int w, int h) { return reader.Read(n, w, h); }, 3);
    cache.Find("a");
    cache.Find("bb");
    cache.Find("ccc");
    cache.Find("dddd");
    // Three reads under way together, none of them let go yet.
    ASSERT_TRUE(reader.AskedFor(3));
    EXPECT_EQ(cache.Pending(), 4u);
    EXPECT_EQ(cache.Find("bb"), nullptr) << "a file being read is not asked for twice";
    cache.Clear();
    EXPECT_EQ(cache.Pending(), 0u) << "the reads under way are for a cleared cache";
    cache.Find("a");
    reader.Open();
    const auto a = WaitFound(cache, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Pixel(0, 0) & 0xFFFFFF, 1u);
    EXPECT_EQ(cache.Find("bb"), nullptr) << "its read before the clear was dropped";
    EXPECT_NE(WaitFound(cache, "dddd"), nullptr);
}

} // namespace
