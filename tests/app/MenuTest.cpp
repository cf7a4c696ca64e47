// The menu bar, the Options menu with its switches and captions, the hints and the About box.
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextDocument>

#include "WindowFixture.h"
#include "app/About.h"
#include "app/MenuItem.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"
#include "display/ListBox.h"

namespace {

// One menu item as it is laid out. The caption "-" marks a separator, an empty shortcut means
// none, and "|" parts alternative keys, as in "Ctrl+Shift+Z|Ctrl+Y". Several captions end in a
// blank that belongs to the text and is compared.
struct ItemCase {
    const char* menu;
    const char* name;
    const char* caption;
    const char* shortCut;
};

void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << c.name;
}

// Every item in the order of its menu.
const ItemCase MenuItems[] = {
    {"File1", "OpenProject1", "Open Project...", "Ctrl+O"},
    {"File1", "SaveProject1", "Save Project", "Ctrl+Shift+S"},
    {"File1", "SaveProjectAs1", "Save Project As...", ""},
    {"File1", "RecentProjects1", "Recent Projects", ""},
    {"File1", "ImportConcat1", "Import Concat Script...", ""},
    {"File1", "ExportConcat1", "Export Concat Script...", ""},
    {"File1", "AddImages1", "Add Images...", ""},
    {"File1", "ImportFrames1", "Import Frames...", ""},
    {"File1", "AddSound1", "Add Sound...", ""},
    {"File1", "RemoveSound1", "Remove Sound", ""},
    {"File1", "N10", "-", ""},
    {"File1", "OpenFileList1", "Open File List", ""},
    {"File1", "SaveFileList1", "Save File List", ""},
    {"File1", "N4", "-", ""},
    {"File1", "Exit1", "E&xit", ""},
    {"EditMenu", "Undo1", "Undo", "Ctrl+Z"},
    {"EditMenu", "Redo1", "Redo", "Ctrl+Shift+Z|Ctrl+Y"},
    {"EditMenu", "N11", "-", ""},
    {"EditMenu", "CutSelected", "Cut ", "Ctrl+X"},
    {"EditMenu", "CopySelected", "Copy ", "Ctrl+C"},
    {"EditMenu", "PasteAtSelected", "Paste ", "Ctrl+V"},
    {"EditMenu", "RemoveSelected", "Delete", "Del"},
    {"EditMenu", "N2", "-", ""},
    {"EditMenu", "Pasteat1", "Paste At &Beginning", ""},
    {"EditMenu", "PasteAfterLastItem", "Paste End of &List ", ""},
    {"EditMenu", "N5", "-", ""},
    {"EditMenu", "SortList1", "Sort List", "Ctrl+S"},
    {"EditMenu", "SortNaturally1", "Sort Naturally", ""},
    {"EditMenu", "ClearfileList", "Clear File List", "Shift+Del"},
    {"Build1", "PlayFramesMenu", "Play Frames", "Space"},
    {"Build1", "N7", "-", ""},
    {"Build1", "BuildAVIMenu", "Build AVI (No Compression)", "F9"},
    {"Build1", "BuildAVICMenu", "Build AVI With Compression", "F10"},
    {"Options1", "ShowHints", "Show Hints", ""},
    {"Options1", "ShowFileNames", "Show File Names", ""},
    {"Options1", "ShowFrameNumbers", "Show Frame Numbers", ""},
    {"Options1", "AutoPlayChk", "AutoPlay AVI After Build", ""},
    {"Options1", "N6", "-", ""},
    {"Options1", "FitPreviewChk", "Fit Preview", ""},
    {"Options1", "FolderNamesChk", "Show Folder In Names", ""},
    {"Options1", "ThumbnailsChk", "Show Thumbnails", ""},
    {"Options1", "TimelineChk", "Show Timeline", ""},
    {"Options1", "OnionSkinChk", "Onion Skin", ""},
    {"Options1", "ScrubSoundChk", "Scrub Sound", ""},
    {"About1", "About2", "About ..", ""},
};

