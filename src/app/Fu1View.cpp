// The main window's view of today's frames, beside the Options that start the same on every
// run: the fitted preview, names without their folder, the status line and Play Frames.
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <utility>

#include "app/Application.h"
#include "app/FrameFiles.h"
#include "app/FramePlay.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/Settings.h"
#include "common/Exceptions.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"
#include "display/DibFormat.h"
#include "display/FrameBox.h"
#include "display/ListBox.h"
#include "display/Preview.h"
#include "display/RegularFile.h"
#include "framelist/FrameListModel.h"
#include "framelist/PlaySchedule.h"
#include "framelist/Timeline.h"
#include "image/ImageReader.h"
#include "sound/QtSoundOutput.h"

namespace {

// A thumbnail of any frame a build takes; an empty one for a file that gives none.
TSurface ReadViewThumbnail(const std::string& FileName, int Width, int Height) {
    thread_local TFrameBox box; // a decoder per thread: it keeps state between pictures
    TSurface surface;
    if (!ReadViewFrame(FileName, box, Width, Height, true, surface).empty()) {
        surface.SetSize(0, 0);
    }
    return surface;
}

// How long the reason for a skipped frame stays in the status line.
constexpr int SkipMessageMilliseconds = 5000;

// What kind of frame the preview holds: the kind of file, found from its content, and for a
// bitmap its depth ("24-bit BMP", "PNG"); empty when the file cannot be looked at.
QString FrameKind(const std::string& FileName, const TPreviewImage& Image) {
    std::string kind;
    try {
        const std::vector<std::uint8_t> head = ReadRegularFile(FileName, 4096);
        kind = ProbeImageKind(head.data(), head.size());
    } catch (const Exception&) {
        return {};
    }
    const QString name = QString::fromStdString(kind).toUpper();
    if (kind != "bmp" || !Image.Held() || Image.InfoSize() < BitmapInfoHeaderBytes) {
        return name;
    }
    const BITMAPINFOHEADER info = ReadBitmapInfoHeader(Image.PreviewInfo.get());
    return QStringLiteral("%1-bit %2").arg(info.biBitCount).arg(name);
}

} // namespace

void TAVIListWnd::CreateViewParts() {
    CreateTimeline();
    StatusLine = new QLabel(this);
    StatusLine->setObjectName("StatusLine");
    statusBar()->setObjectName("StatusBar");
    statusBar()->addWidget(StatusLine, 1);
    statusBar()->setSizeGripEnabled(false);
    PreviewBox = std::make_unique<TFrameBox>();
    AudioDevice = std::make_unique<TQtSoundOutput>();
    SoundOutput = AudioDevice.get();
    UseFramePlayClock(nullptr);
}

void TAVIListWnd::UseSoundOutput(TSoundOutput* Output) {
    FramePlay->Stop();
    StopScrub();
    ScrubPlay.reset();
    SoundOutput = Output != nullptr ? Output : AudioDevice.get();
    FramePlay->UseSoundOutput(SoundOutput);
}

void TAVIListWnd::UseFramePlayClock(TPlayerClock* Clock) {
    // Gone from FramePlay before it goes: its removal is an event this window filters.
    delete std::exchange(FramePlay, nullptr);
    FramePlay = new TFramePlay(this, Clock);
    FramePlay->setObjectName("FramePlay");
    FramePlay->UseSoundOutput(SoundOutput);
    connect(FramePlay, &TFramePlay::Changed, DPanel, [this] {
        DPanel->update();
        if (Timeline != nullptr) {
            Timeline->SetPlayingFrame(FramePlay->ShownFrame());
        }
    });
    connect(FramePlay, &TFramePlay::Stopped, DPanel, [this] {
        DPanel->update();
        if (Timeline != nullptr) {
            Timeline->SetPlayingFrame(-1);
        }
    });
    connect(FramePlay, &TFramePlay::Skipped, this, [this](const QString& Reason) {
        statusBar()->showMessage(Reason, SkipMessageMilliseconds);
    });
    connect(FramePlay, &TFramePlay::SoundLost, this, [this](const QString& Reason) {
        statusBar()->showMessage(Reason, SkipMessageMilliseconds);
    });
}

