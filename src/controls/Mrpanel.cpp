/*
 * Draws a panel with its own border, bevels and caption, and lets the mouse move or size it
 * through window-system hit-test codes. The border properties become window parameters, and from
 * these come the frame width, the margins for docked children and the painted frame. A mouse press
 * runs the hit test, which the owner's handler may change; a caption or sizing code starts a drag.
 * The drag keeps its code, start point and start geometry until the left button is released, and
 * the new bounds are worked out from those three. Dropped files reach the owner as a message whose
 * handle is valid during the call.
 */
#include "controls/Mrpanel.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "controls/DropFiles.h"
#include "controls/DroppedUrls.h"

// Fixed colours for the frame and the bevels, independent of the palette; the panel's face uses
// color_ instead, and the caption takes its colour from the palette.
const QColor TMRPanel::FrameLineColor(0, 0, 0);
const QColor TMRPanel::SizingBandColor(192, 192, 192);
const QColor TMRPanel::DialogBandColor(0, 0, 128);
const QColor TMRPanel::BevelHighlight(255, 255, 255);
const QColor TMRPanel::BevelShadow(128, 128, 128);

namespace {
// The kind of border a set of window parameters gives.
enum class TFrameKind { None, Single, Sizing, Dialog };

// The order of the tests decides when several bits are set: the dialog frame wins over the sizing
// frame, and that one over the single line. A panel with both bsSingle and cbsSizeable carries
// WS_BORDER and WS_THICKFRAME and so gets the sizing frame.
TFrameKind FrameKindOf(const TCreateParams& Params) {
    if (Params.ExStyle & WS_EX_DLGMODALFRAME) {
        return TFrameKind::Dialog;
    }
    if (Params.Style & WS_THICKFRAME) {
        return TFrameKind::Sizing;
    }
    if (Params.Style & WS_BORDER) {
        return TFrameKind::Single;
    }
    return TFrameKind::None;
}

int FrameWidthOf(TFrameKind Kind) {
    switch (Kind) {
    case TFrameKind::Single:
        return TMRPanel::SingleFrameWidth;
    case TFrameKind::Sizing:
        return TMRPanel::SizingFrameWidth;
    case TFrameKind::Dialog:
        return TMRPanel::DialogFrameWidth;
    case TFrameKind::None:
        break;
    }
    return 0;
}

// Screen and client positions are ints, the message fields 16 bits wide. A value out of range
// stops at the limit instead of wrapping round: 40000 becomes 32767, not -25536.
int16_t Clamp16(int Value) {
    return static_cast<int16_t>(std::clamp<int>(Value, std::numeric_limits<int16_t>::min(),
                                                std::numeric_limits<int16_t>::max()));
}

// A rectangle as left, top and exclusive right and bottom, as the bevel drawing steps it.
struct TEdges {
    int L, T, R, B;
};

// A ring of Width pixels just inside R, in one colour.
void FillRing(QPainter& P, const QRect& R, int Width, const QColor& C) {
    for (int i = 0; i < Width; ++i) {
        const QRect r = R.adjusted(i, i, -i, -i);
        // A rectangle too small for all the rings ends the loop early. With a 5 by 5 rectangle and
        // Width 4, the rings are 5, 3 and 1 pixels wide, and the fourth would have a width of -1.
        if (r.width() <= 0 || r.height() <= 0) {
            return;
        }
        P.fillRect(QRect(r.left(), r.top(), r.width(), 1), C);
        P.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), C);
        P.fillRect(QRect(r.left(), r.top(), 1, r.height()), C);
        P.fillRect(QRect(r.right(), r.top(), 1, r.height()), C);
    }
}