class MenuItemTest : public WindowTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(MenuItemTest, CaptionShortCutAndPlace) {
    const ItemCase& c = GetParam();
    // Menus are looked up by object name below the menu bar, and the item below its menu, so an
    // item moved to another menu is not found.
    auto* menu = wnd.menuBar()->findChild<QMenu*>(c.menu);
    ASSERT_NE(menu, nullptr);
    auto* item = menu->findChild<TMenuItem*>(c.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), c.caption);
    EXPECT_EQ(item->ShortCut(), c.shortCut);
    EXPECT_EQ(item->Action()->isSeparator(), std::string(c.caption) == "-");
    // The item keeps "-" as its caption while the action behind it has an empty text, so the two
    // cases are checked differently.
    if (item->Action()->isSeparator()) {
        EXPECT_TRUE(item->Action()->text().isEmpty()) << "a separator line shows no text";
    } else {
        EXPECT_EQ(item->Action()->text().toStdString(), c.caption) << "trailing blanks kept";
    }
    // Its place among the menu's actions.
    int index = 0;
    // Counts the rows of the same menu that come before this one. For "N11" these are Undo1 and
    // Redo1, which gives index 2; the rows of the File menu add nothing. The table therefore has
    // to list each menu completely and in order, and a new item needs its row at the right place.
    for (const ItemCase& other : MenuItems) {
        if (std::string(other.name) == c.name) {
            break;
        }
        index += std::string(other.menu) == c.menu ? 1 : 0;
    }
    // Guards the element access on the next line.
    ASSERT_LT(index, menu->actions().size());
    EXPECT_EQ(menu->actions()[index], item->Action());
}

INSTANTIATE_TEST_SUITE_P(Items, MenuItemTest, ::testing::ValuesIn(MenuItems));

TEST_F(WindowTest, MenuBarOrderAndCaptions) {
    QStringList captions;
    QStringList names;
    // Each action of the bar stands for one menu, so captions come from the action and object
    // names from the menu behind it.
    for (QAction* a : wnd.menuBar()->actions()) {
        captions << a->text();
        names << a->menu()->objectName();
    }
    EXPECT_EQ(names, QStringList({"File1", "EditMenu", "Build1", "Options1", "About1"}));
    EXPECT_EQ(captions.mid(0, 4), QStringList({"&File", "&Edit", "Build AVI", "Options"}));
    EXPECT_EQ(wnd.About1->actions().size(), 1);
}

struct KeyCase {
    const char* item;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.item;
}

class ShortCutTest : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ShortCutTest, KeyInTheListReachesItsItemOnly) {
    std::map<std::string, int> clicks;
    // Every item gets a counter in place of its real handler. No build, playback or file dialog
    // starts, and an item that answers by mistake is recorded too.
    for (TMenuItem* item : wnd.findChildren<TMenuItem*>()) {
        item->OnClick = [&clicks](QObject* Sender) {
            ++clicks[Sender->objectName().toStdString()];
        };
    }
    wnd.Document.PutNames(wnd.Document.Count(), {"a.bmp"});
    wnd.activateWindow();
    // Qt delivers shortcuts in the active window, and activation may take a moment, so the test
    // waits for it before sending a key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wnd));
    wnd.Listbox1->setFocus();
    QTest::keyClick(wnd.Listbox1, GetParam().key, GetParam().modifiers);
    // The whole map is compared: a second item that reacts, or one item clicked twice, fails just
    // as a missing click does.
    EXPECT_EQ(clicks, (std::map<std::string, int>{{GetParam().item, 1}}));
}

