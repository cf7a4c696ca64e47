// The main window's aids for judging one pose against the next: the onion skin over the
// preview, stepping through the list by keys, and the hint an empty display area shows.
#include <QPainter>
#include <cstdlib>

#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/Settings.h"
#include "controls/Mrpanel.h"
#include "display/Colors.h"
#include "display/FrameBox.h"
#include "display/ListBox.h"
#include "display/OnionSkin.h"
#include "display/Preview.h"

std::string TAVIListWnd::OnionNameFor(int Row) const {
    if (!OnionSkin || Row <= 0 || Row >= Document.Count()) {
        return {};
    }
    return Document.Name(Row - 1);
}

// Read as the preview reads its own frame (reduced for a fitted preview), and shown as it would
// be: fitted into the area when that is on and it is larger.
void TAVIListWnd::ReadOnionFrame() {
    const QSize area = DPanelPixels();
    const QSize box = FitPreview ? area : QSize();
    if (OnionName == OnionShown && OnionBox == box) {
        return;
    }
    const QSize screen = ScreenSize();
    TPreviewImage image;
    RenderOnionFrame(DrawDibContext, OnionShown, screen.width(), screen.height(), OnionFrame,
                     &image, box.width(), box.height());
    const int height = std::abs(int{image.PreviewHeight});
    const bool larger = image.PreviewWidth > area.width() || height > area.height();
    if (FitPreview && image.Held() && larger &&
        PreviewBox->Draw(image, area.width(), area.height(), true, OnionFrame) != TDibStatus::Ok) {
        OnionFrame.SetSize(0, 0);
    }
    OnionName = OnionShown;
    OnionBox = box;
}

void TAVIListWnd::LayOnionSkin(int Row) {
    OnionShown = OnionNameFor(Row);
    if (OnionShown.empty()) {
        return;
    }
    ReadOnionFrame();
    const QSize area = DPanelPixels();
    DrawOnionSkin(PreviewBitmap, OnionFrame, area.width(), area.height(), OnionOpacityDefault);
}

void TAVIListWnd::LayFittedOnionSkin() {
    if (OnionShown.empty() || FittedPreview.Empty()) {
        return;
    }
    ReadOnionFrame(); // the area may have changed since
    const QSize area = DPanelPixels();
    DrawOnionSkin(FittedPreview, OnionFrame, area.width(), area.height(), OnionOpacityDefault);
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
        // Read again when the switch comes back: the file may have changed.
        OnionFrame.SetSize(0, 0);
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
