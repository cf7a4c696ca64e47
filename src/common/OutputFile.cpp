#include "common/OutputFile.h"

#include <cstdlib>
#include <string_view>

std::string DefaultOutputFile() {
#ifdef _WIN32
    return "C:\\Temp.AVI";
#else
    // The folder the toolkit calls the temporary one: $TMPDIR when set, else /tmp.
    std::string folder = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
        folder = tmp;
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
    }
    return folder == "/" ? "/Temp.AVI" : folder + "/Temp.AVI";
#endif
}
