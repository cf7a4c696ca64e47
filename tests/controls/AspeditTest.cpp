/*
 * Drives a spin edit through its setters, key presses, button clicks and focus events, and checks
 * the resulting text, value and number of beeps. Cases are lists of steps that SpinTable plays
 * through Do() on the one control SetUp builds; single tests cover what does not fit the table.
 * The beep handler is shared program state, so the fixture swaps in a counter and must put the old
 * one back. The behaviour pinned down is that the text may hold anything, while stepping, SetValue
 * and some ways of losing focus bring it into range.
 */
#include <QApplication>
#include <QFocusEvent>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "controls/Aspedit.h"
#include "controls/Beep.h"
#include "controls/Mrpanel.h"

namespace {

// The ends of the 32-bit range, where a step has to stop instead of wrapping round.
constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();

// A spin edit that shows where its buttons are.
class TProbeSpin : public TASpinEdit {
public:
    using TASpinEdit::TASpinEdit;
    // Asks the style where the button is, so clicks hit it whatever style is in use. Qt keeps
    // initStyleOption protected, hence the subclass.
    QPoint ButtonCentre(QStyle::SubControl Control) const {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, Control, this).center();
    }
};

// One thing done to the control.
struct TStep {
    // The kind decides which other fields count: text for SetText and Type, key and modifiers for
    // Key, value for SetValue, reason for FocusOut, none for the buttons. The helpers below fill
    // them by position, so the field order matters.
    enum Kind { SetText, SetValue, Type, Key, FocusOut, UpButton, DownButton } kind;
    QString text = {};
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int32_t value = 0;
    Qt::FocusReason reason = Qt::TabFocusReason;
};

// Replaces the whole text through the setter, which filters nothing; Type sends key presses, which
// can be refused with a beep.
TStep Text(const char* T) {
    return {TStep::SetText, T};
}
TStep Val(int32_t V) {
    return {TStep::SetValue, {}, 0, Qt::NoModifier, V};
}
TStep Type(const char* T) {
    return {TStep::Type, T};
}
TStep Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    return {TStep::Key, {}, K, M};
}
TStep Leave(Qt::FocusReason R) {
    return {TStep::FocusOut, {}, 0, Qt::NoModifier, 0, R};
}
TStep Up() {
    return {TStep::UpButton};
}
TStep Down() {
    return {TStep::DownButton};
}

struct TSpinCase {
    const char* name;
    int32_t min;
    int32_t max;
    std::vector<TStep> steps;
    QString text; // the text afterwards
    int32_t value;
    // Total over all the steps of the case.
    int beeps;
};

std::ostream& operator<<(std::ostream& os, const TSpinCase& c) {
    return os << c.name;
}

class SpinTest : public testing::Test {
protected:
    // The C locale fixes "." as the decimal separator whatever the machine is set to. The limits 1
    // to 1000000 are the ones single tests rely on. The window has to be exposed before the tests
    // click on its buttons.
    void SetUp() override {
        previous = SetBeepHandler([this] { ++beeps; });
        window.resize(300, 100);
        spin = new TProbeSpin(&window);
        spin->setGeometry(10, 10, 217, 30);
        spin->setLocale(QLocale::c());
        spin->SetMinValue(1);
        spin->SetMaxValue(1000000);
        spin->SetValue(1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The counting handler captures this fixture, so leaving it installed would let a later beep
    // write to a destroyed object.
    void TearDown() override { SetBeepHandler(previous); }

    void Do(const TStep& S) {
        switch (S.kind) {
        case TStep::SetText:
            spin->SetText(S.text);
            break;
        case TStep::SetValue:
            spin->SetValue(S.value);
            break;
        case TStep::Type:
            QTest::keyClicks(spin, S.text);
            break;
        case TStep::Key:
            QTest::keyClick(spin, static_cast<Qt::Key>(S.key), S.modifiers);
            break;
        case TStep::FocusOut: {
            // Sent straight to the control so that the case picks the exact reason; the real focus
            // does not move.
            QFocusEvent out(QEvent::FocusOut, S.reason);
            QApplication::sendEvent(spin, &out);
            break;
        }
        case TStep::UpButton:
            QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier,
                              spin->ButtonCentre(QStyle::SC_SpinBoxUp));
            break;
        case TStep::DownButton:
            QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier,
                              spin->ButtonCentre(QStyle::SC_SpinBoxDown));
            break;
        }
    }

    std::function<void()> previous;
    int beeps = 0;
    QWidget window;
    TProbeSpin* spin = nullptr;
};