// Width rings, each with its top and left sides in Top and its bottom and right sides in
// Bottom (the bottom-left and top-right pixels in Bottom); R shrinks by the rings drawn.
void Frame3D(QPainter& P, TEdges& R, const QColor& Top, const QColor& Bottom, int Width) {
    for (; Width > 0; --Width) {
        const int w = R.R - R.L;
        const int h = R.B - R.T;
        if (w <= 0 || h <= 0) {
            return;
        }
        // The light sides stop one pixel short, leaving two corners to Bottom. For edges 0, 0, 10,
        // 6 the left column covers rows 0 to 4 and the top row columns 0 to 8; column 9 and row 5
        // are then drawn at full length, and R becomes 1, 1, 9, 5.
        P.fillRect(QRect(R.L, R.T, 1, h - 1), Top);
        P.fillRect(QRect(R.L, R.T, w - 1, 1), Top);
        P.fillRect(QRect(R.R - 1, R.T, 1, h), Bottom);
        P.fillRect(QRect(R.L, R.B - 1, w, 1), Bottom);
        R = {R.L + 1, R.T + 1, R.R - 1, R.B - 1};
    }
}

// Runs a function when the scope ends, also when an event handler throws.
template <typename F> class TFinally {
public:
    explicit TFinally(F Fn) : fn_(std::move(Fn)) {}
    ~TFinally() { fn_(); }
    // Not copyable, since a copy would run the function a second time.
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F fn_;
};
} // namespace

// WA_OpaquePaintEvent tells Qt not to clear the background, so painting has to fill the whole
// panel. Mouse tracking brings moves with no button down, which the sizing cursors depend on. The
// closing SetCBorderStyle call also works out the frame width and the margins for the first time.
TMRPanel::TMRPanel(QWidget* Parent) : QWidget(Parent), color_(palette().color(QPalette::Button)) {
    resize(185, 41);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetMoveable(false);
    SetCBorderStyle(cbsNone);
}

TMRPanel::~TMRPanel() = default;

// Takes effect at the next hit test; a drag already under way keeps the code it started with.
void TMRPanel::SetMoveable(bool Value) {
    moveable_ = Value;
}

void TMRPanel::SetCBorderStyle(TMyBorderStyle Value) {
    cBorderStyle_ = Value;
    RecreateWnd();
}

TAlign TMRPanel::Align() const {
    return ControlAlign(this);
}

void TMRPanel::SetAlign(TAlign Value) {
    SetControlAlign(this, Value);
}

void TMRPanel::SetAlignment(TAlignment Value) {
    alignment_ = Value;
    update();
}

void TMRPanel::SetBevelInner(TPanelBevel Value) {
    bevelInner_ = Value;
    UpdateMargins();
}

void TMRPanel::SetBevelOuter(TPanelBevel Value) {
    bevelOuter_ = Value;
    UpdateMargins();
}

void TMRPanel::SetBevelWidth(int Value) {
    // At least 1: a bevel is switched off with bvNone, not with a width of 0.
    bevelWidth_ = std::max(1, Value);
    UpdateMargins();
}

void TMRPanel::SetBorderWidth(int Value) {
    borderWidth_ = std::max(0, Value);
    UpdateMargins();
}

void TMRPanel::SetBorderStyle(TBorderStyle Value) {
    borderStyle_ = Value;
    RecreateWnd();
}

void TMRPanel::SetCaption(const QString& Value) {
    caption_ = Value;
    update();
}

void TMRPanel::SetColor(const QColor& Value) {
    color_ = Value;
    update();
}

// Turns the two border properties into style bits. bsSingle and cbsSingle set the same bit, so
// using both still gives one line. For cbsDialog it is the ExStyle bit that FrameKindOf looks at.
TCreateParams TMRPanel::CreateParams() const {
    TCreateParams params;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (borderStyle_ == bsSingle) {
        params.Style |= WS_BORDER;
    }
    switch (cBorderStyle_) {
    case cbsNone:
        break;
    case cbsSingle:
        params.Style |= WS_BORDER;
        break;
    case cbsSizeable:
        params.Style |= WS_THICKFRAME;
        break;
    case cbsDialog:
        params.Style |= DS_MODALFRAME;
        params.ExStyle = WS_EX_DLGMODALFRAME;
        break;
    }
    return params;
}

