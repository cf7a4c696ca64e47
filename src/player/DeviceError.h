// The player's own error: a command that the open movie (or the lack of one) cannot carry out.
#pragma once

#include "common/Exceptions.h"

class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
    // Stop or Play with no movie open.
    static EMCIDeviceError NotOpen() { return EMCIDeviceError("No MCI device open"); }
};
