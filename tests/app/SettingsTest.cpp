// Remembered settings: what one window leaves at its close, the next one starts with; the
// settings live in the test's own folder, never in the home folder.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "app/OutputFile.h"
#include "app/Settings.h"
#include "controls/Aspedit.h"
#include "framelist/FileListDialog.h"

namespace {

// Changes settings in one main window, closes it, then makes another with NewWindow and reads its
// controls to see what came through the store. The order matters: the values are expected to be
// stored once the first window is closed, so the next one is made only after that. The
// RecentProjects and OutputFileSetting tests use no window; they empty the store with
// TSettings::Clear, call TSettings directly and open the same INI store through QSettings to
// inspect or plant raw values.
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
    EXPECT_TRUE(QFileInfo(store.fileName()).absolutePath().startsWith(QDir::tempPath()))
        << store.fileName().toStdString();
}

TEST_F(WindowTest, QtsOwnDialogStateLivesInTheTestFolderToo) {
    // Where Qt's file dialogs keep their history and last folder.
    const QSettings qt(QSettings::UserScope, "QtProject");
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, "Flickwright", "Flickwright");
    // Without an application name Qt's file sits directly in the settings folder, while the store
    // lies one level lower, in Flickwright/, so the first folder must be a prefix of the second
    // path. The added slash keeps a folder whose name merely begins the same from matching.
    EXPECT_TRUE(store.fileName().startsWith(QFileInfo(qt.fileName()).absolutePath() + "/"))
        << qt.fileName().toStdString() << " beside " << store.fileName().toStdString();
}

TEST_F(WindowTest, ClosedWindowLeavesItsSettingsToTheNext) {
    // Each click flips a switch away from its starting state, so a window that ignored the store
    // would fail the checks below.
    wnd.ShowHints->Click();
    wnd.ShowFileNames->Click();
    wnd.AutoPlayChk->Click();
    wnd.ConstantRateChk->click();
    wnd.FileEdit->setText("/somewhere/else/walk.mkv");
    wnd.FPSSpin->SetValue(25);
    wnd.setGeometry(40, 50, 600, 420);
    // Lets the window system's answer to the move arrive, so that placed is the geometry the
    // window really got and not merely the one asked for.
    QCoreApplication::processEvents();
    const QRect placed = wnd.geometry();
    wnd.close();

    auto next = NewWindow();
    EXPECT_FALSE(next->ShowHints->Checked());
    EXPECT_FALSE(Application()->ShowHint());
    EXPECT_FALSE(next->DrawFileNames);
    // Not touched above: switching the file names off must not take the frame numbers with it.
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
    // The default passed is the opposite of the value expected, here and at the end of the test,
    // so the answer can only come from a stored value. A missing entry would give the default and
    // fail.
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
    EXPECT_EQ(TSettings::FrameRate(8), 12);
}

TEST_F(WindowTest, UnreadableStoredRateTakesTheDefault) {
    // QSettings objects on one file share their values within a process, so the window made next
    // sees this text although the temporary is gone by then.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Flickwright", "Flickwright")
        .setValue("Output/FrameRate", "fast");
    EXPECT_EQ(NewWindow()->FPSSpin->Value(), 8);
    // Zero does convert to a number, unlike the text above, but is no usable rate, so it takes the
    // default by a different route.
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
    // Drops the first window's dialogs from the record, so that entries 0 and 1 are the two opened
    // next. The empty answers cancel them.
    dialogs.fileDialogs.clear();
    dialogs.files = {"", ""};
    next->OpenFileList1->Click();
    next->Button1->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogs[0].InitialDir, lists.path().toStdString());
    EXPECT_EQ(dialogs.fileDialogs[1].InitialDir, movies.path().toStdString());
    // A dialog never used has no folder of its own.
    dialogs.files = {""};
    next->SaveFileList1->Click();
    EXPECT_EQ(dialogs.fileDialogs.back().InitialDir, "");
}

TEST(RecentProjects, MostRecentFirstWithoutRepeatsUpToTheLimit) {
    TSettings::Clear();
    const auto path = [](int i) { return "/p/" + std::to_string(i) + ".flickwright"; };
    for (int i = 0; i < TSettings::MaxRecentProjects + 3; ++i) {
        TSettings::AddRecentProject(path(i));
    }
    // With a limit of 10 the loop adds 0 to 12 and the list keeps 12 down to 3. Adding 5 again
    // moves it to the front, giving 5, 12, 11 and so on, still 10 long; hence the loop's last path
    // is expected at index 1.
    TSettings::AddRecentProject("/p/5.flickwright");
    std::vector<std::string> recent = TSettings::RecentProjects();
    ASSERT_EQ(recent.size(), size_t(TSettings::MaxRecentProjects));
    EXPECT_EQ(recent[0], "/p/5.flickwright");
    EXPECT_EQ(recent[1], path(TSettings::MaxRecentProjects + 2));
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "/p/5.flickwright"), 1);
    TSettings::RemoveRecentProject("/p/5.flickwright");
    recent = TSettings::RecentProjects();
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "/p/5.flickwright"), 0);
}

