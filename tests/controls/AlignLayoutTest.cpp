/*
 * Checks where docked children end up inside a parent widget, and that the layout doing it keeps
 * up with later changes. A table of cases docks a list of children and compares the final
 * rectangles; the DockedFamily tests then resize, move, hide, re-align or delete one child of a
 * shown parent and look at what its siblings do. Expectations mostly follow the change directly,
 * with no event loop in between, so realigning has to happen inside the call that caused it. The
 * remaining tests cover parents with a foreign layout or none, controls aligned before they have a
 * parent, and size limits on children.
 */
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "controls/AlignLayout.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"

namespace {

// One child of a case. Of the start rectangle, docking uses just the size across the docked edge:
// an alTop child starting at {9, 9, 50, 20} keeps the height 20 and becomes {0, 0, 200, 20}.
struct TChild {
    TAlign align;
    QRect start; // geometry before docking
    QRect expected;
    bool hidden = false;
};

struct TDockCase {
    const char* name;
    QSize parent;
    int margin;
    std::vector<TChild> children; // in creation order
};

// Lets a failing case be printed by its name.
std::ostream& operator<<(std::ostream& os, const TDockCase& c) {
    return os << c.name;
}

class DockGeometry : public testing::TestWithParam<TDockCase> {};

// Geometry is compared only after the last child is docked, since a later child can push earlier
// ones aside. The parent is not shown, so docking must place children without waiting for a show.
TEST_P(DockGeometry, PlacesChildrenKindByKindInCreationOrder) {
    const TDockCase& c = GetParam();
    QWidget parent;
    parent.resize(c.parent);
    parent.setContentsMargins(c.margin, c.margin, c.margin, c.margin);
    std::vector<QWidget*> children;
    for (const TChild& child : c.children) {
        auto* w = new QWidget(&parent);
        w->setGeometry(child.start);
        if (child.hidden) {
            // An explicit hide() is what frees the room. The other children are not on screen
            // either, as the parent is not shown, yet they do take room.
            w->hide();
        }
        ASSERT_TRUE(SetControlAlign(w, child.align));
        children.push_back(w);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->geometry(), c.children[i].expected) << "child " << i;
        EXPECT_EQ(ControlAlign(children[i]), c.children[i].align) << "child " << i;
    }
}

