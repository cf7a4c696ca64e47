/*
 * Exercises a panel control through its hit codes, window style bits, grabbed pixels, child
 * layout, mouse drags and file drops. One fixture shows a single panel at a known place; the other
 * builds a page whose docked list can be widened with the mouse. Hit testing links most of the
 * behaviour: the border gives a default code, OnNCHitTest may replace it, Moveable then turns a
 * client answer into a caption, and the final code decides the cursor and the kind of drag. Both
 * fixtures wait until their window is exposed before a test body maps positions or sends mouse
 * input.
 */
#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controls/DropFiles.h"
#include "controls/Mrpanel.h"

namespace {

// Grabbing renders the widget even if it was never shown, which lets the look tests skip the
// window setup. The fixed 32-bit format makes pixel reads independent of what the platform's
// pixmap holds.
QImage Shot(QWidget& W) {
    return W.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Going through QColor gives an opaque RGB colour that compares directly with the expected
// constants.
QColor PixelAt(const QImage& Image, int X, int Y) {
    return QColor(Image.pixel(X, Y));
}

// A shown window holding one panel at 20, 30, 150 x 100.
class PanelTest : public testing::Test {
protected:
    // The panel is created before the host is shown, so it becomes visible together with it. If
    // the wait fails, the fatal assertion in SetUp keeps the test body from running against an
    // unexposed window.
    void SetUp() override {
        host.setGeometry(50, 60, 400, 300);
        panel = new TMRPanel(&host);
        panel->setGeometry(20, 30, 150, 100);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // HitTest takes a screen position, so the widget position is mapped first; the tests can then
    // state points relative to the panel wherever the window ends up.
    int32_t HitAt(QPoint Local) { return panel->HitTest(panel->mapToGlobal(Local)); }

    // Owns the panel as its Qt parent, so the raw pointer below needs no delete.
    QWidget host;
    TMRPanel* panel = nullptr;
};

TEST_F(PanelTest, StartsAsAPlainPanel) {
    EXPECT_FALSE(panel->Moveable());
    EXPECT_EQ(panel->CBorderStyle(), cbsNone);
    EXPECT_EQ(panel->BevelOuter(), bvRaised);
    EXPECT_EQ(panel->BevelInner(), bvNone);
    EXPECT_EQ(panel->BevelWidth(), 1);
    EXPECT_EQ(panel->BorderWidth(), 0);
    EXPECT_EQ(panel->Align(), alNone);
    EXPECT_EQ(panel->FrameWidth(), 0);
    EXPECT_EQ(panel->Caption(), "");
    // A fresh panel is needed here because SetUp has already resized the fixture's one. The window
    // parameter test counts on the same 185 x 41 when it works out client rectangles.
    EXPECT_EQ(TMRPanel().size(), QSize(185, 41));
}

// One row of the hit table. The name also becomes the test's suffix, so it must be unique and hold
// only letters, digits and underscores.
struct THitCase {
    const char* name;
    TMyBorderStyle style;
    bool moveable;
    QPoint pos; // widget coordinates in a 150 x 100 panel
    int32_t expected;
};

// GoogleTest prints the parameter through this when a case fails; without it the report would show
// the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const THitCase& c) {
    return os << c.name;
}

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would not do, since
// it brings in testing::Test a second time.
class PanelHitTest : public PanelTest, public testing::WithParamInterface<THitCase> {};

// Moveable only changes a client answer. A point on the frame keeps its border code, as
// SingleLineMoveable and SizeableAndMoveableBorder show.
TEST_P(PanelHitTest, DefaultCodeThenMoveable) {
    const THitCase& c = GetParam();
    panel->SetCBorderStyle(c.style);
    panel->SetMoveable(c.moveable);
    EXPECT_EQ(HitAt(c.pos), c.expected);
}

// The sizing frame is 4 pixels wide: in a 150-pixel panel x 0 to 3 is left and 146 to 149 is
// right. A corner reaches 16 pixels along each edge, so on the top frame x 15 is still top-left
// and x 16 is plain top; from the right, 150 - 16 = 134 is the first corner column. The dialog
// frame is just as wide but answers HTBORDER throughout, as the one-pixel line does.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelHitTest,
    testing::Values(THitCase{"PlainClient", cbsNone, false, {75, 50}, HTCLIENT},
                    THitCase{"PlainEdge", cbsNone, false, {0, 0}, HTCLIENT},
                    THitCase{"MoveableClient", cbsNone, true, {75, 50}, HTCAPTION},
                    THitCase{"MoveableCorner", cbsNone, true, {149, 99}, HTCAPTION},
                    THitCase{"SingleLine", cbsSingle, false, {0, 50}, HTBORDER},
                    THitCase{"SingleInside", cbsSingle, false, {1, 50}, HTCLIENT},
                    THitCase{"SingleLineMoveable", cbsSingle, true, {0, 50}, HTBORDER},
                    THitCase{"DialogFrame", cbsDialog, false, {3, 50}, HTBORDER},
                    THitCase{"DialogInside", cbsDialog, true, {4, 50}, HTCAPTION},
                    THitCase{"SizeLeft", cbsSizeable, false, {0, 50}, HTLEFT},
                    THitCase{"SizeLeftInner", cbsSizeable, false, {3, 50}, HTLEFT},
                    THitCase{"SizeInside", cbsSizeable, false, {4, 50}, HTCLIENT},
                    THitCase{"SizeRight", cbsSizeable, false, {146, 50}, HTRIGHT},
                    THitCase{"SizeRightInside", cbsSizeable, false, {145, 50}, HTCLIENT},
                    THitCase{"SizeTop", cbsSizeable, false, {75, 0}, HTTOP},
                    THitCase{"SizeBottom", cbsSizeable, false, {75, 99}, HTBOTTOM},
                    THitCase{"SizeTopLeft", cbsSizeable, false, {0, 0}, HTTOPLEFT},
                    THitCase{"SizeTopRight", cbsSizeable, false, {149, 0}, HTTOPRIGHT},
                    THitCase{"SizeBottomLeft", cbsSizeable, false, {0, 99}, HTBOTTOMLEFT},
                    THitCase{"SizeBottomRight", cbsSizeable, false, {149, 99}, HTBOTTOMRIGHT},
                    THitCase{"CornerZoneAlongTop", cbsSizeable, false, {15, 1}, HTTOPLEFT},
                    THitCase{"PastCornerZoneAlongTop", cbsSizeable, false, {16, 1}, HTTOP},
                    THitCase{"CornerZoneAlongLeft", cbsSizeable, false, {2, 15}, HTTOPLEFT},
                    THitCase{"PastCornerZoneAlongLeft", cbsSizeable, false, {2, 16}, HTLEFT},
                    THitCase{"CornerZoneBottomRight", cbsSizeable, false, {134, 98}, HTBOTTOMRIGHT},
                    THitCase{"SizeableAndMoveableBorder", cbsSizeable, true, {0, 50}, HTLEFT},
                    THitCase{"SizeableAndMoveableInside", cbsSizeable, true, {50, 50}, HTCAPTION}),
    [](const testing::TestParamInfo<THitCase>& info) { return info.param.name; });

// Positions run from 0 to width - 1, so x 150 is the first column outside a 150-pixel panel.
// DefaultHitTest is asked directly with widget coordinates, without the event or Moveable.
TEST_F(PanelTest, PointOutsideIsNowhere) {
    EXPECT_EQ(panel->DefaultHitTest({150, 50}), HTNOWHERE);
    EXPECT_EQ(panel->DefaultHitTest({-1, 50}), HTNOWHERE);
}

// With a parent, the event's position is relative to the client area, which starts inside the
// frame. With a 4-pixel frame, widget point 1, 50 becomes 1 - 4 = -3 and 50 - 4 = 46, so points on
// the border can be negative.
TEST_F(PanelTest, EventGetsClientCoordinatesAndTheDefaultAnswer) {
    std::vector<TWMNCHitTest> seen;
    panel->OnNCHitTest = [&](QObject* Sender, TWMNCHitTest M) {
        EXPECT_EQ(Sender, panel);
        seen.push_back(M);
        return M;
    };
    // Without a frame, client and widget coordinates are the same, so the first record holds 0, 0.
    HitAt({0, 0});
    panel->SetCBorderStyle(cbsSizeable);
    HitAt({4, 4});  // the client area's top-left pixel
    HitAt({1, 50}); // on the left sizing border
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Msg, WM_NCHITTEST);
    EXPECT_EQ(seen[0].XPos, 0);
    EXPECT_EQ(seen[0].YPos, 0);
    EXPECT_EQ(seen[0].Result, HTCLIENT);
    EXPECT_EQ(seen[1].XPos, 0);
    EXPECT_EQ(seen[1].YPos, 0);
    EXPECT_EQ(seen[1].Result, HTCLIENT);
    EXPECT_EQ(seen[2].XPos, -3);
    EXPECT_EQ(seen[2].YPos, 46);
    EXPECT_EQ(seen[2].Result, HTLEFT);
}