// The border follows the window parameters, as a new window of the platform would get them.
void TMRPanel::RecreateWnd() {
    // frameWidth_ is a stored copy, while painting and hit testing derive the frame kind afresh
    // from CreateParams. Any change to a border property must therefore come through here, or the
    // width and the drawn frame disagree.
    frameWidth_ = FrameWidthOf(FrameKindOf(CreateParams()));
    UpdateMargins();
}

// The inset is the total thickness of what is painted around the inner area: a frame of 1, a
// border of 2 and two bevels of 1 give 5. The margins are set before the children are realigned,
// so that the realignment runs with the new inset.
void TMRPanel::UpdateMargins() {
    int inset = frameWidth_ + borderWidth_;
    if (bevelOuter_ != bvNone) {
        inset += bevelWidth_;
    }
    if (bevelInner_ != bvNone) {
        inset += bevelWidth_;
    }
    setContentsMargins(inset, inset, inset, inset);
    RealignControls(this);
    update();
}

// The area inside the window border, in widget coordinates. Bevels and the border width count as
// part of it; a panel smaller than its frame gives an empty size, not a negative one.
QRect TMRPanel::ClientRect() const {
    const int fw = frameWidth_;
    return QRect(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
}

// Pos is in widget coordinates. Past the first two tests the point must lie on the frame, which is
// what lets the last line choose between top and bottom without a further check.
int32_t TMRPanel::DefaultHitTest(const QPoint& Pos) const {
    if (!rect().contains(Pos)) {
        return HTNOWHERE;
    }
    if (frameWidth_ == 0 || ClientRect().contains(Pos)) {
        return HTCLIENT;
    }
    if (FrameKindOf(CreateParams()) != TFrameKind::Sizing) {
        return HTBORDER;
    }
    const int fw = frameWidth_;
    const int c = SizingCornerLength;
    const int x = Pos.x();
    const int y = Pos.y();
    const bool left = x < fw;
    const bool right = x >= width() - fw;
    const bool top = y < fw;
    const bool bottom = y >= height() - fw;
    const bool nearLeft = x < c;
    const bool nearRight = x >= width() - c;
    const bool nearTop = y < c;
    const bool nearBottom = y >= height() - c;
    // A corner reaches along both of its sides, further than the frame is thick. With a frame of 4
    // and a corner length of 20, say, the point (2, 10) is on the left side and near the top, so
    // it sizes diagonally. On a panel so small that corners overlap, the first match wins, top
    // left before the others.
    if ((top && nearLeft) || (left && nearTop)) {
        return HTTOPLEFT;
    }
    if ((top && nearRight) || (right && nearTop)) {
        return HTTOPRIGHT;
    }
    if ((bottom && nearLeft) || (left && nearBottom)) {
        return HTBOTTOMLEFT;
    }
    if ((bottom && nearRight) || (right && nearBottom)) {
        return HTBOTTOMRIGHT;
    }
    if (left) {
        return HTLEFT;
    }
    if (right) {
        return HTRIGHT;
    }
    return top ? HTTOP : HTBOTTOM;
}

TWMNCHitTest TMRPanel::WMNCHitTest(TWMNCHitTest M) {
    const QPoint global(M.XPos, M.YPos);
    // Has to come before the conversion below, which overwrites the screen coordinates it needs.
    M.Result = DefaultHitTest(mapFromGlobal(global));
    // The handler of a panel with a parent gets the point relative to the client area: screen x
    // 130 with the client area starting at 104 arrives as 26. A panel without a parent passes the
    // screen coordinates on.
    if (parentWidget() != nullptr) {
        const QPoint origin = mapToGlobal(ClientRect().topLeft());
        M.XPos = Clamp16(M.XPos - origin.x());
        M.YPos = Clamp16(M.YPos - origin.y());
    }
    if (OnNCHitTest) {
        M = OnNCHitTest(this, M);
    }
    // Runs after the handler, so a client answer from the handler makes a moveable panel draggable
    // too. To keep a spot from dragging, the handler must return another code, such as HTNOWHERE;
    // by returning HTCAPTION it can start a move even when moveable_ is off.
    if (moveable_ && M.Result == HTCLIENT) {
        M.Result = HTCAPTION;
    }
    return M;
}

int32_t TMRPanel::HitTest(const QPoint& GlobalPos) {
    TWMNCHitTest m;
    m.XPos = Clamp16(GlobalPos.x());
    m.YPos = Clamp16(GlobalPos.y());
    return WMNCHitTest(m).Result;
}

void TMRPanel::PaintFrame(QPainter& P) const {
    const QRect r = rect();
    switch (FrameKindOf(CreateParams())) {
    case TFrameKind::None:
        break;
    case TFrameKind::Single:
        FillRing(P, r, 1, FrameLineColor);
        break;
    case TFrameKind::Sizing:
        FillRing(P, r, 1, FrameLineColor);
        // The three parts add up to the frame width: one line, a band of the width less 2, and one
        // line.
        FillRing(P, r.adjusted(1, 1, -1, -1), SizingFrameWidth - 2, SizingBandColor);
        FillRing(P,
                 r.adjusted(SizingFrameWidth - 1, SizingFrameWidth - 1, 1 - SizingFrameWidth,
                            1 - SizingFrameWidth),
                 1, FrameLineColor);
        break;
    case TFrameKind::Dialog:
        FillRing(P, r, 1, FrameLineColor);
        FillRing(P, r.adjusted(1, 1, -1, -1), DialogFrameWidth - 2, DialogBandColor);
        FillRing(P,
                 r.adjusted(DialogFrameWidth - 1, DialogFrameWidth - 1, 1 - DialogFrameWidth,
                            1 - DialogFrameWidth),
                 1, FrameLineColor);
        break;
    }
}

// Expects a painter whose origin is the top left of the client area. Each Frame3D call shrinks r,
// so the order of the calls is the order from the outside in: outer bevel, border, inner bevel,
// then the face in what remains.
void TMRPanel::PaintClient(QPainter& P) const {
    TEdges r{0, 0, ClientWidth(), ClientHeight()};
    const auto bevel = [&](TPanelBevel Bevel) {
        const bool lowered = Bevel == bvLowered;
        Frame3D(P, r, lowered ? BevelShadow : BevelHighlight,
                lowered ? BevelHighlight : BevelShadow, bevelWidth_);
    };
    if (bevelOuter_ != bvNone) {
        bevel(bevelOuter_);
    }
    Frame3D(P, r, color_, color_, borderWidth_);
    if (bevelInner_ != bvNone) {
        bevel(bevelInner_);
    }
    if (r.R > r.L && r.B > r.T) {
        P.fillRect(QRect(r.L, r.T, r.R - r.L, r.B - r.T), color_);
    }
    if (caption_.isEmpty()) {
        return;
    }
    P.setFont(font());
    P.setPen(palette().color(QPalette::WindowText));
    const int fontHeight = QFontMetrics(font()).height();
    // Centres the line of text by its font height: between edges 2 and 39 with a height of 15, it
    // starts at (41 - 15) / 2 = 13.
    const int top = (r.B + r.T - fontHeight) / 2;
    const Qt::Alignment horizontal = alignment_ == taLeftJustify    ? Qt::AlignLeft
                                     : alignment_ == taRightJustify ? Qt::AlignRight
                                                                    : Qt::AlignHCenter;
    P.drawText(
        QRect(r.L, top, r.R - r.L, fontHeight),
        static_cast<int>(horizontal | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs),
        caption_);
}

void TMRPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintFrame(p);
    const QRect client = ClientRect();
    // The frame is painted before this, in widget coordinates. From here on, the origin is the
    // client area and the clip keeps the caption and the owner's drawing off the frame.
    p.translate(client.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), client.size()));
    PaintClient(p);
    if (OnPaint) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.setFont(font());
        canvas_ = &p;
        // Declared after the painter, so canvas_ is cleared before the painter it points to is
        // destroyed. The canvas is thus valid only while OnPaint runs.
        const TFinally reset([this] { canvas_ = nullptr; });
        OnPaint(this);
    }
}

