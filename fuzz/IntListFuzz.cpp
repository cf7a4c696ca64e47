// The integer list read from a component property stream, as a form's stored data reaches it,
// and written back: what was read must read again the same.
#include "FuzzTargets.h"

#include <vector>

#include "common/Exceptions.h"
#include "framelist/Filer.h"
#include "framelist/IntList.h"

namespace {

// Every value obeys the list's range rule, so the list's own stream reads back.
bool WithinRange(const TIntegerList& list) {
    if (list.Min == list.Max) {
        return true;
    }
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list[i] < list.Min || list[i] > list.Max) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string FuzzIntListStream(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    TIntegerList list;
    TReader reader(data, size);
    bool complete = true;
    try {
        reader.ReadProperties(list);
    } catch (const Exception&) {
        complete = false; // a stream error or a value out of range: what was read stays
    }
    if (list.GetCount() < 0 || list.GetCount() > TIntegerList::MaxValues) {
        return "the list holds more values than its capacity";
    }
    if (reader.Position() > size) {
        return "the reader went past the end of the stream";
    }
    if (!complete || !WithinRange(list)) {
        return {};
    }
    std::vector<std::uint8_t> stream;
    TWriter writer(stream);
    writer.WriteProperties(list);
    TIntegerList again;
    TReader rereader(stream.data(), stream.size());
    try {
        rereader.ReadProperties(again);
    } catch (const Exception& e) {
        return "the list's own stream does not read back: " + e.Message();
    }
    if (rereader.Position() != stream.size()) {
        return "the list's own stream was not read to its end";
    }
    if (again.Min != list.Min || again.Max != list.Max || again.GetCount() != list.GetCount()) {
        return "the stream read back gives another range or count";
    }
    for (int i = 0; i < list.GetCount(); ++i) {
        if (again[i] != list[i]) {
            return "the stream read back gives other values";
        }
    }
    return {};
}