// The list panel's edge: the rightmost 7 columns answer as a right sizing border.
TEST_F(PanelTest, EventAnswerReplacesTheMessageThenMoveableApplies) {
    // The panel is 150 wide, so XPos must exceed 142: columns 143 to 149 match, and 150 - 8 = 142
    // is the first one that does not.
    panel->OnNCHitTest = [this](QObject*, TWMNCHitTest M) {
        if (M.XPos > panel->width() - 8) {
            M.Result = HTRIGHT;
        }
        return M;
    };
    EXPECT_EQ(HitAt({150 - 7, 10}), HTRIGHT);
    EXPECT_EQ(HitAt({150 - 8, 10}), HTCLIENT);
    // Moveable is applied to the event's answer, not to the default code: HTRIGHT from the handler
    // survives, while the untouched HTCLIENT becomes HTCAPTION.
    panel->SetMoveable(true);
    EXPECT_EQ(HitAt({150 - 7, 10}), HTRIGHT);
    EXPECT_EQ(HitAt({150 - 8, 10}), HTCAPTION);
}

// The code passes through three stages here: HTLEFT from the sizing border, HTCLIENT from the
// handler, then HTCAPTION because the panel is moveable. Applying Moveable before the event would
// leave HTCLIENT.
TEST_F(PanelTest, EventCanTurnABorderIntoClientAndMoveableMakesItCaption) {
    panel->SetCBorderStyle(cbsSizeable);
    panel->SetMoveable(true);
    panel->OnNCHitTest = [](QObject*, TWMNCHitTest M) {
        M.Result = HTCLIENT;
        M.XPos = 999; // the whole record is taken, not only the result
        return M;
    };
    // The message handler is called directly because HitTest returns only the code, while this
    // test also needs the position the event left in the record. The incoming record carries
    // screen coordinates, hence the mapping.
    const TWMNCHitTest m = panel->WMNCHitTest([&] {
        TWMNCHitTest r;
        const QPoint g = panel->mapToGlobal(QPoint(0, 50));
        r.XPos = static_cast<int16_t>(g.x());
        r.YPos = static_cast<int16_t>(g.y());
        return r;
    }());
    EXPECT_EQ(m.Result, HTCAPTION);
    EXPECT_EQ(m.XPos, 999);
}

