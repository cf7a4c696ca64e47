// TListBox: an owner-drawn list box showing the texts of a list model, several of which can be
// selected at once. The items belong to the model (SetItems); the list box only shows and
// selects them. Each item's height is asked for once, when it arrives (OnMeasureItem); each item
// is drawn by OnDrawItem on the list's own canvas, which keeps its pen between items; the list
// then adds the dotted focus rectangle around the item that has the keyboard focus.
//
// Events are std::function members called with the list as Sender; an empty one is skipped.
// Indexes are 0-based. Texts are the system's 8-bit strings, the model's ListTextRole bytes.
#pragma once

#include <QListView>
#include <functional>
#include <string>
#include <vector>

#include "display/ListCanvas.h"

// The role under which a model gives an item's text as its exact bytes (a QByteArray).
inline constexpr int ListTextRole = Qt::UserRole + 1;

class TListBox : public QListView {
    Q_OBJECT

public:
    // The most items the list holds.
    static constexpr int MaxItems = 16368;

    explicit TListBox(QWidget* Parent = nullptr);

    // Shows Items (not owned; it must outlive its use here), measuring each of its items.
    void SetItems(QAbstractItemModel* Items);

    int Count() const;
    // The text of item Index; EListError "List index out of bounds" outside 0..Count-1.
    std::string Item(int Index) const;
    // Whether item Index is selected; EListError outside 0..Count-1.
    bool Selected(int Index) const;
    void SetSelected(int Index, bool Value);
    int SelCount() const;
    // The current item (the one with the focus), or -1.
    int ItemIndex() const { return currentIndex().row(); }
    // Makes Index the current item, selecting it alone (-1: no current item, nothing selected).
    void SetItemIndex(int Index);
    // Makes Row the current item, changing the selection as Command says.
    void setCurrentRow(int Row, QItemSelectionModel::SelectionFlags Command);
    // The height an item was given when it was added.
    int ItemHeight(int Index) const;
    // Item Index's rectangle in the list's client coordinates (empty when not laid out).
    QRect ItemRect(int Index) const;
    // Redraws every visible item; heights are not measured again.
    void Invalidate();
    // Asks OnMeasureItem for every item's height again and lays the list out anew.
    void Remeasure();
    TListCanvas& Canvas() { return canvas_; }

    // The height an item gets when no OnMeasureItem is set, and the one passed to it.
    int DesignItemHeight = 13;

    // Where a drop at Pos (in the viewport) puts what it moves: before the item at the returned
    // index, Count() for after the last.
    int DropRow(QPoint Pos) const;

    std::function<void(QObject* Sender)> OnClick;
    // Items dragged within the list and dropped: Rows (ascending) go before the item at Before.
    // The list moves nothing itself; without a handler its items cannot be dragged.
    std::function<void(QObject* Sender, const std::vector<int>& Rows, int Before)> OnMoveItems;
    std::function<void(QObject* Sender, int Index, int& Height)> OnMeasureItem;
    std::function<void(QObject* Sender, int Index, const QRect& Rect, bool Selected)> OnDrawItem;
    // The hint of entry Index when the mouse rests on it; an empty text (or no function) shows
    // the list's own hint instead.
    std::function<QString(int Index)> OnItemHint;

    // Called by the list's delegate for each item it paints.
    void PaintItem(QPainter* Painter, const QRect& Rect, int Index, bool Selected, bool Focused);

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    // Only the list's own items are taken; any other drag (files from a file manager) goes on
    // to the window.
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

signals:
    // The current item changed (-1: none).
    void currentRowChanged(int Row);

private:
    int Measure(int Index);
    void CheckIndex(int Index) const;
    void Click();

    TListCanvas canvas_;
    std::vector<int> heights_; // each item's height, measured when it arrived
};
