// The menu bar MainMenu1: every menu and item with its caption, short-cut and handler.
#include <QMenu>
#include <QMenuBar>

#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "display/ListBox.h"

namespace {

using THandler = void (TAVIListWnd::*)(QObject*);

// Builds the menu bar from a constant table, so that captions, short-cuts and handlers stand
// together and the order of the table is the order on screen. Each entry names, by pointer to
// member, the window's field that receives the finished item, and the window's method that a click
// calls. CreateMenus walks the menus and their entries, fills those fields, and then makes the few
// settings the table cannot express. The fields are not usable before it has run. A null handler
// marks an entry that does nothing by itself: a separator, or Recent Projects, which opens a
// submenu.
struct TMenuEntry {
    TMenuItem* TAVIListWnd::*Item;
    const char* Name;
    const char* Caption; // "&" marks the access letter, "-" is a separator line
    const char* ShortCut;
    THandler Handler;
};

// One menu with its entries. Items does not own its entries, it refers to an array that lives as
// long as the table because the table is initialised in place with braces. Assigning a braced list
// to Items later, or passing one through a constructor, would leave it pointing at an array that
// is gone.
struct TMenuTable {
    QMenu* TAVIListWnd::*Menu;
    const char* Name;
    const char* Caption;
    std::initializer_list<TMenuEntry> Items;
};

// Captions ending in a blank keep it.
const TMenuTable MainMenu1[] = {
    {&TAVIListWnd::File1,
     "File1",
     "&File",
     {
         {&TAVIListWnd::OpenProject1, "OpenProject1", "Open Project...", "Ctrl+O",
          &TAVIListWnd::OpenProject1Click},
         {&TAVIListWnd::SaveProject1, "SaveProject1", "Save Project", "Ctrl+Shift+S",
          &TAVIListWnd::SaveProject1Click},
         {&TAVIListWnd::SaveProjectAs1, "SaveProjectAs1", "Save Project As...", "",
          &TAVIListWnd::SaveProjectAs1Click},
         {&TAVIListWnd::RecentProjects1, "RecentProjects1", "Recent Projects", "", nullptr},
         {&TAVIListWnd::ImportConcat1, "ImportConcat1", "Import Concat Script...", "",
          &TAVIListWnd::ImportConcat1Click},
         {&TAVIListWnd::ExportConcat1, "ExportConcat1", "Export Concat Script...", "",
          &TAVIListWnd::ExportConcat1Click},
         {&TAVIListWnd::AddImages1, "AddImages1", "Add Images...", "",
          &TAVIListWnd::AddImages1Click},
         {&TAVIListWnd::ImportFrames1, "ImportFrames1", "Import Frames...", "",
          &TAVIListWnd::ImportFrames1Click},
         {&TAVIListWnd::AddSound1, "AddSound1", "Add Sound...", "", &TAVIListWnd::AddSound1Click},
         {&TAVIListWnd::RemoveSound1, "RemoveSound1", "Remove Sound", "",
          &TAVIListWnd::RemoveSound1Click},
         {&TAVIListWnd::N10, "N10", "-", "", nullptr},
         {&TAVIListWnd::OpenFileList1, "OpenFileList1", "Open File List", "",
          &TAVIListWnd::OpenFileList1Click},
         {&TAVIListWnd::SaveFileList1, "SaveFileList1", "Save File List", "",
          &TAVIListWnd::SaveFileList1Click},
         {&TAVIListWnd::N4, "N4", "-", "", nullptr},
         {&TAVIListWnd::Exit1, "Exit1", "E&xit", "", &TAVIListWnd::Exit1Click},
     }},
    {&TAVIListWnd::EditMenu,
     "EditMenu",
     "&Edit",
     {
         {&TAVIListWnd::Undo1, "Undo1", "Undo", "Ctrl+Z", &TAVIListWnd::Undo1Click},
         {&TAVIListWnd::Redo1, "Redo1", "Redo", "Ctrl+Shift+Z|Ctrl+Y", &TAVIListWnd::Redo1Click},
         {&TAVIListWnd::N11, "N11", "-", "", nullptr},
         {&TAVIListWnd::CutSelected, "CutSelected", "Cut ", "Ctrl+X",
          &TAVIListWnd::CutSelectedClick},
         {&TAVIListWnd::CopySelected, "CopySelected", "Copy ", "Ctrl+C",
          &TAVIListWnd::CopySelectedClick},
         {&TAVIListWnd::PasteAtSelected, "PasteAtSelected", "Paste ", "Ctrl+V",
          &TAVIListWnd::PasteAtSelectedClick},
         {&TAVIListWnd::RemoveSelected, "RemoveSelected", "Delete", "Del",
          &TAVIListWnd::RemoveSelectedClick},
         {&TAVIListWnd::N2, "N2", "-", "", nullptr},
         {&TAVIListWnd::Pasteat1, "Pasteat1", "Paste At &Beginning", "",
          &TAVIListWnd::Pasteat1Click},
         {&TAVIListWnd::PasteAfterLastItem, "PasteAfterLastItem", "Paste End of &List ", "",
          &TAVIListWnd::PasteAfterLastItemClick},
         {&TAVIListWnd::N5, "N5", "-", "", nullptr},
         {&TAVIListWnd::SortList1, "SortList1", "Sort List", "Ctrl+S",
          &TAVIListWnd::SortList1Click},
         {&TAVIListWnd::SortNaturally1, "SortNaturally1", "Sort Naturally", "",
          &TAVIListWnd::SortNaturally1Click},
         {&TAVIListWnd::ClearfileList, "ClearfileList", "Clear File List", "Shift+Del",
          &TAVIListWnd::ClearfileListClick},
     }},
    {&TAVIListWnd::Build1,
     "Build1",
     "Build AVI",
     {
         {&TAVIListWnd::PlayFramesMenu, "PlayFramesMenu", "Play Frames", "Space",
          &TAVIListWnd::PlayFramesMenuClick},
         {&TAVIListWnd::N7, "N7", "-", "", nullptr},
         {&TAVIListWnd::BuildAVIMenu, "BuildAVIMenu", "Build AVI (No Compression)", "F9",
          &TAVIListWnd::BuildAVIMenuClick},
         {&TAVIListWnd::BuildAVICMenu, "BuildAVICMenu", "Build AVI With Compression", "F10",
          &TAVIListWnd::BuildAVICMenuClick},
     }},
    {&TAVIListWnd::Options1,
     "Options1",
     "Options",
     {
         {&TAVIListWnd::ShowHints, "ShowHints", "Show Hints", "", &TAVIListWnd::ShowHintsClick},
         {&TAVIListWnd::ShowFileNames, "ShowFileNames", "Show File Names", "",
          &TAVIListWnd::ShowFileNamesClick},
         {&TAVIListWnd::ShowFrameNumbers, "ShowFrameNumbers", "Show Frame Numbers", "",
          &TAVIListWnd::ShowFrameNumbersClick},
         {&TAVIListWnd::AutoPlayChk, "AutoPlayChk", "AutoPlay AVI After Build", "",
          &TAVIListWnd::AutoPlayChkClick},
         {&TAVIListWnd::N6, "N6", "-", "", nullptr},
         {&TAVIListWnd::FitPreviewChk, "FitPreviewChk", "Fit Preview", "",
          &TAVIListWnd::FitPreviewChkClick},
         {&TAVIListWnd::FolderNamesChk, "FolderNamesChk", "Show Folder In Names", "",
          &TAVIListWnd::FolderNamesChkClick},
         {&TAVIListWnd::ThumbnailsChk, "ThumbnailsChk", "Show Thumbnails", "",
          &TAVIListWnd::ThumbnailsChkClick},
         {&TAVIListWnd::TimelineChk, "TimelineChk", "Show Timeline", "",
          &TAVIListWnd::TimelineChkClick},
         {&TAVIListWnd::OnionSkinChk, "OnionSkinChk", "Onion Skin", "",
          &TAVIListWnd::OnionSkinChkClick},
         {&TAVIListWnd::ScrubSoundChk, "ScrubSoundChk", "Scrub Sound", "",
          &TAVIListWnd::ScrubSoundChkClick},
     }},
    {&TAVIListWnd::About1,
     "About1",
     "&Help",
     {
         {&TAVIListWnd::About2, "About2", "About ..", "", &TAVIListWnd::About2Click},
     }},
};

} // namespace

