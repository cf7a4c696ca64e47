// The steps of a frame document's history. Each is made for the document as it stands before
// it is done, and holds only what it needs to go back and forth: names it adds or removes are
// moved between the step and the document, never copied, so every name is held once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framelist/FrameDocument.h"

std::unique_ptr<TDocumentCommand> InsertStep(const TFrameDocument& Document, int Position,
                                             std::vector<std::string> Names, TDurationRule Rule,
                                             std::vector<int32_t> Given);
// Rows ascending, each once, all within the list.
std::unique_ptr<TDocumentCommand> RemoveStep(std::vector<int> Rows);
// New row i takes the name of old row Order[i]; the durations go along when WithDurations.
std::unique_ptr<TDocumentCommand> ReorderStep(std::vector<int> Order, bool WithDurations);
// The names at Rows (ascending, each once, all within the list) with their durations, moved
// together before the row that was at Before; holds the rows, not an order of the whole list.
std::unique_ptr<TDocumentCommand> MoveStep(std::vector<int> Rows, int Before);
// Where the first moved name lands.
int MoveTarget(const std::vector<int>& Rows, int Before);
// The order MoveStep puts the Count rows in: new row i holds old row Order[i].
std::vector<int> MoveOrder(int Count, const std::vector<int>& Rows, int Before);
std::unique_ptr<TDocumentCommand> ClearStep();
std::unique_ptr<TDocumentCommand> DurationStep(int Row, int32_t Old, int32_t New);
std::unique_ptr<TDocumentCommand> RateStep(int32_t Old, int32_t New);
std::unique_ptr<TDocumentCommand> OutputStep(std::string Old, std::string New);
std::unique_ptr<TDocumentCommand> CompressionStep(TProjectCompression Old, TProjectCompression New);
std::unique_ptr<TDocumentCommand> SwitchStep(std::string Name, bool Old, bool New);
// Steps done one after the other, taken back in the opposite order.
std::unique_ptr<TDocumentCommand> GroupStep();
void AddToGroup(TDocumentCommand& Group, std::unique_ptr<TDocumentCommand> Step);
bool GroupIsEmpty(const TDocumentCommand& Group);
