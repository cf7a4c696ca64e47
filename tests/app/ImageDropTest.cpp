// A folder of today's frames dropped on the real window: PNG and JPEG files (written by Qt's
// own image writers, so our reader meets files it did not make), a bitmap and text files. The
// images are added in the drop's order, the text is skipped without a word, and the preview
// shows a PNG centred as a bitmap would be.
#include <QBuffer>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "PreviewFixture.h"
#include "display/PreviewRender.h"

namespace {

class ImageDrop : public PreviewTest {
protected:
    // A picture of bright colours in blocks, so that JPEG keeps them close.
    static TPicture Blocks(int Width, int Height) {
        TPicture p;
        p.Width = Width;
        p.Height = Height;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                p.Pixels.push_back(Bright[static_cast<std::size_t>((x / 8 + y / 8) % 6)]);
            }
        }
        return p;
    }
    static QImage ImageOf(const TPicture& Picture) {
        QImage image(Picture.Width, Picture.Height, QImage::Format_RGB32);
        for (int y = 0; y < Picture.Height; ++y) {
            for (int x = 0; x < Picture.Width; ++x) {
                image.setPixel(x, y, 0xFF000000u | Picture.At(x, y));
            }
        }
        return image;
    }
    std::string Save(const std::string& Name, const TPicture& Picture, const char* Format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(ImageOf(Picture).save(&buffer, Format)) << Format;
        return Write(Name, TBytes(bytes.begin(), bytes.end()));
    }
    void Drop(const std::vector<std::string>& Names) {
        QList<QUrl> urls;
        for (const std::string& name : Names) {
            urls.append(QUrl::fromLocalFile(QString::fromStdString(name)));
        }
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&wnd, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&wnd, &drop);
    }
};

TEST_F(ImageDrop, AddsTheImagesInOrderAndSkipsTheText) {
    const TPicture png = Blocks(100, 50);
    const std::string a = Save("a.png", png, "PNG");
    const std::string b = Save("b.jpg", Blocks(64, 48), "JPEG");
    const std::string c = Write("c.bmp", Bmp24(Pattern(20, 10, Bright)));
    const std::string d = Write("d.txt", {'f', 'r', 'a', 'm', 'e', 's', '\n'});
    const std::string e = Write("e.png", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G', '\n'});
    const std::string f = Save("f.png", Blocks(30, 20), "PNG");
    Drop({a, b, c, d, e, f});

    ASSERT_EQ(wnd.Listbox1->Count(), 4);
    EXPECT_EQ(wnd.Listbox1->Item(0), a);
    EXPECT_EQ(wnd.Listbox1->Item(1), b);
    EXPECT_EQ(wnd.Listbox1->Item(2), c);
    EXPECT_EQ(wnd.Listbox1->Item(3), f);
    EXPECT_EQ(wnd.FlipDurations.Count(), 4);
    EXPECT_TRUE(dialogs.shown.empty()) << "skipped without a word";

    Click(0);
    Settle();
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_TRUE(wnd.PreviewImage.Held());
    EXPECT_EQ(wnd.PreviewBitmap.Width(), 100);
    EXPECT_EQ(wnd.PreviewBitmap.Height(), 50);
    // Centred in the 239 x 245 area, as a bitmap of that size.
    EXPECT_EQ(Shows(Panel(), png, {69, 97}), "");

    Click(1); // the JPEG, drawn close to its colours
    Settle();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(wnd.PreviewBitmap.Width(), 64);
    const std::uint32_t centre = wnd.PreviewBitmap.Pixel(4, 4) & 0xFFFFFF;
    const std::uint32_t want = Bright[0];
    for (int shift : {0, 8, 16}) {
        const int got = static_cast<int>(centre >> shift & 0xFF);
        EXPECT_NEAR(got, static_cast<int>(want >> shift & 0xFF), 24);
    }
}

TEST_F(ImageDrop, ASixteenBitBitfieldsBitmapIsPreviewed) {
    // 5-6-5 masks after a 40-byte header: the preview used to stay black without a word.
    TBytes bmp(54 + 12 + 4 * 2 * 2, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    SetLE32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));
    SetLE32(bmp, 10, 66);
    SetLE32(bmp, 14, 40);
    SetLE32(bmp, 18, 4);
    SetLE32(bmp, 22, 2);
    SetLE16(bmp, 26, 1);
    SetLE16(bmp, 28, 16);
    SetLE32(bmp, 30, 3); // BI_BITFIELDS
    SetLE32(bmp, 54, 0xF800);
    SetLE32(bmp, 58, 0x07E0);
    SetLE32(bmp, 62, 0x001F);
    for (std::size_t i = 66; i < bmp.size(); i += 2) {
        SetLE16(bmp, i, 0xF800); // pure red
    }
    const std::string path = Write("bitfields.bmp", bmp);
    Drop({path});
    ASSERT_EQ(wnd.Listbox1->Count(), 1);
    Click(0);
    Settle();
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(wnd.PreviewBitmap.Width(), 4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(wnd.PreviewBitmap.Pixel(x, y) & 0xFFFFFF, 0xFF0000u);
        }
    }
}

TEST_F(ImageDrop, AnImageTooLargeForAFrameIsNamedInTheMessage) {
    // Listed by a file list, say: the drop's test decodes, so lists are where it shows.
    TBytes rle = Bmp24(Pattern(2, 2, Bright));
    SetLE32(rle, 18, 16000);
    SetLE32(rle, 22, 16000);
    SetLE16(rle, 28, 8);
    SetLE32(rle, 30, 1); // BI_RLE8
    const std::string path = Write("huge.bmp", rle);
    Add(path);
    Click(0);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{path + " is too large to be a frame (16000 x 16000)"});
    EXPECT_FALSE(wnd.PreviewImage.Held());
}

} // namespace
