#include "app/Fu1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <utility>

#include "app/About.h"
#include "app/Application.h"
#include "app/BuildCommands.h"
#include "app/FramePlay.h"
#include "app/Hints.h"
#include "app/Icon.h"
#include "app/ListPanelEdge.h"
#include "app/MenuItem.h"
#include "app/Options.h"
#include "app/OutputFile.h"
#include "app/Settings.h"
#include "controls/AlignLayout.h"
#include "controls/Aspedit.h"
#include "controls/DropFiles.h"
#include "controls/DroppedUrls.h"
#include "controls/Mrpanel.h"
#include "display/BitmapTest.h"
#include "display/FrameBox.h"
#include "display/ListBox.h"
#include "display/ListDraw.h"
#include "display/Preview.h"
#include "display/PreviewImage.h"
#include "display/PreviewRender.h"
#include "framelist/DroppedFiles.h"
#include "framelist/FileListCommands.h"
#include "framelist/FileListDialog.h"
#include "framelist/FrameListModel.h"
#include "framelist/Timeline.h"
#include "player/MediaPlayer.h"

TAVIListWnd::TAVIListWnd(QWidget* Parent) : QMainWindow(Parent) {
    setWindowIcon(ProgramIcon());
    CreateComponents();
    CreateShapeControls();
    ListModel = std::make_unique<TFrameListModel>(Document);
    Listbox1->SetItems(ListModel.get());
    CreateViewParts();
    CreateMenus();
    ConnectEvents();
    UsePlayerClock(nullptr);
    FormCreate(this);
    RestoreSettings();
    ConnectViewEvents();
    StoreFields();
    SavedProject = CurrentProject();
    connect(ListModel.get(), &TFrameListModel::HistoryChanged, this,
            [this] { RefreshHistoryItems(); });
    RefreshHistoryItems();
    PutSound(Sound);
}

TAVIListWnd::~TAVIListWnd() {
    // The components go after this part of the window: nothing they report may reach it.
    qApp->removeEventFilter(this);
    // The sound ends before the output it goes to.
    FramePlay->Stop();
    StopScrub();
    // The timeline observes Document, which goes before the window's children do; the
    // thumbnails' workers, which tell it of their pictures, end before it goes.
    Timeline->SetThumbnails(nullptr);
    Thumbnails.reset();
    delete std::exchange(Timeline, nullptr);
    ListModel->disconnect(this);
    Listbox1->disconnect(this);
    FPSSpin->OnChange = nullptr;
    FlipSpin->OnChange = nullptr;
    // Ended without FormClose (File, Exit): the drawing handle still goes back.
    if (DrawDibContext != nullptr) {
        DrawDibClose(DrawDibContext);
    }
}

