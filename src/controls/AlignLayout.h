// Docking of child widgets to the edges of their parent, the way the class library's Align
// does it. Inside the parent's contents rectangle (its contentsMargins: for a TMRPanel its
// frame, bevels and BorderWidth), the docked children are placed kind by kind - all alTop,
// then alBottom, alLeft, alRight and last alClient - and within a kind in the order they were
// first docked (the order the window creates them). Each takes its own height (top, bottom) or
// width (left, right) and the whole span of what is left the other way; alClient fills what
// remains. Hidden children are skipped. alNone children are never moved.
//
// The parent realigns when it is resized, when a docked child is shown, hidden, moved or
// resized (so dragging a docked panel's edge makes its siblings follow), and when a child's
// Align changes. Any QWidget can be docked: SetControlAlign(TabSet1, alBottom).
#pragma once

#include <QLayout>
#include <QList>
#include <cstdint>

enum TAlign : uint8_t { alNone = 0, alTop, alBottom, alLeft, alRight, alClient };

class TAlignLayout : public QLayout {
    Q_OBJECT
public:
    // Becomes Parent's layout (Parent must have none), with no margins of its own.
    explicit TAlignLayout(QWidget* Parent);
    ~TAlignLayout() override;

    // Docks Control (made a child of the parent if it is not one) with the given Align.
    void AddWidget(QWidget* Control, TAlign Align);
    // Places every docked child now.
    void Realign();
    // The place Control would get: the geometry table for a rectangle, without moving anyone.
    QRect PlaceFor(const QWidget* Control, const QRect& Rect) const;

    // QLayout
    void addItem(QLayoutItem* Item) override;
    QLayoutItem* itemAt(int Index) const override;
    QLayoutItem* takeAt(int Index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& Rect) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Computes every docked child's place inside Rect; calls Place(widget, rect) for each.
    template <typename F> void Arrange(const QRect& Rect, F&& Place) const;
    int IndexOf(const QWidget* Control) const;

    QList<QLayoutItem*> items_;
    bool placing_ = false;
};

// Sets Control's Align and docks it in its parent, creating the parent's TAlignLayout when the
// parent has no layout yet. A Control without a parent keeps the value and is docked by
// DockToParent once it has one. Returns false if the parent has a layout of another kind.
bool SetControlAlign(QWidget* Control, TAlign Align);
// Control's Align (alNone if it was never set).
TAlign ControlAlign(const QWidget* Control);
// Docks Control in its (new) parent with the Align it carries; the controls call it when
// their parent changes.
bool DockToParent(QWidget* Control);
// Applies the docking of Parent's children again, now ("apply the client alignment again").
void RealignControls(QWidget* Parent);
