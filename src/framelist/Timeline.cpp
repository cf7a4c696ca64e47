/*
 * Draws the frames as cells whose widths follow their holds, under a ruler of seconds and above an
 * optional sound row, and lets the user scroll, zoom, click frames and drag edges to change holds.
 * Positions are 64-bit columns of the whole timeline; offset_ is the column at the widget's left
 * edge and is subtracted before drawing or added to mouse positions. Edits go to the document,
 * which reports back through DocumentChanged, where the layout is brought up to date before
 * anything is repainted. The layout, the sound lane and the scroll bar must agree, so changes in
 * width or zoom lead to UpdateScrollBar.
 */
#include "framelist/Timeline.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>

#include "display/Colors.h"
#include "display/ThumbnailCache.h"
#include "framelist/PeaksReader.h"

namespace {

// Marks closer than this would run their labels together.
constexpr int MarkSpacing = 48;
// Cells narrower than this show no thumbnail and ask for none.
constexpr int ThumbnailMinWidth = 8;
constexpr int PlayBar = 4;
constexpr std::int32_t MaxHold = MaxProjectDuration;

// Under a minute the label is seconds alone: 59 gives "59s", 75 gives "1:15" and 3725 gives
// "1:02:05".
QString MarkLabel(std::int64_t Seconds) {
    if (Seconds < 60) {
        return QStringLiteral("%1s").arg(Seconds);
    }
    const std::int64_t s = Seconds % 60;
    const std::int64_t m = Seconds / 60 % 60;
    const std::int64_t h = Seconds / 3600;
    return h > 0 ? QStringLiteral("%1:%2:%3")
                       .arg(h)
                       .arg(m, 2, 10, QLatin1Char('0'))
                       .arg(s, 2, 10, QLatin1Char('0'))
                 : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

} // namespace

TTimeline::TTimeline(TFrameDocument& Document, QWidget* Parent)
    : QWidget(Parent), document_(Document), scroll_(new QScrollBar(Qt::Horizontal, this)),
      peaksReader_(new TPeaksReader(this)) {
    // Qt then does not clear the background, so paintEvent has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // over an edge.
    setMouseTracking(true);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    // The layout comes first, as the selection is sized by its count and later events are applied
    // on top of it.
    layout_.Reset(document_);
    selected_.assign(static_cast<size_t>(layout_.Count()), 0);
    document_.AddObserver(this);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int Value) {
        // The same maximum as in UpdateScrollBar; both must scale alike for a bar value to lead
        // back to its offset.
        const std::int64_t max = std::max<std::int64_t>(0, ScrollWidth() - width());
        const int top = std::max(scroll_->maximum(), 1);
        // The bar counts in steps of max / top when the timeline is wider than an int.
        SetOffset(max <= INT_MAX
                      ? Value
                      : static_cast<std::int64_t>(static_cast<double>(max) * Value / top));
    });
    connect(peaksReader_, &TPeaksReader::Read, this,
            [this](std::shared_ptr<const TSoundPeaks> Peaks) {
                // Taken before the move, which leaves Peaks null.
                const bool readable = Peaks != nullptr;
                lane_.SetPeaks(std::move(Peaks));
                UpdateScrollBar();
                update(SoundRect());
                emit SoundRead(readable);
            });
    UpdateScrollBar();
}

TTimeline::~TTimeline() {
    // The reader is stopped and the observer removed while the members their calls would use still
    // exist.
    peaksReader_->Stop();
    document_.RemoveObserver(this);
}

QSize TTimeline::sizeHint() const {
    return {400, minimumSizeHint().height()};
}

QSize TTimeline::minimumSizeHint() const {
    return {64, RulerHeight + CellsHeight + SoundRowHeight() + scroll_->sizeHint().height()};
}

QRect TTimeline::CellsRect() const {
    // From the top come the ruler, the cells, the sound row and the scroll bar. The cells take
    // what is left, down to no height at all in a small widget.
    return {0, RulerHeight, width(), std::max(0, scroll_->y() - RulerHeight - SoundRowHeight())};
}

QRect TTimeline::SoundRect() const {
    const int top = std::max(RulerHeight, scroll_->y() - SoundRowHeight());
    return {0, top, width(), std::max(0, scroll_->y() - top)};
}