// Rectangles are x, y, width, height. InsideMargins: a margin of 2 leaves 196 by 96, the left
// child takes 50, and the client gets 146 at x 52. Overfull: the right child keeps its 100 at x
// 100, overlapping the left child's 150, and the client is left with width 0 at x 150. Two clients
// do not split the rest but lie on top of each other.
INSTANTIATE_TEST_SUITE_P(
    Table, DockGeometry,
    testing::Values(
        TDockCase{"ClientFills", {200, 100}, 0, {{alClient, {5, 5, 10, 10}, {0, 0, 200, 100}}}},
        TDockCase{"TopBottomClient",
                  {200, 100},
                  0,
                  {{alTop, {9, 9, 50, 20}, {0, 0, 200, 20}},
                   {alBottom, {0, 0, 50, 30}, {0, 70, 200, 30}},
                   {alClient, {0, 0, 1, 1}, {0, 20, 200, 50}}}},
        TDockCase{"LeftRightClient",
                  {200, 100},
                  0,
                  {{alLeft, {0, 0, 50, 7}, {0, 0, 50, 100}},
                   {alRight, {0, 0, 40, 7}, {160, 0, 40, 100}},
                   {alClient, {0, 0, 1, 1}, {50, 0, 110, 100}}}},
        // Kinds go top, bottom, left, right, client whatever the creation order.
        TDockCase{"KindsBeforeCreationOrder",
                  {200, 100},
                  0,
                  {{alClient, {0, 0, 1, 1}, {50, 0, 150, 70}},
                   {alLeft, {0, 0, 50, 1}, {0, 0, 50, 70}},
                   {alBottom, {0, 0, 1, 30}, {0, 70, 200, 30}}}},
        TDockCase{"RightBeforeClientLeftBeforeRight",
                  {200, 100},
                  0,
                  {{alRight, {0, 0, 30, 1}, {170, 10, 30, 90}},
                   {alLeft, {0, 0, 20, 1}, {0, 10, 20, 90}},
                   {alTop, {0, 0, 1, 10}, {0, 0, 200, 10}}}},
        TDockCase{
            "TwoTopsStackDown",
            {200, 100},
            0,
            {{alTop, {0, 0, 1, 10}, {0, 0, 200, 10}}, {alTop, {0, 0, 1, 20}, {0, 10, 200, 20}}}},
        TDockCase{"TwoBottomsStackUp",
                  {200, 100},
                  0,
                  {{alBottom, {0, 0, 1, 10}, {0, 90, 200, 10}},
                   {alBottom, {0, 0, 1, 20}, {0, 70, 200, 20}}}},
        TDockCase{"TwoLeftsAndTwoRights",
                  {200, 100},
                  0,
                  {{alLeft, {0, 0, 10, 1}, {0, 0, 10, 100}},
                   {alRight, {0, 0, 15, 1}, {185, 0, 15, 100}},
                   {alLeft, {0, 0, 20, 1}, {10, 0, 20, 100}},
                   {alRight, {0, 0, 25, 1}, {160, 0, 25, 100}}}},
        TDockCase{
            "InsideMargins",
            {200, 100},
            2,
            {{alClient, {0, 0, 1, 1}, {52, 2, 146, 96}}, {alLeft, {0, 0, 50, 1}, {2, 2, 50, 96}}}},
        TDockCase{"HiddenChildTakesNoRoom",
                  {200, 100},
                  0,
                  {{alTop, {0, 0, 1, 20}, {0, 0, 1, 20}, true},
                   {alClient, {0, 0, 1, 1}, {0, 0, 200, 100}}}},
        TDockCase{"NoneStaysPut",
                  {200, 100},
                  0,
                  {{alNone, {5, 6, 7, 8}, {5, 6, 7, 8}}, {alLeft, {0, 0, 30, 1}, {0, 0, 30, 100}}}},
        // More than fits: the last ones get what is left, never a negative size.
        TDockCase{"Overfull",
                  {200, 100},
                  0,
                  {{alLeft, {0, 0, 150, 1}, {0, 0, 150, 100}},
                   {alRight, {0, 0, 100, 1}, {100, 0, 100, 100}},
                   {alClient, {0, 0, 9, 9}, {150, 0, 0, 100}}}},
        TDockCase{"TwoClientsShareTheRest",
                  {200, 100},
                  0,
                  {{alClient, {0, 0, 1, 1}, {0, 0, 200, 78}},
                   {alClient, {0, 0, 1, 1}, {0, 0, 200, 78}},
                   {alBottom, {0, 0, 1, 22}, {0, 78, 200, 22}}}}),
    [](const testing::TestParamInfo<TDockCase>& info) { return info.param.name; });

// A parent that is shown, with a client child, a left child and a bottom child.
class DockedFamily : public testing::Test {
protected:
    // Leaves bottom at (0, 170, 300, 30), left at (0, 0, 80, 170) and client at (80, 0, 220, 170),
    // the base for the numbers in the tests below. The children exist before parent.show(),
    // because Qt does not show a child added to a visible parent by itself.
    void SetUp() override {
        parent.resize(300, 200);
        left = new QWidget(&parent);
        left->resize(80, 10);
        client = new QWidget(&parent);
        bottom = new QWidget(&parent);
        bottom->resize(10, 30);
        SetControlAlign(left, alLeft);
        SetControlAlign(client, alClient);
        SetControlAlign(bottom, alBottom);
        parent.show();
    }

    // Owns the three children and deletes those still alive when the fixture goes.
    QWidget parent;
    QWidget* left = nullptr;
    QWidget* client = nullptr;
    QWidget* bottom = nullptr;
};