// Every event of a component reaches its handler through RunCommand, so an exception ends the
// command with a message and never travels through the toolkit.
void TAVIListWnd::ConnectEvents() {
    connect(Button1, &QPushButton::clicked, this,
            [this] { RunCommand([this] { Button1Click(Button1); }); });
    connect(TabSet1, &QTabBar::currentChanged, this, [this](int index) {
        RunCommand([this, index] {
            bool allowChange = true;
            TabSet1Change(TabSet1, static_cast<int16_t>(index), allowChange);
        });
    });
    connect(Options1, &QMenu::aboutToShow, this,
            [this] { RunCommand([this] { Options1Click(Options1); }); });
    connect(File1, &QMenu::aboutToShow, this, [this] { FillRecentProjects(); });
    // The document keeps what the Options page and menu show, and the title's mark follows
    // every change of what a project keeps.
    const auto fieldEdited = [this] {
        StoreFields();
        UpdateWindowTitle();
    };
    connect(Options1, &QMenu::triggered, this, fieldEdited);
    connect(FileEdit, &QLineEdit::textChanged, this, fieldEdited);
    FPSSpin->OnChange = [fieldEdited](QObject*) { fieldEdited(); };
    connect(ConstantRateChk, &QCheckBox::toggled, this, fieldEdited);

    ListPanel->OnNCHitTest = [this](QObject* Sender, TWMNCHitTest M) {
        TWMNCHitTest answer = M;
        RunCommand([&] { answer = ListPanelNCHitTest(Sender, M); });
        return answer;
    };
    ListPanel->OnResize = [this](QObject* Sender) { RunCommand([&] { ListPanelResize(Sender); }); };
    ListPanel->OnPaint = [this](QObject* Sender) { RunCommand([&] { ListPanelPaint(Sender); }); };
    FilesPanel->OnResize = [this](QObject*) { KeepListPanelInBounds(); };
    DPanel->OnResize = [this](QObject* Sender) { RunCommand([&] { DPanelResize(Sender); }); };
    DPanel->OnPaint = [this](QObject* Sender) { RunCommand([&] { DPanelPaint(Sender); }); };

    Listbox1->OnMeasureItem = [this](QObject* Sender, int Index, int& Height) {
        RunCommand([&] { Listbox1MeasureItem(Sender, Index, Height); });
    };
    Listbox1->OnDrawItem = [this](QObject* Sender, int Index, const QRect& Rect, bool Selected) {
        RunCommand([&] { Listbox1DrawItem(Sender, Index, Rect, {Selected}); });
    };
    Listbox1->OnClick = [this](QObject* Sender) { RunCommand([&] { Listbox1Click(Sender); }); };
    Listbox1->OnMoveItems = [this](QObject* Sender, const std::vector<int>& Rows, int Before) {
        RunCommand([&] { Listbox1MoveItems(Sender, Rows, Before); });
    };
    FlipSpin->OnChange = [this](QObject* Sender) { RunCommand([&] { FlipSpinChange(Sender); }); };
}

void TAVIListWnd::ShowCentred() {
    if (restoreGeometry(TSettings::WindowGeometry())) {
        show();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Two thirds of the screen, never smaller than the window was designed at, nor larger than
    // the screen leaves free.
    const QSize outer(
        std::min(area.width(), std::max(InitialWidth, qRound(area.width() * InitialShare))),
        std::min(area.height(), std::max(InitialHeight, qRound(area.height() * InitialShare))));
    resize(outer);
    move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
    show();
    // The outer size counts the frame, which the window system knows only once it is shown.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (!frame.isEmpty()) {
        resize(outer - frame);
    }
}

void TAVIListWnd::FormCreate(QObject*) {
    FrameClipboard.clear();
    Document.CutDurations(0);
    DrawDibContext = DrawDibOpen(); // kept as it comes: drawing with none draws nothing
    PreviewBitmap.SetSize(0, 0);
    DrawFileNames = true;
    DrawFrameNumbers = true;
    setAcceptDrops(true);
    if (TApplication* app = Application()) {
        app->SetHintColor(HintWindowColor);
        app->SetShowHint(true);
    }
    Listbox1->setToolTip(ListboxHint);
    DPanel->setToolTip(DPanelHint);
    FlipSpin->setToolTip(FlipSpinHint);
}

void TAVIListWnd::FormClose(QObject*, TCloseAction&) {
    RememberSettings();
    FrameClipboard.clear();
    Document.CutDurations(0);
    PreviewImage.Release();
    PreviewBitmap.SetSize(0, 0);
    if (DrawDibContext != nullptr) {
        DrawDibClose(DrawDibContext);
        DrawDibContext = nullptr;
    }
    setAcceptDrops(false);
    QCoreApplication::exit(0);
}

void TAVIListWnd::closeEvent(QCloseEvent* Event) {
    // Nothing a running build uses may go: the close comes back once the build has ended.
    if (CloseWaitsForBuild()) {
        Event->ignore();
        return;
    }
    bool mayClose = false;
    RunCommand([&] { mayClose = MayDiscardChanges(); });
    if (!mayClose) {
        Event->ignore();
        return;
    }
    TCloseAction action = caFree;
    RunCommand([&] { FormClose(this, action); });
    Event->accept();
}

