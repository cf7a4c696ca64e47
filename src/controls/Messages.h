// The window-system pieces the custom controls hand to their owners: message numbers, the
// hit-test codes, the two message records of the panel's events, and the plain notify event.
// Events of the controls are std::function members: an empty one is skipped, and the owner
// attaches a handler by assigning it (Panel->OnResize = [this](QObject* S) { ListPanelResize(S);
// }).
#pragma once

#include <cstdint>
#include <functional>

class QObject;

// An event that only tells who raised it.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// Message numbers.
constexpr uint16_t WM_SIZE = 0x0005;
constexpr uint16_t WM_MOVE = 0x0003;
constexpr uint16_t WM_PAINT = 0x000F;
constexpr uint16_t WM_NCHITTEST = 0x0084;
constexpr uint16_t WM_DROPFILES = 0x0233;

// Hit-test codes: which part of a window lies under a point.
constexpr int32_t HTERROR = -2;
constexpr int32_t HTTRANSPARENT = -1;
constexpr int32_t HTNOWHERE = 0;
constexpr int32_t HTCLIENT = 1;
constexpr int32_t HTCAPTION = 2;
constexpr int32_t HTSYSMENU = 3;
constexpr int32_t HTGROWBOX = 4;
constexpr int32_t HTSIZE = HTGROWBOX;
constexpr int32_t HTMENU = 5;
constexpr int32_t HTHSCROLL = 6;
constexpr int32_t HTVSCROLL = 7;
constexpr int32_t HTMINBUTTON = 8;
constexpr int32_t HTMAXBUTTON = 9;
constexpr int32_t HTLEFT = 10;
constexpr int32_t HTRIGHT = 11;
constexpr int32_t HTTOP = 12;
constexpr int32_t HTTOPLEFT = 13;
constexpr int32_t HTTOPRIGHT = 14;
constexpr int32_t HTBOTTOM = 15;
constexpr int32_t HTBOTTOMLEFT = 16;
constexpr int32_t HTBOTTOMRIGHT = 17;
constexpr int32_t HTBORDER = 18;

// True for the eight codes of a sizing border.
constexpr bool IsSizingCode(int32_t Code) {
    return Code >= HTLEFT && Code <= HTBOTTOMRIGHT;
}

// The hit-test message: the point (screen coordinates when sent) and the answer in Result.
struct TWMNCHitTest {
    uint16_t Msg = WM_NCHITTEST;
    uint16_t Unused = 0;
    int16_t XPos = 0;
    int16_t YPos = 0;
    int32_t Result = 0;
};
static_assert(sizeof(TWMNCHitTest) == 12);

// The general message record. For WM_DROPFILES, WParam is the handle of the dropped-file list
// (see DropFiles.h).
struct TMessage {
    uint16_t Msg = 0;
    uint16_t WParam = 0;
    int32_t LParam = 0;
    int32_t Result = 0;
};
static_assert(sizeof(TMessage) == 12);

// What the panel's hit-test event returns replaces the message as a whole.
using TWMNCHITTESTEvent = std::function<TWMNCHitTest(QObject* Sender, TWMNCHitTest M)>;
// The drop event's answer is not used.
using TWMNDropFilesEvent = std::function<TMessage(QObject* Sender, TMessage M)>;