// The docked sizes 80 and 30 are kept and the client absorbs the difference: 250 - 30 = 220 high,
// 400 - 80 = 320 wide.
TEST_F(DockedFamily, ParentResizeRealigns) {
    parent.resize(400, 250);
    EXPECT_EQ(bottom->geometry(), QRect(0, 220, 400, 30));
    EXPECT_EQ(left->geometry(), QRect(0, 0, 80, 220));
    EXPECT_EQ(client->geometry(), QRect(80, 0, 320, 220));
}

// A child's own resize becomes its new docked size. With left at 120 the client gets 300 - 120 =
// 180; with bottom at 50 both others shrink to 200 - 50 = 150 high.
TEST_F(DockedFamily, ResizingADockedChildMakesItsSiblingsFollow) {
    left->resize(120, left->height());
    EXPECT_EQ(left->geometry(), QRect(0, 0, 120, 170));
    EXPECT_EQ(client->geometry(), QRect(120, 0, 180, 170));
    bottom->resize(bottom->width(), 50);
    EXPECT_EQ(bottom->geometry(), QRect(0, 150, 300, 50));
    EXPECT_EQ(client->geometry(), QRect(120, 0, 180, 150));
}

// Position is decided by the layout alone, and for a client so is the size.
TEST_F(DockedFamily, MovingADockedChildPutsItBack) {
    left->move(40, 40);
    EXPECT_EQ(left->geometry(), QRect(0, 0, 80, 170));
    client->setGeometry(1, 2, 3, 4);
    EXPECT_EQ(client->geometry(), QRect(80, 0, 220, 170));
}

// Qt's layouts usually react through a posted event; here no events are processed between the call
// and the check, so the realign has to be synchronous.
TEST_F(DockedFamily, HidingAndShowingRealignsAtOnce) {
    left->hide();
    EXPECT_EQ(client->geometry(), QRect(0, 0, 300, 170));
    left->show();
    EXPECT_EQ(client->geometry(), QRect(80, 0, 220, 170));
}

TEST_F(DockedFamily, ChangingAlignRealigns) {
    SetControlAlign(left, alRight);
    EXPECT_EQ(left->geometry(), QRect(220, 0, 80, 170));
    EXPECT_EQ(client->geometry(), QRect(0, 0, 220, 170));
    // Undocked, it stays where it was and the others take its room.
    SetControlAlign(left, alNone);
    EXPECT_EQ(left->geometry(), QRect(220, 0, 80, 170));
    EXPECT_EQ(client->geometry(), QRect(0, 0, 300, 170));
    // Once undocked, its size no longer matters to the client.
    left->resize(10, 10);
    EXPECT_EQ(client->geometry(), QRect(0, 0, 300, 170));
}

TEST_F(DockedFamily, DeletedChildIsForgotten) {
    delete left;
    // Keeps the fixture from holding a dangling pointer.
    left = nullptr;
    QCoreApplication::sendPostedEvents();
    RealignControls(&parent);
    EXPECT_EQ(client->geometry(), QRect(0, 0, 300, 170));
    auto* layout = qobject_cast<TAlignLayout*>(parent.layout());
    ASSERT_NE(layout, nullptr);
    // Client and bottom remain; a stale item for the deleted child would make it three.
    EXPECT_EQ(layout->count(), 2);
}

TEST_F(DockedFamily, PlaceForComputesWithoutMoving) {
    auto* layout = qobject_cast<TAlignLayout*>(parent.layout());
    ASSERT_NE(layout, nullptr);
    // The rectangle passed in stands for the parent's area. Left takes 80 of its 100 width,
    // leaving 20 at x 90, and bottom takes 30 of its height, leaving 70.
    EXPECT_EQ(layout->PlaceFor(client, QRect(10, 10, 100, 100)), QRect(90, 10, 20, 70));
    EXPECT_EQ(client->geometry(), QRect(80, 0, 220, 170));
}