// Ends the program at once, without the close steps; but unsaved changes are asked about
// first, as the close button asks, and Cancel keeps the window.
void TAVIListWnd::Exit1Click(QObject*) {
    if (!MayDiscardChanges()) {
        return;
    }
    RememberSettings();
    QCoreApplication::exit(0);
}

void TAVIListWnd::TabSet1Change(QObject*, int16_t NewTab, bool&) {
    TMRPanel* page = NewTab == 0 ? FilesPanel : NewTab == 1 ? OptionsPanel : nullptr;
    if (page != nullptr) {
        page->raise();
        RealignControls(page->parentWidget());
    }
}

void TAVIListWnd::Button1Click(QObject*) {
    std::string fileName = QFile::encodeName(FileEdit->text()).toStdString();
    if (ChooseOutputFile(fileName)) {
        FileEdit->setText(QFile::decodeName(QByteArray::fromStdString(fileName)));
    }
}

TWMNCHitTest TAVIListWnd::ListPanelNCHitTest(QObject*, TWMNCHitTest M) {
    return ListEdgeHitTest(M, ListPanel->width());
}

void TAVIListWnd::ListPanelResize(QObject*) {
    ListResizing = true;
    DPanel->move(ListPanel->width() + 1, DPanel->y());
    RealignControls(FilesPanel);
    ListResizing = false;
}

void TAVIListWnd::ListPanelPaint(QObject*) {
    if (QPainter* canvas = ListPanel->Canvas()) {
        PaintGripLines(*canvas, ListPanel->ClientWidth(), ListPanel->ClientHeight());
    }
}

void TAVIListWnd::KeepListPanelInBounds() {
    ListPanel->setMaximumWidth(
        MaxListWidth(FilesPanel->contentsRect().width(), MinListWidth, MinDisplayWidth));
}

void TAVIListWnd::Options1Click(QObject*) {
    RefreshOptionsCaptions(*ShowFileNames, *ShowFrameNumbers, *AutoPlayChk, DrawFileNames,
                           DrawFrameNumbers);
}

void TAVIListWnd::ShowHintsClick(QObject*) {
    ShowHints->SetChecked(!ShowHints->Checked());
    if (TApplication* app = Application()) {
        app->SetShowHint(ShowHints->Checked());
    }
}

void TAVIListWnd::ShowFileNamesClick(QObject*) {
    DrawFileNames = !DrawFileNames;
    Listbox1->Invalidate();
}

void TAVIListWnd::ShowFrameNumbersClick(QObject*) {
    DrawFrameNumbers = !DrawFrameNumbers;
    Listbox1->Invalidate();
}

void TAVIListWnd::AutoPlayChkClick(QObject*) {
    AutoPlayChk->SetChecked(!AutoPlayChk->Checked());
}

void TAVIListWnd::About2Click(QObject*) {
    ShowAboutBox();
}

void TAVIListWnd::Listbox1MeasureItem(QObject*, int, int& Height) {
    Height = ShowThumbnails
                 ? ThumbnailItemHeight(Listbox1->Canvas(), QSize(ThumbnailWidth, ThumbnailHeight))
                 : FrameItemHeight(Listbox1->Canvas());
}