// A panel that is its own window hands the event the screen position unchanged, unlike a child
// panel, whose event gets client coordinates.
TEST(PanelWithoutParent, EventGetsScreenCoordinates) {
    TMRPanel panel;
    panel.setGeometry(100, 120, 80, 60);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    TWMNCHitTest seen;
    // The assignment yields the stored record, so the handler keeps a copy and returns the message
    // unaltered.
    panel.OnNCHitTest = [&](QObject*, TWMNCHitTest M) { return seen = M; };
    const QPoint g = panel.mapToGlobal(QPoint(5, 6));
    EXPECT_EQ(panel.HitTest(g), HTCLIENT);
    EXPECT_EQ(seen.XPos, g.x());
    EXPECT_EQ(seen.YPos, g.y());
}

// One border style with the style bits, extended bits and frame width it must produce.
struct TStyleCase {
    TMyBorderStyle style;
    uint32_t styleBits; // besides the panel's own
    uint32_t exStyle;
    int frame;
};

class PanelStyles : public testing::TestWithParam<TStyleCase> {};

// The border style adds its bits to the panel's own set and leaves the others alone. The same
// frame width must show up both in FrameWidth and in the inset of the client rectangle.
TEST_P(PanelStyles, WindowParametersAndFrameWidth) {
    const TStyleCase& c = GetParam();
    TMRPanel panel;
    panel.SetCBorderStyle(c.style);
    const uint32_t own = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    EXPECT_EQ(panel.CreateParams().Style, own | c.styleBits);
    EXPECT_EQ(panel.CreateParams().ExStyle, c.exStyle);
    EXPECT_EQ(panel.FrameWidth(), c.frame);
    // The frame is taken off both sides: a 4-pixel frame leaves 177 x 33 at 4, 4 out of the
    // default 185 x 41.
    EXPECT_EQ(panel.ClientRect(), QRect(c.frame, c.frame, 185 - 2 * c.frame, 41 - 2 * c.frame));
    // The plain panel's own single border stays set under every style.
    panel.SetBorderStyle(bsSingle);
    // For cbsSingle both settings ask for WS_BORDER; the bits are combined with or, so the value
    // stays as it was.
    EXPECT_EQ(panel.CreateParams().Style, own | WS_BORDER | c.styleBits);
    EXPECT_EQ(panel.CreateParams().ExStyle, c.exStyle);
}

// The dialog style is the only row with an extended bit; it shares its frame width of 4 with the
// sizing style.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelStyles,
    testing::Values(TStyleCase{cbsNone, 0, 0, 0}, TStyleCase{cbsSingle, WS_BORDER, 0, 1},
                    TStyleCase{cbsSizeable, WS_THICKFRAME, 0, 4},
                    TStyleCase{cbsDialog, DS_MODALFRAME, WS_EX_DLGMODALFRAME, 4}));

// Each border as drawn: from the outside in, the colours of the first five columns at mid
// height of a panel coloured lime.
struct TFrameLook {
    TMyBorderStyle style;
    // Only the columns listed are checked, so a row may hold just enough to show where the frame
    // ends and the panel's colour begins.
    std::vector<QColor> columns;
};

class PanelFrames : public testing::TestWithParam<TFrameLook> {};

