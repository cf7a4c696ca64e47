// The main window's components: places, colours, fonts and captions.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <algorithm>

#include "app/Fonts.h"
#include "app/Fu1.h"
#include "app/Hints.h"
#include "app/OutputFile.h"
#include "controls/AlignLayout.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"
#include "display/Colors.h"
#include "display/ListBox.h"

namespace {

// Builds the main window's widget tree: a black client area holding the options page, the
// construct page with its list and display panels, and a tab bar. CreateComponents does the work
// from top to bottom, with small helpers for colours, panels and placing, and stores the widgets
// in the window's members. The order counts, since Qt stacks later siblings above earlier ones and
// children need their parent first. CreateMenus uses Listbox1 and CreateShapeControls uses
// OptionsPanel, so both have to run after it.
void SetColors(QWidget* Widget, QPalette::ColorRole Background, const QColor& Back,
               const QColor& Text) {
    QPalette palette = Widget->palette();
    // Without a colour group, setColor sets the role for active, inactive and disabled widgets
    // alike.
    palette.setColor(Background, Back);
    palette.setColor(QPalette::Text, Text);
    palette.setColor(QPalette::WindowText, Text);
    Widget->setPalette(palette);
}

// The application's colours, every role marked as set, so the widget does not take the black
// of the window behind it.
QPalette OwnPalette() {
    QPalette palette = QApplication::palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            // NoRole lies inside the range of the loop but stands for no colour.
            if (r == QPalette::NoRole) {
                continue;
            }
            // The value stays the same; the call counts because setColor flags the role as set,
            // and Qt fills roles that are not flagged from the parent widget.
            palette.setColor(g, r, palette.color(g, r));
        }
    }
    return palette;
}

// The panels made here differ in bevels and colour only; the caller still has to place the result
// by geometry or alignment.
TMRPanel* MakePanel(QWidget* Parent, const char* Name, TPanelBevel Outer, TPanelBevel Inner,
                    const QColor& Color) {
    auto* panel = new TMRPanel(Parent);
    panel->setObjectName(Name);
    panel->SetMoveable(false);
    panel->SetCBorderStyle(cbsNone);
    panel->SetBevelOuter(Outer);
    panel->SetBevelInner(Inner);
    panel->SetColor(Color);
    panel->SetCaption(QString());
    return panel;
}

// Returns the widget with its own type, so that it can be made, named, placed and stored in one
// statement. Coordinates are relative to the widget's parent.
template <class Widget>
Widget* Place(Widget* W, const char* Name, int Left, int Top, int Width, int Height) {
    W->setObjectName(Name);
    W->setGeometry(Left, Top, Width, Height);
    return W;
}

} // namespace

