// TAVIListWnd: the main window, a view of one frame document (Document): Listbox1 shows its
// names through a list model, FlipDurations is its duration list, and every command that
// changes the work is an operation on it. The window also holds the display area, the menus
// and the state the commands share; every command is one of its handlers. This file and
// Fu1.cpp are wiring: the layout is in Fu1Layout.cpp, the menus in Fu1Menus.cpp, the Edit menu
// in Fu1Edit.cpp, projects in Fu1Project.cpp, and each command's logic in its own files.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/PlaySound.h"
#include "compress/SaveOptionsDialog.h"
#include "controls/Messages.h"
#include "display/DrawDib.h"
#include "display/PreviewImage.h"
#include "display/Surface.h"
#include "display/ThumbnailCache.h"
#include "framelist/FrameDocument.h"
#include "framelist/IntList.h"
#include "framelist/Project.h"
#include "sound/SoundOutput.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class TASpinEdit;
class TBuildWnd;
class TFramePlay;
class TFrameBox;
class TFrameListModel;
class TListBox;
class TMediaPlayer;
class TMenuItem;
class TMRPanel;
class TPlayerClock;
class TTimeline;

enum class TBuildKind { Uncompressed, Compressed };

// What closing the window does; the close handler gets it and leaves it as it is.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The state of an entry being drawn; only Selected is used.
struct TOwnerDrawState {
    bool Selected = false;
};

class TAVIListWnd : public QMainWindow {
    Q_OBJECT

public:
    // The least outer size the window first shows with, centred on the screen; it takes two
    // thirds of a larger screen (InitialShare), so a fresh start is fit to work in.
    static constexpr int InitialWidth = 474;
    static constexpr int InitialHeight = 317;
    static constexpr double InitialShare = 2.0 / 3.0;
    // ListPanel's width stays within these bounds, so its sizing strip and DPanel can always
    // be reached: at least MinListWidth, and at least MinDisplayWidth left for DPanel.
    static constexpr int MinListWidth = 16;
    static constexpr int MinDisplayWidth = 16;

    explicit TAVIListWnd(QWidget* Parent = nullptr);
    ~TAVIListWnd() override;

    // Shows the window for the first time: at its remembered size and place, else at two
    // thirds of the screen's free area (never below InitialWidth x InitialHeight), centred.
    void ShowCentred();

    // Components, in the order they are created.
    TMRPanel* OptionsPanel = nullptr;
    QLabel* SaveLabel = nullptr;
    QLabel* FPSLabel = nullptr;
    QLineEdit* FileEdit = nullptr;
    TASpinEdit* FPSSpin = nullptr;
    // Checked: builds into containers other than AVI store every period, a frame held longer
    // as copies of it, for editors that mishandle frames of different lengths.
    QCheckBox* ConstantRateChk = nullptr;
    // The movie's size ("Same as first frame", or one of the common sizes, or the size a
    // project asked for), how frames fit into it, and the order the list plays in: kept in
    // projects and read by builds.
    QLabel* SizeLabel = nullptr;
    QComboBox* SizeBox = nullptr;
    QComboBox* FitBox = nullptr;
    QCheckBox* BounceChk = nullptr;
    QCheckBox* HoldToSoundChk = nullptr;
    QCheckBox* ReverseChk = nullptr;
    QPushButton* Button1 = nullptr;
    TMRPanel* FilesPanel = nullptr;
    TMRPanel* DPanel = nullptr;
    TMRPanel* ListPanel = nullptr;
    TListBox* Listbox1 = nullptr;
    TASpinEdit* FlipSpin = nullptr;
    QTabBar* TabSet1 = nullptr;