void TMRPanel::resizeEvent(QResizeEvent*) {
    // Children first, so that OnResize sees their new bounds.
    RealignControls(this);
    if (OnResize) {
        OnResize(this);
    }
}

void TMRPanel::moveEvent(QMoveEvent* Event) {
    // Qt reports a move with every new geometry; only a new position is a move.
    if (OnMove && Event->pos() != Event->oldPos()) {
        OnMove(this);
    }
}

// False where a visible child covers the point, so that the panel neither starts a drag nor shows
// a sizing cursor there.
bool TMRPanel::OnOwnSurface(const QPoint& Pos) const {
    return rect().contains(Pos) && childAt(Pos) == nullptr;
}

void TMRPanel::ShowCursorFor(int32_t Code) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (Code) {
    case HTLEFT:
    case HTRIGHT:
        shape = Qt::SizeHorCursor;
        break;
    case HTTOP:
    case HTBOTTOM:
        shape = Qt::SizeVerCursor;
        break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        shape = Qt::SizeFDiagCursor;
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        shape = Qt::SizeBDiagCursor;
        break;
    default:
        // For codes without a sizing cursor the panel gives up its own cursor and inherits its
        // parent's again.
        if (testAttribute(Qt::WA_SetCursor)) {
            unsetCursor();
        }
        return;
    }
    if (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != shape) {
        setCursor(shape);
    }
}