// Every frame must look the same from all four sides. In the 60 x 40 panel, column i is compared
// with column 59 - i, row i and row 39 - i, each probed at the middle of its side, away from the
// corners.
TEST_P(PanelFrames, DrawnAsTheFrameTheyName) {
    const TFrameLook& c = GetParam();
    TMRPanel panel;
    panel.resize(60, 40);
    // The default raised bevel would be drawn just inside the frame and hide the panel's colour in
    // the column after it.
    panel.SetBevelOuter(bvNone);
    panel.SetColor(QColor(0, 255, 0));
    panel.SetCBorderStyle(c.style);
    const QImage img = Shot(panel);
    for (size_t i = 0; i < c.columns.size(); ++i) {
        const int x = static_cast<int>(i);
        EXPECT_EQ(PixelAt(img, x, 20), c.columns[i]) << "column " << i;
        EXPECT_EQ(PixelAt(img, 59 - x, 20), c.columns[i]) << "column from right " << i;
        EXPECT_EQ(PixelAt(img, 30, x), c.columns[i]) << "row " << i;
        EXPECT_EQ(PixelAt(img, 30, 39 - x), c.columns[i]) << "row from bottom " << i;
    }
}

// Colours shared by the frame and look tests: silver fills the sizing frame, navy the dialog
// frame, and black lines edge both.
const QColor Lime(0, 255, 0);
const QColor Black(0, 0, 0);
const QColor Silver(192, 192, 192);
const QColor Navy(0, 0, 128);

// The two 4-pixel frames are a black line, two columns of fill and another black line, so the
// panel's lime first appears at column 4. Only the fill colour tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelFrames,
    testing::Values(TFrameLook{cbsNone, {Lime, Lime}}, TFrameLook{cbsSingle, {Black, Lime, Lime}},
                    TFrameLook{cbsSizeable, {Black, Silver, Silver, Black, Lime}},
                    TFrameLook{cbsDialog, {Black, Navy, Navy, Black, Lime}}));

// A style change must work both ways: going back to cbsNone has to clear the extended bit and the
// frame width as well as the drawing.
TEST(PanelLook, SwitchingToDialogAndBackShowsAndRemovesTheDoubleFrame) {
    TMRPanel panel;
    panel.resize(60, 40);
    panel.SetColor(Lime);
    panel.SetBevelOuter(bvNone);
    panel.SetCBorderStyle(cbsDialog);
    // Column 0 of the dialog frame is its black outer line, so the navy fill is looked for at
    // column 1.
    EXPECT_EQ(PixelAt(Shot(panel), 1, 20), Navy);
    EXPECT_EQ(panel.CreateParams().ExStyle, WS_EX_DLGMODALFRAME);
    panel.SetCBorderStyle(cbsNone);
    EXPECT_EQ(PixelAt(Shot(panel), 0, 20), Lime);
    EXPECT_EQ(PixelAt(Shot(panel), 1, 20), Lime);
    EXPECT_EQ(panel.CreateParams().ExStyle, 0u);
    EXPECT_EQ(panel.FrameWidth(), 0);
}

// The rings lie from the outside in: outer bevel in column 0, border width in 1 and 2, inner bevel
// in 3, then the surface from 4. Mirrored in the 40 x 30 panel, the right side has them at 39, 37
// to 38 and 36, and the bottom at 29, 27 to 28 and 26.
TEST(PanelLook, BevelsBorderAndColour) {
    TMRPanel panel;
    panel.resize(40, 30);
    const QColor red(255, 0, 0);
    panel.SetColor(red);
    panel.SetBevelOuter(bvRaised);
    panel.SetBorderWidth(2);
    panel.SetBevelInner(bvLowered);
    const QImage img = Shot(panel);
    const QColor white(255, 255, 255);
    const QColor grey(128, 128, 128);
    // Raised outer bevel: light top and left, dark bottom and right (and the two far corners).
    EXPECT_EQ(PixelAt(img, 0, 0), white);
    EXPECT_EQ(PixelAt(img, 20, 0), white);
    EXPECT_EQ(PixelAt(img, 0, 28), white);
    EXPECT_EQ(PixelAt(img, 0, 29), grey);
    EXPECT_EQ(PixelAt(img, 39, 0), grey);
    EXPECT_EQ(PixelAt(img, 39, 15), grey);
    EXPECT_EQ(PixelAt(img, 20, 29), grey);
    // The border in the panel's colour.
    EXPECT_EQ(PixelAt(img, 1, 15), red);
    EXPECT_EQ(PixelAt(img, 2, 15), red);
    EXPECT_EQ(PixelAt(img, 37, 15), red);
    // Lowered inner bevel: dark top and left, light bottom and right.
    EXPECT_EQ(PixelAt(img, 3, 15), grey);
    EXPECT_EQ(PixelAt(img, 20, 3), grey);
    EXPECT_EQ(PixelAt(img, 36, 15), white);
    EXPECT_EQ(PixelAt(img, 20, 26), white);
    EXPECT_EQ(PixelAt(img, 4, 15), red);
    EXPECT_EQ(PixelAt(img, 20, 15), red);
}