    // The menu bar MainMenu1: menus and their items.
    QMenu* File1 = nullptr;
    TMenuItem* OpenProject1 = nullptr;
    TMenuItem* SaveProject1 = nullptr;
    TMenuItem* SaveProjectAs1 = nullptr;
    TMenuItem* RecentProjects1 = nullptr;
    QMenu* RecentProjectsMenu = nullptr;
    TMenuItem* ImportConcat1 = nullptr;
    TMenuItem* ExportConcat1 = nullptr;
    TMenuItem* AddImages1 = nullptr;
    TMenuItem* ImportFrames1 = nullptr;
    TMenuItem* AddSound1 = nullptr;
    TMenuItem* RemoveSound1 = nullptr;
    TMenuItem* N10 = nullptr;
    TMenuItem* OpenFileList1 = nullptr;
    TMenuItem* SaveFileList1 = nullptr;
    TMenuItem* N4 = nullptr;
    TMenuItem* Exit1 = nullptr;
    QMenu* EditMenu = nullptr;
    TMenuItem* Undo1 = nullptr;
    TMenuItem* Redo1 = nullptr;
    TMenuItem* N11 = nullptr;
    TMenuItem* CutSelected = nullptr;
    TMenuItem* CopySelected = nullptr;
    TMenuItem* PasteAtSelected = nullptr;
    TMenuItem* RemoveSelected = nullptr;
    TMenuItem* N2 = nullptr;
    TMenuItem* Pasteat1 = nullptr;
    TMenuItem* PasteAfterLastItem = nullptr;
    TMenuItem* N5 = nullptr;
    TMenuItem* SortList1 = nullptr;
    TMenuItem* SortNaturally1 = nullptr;
    TMenuItem* ClearfileList = nullptr;
    QMenu* Build1 = nullptr;
    TMenuItem* PlayFramesMenu = nullptr;
    TMenuItem* N7 = nullptr;
    TMenuItem* BuildAVIMenu = nullptr;
    TMenuItem* BuildAVICMenu = nullptr;
    QMenu* Options1 = nullptr;
    TMenuItem* ShowHints = nullptr;
    TMenuItem* ShowFileNames = nullptr;
    TMenuItem* ShowFrameNumbers = nullptr;
    TMenuItem* AutoPlayChk = nullptr;
    TMenuItem* N6 = nullptr;
    TMenuItem* FitPreviewChk = nullptr;
    TMenuItem* FolderNamesChk = nullptr;
    TMenuItem* ThumbnailsChk = nullptr;
    TMenuItem* TimelineChk = nullptr;
    TMenuItem* OnionSkinChk = nullptr;
    TMenuItem* ScrubSoundChk = nullptr;
    QMenu* About1 = nullptr;
    TMenuItem* About2 = nullptr;

    // The window's state besides its components.
    // The name last taken for preview, set before the file is checked, so failed names count.
    std::string LastPreviewName;
    bool ListResizing = false;         // DPanel paints nothing while ListPanelResize realigns it
    TSurface PreviewBitmap;            // the image of the selected frame, empty at first
    TPreviewImage PreviewImage;        // the blocks of the file last read for preview
    HDRAWDIB DrawDibContext = nullptr; // draws the held image into PreviewBitmap
    std::vector<std::string> FrameClipboard; // names of cut or copied frames
    bool DrawFileNames = true;
    bool DrawFrameNumbers = true;
    // The work: names, durations, rate, output, compression, switches and their history.
    TFrameDocument Document;
    const TIntegerList& FlipDurations = Document.Durations(); // by position of Listbox1
    bool MovieOpen = false; // playback state, always written together with MoviePlaying
    bool MoviePlaying = false;
    // The invisible player of built files; how each play ended reaches MediaPlayer1Notify.
    TMediaPlayer* MediaPlayer1 = nullptr;
    // The progress window of the build this window runs, nullptr between builds. A close of
    // the window meanwhile waits for the build to end (CloseAfterBuild).
    TBuildWnd* RunningBuild = nullptr;
    bool CloseAfterBuild = false;
    // Who answers the compression-options dialog of a compressed build; empty: the program's
    // own dialog (tests answer it in code).
    TSaveOptionsDialog CompressionDialog;
    // Listbox1's model of Document; goes before Document does.
    std::unique_ptr<TFrameListModel> ListModel;
    // The project's file (empty for untitled work), what was last opened or saved, and what of
    // a project the window does not show otherwise.
    std::string ProjectFile;
    TProject SavedProject;
    // The movie's size as SizeBox and FitBox show it, a project's own size among them.
    TProjectSize OutputSize;
    // The soundtrack (Add Sound, Remove Sound, or the open project's); its offset, gain and
    // on/off are saved back as they were read. Switches this window has no control for stay in
    // Document.
    TProjectSound Sound;
    std::set<std::string> MissingFrames; // frames of the project opened whose files were missing

