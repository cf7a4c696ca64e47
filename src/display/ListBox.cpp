/*
 * Shows a Qt list whose rows have their own heights and are drawn by handlers the owner sets.
 * heights_ runs parallel to the model's rows: SetItems fills it and follows insertions, removals
 * and resets, and the delegate passes the heights to the view through ItemHeight. Painting goes
 * from the delegate to PaintItem, which prepares canvas_ and calls OnDrawItem. Dragging only
 * reorders: a drop hands the selected rows and the target to OnMoveItems, which is left to change
 * the model. Mouse presses and keys are reported through Click once the view has handled them.
 */
#include "display/ListBox.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "common/Exceptions.h"

namespace {

// Passes the view's questions about an item back to the list. The list is its parent and so
// deletes it, as setItemDelegate takes no ownership.
class TListBoxDelegate : public QAbstractItemDelegate {
public:
    explicit TListBoxDelegate(TListBox* List) : QAbstractItemDelegate(List), list_(List) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        list_->PaintItem(Painter, Option.rect, Index.row(),
                         Option.state.testFlag(QStyle::State_Selected),
                         Option.state.testFlag(QStyle::State_HasFocus));
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& Index) const override {
        // Width 1: the view stretches every item over its whole width.
        return {1, list_->ItemHeight(Index.row())};
    }

    // An entry shows its own hint when the list gives one; otherwise the list's hint shows.
    bool helpEvent(QHelpEvent* Event, QAbstractItemView* View, const QStyleOptionViewItem&,
                   const QModelIndex& Index) override {
        if (Event->type() != QEvent::ToolTip || !list_->OnItemHint || !Index.isValid()) {
            return false;
        }
        const QString hint = list_->OnItemHint(Index.row());
        if (hint.isEmpty()) {
            return false;
        }
        // The item's rectangle is given so that the hint disappears when the mouse leaves that
        // item.
        QToolTip::showText(Event->globalPos(), hint, View, View->visualRect(Index));
        return true;
    }

private:
    TListBox* list_;
};

} // namespace

TListBox::TListBox(QWidget* Parent) : QListView(Parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Must stay false: with uniform sizes the view would apply one item's height to every row.
    setUniformItemSizes(false);
    setSpacing(0);
    setItemDelegate(new TListBoxDelegate(this));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
}

void TListBox::SetItems(QAbstractItemModel* Items) {
    // Connected before the view's own handlers, so the heights are there when it lays out.
    connect(Items, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int First, int Last) {
                // Measured under the indices the new rows will have, before the model holds them,
                // so OnMeasureItem must not look them up in the model. For rows 2 to 4, three
                // heights go in before index 2 and the old height 2 moves to 5.
                std::vector<int> heights;
                heights.reserve(static_cast<size_t>(Last - First + 1));
                for (int i = First; i <= Last; ++i) {
                    heights.push_back(Measure(i));
                }
                heights_.insert(heights_.begin() + First, heights.begin(), heights.end());
            });
    connect(Items, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int First, int Last) {
                // Last is inclusive while erase wants the end past it: removing rows 2 to 4 erases
                // the range from 2 up to, but not including, 5.
                heights_.erase(heights_.begin() + First, heights_.begin() + Last + 1);
            });
    connect(Items, &QAbstractItemModel::modelAboutToBeReset, this, [this] { heights_.clear(); });
    connect(Items, &QAbstractItemModel::modelReset, this, [this, Items] {
        // A reset gives no row signals, so the heights are built anew from the rows now in the
        // model.
        heights_.clear();
        for (int i = 0; i < Items->rowCount(); ++i) {
            heights_.push_back(Measure(i));
        }
    });
    setModel(Items);
    heights_.clear();
    // Rows already in the model raise no insertion signal and have to be measured here.
    for (int i = 0; i < Items->rowCount(); ++i) {
        heights_.push_back(Measure(i));
    }
    // Connected after setModel, because that call gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& Current) { emit currentRowChanged(Current.row()); });
}

int TListBox::Measure(int Index) {
    // The default stands when there is no handler or the handler leaves the height alone.
    int height = DesignItemHeight;
    if (OnMeasureItem) {
        OnMeasureItem(this, Index, height);
    }
    return height;
}

int TListBox::Count() const {
    return model() != nullptr ? model()->rowCount() : 0;
}

std::string TListBox::Item(int Index) const {
    CheckIndex(Index);
    return model()->index(Index, 0).data(ListTextRole).toByteArray().toStdString();
}

// Without a model Count is 0 and every index throws, so code after this check can use model()
// without testing it.
void TListBox::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) {
        throw EListError();
    }
}

bool TListBox::Selected(int Index) const {
    CheckIndex(Index);
    return selectionModel()->isSelected(model()->index(Index, 0));
}

