// The drawing of one frame-list entry, into an image: tile, raised edge, number and name.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "display/ListDraw.h"
#include "display/PixelProbe.h"

namespace {

// Draws single frame-list entries into an in-memory image and checks the pixels. The fixture's
// drawing helpers open a painter on the image, hand it to one shared canvas and call
// DrawFrameItem, so canvas state such as the pen width carries over between draws. Text is checked
// by the box its ink fills: navy for the number and hold, maroon for the name. Expected boxes are
// computed from the metrics of the same font the entries are drawn with, so they hold whichever
// sans-serif font the system supplies.
constexpr int Width = 240;
constexpr int Height = 37;

QFont ListFont() {
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setFamily("Sans Serif");
    font.setPixelSize(13);
    return font;
}

// Draws entries into a black image, several in a row on one canvas as a list would.
class ListDrawTest : public ::testing::Test {
protected:
    // Room for four entries, one below another, at tops 0, 37, 74 and 111.
    ListDrawTest() : image(Width, Height * 4, QImage::Format_RGB32) {
        image.fill(Qt::black);
        canvas.Font = ListFont();
    }

    // The painter is new for each call but the canvas is not. The font is set afresh, while the
    // pen width stays as the previous entry left it.
    void Draw(int index, const QString& name, int top, bool selected, bool names = true,
              bool numbers = true) {
        QPainter painter(&image);
        canvas.Font = ListFont();
        canvas.Begin(&painter);
        DrawFrameItem(canvas, index, name, QRect(0, top, Width, Height), selected, names, numbers);
        canvas.End();
    }
    // Like Draw, but passes a hold and draws unselected entries only. Draw leaves the hold out, so
    // comparing the two shows what the hold adds.
    void DrawHeld(int index, const QString& name, int top, int32_t hold, bool names = true,
                  bool numbers = true) {
        QPainter painter(&image);
        canvas.Font = ListFont();
        canvas.Begin(&painter);
        DrawFrameItem(canvas, index, name, QRect(0, top, Width, Height), false, names, numbers,
                      hold);
        canvas.End();
    }

    // Measures with the font used for drawing; a different font here would shift the expected
    // boxes away from the ink.
    int TextWidth(const QString& text) const {
        return QFontMetrics(ListFont()).horizontalAdvance(text);
    }
    int TextHeight() const { return QFontMetrics(ListFont()).height(); }

