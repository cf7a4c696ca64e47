// The owner-drawn list box: its item API, heights measured once, drawing through its events,
// the black background, the focus mark, and which user actions count as a click.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "display/ListBox.h"
#include "display/ListDraw.h"
#include "display/PixelProbe.h"
#include "framelist/FrameListModel.h"

namespace {

// Tests the owner-drawn list box through a fixture that wires a document, a model over it and the
// list showing that model. Tests change items through the document, and the list follows through
// the model. Its measure and draw handlers delegate to FrameItemHeight and DrawFrameItem, while
// the draw and click handlers also record what happened in shared members. Tests then compare
// those records, the list's own answers and pixels grabbed from the viewport. With the 13-pixel
// font an entry is 37 pixels high, and the row arithmetic in the tests rests on that.
class ListBoxTest : public ::testing::Test {
protected:
    ListBoxTest() {
        QFont font;
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(13);
        list.setFont(font);
        list.setFrameShape(QFrame::NoFrame);
        QPalette palette = list.palette();
        palette.setColor(QPalette::Base, Qt::black);
        list.setPalette(palette);
        list.resize(200, 150);
        // Runs when an item is added, not when it is drawn, so a test that swaps the handler
        // affects later items only.
        list.OnMeasureItem = [this](QObject*, int, int& height) {
            height = FrameItemHeight(list.Canvas());
        };
        list.OnDrawItem = [this](QObject* sender, int index, const QRect& rect, bool selected) {
            EXPECT_EQ(sender, &list);
            drawn.push_back({index, rect, selected});
            DrawFrameItem(list.Canvas(), index, QString::fromStdString(list.Item(index)), rect,
                          selected, true, true);
        };
        list.OnClick = [this](QObject*) { ++clicks; };
        // Attached after the handlers are in place, so items added by a test are measured and
        // drawn through them.
        list.SetItems(&model);
    }

    // The list's items are the document's names.
    int Add(const std::string& name) {
        doc.Append({name}, "Add");
        return doc.Count() - 1;
    }
    // An index of -1 means the end. Other values go to the document unchecked, which lets a test
    // provoke the error for a place past the end.
    void Insert(int index, const std::string& name) {
        doc.Insert(index == -1 ? doc.Count() : index, {name}, "Insert");
    }
    void Delete(int index) {
        // Out-of-range indexes are dropped here, before the document sees them, so Delete(17) and
        // Delete(-1) leave the list as it was.
        if (index >= 0 && index < doc.Count()) {
            doc.Remove({index}, "Delete");
        }
    }
    void Clear() { doc.Clear(); }

    struct Drawn {
        int index;
        QRect rect;
        bool selected;
    };

    // Both the repaint and the grab can run the draw handler, so one call may record an entry more
    // than once. Tests therefore check each record or a lower bound, not an exact number of draws.
    QImage Shot() {
        list.show();
        list.viewport()->repaint();
        return list.viewport()->grab().toImage();
    }