// The remembered Options come back after FormCreate has set the others to their start values;
// from then on every change of the list, its durations or the rate shows in the status line,
// and ends a play.
void TAVIListWnd::ConnectViewEvents() {
    FitPreview = TSettings::Toggle("FitPreviewChk", false);
    ShowFolderInNames = TSettings::Toggle("FolderNamesChk", true);
    ShowThumbnails = TSettings::Toggle("ThumbnailsChk", false);
    FitPreviewChk->SetChecked(FitPreview);
    FolderNamesChk->SetChecked(ShowFolderInNames);
    ThumbnailsChk->SetChecked(ShowThumbnails);
    ShowTimeline = TSettings::Toggle("TimelineChk", false);
    OnionSkin = TSettings::Toggle("OnionSkinChk", false);
    TimelineChk->SetChecked(ShowTimeline);
    OnionSkinChk->SetChecked(OnionSkin);
    ConnectScrub();
    Timeline->setVisible(ShowTimeline);
    MakeThumbnails();

    Listbox1->OnItemHint = [this](int Index) {
        return ShowFolderInNames ? QString() : QString::fromUtf8(Document.Name(Index));
    };

    // A change of the list comes in steps (each name, then the durations): the line is drawn
    // once they are all done, so filling a list of 16368 names costs one count, not 16368.
    statusRefresh_.setSingleShot(true);
    connect(&statusRefresh_, &QTimer::timeout, this, &TAVIListWnd::UpdateStatusLine);
    const auto listEdited = [this] {
        FramePlay->Stop();
        statusRefresh_.start(0);
    };
    const auto edited = [this] {
        FramePlay->Stop();
        UpdateStatusLine();
    };
    QAbstractItemModel* model = ListModel.get();
    connect(model, &QAbstractItemModel::rowsInserted, this, listEdited);
    connect(model, &QAbstractItemModel::rowsRemoved, this, listEdited);
    connect(model, &QAbstractItemModel::rowsMoved, this, listEdited);
    connect(model, &QAbstractItemModel::modelReset, this, listEdited);
    connect(model, &QAbstractItemModel::dataChanged, this, listEdited);
    connect(model, &QAbstractItemModel::layoutChanged, this, listEdited);
    const TNotifyEvent flipChange = FlipSpin->OnChange;
    FlipSpin->OnChange = [this, flipChange, edited](QObject* Sender) {
        const int index = Listbox1->ItemIndex();
        const bool known = index >= 0 && index < FlipDurations.Count();
        const std::int32_t before = known ? FlipDurations[index] : 0;
        if (flipChange) {
            flipChange(Sender);
        }
        // Showing an entry's own duration is no edit; storing another one is.
        if (known && FlipDurations[index] != before) {
            edited();
        }
    };
    const TNotifyEvent rateChange = FPSSpin->OnChange; // the document takes the rate
    FPSSpin->OnChange = [rateChange, edited](QObject* Sender) {
        if (rateChange) {
            rateChange(Sender);
        }
        edited();
    };
    connect(Listbox1, &TListBox::currentRowChanged, this, [this] { UpdateStatusLine(); });
    qApp->installEventFilter(this);
    UpdateStatusLine();
}