TEST(Dock, AnyWidgetDocks) {
    QWidget window;
    window.resize(474, 300);
    auto* tabs = new QTabBar(&window);
    tabs->addTab("Construct");
    tabs->addTab("AVI Options");
    tabs->resize(10, 22);
    auto* page = new TMRPanel(&window);
    page->SetAlign(alClient);
    // Docked after the page, yet the tabs still get their 22 pixels first: 300 - 22 = 278 is left
    // for the client. A control's SetAlign and the free function work on the same layout.
    ASSERT_TRUE(SetControlAlign(tabs, alBottom));
    window.show();
    EXPECT_EQ(tabs->geometry(), QRect(0, 278, 474, 22));
    EXPECT_EQ(page->geometry(), QRect(0, 0, 474, 278));
}

// A Qt widget holds one layout at a time, so docking must fail rather than replace the one in
// place. The box layout is not given the child, so nothing moves it.
TEST(Dock, ParentWithAnotherLayoutIsRefused) {
    QWidget parent;
    auto* other = new QHBoxLayout(&parent);
    auto* w = new QWidget(&parent);
    w->setGeometry(1, 2, 3, 4);
    EXPECT_FALSE(SetControlAlign(w, alClient));
    EXPECT_EQ(parent.layout(), other);
    EXPECT_EQ(w->geometry(), QRect(1, 2, 3, 4));
}

// Succeeds because there is nothing to undo, and must not create a layout as a side effect.
TEST(Dock, NoneOnAParentWithoutLayoutForcesNoLayout) {
    QWidget parent;
    auto* w = new QWidget(&parent);
    EXPECT_TRUE(SetControlAlign(w, alNone));
    EXPECT_EQ(parent.layout(), nullptr);
}

// With no parent yet, SetAlign can only remember the value; the docking happens inside setParent.
// The release() calls hand ownership to the parent.
TEST(Dock, ControlsDockWhenTheyGetAParent) {
    QWidget parent;
    parent.resize(200, 100);
    auto panel = std::make_unique<TMRPanel>();
    panel->SetAlign(alTop);
    panel->resize(50, 25);
    auto spin = std::make_unique<TASpinEdit>();
    spin->SetAlign(alBottom);
    spin->resize(50, 30);
    EXPECT_EQ(panel->Align(), alTop);
    panel.release()->setParent(&parent);
    spin.release()->setParent(&parent);
    const auto* p = parent.findChild<TMRPanel*>();
    const auto* s = parent.findChild<TASpinEdit*>();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(p->geometry(), QRect(0, 0, 200, 25));
    EXPECT_EQ(s->geometry(), QRect(0, 70, 200, 30));
}

// Re-docking a widget keeps its place in the order: the first alTop stays on top.
TEST(Dock, OrderIsThatOfFirstDocking) {
    QWidget parent;
    parent.resize(100, 100);
    auto* a = new QWidget(&parent);
    a->resize(1, 10);
    auto* b = new QWidget(&parent);
    b->resize(1, 20);
    SetControlAlign(a, alTop);
    SetControlAlign(b, alTop);
    // If this moved the widget to the end of the order, b would sit at y 0 and a at y 20.
    SetControlAlign(a, alTop);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 10));
    EXPECT_EQ(b->geometry(), QRect(0, 10, 100, 20));
}

// A child with bounds of its own keeps them; the free space shrinks by what it took.
TEST(Dock, ChildBoundsAreRespected) {
    QWidget parent;
    parent.resize(200, 100);
    auto* top = new QWidget(&parent);
    top->setMaximumWidth(50);
    top->resize(1, 10);
    auto* client = new QWidget(&parent);
    client->setMinimumHeight(95);
    SetControlAlign(top, alTop);
    SetControlAlign(client, alClient);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 50, 10));
    // Only 100 - 10 = 90 is free, but the minimum of 95 wins and the client runs 5 pixels past the
    // parent's lower edge.
    EXPECT_EQ(client->geometry(), QRect(0, 10, 200, 95));
}

} // namespace
