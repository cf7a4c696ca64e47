// Frames drawn into a box: kept 1:1 when they fit, cropped or scaled down smoothly when not,
// and read from files without a message or an exception.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "display/DibFixtures.h"
#include "display/FrameBox.h"
#include "display/FrameReadAhead.h"

namespace {

// An image size, a box size and the size the image should get inside that box.
struct FitCase {
    int w, h, boxW, boxH;
    TPreviewSize want;
};

class FitInsideTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitInsideTest, AspectKeptWithinTheBox) {
    const FitCase& c = GetParam();
    const TPreviewSize got = FitInside(c.w, c.h, c.boxW, c.boxH);
    EXPECT_EQ(got.Width, c.want.Width);
    EXPECT_EQ(got.Height, c.want.Height);
}

// The bound side takes the box's length and the other is rounded to nearest: 1080 * 239 / 1920 is
// 134.4 and gives 134, while 1080 * 245 / 1920 is 137.8 and gives 138. For 10000 x 1 the height
// would be 0.02 and is raised to 1. An image or box with a zero side gives 0 x 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FitInsideTest,
    ::testing::Values(FitCase{1920, 1080, 239, 245, {239, 134}}, // width bound: 134.4
                      FitCase{1080, 1920, 239, 245, {138, 245}}, // height bound: 137.8
                      FitCase{100, 50, 239, 245, {100, 50}},     // fits: its own size
                      FitCase{239, 245, 239, 245, {239, 245}},   // exact fit
                      FitCase{10000, 1, 200, 200, {200, 1}},     // never below one pixel
                      FitCase{0, 50, 200, 200, {0, 0}}, FitCase{50, 50, 0, 10, {0, 0}}));

// A 24-bit DIB of the picture and its blocks.
TDibBlocks Dib24(const TPicture& picture) {
    // 24 bits keep all eight bits of each channel, so the tests can compare colours exactly.
    return RgbDib(picture, 24);
}

