/*
 * Drives the real main window through build commands and records what its progress windows do. The
 * constructor puts the player on the manual clock and shows the window; tests then make bitmaps,
 * drop them, set durations and an output, and run a menu command. Meanwhile the watch, an event
 * filter on the whole application, fills Seen, and WhenProgress can act in the middle of a build.
 * SamplesOf and LengthOf give the values to compare the written stream with.
 */
#include "BuildCommandsFixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <memory>

#include "app/Application.h"
#include "builder/Fbwnd.h"
#include "controls/Aspedit.h"
#include "display/ListBox.h"
#include "player/MediaPlayer.h"
#include "player/MovieWnd.h"
#include "support/Fixtures.h"

namespace {

bool ProgressWindowUp() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TBuildWnd*>(w) != nullptr && w->isVisible()) {
            return true;
        }
    }
    return false;
}

} // namespace

TProgressWatch::TProgressWatch(TAVIListWnd& Window) : wnd_(Window) {
    // Filtering at the application catches progress windows that do not exist yet, and their
    // labels, without hooking each one.
    qApp->installEventFilter(this);
}

TProgressWatch::~TProgressWatch() {
    qApp->removeEventFilter(this);
}

// Show starts a new record; later Paint and Close events go to the newest one, so progress windows
// are expected one after another. The result is false on every path, so the watched objects still
// get their events.
bool TProgressWatch::eventFilter(QObject* Watched, QEvent* Event) {
    if (auto* build = qobject_cast<TBuildWnd*>(Watched)) {
        if (Event->type() == QEvent::Show) {
            TProgressSeen seen;
            seen.ShownModal = build->isModal();
            seen.Owner = build->parent();
            seen.PlayerOpenAtShow = wnd_.MediaPlayer1->IsOpen();
            seen.PlayerPlayingAtShow = wnd_.MediaPlayer1->IsPlaying();
            seen.StateSetAtShow = wnd_.MovieOpen || wnd_.MoviePlaying;
            Seen.push_back(seen);
        } else if (Event->type() == QEvent::Close && !Seen.empty()) {
            // The close event arrives while the window still exists, so its label and size can be
            // read.
            Seen.back().LabelAtClose = build->DLabel->text().toStdString();
            Seen.back().SizeAtClose = build->size();
            Seen.back().Closed = true;
        }
    } else if (Event->type() == QEvent::Paint && !Seen.empty()) {
        auto* label = qobject_cast<QLabel*>(Watched);
        // Paint events come from every widget, so only labels whose top-level window is a progress
        // window count.
        if (label != nullptr && qobject_cast<TBuildWnd*>(label->window()) != nullptr) {
            std::vector<std::string>& painted = Seen.back().Painted;
            const std::string text = label->text().toStdString();
            // The window may be painted once before the build's first text reaches it, when
            // its loop turns first (a loaded machine): the empty label says nothing.
            if (painted.empty() && text.empty()) {
                return false;
            }
            // Repaints of an unchanged text are folded together, but a text that returns is kept:
            // A, A, B, A is recorded as A, B, A.
            if (painted.empty() || painted.back() != text) {
                painted.push_back(text);
            }
            if (label->wordWrap() && label->heightForWidth(label->width()) > label->height()) {
                Seen.back().CutShort = true;
            }
        }
    }
    return false;
}

void TWatchedDialogs::ShowMessage(const std::string& Text, const std::string& Caption) {
    // Both states are noted before the message is passed on, one entry per message, so the lists
    // share their index.
    ProgressUp.push_back(ProgressWindowUp());
    MainVisible.push_back(Main != nullptr && Main->isVisible());
    FakeDialogs::ShowMessage(Text, Caption);
}

BuildCommandTest::BuildCommandTest() {
    dialogs.Main = &wnd;
    wnd.UsePlayerClock(&clock);
    wnd.ShowCentred();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&wnd));
}

