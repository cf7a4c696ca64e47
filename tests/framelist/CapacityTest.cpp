// The list's capacity: 16368 names, as many as the durations can hold. One more is refused
// with "Unable to insert a line", keeping what was added and the fill rule; the command line
// and drops, which can bring thousands at once, count what was refused in one message.
#include <cstdio>
#include <filesystem>

#include "FrameListFixture.h"
#include "app/CommandLine.h"
#include "display/ListBox.h"
#include "framelist/RefusedNames.h"

namespace {

constexpr int Capacity = 16368;

TNames Numbered(int Count, const std::string& Prefix = "n") {
    TNames names;
    for (int i = 0; i < Count; ++i) {
        names.push_back(Prefix + std::to_string(i));
    }
    return names;
}

TEST_F(FrameListTest, PasteFillsToCapacityThenRefusesOneMore) {
    wnd.FrameClipboard = Numbered(Capacity);
    Run(&TAVIListWnd::PasteAfterLastItem);
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
    EXPECT_TRUE(dialogs.shown.empty());

    wnd.FrameClipboard = {"one more"};
    Run(&TAVIListWnd::PasteAtSelected);
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(wnd.Listbox1->Item(Capacity - 1), "n16367");
    EXPECT_EQ(dialogs.Texts(), (TNames{"Unable to insert a line"}));
}

// Inserting goes from the buffer's last name to its first: those that fit stay, with the fill
// rule applied after the refusal.
TEST_F(FrameListTest, PasteStoppedPartWayKeepsWhatFitAndFills) {
    SetUpList(Numbered(Capacity - 2), {}, {0});
    wnd.FrameClipboard = {"X", "Y", "Z"};
    Run(&TAVIListWnd::PasteAtSelected);
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(wnd.Listbox1->Item(0), "Y");
    EXPECT_EQ(wnd.Listbox1->Item(1), "Z");
    EXPECT_EQ(wnd.Listbox1->Item(2), "n0");
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
    EXPECT_EQ(dialogs.Texts(), (TNames{"Unable to insert a line"}));
}

TEST_F(FrameListTest, DropStoppedByAFullList) {
    const TNames names = Numbered(Capacity - 1);
    SetUpList(names, TInts(names.size(), 3));
    const std::string a = MakeBitmap("a.bmp");
    const std::string b = MakeBitmap("b.bmp");
    ASSERT_TRUE(Drop({a, b}));
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(wnd.Listbox1->Item(Capacity - 1), a);
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
    EXPECT_EQ(wnd.FlipDurations[Capacity - 1], 1);
    EXPECT_EQ(dialogs.Texts(), (TNames{"1 name was not added: the list holds at most 16,368"}));
}

// A drop onto a full list: the text is skipped as ever, the bitmap is refused, and nothing
// after it is processed, so the missing file raises no "Cannot open file".
TEST_F(FrameListTest, AFullListProcessesNothingAfterTheNameItRefused) {
    SetUpList(Numbered(Capacity), {});
    const std::string text = WriteFile("notes.bmp", "just some text, long enough to be read\r\n");
    ASSERT_TRUE(Drop({text, MakeBitmap("a.bmp"), PathOf("gone.bmp"), text}));
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(dialogs.Texts(), (TNames{"3 names were not added: the list holds at most 16,368"}));
}

enum class TRoad { CommandLine, Drop };

class TooManyNamesTest : public FrameListTest, public ::testing::WithParamInterface<TRoad> {};

// 20,000 frames at once: the list keeps the first 16,368 and one message counts the rest,
// where each refused name used to raise a message of its own.
TEST_P(TooManyNamesTest, KeepTheFirstAndReportTheRestOnce) {
    const std::string bitmap = MakeBitmap("frame.bmp");
    TNames paths;
    for (int i = 0; i < 20000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d.bmp", i);
        paths.push_back(PathOf(name));
        std::filesystem::create_hard_link(bitmap, paths.back());
    }
    if (GetParam() == TRoad::CommandLine) {
        wnd.OpenCommandLine(paths);
    } else {
        ASSERT_TRUE(Drop(paths));
    }
    EXPECT_EQ(dialogs.Texts(),
              (TNames{"3,632 names were not added: the list holds at most 16,368"}));
    EXPECT_EQ(Names(), TNames(paths.begin(), paths.begin() + Capacity));
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
}

INSTANTIATE_TEST_SUITE_P(Roads, TooManyNamesTest,
                         ::testing::Values(TRoad::CommandLine, TRoad::Drop), [](const auto& info) {
                             return info.param == TRoad::CommandLine ? "CommandLine" : "Drop";
                         });

// On the command line the count goes on across files: images, the lines of a file list and
// the frames of a concat script that the full list could not take, in one message at the end.
// A text file that fills nothing is skipped without a word, full list or not.
TEST_F(FrameListTest, CommandLineCountsWhatEveryKindOfFileBrought) {
    SetUpList(Numbered(Capacity - 1), {});
    const std::string a = MakeBitmap("a.bmp");
    const std::string b = MakeBitmap("b.bmp");
    const std::string c = MakeBitmap("c.bmp");
    const std::string notes = WriteFile("notes.md", "not an image");
    const std::string list =
        WriteFile("list.lst", b + "\r\n\r\n" + PathOf("gone.bmp") + "\r\n" + c + "\r\n");
    const std::string script = WriteFile("s.ffconcat", "ffconcat version 1.0\nfile " + b +
                                                           "\nduration 1\nfile " + c + "\n");
    wnd.OpenCommandLine({a, notes, b, list, PathOf("gone.bmp"), script});
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_EQ(wnd.Listbox1->Item(Capacity - 1), a);
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
    // b, the list's three names, the missing file, the script's two frames.
    EXPECT_EQ(dialogs.Texts(), (TNames{"7 names were not added: the list holds at most 16,368"}));
}

// A command line that only just fills the list has nothing to report.
TEST_F(FrameListTest, CommandLineThatFillsTheListExactlySaysNothing) {
    SetUpList(Numbered(Capacity - 1), {});
    wnd.OpenCommandLine({MakeBitmap("a.bmp"), WriteFile("notes.md", "not an image")});
    EXPECT_EQ(wnd.Listbox1->Count(), Capacity);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(NamesNotAddedMessage, CountsInWordsWithThousandsGrouped) {
    const std::pair<std::size_t, const char*> cases[] = {
        {1, "1 name was not added: the list holds at most 16,368"},
        {999, "999 names were not added: the list holds at most 16,368"},
        {1000, "1,000 names were not added: the list holds at most 16,368"},
        {3632, "3,632 names were not added: the list holds at most 16,368"},
        {123456789, "123,456,789 names were not added: the list holds at most 16,368"},
    };
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(NamesNotAddedMessage(count), text);
    }
}

// Durations full of leftovers: the dropped frame takes the leftover at its position, and the
// drop goes on without a failure.
TEST_F(FrameListTest, DropOntoFullLeftoverDurations) {
    SetUpList({}, TInts(Capacity, 5));
    const std::string a = MakeBitmap("a.bmp");
    const std::string b = MakeBitmap("b.bmp");
    ASSERT_TRUE(Drop({a, b}));
    EXPECT_EQ(Names(), (TNames{a, b}));
    EXPECT_EQ(wnd.FlipDurations.Count(), Capacity);
    EXPECT_EQ(wnd.FlipDurations[0], 5);
    EXPECT_EQ(wnd.FlipDurations[1], 5);
    EXPECT_TRUE(dialogs.shown.empty());
}

} // namespace