// Adds the parameter to the existing fixture, so that plain TEST_F tests can go on using SpinTest.
class SpinTable : public SpinTest, public testing::WithParamInterface<TSpinCase> {};

// The case's limits replace those of SetUp. The cases begin by setting the text or the value, so
// the starting 1 has no influence on the result.
TEST_P(SpinTable, TextKeysAndFocus) {
    const TSpinCase& c = GetParam();
    spin->SetMinValue(c.min);
    spin->SetMaxValue(c.max);
    for (const TStep& s : c.steps) {
        Do(s);
    }
    EXPECT_EQ(spin->Text(), c.text);
    EXPECT_EQ(spin->Value(), c.value);
    EXPECT_EQ(beeps, c.beeps);
}

constexpr int32_t Lo = 1;
constexpr int32_t Hi = 1000000;

// Value() is worked out from the text. What is not a whole 32-bit number reads as the minimum:
// "2147483648" is one too large and gives 1. A number that does parse is returned as it is, even
// outside the limits, so "-0" gives 0 with a minimum of 1. The text itself stays untouched in
// these cases.
INSTANTIATE_TEST_SUITE_P(
    Reading, SpinTable,
    testing::Values(
        TSpinCase{"NotANumberReadsMin", Lo, Hi, {Text("abc")}, "abc", Lo, 0},
        TSpinCase{"EmptyReadsMin", Lo, Hi, {Text("")}, "", Lo, 0},
        TSpinCase{"DecimalReadsMin", Lo, Hi, {Text("1.5")}, "1.5", Lo, 0},
        TSpinCase{"LoneSignReadsMin", Lo, Hi, {Text("-")}, "-", Lo, 0},
        TSpinCase{"BlankReadsMin", Lo, Hi, {Text(" 7")}, " 7", Lo, 0},
        TSpinCase{"PlusSign", Lo, Hi, {Text("+7")}, "+7", 7, 0},
        TSpinCase{"MinusZero", Lo, Hi, {Text("-0")}, "-0", 0, 0},
        TSpinCase{"Past32BitsReadsMin", Lo, Hi, {Text("2147483648")}, "2147483648", Lo, 0},
        TSpinCase{"LowestInt", Lo, Hi, {Text("-2147483648")}, "-2147483648", IntMin, 0},
        TSpinCase{
            "ReadingAppliesNoRange", Lo, Hi, {Text(""), Type("5000000")}, "5000000", 5000000, 0}),
    [](const testing::TestParamInfo<TSpinCase>& info) { return info.param.name; });

// Tab and mouse focus changes clamp, while opening a menu or switching windows leaves the text
// alone, as the user may come back to it. Clamping rewrites only a number out of range: "+12"
// keeps its sign and "abc" stays although it reads as 1. Equal limits, here 0 and 0, switch the
// range off.
INSTANTIATE_TEST_SUITE_P(
    Focus, SpinTable,
    testing::Values(
        TSpinCase{"TabOutClampsAbove",
                  Lo,
                  Hi,
                  {Text("5000000"), Leave(Qt::TabFocusReason)},
                  "1000000",
                  Hi,
                  0},
        TSpinCase{
            "MouseOutClampsBelow", Lo, Hi, {Text("0"), Leave(Qt::MouseFocusReason)}, "1", Lo, 0},
        TSpinCase{"LeavingKeepsNonNumber",
                  Lo,
                  Hi,
                  {Text("abc"), Leave(Qt::TabFocusReason)},
                  "abc",
                  Lo,
                  0},
        TSpinCase{
            "LeavingKeepsInRange", Lo, Hi, {Text("+12"), Leave(Qt::TabFocusReason)}, "+12", 12, 0},
        TSpinCase{"MenuDoesNotClamp",
                  Lo,
                  Hi,
                  {Text("5000000"), Leave(Qt::PopupFocusReason)},
                  "5000000",
                  5000000,
                  0},
        TSpinCase{"OtherWindowDoesNotClamp",
                  Lo,
                  Hi,
                  {Text("0"), Leave(Qt::ActiveWindowFocusReason)},
                  "0",
                  0,
                  0},
        TSpinCase{"NoRangeNoClamp", 0, 0, {Text("-99"), Leave(Qt::TabFocusReason)}, "-99", -99, 0}),
    [](const testing::TestParamInfo<TSpinCase>& info) { return info.param.name; });

