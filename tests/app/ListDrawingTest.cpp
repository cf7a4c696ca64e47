// The frame list as the window draws it: entry heights, tiles, numbers, names and the two
// switches redrawing the list.
#include "WindowFixture.h"
#include "display/ListBox.h"
#include "display/PixelProbe.h"

namespace {

class WindowListTest : public WindowTest {
protected:
    // Grabs the viewport rather than the whole list box, so image coordinates and the rectangles
    // from Entry() share one origin and can be used together.
    QImage Shot() {
        QCoreApplication::processEvents(); // the list lays out new entries when idle
        wnd.Listbox1->viewport()->repaint();
        return wnd.Listbox1->viewport()->grab().toImage();
    }
    QRect Entry(int index) const { return wnd.Listbox1->ItemRect(index); }
};

TEST_F(WindowListTest, EntriesAre37HighSilverTilesWithNumberAndName) {
    wnd.Document.PutNames(wnd.Document.Count(), {"/tmp/a.bmp"});
    EXPECT_EQ(wnd.Listbox1->ItemHeight(0), 37);
    const QImage image = Shot();
    const QRect r = Entry(0);
    EXPECT_EQ(r, QRect(0, 0, wnd.Listbox1->viewport()->width(), 37));
    // Row 18 is the middle of a 37-pixel tile. Column 2 is plain silver, while column 4 lies on
    // the edge that is white when raised and silver once selected.
    EXPECT_TRUE(IsRgb(image, 2, 18, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, 4, 18, 255, 255, 255)) << "raised edge, unselected";
    EXPECT_FALSE(InkBox(image, r, IsNavyInk).isEmpty());
    EXPECT_FALSE(InkBox(image, r, IsMaroonInk).isEmpty());
    // The only entry covers rows 0 to 36, so row 60 shows the bare list.
    EXPECT_TRUE(IsRgb(image, 20, 60, 0, 0, 0)) << "black below the last entry";

    wnd.Listbox1->SetSelected(0, true);
    const QImage selected = Shot();
    EXPECT_TRUE(IsRgb(selected, 4, 18, 192, 192, 192)) << "a selected entry is flat";
}

TEST_F(WindowListTest, TheSwitchesRedrawTheListWithoutMeasuringAgain) {
    for (int i = 0; i < 3; ++i) {
        wnd.Document.PutNames(wnd.Document.Count(), {"frame.bmp"});
    }
    const QRect all(0, 0, wnd.Listbox1->viewport()->width(), 3 * 37);
    // Maroon ink belongs to the names and navy to the numbers, so each click must remove one
    // colour and leave the other alone.
    wnd.ShowFileNames->Click();
    QImage image = Shot();
    EXPECT_TRUE(InkBox(image, all, IsMaroonInk).isEmpty());
    EXPECT_FALSE(InkBox(image, all, IsNavyInk).isEmpty());
    wnd.ShowFrameNumbers->Click();
    image = Shot();
    EXPECT_TRUE(InkBox(image, all, IsMaroonInk).isEmpty());
    EXPECT_TRUE(InkBox(image, all, IsNavyInk).isEmpty());
    // Row 37 + 18 = 55 is the middle of the second tile.
    EXPECT_TRUE(IsRgb(image, 4, 37 + 18, 255, 255, 255)) << "plain raised tiles";
    wnd.ShowFileNames->Click();
    wnd.ShowFrameNumbers->Click();
    image = Shot();
    EXPECT_FALSE(InkBox(image, all, IsMaroonInk).isEmpty());
    EXPECT_FALSE(InkBox(image, all, IsNavyInk).isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(wnd.Listbox1->ItemHeight(i), 37);
    }
}

TEST_F(WindowListTest, TenthEntryShowsTen) {
    for (int i = 0; i < 10; ++i) {
        wnd.Document.PutNames(wnd.Document.Count(), {"f.bmp"});
    }
    // Entry 9 starts at 9 * 37 = 333 pixels in an unscrolled list, and the grab holds just the
    // visible part.
    wnd.Listbox1->scrollTo(wnd.Listbox1->model()->index(9, 0));
    const QImage image = Shot();
    const QRect r = Entry(9);
    ASSERT_TRUE(image.rect().contains(r.topLeft()));
    // The tile may still be cut off at the bottom, so the search stays within the image.
    const QRect navy = InkBox(image, r.intersected(image.rect()), IsNavyInk);
    const QFontMetrics metrics(wnd.Listbox1->font());
    // Index 9 is drawn as "10". The number starts 6 pixels in from the tile's corner and may take
    // no more room than those two digits need.
    EXPECT_TRUE(
        QRect(6, r.top() + 6, metrics.horizontalAdvance("10"), metrics.height()).contains(navy));
    EXPECT_GT(navy.width(), metrics.horizontalAdvance("1") / 2) << "two digits";
}

} // namespace
