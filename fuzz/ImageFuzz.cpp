// The image reader on any file: the kind is found from the content, and whatever the header
// declares, what comes back is a standard DIB within the frame limit whose blocks are exactly
// the size its header gives; a file that is no such image is refused with a message naming it.
#include "FuzzTargets.h"

#include <algorithm>

#include "FuzzFile.h"
#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "image/ImageReader.h"

namespace {

std::string CheckImageDib(const TImageDib& dib) {
    if (dib.Width <= 0 || dib.Height <= 0 || !FrameSizeAllowed(dib.Width, dib.Height)) {
        return "a picture of " + std::to_string(dib.Width) + " x " + std::to_string(dib.Height) +
               " came back";
    }
    if (dib.BitCount != 8 && dib.BitCount != 24 && dib.BitCount != 32) {
        return "a DIB of " + std::to_string(dib.BitCount) + " bits came back";
    }
    const std::size_t infoSize = 40 + (dib.BitCount == 8 ? 256 * 4 : 0);
    if (dib.Info.size() != infoSize) {
        return "the info block is not a header and its colour table";
    }
    if (Le32(dib.Info.data() + 0) != 40 ||
        static_cast<int>(Le32(dib.Info.data() + 4)) != dib.Width ||
        static_cast<int>(Le32(dib.Info.data() + 8)) != dib.Height ||
        static_cast<int>(Le16(dib.Info.data() + 14)) != dib.BitCount ||
        Le32(dib.Info.data() + 16) != 0) {
        return "the info header does not describe the picture";
    }
    const std::size_t stride = (static_cast<std::size_t>(dib.Width) * dib.BitCount + 31) / 32 * 4;
    if (dib.Bits.size() != stride * static_cast<std::size_t>(dib.Height) ||
        Le32(dib.Info.data() + 20) != dib.Bits.size()) {
        return "the pixel block is not the size of the picture";
    }
    return {};
}

} // namespace

std::string FuzzImage(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("image");
    const std::string& name = file.Write(data, size);
    bool known = false;
    try {
        known = IsImageFile(name);
    } catch (const EFOpenError& e) {
        return "a readable regular file was refused: " + e.Message();
    }
    if (known != !ProbeImageKind(data, size).empty()) {
        return "the file and its bytes are not the same kind of image";
    }
    TImageDib dib;
    try {
        dib = ReadImageFile(name);
    } catch (const EFOpenError& e) {
        return "a readable regular file was refused: " + e.Message();
    } catch (const EInvalidGraphic& e) {
        if (e.Message().find(name) == std::string::npos) {
            return "the refusal does not name the file: " + e.Message();
        }
        return {};
    } catch (const EOutOfResources&) {
        return {}; // within the frame limit, memory may still run out under the fuzzer's cap
    } catch (const Exception& e) {
        return "the reader failed with \"" + e.Message() + "\"";
    }
    // A file the probe does not know may still decode (a bitmap whose masks follow a header
    // longer than FFmpeg's probe takes): the picture must be sound all the same.
    return CheckImageDib(dib);
}