void TTimeline::SetSound(const TProjectSound& Sound) {
    const TProjectSound before = sound_;
    sound_ = Sound;
    // The same file is read again when it could not be read before: it may be there now.
    const bool failed = lane_.Peaks() == nullptr && !peaksReader_->Busy();
    if (Sound.File != before.File || (Sound.Asked() && failed)) {
        // The old peaks go at once, so the former file's sound is not drawn while the new one is
        // read.
        lane_.SetPeaks(nullptr);
        peaksReader_->Start(Sound.File);
    }
    lane_.Place(Sound.Offset, Sound.Gain);
    UpdateScrollBar();
    if (Sound.Asked() != before.Asked()) {
        updateGeometry(); // the row comes or goes
        update();
    } else if (!(Sound == before)) {
        update(SoundRect());
    }
}

QRect TTimeline::ClippedSpan(std::int64_t From, std::int64_t To, int Top, int Height) const {
    // One pixel of margin each side, so nothing drawn at the cut is seen.
    const std::int64_t left = std::clamp<std::int64_t>(From - offset_, -1, width() + 1);
    const std::int64_t right =
        std::clamp<std::int64_t>(To == TTimelineDirty::End ? To : To - offset_, -1, width() + 1);
    return {static_cast<int>(left), Top, static_cast<int>(right - left), Height};
}

QRect TTimeline::CellRect(int Row) const {
    const QRect cells = CellsRect();
    return ClippedSpan(layout_.Left(Row), layout_.Right(Row), cells.top(), cells.height());
}

bool TTimeline::Selected(int Row) const {
    return Row < static_cast<int>(selected_.size()) && selected_[static_cast<size_t>(Row)] != 0;
}

void TTimeline::SetSelection(const std::vector<int>& Rows) {
    // Marks are built by row, so duplicates do no harm and rows outside the layout are dropped.
    std::vector<char> now(static_cast<size_t>(layout_.Count()), 0);
    for (const int r : Rows) {
        if (r >= 0 && r < layout_.Count()) {
            now[static_cast<size_t>(r)] = 1;
        }
    }
    // Only the visible cells whose mark changed are drawn again.
    const TTimelineRows shown = layout_.Visible(offset_, width());
    for (int r = shown.First; r <= shown.Last; ++r) {
        if (Selected(r) != (now[static_cast<size_t>(r)] != 0)) {
            RepaintRow(r);
        }
    }
    // Replaced only now, since the loop above compares the old marks with the new ones.
    selected_ = std::move(now);
}

void TTimeline::SetPlayingFrame(int Row) {
    if (Row == playing_) {
        return;
    }
    // Both the row that loses the play bar and the one that gains it are redrawn; RepaintRow
    // ignores -1, the value for no row.
    RepaintRow(playing_);
    playing_ = Row;
    RepaintRow(playing_);
}

void TTimeline::SetThumbnails(TThumbnailCache* Cache) {
    if (Cache != thumbnails_) {
        thumbnails_ = Cache;
        update(CellsRect());
    }
}

void TTimeline::RepaintRow(int Row) {
    if (Row >= 0 && Row < layout_.Count()) {
        update(CellRect(Row));
    }
}

void TTimeline::Repaint(const TTimelineDirty& Dirty) {
    if (Dirty.Marks) {
        update(0, 0, width(), RulerHeight);
    }
    if (Dirty.To > Dirty.From) {
        // The marks end where the cells end: a span to the end may move that end.
        const int top = Dirty.To == TTimelineDirty::End ? 0 : RulerHeight;
        const QRect span = ClippedSpan(Dirty.From, Dirty.To, top, scroll_->y() - top);
        if (span.width() > 0) {
            update(span);
        }
    }
}

void TTimeline::DocumentChanged(const TDocumentEvent& Event) {
    const int before = layout_.Count();
    // Applied before all else: the counts, rectangles and scroll width used below come from the
    // layout.
    const TTimelineDirty dirty = layout_.Apply(document_, Event);
    if (layout_.Count() != before || Event.Kind == TDocumentEvent::Reset) {
        // The selection is the window's to tell again; rows that moved are not kept.
        selected_.assign(static_cast<size_t>(layout_.Count()), 0);
        if (playing_ >= layout_.Count()) {
            playing_ = -1;
        }
        // The dragged row is gone, so the drag ends before another mouse move can set a duration
        // on it.
        if (dragRow_ >= layout_.Count()) {
            EndDrag();
        }
    }
    if (!dirty.Empty()) {
        if (dirty.To > dirty.From) {
            UpdateScrollBar();
        }
        Repaint(dirty);
    }
    if (Event.Kind == TDocumentEvent::RateChanged && sound_.Asked()) {
        // The same sound over more or fewer periods.
        UpdateScrollBar();
        update(SoundRect());
    }
}