// Some keys differ by a modifier alone: Ctrl+S sorts while Ctrl+Shift+S saves the project, and Del
// removes the selected entries while Shift+Del clears the list.
INSTANTIATE_TEST_SUITE_P(
    Keys, ShortCutTest,
    ::testing::Values(KeyCase{"CutSelected", Qt::Key_X, Qt::ControlModifier},
                      KeyCase{"CopySelected", Qt::Key_C, Qt::ControlModifier},
                      KeyCase{"PasteAtSelected", Qt::Key_V, Qt::ControlModifier},
                      KeyCase{"RemoveSelected", Qt::Key_Delete, Qt::NoModifier},
                      KeyCase{"SortList1", Qt::Key_S, Qt::ControlModifier},
                      KeyCase{"ClearfileList", Qt::Key_Delete, Qt::ShiftModifier},
                      KeyCase{"BuildAVIMenu", Qt::Key_F9, Qt::NoModifier},
                      KeyCase{"OpenProject1", Qt::Key_O, Qt::ControlModifier},
                      KeyCase{"SaveProject1", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
                      KeyCase{"BuildAVICMenu", Qt::Key_F10, Qt::NoModifier},
                      KeyCase{"PlayFramesMenu", Qt::Key_Space, Qt::NoModifier}));

TEST_F(WindowTest, KeysTypedIntoAnEditBoxEditTheBox) {
    // Del and Ctrl+V are menu shortcuts too. While an edit box has the focus they must work on its
    // text, or typing there would remove or paste frames.
    int removes = 0;
    int pastes = 0;
    wnd.RemoveSelected->OnClick = [&](QObject*) { ++removes; };
    wnd.PasteAtSelected->OnClick = [&](QObject*) { ++pastes; };
    wnd.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wnd));
    // The edit box is on the AVI Options page, which is brought forward before the box gets the
    // focus.
    wnd.TabSet1->setCurrentIndex(1);
    wnd.FileEdit->setText("abc");
    wnd.FileEdit->setFocus();
    // setText() leaves the cursor at the end, where Del has nothing to remove. From the start it
    // turns "abc" into "bc".
    wnd.FileEdit->setCursorPosition(0);
    QTest::keyClick(wnd.FileEdit, Qt::Key_Delete);
    EXPECT_EQ(wnd.FileEdit->text(), "bc");
    QTest::keyClick(wnd.FileEdit, Qt::Key_V, Qt::ControlModifier);
    // The text after pasting is not compared, as it depends on the clipboard; what counts is that
    // neither menu item was clicked.
    EXPECT_EQ(removes, 0);
    EXPECT_EQ(pastes, 0);
}

// The captions shown when the Options menu opens.
QStringList OpenOptions(TAVIListWnd& wnd) {
    // Emitting the signal runs the same refresh as opening the menu, without a popup on the
    // screen. Captions are brought up to date at this moment, so reading them earlier gives the
    // state of the last opening.
    emit wnd.Options1->aboutToShow();
    QStringList captions;
    for (TMenuItem* item :
         {wnd.ShowHints, wnd.ShowFileNames, wnd.ShowFrameNumbers, wnd.AutoPlayChk}) {
        // The menu shows a check mark exactly when the item holds one, and no empty box.
        EXPECT_EQ(item->Action()->isChecked(), item->Checked());
        // An item is made checkable just while it is checked, since a checkable item without a
        // mark could be drawn with an empty box.
        EXPECT_EQ(item->Action()->isCheckable(), item->Checked());
        // The suffix puts the check mark into the string, so a single list comparison covers both
        // caption and mark.
        captions << QString::fromStdString(item->Caption()) +
                        (item->Checked() ? QStringLiteral(" [x]") : QString());
    }
    return captions;
}

TEST_F(WindowTest, OptionsMenuCaptionsOnFirstOpening) {
    // As laid out, before the menu has opened.
    EXPECT_EQ(wnd.ShowFileNames->Caption(), "Show File Names");
    EXPECT_EQ(wnd.ShowFrameNumbers->Caption(), "Show Frame Numbers");
    // The captions of the two list switches name what a click will do, so with names and numbers
    // drawn they read "Hide". The other two show their state with a check mark.
    EXPECT_EQ(OpenOptions(wnd),
              QStringList({"Show Hints [x]", "Hide File Names", "Hide Frame Numbers",
                           "AutoPlay AVI After Build [x]"}));
    EXPECT_TRUE(wnd.ShowHints->Action()->isChecked());
    EXPECT_FALSE(wnd.ShowFileNames->Action()->isCheckable());
}

TEST_F(WindowTest, OptionsMenuOpenedForRealRefreshesItsCaptions) {
    // The field is set directly, without a click, so the right caption can come from the refresh
    // on opening alone.
    wnd.DrawFrameNumbers = false;
    // popup() returns at once, unlike exec(), so the captions can be checked while the menu is
    // open.
    wnd.Options1->popup(wnd.mapToGlobal(QPoint(10, 10)));
    EXPECT_EQ(wnd.ShowFrameNumbers->Caption(), "Show Frame Numbers");
    EXPECT_EQ(wnd.ShowFileNames->Caption(), "Hide File Names");
    wnd.Options1->hide();
}

