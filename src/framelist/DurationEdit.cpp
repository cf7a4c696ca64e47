/*
 * Parses the box's text itself, so an out-of-range entry gives no value rather than a clamped one.
 */
#include "framelist/DurationEdit.h"

#include "controls/Aspedit.h"

std::optional<int32_t> TypedDuration(const TASpinEdit& Spin) {
    bool isNumber = false;
    const qlonglong value = Spin.Text().trimmed().toLongLong(&isNumber);
    if (!isNumber || value < Spin.MinValue() || value > Spin.MaxValue()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}