// Runs once the list box exists, as the end of the method attaches an action to it. To add an
// item, declare its field and handler in the window's class and add a line to the table; the loops
// need no change.
void TAVIListWnd::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    for (const TMenuTable& table : MainMenu1) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(table.Caption));
        menu->setObjectName(table.Name);
        // Stores the menu in the field the table names, for example File1 for the first menu. The
        // code after the loops relies on that.
        this->*table.Menu = menu;
        for (const TMenuEntry& entry : table.Items) {
            auto* item = new TMenuItem(entry.Name, entry.Caption, menu);
            // The text comes straight from the table: an empty string for an item without a
            // short-cut, or two key sequences joined by "|", as for Redo.
            item->SetShortCut(entry.ShortCut);
            // Separators and Recent Projects have no handler, and calling a null pointer to member
            // would be undefined, so their OnClick is left alone.
            if (entry.Handler != nullptr) {
                // Keeps the window's address and a copy of the pointer to member, so the item
                // calls the method on this window. The item must therefore not be clicked after
                // the window is gone.
                item->OnClick = [this, handler = entry.Handler](QObject* Sender) {
                    (this->*handler)(Sender);
                };
            }
            menu->addAction(item->Action());
            // From here on the item can be reached by its field, as ShowHints and AutoPlayChk are
            // just below.
            this->*entry.Item = item;
        }
    }
    // These two start with a tick. It has to wait until the loops are done, because they fill the
    // fields.
    ShowHints->SetChecked(true);
    AutoPlayChk->SetChecked(true);
    // Space plays only while the list has the focus: typed into an edit box it is a blank.
    PlayFramesMenu->Action()->setShortcutContext(Qt::WidgetShortcut);
    // A widget short-cut works only for widgets that the action was added to. Being in the menu is
    // not enough, so without this line Space would do nothing in the list.
    Listbox1->addAction(PlayFramesMenu->Action());
    // Made empty here and given File1 as its parent, which deletes it along with itself.
    // FillRecentProjects clears and fills it.
    RecentProjectsMenu = new QMenu(File1);
    RecentProjectsMenu->setObjectName("RecentProjectsMenu");
    // Turns the plain entry into one that opens a submenu, which is why the table gives it no
    // handler.
    RecentProjects1->Action()->setMenu(RecentProjectsMenu);
}