// A bevel width of 3 draws the one-pixel ring three times, each inside the last. Columns 0 to 2
// are dark and 37 to 39 light, so columns 3 and 36 are the first to show the panel's colour.
TEST(PanelLook, BevelWidthRepeatsTheRings) {
    TMRPanel panel;
    panel.resize(40, 30);
    panel.SetColor(Lime);
    panel.SetBevelOuter(bvLowered);
    panel.SetBevelWidth(3);
    const QImage img = Shot(panel);
    const QColor grey(128, 128, 128);
    EXPECT_EQ(PixelAt(img, 0, 15), grey);
    EXPECT_EQ(PixelAt(img, 2, 15), grey);
    EXPECT_EQ(PixelAt(img, 3, 15), Lime);
    EXPECT_EQ(PixelAt(img, 37, 15), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(img, 36, 15), Lime);
}

// Instead of comparing glyphs, which depend on the installed font, the test only asks on which
// side of the middle the caption's dark pixels fall.
TEST(PanelLook, CaptionFollowsAlignment) {
    TMRPanel panel;
    panel.resize(200, 40);
    panel.SetColor(QColor(255, 255, 255));
    panel.SetBevelOuter(bvNone);
    // Text colour and background are both fixed, so that the lightness threshold finds the caption
    // whatever the desktop theme is.
    QPalette pal = panel.palette();
    pal.setColor(QPalette::WindowText, Black);
    panel.setPalette(pal);
    panel.SetCaption("WWWW");
    // Columns holding ink, left and right of the middle.
    const auto ink = [&](TAlignment A) {
        panel.SetAlignment(A);
        const QImage img = Shot(panel);
        int left = 0;
        int right = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                // Smoothed glyph edges lighter than mid grey do not count as ink; the middle of
                // the 200-pixel panel is x 100.
                if (QColor(img.pixel(x, y)).lightness() < 128) {
                    (x < 100 ? left : right)++;
                }
            }
        }
        return std::pair(left, right);
    };
    const auto [l1, r1] = ink(taLeftJustify);
    EXPECT_GT(l1, 0);
    EXPECT_EQ(r1, 0);
    const auto [l2, r2] = ink(taRightJustify);
    EXPECT_EQ(l2, 0);
    EXPECT_GT(r2, 0);
    // Centred text straddles the middle, so both halves must hold ink.
    const auto [l3, r3] = ink(taCenter);
    EXPECT_GT(l3, 0);
    EXPECT_GT(r3, 0);
}

// The handler draws after the panel's own painting, with the origin at the client area's corner
// and clipped to that area. The canvas exists only while OnPaint runs.
TEST(PanelLook, OnPaintDrawsOverTheFinishedPanelInClientCoordinates) {
    TMRPanel panel;
    panel.resize(60, 40);
    panel.SetColor(Black);
    panel.SetBevelOuter(bvNone);
    panel.SetCBorderStyle(cbsSizeable);
    int calls = 0;
    panel.OnPaint = [&](QObject* Sender) {
        ++calls;
        EXPECT_EQ(Sender, &panel);
        auto* p = panel.Canvas();
        // This assertion leaves only the handler, not the test; the pixel checks below then fail
        // because nothing was drawn.
        ASSERT_NE(p, nullptr);
        const int w = panel.ClientWidth();
        const int h = panel.ClientHeight();
        p->fillRect(QRect(w - 4, 0, 1, h), QColor(128, 128, 128));
        p->fillRect(QRect(w - 2, 0, 1, h), QColor(128, 128, 128));
        p->fillRect(QRect(-4, -4, 3, 3), Lime); // outside the client area: clipped
    };
    const QImage img = Shot(panel);
    // How often the widget is painted is up to Qt, so only a minimum is asked for.
    EXPECT_GE(calls, 1);
    // Once painting is over the panel must give up its painter, so a handler may not keep the
    // pointer.
    EXPECT_EQ(panel.Canvas(), nullptr);
    const QColor grey(128, 128, 128);
    // Client width 52: lines at client x 48 and 50, widget x 52 and 54.
    for (int y : {4, 20, 35}) {
        EXPECT_EQ(PixelAt(img, 52, y), grey) << y;
        EXPECT_EQ(PixelAt(img, 54, y), grey) << y;
        EXPECT_EQ(PixelAt(img, 53, y), Black) << y;
    }
    EXPECT_EQ(PixelAt(img, 52, 2), Silver); // the frame is not the canvas's
    // The lime square would cover widget pixels 0 to 2 in both directions; finding the frame's
    // silver at 1, 1 shows that it was clipped.
    EXPECT_EQ(PixelAt(img, 1, 1), Silver);
}