std::int64_t TTimeline::ScrollWidth() const {
    // A sound that goes on past the frames can be scrolled to, to place frames under it.
    const TLaneSpan sound = lane_.Span(layout_.Zoom(), document_.Rate());
    return std::max(layout_.Width(), sound.To);
}

void TTimeline::UpdateScrollBar() {
    const std::int64_t max = std::max<std::int64_t>(0, ScrollWidth() - width());
    // Otherwise setRange and setValue would call SetOffset through valueChanged, and the coarse
    // steps of a very wide timeline would shift offset_.
    const QSignalBlocker block(scroll_);
    if (max <= INT_MAX) {
        scroll_->setRange(0, static_cast<int>(max));
        scroll_->setPageStep(std::max(1, width()));
        scroll_->setValue(static_cast<int>(std::min(offset_, max)));
    } else {
        const int top = INT_MAX / 2;
        scroll_->setRange(0, top);
        // In floating point: offset times top would overflow 64 bits.
        const double scale = static_cast<double>(top) / static_cast<double>(max);
        scroll_->setPageStep(std::max(1, static_cast<int>(width() * scale)));
        scroll_->setValue(static_cast<int>(static_cast<double>(std::min(offset_, max)) * scale));
    }
    // The timeline became shorter than the place shown. SetOffset calls back here once, and then
    // offset_ equals max, so the recursion ends.
    if (offset_ > max) {
        SetOffset(max);
    }
}

void TTimeline::SetOffset(std::int64_t Offset) {
    Offset =
        std::clamp<std::int64_t>(Offset, 0, std::max<std::int64_t>(0, ScrollWidth() - width()));
    // Doing nothing for an unchanged offset also ends the round trip between this method and
    // UpdateScrollBar.
    if (Offset != offset_) {
        offset_ = Offset;
        UpdateScrollBar();
        update();
    }
}

void TTimeline::SetZoom(int Zoom, int AnchorX) {
    // The period under the anchor stays under it.
    const std::int64_t period = (offset_ + AnchorX) / layout_.Zoom();
    if (layout_.SetZoom(Zoom)) {
        offset_ = std::max<std::int64_t>(0, period * layout_.Zoom() - AnchorX);
        UpdateScrollBar();
        SetOffset(offset_);
        // offset_ was set directly, so SetOffset may see no change and repaint nothing, though
        // every cell has a new width.
        update();
    }
}

void TTimeline::EnsureVisible(int Row) {
    if (Row < 0 || Row >= layout_.Count()) {
        return;
    }
    const std::int64_t left = layout_.Left(Row);
    const std::int64_t right = layout_.Right(Row);
    if (left < offset_) {
        SetOffset(left);
    } else if (right > offset_ + width()) {
        // A cell wider than the widget shows its start. At width 400, a cell from 1000 to 1100
        // scrolls to 700, but one from 1000 to 1600 stops at 1000.
        SetOffset(std::min(left, right - width()));
    }
}

void TTimeline::resizeEvent(QResizeEvent*) {
    const int h = scroll_->sizeHint().height();
    // The bar is placed first because CellsRect and SoundRect measure from its top.
    scroll_->setGeometry(0, height() - h, width(), h);
    UpdateScrollBar();
}

void TTimeline::paintEvent(QPaintEvent* Event) {
    QPainter painter(this);
    const QRect area = Event->rect();
    painter.fillRect(area, ColorToQColor(clBlack));
    PaintRuler(painter, area);
    PaintSound(painter, area);

    const QRect cells = CellsRect();
    // Only the rows under the area to repaint are asked for, so a change to one cell does not
    // paint all the visible ones.
    const TTimelineRows rows = layout_.Visible(offset_ + area.left(), area.width());
    if (rows.Empty() || !area.intersects(cells)) {
        return;
    }
    // One descent of the tree, then the running sum: a paint costs what it shows.
    std::int64_t x = layout_.Left(rows.First);
    for (int r = rows.First; r <= rows.Last; ++r) {
        const std::int64_t right = x + std::int64_t{layout_.Hold(r)} * layout_.Zoom();
        PaintCell(painter, r, ClippedSpan(x, right, cells.top(), cells.height()));
        x = right;
    }
}

