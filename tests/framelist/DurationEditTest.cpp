// The duration box writing back to the current entry of the real window's list.
#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include "FrameListFixture.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"

namespace {

struct SpinCase {
    const char* Name;
    TInts Selected;
    int Current;
    const char* Text; // typed into the box
    TInts Durations;  // starting from {5, 6, 7}
};

void PrintTo(const SpinCase& c, std::ostream* os) {
    *os << c.Name;
}

const SpinCase SpinCases[] = {
    {"OnlyTheFocusedOfTwoSelected", {0, 2}, 2, "8", {5, 6, 8}},
    {"CurrentNeedNotBeSelected", {0}, 1, "8", {5, 8, 7}},
    {"NothingSelected", {}, 1, "8", {5, 6, 7}},
    {"NoCurrentEntry", {1}, -1, "8", {5, 6, 7}},
    {"TheLimitsAreStored", {1}, 1, "1000000", {5, 1000000, 7}},
    {"AboveTheRangeKeepsTheLastValue", {1}, 1, "1000001", {5, 6, 7}},
    {"ZeroKeepsTheLastValue", {1}, 1, "0", {5, 6, 7}},
    {"NotANumberKeepsTheLastValue", {1}, 1, "abc", {5, 6, 7}},
    {"EmptyKeepsTheLastValue", {1}, 1, "", {5, 6, 7}},
};

class SpinTest : public FrameListTest, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinTest, StoresTheValue) {
    const SpinCase& c = GetParam();
    SetUpList({"A", "B", "C"}, {5, 6, 7}, c.Selected, c.Current);
    if (c.Current == -1) {
        wnd.Listbox1->selectionModel()->setCurrentIndex(QModelIndex(),
                                                        QItemSelectionModel::NoUpdate);
        ASSERT_EQ(wnd.Listbox1->ItemIndex(), -1);
    }
    ASSERT_EQ(SelectedRows(), c.Selected);
    wnd.FlipSpin->SetText(QString::fromLatin1(c.Text));
    EXPECT_EQ(Durations(), c.Durations);
    EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Spin, SpinTest, ::testing::ValuesIn(SpinCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FrameListTest, SpinValueAndArrowsStore) {
    SetUpList({"A", "B"}, {5, 6}, {1}, 1);
    wnd.FlipSpin->SetValue(40);
    EXPECT_EQ(Durations(), (TInts{5, 40}));
    wnd.FlipSpin->UpClick();
    EXPECT_EQ(Durations(), (TInts{5, 41}));
}

// Leaving the box brings a typed value into 1..1000000, and that change is stored.
TEST_F(FrameListTest, SpinLeavingBringsTheValueIntoRange) {
    SetUpList({"A", "B"}, {5, 6}, {1}, 1);
    wnd.FlipSpin->SetText("2000000");
    ASSERT_EQ(Durations(), (TInts{5, 6}));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(wnd.FlipSpin, &out);
    EXPECT_EQ(Durations(), (TInts{5, 1000000}));
}

// The box takes digits only, typed or pasted.
TEST_F(FrameListTest, SpinTakesDigitsOnly) {
    SetUpList({"A"}, {5}, {0}, 0);
    wnd.FlipSpin->setFocus();
    wnd.FlipSpin->SetText("");
    QTest::keyClicks(wnd.FlipSpin, "-1a2.5+");
    EXPECT_EQ(wnd.FlipSpin->Text(), "125");
    EXPECT_EQ(Durations(), TInts{125});
    QString pasted = "12x";
    int at = 0;
    EXPECT_EQ(wnd.FlipSpin->validate(pasted, at), QValidator::Invalid);
    // Typed down to "0" on the way to another number: the entry keeps what stood before.
    wnd.FlipSpin->SetText("");
    QTest::keyClicks(wnd.FlipSpin, "0");
    EXPECT_EQ(Durations(), TInts{125});
}

} // namespace