// The inset adds up the frame, the bevels and the border width: 4 + 1 + 1 + 6 = 12 leaves 200 - 24
// = 176 by 100 - 24 = 76. Each later setter must lay the child out again by itself, since the test
// makes no realign call.
TEST(PanelLayout, DockedChildrenSitInsideFrameBevelsAndBorderWidth) {
    TMRPanel panel;
    panel.resize(200, 100);
    panel.SetCBorderStyle(cbsSizeable);
    panel.SetBevelOuter(bvLowered);
    panel.SetBevelInner(bvRaised);
    panel.SetBorderWidth(6);
    auto* child = new QWidget(&panel);
    SetControlAlign(child, alClient);
    EXPECT_EQ(child->geometry(), QRect(12, 12, 176, 76));
    panel.SetBorderWidth(0);
    EXPECT_EQ(child->geometry(), QRect(6, 6, 188, 88));
    panel.SetCBorderStyle(cbsNone);
    EXPECT_EQ(child->geometry(), QRect(2, 2, 196, 96));
}

// The Construct page: a list panel docked left with a 6-pixel border and a bottom spin edit,
// a display panel filling the rest inside a page with two lowered bevels.
class PageTest : public testing::Test {
protected:
    // Builds the page from the outside in. The display is aligned before the list, yet the
    // left-docked list must still get its strip first and the display only what is left.
    void SetUp() override {
        window.setGeometry(30, 40, 470, 249);
        page = new TMRPanel(&window);
        page->SetBevelOuter(bvLowered);
        page->SetBevelInner(bvLowered);
        page->SetAlign(alClient);
        display = new TMRPanel(page);
        display->SetBevelOuter(bvNone);
        display->SetAlign(alClient);
        list = new TMRPanel(page);
        list->SetBevelOuter(bvNone);
        list->SetBorderWidth(6);
        // Only the width matters here: docking to the left keeps it and replaces the height with
        // that of the page's interior.
        list->resize(223, 10);
        list->SetAlign(alLeft);
        list->setMinimumWidth(20);
        inner = new QWidget(list);
        SetControlAlign(inner, alClient);
        // Makes the last seven columns of the list a sizing edge although the panel has no border
        // style. Those columns overlap the 6-pixel border, which the inner child leaves free.
        list->OnNCHitTest = [this](QObject*, TWMNCHitTest M) {
            if (M.XPos > list->width() - 8) {
                M.Result = HTRIGHT;
            }
            return M;
        };
        // Records the inner child's width as it is when the event arrives, which tells whether the
        // panel's children were laid out before the event. The realign then settles the display
        // flush against the list, overriding the position set by move.
        list->OnResize = [this](QObject*) {
            ++resizes;
            innerWidthSeen = inner->width();
            display->move(list->width() + 1, display->y());
            RealignControls(page);
        };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Setting up and showing the window may already have resized the list; the tests count
        // only what they cause.
        resizes = 0;
    }

    // Owns the whole tree of panels below it, so the raw pointers are only views into it.
    QWidget window;
    TMRPanel* page = nullptr;
    TMRPanel* display = nullptr;
    TMRPanel* list = nullptr;
    QWidget* inner = nullptr;
    int resizes = 0;
    // No widget has this width, so the value shows when OnResize has not run.
    int innerWidthSeen = -1;
};

// The page's two bevels take 2 pixels on each side of the 470 x 249 window, leaving 466 x 245. The
// list takes 223 of that, the display the other 243, and the inner child loses 6 on each side: 223
// - 12 = 211 by 245 - 12 = 233.
TEST_F(PageTest, StartsWithTheTableGeometry) {
    EXPECT_EQ(list->geometry(), QRect(2, 2, 223, 245));
    EXPECT_EQ(display->geometry(), QRect(225, 2, 243, 245));
    EXPECT_EQ(inner->geometry(), QRect(6, 6, 211, 233));
}

// The press at x 220 lies past 223 - 8 = 215, so it starts a right-edge drag. The release is 57
// further right, giving 223 + 57 = 280; the 9 pixels downward are ignored because only the right
// edge moves. The display then starts at 2 + 280 = 282 and keeps 468 - 282 = 186.
TEST_F(PageTest, DraggingTheRightEdgeResizesAndTheDisplayFollows) {
    const QPoint start(220, 100); // in the 6-pixel border, past width - 8
    QTest::mouseMove(list, start);
    EXPECT_EQ(list->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(list, start + QPoint(30, 5));
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, start + QPoint(57, 9));
    EXPECT_EQ(list->geometry(), QRect(2, 2, 280, 245));
    EXPECT_EQ(display->geometry(), QRect(282, 2, 186, 245));
    EXPECT_GE(resizes, 1);
    EXPECT_EQ(innerWidthSeen, 280 - 12); // realigned before OnResize ran
    // And back, narrower than allowed: the minimum width holds.
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, QPoint(277, 50));
    // The mouse asks for 280 - 377 = -97, which is held at the minimum of 20; the display then
    // gets 468 - 22 = 446.
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, QPoint(-100, 50));
    EXPECT_EQ(list->width(), 20);
    EXPECT_EQ(display->geometry(), QRect(22, 2, 446, 245));
}