    QImage image;
    TListCanvas canvas;
};

TEST_F(ListDrawTest, EntryHeightIsFontHeightPlus24) {
    // 13 + 24 = 37, and with the 20-pixel font below 20 + 24 = 44.
    EXPECT_EQ(FrameItemHeight(canvas), 37);
    TListCanvas fresh; // never drawn: the canvas's initial font
    EXPECT_EQ(FrameItemHeight(fresh), 37);
    fresh.Font.setPixelSize(20);
    EXPECT_EQ(FrameItemHeight(fresh), 44);
}

TEST_F(ListDrawTest, UnselectedEntryHasSilverTileAndRaisedEdge) {
    Draw(0, "a.bmp", 0, false);
    const int mid = Height / 2;
    EXPECT_TRUE(IsRgb(image, 0, mid, 0, 0, 0)) << "outline";
    EXPECT_TRUE(IsRgb(image, 1, mid, 192, 192, 192)) << "tile";
    EXPECT_TRUE(IsRgb(image, 2, 1, 192, 192, 192)) << "tile";
    // The raised edge 4 pixels in: white left and top, black right and bottom.
    EXPECT_TRUE(IsRgb(image, 4, mid, 255, 255, 255));
    EXPECT_TRUE(IsRgb(image, Width / 3, 4, 255, 255, 255));
    EXPECT_TRUE(IsRgb(image, Width - 4, mid, 0, 0, 0));
    EXPECT_TRUE(IsRgb(image, Width / 3, Height - 4, 0, 0, 0));
    // Silver between the outline and the edge's inner side.
    EXPECT_TRUE(IsRgb(image, Width - 7, mid, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, Width / 3, Height - 7, 192, 192, 192));
}

TEST_F(ListDrawTest, SelectedEntryHasNoRaisedEdge) {
    Draw(0, "a.bmp", 0, true);
    const int mid = Height / 2;
    // These are the four points where an unselected entry shows its raised edge; here they must
    // have the tile's colour.
    EXPECT_TRUE(IsRgb(image, 4, mid, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, Width / 3, 4, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, Width - 4, mid, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, Width / 3, Height - 4, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, 0, mid, 0, 0, 0)) << "the outline stays";
    // The same colours as an unselected entry: number navy, name maroon.
    EXPECT_FALSE(InkBox(image, QRect(0, 0, Width, Height), IsNavyInk).isEmpty());
    EXPECT_FALSE(InkBox(image, QRect(0, 0, Width, Height), IsMaroonInk).isEmpty());
}

// Relies on the three draws sharing one canvas: the unselected entry in the middle is what changes
// the outline of the one after it.
TEST_F(ListDrawTest, PenStaysThreeWideOnceAnUnselectedEntryWasDrawn) {
    // Before any unselected entry: a one-pixel outline.
    Draw(0, "a.bmp", 0, true);
    EXPECT_TRUE(IsRgb(image, 0, 18, 0, 0, 0));
    EXPECT_TRUE(IsRgb(image, 1, 18, 192, 192, 192));
    Draw(1, "b.bmp", Height, false);
    EXPECT_EQ(canvas.PenWidth, 3);
    // A selected entry after it is outlined three pixels wide, centred on its border.
    Draw(2, "c.bmp", 2 * Height, true);
    // A pen three pixels wide centred on column 0 covers columns -1 to 1, so column 1 turns black
    // and column 2 stays silver.
    EXPECT_TRUE(IsRgb(image, 1, 2 * Height + 18, 0, 0, 0));
    EXPECT_TRUE(IsRgb(image, 2, 2 * Height + 18, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, 4, 2 * Height + 18, 192, 192, 192)) << "still no raised edge";
}

// Pairs an entry's zero-based index with the one-based number drawn for it: index 9 shows "10".
struct NumberCase {
    int index;
    const char* number;
};

// GoogleTest finds this by argument type and uses it to name the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << "number " << c.number;
}

class ListDrawNumberTest : public ListDrawTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ListDrawNumberTest, NumberSitsAtSixSixInNavy) {
    // Drawn in the second row, so a number placed from the image's top instead of the entry's
    // would fall outside the cell.
    const int top = Height;
    Draw(GetParam().index, "frame.bmp", top, false);
    const QRect navy = InkBox(image, QRect(0, top, Width, Height), IsNavyInk);
    ASSERT_FALSE(navy.isEmpty());
    const QRect cell(6, top + 6, TextWidth(GetParam().number), TextHeight());
    EXPECT_TRUE(cell.contains(navy)) << "ink outside the number's cell at (6, T+6)";
    // Glyphs may start a little right of their origin, so the ink gets up to three pixels of
    // slack.
    EXPECT_LE(navy.left(), 6 + 3);
    EXPECT_LE(navy.top(), top + 6 + TextHeight() / 2);
}

TEST_P(ListDrawNumberTest, LongNameStartsAtNumberWidthPlus8AndIsCutAtRightMinus8) {
    const int top = 0;
    // Repeated three times to be far wider than the entry, which forces the name to start right
    // after the number and be clipped.
    const QString name = QString("/a/very/long/path/to/some/frame/of/the/animation/").repeated(3);
    Draw(GetParam().index, name, top, false);
    const int n = TextWidth(GetParam().number);
    const QRect maroon = InkBox(image, QRect(0, top, Width, Height), IsMaroonInk);
    ASSERT_FALSE(maroon.isEmpty());
    EXPECT_GE(maroon.left(), n + 8);
    EXPECT_LE(maroon.left(), n + 8 + 3);
    // The clip edge is 240 - 8 = 232, so the last ink column must lie from 226 to 231. The slack
    // of six allows for a gap between letters at the cut.
    EXPECT_LT(maroon.right(), Width - 8);
    EXPECT_GE(maroon.right(), Width - 8 - 6) << "the name runs up to the clip edge";
    // Vertically centred: y = (B - T) / 2 + T - h / 2.
    const int y = Height / 2 + top - TextHeight() / 2;
    EXPECT_GE(maroon.top(), y);
    EXPECT_LT(maroon.bottom(), y + TextHeight());
}