    // The Options beside those above; unlike them they are remembered between runs.
    bool FitPreview = false;       // a frame larger than DPanel is scaled down to fit it
    bool ShowFolderInNames = true; // tiles show the whole path, else the file's own name
    bool ShowThumbnails = false;   // tiles show a small picture of their frame at their left
    // The box a thumbnail fits into, in the window's units (the screen's pixels are finer).
    static constexpr int ThumbnailWidth = 64;
    static constexpr int ThumbnailHeight = 48;
    bool ShowTimeline = false; // the timeline of holds along the bottom of DPanel
    bool OnionSkin = false;    // the frame before the current one drawn faintly over the preview
    bool ScrubSound = false;   // selecting a frame plays its stretch of the soundtrack once
    // The strip of cells as wide as their holds, a second view of Document; hidden while
    // ShowTimeline is off. It goes before Document does.
    TTimeline* Timeline = nullptr;
    // Pixels per period the timeline starts at: wide enough for a thumbnail in a cell of one.
    static constexpr int TimelineZoom = 24;
    // The frame before the shown one as the display area would show it, kept for the file it
    // was made of, so stepping forward reads each neighbour once.
    TSurface OnionFrame;
    std::string OnionName;
    QSize OnionBox; // the box it was read for (empty: at its own size)
    // What is laid over the preview now: the file of the frame drawn faintly (empty: none).
    std::string OnionShown;
    // The text the display area shows while the list is empty.
    static constexpr const char* EmptyListText = "Drop images here";
    // Makes the thumbnails while ShowThumbnails is on, else nullptr.
    std::unique_ptr<TThumbnailCache> Thumbnails;
    // The held image scaled to DPanel while FitPreview is on and it is larger than DPanel;
    // empty otherwise, and then PreviewBitmap is shown as it is.
    TSurface FittedPreview;
    std::unique_ptr<TFrameBox> PreviewBox; // decodes the held image for FittedPreview
    // The line at the bottom of the window: the list's length and running time, the selected
    // frame's size and kind, and what a play had to skip.
    QLabel* StatusLine = nullptr;
    // Plays the list in DPanel without a build (Play Frames); never nullptr.
    TFramePlay* FramePlay = nullptr;
    // Where Play Frames and Scrub Sound are heard: the computer's audio device, or what a test
    // put in its place (UseSoundOutput); never nullptr.
    TSoundOutput* SoundOutput = nullptr;
    std::unique_ptr<TSoundOutput> AudioDevice;
    // The stretch Scrub Sound plays, kept open between selections of the same sound; nullptr
    // until one is played.
    std::unique_ptr<TPlaySound> ScrubPlay;

    // Thumbnails are made by Reader from now on (empty: the frame files themselves), for tests
    // that hold the reader back.
    void UseThumbnailReader(std::function<TSurface(const std::string&, int, int)> Reader);
    // Makes FramePlay anew on Clock (nullptr: the system clock), for tests that move time.
    void UseFramePlayClock(TPlayerClock* Clock);
    // Plays the sound through Output from now on (not owned; it must outlive its use here);
    // nullptr: the computer's audio device.
    void UseSoundOutput(TSoundOutput* Output);
    // Makes MediaPlayer1 anew on Clock (nullptr: the system clock), its movies' sound on Sound
    // (not owned; nullptr: an audio device of its own, as the movie may play alongside Play
    // Frames), for tests that move time themselves.
    void UsePlayerClock(TPlayerClock* Clock, TSoundOutput* Sound = nullptr);

    // Start-up and shut-down. The command line's files come into the list as the work to start
    // from (CommandLine.cpp).
    void FormCreate(QObject* Sender);
    void OpenCommandLine(const std::vector<std::string>& Files);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void Exit1Click(QObject* Sender);

    // Pages, output file, the list panel's edge.
    void TabSet1Change(QObject* Sender, int16_t NewTab, bool& AllowChange);
    void Button1Click(QObject* Sender);
    TWMNCHitTest ListPanelNCHitTest(QObject* Sender, TWMNCHitTest M);
    void ListPanelResize(QObject* Sender);
    void ListPanelPaint(QObject* Sender);

    // Options menu and About.
    void Options1Click(QObject* Sender);
    void ShowHintsClick(QObject* Sender);
    void ShowFileNamesClick(QObject* Sender);
    void ShowFrameNumbersClick(QObject* Sender);
    void AutoPlayChkClick(QObject* Sender);
    void About2Click(QObject* Sender);
    void FitPreviewChkClick(QObject* Sender);
    void FolderNamesChkClick(QObject* Sender);
    void ThumbnailsChkClick(QObject* Sender);
    void TimelineChkClick(QObject* Sender);
    void OnionSkinChkClick(QObject* Sender);
    void ScrubSoundChkClick(QObject* Sender);

