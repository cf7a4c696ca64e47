// Lists of dropped files behind the 16-bit handle that a WM_DROPFILES message carries.
// Whoever receives the drop registers the list, hands the handle on, and finishes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stores the names (the system's 8-bit text) and returns a new handle, never 0.
uint16_t DragRegister(std::vector<std::string> Files);
// The number of names behind the handle (0 for an unknown or finished handle).
int DragQueryFileCount(uint16_t HDrop);
// Name Index behind the handle; empty for an unknown handle or an index out of range.
std::string DragQueryFile(uint16_t HDrop, int Index);
// Releases the list; finishing an unknown handle does nothing.
void DragFinish(uint16_t HDrop);
