/*
 * Builds an owner-drawn list on QListWidget, where each item carries its display text, its exact
 * bytes and its measured height as item data. The view asks the delegate for sizes and painting;
 * the delegate reads the stored height and passes painting to PaintItem, which binds the shared
 * canvas to the painter, calls the draw handler and unbinds it again. Mouse and key events go
 * through the base class first and then report a click. A drop within the list is only reported to
 * OnMoveItems, whose handler has to do the moving.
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

// The exact bytes of an item's text, which a QString might not give back.
constexpr int TextRole = Qt::UserRole + 1;

// Links Qt's view to the list's own events. The list is both its parent, which deletes it, and the
// target of its calls, so list_ stays valid as long as the delegate does.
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
        return {1, Index.data(Qt::SizeHintRole).toSize().height()};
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
        QToolTip::showText(Event->globalPos(), hint, View, View->visualRect(Index));
        return true;
    }

private:
    TListBox* list_;
};

const char* const InsertLineError = "Unable to insert a line";

} // namespace

TListBox::TListBox(QWidget* Parent) : QListWidget(Parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setSpacing(0);
    // A view does not take ownership of its delegate; the parent given in the constructor does
    // that.
    setItemDelegate(new TListBoxDelegate(this));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
}

std::string TListBox::Item(int Index) const {
    CheckIndex(Index);
    return item(Index)->data(TextRole).toByteArray().toStdString();
}

QListWidgetItem* TListBox::MakeItem(const std::string& Text, int Index) {
    // The QString is for display, and bytes that are not valid UTF-8 are replaced in it. The byte
    // array beside it keeps the original, which Item returns.
    auto* newItem = new QListWidgetItem(QString::fromUtf8(Text.data(), Text.size()));
    newItem->setData(TextRole, QByteArray(Text.data(), static_cast<qsizetype>(Text.size())));
    int height = DesignItemHeight;
    if (OnMeasureItem) {
        // The item is not in the list yet: the handler gets the row it is about to take, and
        // Count() does not include it.
        OnMeasureItem(this, Index, height);
    }
    newItem->setData(Qt::SizeHintRole, QSize(1, height));
    return newItem;
}

int TListBox::Add(const std::string& Text) {
    const int index = Count();
    Insert(index, Text);
    return index;
}

void TListBox::Insert(int Index, const std::string& Text) {
    if (Index == -1) {
        Index = Count();
    }
    // Checked before MakeItem, so a refused insert neither creates an item nor calls the measure
    // handler. Add relies on this check too when the list is full.
    if (Count() >= MaxItems || Index < 0 || Index > Count()) {
        throw EOutOfResources(InsertLineError);
    }
    insertItem(Index, MakeItem(Text, Index));
}

void TListBox::Delete(int Index) {
    if (Index >= 0 && Index < Count()) {
        // takeItem hands the item back to the caller, so it has to be deleted here.
        delete takeItem(Index);
    }
}

void TListBox::Clear() {
    QListWidget::clear();
}

void TListBox::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) {
        throw EListError();
    }
}

bool TListBox::Selected(int Index) const {
    CheckIndex(Index);
    return item(Index)->isSelected();
}

void TListBox::SetSelected(int Index, bool Value) {
    CheckIndex(Index);
    item(Index)->setSelected(Value);
}

int TListBox::SelCount() const {
    return static_cast<int>(selectedItems().size());
}

void TListBox::SetItemIndex(int Index) {
    if (Index < 0 || Index >= Count()) {
        // An index out of range is no error here, unlike in SetSelected: it leaves the list
        // without a current item or a selection.
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(Index, QItemSelectionModel::ClearAndSelect);
}

int TListBox::ItemHeight(int Index) const {
    CheckIndex(Index);
    return item(Index)->data(Qt::SizeHintRole).toSize().height();
}

QRect TListBox::ItemRect(int Index) const {
    CheckIndex(Index);
    return visualItemRect(item(Index));
}

void TListBox::Invalidate() {
    viewport()->update();
}

void TListBox::Remeasure() {
    QAbstractItemModel* items = model();
    // Each setData would otherwise make the model signal a change to the view, item by item. As
    // the view hears nothing, the layout and the repaint have to be requested by hand after the
    // loop.
    const bool blocked = items->blockSignals(true);
    for (int i = 0; i < Count(); ++i) {
        int height = DesignItemHeight;
        if (OnMeasureItem) {
            OnMeasureItem(this, i, height);
        }
        item(i)->setData(Qt::SizeHintRole, QSize(1, height));
    }
    items->blockSignals(blocked);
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
    // Undoes what the handler changes on the painter, such as a clip or a font, before the focus
    // mark is drawn. The canvas keeps its own pen values, which this does not restore.
    Painter->save();
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, Selected);
    } else {
        // QRect's right() and bottom() are the last pixels inside, while Rectangle wants exclusive
        // edges: an item 100 wide at 0 has right() 99 and passes 100.
        canvas_.Rectangle(Rect.left(), Rect.top(), Rect.right() + 1, Rect.bottom() + 1);
        canvas_.TextOut(Rect.left() + 2, Rect.top(), item(Index)->text());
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
        // White XORed with the pixel below inverts it, so 0xC0 becomes 0x3F and the dots show on
        // light and dark items alike.
        Painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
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
    // The base class updates the current item and the selection first, so OnClick sees the new
    // state. A press below the last item raises no click.
    QListWidget::mousePressEvent(Event);
    if (indexAt(Event->position().toPoint()).isValid()) {
        Click();
    }
}

int TListBox::DropRow(QPoint Pos) const {
    const QModelIndex at = indexAt(Pos);
    if (!at.isValid()) {
        return Count();
    }
    const QRect rect = visualRect(at);
    // The upper half of an item means before it, the rest after it. For row 2 covering y 40 to 59
    // the centre is 49, so y 48 gives 2 and y 49 gives 3.
    return Pos.y() < rect.center().y() ? at.row() : at.row() + 1;
}

void TListBox::dragEnterEvent(QDragEnterEvent* Event) {
    if (Event->source() != this || !OnMoveItems) {
        Event->ignore();
        return;
    }
    QListWidget::dragEnterEvent(Event);
    // Accepted after the base call, which may have refused the drag by its own rules.
    Event->acceptProposedAction();
}

void TListBox::dragMoveEvent(QDragMoveEvent* Event) {
    if (Event->source() != this || !OnMoveItems) {
        Event->ignore();
        return;
    }
    QListWidget::dragMoveEvent(Event); // the drop indicator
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
    // The selection model promises no row order, while OnMoveItems is given ascending rows.
    std::sort(rows.begin(), rows.end());
    const int before = DropRow(Event->position().toPoint());
    // Accepted as a copy: the view would otherwise remove the dragged items itself.
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    // The base drop handler is not called, so the dragging state that the base drag events set
    // must be ended here.
    setState(NoState);
    viewport()->update();
    if (!rows.empty()) {
        // Called last, once the event and the view's state are settled, since the handler may
        // rebuild the list.
        OnMoveItems(this, rows, before);
    }
}

void TListBox::keyPressEvent(QKeyEvent* Event) {
    const int before = currentRow();
    const QItemSelection selectionBefore = selectionModel()->selection();
    QListWidget::keyPressEvent(Event);
    // Compares both, because a key can change one alone: Ctrl+Space toggles an item without moving
    // the current row. Keys that change neither raise no click.
    if (currentRow() != before || selectionModel()->selection() != selectionBefore) {
        Click();
    }
}
