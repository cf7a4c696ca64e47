// The main window: a fresh start, its layout, page switching, the output file, the list
// panel's draggable edge, and shut-down.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include "WindowFixture.h"
#include "app/FileFilter.h"
#include "app/OutputFile.h"
#include "compress/MovieFormats.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"
#include "display/ListBox.h"

namespace {

// Which page lies in front: the one that gets a point in the middle of the client area.
QWidget* PageInFront(TAVIListWnd& wnd) {
    // childAt() gives the deepest widget under the point, which may be a list or a panel inside
    // the page. The loop climbs until it reaches a direct child of the client area, which is the
    // page itself. The result is null when nothing lies there. The point is 20 pixels from the
    // top, well away from the tab strip at the bottom.
    QWidget* client = wnd.centralWidget();
    QWidget* hit = client->childAt(client->width() / 2, 20);
    while (hit != nullptr && hit->parentWidget() != client) {
        hit = hit->parentWidget();
    }
    return hit;
}

TEST_F(WindowTest, FreshStart) {
    EXPECT_EQ(wnd.windowTitle(), "Flickwright");
    EXPECT_EQ(wnd.objectName(), "AVIListWnd");
    EXPECT_FALSE(wnd.windowIcon().isNull());
    EXPECT_EQ(PageInFront(wnd), wnd.FilesPanel) << "the Construct page is in front";
    EXPECT_EQ(wnd.TabSet1->currentIndex(), 0);
    ASSERT_EQ(wnd.TabSet1->count(), 2);
    EXPECT_EQ(wnd.TabSet1->tabText(0), "Construct");
    EXPECT_EQ(wnd.TabSet1->tabText(1), "AVI Options");
    EXPECT_EQ(wnd.Listbox1->Count(), 0);
    EXPECT_EQ(wnd.FlipSpin->Value(), 1);
    EXPECT_EQ(wnd.FlipSpin->Text(), "1");
    EXPECT_EQ(wnd.FlipSpin->MinValue(), 1);
    EXPECT_EQ(wnd.FlipSpin->MaxValue(), 1000000);
    EXPECT_EQ(wnd.FPSSpin->Value(), 8);
    EXPECT_EQ(wnd.FPSSpin->MinValue(), 1);
    EXPECT_EQ(wnd.FPSSpin->MaxValue(), 10000);
    EXPECT_EQ(wnd.FlipDurations.Count(), 0);
    EXPECT_TRUE(wnd.FrameClipboard.empty());
    EXPECT_TRUE(wnd.DrawFileNames);
    EXPECT_TRUE(wnd.DrawFrameNumbers);
    EXPECT_FALSE(wnd.ListResizing);
    EXPECT_FALSE(wnd.MovieOpen);
    EXPECT_FALSE(wnd.MoviePlaying);
    EXPECT_TRUE(wnd.acceptDrops());
    // Starting up must not put a message box in front of the user.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_NE(wnd.DrawDibContext, nullptr);
    EXPECT_TRUE(wnd.PreviewBitmap.Empty());

    // The AVI Options page: the default output path and 8 frames per second.
    wnd.TabSet1->setCurrentIndex(1);
#ifdef _WIN32
    EXPECT_EQ(wnd.FileEdit->text(), "C:\\Temp.AVI");
#else
    EXPECT_EQ(wnd.FileEdit->text(), QDir(QDir::tempPath()).filePath("Temp.AVI"));
#endif
    // The literal path above and DefaultOutputFile() have to agree, so changing the default means
    // changing both.
    EXPECT_EQ(wnd.FileEdit->text().toStdString(), DefaultOutputFile());
    EXPECT_EQ(wnd.FPSSpin->Text(), "8");
}

TEST_F(WindowTest, FirstShownCentredAtItsOuterSize) {
    // frameGeometry() includes the title bar and borders, which geometry() leaves out.
    EXPECT_EQ(wnd.frameGeometry().size(), QSize(474, 317));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of slack is needed because QRect::center() rounds down: with a width of 474 it
    // gives left + 236, though the true middle lies half a pixel further on.
    EXPECT_LE(std::abs(wnd.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(wnd.frameGeometry().center().y() - screen.center().y()), 1);
}

// One widget of the AVI Options page, with its place relative to that page. For a label just the
// top-left corner of the place is compared. The text is compared for labels and push buttons, so
// the empty text of the edit box and the spin edit is not checked.
struct PlaceCase {
    const char* name;
    QRect place;
    const char* text;
    bool bold;
};

// GoogleTest finds this function by the argument's type and uses it to show the parameter in its
// output. It has to stay in the namespace of the struct, or the bytes of the struct are printed
// instead.
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionsPageLayout : public WindowTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(OptionsPageLayout, PlaceCaptionAndFont) {
    // The lookup goes by object name and searches all levels below the page, so the parent is
    // checked separately to make sure the widget sits directly on it.
    auto* w = wnd.OptionsPanel->findChild<QWidget*>(GetParam().name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), wnd.OptionsPanel);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Labels size themselves to their caption from the layout's top-left.
        EXPECT_EQ(w->pos(), GetParam().place.topLeft());
        // The label may be wider than its caption but never narrower, or the text would be cut.
        EXPECT_GE(w->width(), QFontMetrics(w->font()).horizontalAdvance(label->text()));
    } else {
        EXPECT_EQ(w->geometry(), GetParam().place);
    }
    EXPECT_EQ(w->font().bold(), GetParam().bold);
    EXPECT_EQ(w->font().pixelSize(), 13);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        EXPECT_EQ(label->text(), GetParam().text);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        EXPECT_EQ(button->text(), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Components, OptionsPageLayout,
    ::testing::Values(PlaceCase{"SaveLabel", {8, 8, 90, 16}, "Save AVI as:", true},
                      PlaceCase{"FPSLabel", {8, 72, 181, 16}, "FPS (Frames Per Second)", true},
                      PlaceCase{"FileEdit", {8, 32, 193, 23}, "", true},
                      PlaceCase{"FPSSpin", {8, 96, 217, 30}, "", true},
                      PlaceCase{"Button1", {200, 32, 25, 25}, "...", false}));

// The constant-rate box under the rate: its whole caption shows, and it covers nothing else.
TEST_F(WindowTest, TheConstantRateBoxShowsItsWholeCaption) {
    QCheckBox* box = wnd.ConstantRateChk;
    EXPECT_EQ(box->parentWidget(), wnd.OptionsPanel);
    EXPECT_EQ(box->text(), "Constant frame rate (holds as copies)");
    EXPECT_EQ(box->pos(), QPoint(8, 136));
    EXPECT_GE(box->width(), box->sizeHint().width());
    EXPECT_GE(box->height(), 20);
    // Touching edges are fine here: intersects() is true when the rectangles share at least one
    // pixel.
    for (QWidget* other : std::initializer_list<QWidget*>{wnd.SaveLabel, wnd.FPSLabel, wnd.FileEdit,
                                                          wnd.FPSSpin, wnd.Button1}) {
        EXPECT_FALSE(box->geometry().intersects(other->geometry()))
            << other->objectName().toStdString();
    }
    // The box is a direct child of the page, so its geometry and the page's contentsRect() use the
    // same coordinates.
    EXPECT_TRUE(wnd.OptionsPanel->contentsRect().contains(box->geometry()));
}

TEST_F(WindowTest, ConstructPageLayout) {
    QWidget* client = wnd.centralWidget();
    // The tab strip at the bottom, the pages filling the rest.
    EXPECT_EQ(wnd.TabSet1->geometry(), QRect(0, client->height() - 22, client->width(), 22));
    // This shape makes the tabs hang down from the pages above them.
    EXPECT_EQ(wnd.TabSet1->shape(), QTabBar::RoundedSouth);
    EXPECT_EQ(wnd.TabSet1->font().pixelSize(), 12);
    // Both pages get the same rectangle, so what the user sees depends on which of them is in
    // front.
    const QRect page(0, 0, client->width(), client->height() - 22);
    EXPECT_EQ(wnd.FilesPanel->geometry(), page);
    EXPECT_EQ(wnd.OptionsPanel->geometry(), page);

    // Inside the two lowered bevels: the list panel on the left, the display area after it.
    EXPECT_EQ(wnd.ListPanel->parentWidget(), wnd.FilesPanel);
    EXPECT_EQ(wnd.DPanel->parentWidget(), wnd.FilesPanel);
    // Each of the two bevels takes one pixel on every side, which makes 2 at the top and 2 at the
    // bottom.
    const int innerH = page.height() - 4;
    EXPECT_EQ(wnd.ListPanel->geometry(), QRect(2, 2, 223, innerH));
    // The display area starts where the list panel ends, at 2 + 223 = 225, and stops 2 pixels
    // short of the page's right edge for the bevels.
    EXPECT_EQ(wnd.DPanel->geometry(), QRect(225, 2, page.width() - 2 - 225, innerH));

    // In the list panel's 6-pixel border: the list above the duration spin edit.
    EXPECT_EQ(wnd.Listbox1->parentWidget(), wnd.ListPanel);
    EXPECT_EQ(wnd.FlipSpin->parentWidget(), wnd.ListPanel);
    // The 6-pixel border on both sides leaves 223 - 12 = 211 for the width. The spin edit is 30
    // high and stands on the bottom border.
    EXPECT_EQ(wnd.FlipSpin->geometry(), QRect(6, innerH - 6 - 30, 223 - 12, 30));
    // The list takes what is left above the spin edit with no gap: it starts at 6 and is innerH -
    // 42 high, so it ends at innerH - 36, exactly where the spin edit begins.
    EXPECT_EQ(wnd.Listbox1->geometry(), QRect(6, 6, 223 - 12, innerH - 12 - 30));

    // Colours and fonts.
    EXPECT_EQ(wnd.FilesPanel->Color(), QColor(Qt::black));
    EXPECT_EQ(wnd.ListPanel->Color(), QColor(Qt::black));
    EXPECT_EQ(wnd.DPanel->Color(), QColor(Qt::black));
    EXPECT_EQ(wnd.FilesPanel->BevelOuter(), bvLowered);
    EXPECT_EQ(wnd.FilesPanel->BevelInner(), bvLowered);
    EXPECT_EQ(wnd.OptionsPanel->BevelOuter(), bvLowered);
    EXPECT_EQ(wnd.OptionsPanel->BevelInner(), bvRaised);
    EXPECT_EQ(wnd.ListPanel->BevelOuter(), bvNone);
    EXPECT_EQ(wnd.DPanel->BevelOuter(), bvNone);
    EXPECT_EQ(wnd.ListPanel->BorderWidth(), 6);
    for (TMRPanel* p : {wnd.FilesPanel, wnd.ListPanel, wnd.DPanel}) {
        EXPECT_FALSE(p->Moveable());
        EXPECT_EQ(p->CBorderStyle(), cbsNone);
        EXPECT_TRUE(p->Caption().isEmpty());
    }
    EXPECT_EQ(wnd.FlipSpin->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(wnd.FlipSpin->palette().color(QPalette::Text), QColor(0, 255, 0));
    EXPECT_EQ(wnd.FlipSpin->font().pixelSize(), 13);
    EXPECT_EQ(wnd.Listbox1->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(wnd.Listbox1->font().pixelSize(), 13);
    EXPECT_EQ(wnd.Listbox1->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(WindowTest, SwitchingPagesKeepsListSelectionAndSettings) {
    // Each name goes in at the current count, so the three become entries 0, 1 and 2 in this
    // order.
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        wnd.Document.PutNames(wnd.Document.Count(), {name});
    }
    // The current entry and the selection are separate states. Entry 1 is current while 1 and 2
    // are both selected, so losing either state on a page switch would show below.
    wnd.Listbox1->SetItemIndex(1);
    wnd.Listbox1->SetSelected(2, true);
    wnd.FlipSpin->SetValue(32);
    wnd.FileEdit->setText("/tmp/out.avi");

    wnd.TabSet1->setCurrentIndex(1);
    // Every value set above is left alone from here on, so the checks after the second switch see
    // what the switching itself did.
    EXPECT_EQ(PageInFront(wnd), wnd.OptionsPanel);
    wnd.TabSet1->setCurrentIndex(0);
    EXPECT_EQ(PageInFront(wnd), wnd.FilesPanel);
    EXPECT_EQ(wnd.FilesPanel->geometry(), wnd.OptionsPanel->geometry());

    EXPECT_EQ(wnd.Listbox1->Count(), 3);
    EXPECT_EQ(wnd.Listbox1->ItemIndex(), 1);
    EXPECT_TRUE(wnd.Listbox1->Selected(1));
    EXPECT_TRUE(wnd.Listbox1->Selected(2));
    EXPECT_FALSE(wnd.Listbox1->Selected(0));
    EXPECT_EQ(wnd.FlipSpin->Value(), 32);
    EXPECT_EQ(wnd.FileEdit->text(), "/tmp/out.avi");
    EXPECT_EQ(wnd.FPSSpin->Value(), 8);

    // A click on a tab switches as well; an index past the tabs does nothing.
    QTest::mouseClick(wnd.TabSet1, Qt::LeftButton, {}, wnd.TabSet1->tabRect(1).center());
    EXPECT_EQ(PageInFront(wnd), wnd.OptionsPanel);
    // The handler takes this flag by reference and could use it to refuse the change. With two
    // tabs the valid indices are 0 and 1, so 2 is the first one past the end: the flag stays true
    // and the page in front stays where it was.
    bool allow = true;
    wnd.TabSet1Change(wnd.TabSet1, 2, allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(PageInFront(wnd), wnd.OptionsPanel);
}

TEST_F(WindowTest, OutputFileButton) {
    wnd.TabSet1->setCurrentIndex(1);
    const QString before = wnd.FileEdit->text();
    // The answers are used up in order, one for each dialog. The empty one stands for cancel, the
    // second for a chosen name.
    dialogs.files = {"", "/tmp/movies/clip"};
    QTest::mouseClick(wnd.Button1, Qt::LeftButton);
    // A failed assertion ends the test here, before the first element of the list is read.
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].Title, "Choosing a File Name");
    EXPECT_TRUE(dialogs.fileDialogs[0].OverwritePrompt);
    EXPECT_EQ(dialogs.fileDialogs[0].Filter, MovieFilesFilter());
    EXPECT_EQ(dialogs.fileDialogNames[0], "*.AVI");
    EXPECT_EQ(wnd.FileEdit->text(), before) << "cancel keeps the text";

    // The handler is called directly this time and takes the second answer. The dialog again
    // starts from "*.AVI" and not from the text in the edit box.
    wnd.Button1Click(wnd.Button1);
    EXPECT_EQ(dialogs.fileDialogNames[1], "*.AVI");
    EXPECT_EQ(wnd.FileEdit->text(), "/tmp/movies/clip") << "no extension is added";
    EXPECT_TRUE(dialogs.shown.empty());
}

// The save dialog's entries: AVI first, as "*.AVI" always was, then each kind the table has.
TEST(MovieFilesFilterTest, OffersEveryKindTheBuildWritesAviFirst) {
    const std::string filter = MovieFilesFilter();
    // Searching backwards from position 0 can match at the very start only, so a result of 0 means
    // that the filter begins with this entry.
    EXPECT_EQ(filter.rfind("AVI (*.AVI)|*.AVI|", 0), 0u) << filter;
    EXPECT_TRUE(filter.ends_with("|All Files (*.*)|*.*")) << filter;
    const QStringList entries = QtNameFilters(QString::fromStdString(filter));
    // There is one entry for each format in the table, plus "All Files" at the end.
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(MovieFormats().size() + 1));
    // The pattern "*.AVI" is passed to Qt in both spellings, upper case first, so that files are
    // also found where the file system tells them apart.
    EXPECT_EQ(entries[0].toStdString(), "AVI (*.AVI *.avi)");
    // A kind added to the table is offered with all its extensions, in both cases.
    for (size_t i = 0; i < MovieFormats().size(); ++i) {
        // The entries follow the order of the table, so one index serves both. A filter built in
        // another order would fail here even if it were complete.
        const TMovieFormat& format = MovieFormats()[i];
        const QString entry = entries[static_cast<qsizetype>(i)];
        EXPECT_TRUE(entry.startsWith(QString::fromStdString(format.Description) + " ("))
            << entry.toStdString();
        for (const std::string& extension : format.Extensions) {
            const QString lower = "*." + QString::fromStdString(extension);
            // The lower-case pattern may be the last in the brackets, so a blank or the closing
            // bracket can follow it.
            EXPECT_TRUE(entry.contains(lower + ' ') || entry.contains(lower + ')'))
                << entry.toStdString();
            // The upper-case pattern always has a blank after it, because its lower-case twin
            // comes next, as in "*.AVI *.avi".
            EXPECT_TRUE(entry.contains(lower.toUpper() + ' ')) << entry.toStdString();
            // Comparing addresses proves that the lookup returns the table's own element and not
            // just one with equal contents.
            EXPECT_EQ(&MovieFormatForPath("walk." + extension), &format) << extension;
        }
    }
}

struct KindCase {
    const char* file;
    const char* kind; // as --format names it
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.file;
}

// These cases need the filter text and the format table alone, so no window is created for them.
class MovieFilesEntryTest : public ::testing::TestWithParam<KindCase> {};

// A name the user picks through an entry is built as that entry's kind: exactly one entry
// besides "All Files" lists it, and the entry is the kind's.
TEST_P(MovieFilesEntryTest, ListsTheNameUnderTheKindTheBuildWrites) {
    const QStringList entries = QtNameFilters(QString::fromStdString(MovieFilesFilter()));
    const QString file = QString::fromLatin1(GetParam().file);
    std::vector<qsizetype> listing;
    // The loop stops before the last entry, "All Files", whose pattern would match every name with
    // a dot and spoil the count.
    for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
        // Takes the text after the last opening bracket and drops the closing one, so "AVI (*.AVI
        // *.avi)" becomes "*.AVI *.avi". Going from the last bracket keeps this right even if a
        // description contains brackets of its own.
        const QString patterns = entries[i].section(u'(', -1).chopped(1);
        for (const QString& p : patterns.split(u' ')) {
            // QDir::match() ignores case, so "walk.avi" fits both "*.AVI" and "*.avi". Comparing
            // with the last index stored keeps such an entry from being counted twice.
            if (QDir::match(p, file) && (listing.empty() || listing.back() != i)) {
                listing.push_back(i);
            }
        }
    }
    ASSERT_EQ(listing.size(), 1u) << entries.join(u'|').toStdString();
    // The position of the entry is also the position in the format table, as both have the same
    // order.
    const TMovieFormat& format = MovieFormats()[static_cast<size_t>(listing[0])];
    EXPECT_EQ(format.Name, GetParam().kind);
    EXPECT_EQ(&MovieFormatForPath(GetParam().file), &format);
    EXPECT_TRUE(entries[listing[0]].startsWith(QString::fromStdString(format.Description) + " ("));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovieFilesEntryTest,
                         ::testing::Values(KindCase{"walk.avi", "avi"}, KindCase{"WALK.AVI", "avi"},
                                           KindCase{"walk.mp4", "mp4"}, KindCase{"walk.M4V", "mp4"},
                                           KindCase{"walk.mov", "mov"}, KindCase{"walk.mkv", "mkv"},
                                           KindCase{"walk.webm", "webm"},
                                           KindCase{"walk.GIF", "gif"},
                                           KindCase{"walk.webp", "webp"},
                                           KindCase{"walk.apng", "apng"}),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so "walk.avi" becomes "walk_avi". Names must also differ from each
                             // other; "WALK_AVI" and "walk_avi" do so by case.
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(WindowTest, ListPanelEdgeHitTest) {
    // The strip that resizes the panel is its last 7 columns. At a width of 223 these are 216 to
    // 222, so the tests take both ends of the strip and then column 215, just outside it.
    const int width = wnd.ListPanel->width();
    TWMNCHitTest m;
    m.YPos = 40;
    // The message comes in with the ordinary answer already set. The handler replaces it on the
    // strip and must pass everything through untouched elsewhere.
    m.Result = HTCLIENT;
    m.XPos = static_cast<int16_t>(width - 7);
    EXPECT_EQ(wnd.ListPanelNCHitTest(wnd.ListPanel, m).Result, HTRIGHT);
    m.XPos = static_cast<int16_t>(width - 1);
    EXPECT_EQ(wnd.ListPanelNCHitTest(wnd.ListPanel, m).Result, HTRIGHT);
    m.XPos = static_cast<int16_t>(width - 8);
    const TWMNCHitTest same = wnd.ListPanelNCHitTest(wnd.ListPanel, m);
    EXPECT_EQ(same.Result, HTCLIENT);
    EXPECT_EQ(same.XPos, m.XPos);
    EXPECT_EQ(same.YPos, m.YPos);

    // Through the panel's own hit test, on the strip that no child covers.
    const QPoint strip(width - 3, wnd.ListPanel->height() / 2);
    // The list covers columns 6 to 216 and so hides the first column of the strip. This point is 3
    // pixels from the edge, inside the free border, and is given in screen coordinates.
    EXPECT_EQ(wnd.ListPanel->HitTest(wnd.ListPanel->mapToGlobal(strip)), HTRIGHT);
}

TEST_F(WindowTest, DraggingTheEdgeKeepsTheDisplayAreaFillingTheRest) {
    // The right edge of the display area is the fixed point: it must be the same after each drag.
    const int right = wnd.DPanel->geometry().right();
    // Presses on the strip, moves halfway, then the full distance, and releases there. The start
    // is worked out from the present width, so every drag grips the edge where the last one left
    // it. Positions are relative to the panel, whose left edge does not move while its width
    // changes.
    const auto drag = [&](int dx) {
        const QPoint from(wnd.ListPanel->width() - 3, 60);
        QTest::mousePress(wnd.ListPanel, Qt::LeftButton, {}, from);
        QTest::mouseMove(wnd.ListPanel, from + QPoint(dx / 2, 0));
        QTest::mouseMove(wnd.ListPanel, from + QPoint(dx, 0));
        QTest::mouseRelease(wnd.ListPanel, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    drag(50);
    // 223 + 50 = 273. The display area then starts at 2 + 273 = 275, and the list keeps its
    // 6-pixel borders with a width of 261.
    EXPECT_EQ(wnd.ListPanel->width(), 273);
    EXPECT_EQ(wnd.DPanel->x(), 2 + 273);
    EXPECT_EQ(wnd.DPanel->geometry().right(), right);
    EXPECT_EQ(wnd.Listbox1->width(), 273 - 12);
    // The flag holds during a drag only; if it stayed set after the release, the panel would still
    // count as being dragged.
    EXPECT_FALSE(wnd.ListResizing);

    drag(-100);
    // 273 - 100 = 173, so the drag is measured from the current width and not from the initial
    // 223.
    EXPECT_EQ(wnd.ListPanel->width(), 173);
    EXPECT_EQ(wnd.DPanel->x(), 2 + 173);
    EXPECT_EQ(wnd.DPanel->geometry().right(), right);

    // Far past either side: the strip and the display area stay reachable.
    drag(2000);
    EXPECT_GE(wnd.DPanel->width(), TAVIListWnd::MinDisplayWidth);
    EXPECT_EQ(wnd.DPanel->x(), 2 + wnd.ListPanel->width());
    EXPECT_EQ(wnd.DPanel->geometry().right(), right);
    drag(-2000);
    // A drag that goes too far stops exactly at the minimum width, and the display area follows
    // it.
    EXPECT_EQ(wnd.ListPanel->width(), TAVIListWnd::MinListWidth);
    EXPECT_EQ(wnd.DPanel->x(), 2 + TAVIListWnd::MinListWidth);

    // A window made narrow keeps the list panel within the page.
    drag(300);
    // The new window is narrower than the list panel has just been made, so the panel has to give
    // way. Handling the pending events lets the layout settle before it is measured.
    wnd.resize(200, wnd.height());
    QCoreApplication::processEvents();
    // QRect::right() is the last column inside the rectangle, so 1 is added on both sides to
    // compare the edges themselves.
    EXPECT_LE(wnd.ListPanel->geometry().right() + 1 + TAVIListWnd::MinDisplayWidth,
              wnd.FilesPanel->contentsRect().right() + 1);
}

TEST_F(WindowTest, GripLinesMarkTheStrip) {
    const QImage image = wnd.ListPanel->grab().toImage();
    const int w = wnd.ListPanel->ClientWidth();
    const int h = wnd.ListPanel->ClientHeight();
    const QColor grey(128, 128, 128);
    // The first, middle and last rows stand for the full height: lines that stop short of either
    // end would fail.
    for (int y : {0, h / 2, h - 1}) {
        // Two grey lines, one pixel wide each, with black between them and on both sides. All
        // columns are counted from the right edge, so the lines move with it when the panel is
        // resized.
        EXPECT_EQ(image.pixelColor(w - 4, y), grey) << y;
        EXPECT_EQ(image.pixelColor(w - 2, y), grey) << y;
        EXPECT_EQ(image.pixelColor(w - 3, y), QColor(Qt::black)) << y;
        EXPECT_EQ(image.pixelColor(w - 1, y), QColor(Qt::black)) << y;
        EXPECT_EQ(image.pixelColor(w - 5, y), QColor(Qt::black)) << y;
    }
}

TEST_F(WindowTest, LocalFilesCanBeDroppedOnTheWindow) {
    // Sends a drag-enter event and tells whether the window accepted it. sendEvent() returns after
    // the event has been handled, so the mime data may live on the stack.
    const auto enter = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&wnd, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(enter({QUrl::fromLocalFile("/tmp/a.bmp")}));
    // A web address is refused even though its path ends like a picture file.
    EXPECT_FALSE(enter({QUrl("https://example.org/a.bmp")}));
}

TEST_F(WindowTest, ClosingEmptiesTheStateAndEndsTheProgramWithoutAQuestion) {
    // An unsaved frame, a duration and a cut name give the close steps something to empty and a
    // reason to ask, so the checks below mean something.
    wnd.Document.PutNames(wnd.Document.Count(), {"unsaved.bmp"});
    wnd.Document.AddDurations({5});
    wnd.FrameClipboard.push_back("cut.bmp");
    // The timer fires once exec() is running, because closing must end a running event loop.
    QTimer::singleShot(0, &wnd, [this] { wnd.close(); });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(99); }); // if nothing ends the loop
    // 0 is the normal end; 99 would come from the timer above.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(wnd.FlipDurations.Count(), 0);
    EXPECT_TRUE(wnd.FrameClipboard.empty());
    EXPECT_FALSE(wnd.acceptDrops());
    EXPECT_FALSE(wnd.isVisible());
    // A fresh window holds a context here, so null shows that closing gave it up.
    EXPECT_EQ(wnd.DrawDibContext, nullptr);
}

TEST_F(WindowTest, ExitEndsTheProgramAtOnceWithoutTheCloseSteps) {
    wnd.Document.AddDurations({5});
    wnd.FrameClipboard.push_back("cut.bmp");
    // The item's own click is used, so this follows the path of the menu command.
    QTimer::singleShot(0, &wnd, [this] { wnd.Exit1->Click(); });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
    // Both are still filled, which shows that Exit goes past the steps that closing the window
    // runs. Work that must happen on every way out cannot be placed in those steps alone.
    EXPECT_EQ(wnd.FlipDurations.Count(), 1);
    EXPECT_EQ(wnd.FrameClipboard.size(), 1u);
}

} // namespace
