// TMRPanel: a panel with the class library's bevels and caption that can carry one of four
// window borders, can be moved by dragging its surface (Moveable), and hands its size, move,
// paint, hit-test and drop events to the window that holds it.
//
// Coordinates: the panel's client area is the widget minus the window border (FrameWidth()
// on every side). Client coordinates, the hit-test point given to OnNCHitTest and the canvas
// of OnPaint count from the client area's top-left pixel. Children are placed in widget
// coordinates; docked children (Align) go inside the frame, the bevels and BorderWidth.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "controls/AlignLayout.h"
#include "controls/Messages.h"

class QPainter;

// The window border a TMRPanel carries (one byte, stored values).
enum TMyBorderStyle : uint8_t { cbsNone = 0, cbsSingle = 1, cbsSizeable = 2, cbsDialog = 3 };
enum TPanelBevel : uint8_t { bvNone = 0, bvLowered, bvRaised };
enum TBorderStyle : uint8_t { bsNone = 0, bsSingle };
enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify, taCenter };

// Window style bits that decide the border.
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t DS_MODALFRAME = 0x00000080;
constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;

struct TCreateParams {
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
};

class TMRPanel : public QWidget {
    Q_OBJECT
public:
    // Border widths and colours of the window borders, in pixels.
    static constexpr int SingleFrameWidth = 1;    // one line in FrameLineColor
    static constexpr int SizingFrameWidth = 4;    // line, 2-pixel band in SizingBandColor, line
    static constexpr int DialogFrameWidth = 4;    // line, 2-pixel band in DialogBandColor, line
    static constexpr int SizingCornerLength = 16; // corner zone of a sizing border, along each edge
    static const QColor FrameLineColor;           // black
    static const QColor SizingBandColor;          // silver
    static const QColor DialogBandColor;          // navy: the double frame
    static const QColor BevelHighlight;           // white
    static const QColor BevelShadow;              // grey 128

    explicit TMRPanel(QWidget* Parent = nullptr);
    ~TMRPanel() override;

    // Properties of the panel.
    bool Moveable() const { return moveable_; }
    void SetMoveable(bool Value); // takes effect at the next hit test
    TMyBorderStyle CBorderStyle() const { return cBorderStyle_; }
    void SetCBorderStyle(TMyBorderStyle Value); // rebuilds the border at once
    TAlign Align() const;
    void SetAlign(TAlign Value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel Value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int Value); // at least 1
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int Value); // at least 0
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& Value);
    QColor Color() const { return color_; }
    void SetColor(const QColor& Value);

    // The window parameters the border follows: the panel's own, then the CBorderStyle bits.
    TCreateParams CreateParams() const;
    // Width of the window border on each side (0 for cbsNone and a plain panel).
    int FrameWidth() const { return frameWidth_; }
    // The client area in widget coordinates, and its size.
    QRect ClientRect() const;
    int ClientWidth() const { return ClientRect().width(); }
    int ClientHeight() const { return ClientRect().height(); }

    // The hit test for a point in screen coordinates, as the window system asks it: the default
    // code, the point turned into client coordinates, OnNCHitTest, then Moveable.
    TWMNCHitTest WMNCHitTest(TWMNCHitTest M);
    int32_t HitTest(const QPoint& GlobalPos);
    // The system's own answer for a point in widget coordinates: a border code on a sizing
    // border, HTBORDER on another border, HTCLIENT inside, HTNOWHERE outside.
    int32_t DefaultHitTest(const QPoint& Pos) const;

    // The canvas during OnPaint: origin at the client area's top-left, clipped to it; nullptr
    // outside OnPaint.
    QPainter* Canvas() const { return canvas_; }

    // Events, called with the panel as sender.
    TNotifyEvent OnResize; // after the children have been realigned
    TNotifyEvent OnMove;
    TNotifyEvent OnPaint; // after the panel has painted itself; draw on Canvas()
    TWMNCHITTESTEvent OnNCHitTest;
    TWMNDropFilesEvent OnDroped; // files dropped on the panel, once it accepts drops

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void RecreateWnd();
    void UpdateMargins();
    void PaintFrame(QPainter& P) const;
    void PaintClient(QPainter& P) const;
    void ShowCursorFor(int32_t Code);
    bool OnOwnSurface(const QPoint& Pos) const;
    QRect DraggedGeometry(const QPoint& GlobalPos) const;

    bool moveable_ = false;
    TMyBorderStyle cBorderStyle_ = cbsNone;
    TAlignment alignment_ = taCenter;
    TPanelBevel bevelInner_ = bvNone;
    TPanelBevel bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TBorderStyle borderStyle_ = bsNone;
    QString caption_;
    QColor color_;
    int frameWidth_ = 0;
    QPainter* canvas_ = nullptr;

    // The drag under way: the code it acts on, where it began and the geometry then.
    int32_t dragCode_ = HTNOWHERE;
    QPoint dragStart_;
    QRect dragGeometry_;
};