QRect TMRPanel::DraggedGeometry(const QPoint& GlobalPos) const {
    // Measured from the press, not from the previous move. A drag that runs past a size limit and
    // comes back therefore meets the edge again at the same mouse position.
    const QPoint d = GlobalPos - dragStart_;
    const QRect g = dragGeometry_;
    if (dragCode_ == HTCAPTION) {
        return g.translated(d);
    }
    // The edges under the mouse follow it; the size stays within the panel's bounds, and
    // never hides the window border.
    const int minW = std::max(minimumWidth(), 2 * frameWidth_);
    const int minH = std::max(minimumHeight(), 2 * frameWidth_);
    // std::clamp needs its lower bound not to exceed the upper one, so a maximum below the minimum
    // is raised to it.
    const int maxW = std::max(minW, maximumWidth());
    const int maxH = std::max(minH, maximumHeight());
    int left = g.left();
    int top = g.top();
    // Exclusive edges, worked out from the width because QRect::right() is one pixel less.
    int right = g.left() + g.width();
    int bottom = g.top() + g.height();
    const bool westward =
        dragCode_ == HTLEFT || dragCode_ == HTTOPLEFT || dragCode_ == HTBOTTOMLEFT;
    const bool eastward =
        dragCode_ == HTRIGHT || dragCode_ == HTTOPRIGHT || dragCode_ == HTBOTTOMRIGHT;
    const bool northward = dragCode_ == HTTOP || dragCode_ == HTTOPLEFT || dragCode_ == HTTOPRIGHT;
    const bool southward =
        dragCode_ == HTBOTTOM || dragCode_ == HTBOTTOMLEFT || dragCode_ == HTBOTTOMRIGHT;
    if (westward) {
        // The opposite edge stays put. For a panel from 100 to 150 with a minimum width of 20,
        // dragging the left side by 40 asks for 140 but stops at 130.
        left = std::clamp(left + d.x(), right - maxW, right - minW);
    }
    if (eastward) {
        right = std::clamp(right + d.x(), left + minW, left + maxW);
    }
    if (northward) {
        top = std::clamp(top + d.y(), bottom - maxH, bottom - minH);
    }
    if (southward) {
        bottom = std::clamp(bottom + d.y(), top + minH, top + maxH);
    }
    return QRect(left, top, right - left, bottom - top);
}