void TAVIListWnd::Listbox1DrawItem(QObject*, int Index, QRect Rect, TOwnerDrawState State) {
    QString name = EntryName(Index);
    if (MissingFrames.count(Document.Name(Index)) != 0) {
        name += QStringLiteral(" (missing)");
    }
    // None once the window has let its durations go at closing.
    const std::int32_t hold = Index < Document.Durations().Count() ? Document.Duration(Index) : 1;
    if (!Thumbnails) {
        DrawFrameItem(Listbox1->Canvas(), Index, name, Rect, State.Selected, DrawFileNames,
                      DrawFrameNumbers, hold);
        return;
    }
    // What is there now; the rest comes later from the worker, so no paint waits for a file.
    const std::shared_ptr<const TSurface> made = Thumbnails->Find(Document.Name(Index));
    TItemThumbnail thumbnail{QImage(), QSize(ThumbnailWidth, ThumbnailHeight)};
    if (made != nullptr && !made->Empty()) {
        thumbnail.Image = QImage(reinterpret_cast<const uchar*>(made->Bits()), made->Width(),
                                 made->Height(), made->Stride(), QImage::Format_RGB32);
        thumbnail.Image.setDevicePixelRatio(Listbox1->devicePixelRatioF());
    }
    DrawFrameItem(Listbox1->Canvas(), Index, name, Rect, State.Selected, DrawFileNames,
                  DrawFrameNumbers, thumbnail, hold);
}

// Files dropped on the window reach WMDropFiles as the handle of their list, as the drop
// message carries it.
void TAVIListWnd::dragEnterEvent(QDragEnterEvent* Event) {
    if (!DroppedLocalFiles(*Event->mimeData()).empty()) {
        Event->acceptProposedAction();
    }
}

void TAVIListWnd::dropEvent(QDropEvent* Event) {
    std::vector<std::string> files = DroppedLocalFiles(*Event->mimeData());
    if (files.empty()) {
        return;
    }
    Event->acceptProposedAction();
    TMessage msg;
    msg.Msg = WM_DROPFILES;
    msg.WParam = DragRegister(std::move(files));
    RunCommand([&] { WMDropFiles(msg); });
    DragFinish(msg.WParam); // a handler that finished the list already makes this a no-op
}

void TAVIListWnd::OpenFileList1Click(QObject*) {
    TFileListDialog& dialog = OpenDialogOf(*this);
    const TRememberedFolder folder("OpenDialog", dialog.Options, dialog.FileName);
    OpenFileListCommand(dialog, Document, "Open File List");
}

void TAVIListWnd::SaveFileList1Click(QObject*) {
    TFileListDialog& dialog = SaveListDialogOf(*this);
    const TRememberedFolder folder("SaveListDialog", dialog.Options, dialog.FileName);
    SaveFileListCommand(dialog, Document.Names());
}
// The Build AVI menu and playback.
void TAVIListWnd::BuildAVIMenuClick(QObject*) {
    RunBuildCommand(TBuildKind::Uncompressed);
}

void TAVIListWnd::BuildAVICMenuClick(QObject*) {
    RunBuildCommand(TBuildKind::Compressed);
}

void TAVIListWnd::MediaPlayer1Notify(QObject*) {
    MovieNotified();
}

void TAVIListWnd::UsePlayerClock(TPlayerClock* Clock, TSoundOutput* Sound) {
    delete MediaPlayer1;
    MediaPlayer1 = new TMediaPlayer(this, Clock, Sound);
    MediaPlayer1->setObjectName("MediaPlayer1");
    connect(MediaPlayer1, &TMediaPlayer::OnNotify, this,
            [this](TMediaPlayer* Sender) { RunCommand([&] { MediaPlayer1Notify(Sender); }); });
}

// Selecting an entry shows its duration at once, whatever happens to its image after.
void TAVIListWnd::Listbox1Click(QObject*) {
    Document.EndMerge(); // a duration typed after a click is a change of its own
    const int index = Listbox1->ItemIndex();
    if (index == -1) {
        return;
    }
    FlipSpin->SetValue(FlipDurations[index]);
    ShowPreview(Document.Name(index), index);
    ScrubFrame(index);
}

