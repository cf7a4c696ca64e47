// The names a drag's uri-list carries come out as the bytes the URLs encode, whatever they
// are as text.
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include "controls/DroppedUrls.h"

namespace {

using TNames = std::vector<std::string>;

// A drop from another program, as the platform hands it on: the uri-list's bytes as they came,
// where QMimeData::setData would have parsed them into QUrl objects first.
class TForeignDrop : public QMimeData {
public:
    explicit TForeignDrop(QByteArray UriList) : uriList_(std::move(UriList)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }

protected:
    QVariant retrieveData(const QString& MimeType, QMetaType) const override {
        return MimeType == QLatin1String("text/uri-list") ? QVariant(uriList_) : QVariant();
    }

private:
    QByteArray uriList_;
};

struct TUriCase {
    const char* name;
    QByteArray uriList;
    TNames names;
};

class DroppedUrlsTest : public ::testing::TestWithParam<TUriCase> {};

TEST_P(DroppedUrlsTest, GiveTheBytesTheUrlsEncode) {
    const TForeignDrop mime(GetParam().uriList);
    EXPECT_EQ(DroppedLocalFiles(mime), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    UriLists, DroppedUrlsTest,
    ::testing::Values(
        TUriCase{"NotText", "file:///tmp/bad%FF%FE.bmp\r\n", {"/tmp/bad\xff\xfe.bmp"}},
        TUriCase{"Utf8", "file:///tmp/%C3%A9t%C3%A9.bmp\r\n", {"/tmp/\xc3\xa9t\xc3\xa9.bmp"}},
        // Some sources send names unencoded; their bytes still reach the name as they are.
        TUriCase{"RawBytes", "file:///tmp/raw\xff \xc3\xa9.bmp\r\n", {"/tmp/raw\xff \xc3\xa9.bmp"}},
        TUriCase{"EscapedSigns", "file:///tmp/a%20b%25c%23d%3Fe.bmp\r\n", {"/tmp/a b%c#d?e.bmp"}},
        TUriCase{"OrderCommentsAndOtherSchemes",
                 "# a comment\r\nfile:///tmp/1.bmp\r\nhttps://example.org/2.bmp\r\n"
                 "file:/tmp/3.bmp\nFILE:///tmp/4.bmp\r\n\r\n",
                 {"/tmp/1.bmp", "/tmp/3.bmp", "/tmp/4.bmp"}},
        TUriCase{"OtherHost", "file://server/share/x.bmp\r\n", {"//server/share/x.bmp"}},
        TUriCase{"Empty", "", {}}),
    [](const auto& Info) { return std::string(Info.param.name); });

// Where the source gave QUrl objects, the names are those QUrl::toLocalFile gives.
TEST(DroppedUrls, UrlsSetAsObjectsGiveTheirLocalFiles) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.bmp")),
                  QUrl(QStringLiteral("https://example.org/x.bmp")),
                  QUrl::fromLocalFile(QString::fromUtf8("/tmp/\xc3\xa9%.bmp"))});
    EXPECT_EQ(DroppedLocalFiles(mime), (TNames{"/tmp/a b.bmp", "/tmp/\xc3\xa9%.bmp"}));
}

TEST(DroppedUrls, NoUriListNoNames) {
    QMimeData mime;
    mime.setText(QStringLiteral("file:///tmp/a.bmp"));
    EXPECT_TRUE(DroppedLocalFiles(mime).empty());
}

} // namespace
