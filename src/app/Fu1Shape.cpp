// The shape of the movie the window builds: its size and fit, the order the list plays in
// (Options page), and the commands that order or add frames: Sort Naturally, Add Images and
// folders dropped on the window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSize>

#include "app/FileFilter.h"
#include "app/Fonts.h"
#include "app/Fu1.h"
#include "app/Settings.h"
#include "common/Dialogs.h"
#include "controls/DropFiles.h"
#include "controls/Mrpanel.h"
#include "display/ListBox.h"
#include "framelist/DroppedFiles.h"
#include "framelist/NumberedSeries.h"
#include "framelist/PlayOrder.h"
#include "framelist/RefusedNames.h"

namespace {

struct TSizeChoice {
    const char* Caption;
    int Width;
    int Height;
};

// The first is no size: frames keep the first frame's, as builds always had them.
const TSizeChoice SizeChoices[] = {
    {"Same as first frame", 0, 0}, {"3840 x 2160", 3840, 2160}, {"1920 x 1080", 1920, 1080},
    {"1280 x 720", 1280, 720},     {"640 x 480", 640, 480},     {"480 wide (GIF)", 480, 0},
};

const char* const FitCaptions[] = {"Contain (black borders)", "Cover (crop the centre)", "Stretch"};

QString SizeCaption(int width, int height) {
    if (width > 0 && height > 0) {
        return QStringLiteral("%1 x %2").arg(width).arg(height);
    }
    return width > 0 ? QStringLiteral("%1 wide").arg(width) : QStringLiteral("%1 high").arg(height);
}

template <class Widget>
Widget* Placed(Widget* W, const char* Name, int Left, int Top, int Width, int Height) {
    W->setObjectName(Name);
    W->setGeometry(Left, Top, Width, Height);
    return W;
}

} // namespace

// A column of their own right of the output file and rate.
void TAVIListWnd::CreateShapeControls() {
    constexpr int Left = 280;
    constexpr int Width = 180;
    SizeLabel = Placed(new QLabel("Movie size:", OptionsPanel), "SizeLabel", Left, 8, Width, 16);
    SizeLabel->setFont(SansFont(13, true));
    SizeBox = Placed(new QComboBox(OptionsPanel), "SizeBox", Left, 32, Width, 23);
    for (const TSizeChoice& c : SizeChoices) {
        SizeBox->addItem(c.Caption, QSize(c.Width, c.Height));
    }
    FitBox = Placed(new QComboBox(OptionsPanel), "FitBox", Left, 62, Width, 23);
    for (size_t i = 0; i < std::size(FitCaptions); ++i) {
        FitBox->addItem(FitCaptions[i], QString::fromLatin1(ProjectFits[i]));
    }
    // Bounce: forward, then back to the second frame, so a loop swings to and fro.
    BounceChk = Placed(new QCheckBox("Bounce", OptionsPanel), "BounceChk", Left, 96, Width, 20);
    ReverseChk = Placed(new QCheckBox("Reverse", OptionsPanel), "ReverseChk", Left, 120, Width, 20);
    // Else the sound is cut where the frames end.
    HoldToSoundChk = Placed(new QCheckBox("Hold last frame to sound's end", OptionsPanel),
                            "HoldToSoundChk", Left, 144, Width, 20);
    for (QCheckBox* box : {BounceChk, ReverseChk, HoldToSoundChk}) {
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    }
    ShowOutputSize();

    const auto chosen = [this] {
        const QSize size = SizeBox->currentData().toSize();
        // No size is one state, whatever the fit box shows, as a project keeps it.
        OutputSize = {};
        if (size.width() > 0 || size.height() > 0) {
            OutputSize = {size.width(), size.height(),
                          FitBox->currentData().toString().toStdString()};
        }
        FitBox->setEnabled(OutputSize.Asked()); // frames of another aspect than the first fit by it
        StoreFields();
        UpdateWindowTitle();
    };
    connect(SizeBox, &QComboBox::currentIndexChanged, this, chosen);
    connect(FitBox, &QComboBox::currentIndexChanged, this, chosen);
    for (QCheckBox* box : {BounceChk, ReverseChk, HoldToSoundChk}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            StoreFields();
            UpdateWindowTitle();
        });
    }
}

void TAVIListWnd::ShowOutputSize() {
    const QSignalBlocker sizeQuiet(SizeBox);
    const QSignalBlocker fitQuiet(FitBox);
    const TProjectSize asked = OutputSize.Asked() ? OutputSize : TProjectSize{};
    const QSize size(asked.Width, asked.Height);
    int index = SizeBox->findData(size);
    if (index < 0) {
        SizeBox->addItem(SizeCaption(size.width(), size.height()), size);
        index = SizeBox->count() - 1;
    }
    SizeBox->setCurrentIndex(index);
    FitBox->setCurrentIndex(std::max(0, FitBox->findData(QString::fromStdString(asked.Fit))));
    FitBox->setEnabled(asked.Asked());
}

void TAVIListWnd::ShowListNote(const std::string& Note) {
    listNote_ = Note;
    noteNames_ = Note.empty() ? std::vector<std::string>{} : Document.Names();
    UpdateStatusLine();
}

// Afterwards no entry is selected and none is current, as after Sort List.
void TAVIListWnd::SortNaturally1Click(QObject*) {
    Document.SortNamesNaturally("Sort Naturally");
    Listbox1->SetItemIndex(-1);
    std::string note;
    if (const auto series = FindNumberedSeries(Document.Names())) {
        note = MissingNumbersNote(*series);
    }
    ShowListNote(note);
}

void TAVIListWnd::AppendImageFiles(uint16_t HDrop, const std::string& Caption) {
    std::vector<std::string> notes;
    TRefusedNames refused;
    try {
        AppendDroppedFiles(HDrop, Document, refused, Caption, &notes);
    } catch (...) {
        ShowListNote({});
        throw;
    }
    std::string note;
    for (const std::string& n : notes) {
        note += (note.empty() ? "" : " ") + n;
    }
    ShowListNote(note);
    refused.Report();
}

void TAVIListWnd::AddImages1Click(QObject*) {
    TFileDialogOptions options;
    options.Title = "Add Images";
    options.Filter = ImageFilesFilter;
    std::string first;
    const TRememberedFolder folder("AddImagesDialog", options, first);
    std::vector<std::string> files;
    if (!Dialogs().OpenFiles(options, files) || files.empty()) {
        return;
    }
    first = files.front();
    AppendImageFiles(DragRegister(std::move(files)), "Add Images");
}
