#include "controls/DroppedUrls.h"

#include <QByteArray>
#include <QMimeData>
#include <QUrl>

namespace {

// Bytes a URI may not hold raw (some drag sources send names unencoded) are encoded as they
// stand, so that no decoding as text ever touches them; "%XX" already there is kept.
QByteArray EncodeRawBytes(const QByteArray& line) {
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            out.append('%').append(Hex[b >> 4]).append(Hex[b & 0xF]);
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

std::vector<std::string> DroppedLocalFiles(const QMimeData& Mime) {
    std::vector<std::string> names;
    if (!Mime.hasUrls()) {
        return names;
    }
    for (const QByteArray& entry : Mime.data(QStringLiteral("text/uri-list")).split('\n')) {
        const QByteArray line = entry.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QUrl url = QUrl::fromEncoded(EncodeRawBytes(line));
        if (!url.isLocalFile()) {
            continue;
        }
        // The path still percent-encoded, then decoded as bytes rather than as text.
        QByteArray name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        const QString host = url.host(QUrl::FullyEncoded);
        if (!host.isEmpty()) {
            name.prepend("//" + host.toLatin1());
        }
        names.push_back(name.toStdString());
    }
    return names;
}