bool TAVIListWnd::eventFilter(QObject* Watched, QEvent* Event) {
    // Any key or click in this window ends a play. Space in the list would be Play Frames
    // itself and start it again: there the key goes no further.
    if (FramePlay != nullptr && FramePlay->Playing() &&
        (Event->type() == QEvent::KeyPress || Event->type() == QEvent::MouseButtonPress)) {
        auto* widget = qobject_cast<QWidget*>(Watched);
        if (widget != nullptr && widget->window() == this) {
            FramePlay->Stop();
            // Elsewhere (an edit box) a blank is typed as usual.
            if (Event->type() == QEvent::KeyPress && widget == Listbox1 &&
                static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space) {
                return true;
            }
        }
    }
    // Left and Right (or comma and full stop) step through the list from the list or the
    // timeline, the preview following; an edit box keeps them for its caret.
    if (Event->type() == QEvent::KeyPress && Watched != nullptr &&
        (Watched == Listbox1 || Watched == Timeline)) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const int step = key->key() == Qt::Key_Left || key->key() == Qt::Key_Comma     ? -1
                         : key->key() == Qt::Key_Right || key->key() == Qt::Key_Period ? 1
                                                                                       : 0;
        if (step != 0 && mods == Qt::NoModifier) {
            RunCommand([this, step] { StepItem(step); });
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

QString TAVIListWnd::EntryName(int Index) const {
    const std::string& name = Document.Name(Index);
    if (ShowFolderInNames) {
        return QString::fromUtf8(name);
    }
    const std::size_t slash = name.find_last_of('/');
    return QString::fromUtf8(slash == std::string::npos ? name : name.substr(slash + 1));
}

QSize TAVIListWnd::DPanelPixels() const {
    const qreal ratio = DPanel->devicePixelRatioF();
    const int strip = Timeline != nullptr && Timeline->isVisibleTo(DPanel) ? Timeline->height() : 0;
    const int height = std::max(0, DPanel->ClientHeight() - strip);
    return {qRound(DPanel->ClientWidth() * ratio), qRound(height * ratio)};
}

void TAVIListWnd::RefitPreview() {
    const QSize area = DPanelPixels();
    if (!PreviewServes(PreviewImage, FitPreview, area.width(), area.height())) {
        // Read reduced for a smaller area, or for fitting at all: read again as it is now
        // needed. Should the file have gone meanwhile, the reduced image is what there is.
        const QSize box = FitPreview ? area : QSize();
        TPreviewImage again;
        try {
            if (ReadPreviewBlocks(PreviewImage.ReducedFile, again, nullptr, box.width(),
                                  box.height())) {
                PreviewImage = std::move(again);
                const QSize screen = ScreenSize();
                RenderPreview(DrawDibContext, PreviewImage, PreviewBitmap, screen.width(),
                              screen.height());
                LayOnionSkin(Listbox1->ItemIndex());
            }
        } catch (const Exception&) {
        }
    }
    const int height = std::abs(int{PreviewImage.PreviewHeight});
    const bool larger = PreviewImage.PreviewWidth > area.width() || height > area.height();
    if (!FitPreview || !PreviewImage.Held() || !larger ||
        PreviewBox->Draw(PreviewImage, area.width(), area.height(), true, FittedPreview) !=
            TDibStatus::Ok) {
        // The image as the preview has always drawn it.
        FittedPreview.SetSize(0, 0);
    }
    LayFittedOnionSkin();
}

void TAVIListWnd::UpdateStatusLine() {
    const int count = Document.Count();
    std::vector<std::int32_t> durations;
    durations.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count && i < FlipDurations.Count(); ++i) {
        durations.push_back(FlipDurations[i]);
    }
    QString text =
        QString::fromStdString(ListSummaryText(count, TotalPeriods(durations), FPSSpin->Value()));
    const int index = Listbox1->ItemIndex();
    if (index >= 0 && index < count && PreviewImage.Held() &&
        Document.Name(index) == LastPreviewName) {
        // Looked at once per frame shown, not at every change of the list.
        if (kindOf_ != LastPreviewName) {
            kindOf_ = LastPreviewName;
            kind_ = FrameKind(LastPreviewName, PreviewImage);
        }
        text += QStringLiteral("; frame %1: %2 x %3")
                    .arg(index + 1)
                    .arg(PreviewImage.PreviewWidth)
                    .arg(std::abs(int{PreviewImage.PreviewHeight}));
        if (!kind_.isEmpty()) {
            text += QStringLiteral(", ") + kind_;
        }
    }
    text += SoundStatus();
    if (!listNote_.empty()) {
        if (Document.Names() == noteNames_) {
            text += QStringLiteral(". ") + QString::fromStdString(listNote_);
        } else {
            // The list changed since: the note was about another one.
            listNote_.clear();
            noteNames_.clear();
        }
    }
    StatusLine->setText(text);
}

void TAVIListWnd::FitPreviewChkClick(QObject*) {
    FitPreview = !FitPreview;
    FitPreviewChk->SetChecked(FitPreview);
    TSettings::SetToggle("FitPreviewChk", FitPreview);
    RefitPreview();
    DPanel->update();
}

void TAVIListWnd::FolderNamesChkClick(QObject*) {
    ShowFolderInNames = !ShowFolderInNames;
    FolderNamesChk->SetChecked(ShowFolderInNames);
    TSettings::SetToggle("FolderNamesChk", ShowFolderInNames);
    Listbox1->Invalidate();
}

void TAVIListWnd::ThumbnailsChkClick(QObject*) {
    ShowThumbnails = !ShowThumbnails;
    ThumbnailsChk->SetChecked(ShowThumbnails);
    TSettings::SetToggle("ThumbnailsChk", ShowThumbnails);
    MakeThumbnails();
    Listbox1->Remeasure(); // the tiles grow or shrink to fit the thumbnails
}

void TAVIListWnd::UseThumbnailReader(std::function<TSurface(const std::string&, int, int)> Reader) {
    thumbnailReader_ = std::move(Reader);
    Timeline->SetThumbnails(nullptr);
    Thumbnails.reset();
    MakeThumbnails();
}

// Kept for the files asked for last: many screens' worth in about 32 MB.
void TAVIListWnd::MakeThumbnails() {
    if (!ShowThumbnails) {
        Timeline->SetThumbnails(nullptr);
        Thumbnails.reset();
        return;
    }
    if (Thumbnails) {
        return;
    }
    const qreal ratio = Listbox1->devicePixelRatioF();
    const int width = qRound(ThumbnailWidth * ratio);
    const int height = qRound(ThumbnailHeight * ratio);
    const std::size_t capacity = (std::size_t{32} << 20) / (std::size_t(width) * height * 4);
    TListBox* list = Listbox1;
    TTimeline* timeline = Timeline;
    Thumbnails = std::make_unique<TThumbnailCache>(
        width, height, capacity,
        [list, timeline] {
            // From the worker: the views repaint when the GUI thread gets to them.
            QMetaObject::invokeMethod(
                list, [list] { list->Invalidate(); }, Qt::QueuedConnection);
            QMetaObject::invokeMethod(
                timeline, [timeline] { timeline->ThumbnailsReady(); }, Qt::QueuedConnection);
        },
        thumbnailReader_ ? thumbnailReader_ : ReadViewThumbnail, TThumbnailCache::WindowThreads());
    Timeline->SetThumbnails(Thumbnails.get());
}

// Plays the list from the current entry (the first when there is none); a second Play Frames
// ends the play.
void TAVIListWnd::PlayFramesMenuClick(QObject*) {
    if (FramePlay->Playing()) {
        FramePlay->Stop();
        return;
    }
    const int count = Document.Count();
    if (count == 0) {
        return;
    }
    std::vector<std::string> names;
    std::vector<std::int32_t> durations;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        names.push_back(Document.Name(i));
        durations.push_back(i < FlipDurations.Count() ? FlipDurations[i] : 1);
    }
    const QSize area = DPanelPixels();
    statusBar()->clearMessage();
    StopScrub(); // the output is the play's from now on
    FramePlay->Start(std::move(names), std::move(durations), FPSSpin->Value(),
                     std::max(Listbox1->ItemIndex(), 0), area.width(), area.height(), FitPreview,
                     SoundTrack());
}