BuildCommandTest::~BuildCommandTest() {
    // Whatever a build tells the progress window, all of it shows.
    for (const TProgressSeen& seen : watch.Seen) {
        EXPECT_FALSE(seen.CutShort) << testing::PrintToString(seen.Painted);
    }
    // Notifications still posted by the player go with it, before the clock does.
    wnd.UsePlayerClock(nullptr);
    // Carries out pending deleteLater calls now, while the clock and the other members are still
    // alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string BuildCommandTest::Bitmap(const std::string& Name, uint32_t Rgb, int Width, int Height) {
    TBmpShape shape;
    shape.width = Width;
    shape.height = Height;
    std::vector<uint8_t> bytes = MakeBmp(shape);
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t rowBytes = (static_cast<size_t>(Width) * 3 + 3) / 4 * 4;
    for (int y = 0; y < Height; ++y) {
        // The pixels follow the 14-byte file header and the 40-byte info header. All rows are
        // alike, so their bottom-up order does not matter.
        uint8_t* row = bytes.data() + 54 + y * rowBytes;
        std::fill(row, row + rowBytes, 0);
        for (int x = 0; x < Width; ++x) {
            PutLe24(row + 3 * x, Rgb);
        }
    }
    const std::string path = dir.filePath(QString::fromStdString(Name)).toStdString();
    WriteBytes(path, bytes);
    return path;
}

void BuildCommandTest::Drop(const std::vector<std::string>& Paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : Paths) {
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    data.setUrls(urls);
    const QPoint at = wnd.rect().center();
    // A drag enters before it drops, so the window gets both events in that order. sendEvent
    // returns only after handling, so data can live on the stack.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&wnd, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&wnd, &drop);
}

void BuildCommandTest::SetDuration(int Index, int32_t Duration) {
    // The entry is selected first, so that the new value applies to it and not to the one selected
    // before.
    wnd.Listbox1->SetItemIndex(Index);
    wnd.FlipSpin->SetValue(Duration);
}

std::string BuildCommandTest::SetOutput(const std::string& Name) {
    const QString path = dir.filePath(QString::fromStdString(Name));
    wnd.FileEdit->setText(path);
    return path.toStdString();
}

void BuildCommandTest::Run(TMenuCommand Command) {
    (wnd.*Command)->Click();
}

std::vector<TSample> BuildCommandTest::SamplesOf(const std::vector<std::string>& Files,
                                                 const std::vector<int32_t>& Durations) {
    std::vector<TSample> samples;
    int64_t pos = 0;
    for (size_t i = 0; i < Files.size(); ++i) {
        // Each sample starts where the holds before it end: durations 2, 3, 1 give positions 0, 2,
        // 5. Durations needs an entry for every file.
        samples.push_back({pos, PixelBlockOf(ReadBytes(Files[i])), true});
        pos += Durations[i];
    }
    return samples;
}

int64_t BuildCommandTest::LengthOf(const std::vector<int32_t>& Durations, size_t Frames) {
    int64_t length = 0; // the last frame keeps its hold too
    for (size_t i = 0; i < Frames; ++i) {
        length += Durations[i];
    }
    return length;
}

// Call it before the command that starts the build. The poll posts itself again until the label
// equals Text exactly; after Action it does not, so Action runs once.
void BuildCommandTest::WhenProgress(const std::string& Text, std::function<void()> Action) {
    using TPoll = std::function<void()>;
    // Only the posted call holds the poll, so one that never matches goes with hooks.
    const auto post = [this](const std::shared_ptr<TPoll>& poll) {
        // The queued call carries a shared pointer that keeps the poll alive until it runs.
        // Destroying hooks discards calls still waiting.
        QMetaObject::invokeMethod(
            &hooks, [poll] { (*poll)(); }, Qt::QueuedConnection);
    };
    // The poll holds itself only weakly, since a shared pointer to itself would never be freed.
    // lock() succeeds because the posted call running it owns it.
    auto poll = std::make_shared<TPoll>();
    *poll = [this, Text, Action, post, self = std::weak_ptr<TPoll>(poll)] {
        if (wnd.RunningBuild != nullptr && wnd.RunningBuild->DLabel->text().toStdString() == Text) {
            Action();
        } else {
            post(self.lock()); // again at the next turn of the message loop
        }
    };
    post(poll);
}

void BuildCommandTest::Deliver() {
    // Handles what is already posted, without waiting for new events.
    QCoreApplication::sendPostedEvents();
}

void BuildCommandTest::At(int64_t Time) {
    // The clock moves first, because Poll is what makes the player notice the new time.
    clock.Set(Time);
    wnd.MediaPlayer1->Poll();
}

uint32_t BuildCommandTest::ShownColor() {
    const QImage shot = wnd.MediaPlayer1->MovieWindow()->grab().toImage();
    // The centre is taken from the image, not the widget, because a grab on a scaled display has
    // more pixels. The mask drops the alpha byte, so the result compares directly with Red, Green
    // and Blue.
    return shot.pixel(shot.width() / 2, shot.height() / 2) & 0xffffff;
}