    // The order of these three matters: the model refers to the document and the list to the
    // model, and C++ destroys members in reverse, so each goes before what it depends on.
    TFrameDocument doc;
    TFrameListModel model{doc};
    TListBox list;
    std::vector<Drawn> drawn;
    int clicks = 0;
};

TEST_F(ListBoxTest, ItemsKeepTheirExactBytes) {
    // A hex escape ends at the first character that is not a hex digit, here the t and the dot, so
    // each \xE9 is a single byte.
    const std::string odd = "/tmp/\xE9t\xE9.bmp"; // Latin-1, not valid UTF-8
    EXPECT_EQ(Add("b.bmp"), 0);
    EXPECT_EQ(Add(odd), 1);
    Insert(0, "a.bmp");
    Insert(-1, "z.bmp");
    Insert(list.Count(), "end.bmp");
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Item(0), "a.bmp");
    EXPECT_EQ(list.Item(1), "b.bmp");
    EXPECT_EQ(list.Item(2), odd);
    EXPECT_EQ(list.Item(3), "z.bmp");
    EXPECT_EQ(list.Item(4), "end.bmp");
    // Removes b.bmp, so the odd name moves from index 2 to index 1.
    Delete(1);
    Delete(17); // outside: nothing
    Delete(-1);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Item(1), odd);
    Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(ListBoxTest, BadIndexesRaise) {
    Add("a.bmp");
    EXPECT_THROW(list.Item(1), EListError);
    EXPECT_THROW(list.Item(-1), EListError);
    EXPECT_THROW(list.Selected(1), EListError);
    // The list inserts nothing itself; its document refuses a place past the end.
    EXPECT_THROW(Insert(3, "x.bmp"), EListError);
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(ListBoxTest, HoldsAtMostTheCapacityOfTheDurationList) {
    // Without a handler items take the default height, and with updates off the widget does not
    // repaint while thousands of items go in.
    list.OnMeasureItem = nullptr;
    list.setUpdatesEnabled(false);
    for (int i = 0; i < TListBox::MaxItems; ++i) {
        Add("f.bmp");
    }
    EXPECT_EQ(list.Count(), 16368);
    // A full list refuses an item at the end and at the front alike, and its count and first item
    // must be unchanged afterwards.
    EXPECT_THROW(Add("one.bmp"), EOutOfResources);
    EXPECT_THROW(Insert(0, "one.bmp"), EOutOfResources);
    EXPECT_EQ(list.Count(), 16368);
    EXPECT_EQ(list.Item(0), "f.bmp");
}

TEST_F(ListBoxTest, HeightIsMeasuredOnceWhenAnItemIsAdded) {
    int measured = 0;
    list.OnMeasureItem = [&](QObject* sender, int index, int& height) {
        EXPECT_EQ(sender, &list);
        // The handler runs before the new item is counted: for the first Add the index is 0 and
        // Count() is still 0.
        EXPECT_EQ(index, list.Count());
        EXPECT_EQ(height, 13) << "the design height is passed in";
        ++measured;
        height = FrameItemHeight(list.Canvas());
    };
    Add("a.bmp");
    Add("b.bmp");
    EXPECT_EQ(measured, 2);
    EXPECT_EQ(list.ItemHeight(0), 37);
    Shot();
    list.Invalidate();
    // Delivers the repaint that Invalidate may only have queued; without it the check below could
    // pass before anything was drawn again.
    QCoreApplication::processEvents();
    EXPECT_EQ(measured, 2) << "drawing again measures nothing";

    list.OnMeasureItem = nullptr;
    Add("c.bmp");
    EXPECT_EQ(list.ItemHeight(2), 13);
}

TEST_F(ListBoxTest, ItemsSpanTheListAndTheRestIsBlack) {
    Add("a.bmp");
    Add("b.bmp");
    const QImage image = Shot();
    ASSERT_GE(drawn.size(), 2u);
    for (const Drawn& d : drawn) {
        EXPECT_EQ(d.rect.left(), 0);
        EXPECT_EQ(d.rect.width(), list.viewport()->width());
        EXPECT_EQ(d.rect.height(), 37);
        EXPECT_EQ(d.rect.top(), 37 * d.index);
    }
    // Row 18 is the middle of the first entry and 37 + 18 = 55 that of the second. Row 2 * 37 + 10
    // = 84 lies below both.
    EXPECT_TRUE(IsRgb(image, 20, 18, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, 20, 37 + 18, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, 20, 2 * 37 + 10, 0, 0, 0)) << "below the last entry";
    EXPECT_TRUE(IsRgb(image, 20, image.height() - 1, 0, 0, 0));
}

TEST_F(ListBoxTest, EmptyListIsBlack) {
    const QImage image = Shot();
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(IsRgb(image, 10, 10, 0, 0, 0));
    EXPECT_TRUE(IsRgb(image, 100, 100, 0, 0, 0));
}

TEST_F(ListBoxTest, SelectionIsPassedToTheDrawingAndSeveralCanBeSelected) {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        Add(name);
    }
    list.SetSelected(0, true);
    list.SetSelected(2, true);
    EXPECT_EQ(list.SelCount(), 2);
    EXPECT_TRUE(list.Selected(0));
    EXPECT_FALSE(list.Selected(1));
    const QImage image = Shot();
    // Keyed by index, so repeated draws of an entry collapse into its latest selected state.
    std::map<int, bool> selected;
    for (const Drawn& d : drawn) {
        selected[d.index] = d.selected;
    }
    EXPECT_TRUE(selected[0]);
    EXPECT_FALSE(selected[1]);
    EXPECT_TRUE(selected[2]);
    // The raised edge shows on the unselected entry only.
    EXPECT_TRUE(IsRgb(image, 4, 18, 192, 192, 192));
    EXPECT_TRUE(IsRgb(image, 4, 37 + 18, 255, 255, 255));
}

