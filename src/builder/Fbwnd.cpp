/*
 * Shows a build's progress in a small frameless window and keeps the interface answering while the
 * build runs. The builder calls back into ShowProgress, ShowNote and WaitingForFrames.
 * ShowProgress and WaitingForFrames also run pending events, so a close can arrive in the middle
 * of a build, where it becomes a stop request. The last note is kept in note_, so that
 * ShowProgress can put it back under each new progress text.
 */
#include "builder/Fbwnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "common/Dialogs.h"
#include "controls/AlignLayout.h"
#include "controls/Mrpanel.h"

TBuildWnd* BuildWnd = nullptr;

namespace {
const QColor clGray(0x80, 0x80, 0x80);
const QColor clBlack(0, 0, 0);
const QColor clLime(0, 0xFF, 0);
} // namespace

TBuildWnd::TBuildWnd(QWidget* Owner) : QWidget(Owner, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("BuildWnd");
    setFixedSize(266, 56);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, clGray);
    setPalette(pal);
    setAutoFillBackground(true);

    Panel1 = new TMRPanel(this);
    Panel1->setObjectName("Panel1");
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetBevelWidth(8);
    Panel1->SetBorderWidth(4);
    Panel1->SetColor(clBlack);
    Panel1->SetCaption(QString());
    QFont font(QStringLiteral("Sans Serif")); // "MS Sans Serif": any plain sans-serif face
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    font.setBold(true);
    Panel1->setFont(font);
    QPalette text = Panel1->palette();
    text.setColor(QPalette::WindowText, clLime);
    Panel1->setPalette(text);
    SetControlAlign(Panel1, alClient);

    DLabel = new QLabel(Panel1); // takes the panel's font and colour
    DLabel->setObjectName("DLabel");
    DLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetControlAlign(DLabel, alClient);

    // The screen's own origin is added, so the window also centres on a second monitor. On a 1920
    // x 1080 screen at 0, 0 it goes to 827, 512.
    if (const QScreen* screen = Owner ? Owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    FormCreate(this);
}

TBuildWnd::~TBuildWnd() {
    // Clears the global only when it points here, so destroying this window cannot drop a pointer
    // to another one.
    if (BuildWnd == this) {
        BuildWnd = nullptr;
    }
}

// The AVI library is started by the AVI writer itself, only for an AVI.
void TBuildWnd::FormCreate(QObject*) {}

void TBuildWnd::FormClose(QObject*, TCloseAction& Action) {
    Action = caFree;
}

void TBuildWnd::closeEvent(QCloseEvent* Event) {
    // This can run inside BuildAVI, through processEvents. Freeing the window here would destroy
    // builder_ while its own code is still on the stack.
    if (Building()) {
        RequestStop();
        Event->ignore();
        return;
    }
    TCloseAction action = caHide;
    FormClose(this, action);
    if (action == caNone) {
        Event->ignore();
        return;
    }
    Event->accept();
    if (action == caFree) {
        // Deletion waits for the event loop, so this handler still returns into a live object.
        deleteLater();
    }
}

void TBuildWnd::ShowProgress(const std::string& Text, int, int) {
    const QString text = QString::fromLocal8Bit(Text.c_str());
    DLabel->setText(note_.isEmpty() ? text : text + '\n' + note_);
    // The note now starts below the progress text, so the label may need more height than it did
    // in ShowNote.
    if (!note_.isEmpty()) {
        FitNote();
    }
    QCoreApplication::processEvents();
}

void TBuildWnd::FitNote() {
    // Needs word wrap on, which ShowNote sets first. A label 32 high that needs 50 gives 18: the
    // window grows from 56 to 74 and moves up 9. It never shrinks again.
    const int extra = DLabel->heightForWidth(DLabel->width()) - DLabel->height();
    if (extra <= 0) {
        return;
    }
    // Taller by what the note needs, about the same centre.
    const QPoint place(x(), y() - extra / 2);
    setFixedSize(width(), height() + extra);
    move(place);
}

void TBuildWnd::WaitingForFrames() {
    QCoreApplication::processEvents();
}

void TBuildWnd::ShowNote(const std::string& Text) {
    note_ = QString::fromLocal8Bit(Text.c_str());
    DLabel->setWordWrap(true);
    DLabel->setToolTip(note_); // the whole note where the label cuts it short
    DLabel->setText(note_);
    FitNote();
}

void TBuildWnd::ShowMessage(const std::string& Text) {
    Dialogs().ShowMessage(Text);
}
