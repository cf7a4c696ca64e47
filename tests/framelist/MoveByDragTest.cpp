// Moving entries by dragging them inside the list: names and their durations move together,
// the move is one step to undo, and files dragged from elsewhere still reach the window.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "FrameListFixture.h"
#include "display/ListBox.h"

namespace {

struct MoveCase {
    const char* name;
    TInts rows;
    // Counted in the list as it was before the move: taking row 1 to before row 4 puts B after D,
    // which ends up at row 3. The number of entries, 5, means the end.
    int before;
    TNames names;
    TInts durations;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// FrameListTest is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MoveByDragTest : public FrameListTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveByDragTest, NamesTakeTheirDurationsAlong) {
    const MoveCase& c = GetParam();
    // A leftover duration past the last name stays where it is.
    SetUpList({"A", "B", "C", "D", "E"}, {10, 20, 30, 40, 50, 99}, c.rows);
    // Calls the handler directly, with the selected rows as the moved ones, so no mouse events are
    // needed.
    wnd.Listbox1->OnMoveItems(wnd.Listbox1, std::vector<int>(c.rows.begin(), c.rows.end()),
                              c.before);
    EXPECT_EQ(Names(), c.names);
    TInts durations = c.durations;
    durations.push_back(99);
    EXPECT_EQ(Durations(), durations);
    // OntoItself changes nothing and so has no move to undo. For the others a single Undo must
    // restore names and durations together.
    if (c.names != TNames{"A", "B", "C", "D", "E"}) {
        EXPECT_EQ(wnd.Undo1->Caption(), "Undo Move");
        Run(&TAVIListWnd::Undo1);
        EXPECT_EQ(Names(), (TNames{"A", "B", "C", "D", "E"}));
        EXPECT_EQ(Durations(), (TInts{10, 20, 30, 40, 50, 99}));
    }
}

// In TwoApartTogether, A and D leave rows 0 and 3 and meet between B and C, keeping their own
// order.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveByDragTest,
    ::testing::Values(
        MoveCase{"OneDown", {1}, 4, {"A", "C", "D", "B", "E"}, {10, 30, 40, 20, 50}},
        MoveCase{"OneToTheTop", {3}, 0, {"D", "A", "B", "C", "E"}, {40, 10, 20, 30, 50}},
        MoveCase{"ToTheEnd", {0}, 5, {"B", "C", "D", "E", "A"}, {20, 30, 40, 50, 10}},
        MoveCase{"TwoApartTogether", {0, 3}, 2, {"B", "A", "D", "C", "E"}, {20, 10, 40, 30, 50}},
        MoveCase{"OntoItself", {2}, 2, {"A", "B", "C", "D", "E"}, {10, 20, 30, 40, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameListTest, MovedItemsStaySelected) {
    SetUpList({"A", "B", "C"}, {1, 2, 3}, {2});
    // C goes from row 2 to row 0, and the selection and the current item must follow it.
    wnd.Listbox1->OnMoveItems(wnd.Listbox1, {2}, 0);
    EXPECT_EQ(SelectedRows(), TInts{0});
    EXPECT_EQ(wnd.Listbox1->ItemIndex(), 0);
}

TEST_F(FrameListTest, DropRowIsBeforeOrAfterTheItemUnderThePoint) {
    SetUpList({"A", "B", "C"}, {1, 1, 1});
    const QRect b = wnd.Listbox1->ItemRect(1);
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(wnd.Listbox1->DropRow(QPoint(5, b.top() + 1)), 1);
    EXPECT_EQ(wnd.Listbox1->DropRow(QPoint(5, b.bottom() - 1)), 2);
    // Below the last item the answer is the item count, 3, which means the end.
    EXPECT_EQ(wnd.Listbox1->DropRow(QPoint(5, wnd.Listbox1->viewport()->height() - 1)), 3);
}

TEST_F(FrameListTest, FilesDraggedOntoTheListStillReachTheWindow) {
    const std::string bmp = MakeBitmap("a.bmp");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(bmp))});
    // Qt delivers drag events to the viewport under the pointer, not to the scroll area around it.
    // The enter event must be accepted before a drop makes sense, and mime must outlive both
    // events, which only point to it.
    QWidget* target = wnd.Listbox1->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(Names(), TNames{bmp});
}

} // namespace