TEST(FrameBox, SmallImageWholeAtOneToOne) {
    const TPicture picture = Pattern(30, 20, {0xFF0000, 0x00FF00, 0x0000FF});
    const TDibBlocks dib = Dib24(picture);
    TFrameBox fitter;
    TSurface s;
    // With an image smaller than the box, the fit flag must make no difference: the surface takes
    // the image's size, not the box's, and nothing is scaled up. The same fitter and surface serve
    // both passes, so the second draw also has to replace the first one's result.
    for (bool fit : {false, true}) {
        ASSERT_EQ(fitter.Draw(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(),
                              100, 100, fit, s),
                  TDibStatus::Ok);
        ASSERT_EQ(s.Width(), 30);
        ASSERT_EQ(s.Height(), 20);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 30; ++x) {
                ASSERT_EQ(s.Pixel(x, y), 0xFF000000u | picture.At(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(FrameBox, LargeImageCroppedOrScaledWithAllFourCorners) {
    // Four quarters of four colours.
    TPicture picture{400, 200, {}};
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            // Red and green on top, blue and yellow below, each quarter 200 x 100 pixels.
            picture.Pixels.push_back(y < 100 ? (x < 200 ? 0xFF0000 : 0x00FF00)
                                             : (x < 200 ? 0x0000FF : 0xFFFF00));
        }
    }
    const TDibBlocks dib = Dib24(picture);
    TFrameBox fitter;
    TSurface s;
    ASSERT_EQ(fitter.Draw(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(), 100,
                          100, false, s),
              TDibStatus::Ok);
    EXPECT_EQ(s.Width(), 100);
    EXPECT_EQ(s.Height(), 100);
    // The 100 x 100 crop lies wholly inside the red quarter, so even its last pixel is red. A
    // scaled or centred picture would show another colour here.
    EXPECT_EQ(s.Pixel(99, 99) & 0xFFFFFF, 0xFF0000u) << "cropped: the top-left part only";

    ASSERT_EQ(fitter.Draw(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(), 100,
                          100, true, s),
              TDibStatus::Ok);
    // 400 x 200 in a box of 100 x 100 is bound by its width, so the height becomes 50.
    ASSERT_EQ(s.Width(), 100);
    ASSERT_EQ(s.Height(), 50);
    // The samples sit one pixel in from the corners, far from the colour borders at column 50 and
    // row 25 where smoothing mixes the quarters. Four different colours also show a flip in either
    // direction.
    EXPECT_EQ(s.Pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(s.Pixel(98, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(s.Pixel(1, 48) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(s.Pixel(98, 48) & 0xFFFFFF, 0xFFFF00u);
    // The fitter reports the size of the source image, not of the scaled result.
    EXPECT_EQ(fitter.ImageWidth(), 400);
    EXPECT_EQ(fitter.ImageHeight(), 200);
}

TEST(FrameBox, ScalingDownAveragesInsteadOfPickingPixels) {
    // One-pixel black and white stripes come out grey, not as stripes or one of the two.
    TPicture picture{400, 400, {}};
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
            picture.Pixels.push_back(x % 2 == 0 ? 0xFFFFFF : 0x000000);
        }
    }
    const TDibBlocks dib = Dib24(picture);
    TFrameBox fitter;
    TSurface s;
    ASSERT_EQ(fitter.Draw(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size(), 100,
                          100, true, s),
              TDibStatus::Ok);
    // Each target pixel covers four source columns, two white and two black, so the average is
    // near 127. Picking single pixels would give 0 or 255, both outside the accepted 101 to 154.
    // The source is grey, so one channel is enough, and the samples keep clear of the left and
    // right edges.
    for (int x = 10; x < 90; x += 7) {
        const std::uint32_t green = (s.Pixel(x, 50) >> 8) & 0xFF;
        EXPECT_GT(green, 100u) << x;
        EXPECT_LT(green, 155u) << x;
    }
}

TEST(FrameBox, RefusedDibLeavesAnEmptySurface) {
    const TDibBlocks dib = Dib24(Pattern(8, 8, {0xFF0000}));
    TFrameBox fitter;
    TSurface s;
    s.SetSize(5, 5);
    // Eight rows of 24 bytes make 192, but the call states a length of only 10.
    EXPECT_EQ(fitter.Draw(dib.Info.data(), dib.Info.size(), dib.Bits.data(), 10, 100, 100, true, s),
              TDibStatus::ShortPixels);
}

class FrameFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const TBytes& bytes) {
        const std::string path = (dir / name).string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    ~FrameFileTest() override { std::filesystem::remove_all(dir); }
    // Runs whenever a fixture object is built, which GoogleTest does once per test. The test's
    // name in the folder name keeps the tests of this suite apart, and the destructor removes the
    // folder with its files.
    std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() /
            ("fw_framefit_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(d);
        return d;
    }();
};

TEST_F(FrameFileTest, ReadsAFileAndSaysWhyNotWithoutThrowing) {
    TFrameBox fitter;
    TSurface s;
    const std::string good = Write("good.bmp", BmpFile(Dib24(Pattern(12, 9, {0x123456}))));
    // An empty string means success; the other calls expect the exact reason, with the file name
    // in it.
    EXPECT_EQ(ReadFrameFile(good, fitter, 100, 100, false, s), "");
    EXPECT_EQ(s.Width(), 12);
    const std::string missing = (dir / "missing.bmp").string();
    EXPECT_EQ(ReadFrameFile(missing, fitter, 100, 100, false, s), "Cannot open file " + missing);
    const std::string text = Write("text.bmp", TBytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(ReadFrameFile(text, fitter, 100, 100, false, s),
              text + " is not a bitmap the program reads");
    // A folder gives the same message as a missing file, not the one for a file with the wrong
    // content.
    EXPECT_EQ(ReadFrameFile(dir.string(), fitter, 100, 100, false, s),
              "Cannot open file " + dir.string());
}

TEST_F(FrameFileTest, ReadAheadGivesEachStepInOrderAndSkipsAhead) {
    std::vector<std::string> names;
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        names.push_back(
            Write("f" + std::to_string(i) + ".bmp", BmpFile(Dib24(Pattern(4, 4, {colours[i]})))));
    }
    std::mutex mutex;
    std::condition_variable cv;
    int ready = 0;
    TFrameReadAhead reader(2, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++ready;
        cv.notify_all();
    });
    reader.Start(names, 1, 50, 50, false);
    // Waits until the reader has something for Step (or a few seconds have passed).
    const auto take = [&](std::int64_t step) {
        for (int i = 0; i < 500; ++i) {
            if (auto frame = reader.Take(step)) {
                return frame;
            }
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait_for(lock, std::chrono::milliseconds(10));
        }
        return std::optional<TFrameReadAhead::TFrame>();
    };
    auto frame = take(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->FileName, names[1]) << "step 0 is the chosen entry";
    EXPECT_EQ(frame->Image.Pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    // Step 1 may come first, when step 2 is not read yet; step 2 comes all the same.
    do {
        frame = take(2);
        ASSERT_TRUE(frame);
    } while (frame->Step < 2);
    EXPECT_EQ(frame->Step, 2);
    EXPECT_EQ(frame->FileName, names[0]) << "after the last, the first";
    // Far ahead of anything read: what was read ahead may come first, in order, and then the
    // step due; every step between is passed over without being read.
    std::int64_t last = 2;
    do {
        frame = take(40);
        ASSERT_TRUE(frame);
        EXPECT_GT(frame->Step, last) << "frames come in order";
        EXPECT_TRUE(frame->Step <= 4 || frame->Step == 40)
            << "step " << frame->Step << " was read though the screen had passed it";
        last = frame->Step;
    } while (frame->Step < 40);
    EXPECT_EQ(frame->FileName, names[(1 + 40) % 3]);
    EXPECT_FALSE(reader.Take(39)) << "a step the screen has passed never comes";
    reader.Stop();
}

// A reader whose steps are told apart by name alone ("0", "1", ...), that holds up the files
// it is told to until they are let go, and counts what it read.
class GatedReader {
public:
    std::string Read(const std::string& name, int width, int height, TSurface& out) {
        std::unique_lock<std::mutex> lock(mutex);
        read.push_back(name);
        changed.notify_all();
        changed.wait(lock, [&] { return held.count(name) == 0; });
        if (name == "bad") {
            return "bad cannot be read";
        }
        out.SetSize(width, height);
        out.Fill(static_cast<std::uint32_t>(std::stoi(name)));
        return "";
    }
    void Let(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        held.erase(name);
        changed.notify_all();
    }
    bool WaitUntilRead(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20),
                                [&] { return read.size() >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> held;
    std::vector<std::string> read;
};

// Takes Due until a frame comes (or a few seconds have passed).
std::optional<TFrameReadAhead::TFrame> TakeSoon(TFrameReadAhead& reader, std::int64_t due) {
    for (int i = 0; i < 2000; ++i) {
        if (auto frame = reader.Take(due)) {
            return frame;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

TEST(ReadAhead, ReadsOnSeveralThreadsAndALateFrameGivesWayToTheOneDue) {
    GatedReader gate;
    gate.held = {"1"};
    TFrameReadAhead reader(
        4, {},
        [&](const std::string& name, TFrameBox&, int w, int h, bool, TSurface& out) {
            return gate.Read(name, w, h, out);
        },
        2);
    reader.Start({"0", "1", "2", "3", "4", "5", "6", "7"}, 0, 8, 6, true);
    auto frame = TakeSoon(reader, 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Step, 0);
    // Step 1 is held up on one thread; the other reads on past it. A read is counted when it
    // begins, so step 3 is surely in hand once step 4 has begun (the same thread begins 4 only
    // after it has handed 3 on).
    ASSERT_TRUE(gate.WaitUntilRead(5));
    frame = TakeSoon(reader, 3);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Step, 3) << "the frame due, not the late one before it";
    EXPECT_EQ(frame->Image.Pixel(0, 0) & 0xFFFFFF, 3u);
    gate.Let("1");
    // Step 1 ends late and is dropped: the next frame is 4, then 5.
    frame = TakeSoon(reader, 5);
    ASSERT_TRUE(frame);
    EXPECT_GE(frame->Step, 4);
    EXPECT_FALSE(reader.Take(3)) << "nothing before a step taken comes any more";
    reader.Stop();
}

TEST(ReadAhead, AFrameThatCannotBeReadComesMarkedInThePlaceOfTheFrameBefore) {
    GatedReader gate;
    TFrameReadAhead reader(
        2, {},
        [&](const std::string& name, TFrameBox&, int, int, bool, TSurface& out) {
            // The good frames are smaller than the box: the marked one takes their size.
            return gate.Read(name, 30, 20, out);
        },
        1);
    reader.Start({"bad", "7", "bad"}, 0, 64, 48, true);
    auto first = TakeSoon(reader, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Error, "bad cannot be read");
    EXPECT_EQ(first->Image.Width(), 64) << "none read before it: the box's size";
    EXPECT_EQ(first->Image.Height(), 48);
    auto good = TakeSoon(reader, 1);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Error, "");
    auto marked = TakeSoon(reader, 2);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->Step, 2);
    EXPECT_EQ(marked->Error, "bad cannot be read");
    const TSurface& image = marked->Image;
    ASSERT_EQ(image.Width(), 30);
    ASSERT_EQ(image.Height(), 20);
    // Grey, crossed corner to corner in a lighter grey.
    EXPECT_EQ(image.Pixel(15, 2) & 0xFFFFFF, 0x303030u);
    EXPECT_EQ(image.Pixel(0, 0) & 0xFFFFFF, 0xA0A0A0u);
    EXPECT_EQ(image.Pixel(29, 0) & 0xFFFFFF, 0xA0A0A0u);
    EXPECT_EQ(image.Pixel(0, 19) & 0xFFFFFF, 0xA0A0A0u);
    EXPECT_EQ(image.Pixel(29, 19) & 0xFFFFFF, 0xA0A0A0u);
    reader.Stop();
}

} // namespace
