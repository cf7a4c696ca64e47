// The main window's timeline: a second view of Document along the bottom of the display area.
// What it shows of the list's selection, the play, the thumbnails and the sound the window
// tells it.
#include <QItemSelectionModel>

#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/Settings.h"
#include "controls/AlignLayout.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"
#include "display/ListBox.h"
#include "framelist/FrameListModel.h"
#include "framelist/Timeline.h"

void TAVIListWnd::CreateTimeline() {
    Timeline = new TTimeline(Document, DPanel);
    Timeline->setObjectName("Timeline");
    Timeline->setFixedHeight(Timeline->minimumSizeHint().height());
    Timeline->SetZoom(TimelineZoom);
    Timeline->setVisible(false);
    SetControlAlign(Timeline, alBottom);
    connect(Timeline, &TTimeline::FrameClicked, this,
            [this](int Row, Qt::KeyboardModifiers) { TimelineFrameClicked(Row); });
    connect(Listbox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SyncTimelineSelection(); });
    connect(Listbox1, &TListBox::currentRowChanged, this, [this] { SyncTimelineSelection(); });
    // A hold set on the timeline (or by Undo) shows in the duration box as one typed there.
    connect(ListModel.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& TopLeft, const QModelIndex& BottomRight) {
                const int current = Listbox1->ItemIndex();
                if (current >= TopLeft.row() && current <= BottomRight.row() &&
                    current < FlipDurations.Count() &&
                    FlipSpin->Value() != FlipDurations[current]) {
                    FlipSpin->SetValue(FlipDurations[current]);
                }
            });
}

void TAVIListWnd::TimelineFrameClicked(int Row) {
    if (Row < 0 || Row >= Document.Count()) {
        return;
    }
    Listbox1->SetItemIndex(Row);
    Listbox1Click(Listbox1);
}

void TAVIListWnd::SyncTimelineSelection() {
    if (Timeline == nullptr || !ShowTimeline) {
        return; // brought up to date when it shows
    }
    Timeline->SetSelection(SelectedRows());
    const int current = Listbox1->ItemIndex();
    if (current >= 0) {
        Timeline->EnsureVisible(current);
    }
}

void TAVIListWnd::TimelineChkClick(QObject*) {
    ShowTimeline = !ShowTimeline;
    TimelineChk->SetChecked(ShowTimeline);
    TSettings::SetToggle("TimelineChk", ShowTimeline);
    Timeline->setVisible(ShowTimeline);
    SyncTimelineSelection();
    // The preview is placed in what the strip leaves.
    RefitPreview();
    DPanel->update();
}

void TAVIListWnd::ShowTimelineSound() {
    if (Timeline == nullptr) {
        return;
    }
    Timeline->SetSound(Sound);
    // The sound's row comes or goes with the sound: the strip takes its height, the preview
    // what is left.
    const int height = Timeline->minimumSizeHint().height();
    if (Timeline->height() != height) {
        Timeline->setFixedHeight(height);
        if (ShowTimeline) {
            RefitPreview();
            DPanel->update();
        }
    }
}
