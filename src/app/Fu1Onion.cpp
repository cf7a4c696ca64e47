// The main window's aids for judging one pose against the next: the onion skin over the
// preview, stepping through the list by keys, and the hint an empty display area shows.
#include <QPainter>

#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/Settings.h"
#include "controls/Mrpanel.h"
#include "display/Colors.h"
#include "display/ListBox.h"
#include "display/OnionSkin.h"
#include "display/Preview.h"

std::string TAVIListWnd::OnionNameFor(int Row) const {
    if (!OnionSkin || Row <= 0 || Row >= Document.Count()) {
        return {};
    }
    return Document.Name(Row - 1);
}

void TAVIListWnd::LayOnionSkin(int Row) {
    OnionShown = OnionNameFor(Row);
    if (OnionShown.empty()) {
        return;
    }
    if (OnionRow != Row - 1 || OnionName != OnionShown) {
        const QSize screen = ScreenSize();
        RenderOnionFrame(DrawDibContext, OnionShown, screen.width(), screen.height(), OnionFrame);
        OnionRow = Row - 1;
        OnionName = OnionShown;
    }
    const QSize area = DPanelPixels();
    DrawOnionSkin(PreviewBitmap, OnionFrame, area.width(), area.height(), OnionOpacityDefault);
}

void TAVIListWnd::RedrawCurrentPreview() {
    const int index = Listbox1->ItemIndex();
    if (index < 0 || index >= Document.Count()) {
        return;
    }
    LastPreviewName.clear(); // the same file, drawn another way
    ShowPreview(Document.Name(index), index);
}

void TAVIListWnd::OnionSkinChkClick(QObject*) {
    OnionSkin = !OnionSkin;
    OnionSkinChk->SetChecked(OnionSkin);
    TSettings::SetToggle("OnionSkinChk", OnionSkin);
    if (!OnionSkin) {
        OnionFrame.SetSize(0, 0); // read again when the switch comes back: the file may change
        OnionRow = -1;
        OnionName.clear();
    }
    RedrawCurrentPreview();
}

void TAVIListWnd::StepItem(int Delta) {
    const int count = Document.Count();
    if (count == 0) {
        return;
    }
    const int current = Listbox1->ItemIndex();
    const int next = current < 0 ? (Delta > 0 ? 0 : count - 1) : current + Delta;
    if (next < 0 || next >= count || next == current) {
        return;
    }
    Listbox1->SetItemIndex(next);
    Listbox1->scrollTo(Listbox1->model()->index(next, 0));
    Listbox1Click(Listbox1);
}

void TAVIListWnd::PaintEmptyList(QPainter& Canvas) {
    const qreal ratio = DPanel->devicePixelRatioF();
    const QSize area = DPanelPixels();
    const QRect place(DPanel->ClientRect().topLeft(), (QSizeF(area) / ratio).toSize());
    Canvas.save();
    QFont font = DPanel->font();
    font.setPixelSize(16);
    Canvas.setFont(font);
    Canvas.setPen(ColorToQColor(clGray));
    Canvas.setBackground(DPanel->Color());
    Canvas.drawText(place, Qt::AlignCenter, QString::fromLatin1(EmptyListText));
    Canvas.restore();
}