void TAVIListWnd::CreateComponents() {
    setObjectName("AVIListWnd");
    setWindowTitle("Flickwright");
    setFont(SansFont(13));

    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    SetColors(client, QPalette::Window, Qt::black,
              QApplication::palette().color(QPalette::WindowText));
    // A plain child widget does not paint its Window colour unless this is on.
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    // The "AVI Options" page, under the Construct page at start.
    OptionsPanel = MakePanel(client, "OptionsPanel", bvLowered, bvRaised,
                             QApplication::palette().color(QPalette::Button));
    OptionsPanel->setPalette(OwnPalette());
    OptionsPanel->SetAlign(alClient);

    const QFont bold = SansFont(13, true);
    SaveLabel = Place(new QLabel("Save AVI as:", OptionsPanel), "SaveLabel", 8, 8, 90, 16);
    FPSLabel =
        Place(new QLabel("FPS (Frames Per Second)", OptionsPanel), "FPSLabel", 8, 72, 181, 16);
    FileEdit = Place(new QLineEdit(OptionsPanel), "FileEdit", 8, 32, 193, 23);
    SetOutputText(*FileEdit, DefaultOutputFile());
    FPSSpin = Place(new TASpinEdit(OptionsPanel), "FPSSpin", 8, 96, 217, 30);
    // The range is set before the value, so 8 is checked against 1..10000.
    FPSSpin->SetMinValue(1);
    FPSSpin->SetMaxValue(10000);
    FPSSpin->SetValue(8);
    ConstantRateChk = Place(new QCheckBox("Constant frame rate (holds as copies)", OptionsPanel),
                            "ConstantRateChk", 8, 136, 260, 20);
    // Its left edge at 200 overlaps the edit box by one pixel (8 + 193 = 201), and its right edge
    // at 225 lines up with that of FPSSpin (8 + 217).
    Button1 = Place(new QPushButton("...", OptionsPanel), "Button1", 200, 32, 25, 25);
    Button1->setToolTip(Button1Hint);
    // The fonts have to be set before the labels are resized, because adjustSize measures the
    // caption in the current font.
    for (QWidget* w : std::initializer_list<QWidget*>{SaveLabel, FPSLabel, FileEdit, FPSSpin}) {
        w->setFont(bold);
    }
    // Labels size themselves to their caption, so a wider face than the layout's still fits.
    SaveLabel->adjustSize();
    FPSLabel->adjustSize();
    ConstantRateChk->resize(std::max(ConstantRateChk->width(), ConstantRateChk->sizeHint().width()),
                            ConstantRateChk->height());

    // The "Construct" page: the list panel on the left, the display area filling the rest.
    FilesPanel = MakePanel(client, "FilesPanel", bvLowered, bvLowered, Qt::black);
    FilesPanel->SetAlign(alClient);

    DPanel = MakePanel(FilesPanel, "DPanel", bvNone, bvNone, Qt::black);
    // The panels meet without a gap: ListPanel starts at 2 and is 223 wide, which gives 225.
    DPanel->setGeometry(225, 2, 239, 245);
    DPanel->SetAlign(alClient);

    ListPanel = MakePanel(FilesPanel, "ListPanel", bvNone, bvNone, Qt::black);
    ListPanel->SetBorderWidth(6);
    ListPanel->setGeometry(2, 2, 223, 245);
    ListPanel->setMinimumWidth(MinListWidth);
    ListPanel->SetAlign(alLeft);

    Listbox1 = new TListBox(ListPanel);
    Listbox1->setObjectName("Listbox1");
    Listbox1->setFrameShape(QFrame::NoFrame);
    Listbox1->setFont(SansFont(13));
    SetColors(Listbox1, QPalette::Base, Qt::black, Qt::black);
    Listbox1->DesignItemHeight = 13;
    SetControlAlign(Listbox1, alClient);

    FlipSpin = new TASpinEdit(ListPanel);
    FlipSpin->setObjectName("FlipSpin");
    FlipSpin->setFont(SansFont(13));
    SetColors(FlipSpin, QPalette::Base, Qt::black, ColorToQColor(clLime));
    FlipSpin->setFrame(false);
    FlipSpin->SetMinValue(1);
    FlipSpin->SetMaxValue(1000000);
    FlipSpin->SetValue(1);
    FlipSpin->SetDigitsOnly(true);
    FlipSpin->resize(ListPanel->width(), 30);
    FlipSpin->SetAlign(alBottom);

    // A child of the client area and not of a page, so hiding or covering a page leaves the tabs
    // in view.
    TabSet1 = new QTabBar(client);
    TabSet1->setObjectName("TabSet1");
    TabSet1->setPalette(OwnPalette());
    TabSet1->setAutoFillBackground(true);
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setExpanding(false);
    TabSet1->setDrawBase(false);
    TabSet1->setFont(SansFont(12));
    TabSet1->addTab("Construct");
    TabSet1->addTab("AVI Options");
    // Agrees with the stacking above, where FilesPanel was made after OptionsPanel and so lies on
    // top of it.
    TabSet1->setCurrentIndex(0);
    TabSet1->setFixedHeight(22);
    SetControlAlign(TabSet1, alBottom);
}