void TMRPanel::mousePressEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    // HTNOWHERE in dragCode_ means that no drag is running; it can serve as that mark because just
    // HTCAPTION and the sizing codes are stored there.
    if (Event->button() == Qt::LeftButton && dragCode_ == HTNOWHERE && OnOwnSurface(pos)) {
        const QPoint global = Event->globalPosition().toPoint();
        const int32_t code = HitTest(global);
        ShowCursorFor(code);
        if (code == HTCAPTION || IsSizingCode(code)) {
            dragCode_ = code;
            dragStart_ = global;
            dragGeometry_ = geometry();
            Event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(Event);
}

void TMRPanel::mouseMoveEvent(QMouseEvent* Event) {
    // During a drag the hit test is left out, so the cursor and the drag code stay as they were at
    // the press.
    if (dragCode_ != HTNOWHERE) {
        if (Event->buttons() & Qt::LeftButton) {
            setGeometry(DraggedGeometry(Event->globalPosition().toPoint()));
        }
        Event->accept();
        return;
    }
    const QPoint pos = Event->position().toPoint();
    if (OnOwnSurface(pos)) {
        ShowCursorFor(HitTest(Event->globalPosition().toPoint()));
    } else {
        ShowCursorFor(HTNOWHERE);
    }
    QWidget::mouseMoveEvent(Event);
}

void TMRPanel::mouseReleaseEvent(QMouseEvent* Event) {
    if (dragCode_ != HTNOWHERE && Event->button() == Qt::LeftButton) {
        // DraggedGeometry reads dragCode_, so it is called before the code is cleared. The code is
        // cleared before setGeometry, so handlers that the new geometry sets off find the drag
        // finished.
        const QRect g = DraggedGeometry(Event->globalPosition().toPoint());
        dragCode_ = HTNOWHERE;
        setGeometry(g);
        Event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(Event);
}

void TMRPanel::leaveEvent(QEvent* Event) {
    // A drag keeps its cursor even when the mouse gets ahead of the panel's edge.
    if (dragCode_ == HTNOWHERE) {
        ShowCursorFor(HTNOWHERE);
    }
    QWidget::leaveEvent(Event);
}

bool TMRPanel::event(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::ChildAdded:
        // Children must not show a sizing cursor the panel set for its own border.
        if (QObject* child = static_cast<QChildEvent*>(Event)->child(); child->isWidgetType()) {
            child->installEventFilter(this);
        }
        break;
    case QEvent::ParentChange:
        DockToParent(this);
        break;
    default:
        break;
    }
    return QWidget::event(Event);
}

bool TMRPanel::eventFilter(QObject* Watched, QEvent* Event) {
    // The filter stays installed on a child that moves to another parent, hence the check of the
    // parent. The event itself still goes on to the child.
    if (Event->type() == QEvent::Enter && dragCode_ == HTNOWHERE && Watched->parent() == this) {
        ShowCursorFor(HTNOWHERE);
    }
    return QWidget::eventFilter(Watched, Event);
}

// Qt delivers a drop only after the drag has been accepted. The test is for URLs of any kind, so a
// drop of web links alone still raises OnDroped, with a list of no names.
void TMRPanel::dragEnterEvent(QDragEnterEvent* Event) {
    if (Event->mimeData()->hasUrls()) {
        Event->acceptProposedAction();
        return;
    }
    QWidget::dragEnterEvent(Event);
}

void TMRPanel::dropEvent(QDropEvent* Event) {
    std::vector<std::string> files = DroppedLocalFiles(*Event->mimeData());
    TMessage m;
    m.Msg = WM_DROPFILES;
    m.WParam = DragRegister(std::move(files));
    // The list lives for this message only, whatever the handler does.
    const TFinally release([&m] { DragFinish(m.WParam); });
    if (OnDroped) {
        OnDroped(this, m);
    }
    m.Result = 0;
    Event->acceptProposedAction();
}