TEST_P(ListDrawNumberTest, NamesHiddenCentresTheNumber) {
    const int top = Height;
    Draw(GetParam().index, "frame.bmp", top, false, false, true);
    EXPECT_TRUE(InkBox(image, QRect(0, top, Width, Height), IsMaroonInk).isEmpty());
    const int n = TextWidth(GetParam().number);
    // The number takes the centre the name would have had: a number 8 pixels wide starts at 120 -
    // 4 = 116.
    const QRect cell(Width / 2 - n / 2, Height / 2 + top - TextHeight() / 2, n, TextHeight());
    const QRect navy = InkBox(image, QRect(0, top, Width, Height), IsNavyInk);
    ASSERT_FALSE(navy.isEmpty());
    EXPECT_TRUE(cell.contains(navy));
}

// One, two and three digits, so offsets that depend on the number's width are tried with different
// widths.
INSTANTIATE_TEST_SUITE_P(Numbers, ListDrawNumberTest,
                         ::testing::Values(NumberCase{0, "1"}, NumberCase{9, "10"},
                                           NumberCase{99, "100"}));

TEST_F(ListDrawTest, ShortNameIsCentred) {
    const QString name = "a.bmp";
    Draw(0, name, 0, false);
    // The halves are taken separately in whole pixels: a name 41 wide starts at 120 - 20 = 100.
    const int x = Width / 2 - TextWidth(name) / 2;
    const QRect maroon = InkBox(image, QRect(0, 0, Width, Height), IsMaroonInk);
    ASSERT_FALSE(maroon.isEmpty());
    EXPECT_GE(maroon.left(), x);
    EXPECT_LE(maroon.right(), x + TextWidth(name));
}

TEST_F(ListDrawTest, NumbersHiddenShowsOnlyTheName) {
    // Index 9 would show "10" if numbers were on, so navy ink here would mean the flag was
    // ignored.
    Draw(9, "frame.bmp", 0, false, true, false);
    EXPECT_TRUE(InkBox(image, QRect(0, 0, Width, Height), IsNavyInk).isEmpty());
    EXPECT_FALSE(InkBox(image, QRect(0, 0, Width, Height), IsMaroonInk).isEmpty());
}

TEST_F(ListDrawTest, BothHiddenLeavesPlainTiles) {
    Draw(0, "frame.bmp", 0, false, false, false);
    Draw(1, "frame.bmp", Height, true, false, false);
    const QRect all(0, 0, Width, 2 * Height);
    EXPECT_TRUE(InkBox(image, all, IsNavyInk).isEmpty());
    EXPECT_TRUE(InkBox(image, all, IsMaroonInk).isEmpty());
    EXPECT_TRUE(IsRgb(image, 4, Height / 2, 255, 255, 255)) << "raised where unselected";
    // The middle of the second tile, at (120, 55), is where a centred number or name would stand.
    EXPECT_TRUE(IsRgb(image, Width / 2, Height + Height / 2, 192, 192, 192));
}