// Names are bytes: one that is not UTF-8 comes back as it went in, beside UTF-8 ones, which the
// settings file keeps as text, as it always did.
TEST(RecentProjects, KeepNamesThatAreNotUtf8ByteForByte) {
    TSettings::Clear();
    // The bytes ff and fe occur in no UTF-8 text. The dot also ends the escape: a hex digit
    // straight after it would be read as part of the number.
    const std::string bad = "/p/bad\xff\xfe.flickwright";
    const std::string plain = "/p/caf\xc3\xa9.flickwright";
    TSettings::AddRecentProject(plain);
    TSettings::AddRecentProject(bad);
    EXPECT_EQ(TSettings::RecentProjects(), (std::vector<std::string>{bad, plain}));
    {
        const QSettings store(QSettings::IniFormat, QSettings::UserScope, "Flickwright",
                              "Flickwright");
        const QVariantList stored = store.value("RecentProjects").toList();
        ASSERT_EQ(stored.size(), 2);
        EXPECT_EQ(stored[1].typeId(), QMetaType::QString);
        EXPECT_EQ(stored[1].toString(), QString::fromUtf8(plain.c_str()));
    }
    // The file itself holds the bytes: a copy of it, read afresh, gives them back.
    QString copy;
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, "Flickwright", "Flickwright");
        // Writes pending changes out first; the copy below is made from the disk and would
        // otherwise miss them.
        store.sync();
        // Reading the same path again could be answered from the values QSettings shares in
        // memory. A path not opened before has to be parsed from the file.
        copy = store.fileName() + ".copy.ini";
        // QFile::copy does not overwrite, so a copy left by an interrupted run would make it fail.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(store.fileName(), copy));
    }
    const QVariantList read =
        QSettings(copy, QSettings::IniFormat).value("RecentProjects").toList();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].toByteArray().toStdString(), bad);
    EXPECT_EQ(read[1].toString(), QString::fromUtf8(plain.c_str()));
    QFile::remove(copy);
    TSettings::RemoveRecentProject(bad);
    EXPECT_EQ(TSettings::RecentProjects(), (std::vector<std::string>{plain}));
}

// Settings written before names were kept as bytes: a list of text, or a single name.
TEST(RecentProjects, ReadsTheTextListsOfEarlierSettings) {
    TSettings::Clear();
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, "Flickwright", "Flickwright");
        store.setValue("RecentProjects", QStringList{"/p/a.flickwright",
                                                     QString::fromUtf8("/p/\xc3\xa9.flickwright")});
    }
    EXPECT_EQ(TSettings::RecentProjects(),
              (std::vector<std::string>{"/p/a.flickwright", "/p/\xc3\xa9.flickwright"}));
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, "Flickwright", "Flickwright");
        // Plain text in place of a list, which is also how an INI file gives back a text list of
        // one entry. It must count as a list of one.
        store.setValue("RecentProjects", QString("/p/one.flickwright"));
    }
    EXPECT_EQ(TSettings::RecentProjects(), (std::vector<std::string>{"/p/one.flickwright"}));
}

TEST(OutputFileSetting, KeepsANameThatIsNotUtf8ByteForByte) {
    TSettings::Clear();
    EXPECT_EQ(TSettings::OutputFile("/tmp/Temp.AVI"), "/tmp/Temp.AVI");
    TSettings::SetOutputFile("/m/out\xff.avi");
    EXPECT_EQ(TSettings::OutputFile("/tmp/Temp.AVI"), "/m/out\xff.avi");
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, "Flickwright", "Flickwright");
        store.setValue("Output/File", QString("/m/earlier.mkv")); // as earlier settings hold it
    }
    EXPECT_EQ(TSettings::OutputFile("/tmp/Temp.AVI"), "/m/earlier.mkv");
}

// A name set in the output box that the box cannot show comes back as it was set, until the
// box is edited.
TEST_F(WindowTest, OutputBoxKeepsANameThatIsNotUtf8UntilEdited) {
    SetOutputText(*wnd.FileEdit, "/m/out\xff.avi");
    EXPECT_EQ(OutputText(*wnd.FileEdit), "/m/out\xff.avi");
    wnd.close();
    auto next = NewWindow();
    EXPECT_EQ(OutputText(*next->FileEdit), "/m/out\xff.avi");
    // Setting the box's own text counts as an edit, so the bytes kept beside it must no longer
    // win.
    next->FileEdit->setText("/m/typed.avi");
    EXPECT_EQ(OutputText(*next->FileEdit), "/m/typed.avi");
}

} // namespace
