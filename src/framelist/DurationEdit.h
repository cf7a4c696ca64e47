// Reading the duration box's value for the frame list.
#pragma once

#include <cstdint>
#include <optional>

class TASpinEdit;

// The duration Spin holds: only a whole number within the box's range is one. While "0", ""
// or "abc" stands in the box there is none, and the entry keeps its last value until the box
// holds one (it brings its text into range when it loses the focus), so a build never sees a
// duration below 1.
std::optional<int32_t> TypedDuration(const TASpinEdit& Spin);