// The hold after the number: given by the caller, drawn only when more than 1.
class ListDrawHoldTest : public ListDrawTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ListDrawHoldTest, HoldOfOneOrLessDrawsTheTileAsBefore) {
    canvas.PenWidth = 3; // as any unselected entry leaves it, for both tiles alike
    for (const bool names : {true, false}) {
        for (const bool numbers : {true, false}) {
            Draw(11, "frame.bmp", 0, false, names, numbers);
            DrawHeld(11, "frame.bmp", Height, GetParam(), names, numbers);
            // Compares whole tiles pixel by pixel for the four combinations of names and numbers,
            // so even a changed gap beside the text would show.
            EXPECT_EQ(image.copy(0, 0, Width, Height), image.copy(0, Height, Width, Height))
                << "names " << names << " numbers " << numbers;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, ListDrawHoldTest, ::testing::Values(1, 0, -3));

TEST_F(ListDrawTest, HoldFollowsTheNumberAndTheNameKeepsClearOfBoth) {
    const QString name = QString("/a/very/long/path/to/some/frame/").repeated(4);
    DrawHeld(0, name, 0, 3);
    const QRect navy = InkBox(image, QRect(0, 0, Width, Height), IsNavyInk);
    // Number and hold form one label, "1 x3", in the cell where the number alone would stand.
    const QRect label(6, 6, TextWidth("1 x3"), TextHeight());
    EXPECT_TRUE(label.contains(navy));
    EXPECT_GT(navy.right(), 6 + TextWidth("1 ")) << "the x3 stands after the number";
    const QRect maroon = InkBox(image, QRect(0, 0, Width, Height), IsMaroonInk);
    // The name's start moves right by the width of the whole label plus 8, not just of the number.
    EXPECT_GE(maroon.left(), TextWidth("1 x3") + 8);
    EXPECT_LE(maroon.left(), TextWidth("1 x3") + 8 + 3);
}

TEST_F(ListDrawTest, HoldIsCentredWithTheNumberWhenNamesAreHidden) {
    DrawHeld(9, "frame.bmp", 0, 250, false, true);
    const int n = TextWidth("10 x250");
    const QRect cell(Width / 2 - n / 2, Height / 2 - TextHeight() / 2, n, TextHeight());
    const QRect navy = InkBox(image, QRect(0, 0, Width, Height), IsNavyInk);
    EXPECT_TRUE(cell.contains(navy));
    // Ink wider than "10 x" means that digits of 250 are drawn too, not just the start of the
    // label.
    EXPECT_GT(navy.width(), TextWidth("10 x")) << "all of the hold is drawn";
}

TEST_F(ListDrawTest, HoldStandsAloneWhenNumbersAreHidden) {
    // Index 99 would show "100"; with numbers off only "x4" may appear, at the number's usual
    // place.
    DrawHeld(99, "frame.bmp", 0, 4, true, false);
    const QRect navy = InkBox(image, QRect(0, 0, Width, Height), IsNavyInk);
    ASSERT_FALSE(navy.isEmpty());
    EXPECT_TRUE(QRect(6, 6, TextWidth("x4"), TextHeight()).contains(navy)) << "no number";
    // With names hidden as well, the lone hold moves to the centre of the second tile.
    DrawHeld(99, "frame.bmp", Height, 4, false, false);
    const int n = TextWidth("x4");
    const QRect centred(Width / 2 - n / 2, Height + Height / 2 - TextHeight() / 2, n, TextHeight());
    const QRect alone = InkBox(image, QRect(0, Height, Width, Height), IsNavyInk);
    ASSERT_FALSE(alone.isEmpty());
    EXPECT_TRUE(centred.contains(alone));
}

TEST_F(ListDrawTest, HoldBesideAThumbnail) {
    QPainter painter(&image);
    canvas.Begin(&painter);
    // The image is null and only a size is given, yet the text must still keep clear of the 40
    // pixels.
    const TItemThumbnail thumbnail{QImage(), QSize(40, 24)};
    DrawFrameItem(canvas, 0, "frame.bmp", QRect(0, 0, Width, Height), false, true, true, thumbnail,
                  7);
    canvas.End();
    const QRect navy = InkBox(image, QRect(0, 0, Width, Height), IsNavyInk);
    // The label shifts by the thumbnail's width plus 8, so it starts at 48 + 6 = 54.
    const int left = 8 + 40;
    EXPECT_TRUE(QRect(left + 6, 6, TextWidth("1 x7"), TextHeight()).contains(navy));
    EXPECT_GT(navy.right(), left + 6 + TextWidth("1 "));
}

} // namespace
