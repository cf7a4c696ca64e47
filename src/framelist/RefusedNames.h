// The names a full frame list could not take, counted so that one message reports them all,
// however many roads (a drop, the command line's images, lists and scripts) brought them.
#pragma once

#include <cstddef>
#include <string>

// The one report: "3,632 names were not added: the list holds at most 16,368" ("1 name was
// not added: ..."), numbers grouped by thousands whatever the locale.
std::string NamesNotAddedMessage(std::size_t Count);

// The first name the full list refuses starts the count; every name after it is counted
// without being processed (neither tested as a bitmap nor appended), as the rest of a drop is
// not processed.
class TRefusedNames {
public:
    // True once a name was refused: later names are only counted.
    bool Refusing() const { return count_ > 0; }
    void Add(std::size_t Names = 1) { count_ += Names; }
    std::size_t Count() const { return count_; }
    // Raises EOutOfResources NamesNotAddedMessage when any name was refused.
    void Report() const;

private:
    std::size_t count_ = 0;
};