void TTimeline::PaintRuler(QPainter& Painter, const QRect& Area) {
    if (Area.top() >= RulerHeight) {
        return;
    }
    // Labels start at their mark, so marks a label's width before the area count too.
    const int reach = Painter.fontMetrics().horizontalAdvance(QStringLiteral("00:00:00"));
    const std::int64_t from = offset_ + Area.left() - reach;
    const std::vector<TSecondMark> marks =
        layout_.SecondMarks(document_.Rate(), from, Area.width() + reach, MarkSpacing);
    Painter.setPen(ColorToQColor(clSilver));
    for (const TSecondMark& m : marks) {
        const int x = static_cast<int>(m.X - offset_);
        Painter.drawLine(x, RulerHeight / 2, x, RulerHeight - 1);
        Painter.drawText(x + 2, RulerHeight - 4, MarkLabel(m.Seconds));
    }
}

void TTimeline::PaintSound(QPainter& Painter, const QRect& Area) {
    const QRect row = SoundRect();
    const QRect shown = row.intersected(Area);
    if (shown.isEmpty() || lane_.Peaks() == nullptr) {
        return;
    }
    const int zoom = layout_.Zoom();
    const std::int32_t rate = document_.Rate();
    // Only the columns the sound covers are drawn: silence is a line, no sound is nothing.
    const TLaneSpan span = lane_.Span(zoom, rate);
    const std::int64_t from = std::max(offset_ + shown.left(), span.From);
    // QRect's right() is the last column inside, so one is added to match To, which is the column
    // after the last.
    const std::int64_t to = std::min(offset_ + shown.right() + 1, span.To);
    if (from >= to) {
        return;
    }
    const std::vector<TPeak> peaks = lane_.Columns(from, static_cast<int>(to - from), zoom, rate);
    const int middle = row.top() + row.height() / 2;
    // One pixel is left free above and below. In a row 40 high, half is 19, so a peak of 0.5
    // reaches 10 pixels above the middle; y grows downwards, hence the subtraction.
    const double half = (row.height() - 2) / 2.0;
    std::vector<QLine> lines(peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
        const int x = static_cast<int>(from - offset_) + static_cast<int>(i);
        lines[i] = QLine(x, middle - static_cast<int>(std::lround(peaks[i].Max * half)), x,
                         middle - static_cast<int>(std::lround(peaks[i].Min * half)));
    }
    // A sound switched off is kept but left out of the movie: drawn as a shadow.
    Painter.setPen(ColorToQColor(sound_.On ? clAqua : clGray));
    Painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void TTimeline::PaintCell(QPainter& Painter, int Row, const QRect& Cell) {
    // Taken from the hold, since Cell may be cut at the widget's sides and would make a long cell
    // look narrow.
    const std::int64_t width = std::int64_t{layout_.Hold(Row)} * layout_.Zoom();
    const bool selected = Selected(Row);
    // Narrow cells have no room for an edge line: alternate shades tell them apart.
    const bool edged = width >= 3;
    QColor fill = ColorToQColor(selected ? clNavy : clSilver);
    if (!edged && Row % 2 == 1) {
        fill = selected ? fill.lighter(150) : ColorToQColor(clGray);
    }
    Painter.fillRect(Cell, fill);
    // The cell's own right edge, unless it lies past the widget's.
    QRect inner = Cell;
    if (edged && layout_.Right(Row) - offset_ <= this->width()) {
        Painter.fillRect(Cell.right(), Cell.top(), 1, Cell.height(), ColorToQColor(clBlack));
        inner.setRight(Cell.right() - 1);
    }
    if (Row == playing_) {
        Painter.fillRect(inner.left(), inner.top(), inner.width(), PlayBar, ColorToQColor(clLime));
    }
    // Leaves room for the play bar even when the row is not playing, so the picture does not jump
    // when playback reaches it.
    const QRect box = inner.adjusted(2, PlayBar + 1, -2, -3);
    if (box.width() <= 0 || box.height() <= 0) {
        return;
    }
    if (thumbnails_ != nullptr && width >= ThumbnailMinWidth && Row < document_.Count()) {
        const std::shared_ptr<const TSurface> made =
            thumbnails_->Find(document_.Name(Row)); // queued when not made yet
        if (made == nullptr || made->Empty()) {
            // Until there is a picture, a grey 4:3 block stands in for it, no wider than the box.
            Painter.fillRect(QRect(box.topLeft(), QSize(std::min(box.width(), box.height() * 4 / 3),
                                                        box.height())),
                             ColorToQColor(clGray));
            return;
        }
        // QImage uses these pixels without copying them, so made has to stay alive until the
        // drawing is done.
        const QImage image(reinterpret_cast<const uchar*>(made->Bits()), made->Width(),
                           made->Height(), made->Stride(), QImage::Format_RGB32);
        // Fitted to the cell's height, aspect kept, cut at its right.
        const QSize fitted(std::max(1, made->Width() * box.height() / made->Height()),
                           box.height());
        // Restoring afterwards removes the clip, which would otherwise cut off the cells painted
        // next.
        Painter.save();
        Painter.setClipRect(box, Qt::IntersectClip);
        Painter.drawImage(QRect(box.topLeft(), fitted), image);
        Painter.restore();
        return;
    }
    const QString number = QString::number(Row + 1);
    if (Painter.fontMetrics().horizontalAdvance(number) <= box.width()) {
        Painter.setPen(ColorToQColor(selected ? clWhite : clNavy));
        Painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, number);
    }
}

