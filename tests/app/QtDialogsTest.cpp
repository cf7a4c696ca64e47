// The Qt dialog service: real message boxes and file dialogs, driven from the test, and the
// conversion of the program's filters into Qt's.
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "ModalHelper.h"
#include "app/FileFilter.h"
#include "app/OutputFile.h"
#include "app/QtDialogs.h"
#include "common/Dialogs.h"

namespace {

// Checks two layers: the pure functions that turn "description|pattern" filter strings into Qt
// name filters, and the dialog service that shows real QMessageBox and QFileDialog windows. The
// dialog tests hand WhenModal a callback first and then make the call that opens the dialog. The
// callback inspects the window and closes it by a click, accept or reject, which lets the call
// return its answer to the test. Values needed afterwards are copied into locals of the test,
// because the dialog is examined only inside the callback.
struct FilterCase {
    const char* filter;
    std::vector<const char*> expected;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside FilterCase. The
// quotes keep the empty filter visible in a failure message, as "".
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << '"' << c.filter << '"';
}

// Only TEST_P uses this class. The plain TESTs with the same suite name below derive from
// ::testing::Test, and the parameterized ones are registered as Filters/FileFilterTest, so the two
// do not collide.
class FileFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileFilterTest, ConvertsToQtNameFilters) {
    QStringList expected;
    for (const char* e : GetParam().expected) {
        expected << e;
    }
    EXPECT_EQ(QtNameFilters(GetParam().filter), expected);
}

// Each pattern is expected as written, then in upper case, then in lower case, with repeats
// dropped: *.Avi gives three forms, *.LST two. A description that already ends in its own pattern
// is not given it twice, while "(x)" is kept as ordinary text. *.* becomes *, which also matches
// names without a dot. An entry lacking a bar or a pattern yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Filters, FileFilterTest,
    ::testing::Values(
        FilterCase{"File List (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*",
                   {"File List (*.LST *.lst)", "Text File (*.TXT *.txt)", "All Files (*)"}},
        FilterCase{"", {}},
        FilterCase{"Bitmaps|*.bmp;*.DIB", {"Bitmaps (*.bmp *.BMP *.DIB *.dib)"}},
        FilterCase{"Odd (x)|*.Avi", {"Odd (x) (*.Avi *.AVI *.avi)"}}, FilterCase{"No pattern", {}},
        FilterCase{"Empty|", {}}, FilterCase{"|*.AVI", {"(*.AVI *.avi)"}}));

TEST(FileFilterTest, TheImageFilterNamesEveryKindInBothCases) {
    const QStringList filters = QtNameFilters(ImageFilesFilter);
    // Fatal on purpose: the lines below index entries 0 to 2.
    ASSERT_EQ(filters.size(), 3);
    // Only the start is compared, so further patterns may follow PPM without changing this test.
    EXPECT_TRUE(filters[0].startsWith("Images (*.bmp *.BMP *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG "
                                      "*.tif *.TIF *.tiff *.TIFF *.webp *.WEBP *.gif *.GIF "
                                      "*.tga *.TGA *.ppm *.PPM "))
        << filters[0].toStdString();
    EXPECT_EQ(filters[1], "Bitmaps (*.bmp *.BMP)");
    EXPECT_EQ(filters[2], "All files (*)");
}

TEST(FileFilterTest, Wildcards) {
    EXPECT_TRUE(HasWildcards("*.AVI"));
    EXPECT_TRUE(HasWildcards("frame?.bmp"));
    EXPECT_FALSE(HasWildcards("/tmp/Temp.AVI"));
    EXPECT_EQ(QtPatterns("*.AVI"), QStringList({"*.AVI", "*.avi"}));
}

// Joins the button captions for comparison. Mnemonic ampersands are removed, and the texts are
// sorted because the button order depends on the platform style. Expected strings must therefore
// be alphabetical, such as "Cancel,No,Yes".
QString ButtonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) {
        texts << b->text().remove(u'&');
    }
    texts.sort();
    return texts.join(u',');
}

