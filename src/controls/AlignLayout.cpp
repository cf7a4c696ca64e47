/*
 * Docks child widgets by cutting strips off a shrinking free rectangle. Each widget carries its
 * alignment as a dynamic property, which is read again on every pass, so the layout itself keeps
 * only the items and their order. Arrange computes the places; setGeometry moves the widgets to
 * them, while PlaceFor only reports one. An event filter on the docked widgets starts a new pass
 * when one of them changes, and placing_ keeps the layout's own moves from starting another.
 */
#include "controls/AlignLayout.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {
// Where a widget carries its Align, so that any QWidget can be docked.
const char* const AlignProperty = "fwAlign";

// Top and bottom come first and so get the corners; left and right share the height between them.
// sizeHint walks this table backwards.
constexpr TAlign PlacingOrder[] = {alTop, alBottom, alLeft, alRight, alClient};

// Sets a flag for the life of a scope and puts back what was there.
class TFlagScope {
public:
    // Restoring the old value rather than false keeps the flag set when a nested scope ends inside
    // an outer one.
    explicit TFlagScope(bool& Flag) : flag_(Flag), old_(Flag) { flag_ = true; }
    ~TFlagScope() { flag_ = old_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

// Negative leftovers become 0 before the widget's own limits apply. The minimum can exceed the
// free space: 30 free with a minimum of 50 gives 50.
QSize Bounded(const QWidget* W, int Width, int Height) {
    return QSize(std::max(0, Width), std::max(0, Height))
        .expandedTo(W->minimumSize())
        .boundedTo(W->maximumSize());
}
} // namespace

TAlignLayout::TAlignLayout(QWidget* Parent) : QLayout(Parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TAlignLayout::~TAlignLayout() {
    // takeAt returns null once the list is empty, which ends the loop. Deleting a widget item
    // leaves the widget itself alive.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void TAlignLayout::AddWidget(QWidget* Control, TAlign Align) {
    if (Control == nullptr) {
        return;
    }
    // Set before addChildWidget, because a control that docks itself on the parent change reads
    // this value back and re-enters AddWidget.
    Control->setProperty(AlignProperty, static_cast<int>(Align));
    if (IndexOf(Control) < 0) {
        addChildWidget(Control);
        // Re-parenting may already have docked it (the controls dock themselves on a new parent).
        if (IndexOf(Control) < 0) {
            addItem(new QWidgetItem(Control));
        }
    }
    Realign();
}

void TAlignLayout::Realign() {
    if (QWidget* parent = parentWidget()) {
        setGeometry(parent->contentsRect());
    }
}

// In a 200x100 rectangle at 0,0, a top child 20 high leaves 200x80, a left child 50 wide then
// leaves 150x80, and the client lands at 50,20 with that size.
template <typename F> void TAlignLayout::Arrange(const QRect& Rect, F&& Place) const {
    // Left, top, right and bottom of what is still free; right and bottom exclusive.
    int left = Rect.left();
    int top = Rect.top();
    int right = left + Rect.width();
    int bottom = top + Rect.height();
    for (const TAlign kind : PlacingOrder) {
        for (qsizetype i = 0; i < items_.size(); ++i) {
            QWidget* w = items_[i]->widget();
            // isHidden, not isVisible: the latter is false for all children while the parent is
            // not shown yet.
            if (w == nullptr || w->isHidden() || w->isWindow() || ControlAlign(w) != kind) {
                continue;
            }
            QRect g;
            switch (kind) {
            case alTop:
                g = QRect(QPoint(left, top), Bounded(w, right - left, w->height()));
                top += g.height();
                break;
            case alBottom: {
                // The bounded size is needed first, since the origin depends on it: bottom 100 and
                // height 20 give y 80.
                const QSize s = Bounded(w, right - left, w->height());
                g = QRect(QPoint(left, bottom - s.height()), s);
                bottom -= s.height();
                break;
            }
            case alLeft:
                g = QRect(QPoint(left, top), Bounded(w, w->width(), bottom - top));
                left += g.width();
                break;
            case alRight: {
                const QSize s = Bounded(w, w->width(), bottom - top);
                g = QRect(QPoint(right - s.width(), top), s);
                right -= s.width();
                break;
            }
            case alClient:
                // Nothing is taken off the free area, so several client children lie on top of
                // each other.
                g = QRect(QPoint(left, top), Bounded(w, right - left, bottom - top));
                break;
            case alNone:
                break;
            }
            Place(w, g);
        }
    }
}

// Gives a null rectangle for a control that is not docked, is hidden or has alNone. Rect is used
// whole, without taking off the margins as setGeometry does.
QRect TAlignLayout::PlaceFor(const QWidget* Control, const QRect& Rect) const {
    QRect found;
    Arrange(Rect, [&](QWidget* W, const QRect& G) {
        if (W == Control) {
            found = G;
        }
    });
    return found;
}

void TAlignLayout::setGeometry(const QRect& Rect) {
    QLayout::setGeometry(Rect);
    // Moving a child sends Move and Resize events through eventFilter, which would call Realign
    // from inside this pass.
    const TFlagScope scope(placing_);
    Arrange(Rect.marginsRemoved(contentsMargins()), [](QWidget* W, const QRect& G) {
        if (W->geometry() != G) {
            W->setGeometry(G);
        }
    });
}

bool TAlignLayout::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        if (!placing_ && Watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(Watched);
            // The filter outlives an item's removal, so parent and membership are checked on each
            // event.
            if (w->parentWidget() == parentWidget() && IndexOf(w) >= 0 &&
                ControlAlign(w) != alNone) {
                Realign();
            }
        }
        break;
    default:
        break;
    }
    return QLayout::eventFilter(Watched, Event);
}