// The item to click and what all four switches then show. Listing all four catches a click that
// changes a neighbour as well.
struct ToggleCase {
    const char* item;
    QStringList afterOne;
};

void PrintTo(const ToggleCase& c, std::ostream* os) {
    *os << c.item;
}

class OptionsToggle : public WindowTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(OptionsToggle, EachClickFlipsOneSwitchAndTheNextOpeningSaysSo) {
    auto* item = wnd.Options1->findChild<TMenuItem*>(GetParam().item);
    ASSERT_NE(item, nullptr);
    // The state before the first click is kept, and the second click has to lead back to it
    // exactly.
    const QStringList fresh = OpenOptions(wnd);
    item->Action()->trigger();
    EXPECT_EQ(OpenOptions(wnd), GetParam().afterOne);
    item->Action()->trigger();
    EXPECT_EQ(OpenOptions(wnd), fresh);
}

// The switches differ in how they show "off": ShowHints just loses its mark, the two list switches
// change between Hide and Show, and AutoPlayChk loses its mark and gets another caption.
INSTANTIATE_TEST_SUITE_P(
    Switches, OptionsToggle,
    ::testing::Values(ToggleCase{"ShowHints",
                                 {"Show Hints", "Hide File Names", "Hide Frame Numbers",
                                  "AutoPlay AVI After Build [x]"}},
                      ToggleCase{"ShowFileNames",
                                 {"Show Hints [x]", "Show File Names", "Hide Frame Numbers",
                                  "AutoPlay AVI After Build [x]"}},
                      ToggleCase{"ShowFrameNumbers",
                                 {"Show Hints [x]", "Hide File Names", "Show Frame Numbers",
                                  "AutoPlay AVI After Build [x]"}},
                      ToggleCase{"AutoPlayChk",
                                 {"Show Hints [x]", "Hide File Names", "Hide Frame Numbers",
                                  "NO AutoPlay AVI After Build"}}));

TEST_F(WindowTest, ListSwitchesChangeWhatIsDrawn) {
    // The other flag is checked after the first click as well, as the two must not affect each
    // other.
    wnd.ShowFileNames->Click();
    EXPECT_FALSE(wnd.DrawFileNames);
    EXPECT_TRUE(wnd.DrawFrameNumbers);
    wnd.ShowFrameNumbers->Click();
    EXPECT_FALSE(wnd.DrawFrameNumbers);
    wnd.ShowFileNames->Click();
    wnd.ShowFrameNumbers->Click();
    EXPECT_TRUE(wnd.DrawFileNames);
    EXPECT_TRUE(wnd.DrawFrameNumbers);
}

// Puts a line break between the lines and none after the last. An empty string gives a blank line.
QString Lines(std::initializer_list<const char*> lines) {
    QStringList list;
    for (const char* l : lines) {
        list << l;
    }
    return list.join(u'\n');
}