TEST(QtDialogsTest, ShowMessageShowsARealBoxWithOneOkButton) {
    TQtDialogs dialogs;
    bool seen = false;
    // Registered before ShowMessage, which returns only once the box is closed. An ASSERT in here
    // leaves just the lambda, so seen is what tells the test that the box was reached.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), "Flickwright");
        EXPECT_EQ(box->text(), "Cannot open file /no/such.bmp");
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(ButtonTexts(box), "OK");
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.ShowMessage("Cannot open file /no/such.bmp");
    EXPECT_TRUE(seen);

    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "flickwright");
        EXPECT_EQ(box->text(), "<b>not rich</b>") << "texts are shown as they are";
        // QMessageBox guesses the format by default and would render the tags as bold text.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.ShowMessage("<b>not rich</b>", "flickwright");
}

// The About box is a plain message: centred on the screen by its own final size, whatever its
// text makes of that size. (Placed by its size before layout, the box stood 10 px left of and
// 40 px above the centre of a 1024 x 768 X screen; the offscreen platform does not show that.)
TEST(QtDialogsTest, ShowMessageIsCentredOnTheScreen) {
    TQtDialogs dialogs;
    for (const char* text : {"Flickwright", "Flickwright\n\nBuilds an AVI video from a list of "
                                            "bitmap files, and a good deal more besides."}) {
        QRect placed;
        WhenModal([&](QWidget* w) {
            // Once the event that places it by its frame has come too.
            QTimer::singleShot(20, w, [&placed, w] {
                // Read before the click, which closes the box. The lambda holds w by value because
                // it runs after the enclosing callback has returned; placed belongs to the test
                // and outlives both.
                placed = w->frameGeometry();
                qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
            });
        });
        dialogs.ShowMessage(text, "flickwright");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A default QRect is empty, so this fails if the timer never stored a position.
        ASSERT_FALSE(placed.isEmpty());
        // QRect::center works in whole pixels: a screen spanning 0 to 1023 gives 511, not 511.5.
        // One pixel of rounding is therefore allowed.
        EXPECT_LE(std::abs(placed.center().x() - screen.center().x()), 1) << text;
        EXPECT_LE(std::abs(placed.center().y() - screen.center().y()), 1) << text;
    }
}

// The type determines the expected caption and the mask the expected buttons; press is the button
// clicked and result the answer it must produce. shownButtons follows the sorted form of
// ButtonTexts.
struct DlgCase {
    TMsgDlgType type;
    unsigned buttons;
    const char* caption;
    const char* shownButtons;
    QMessageBox::StandardButton press;
    TModalResult result;
};

class MessageDlgTest : public ::testing::TestWithParam<DlgCase> {};

TEST_P(MessageDlgTest, CaptionButtonsAndAnswer) {
    TQtDialogs dialogs;
    const DlgCase c = GetParam();
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), c.caption);
        EXPECT_EQ(box->text(), "Append to the list?");
        EXPECT_EQ(ButtonTexts(box), c.shownButtons);
        box->button(c.press)->click();
    });
    EXPECT_EQ(dialogs.MessageDlg("Append to the list?", c.type, c.buttons), c.result);
}

// The confirmation type appears with different masks and presses, so an answer fixed by the type
// alone would fail.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageDlgTest,
    ::testing::Values(DlgCase{TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, "Confirm",
                              "Cancel,No,Yes", QMessageBox::No, mrNo},
                      DlgCase{TMsgDlgType::mtConfirmation, mbYes | mbNo, "Confirm", "No,Yes",
                              QMessageBox::Yes, mrYes},
                      DlgCase{TMsgDlgType::mtInformation, mbOK, "Information", "OK",
                              QMessageBox::Ok, mrOk},
                      DlgCase{TMsgDlgType::mtWarning, mbOK | mbCancel, "Warning", "Cancel,OK",
                              QMessageBox::Cancel, mrCancel},
                      DlgCase{TMsgDlgType::mtError, mbOK, "Error", "OK", QMessageBox::Ok, mrOk}));