// Column 3 is in the list's border area on the left, where the handler leaves the answer at
// HTCLIENT. The list is not moveable either, so the press starts nothing.
TEST_F(PageTest, PressOutsideTheStripDoesNotDrag) {
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, QPoint(3, 100));
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, QPoint(60, 100));
    EXPECT_EQ(list->geometry(), QRect(2, 2, 223, 245));
    EXPECT_EQ(resizes, 0);
}

// Where a child lies over the strip, the child gets the mouse.
TEST_F(PageTest, ChildOverTheStripTakesTheMouse) {
    auto* over = new QWidget(list);
    // Covers x 200 to 222 and y 0 to 49, so it hides the top of the strip. The point 220, 10 used
    // below would otherwise start a resize.
    over->setGeometry(200, 0, 23, 50);
    over->show();
    QTest::mouseMove(list, QPoint(220, 10));
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, QPoint(220, 10));
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, QPoint(260, 10));
    EXPECT_EQ(list->width(), 223);
    EXPECT_FALSE(list->testAttribute(Qt::WA_SetCursor));
}

// Qt::WA_SetCursor is set while a widget has a cursor of its own. A cleared flag means the panel
// has removed its sizing cursor rather than replaced it with an arrow, so the inherited cursor
// shows again.
TEST_F(PageTest, SizingCursorGoesAwayOverTheClientAndOverChildren) {
    QTest::mouseMove(list, QPoint(220, 100));
    EXPECT_TRUE(list->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(list->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(list, QPoint(3, 100));
    EXPECT_FALSE(list->testAttribute(Qt::WA_SetCursor));
    QTest::mouseMove(list, QPoint(220, 100));
    EXPECT_TRUE(list->testAttribute(Qt::WA_SetCursor));
    // The inner child begins right beside the strip, so the mouse can leave the edge straight onto
    // it; the panel still has to drop its cursor then.
    QTest::mouseMove(inner, QPoint(100, 100));
    EXPECT_FALSE(list->testAttribute(Qt::WA_SetCursor));
}

// A child that takes every mouse move itself still drops the panel's sizing cursor on entry.
TEST_F(PageTest, TrackingChildDropsTheCursorOnEntry) {
    inner->setMouseTracking(true);
    QTest::mouseMove(list, QPoint(220, 100));
    ASSERT_TRUE(list->testAttribute(Qt::WA_SetCursor));
    // The enter event is built by hand and sent to the child, so that entry alone, without a mouse
    // move, has to clear the cursor.
    QEnterEvent enter(QPointF(5, 5), QPointF(11, 11), inner->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(inner, &enter);
    EXPECT_FALSE(list->testAttribute(Qt::WA_SetCursor));
}

// Each drag moves only the edges its hit code names; the opposite edges stay where they are, also
// when a minimum size stops the drag.
TEST_F(PanelTest, SizeableBordersDragEdgesAndCorners) {
    panel->SetCBorderStyle(cbsSizeable);
    int resizes = 0;
    int moves = 0;
    panel->OnResize = [&](QObject* Sender) {
        EXPECT_EQ(Sender, panel);
        ++resizes;
    };
    panel->OnMove = [&](QObject*) { ++moves; };
    // Bottom-right corner: both sizes grow, the top-left stays.
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(149, 99));
    QTest::mouseMove(panel, QPoint(160, 105));
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(169, 109));
    // The corner was dragged by 169 - 149 = 20 and 109 - 99 = 10, so 150 x 100 becomes 170 x 110
    // at the same position, and OnMove must stay silent.
    EXPECT_EQ(panel->geometry(), QRect(20, 30, 170, 110));
    EXPECT_GE(resizes, 1);
    EXPECT_EQ(moves, 0);
    // Left edge: the right edge stays where it is.
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(1, 50));
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(11, 80));
    // The left edge goes 10 to the right and the width shrinks by the same 10, so the right edge
    // stays at 190. The 30 pixels of vertical movement have no effect on a side edge.
    EXPECT_EQ(panel->geometry(), QRect(30, 30, 160, 110));
    EXPECT_GE(moves, 1);
    // Top edge, past the minimum: the bottom stays.
    panel->setMinimumHeight(40);
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(80, 1));
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(80, 500));
    // The bottom lies at 30 + 110 = 140, so the minimum height of 40 stops the top at 100.
    // Limiting the height without correcting the top would push the panel downward.
    EXPECT_EQ(panel->geometry(), QRect(30, 100, 160, 40));
}

