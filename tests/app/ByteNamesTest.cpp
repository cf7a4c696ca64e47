// A frame whose name is not valid text (bad\xff\xfe.bmp) given on the command line or dropped
// from a file manager: the list keeps the name's own bytes, and the frame previews.
#include <cstdio>

#include <QDropEvent>
#include <QMimeData>

#include "PreviewFixture.h"
#include "app/CommandLine.h"

namespace {

enum class TRoad { CommandLine, Drop };

class ByteNameTest : public PreviewTest, public ::testing::WithParamInterface<TRoad> {
protected:
    // Dropped as a file manager sends it: the name's bytes percent-encoded in a file URL.
    void DropAsFileManager(const std::string& Path) {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"),
                     "file://" + QByteArray::fromStdString(Path).toPercentEncoding("/") + "\r\n");
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&wnd, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&wnd, &drop);
    }
};

TEST_P(ByteNameTest, ReachesTheFileAsItsBytesAndPreviews) {
    const TPicture picture = Pattern(20, 10, Bright);
    // Written through the bytes of the name, not through a QString.
    const std::string path = dir.path().toStdString() + "/bad\xff\xfe.bmp";
    // The temporary folder removes its files through QString names, which cannot name this one.
    struct TRemoveByBytes {
        const std::string& Path;
        ~TRemoveByBytes() { std::remove(Path.c_str()); }
    } removeAtEnd{path};
    const TBytes bytes = Bmp24(picture);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (GetParam() == TRoad::CommandLine) {
        // argv as main hands it on, with an option the command line leaves out.
        wnd.OpenCommandLine(CommandLineFiles({"flickwright", "--style", path}));
    } else {
        DropAsFileManager(path);
    }
    ASSERT_EQ(wnd.Listbox1->Count(), 1);
    EXPECT_EQ(wnd.Listbox1->Item(0), path);
    Click(0);
    Settle();
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_TRUE(wnd.PreviewImage.Held());
    EXPECT_EQ(Shows(Panel(), picture, {109, 117}), "");
}

INSTANTIATE_TEST_SUITE_P(Roads, ByteNameTest, ::testing::Values(TRoad::CommandLine, TRoad::Drop),
                         [](const auto& Info) {
                             return Info.param == TRoad::CommandLine ? "CommandLine" : "Drop";
                         });

} // namespace