    // The drawn list.
    void Listbox1MeasureItem(QObject* Sender, int Index, int& Height);
    void Listbox1DrawItem(QObject* Sender, int Index, QRect Rect, TOwnerDrawState State);

    // Edit menu.
    void Undo1Click(QObject* Sender);
    void Redo1Click(QObject* Sender);
    void CutSelectedClick(QObject* Sender);
    void CopySelectedClick(QObject* Sender);
    void PasteAtSelectedClick(QObject* Sender);
    void RemoveSelectedClick(QObject* Sender);
    void Pasteat1Click(QObject* Sender);
    void PasteAfterLastItemClick(QObject* Sender);
    void SortList1Click(QObject* Sender);
    // Sorts in the natural order; names that are one numbered series with gaps get a note on
    // the status line naming the missing numbers.
    void SortNaturally1Click(QObject* Sender);
    void ClearfileListClick(QObject* Sender);
    // Items dragged to another place in the list.
    void Listbox1MoveItems(QObject* Sender, const std::vector<int>& Rows, int Before);
    // File menu.
    void OpenProject1Click(QObject* Sender);
    void SaveProject1Click(QObject* Sender);
    void SaveProjectAs1Click(QObject* Sender);
    void ImportConcat1Click(QObject* Sender);
    void ExportConcat1Click(QObject* Sender);
    // Images chosen in a file dialog (several files, or a folder) join the list as a drop's do.
    void AddImages1Click(QObject* Sender);
    // An animation or a movie chosen in a file dialog becomes its pictures (Fu1Import.cpp).
    void ImportFrames1Click(QObject* Sender);
    // The same for FileName, as one step; a file that is no animation adds nothing, with a word.
    void ImportFrames(const std::string& FileName);
    // Where imported pictures go: beside the project, else the output file, else the animation.
    std::string ImportFramesFolder(const std::string& Animation) const;
    // A sound file chosen in a file dialog becomes the soundtrack once it is read (Fu1Sound.cpp).
    void AddSound1Click(QObject* Sender);
    void RemoveSound1Click(QObject* Sender);
    void OpenFileList1Click(QObject* Sender);
    void SaveFileList1Click(QObject* Sender);
    // Build AVI menu and playback.
    void BuildAVIMenuClick(QObject* Sender);
    void BuildAVICMenuClick(QObject* Sender);
    void MediaPlayer1Notify(QObject* Sender);
    void PlayFramesMenuClick(QObject* Sender);
    // Selection, duration and the display area.
    void Listbox1Click(QObject* Sender);
    void FlipSpinChange(QObject* Sender);
    void DPanelPaint(QObject* Sender);
    void DPanelResize(QObject* Sender);
    // Makes the entry Delta rows from the current one current, as a click on it does (Left and
    // Right, comma and full stop); nothing past either end.
    void StepItem(int Delta);
    // A click on the timeline's cell of Row, as a click on its tile.
    void TimelineFrameClicked(int Row);
    // Window messages: files dropped on the window, palette changes.
    void WMDropFiles(TMessage& Msg);
    void WMQueryNewPalette(TMessage& Msg);
    void WMPaletteChanged(TMessage& Msg);

    // Projects (Fu1Project.cpp). The project the window shows: Document's, with the Options'
    // switches, the output size and the soundtrack.
    TProject CurrentProject() const;
    // Puts Project in place of the work (the history is forgotten); the display area shows its
    // first frame, or nothing. Missing frames are marked and named in a message.
    void PutProject(const TProject& Project, const std::string& FileName);
    // Reads FileName whole, then puts it in place; one that cannot be read changes nothing.
    void OpenProjectFile(const std::string& FileName);
    // false when the user cancelled.
    bool SaveProjectCommand();
    bool SaveProjectAsCommand();
    // Unsaved changes: an edit since the last open or save, or for a project, other settings.
    bool HasUnsavedChanges() const;
    // Asks Save, Discard or Cancel when there are unsaved changes; false: cancelled.
    bool MayDiscardChanges();
    void UpdateWindowTitle();
    // The Undo and Redo items name the step they would take back or replay, and are greyed
    // when there is none; the title follows the saved state.
    void RefreshHistoryItems();

    // Builds (BuildCommands.cpp): a second build while one runs does nothing.
    void RunBuildCommand(TBuildKind Kind);
    void MovieNotified();
    // true when a build runs: it is asked to stop, and the window closes after it.
    bool CloseWaitsForBuild();

    // The remembered switches, output file and rate (Settings.cpp).
    void RestoreSettings();
    void RememberSettings() const;

