// The local files a drag and drop carries, as the bytes of their names.
#pragma once

#include <string>
#include <vector>

class QMimeData;

// The names of the local files (file: URLs) of Mime's uri-list, in its order, with the bytes
// the URLs encode: a name that is not valid text (bad\xff\xfe.bmp) comes out as those bytes,
// where QUrl::toLocalFile would put replacement characters in their place. Other URLs and
// comment lines are left out; a file on another host keeps its host in front ("//host/path"),
// as toLocalFile gives it.
std::vector<std::string> DroppedLocalFiles(const QMimeData& Mime);
