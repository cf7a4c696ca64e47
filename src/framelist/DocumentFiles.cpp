#include "framelist/DocumentFiles.h"

#include "framelist/ConcatScript.h"
#include "framelist/FileList.h"

namespace {

// Stops the reading once one name more than the document can take has been found.
struct TEnoughNames {};

} // namespace

void AppendFileListTo(TFrameDocument& Document, const std::string& FileName,
                      const TUsableFile& Usable, const std::string& Caption) {
    // Only usable names are kept, and no more than one past the document's room, so a huge
    // list is never held whole.
    const size_t room = static_cast<size_t>(TFrameDocument::MaxNames - Document.Count());
    std::vector<std::string> names;
    try {
        ForEachFileListLine(FileName, [&](std::string&& line) {
            if (Usable(line)) {
                names.push_back(std::move(line));
                if (names.size() > room) {
                    throw TEnoughNames();
                }
            }
        });
    } catch (const TEnoughNames&) {
        // Append takes what fits and refuses the rest.
    } catch (...) {
        Document.Append(names, Caption);
        throw;
    }
    Document.Append(names, Caption);
}

std::vector<TProjectFrame> ImportConcatScriptTo(TFrameDocument& Document,
                                                const std::string& FileName,
                                                const std::string& Caption) {
    std::vector<TProjectFrame> frames = ReadConcatScript(FileName, Document.Rate());
    if (Document.Count() + frames.size() > static_cast<size_t>(TFrameDocument::MaxNames)) {
        throw EOutOfResources(InsertLineError);
    }
    std::vector<std::string> names;
    std::vector<int32_t> durations;
    for (const TProjectFrame& f : frames) {
        names.push_back(f.File);
        durations.push_back(f.Duration);
    }
    Document.Append(names, Caption, TDurationRule::Given, durations);
    return frames;
}

void OpenProjectInto(TFrameDocument& Document, const std::string& FileName,
                     const std::map<std::string, bool>& Unnamed) {
    Document.Load(ReadProject(FileName), Unnamed);
}

void SaveDocument(TFrameDocument& Document, const std::string& FileName) {
    SaveProject(FileName, Document.ToProject());
    Document.MarkClean();
}