    // The text an entry draws as its name: the whole path, or with ShowFolderInNames off the
    // file's own name.
    QString EntryName(int Index) const;
    // Brings FittedPreview up to the held image and DPanel's size.
    void RefitPreview();
    // Shows the list's summary and the selected frame's size and kind in StatusLine.
    void UpdateStatusLine();
    // Shows Note after the summary for as long as the list stays as it is now (empty: none).
    void ShowListNote(const std::string& Note);
    // Shows OutputSize in SizeBox and FitBox, adding a size of its own when it is none of theirs.
    void ShowOutputSize();
    // The area of DPanel a preview is placed in, in the screen's own pixels (its size times the
    // device pixel ratio), less the timeline while it shows.
    QSize DPanelPixels() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    // One build inside its progress window (BuildCommands.cpp).
    void BuildAndPlay(TBuildWnd& Progress, TBuildKind Kind);
    // The Edit menu's steps (Fu1Edit.cpp).
    std::vector<int> SelectedRows() const;
    void RemoveSelectedRows(const std::string& Caption);
    void InsertClipboard(int Position, const std::string& Caption);
    void AppendClipboard(const std::string& Caption);
    void AfterHistoryStep();
    // Project steps (Fu1Project.cpp).
    void SaveProjectAs(const std::string& FileName);
    void Saved(const std::string& FileName, TProject Project);
    std::vector<std::string> MarkMissing(const std::vector<TProjectFrame>& Frames);
    void FillRecentProjects();
    void OpenProjectCommand();
    void ImportConcatCommand();
    void ExportConcatCommand();
    // The soundtrack's steps (Fu1Sound.cpp).
    void AddSoundCommand();
    void PutSound(const TProjectSound& NewSound);
    QString SoundStatus() const; // "; sound: NAME", empty without one
    // The soundtrack as a play hears it and a build keeps it.
    TSoundTrack SoundTrack() const;
    // Scrub Sound: plays the stretch of entry Row's frame once (Scrub Sound on, a sound used and
    // no play running), cutting off the stretch before it.
    void ScrubFrame(int Row);
    void StopScrub();
    void ConnectScrub(); // the remembered switch, and the feeding of the output
    QTimer scrubFeed_;   // keeps ScrubPlay's output fed while its stretch is written
    // Keeps Document's fields as the Options page and menu show them.
    void StoreFields();
    // Shows the first frame in the display area, or clears the area when the list is empty
    // or the frame cannot be shown.
    void ShowListStart();
    // Shows Name's frame, that of entry Row, as a click on its entry does; an unreadable one
    // keeps the area.
    void ShowPreview(const std::string& Name, int Row);
    // The file whose frame lies faintly over the preview of Row: the one before it while
    // OnionSkin is on, else empty.
    std::string OnionNameFor(int Row) const;
    // Lays the frame before Row over PreviewBitmap (OnionSkin on, Row > 0), reading it once,
    // as the preview reads its own frame.
    void LayOnionSkin(int Row);
    // Lays it, fitted as the preview is, over FittedPreview.
    void LayFittedOnionSkin();
    // Brings OnionFrame up to OnionShown and the way the preview reads and fits now.
    void ReadOnionFrame();
    // Shows the current entry's frame again, for a switch that changes how it is drawn.
    void RedrawCurrentPreview();
    // The timeline marks what the list selects and shows its current entry.
    void SyncTimelineSelection();
    void CreateTimeline();
    // The timeline shows Sound's waveform in a row of its own (Fu1Timeline.cpp).
    void ShowTimelineSound();
    // Paints EmptyListText in the middle of the display area, in the display's colours.
    void PaintEmptyList(class QPainter& Canvas);

    void MakeThumbnails();
    std::function<TSurface(const std::string&, int, int)> thumbnailReader_;
    QTimer statusRefresh_; // draws the status line again once an edit's steps are done
    std::string kindOf_;   // the file kind_ was found for
    QString kind_;         // its kind, as the status line shows it
    void CreateComponents();
    void CreateShapeControls();
    // Appends Files (images or folders) as a drop does; what folders left out goes to the note.
    void AppendImageFiles(uint16_t HDrop, const std::string& Caption);
    std::string listNote_;               // the note on the list, or empty
    std::vector<std::string> noteNames_; // the list the note was made for
    void CreateViewParts();
    void ConnectViewEvents();
    void CreateMenus();
    void ConnectEvents();
    void KeepListPanelInBounds();
};