void TAVIListWnd::ShowPreview(const std::string& Name, int Row) {
    if (Name == LastPreviewName && OnionNameFor(Row) == OnionShown) {
        return; // already shown (or already refused): no file is read, nothing is drawn
    }
    LastPreviewName = Name;
    // A frame to be fitted is read no larger than the area needs.
    const QSize box = FitPreview ? DPanelPixels() : QSize();
    if (!PreviewFileExists(Name) ||
        !LoadPreviewImageIfLoadable(Name, PreviewImage, box.width(), box.height())) {
        return; // the area keeps the previous image
    }
    const int oldWidth = PreviewBitmap.Width();
    const int oldHeight = PreviewBitmap.Height();
    const QSize screen = ScreenSize();
    RenderPreview(DrawDibContext, PreviewImage, PreviewBitmap, screen.width(), screen.height());
    LayOnionSkin(Row);
    const bool wasFitted = !FittedPreview.Empty();
    RefitPreview();
    UpdateStatusLine();
    if (wasFitted || !FittedPreview.Empty()) {
        DPanel->update(); // a fitted image may take another place: cleared first
    } else if (PreviewBitmap.Width() == oldWidth && PreviewBitmap.Height() == oldHeight) {
        DPanelPaint(DPanel); // the same place: drawn straight over the old image
    } else {
        DPanel->update(); // black background first, then the new image
    }
}

// Another list came in whole (a project opened): what the area showed belongs to none of its
// frames.
void TAVIListWnd::ShowListStart() {
    LastPreviewName.clear();
    OnionShown.clear();
    PreviewImage.Release();
    PreviewBitmap.SetSize(0, 0);
    FittedPreview.SetSize(0, 0);
    if (Document.Count() > 0) {
        ShowPreview(Document.Name(0), 0);
    }
    UpdateStatusLine();
    DPanel->update();
}

// Inside the panel's paint event this copies the surface onto its canvas. Anywhere else it
// repaints, at once, just the rectangle the surface covers, so the rest of the area is left
// as it is.
void TAVIListWnd::DPanelPaint(QObject*) {
    if (ListResizing) {
        return;
    }
    // A play, then a fitted image, stand in for the surface; all are placed by the same rule,
    // in the screen's pixels.
    const TSurface* shown = FramePlay != nullptr && FramePlay->Playing() ? FramePlay->Shown()
                            : FittedPreview.Empty()                      ? &PreviewBitmap
                                                                         : &FittedPreview;
    if (shown == nullptr) {
        return; // the play's first frame is still being read
    }
    const QSize area = DPanelPixels();
    const TPreviewPoint at =
        PreviewOrigin(area.width(), area.height(), shown->Width(), shown->Height());
    const qreal ratio = DPanel->devicePixelRatioF();
    if (QPainter* canvas = DPanel->Canvas()) {
        PaintPreview(*canvas, at, *shown, ratio);
        if (Document.Count() == 0 && shown->Empty()) {
            PaintEmptyList(*canvas);
        }
    } else if (!shown->Empty()) {
        const QRect client = DPanel->ClientRect();
        const QRectF image(QPointF(at.X, at.Y) / ratio,
                           QSizeF(shown->Width(), shown->Height()) / ratio);
        DPanel->repaint(image.toAlignedRect().translated(client.topLeft()).intersected(client));
    }
}

void TAVIListWnd::DPanelResize(QObject* Sender) {
    if (FitPreview && PreviewImage.Held()) {
        RefitPreview();
        DPanel->update();
        return;
    }
    DPanelPaint(Sender);
}

// There are no palettes on a true-colour display: realizing one does nothing, the default
// handling has nothing to do, and what is left of both messages is the repaint.
void TAVIListWnd::WMQueryNewPalette(TMessage&) {
    if (DrawDibContext != nullptr) {
        DrawDibRealize(DrawDibContext, PreviewBitmap, false);
    }
    DPanelPaint(DPanel);
}

void TAVIListWnd::WMPaletteChanged(TMessage&) {
    DPanelPaint(DPanel);
}