void TListBox::SetSelected(int Index, bool Value) {
    CheckIndex(Index);
    // Changes this row alone; the other selected rows and the current item stay as they are.
    selectionModel()->select(model()->index(Index, 0),
                             Value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int TListBox::SelCount() const {
    return static_cast<int>(selectionModel()->selectedIndexes().size());
}

void TListBox::SetItemIndex(int Index) {
    if (Index < 0 || Index >= Count()) {
        // An index out of range, such as -1, means no item. NoUpdate drops only the current item,
        // so the selection is cleared separately.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        clearSelection();
        return;
    }
    setCurrentRow(Index, QItemSelectionModel::ClearAndSelect);
}

void TListBox::setCurrentRow(int Row, QItemSelectionModel::SelectionFlags Command) {
    selectionModel()->setCurrentIndex(model()->index(Row, 0), Command);
}

int TListBox::ItemHeight(int Index) const {
    CheckIndex(Index);
    // The default covers moments when the model has rows that are not measured yet, as between
    // setModel and the loop after it in SetItems.
    return Index < static_cast<int>(heights_.size()) ? heights_[static_cast<size_t>(Index)]
                                                     : DesignItemHeight;
}

QRect TListBox::ItemRect(int Index) const {
    CheckIndex(Index);
    return visualRect(model()->index(Index, 0));
}

void TListBox::Invalidate() {
    viewport()->update();
}

// To be called when something OnMeasureItem depends on has changed; the scheduled layout makes the
// view ask for the item sizes again.
void TListBox::Remeasure() {
    for (size_t i = 0; i < heights_.size(); ++i) {
        heights_[i] = Measure(static_cast<int>(i));
    }
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TListBox::PaintItem(QPainter* Painter, const QRect& Rect, int Index, bool Selected,
                         bool Focused) {
    // Each item starts with the list's font and brush; the pen stays as the last item left it.
    canvas_.Font = font();
    canvas_.BrushColor = palette().color(QPalette::Base);
    canvas_.FontColor = palette().color(QPalette::Text);
    canvas_.Begin(Painter);
    // Saved and restored so that pen, brush or clipping set by a handler does not reach the focus
    // mark or the next item.
    Painter->save();
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, Selected);
    } else {
        // QRect's right() and bottom() name the last pixel inside: an item at 0 that is 100 wide
        // has right() 99, so 1 is added to reach its outer edge.
        canvas_.Rectangle(Rect.left(), Rect.top(), Rect.right() + 1, Rect.bottom() + 1);
        canvas_.TextOut(Rect.left() + 2, Rect.top(), model()->index(Index, 0).data().toString());
    }
    Painter->restore();
    canvas_.End();
    if (Focused) {
        // The usual focus mark: a dotted outline that inverts what lies under it.
        Painter->save();
        QPen dots(Qt::white);
        dots.setWidth(1);
        dots.setDashPattern({1, 1});
        Painter->setPen(dots);
        Painter->setBrush(Qt::NoBrush);
        Painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // One less in width and height, since a 1-pixel outline would otherwise fall a pixel
        // outside the item.
        Painter->drawRect(Rect.adjusted(0, 0, -1, -1));
        Painter->restore();
    }
}

void TListBox::Click() {
    if (OnClick) {
        OnClick(this);
    }
}

void TListBox::mousePressEvent(QMouseEvent* Event) {
    // The view goes first, so OnClick sees the new selection. A press on an item counts even when
    // it changes nothing; one on empty space does not.
    QListView::mousePressEvent(Event);
    if (indexAt(Event->position().toPoint()).isValid()) {
        Click();
    }
}

// Gives the row before which a drop goes. For row 3 at y 40 to 59 the centre is 49, so y 45 gives
// 3 and y 52 gives 4; a point on no item gives Count(), the end of the list.
int TListBox::DropRow(QPoint Pos) const {
    const QModelIndex at = indexAt(Pos);
    if (!at.isValid()) {
        return Count();
    }
    const QRect rect = visualRect(at);
    return Pos.y() < rect.center().y() ? at.row() : at.row() + 1;
}

void TListBox::dragEnterEvent(QDragEnterEvent* Event) {
    if (Event->source() != this || !OnMoveItems) {
        Event->ignore();
        return;
    }
    QListView::dragEnterEvent(Event);
    // Accepted after the base class has run, so that its own verdict on the dragged data does not
    // decide.
    Event->acceptProposedAction();
}

void TListBox::dragMoveEvent(QDragMoveEvent* Event) {
    if (Event->source() != this || !OnMoveItems) {
        Event->ignore();
        return;
    }
    QListView::dragMoveEvent(Event); // the drop indicator
    Event->acceptProposedAction();
}

void TListBox::dropEvent(QDropEvent* Event) {
    if (Event->source() != this || !OnMoveItems) {
        Event->ignore();
        return;
    }
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    // The selection comes in no promised order, while the handler gets the rows ascending.
    std::sort(rows.begin(), rows.end());
    // Counted before anything moves: with rows 1 and 2 dropped before 5, a handler that first
    // takes them out has to insert at 3.
    const int before = DropRow(Event->position().toPoint());
    // Accepted as a copy: the view would otherwise remove the dragged items itself.
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    // The base class's dropEvent is not called, so the view's dragging state is ended here.
    setState(NoState);
    viewport()->update();
    if (!rows.empty()) {
        OnMoveItems(this, rows, before);
    }
}

void TListBox::keyPressEvent(QKeyEvent* Event) {
    const int before = ItemIndex();
    const QItemSelection selectionBefore = selectionModel()->selection();
    QListView::keyPressEvent(Event);
    // Both are compared because a key can change one without the other, as when Ctrl+Space toggles
    // an item. A key that changes neither, such as Up on the first row when it alone is selected,
    // gives no click.
    if (ItemIndex() != before || selectionModel()->selection() != selectionBefore) {
        Click();
    }
}