// A step starts from the value the text reads as and then clamps: "x" reads as 1 and steps up to
// 2, while 5000000 steps up to 1000000 and -40 steps down to 1. Staying at a limit makes no beep.
// SetValue clamps at once, unlike SetText. With limits 5 and 5 there is no range, so -20 steps to
// -19, but the 32-bit ends still hold.
INSTANTIATE_TEST_SUITE_P(
    Stepping, SpinTable,
    testing::Values(
        TSpinCase{"UpKey", Lo, Hi, {Text("5"), Key(Qt::Key_Up)}, "6", 6, 0},
        TSpinCase{"DownKey", Lo, Hi, {Text("5"), Key(Qt::Key_Down)}, "4", 4, 0},
        TSpinCase{"UpKeyAtMaxStays", Lo, Hi, {Text("1000000"), Key(Qt::Key_Up)}, "1000000", Hi, 0},
        TSpinCase{"DownKeyAtMinStays", Lo, Hi, {Text("1"), Key(Qt::Key_Down)}, "1", Lo, 0},
        TSpinCase{"UpFromNonNumber", Lo, Hi, {Text("x"), Key(Qt::Key_Up)}, "2", 2, 0},
        TSpinCase{"UpFromAboveRange", Lo, Hi, {Text("5000000"), Key(Qt::Key_Up)}, "1000000", Hi, 0},
        TSpinCase{"DownFromBelowRange", Lo, Hi, {Text("-40"), Key(Qt::Key_Down)}, "1", Lo, 0},
        TSpinCase{"UpButton", Lo, Hi, {Text("41"), Up(), Up()}, "43", 43, 0},
        TSpinCase{"DownButton", Lo, Hi, {Text("41"), Down()}, "40", 40, 0},
        TSpinCase{"UpButtonAtMaxStays", Lo, Hi, {Text("1000000"), Up()}, "1000000", Hi, 0},
        TSpinCase{"DownButtonAtMinStays", Lo, Hi, {Val(1), Down()}, "1", Lo, 0},
        TSpinCase{"PageKeysDoNotStep", Lo, Hi, {Text("5"), Key(Qt::Key_PageUp)}, "5", 5, 0},
        TSpinCase{"SetValueClampsBelow", Lo, Hi, {Val(0)}, "1", Lo, 0},
        TSpinCase{"SetValueClampsAbove", Lo, Hi, {Val(2000000)}, "1000000", Hi, 0},
        TSpinCase{"EqualLimitsMeanNoRange", 5, 5, {Val(-20), Key(Qt::Key_Up)}, "-19", -19, 0},
        TSpinCase{"NoRangeStopsAtTopOf32Bits",
                  0,
                  0,
                  {Val(IntMax), Key(Qt::Key_Up), Up()},
                  "2147483647",
                  IntMax,
                  0},
        TSpinCase{"NoRangeStopsAtBottomOf32Bits",
                  0,
                  0,
                  {Val(IntMin), Key(Qt::Key_Down)},
                  "-2147483648",
                  IntMin,
                  0},
        TSpinCase{"RangeUpToTopOf32Bits", 0, IntMax, {Val(IntMax), Up()}, "2147483647", IntMax, 0}),
    [](const testing::TestParamInfo<TSpinCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Typing, SpinTable,
    testing::Values(
        TSpinCase{"DigitsAppend", Lo, Hi, {Text("1"), Type("234")}, "1234", 1234, 0},
        TSpinCase{"LettersBeepAndAreDropped", Lo, Hi, {Text(""), Type("1a2Z")}, "12", 12, 2},
        TSpinCase{"SignsAndSeparatorPass", Lo, Hi, {Text(""), Type("+-.")}, "+-.", Lo, 0},
        TSpinCase{"CommaIsNoSeparatorHere", Lo, Hi, {Text(""), Type("1,")}, "1", 1, 1},
        TSpinCase{"OtherSymbolsBeep", Lo, Hi, {Text(""), Type(" */!e")}, "", Lo, 5},
        TSpinCase{
            "EnterBeeps", Lo, Hi, {Text("4"), Key(Qt::Key_Return), Key(Qt::Key_Enter)}, "4", 4, 2},
        TSpinCase{"BackspaceEdits", Lo, Hi, {Text("123"), Key(Qt::Key_Backspace)}, "12", 12, 0},
        TSpinCase{"DeleteEdits",
                  Lo,
                  Hi,
                  {Text("123"), Key(Qt::Key_Home), Key(Qt::Key_Delete)},
                  "23",
                  23,
                  0},
        TSpinCase{"EscapeIsAControlCharacter", Lo, Hi, {Text("3"), Key(Qt::Key_Escape)}, "3", 3, 0},
        TSpinCase{"CtrlASelectsAll",
                  Lo,
                  Hi,
                  {Text("123"), Key(Qt::Key_A, Qt::ControlModifier), Type("7")},
                  "7",
                  7,
                  0}),
    [](const testing::TestParamInfo<TSpinCase>& info) { return info.param.name; });

TEST_F(SpinTest, StartsAtZeroWithoutRange) {
    // A fresh control, because SetUp has already given the fixture's one a range.
    TASpinEdit plain;
    EXPECT_EQ(plain.Text(), "0");
    EXPECT_EQ(plain.Value(), 0);
    EXPECT_EQ(plain.MinValue(), 0);
    EXPECT_EQ(plain.MaxValue(), 0);
    EXPECT_EQ(plain.Increment(), 1);
    EXPECT_EQ(plain.Align(), alNone);
}

// With a German locale the comma passes and the final dot is the one beep, the reverse of the C
// locale cases above.
TEST_F(SpinTest, SeparatorIsTheLocales) {
    spin->setLocale(QLocale(QLocale::German, QLocale::Germany));
    spin->SetText("");
    QTest::keyClicks(spin, "1,5.");
    EXPECT_EQ(spin->Text(), "1,5");
    EXPECT_EQ(beeps, 1);
}

// The handler reads the text, so it must run after the change is in place. The refused "x" adds no
// entry, SetText reports 2000000 unclamped, and the focus event then reports the clamped 1000000.
TEST_F(SpinTest, OnChangeFiresOnEveryChangeOfTheText) {
    std::vector<QString> seen;
    spin->OnChange = [&](QObject* Sender) {
        EXPECT_EQ(Sender, spin);
        seen.push_back(spin->Text());
    };
    spin->SetText("");
    QTest::keyClicks(spin, "12x");
    spin->SetValue(12); // same text: no change
    QTest::keyClick(spin, Qt::Key_Up);
    spin->SetText("2000000");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(spin, &out);
    spin->SetValue(1000000);
    QTest::keyClick(spin, Qt::Key_Up); // at the limit: the text stays
    EXPECT_EQ(seen, (std::vector<QString>{"", "1", "12", "13", "2000000", "1000000"}));
}

// The key and the button click are refused with one beep apiece, which makes two.
TEST_F(SpinTest, ReadOnlyStepsBeepAndChangeNothing) {
    spin->SetText("5");
    spin->setReadOnly(true);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier,
                      spin->ButtonCentre(QStyle::SC_SpinBoxDown));
    EXPECT_EQ(spin->Text(), "5");
    EXPECT_EQ(beeps, 2);
}

