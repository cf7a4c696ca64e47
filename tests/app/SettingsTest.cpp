// Remembered settings: what one window leaves at its close, the next one starts with; the
// settings live in the test's own folder, never in the home folder.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "WindowFixture.h"
#include "app/Settings.h"
#include "controls/Aspedit.h"
#include "framelist/FileListDialog.h"

namespace {

// Makes another main window the way the fixture makes wnd. Tests close the earlier window first,
// as its settings are stored at the close. A window that isn't exposed in time fails the test but
// is still returned.
std::unique_ptr<TAVIListWnd> NewWindow() {
    auto w = std::make_unique<TAVIListWnd>();
    w->ShowCentred();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
}

TEST_F(WindowTest, SettingsLiveInTheTestFolder) {
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, "Flickwright", "Flickwright");
    EXPECT_FALSE(store.fileName().startsWith(QDir::homePath() + "/.config"))
        << store.fileName().toStdString();
    // The check above would accept any folder outside .config; this one requires the temporary
    // folder.
    EXPECT_TRUE(QFileInfo(store.fileName()).absolutePath().startsWith(QDir::tempPath()))
        << store.fileName().toStdString();
}

TEST_F(WindowTest, QtsOwnDialogStateLivesInTheTestFolderToo) {
    // Where Qt's file dialogs keep their history and last folder.
    const QSettings qt(QSettings::UserScope, "QtProject");
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, "Flickwright", "Flickwright");
    // Compared as a prefix, since Qt keeps its own file directly in the settings folder, while the
    // program's file lies one level down, in a folder named after the organisation.
    EXPECT_TRUE(store.fileName().startsWith(QFileInfo(qt.fileName()).absolutePath() + "/"))
        << qt.fileName().toStdString() << " beside " << store.fileName().toStdString();
}

// Every value is moved away from what a new window starts with, so a default can't pass for a
// remembered setting. The frame numbers are left alone and must stay on.
TEST_F(WindowTest, ClosedWindowLeavesItsSettingsToTheNext) {
    wnd.ShowHints->Click();
    wnd.ShowFileNames->Click();
    wnd.AutoPlayChk->Click();
    wnd.ConstantRateChk->click();
    wnd.FileEdit->setText("/somewhere/else/walk.mkv");
    wnd.FPSSpin->SetValue(25);
    wnd.setGeometry(40, 50, 600, 420);
    // Lets pending move and resize events arrive, so that placed is the geometry the window really
    // got, which may differ from the one asked for.
    QCoreApplication::processEvents();
    const QRect placed = wnd.geometry();
    wnd.close();

    auto next = NewWindow();
    EXPECT_FALSE(next->ShowHints->Checked());
    // The hint switch belongs to the program, not to a window; the fixture turns it on again for
    // the next test.
    EXPECT_FALSE(Application()->ShowHint());
    EXPECT_FALSE(next->DrawFileNames);
    EXPECT_TRUE(next->DrawFrameNumbers);
    EXPECT_FALSE(next->AutoPlayChk->Checked());
    EXPECT_TRUE(next->ConstantRateChk->isChecked());
    EXPECT_EQ(next->FileEdit->text(), "/somewhere/else/walk.mkv");
    EXPECT_EQ(next->FPSSpin->Value(), 25);
    EXPECT_EQ(next->geometry().size(), placed.size());
    EXPECT_EQ(next->geometry().topLeft(), placed.topLeft());
}

// Off is remembered as well as on: the box starts off only in a window with nothing stored.
TEST_F(WindowTest, TheConstantRateBoxIsRememberedOnAndOff) {
    EXPECT_FALSE(wnd.ConstantRateChk->isChecked());
    wnd.ConstantRateChk->click();
    wnd.close();
    auto second = NewWindow();
    ASSERT_TRUE(second->ConstantRateChk->isChecked());
    // The second argument is the answer when nothing is stored. It is the opposite of the expected
    // value here and at the end, so the result can only come from the store.
    EXPECT_TRUE(TSettings::Toggle("ConstantRateChk", false));
    second->ConstantRateChk->click();
    second->close();
    auto third = NewWindow();
    EXPECT_FALSE(third->ConstantRateChk->isChecked());
    EXPECT_FALSE(TSettings::Toggle("ConstantRateChk", true));
}

TEST_F(WindowTest, ExitRemembersToo) {
    wnd.FPSSpin->SetValue(12);
    wnd.Exit1->Click();
    // 8 would be the answer with nothing stored, so 12 shows that leaving through the menu saved
    // the rate.
    EXPECT_EQ(TSettings::FrameRate(8), 12);
}

TEST_F(WindowTest, UnreadableStoredRateTakesTheDefault) {
    // The temporary QSettings writes its value out when it is destroyed at the end of this
    // statement, before the next window reads it.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Flickwright", "Flickwright")
        .setValue("Output/FrameRate", "fast");
    EXPECT_EQ(NewWindow()->FPSSpin->Value(), 8);
    // Zero is readable as a number but is no usable rate, so it gives way to 8 as well.
    TSettings::SetFrameRate(0);
    EXPECT_EQ(NewWindow()->FPSSpin->Value(), 8);
}

TEST_F(WindowTest, EachDialogOpensWhereItWasLastUsed) {
    QTemporaryDir lists;
    QTemporaryDir movies;
    const std::string list = lists.filePath("frames.lst").toStdString();
    QFile f(QString::fromStdString(list));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    dialogs.files = {list};
    wnd.OpenFileList1->Click();
    dialogs.files = {movies.filePath("out.avi").toStdString()};
    wnd.Button1->click();
    wnd.close();

    auto next = NewWindow();
    // Forgets the dialogs of the first window, so that entries 0 and 1 below are the two opened by
    // the next one.
    dialogs.fileDialogs.clear();
    dialogs.files = {"", ""};
    next->OpenFileList1->Click();
    next->Button1->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogs[0].InitialDir, lists.path().toStdString());
    EXPECT_EQ(dialogs.fileDialogs[1].InitialDir, movies.path().toStdString());
    // A dialog never used has no folder of its own.
    dialogs.files = {""};
    // Saving a list has a folder memory separate from opening one, so the folder remembered for
    // OpenFileList1 doesn't show up here.
    next->SaveFileList1->Click();
    EXPECT_EQ(dialogs.fileDialogs.back().InitialDir, "");
}

// With a limit of N the loop adds projects 0 to N+2, three more than fit. Adding 5 again must put
// it first without a second entry, which leaves N+2, the last one of the loop, in second place.
// The store is cleared first because it outlives single tests.
TEST(RecentProjects, MostRecentFirstWithoutRepeatsUpToTheLimit) {
    TSettings::Clear();
    for (int i = 0; i < TSettings::MaxRecentProjects + 3; ++i) {
        TSettings::AddRecentProject(QString("/p/%1.flickwright").arg(i));
    }
    TSettings::AddRecentProject("/p/5.flickwright");
    QStringList recent = TSettings::RecentProjects();
    ASSERT_EQ(recent.size(), TSettings::MaxRecentProjects);
    EXPECT_EQ(recent[0], "/p/5.flickwright");
    EXPECT_EQ(recent[1], QString("/p/%1.flickwright").arg(TSettings::MaxRecentProjects + 2));
    EXPECT_EQ(recent.count("/p/5.flickwright"), 1);
    TSettings::RemoveRecentProject("/p/5.flickwright");
    EXPECT_FALSE(TSettings::RecentProjects().contains("/p/5.flickwright"));
}

} // namespace