void TTimeline::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) {
        return;
    }
    const std::int64_t x = offset_ + static_cast<std::int64_t>(Event->position().x());
    // Edges are tried before frames, so a press within EdgeSlop of an edge starts a drag and is
    // not reported as a click.
    const int edge = layout_.EdgeAt(x, EdgeSlop);
    if (edge >= 0 && edge < document_.Durations().Count()) {
        dragRow_ = edge;
        // The hold and position at the press stay fixed during the drag. Each move is measured
        // from them, so rounding does not add up.
        dragHold_ = layout_.Hold(edge);
        dragX_ = x;
        // Whatever was typed into the duration before is a step of its own.
        document_.EndMerge();
        return;
    }
    const int row = layout_.FrameAt(x);
    if (row >= 0 && Event->position().y() >= RulerHeight) {
        emit FrameClicked(row, Event->modifiers());
    }
}

void TTimeline::mouseMoveEvent(QMouseEvent* Event) {
    const std::int64_t x = offset_ + static_cast<std::int64_t>(Event->position().x());
    if (dragRow_ < 0) {
        setCursor(layout_.EdgeAt(x, EdgeSlop) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    // Whole periods, rounded to the nearest.
    const std::int64_t zoom = layout_.Zoom();
    const std::int64_t moved = x - dragX_;
    // Half a period is added away from zero because the division cuts towards zero. At zoom 8,
    // moving 3 pixels gives 0, 4 gives 1 and -4 gives -1.
    const std::int64_t periods = (moved >= 0 ? moved + zoom / 2 : moved - zoom / 2) / zoom;
    const auto hold = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(dragHold_ + periods, 1, std::max(MaxHold, dragHold_)));
    // Settings of one row in a row are one step of the history.
    document_.SetDuration(dragRow_, hold);
}

void TTimeline::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        EndDrag();
    }
}

// Reached from the button's release and from DocumentChanged; the check makes a second call do
// nothing. Ending the merge makes the next change of duration a step of its own.
void TTimeline::EndDrag() {
    if (dragRow_ >= 0) {
        dragRow_ = -1;
        document_.EndMerge();
    }
}

void TTimeline::wheelEvent(QWheelEvent* Event) {
    const QPoint delta = Event->angleDelta();
    // One notch of a usual wheel is 120 units. Sideways movement counts only when there is none up
    // or down.
    const int steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120;
    if (steps == 0) {
        return;
    }
    if (Event->modifiers() & Qt::ControlModifier) {
        // Each step doubles or halves the zoom, at most six at once: two steps up from 8 ask for
        // 32. The period under the pointer stays there.
        const int zoom = steps > 0 ? Zoom() << std::min(steps, 6) : Zoom() >> std::min(-steps, 6);
        SetZoom(zoom, static_cast<int>(Event->position().x()));
    } else {
        // Turning the wheel up goes towards the start, by an eighth of the width per step but at
        // least 16 pixels: 100 in a widget 800 wide.
        SetOffset(offset_ - std::int64_t{steps} * std::max(16, width() / 8));
    }
    Event->accept();
}

void TTimeline::keyPressEvent(QKeyEvent* Event) {
    switch (Event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with this key, so zooming in works without Shift.
    case Qt::Key_Equal:
        SetZoom(Zoom() * 2, width() / 2);
        break;
    case Qt::Key_Minus:
        SetZoom(Zoom() / 2, width() / 2);
        break;
    default:
        // Keys not used here go to the base class, which lets the parent widget have them.
        QWidget::keyPressEvent(Event);
    }
}