TEST_F(WindowTest, HintsOnlyOnTheFourControlsWithTheirTexts) {
    const QString listHint =
        Lines({"The Image File List is Used to Build the AVI File (animation).", "",
               "To add a file, DRAG & DROP a Bitmap File (*.BMP)",
               "from the File Manager (Or The Win 95 Explorer)",
               "The top item represents the first frame.", "To move an item use the Edit Menu."});
    const QString displayHint = Lines({"This is the Display Area.",
                                       "It displays the images you select in the Image File List.",
                                       "<-- The Image File list is to the left."});
    // The example in the text works out: 32 flips at 8 frames per second last 32 / 8 = 4 seconds.
    // The blank after the last full stop is part of the hint.
    const QString spinHint = Lines(
        {"THE FLIP DURATION FOR THE SELECTED FRAME.",
         "The Flip Duration is the number of Flips for The SELECTED frame.", "", "For Example,",
         "If you selected 32 (here) for frame #1", "And build the AVI at 8 frames per second.",
         "Frame #1 will be displayed for 4 Seconds. "});
    const std::map<QWidget*, QString> hints = {{wnd.Listbox1, listHint},
                                               {wnd.DPanel, displayHint},
                                               {wnd.FlipSpin, spinHint},
                                               {wnd.Button1, "Press to Select A New File Name."}};
    for (const auto& [widget, text] : hints) {
        EXPECT_EQ(widget->toolTip(), text) << widget->objectName().toStdString();
        // Qt shows a tool tip that looks like HTML as rich text, where line breaks would be lost.
        // The "<--" in the display area's hint makes this worth checking.
        EXPECT_FALSE(Qt::mightBeRichText(text)) << "shown as plain lines";
    }
    // Covers every widget below the window, including the inner parts of the controls, so a hint
    // on a further control has to be entered in the map above.
    for (QWidget* w : wnd.findChildren<QWidget*>()) {
        if (hints.count(w) == 0) {
            EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        }
    }
    EXPECT_TRUE(wnd.toolTip().isEmpty());
    // 12632256 is 192 * 65536 + 192 * 256 + 192, the same silver as in the next check. With three
    // equal parts the order of the colours does not matter.
    EXPECT_EQ(Application()->HintColor(), 12632256u);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(192, 192, 192));

    // Where the mouse rests: over the list's entries, the spin edit's box, the display area.
    wnd.Document.PutNames(wnd.Document.Count(), {"a.bmp"});
    // The viewport has no tool tip of its own, so the list's hint must come through. The first
    // point is on the entry, the second at row 100, below its 37 rows.
    EXPECT_EQ(HintAt(wnd.Listbox1->viewport(), QPoint(20, 10)), listHint);
    EXPECT_EQ(HintAt(wnd.Listbox1->viewport(), QPoint(20, 100)), listHint);
    EXPECT_EQ(HintAt(wnd.DPanel), displayHint);
    // The mouse rests on the edit box inside the spin edit, which must pass on the hint of the
    // control around it.
    QWidget* spinBox = wnd.FlipSpin->findChild<QLineEdit*>();
    ASSERT_NE(spinBox, nullptr);
    EXPECT_EQ(HintAt(spinBox), spinHint);
    // The strip at the panel's edge belongs to the list panel, which has no hint, and must not
    // borrow one from the list.
    EXPECT_EQ(HintAt(wnd.ListPanel, QPoint(wnd.ListPanel->width() - 3, 50)), "");
    wnd.TabSet1->setCurrentIndex(1);
    EXPECT_EQ(HintAt(wnd.Button1), "Press to Select A New File Name.");
    EXPECT_EQ(HintAt(wnd.FileEdit), "");
    EXPECT_EQ(HintAt(wnd.OptionsPanel, QPoint(150, 150)), "");
}

TEST_F(WindowTest, ShowHintsTurnsEveryHintOffAndOn) {
    QWidget* spinBox = wnd.FlipSpin->findChild<QLineEdit*>();
    ASSERT_NE(spinBox, nullptr);
    wnd.ShowHints->Click();
    EXPECT_FALSE(wnd.ShowHints->Checked());
    // The switch acts for the whole application, which is why controls on both pages are tried.
    EXPECT_FALSE(Application()->ShowHint());
    EXPECT_EQ(HintAt(wnd.Listbox1->viewport()), "");
    EXPECT_EQ(HintAt(wnd.DPanel), "");
    EXPECT_EQ(HintAt(spinBox), "");
    wnd.TabSet1->setCurrentIndex(1);
    EXPECT_EQ(HintAt(wnd.Button1), "") << "Button1 included";

    wnd.ShowHints->Click();
    EXPECT_TRUE(wnd.ShowHints->Checked());
    EXPECT_TRUE(Application()->ShowHint());
    // The options page is still in front, so the button is checked first and the other controls
    // after switching back.
    EXPECT_EQ(HintAt(wnd.Button1), "Press to Select A New File Name.");
    wnd.TabSet1->setCurrentIndex(0);
    EXPECT_FALSE(HintAt(wnd.DPanel).isEmpty());
    EXPECT_FALSE(HintAt(spinBox).isEmpty());
}

TEST_F(WindowTest, AboutBoxNamesTheProgram) {
    wnd.About2->Action()->trigger();
    // The box is recorded by the test's dialogs, so the test goes on without anyone pressing OK.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("Flickwright"), std::string::npos);
    // The caption comes from the running program, here the test executable, so renaming that
    // executable means changing this text.
    EXPECT_EQ(dialogs.shown[0].caption, "test_app") << "the program's file name";
    EXPECT_EQ(dialogs.shown[0].caption, ProgramFileName());
    EXPECT_EQ(dialogs.shown[0].buttons, mbOK);
}

} // namespace