TEST_F(ListBoxTest, FocusedEntryGetsADottedInvertingOutline) {
    Add("a.bmp");
    Add("b.bmp");
    list.show();
    list.activateWindow();
    list.setFocus();
    list.SetItemIndex(1);
    // Keyboard focus takes effect only in an active window, so the shot has to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    const QImage image = Shot();
    // The tile's outline is black; the focus mark turns every other pixel of it white.
    int white = 0;
    int black = 0;
    // Row 37 is the top row of entry 1. Of the 40 pixels looked at, about 20 should be white and
    // 20 black; asking for 15 of each leaves room for the pattern's phase.
    for (int x = 20; x < 60; ++x) {
        if (IsRgb(image, x, 37, 255, 255, 255)) {
            ++white;
        } else if (IsRgb(image, x, 37, 0, 0, 0)) {
            ++black;
        }
    }
    EXPECT_GE(white, 15);
    EXPECT_GE(black, 15);
    // The entry without focus keeps a plain black outline.
    for (int x = 20; x < 60; ++x) {
        EXPECT_TRUE(IsRgb(image, x, 36, 0, 0, 0) || IsRgb(image, x, 36, 192, 192, 192)) << x;
    }
}

TEST_F(ListBoxTest, CurrentItemAndExtendedSelectionByMouse) {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
        Add(name);
    }
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QWidget* port = list.viewport();
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(50, 37 + 18));
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.SelCount(), 1);
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 3 * 37 + 18));
    EXPECT_EQ(list.ItemIndex(), 3);
    EXPECT_TRUE(list.Selected(1));
    EXPECT_TRUE(list.Selected(3));
    EXPECT_EQ(list.SelCount(), 2);
    // The range runs from entry 3, clicked last, up to entry 0, which makes four selected entries.
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 18));
    EXPECT_EQ(list.SelCount(), 4);
    EXPECT_EQ(clicks, 3);
}

TEST_F(ListBoxTest, ClickFiresForUserActionsOnly) {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        Add(name);
    }
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Starts at the top so that Down leads to entry 1 and the first Up back to entry 0.
    list.SetItemIndex(0);
    list.SetSelected(2, true);
    EXPECT_EQ(clicks, 0);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Up); // already at the top: nothing changes
    EXPECT_EQ(clicks, 2);
    // Three entries end at 3 * 37 = 111, so y = 140 is inside the 150-pixel list but on no item.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(50, 140)); // below the items
    EXPECT_EQ(clicks, 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(50, 2 * 37 + 5));
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(list.ItemIndex(), 2);
}

TEST_F(ListBoxTest, SetItemIndexSelectsThatItemAlone) {
    for (const char* name : {"a.bmp", "b.bmp"}) {
        Add(name);
    }
    list.SetSelected(0, true);
    list.SetItemIndex(1);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_FALSE(list.Selected(0));
    EXPECT_TRUE(list.Selected(1));
    // An index of -1 clears the current item and the selection together.
    list.SetItemIndex(-1);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.SelCount(), 0);
}

} // namespace