TEST_F(PanelTest, SizingCursorShapesFollowTheCode) {
    panel->SetCBorderStyle(cbsSizeable);
    // Opposite edges share a shape, and so do diagonally opposite corners. The points at 148 and
    // 98 lie in the right and bottom parts of the 4-pixel frame of the 150 x 100 panel.
    const std::pair<QPoint, Qt::CursorShape> cases[] = {
        {{1, 50}, Qt::SizeHorCursor},    {{148, 50}, Qt::SizeHorCursor},
        {{75, 1}, Qt::SizeVerCursor},    {{75, 98}, Qt::SizeVerCursor},
        {{1, 1}, Qt::SizeFDiagCursor},   {{148, 98}, Qt::SizeFDiagCursor},
        {{148, 1}, Qt::SizeBDiagCursor}, {{1, 98}, Qt::SizeBDiagCursor}};
    for (const auto& [pos, shape] : cases) {
        QTest::mouseMove(panel, pos);
        EXPECT_TRUE(panel->testAttribute(Qt::WA_SetCursor)) << pos.x() << "," << pos.y();
        EXPECT_EQ(panel->cursor().shape(), shape) << pos.x() << "," << pos.y();
    }
    QTest::mouseMove(panel, QPoint(75, 50));
    EXPECT_FALSE(panel->testAttribute(Qt::WA_SetCursor));
}

// A moveable client area answers as a caption, and pressing the left button there drags the whole
// panel without changing its size.
TEST_F(PanelTest, MoveableSurfaceDragsThePanel) {
    panel->SetMoveable(true);
    int moves = 0;
    int resizes = 0;
    panel->OnMove = [&](QObject*) { ++moves; };
    panel->OnResize = [&](QObject*) { ++resizes; };
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseMove(panel, QPoint(55, 52));
    // The panel has moved under the mouse; the drag goes by screen positions.
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(60, 53));
    // In the host's coordinates the press is at 70, 80. The first move shifts the panel to 25, 32,
    // so the release at 60, 53 lies at 85, 85. The difference of 15, 5 added to the old 20, 30
    // gives 35, 35.
    EXPECT_EQ(panel->geometry(), QRect(35, 35, 150, 100));
    EXPECT_GE(moves, 1);
    EXPECT_EQ(resizes, 0);
}

// The same gesture on a panel that is not moveable: the answer stays HTCLIENT and no drag begins.
TEST_F(PanelTest, PlainSurfaceDoesNotDrag) {
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseMove(panel, QPoint(70, 70));
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(80, 80));
    EXPECT_EQ(panel->geometry(), QRect(20, 30, 150, 100));
}

// The surface is moveable here, so only the choice of button keeps the panel in place.
TEST_F(PanelTest, RightButtonDoesNotDrag) {
    panel->SetMoveable(true);
    QTest::mousePress(panel, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseRelease(panel, Qt::RightButton, Qt::NoModifier, QPoint(80, 80));
    EXPECT_EQ(panel->geometry(), QRect(20, 30, 150, 100));
}

// The children are laid out before the event also when code, not the mouse, changes the size. The
// default bevel takes 1 pixel all round, so the child is 120 - 2 = 118 wide and starts at 80 - 1 -
// 30 = 49; docking at the bottom keeps its height and replaces its width of 5.
TEST_F(PanelTest, OnResizeSeesRealignedChildrenAfterACodeResize) {
    auto* bottom = new QWidget(panel);
    bottom->resize(5, 30);
    bottom->show(); // a child added to a shown parent stays hidden until shown
    SetControlAlign(bottom, alBottom);
    QRect seen;
    panel->OnResize = [&](QObject*) { seen = bottom->geometry(); };
    panel->resize(120, 80);
    EXPECT_EQ(seen, QRect(1, 49, 118, 30));
}

// A drop arrives as a message whose WParam is the handle of a registered file list. The handler
// must copy the names while it runs, because the list is finished once it returns.
TEST_F(PanelTest, DroppedFilesReachOnDropedForTheMessageOnly) {
    panel->setAcceptDrops(true);
    TMessage seen;
    std::vector<std::string> names;
    panel->OnDroped = [&](QObject* Sender, TMessage M) {
        EXPECT_EQ(Sender, panel);
        seen = M;
        for (int i = 0; i < DragQueryFileCount(M.WParam); ++i) {
            names.push_back(DragQueryFile(M.WParam, i));
        }
        M.Result = 77;
        return M;
    };
    QMimeData data;
    // Only local files have a path to hand over, so the web address must not appear among the
    // names.
    data.setUrls({QUrl::fromLocalFile("/tmp/one.bmp"), QUrl::fromLocalFile("/tmp/two 2.BMP"),
                  QUrl("https://example.org/x.bmp")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &drop);
    EXPECT_EQ(seen.Msg, WM_DROPFILES);
    EXPECT_NE(seen.WParam, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/one.bmp", "/tmp/two 2.BMP"}));
    // The handle kept from the message is stale by now and counts no files.
    EXPECT_EQ(DragQueryFileCount(seen.WParam), 0);
    EXPECT_TRUE(drop.isAccepted());
}

// Whoever uses the panel has to switch drops on, as the test above does with setAcceptDrops.
TEST_F(PanelTest, PanelIsNoDropTargetOfItsOwn) {
    EXPECT_FALSE(panel->acceptDrops());
}

} // namespace