TEST_F(SpinTest, WheelDoesNotStep) {
    spin->SetText("5");
    // An angle of 120 is one wheel notch, enough to step an ordinary Qt spin box.
    QWheelEvent wheel(QPointF(20, 10), spin->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &wheel);
    EXPECT_EQ(spin->Text(), "5");
}

// The focus really moving on to another control brings a typed value into range.
TEST_F(SpinTest, MovingTheFocusOnBringsTheValueIntoRange) {
    auto* other = new TASpinEdit(&window);
    other->setGeometry(10, 50, 100, 30);
    other->show();
    window.activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(spin->hasFocus());
    spin->SetText("");
    QTest::keyClicks(spin, "9999999");
    // Still out of range while the control has the focus; the clamp waits until the focus leaves.
    EXPECT_EQ(spin->Value(), 9999999);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(spin->Text(), "1000000");
}

TEST_F(SpinTest, DocksToTheBottomOfAPanel) {
    TMRPanel panel;
    panel.resize(223, 245);
    panel.SetBevelOuter(bvNone);
    panel.SetBorderWidth(6);
    auto* list = new QWidget(&panel);
    SetControlAlign(list, alClient);
    auto* flip = new TASpinEdit(&panel);
    flip->resize(100, 30);
    flip->SetAlign(alBottom);
    EXPECT_EQ(flip->Align(), alBottom);
    // Without an outer bevel only the border of 6 counts: 223 - 12 = 211 wide, and the top edge is
    // 245 - 6 - 30 = 209. The list gets the remaining 245 - 12 - 30 = 203 of height.
    EXPECT_EQ(flip->geometry(), QRect(6, 209, 211, 30));
    EXPECT_EQ(list->geometry(), QRect(6, 6, 211, 203));
}

} // namespace
