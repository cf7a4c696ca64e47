/*
 * Builds the single message about the names a full list refused and raises it when the count is
 * above zero.
 */
#include "framelist/RefusedNames.h"

#include "common/Exceptions.h"
#include "display/ListBox.h"

namespace {

std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    // Working from the right keeps the positions still to come valid: 16368 becomes 16,368.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

} // namespace

std::string NamesNotAddedMessage(std::size_t Count) {
    return Grouped(Count) + (Count == 1 ? " name was" : " names were") +
           " not added: the list holds at most " + Grouped(TListBox::MaxItems);
}

void TRefusedNames::Report() const {
    if (count_ > 0) {
        throw EOutOfResources(NamesNotAddedMessage(count_));
    }
}
