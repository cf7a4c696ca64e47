// What the image reader says of a file it refuses.
#pragma once

#include <string>

#include "common/Exceptions.h"
#include "image/ImageReader.h"

// The message of the reader's refusal, or "read" when it reads the file.
inline std::string RefusalOf(const std::string& path) {
    try {
        ReadImageFile(path);
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
    return "read";
}
