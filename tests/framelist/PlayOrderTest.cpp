// The order a list is built in: reversed and bounced, each frame keeping its hold.
#include <gtest/gtest.h>

#include "framelist/PlayOrder.h"

namespace {

// Checks the order PlayedFrames gives and the positions RepeatedFrames marks as shown again.
// Frames names its entries f1, f2 and so on with the given holds, and Shown turns a list into text
// such as "f1:1 f2:3", so a table row can state its result in one string. Each row goes through
// both forms of PlayedFrames, with plain switches and with a project's options, and must give the
// same text.
std::vector<TProjectFrame> Frames(std::initializer_list<int32_t> holds) {
    std::vector<TProjectFrame> frames;
    for (const int32_t h : holds) {
        frames.push_back({"f" + std::to_string(frames.size() + 1), h});
    }
    return frames;
}

std::string Shown(const std::vector<TProjectFrame>& frames) {
    std::string s;
    for (const TProjectFrame& f : frames) {
        s += (s.empty() ? "" : " ") + f.File + ":" + std::to_string(f.Duration);
    }
    return s;
}

struct TOrderCase {
    const char* name;
    std::vector<TProjectFrame> frames;
    bool reverse;
    bool bounce;
    const char* played;
};

void PrintTo(const TOrderCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayOrderCase : public ::testing::TestWithParam<TOrderCase> {};

TEST_P(PlayOrderCase, GivesTheFramesWithTheirHolds) {
    const TOrderCase& c = GetParam();
    EXPECT_EQ(Shown(PlayedFrames(c.frames, c.reverse, c.bounce)), c.played);
    TProject p;
    p.Frames = c.frames;
    // Reverse is stored in either state, bounce only when on, so the rows cover a stored false as
    // well as a key that is not there.
    p.Options[ReverseOption] = c.reverse;
    if (c.bounce) {
        p.Options[BounceOption] = true; // an unnamed switch is off
    }
    EXPECT_EQ(Shown(PlayedFrames(p)), c.played);
    // Each frame said to show an earlier one again is that frame, and no other is.
    const std::vector<TProjectFrame> played = PlayedFrames(c.frames, c.reverse, c.bounce);
    // Reversing is not passed, as it changes which files play but not which positions repeat. An
    // empty result means no repeats; otherwise there is one entry per played frame, negative for a
    // first showing.
    const std::vector<int32_t> repeats = RepeatedFrames(c.frames.size(), c.bounce);
    ASSERT_TRUE(repeats.empty() || repeats.size() == played.size());
    int shownAgain = 0;
    for (size_t i = 0; i < repeats.size(); ++i) {
        if (repeats[i] >= 0) {
            ASSERT_LT(static_cast<size_t>(repeats[i]), i);
            EXPECT_EQ(played[i].File, played[static_cast<size_t>(repeats[i])].File) << i;
            ++shownAgain;
        }
    }
    // The count catches a repeat left unmarked. Five frames bounced play as 8, as neither end is
    // shown twice, so 8 - 5 = 3 positions must point back: 5, 6 and 7, to 3, 2 and 1.
    EXPECT_EQ(shownAgain, static_cast<int>(played.size() - c.frames.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, PlayOrderCase,
    ::testing::Values(TOrderCase{"AsItIs", Frames({1, 3, 2}), false, false, "f1:1 f2:3 f3:2"},
                      TOrderCase{"Bounce", Frames({1, 3, 2}), false, true, "f1:1 f2:3 f3:2 f2:3"},
                      TOrderCase{"BounceFive", Frames({1, 2, 3, 4, 5}), false, true,
                                 "f1:1 f2:2 f3:3 f4:4 f5:5 f4:4 f3:3 f2:2"},
                      TOrderCase{"Reverse", Frames({1, 3, 2}), true, false, "f3:2 f2:3 f1:1"},
                      TOrderCase{"ReverseThenBounce", Frames({1, 3, 2, 4}), true, true,
                                 "f4:4 f3:2 f2:3 f1:1 f2:3 f3:2"},
                      TOrderCase{"BounceOfTwoIsAsItIs", Frames({1, 3}), false, true, "f1:1 f2:3"},
                      TOrderCase{"BounceOfOne", Frames({5}), false, true, "f1:5"},
                      TOrderCase{"Empty", {}, true, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