// Takes ownership of the item.
void TAlignLayout::addItem(QLayoutItem* Item) {
    items_.append(Item);
    if (QWidget* w = Item->widget()) {
        w->installEventFilter(this);
    }
    invalidate();
}

QLayoutItem* TAlignLayout::itemAt(int Index) const {
    return Index >= 0 && Index < items_.size() ? items_[Index] : nullptr;
}

// Ownership passes to the caller.
QLayoutItem* TAlignLayout::takeAt(int Index) {
    // The event filter stays on the widget (it may be half destroyed here); it checks membership.
    return Index >= 0 && Index < items_.size() ? items_.takeAt(Index) : nullptr;
}

int TAlignLayout::count() const {
    return static_cast<int>(items_.size());
}

// The example in Arrange run backwards: client 150x80, plus left 50 gives 200x80, plus top 20
// gives 200x100.
QSize TAlignLayout::sizeHint() const {
    // What the docked children need at their present sizes, built from the inside out.
    int w = 0;
    int h = 0;
    for (auto kind = std::rbegin(PlacingOrder); kind != std::rend(PlacingOrder); ++kind) {
        for (const QLayoutItem* item : items_) {
            const QWidget* c = item->widget();
            if (c == nullptr || c->isHidden() || c->isWindow() || ControlAlign(c) != *kind) {
                continue;
            }
            if (*kind == alClient) {
                w = std::max(w, c->width());
                h = std::max(h, c->height());
            } else if (*kind == alLeft || *kind == alRight) {
                w += c->width();
                h = std::max(h, c->height());
            } else {
                h += c->height();
                w = std::max(w, c->width());
            }
        }
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

// Lets the parent shrink below what its children need.
QSize TAlignLayout::minimumSize() const {
    return QSize(0, 0);
}

Qt::Orientations TAlignLayout::expandingDirections() const {
    return Qt::Horizontal | Qt::Vertical;
}

int TAlignLayout::IndexOf(const QWidget* Control) const {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i]->widget() == Control) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TAlign ControlAlign(const QWidget* Control) {
    if (Control == nullptr) {
        return alNone;
    }
    bool ok = false;
    const int value = Control->property(AlignProperty).toInt(&ok);
    // An unset property fails the conversion, and a number outside the enum is refused, so both
    // read as alNone.
    return ok && value >= alNone && value <= alClient ? static_cast<TAlign>(value) : alNone;
}

bool DockToParent(QWidget* Control) {
    QWidget* parent = Control == nullptr ? nullptr : Control->parentWidget();
    if (parent == nullptr || Control->isWindow()) {
        return true; // docked when it gets a parent
    }
    auto* layout = qobject_cast<TAlignLayout*>(parent->layout());
    if (layout == nullptr) {
        // The cast also gives null for a layout of another kind, which is left in place.
        if (parent->layout() != nullptr) {
            return false;
        }
        if (ControlAlign(Control) == alNone) {
            return true; // nothing to dock, and no layout forced on the parent
        }
        layout = new TAlignLayout(parent);
    }
    layout->AddWidget(Control, ControlAlign(Control));
    return true;
}

bool SetControlAlign(QWidget* Control, TAlign Align) {
    if (Control == nullptr) {
        return false;
    }
    // The value is kept even when docking fails. Setting alNone leaves a docked widget in the
    // list, so it regains its old turn if aligned again.
    Control->setProperty(AlignProperty, static_cast<int>(Align));
    return DockToParent(Control);
}

void RealignControls(QWidget* Parent) {
    if (Parent == nullptr) {
        return;
    }
    if (auto* layout = qobject_cast<TAlignLayout*>(Parent->layout())) {
        layout->Realign();
    }
}