TEST(QtDialogsTest, SaveDialogOpensOnTheWildcardAndReturnsThePathAsChosen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString chosen = QDir(dir.path()).filePath("movie"); // no extension
    TQtDialogs dialogs;
    TFileDialogOptions options;
    options.Title = "Choosing a File Name";
    options.OverwritePrompt = true;
    // With no Filter set, the wildcard in the name supplies the dialog's only filter, in both
    // cases.
    std::string name = "*.AVI";
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Choosing a File Name");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"*.AVI *.avi"});
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        // With a default suffix Qt would add an extension, and "movie" would not come back
        // unchanged.
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        dialog->selectFile(chosen);
        // accept is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(dialogs.SaveFile(options, name));
    EXPECT_EQ(name, chosen.toStdString());
}

// The movie's save dialog on the real dialog: it lists the .AVI files through the AVI entry of
// its filter, selected, and offers the other kinds below it.
TEST(QtDialogsTest, MovieSaveDialogOpensOnTheAviEntryAndOffersEveryKind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TQtDialogs dialogs;
    // ChooseOutputFile is given no dialog service, so the one under test is installed globally for
    // the call.
    SetDialogs(&dialogs);
    const QString chosen = QDir(dir.path()).filePath("walk.webm");
    QStringList filters;
    QString selected;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Choosing a File Name");
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::string name = "/tmp/Temp.AVI";
    const bool accepted = ChooseOutputFile(name);
    // Must come before the ASSERTs: a failing one returns at once and would leave the global
    // pointer aimed at a destroyed local.
    SetDialogs(nullptr);
    ASSERT_TRUE(accepted);
    // The .webm name comes back whole although the AVI entry was selected.
    EXPECT_EQ(name, chosen.toStdString());
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters[0].toStdString(), "AVI (*.AVI *.avi)");
    EXPECT_EQ(selected.toStdString(), filters[0].toStdString());
    EXPECT_EQ(filters.join(" | ").toStdString(),
              QtNameFilters(QString::fromStdString(MovieFilesFilter())).join(" | ").toStdString())
        << "no entry of the name's own besides the AVI one";
}

// The whole pattern list has to match, either inside an entry's parentheses or as a bare entry.
// The result is the zero-based index, or -1 when nothing matches or the list is empty.
TEST(FileFilterTest, TheEntryOfAWildcardIsFoundByItsPatternsOnly) {
    const QStringList filters = {"AVI (*.AVI *.avi)", "MP4 (*.MP4 *.mp4 *.M4V *.m4v)",
                                 "*.GIF *.gif"};
    EXPECT_EQ(FilterOfPatterns(filters, "*.AVI *.avi"), 0);
    EXPECT_EQ(FilterOfPatterns(filters, "*.GIF *.gif"), 2);
    EXPECT_EQ(FilterOfPatterns(filters, "*.MP4 *.mp4"), -1) << "a part of an entry is not it";
    EXPECT_EQ(FilterOfPatterns(filters, "*.avi"), -1);
    EXPECT_EQ(FilterOfPatterns({}, "*.AVI *.avi"), -1);
}

TEST(QtDialogsTest, CancelledDialogLeavesTheNameAlone) {
    TQtDialogs dialogs;
    TFileDialogOptions options;
    options.Filter = "File List (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*";
    // Counted from one: 2 selects the Text File entry, as the callback checks.
    options.FilterIndex = 2;
    std::string name = "list.lst";
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->nameFilters().size(), 3);
        EXPECT_EQ(dialog->selectedNameFilter(), "Text File (*.TXT *.txt)");
        dialog->reject();
    });
    EXPECT_FALSE(dialogs.OpenFile(options, name));
    EXPECT_EQ(name, "list.lst");
}

} // namespace
