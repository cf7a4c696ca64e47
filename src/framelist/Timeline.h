// TTimeline: a strip that shows a frame document's frames as cells as wide as their holds, with
// second marks above them. It observes the document and draws again only what a change moved.
// A click on a cell tells FrameClicked; dragging a cell's right edge sets that frame's duration
// through the document, as one step however long the drag. Ctrl+wheel or + and - zoom, the wheel
// and the scroll bar scroll, over the cells and over a sound that lasts longer than they do.
//
// The selection, the playing frame and the thumbnails belong to whoever shows the document: it
// tells the timeline through SetSelection, SetPlayingFrame and SetThumbnails. A soundtrack set by
// SetSound shows as its waveform in a row under the cells, on the same time scale.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "framelist/FrameDocument.h"
#include "framelist/Project.h"
#include "framelist/SoundLane.h"
#include "framelist/TimelineLayout.h"

class QScrollBar;
class TPeaksReader;
class TThumbnailCache;

class TTimeline : public QWidget, private TDocumentObserver {
    Q_OBJECT

public:
    static constexpr int RulerHeight = 16;
    static constexpr int CellsHeight = 48;
    static constexpr int SoundHeight = 40;
    // How close to a cell's right edge a press starts a drag.
    static constexpr int EdgeSlop = 3;

    // Observes Document, which must outlive the timeline.
    explicit TTimeline(TFrameDocument& Document, QWidget* Parent = nullptr);
    ~TTimeline() override;

    const TTimelineLayout& Layout() const { return layout_; }

    // The rows to mark as selected (any order; rows outside the list are ignored).
    void SetSelection(const std::vector<int>& Rows);
    // The frame being played, marked in the play colour; -1 for none.
    void SetPlayingFrame(int Row);
    int PlayingFrame() const { return playing_; }
    // The cells show their thumbnails from Cache, or their numbers when nullptr. The cache is
    // not owned: set nullptr before it goes. Call ThumbnailsReady (on the GUI thread) when it
    // has made more.
    void SetThumbnails(TThumbnailCache* Cache);
    void ThumbnailsReady() { update(CellsRect()); }

    // Pixels per period, brought into the layout's range; keeps X (in the widget) where it is.
    void SetZoom(int Zoom, int AnchorX = 0);
    int Zoom() const { return layout_.Zoom(); }
    // The timeline x at the widget's left edge.
    std::int64_t Offset() const { return offset_; }
    void SetOffset(std::int64_t Offset);
    // Scrolls the least that brings Row's cell into view.
    void EnsureVisible(int Row);
    // Where Row's cell is in the widget (clipped to a range a QRect holds).
    QRect CellRect(int Row) const;

    // The soundtrack under the cells: a row appears while Sound names a file, and its waveform
    // is drawn once the file is read (on a thread; SoundRead tells when). A sound that cannot be
    // read leaves the row empty, and is tried again when set again. A new file is read anew; a
    // new offset or gain is drawn at once.
    void SetSound(const TProjectSound& Sound);
    const TSoundLane& Lane() const { return lane_; }
    // The sound's row in the widget; empty without a sound.
    QRect SoundRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A press on frame Row's cell (not on its edge).
    void FrameClicked(int Row, Qt::KeyboardModifiers Modifiers);
    // The sound SetSound named was read (Readable) or could not be.
    void SoundRead(bool Readable);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void DocumentChanged(const TDocumentEvent& Event) override;
    void Repaint(const TTimelineDirty& Dirty);
    void RepaintRow(int Row);
    void UpdateScrollBar();
    std::int64_t ScrollWidth() const;
    void EndDrag();
    QRect CellsRect() const;
    QRect ClippedSpan(std::int64_t From, std::int64_t To, int Top, int Height) const;
    void PaintRuler(class QPainter& Painter, const QRect& Area);
    void PaintCell(class QPainter& Painter, int Row, const QRect& Cell);
    void PaintSound(class QPainter& Painter, const QRect& Area);
    int SoundRowHeight() const { return sound_.Asked() ? SoundHeight : 0; }
    bool Selected(int Row) const;

    TFrameDocument& document_;
    TTimelineLayout layout_;
    QScrollBar* scroll_;
    std::int64_t offset_ = 0;
    std::vector<char> selected_;
    int playing_ = -1;
    TThumbnailCache* thumbnails_ = nullptr;
    // The drag of an edge: the row, its hold and the x where it started.
    int dragRow_ = -1;
    std::int32_t dragHold_ = 0;
    std::int64_t dragX_ = 0;
    TProjectSound sound_;
    TSoundLane lane_;
    TPeaksReader* peaksReader_;
};
