/*
 * Drives the real main window from a test and reads the result back as plain vectors. A test fills
 * the window's document first, then triggers a menu action or sends drag events, and compares what
 * the window holds afterwards. Filling comes first because it also resets the click counter that
 * the constructor hooks to the list box.
 */
#include "FrameListFixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <fstream>

#include "common/ByteOrder.h"
#include "display/ListBox.h"

namespace {

// Encodes all four bytes, low byte first, and appends the first size of them, so 24 with size 2
// becomes 18 00 in hex. Size must be at most 4, the length of the buffer.
void PutLE(std::string& bytes, uint32_t value, int size) {
    std::uint8_t b[4];
    PutLe32(b, value);
    bytes.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(size));
}

} // namespace

std::string TinyBitmapBytes() {
    std::string b = "BM";
    PutLE(b, 58, 4);    // file size
    PutLE(b, 0, 4);     // reserved
    PutLE(b, 54, 4);    // offset of the pixels
    PutLE(b, 40, 4);    // info header size
    PutLE(b, 1, 4);     // width
    PutLE(b, 1, 4);     // height
    PutLE(b, 1, 2);     // planes
    PutLE(b, 24, 2);    // bits per pixel
    PutLE(b, 0, 4);     // no compression
    PutLE(b, 4, 4);     // image size
    // 38 bytes are written by now, so these 16 reach 54, the pixel offset given above.
    b.append(16, '\0'); // resolution and colour counts
    // The length is passed because the row ends in a zero byte, which a plain string append would
    // drop.
    b.append("\x20\x40\x80\x00", 4);
    return b;
}

FrameListTest::FrameListTest() {
    wnd.ShowCentred();
    wnd.Listbox1->OnClick = [this](QObject*) { ++clicks; };
}

FrameListTest::~FrameListTest() = default;

void FrameListTest::SetUpList(const TNames& Names, const TInts& Durations, const TInts& Selected,
                              int Current) {
    for (const std::string& name : Names) {
        wnd.Document.PutNames(wnd.Document.Count(), {name});
    }
    for (int d : Durations) {
        wnd.Document.AddDurations({d});
    }
    if (Current != -1) {
        wnd.Listbox1->setCurrentRow(Current, QItemSelectionModel::NoUpdate);
    }
    // Cleared after the rows are in and the current one is set, so that just the rows in Selected
    // end up selected.
    wnd.Listbox1->clearSelection();
    for (int row : Selected) {
        wnd.Listbox1->SetSelected(row, true);
    }
    // Reset last, so clicks raised by the steps above do not count.
    clicks = 0;
}

TNames FrameListTest::Names() const {
    TNames names;
    for (int i = 0; i < wnd.Listbox1->Count(); ++i) {
        names.push_back(wnd.Listbox1->Item(i));
    }
    return names;
}

TInts FrameListTest::Durations() const {
    TInts durations;
    for (int i = 0; i < wnd.FlipDurations.Count(); ++i) {
        durations.push_back(wnd.FlipDurations[i]);
    }
    return durations;
}

TInts FrameListTest::SelectedRows() const {
    TInts rows;
    for (int i = 0; i < wnd.Listbox1->Count(); ++i) {
        if (wnd.Listbox1->Selected(i)) {
            rows.push_back(i);
        }
    }
    return rows;
}

void FrameListTest::Run(TMenuCommand Command) {
    (wnd.*Command)->Action()->trigger();
}

std::string FrameListTest::PathOf(const std::string& Name) const {
    return QFile::encodeName(dir.filePath(QString::fromStdString(Name))).toStdString();
}

std::string FrameListTest::WriteFile(const std::string& Name, const std::string& Bytes) const {
    const std::string path = PathOf(Name);
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << Bytes;
    return path;
}

bool FrameListTest::Drop(const TNames& Paths) {
    // sendEvent delivers before it returns, so the data can live on the stack for both events.
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& path : Paths) {
        urls.push_back(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
    }
    mime.setUrls(urls);
    const QPoint at = wnd.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&wnd, &enter);
    // A refused drag ends here and the window gets no drop event.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&wnd, &drop);
    return true;
}
