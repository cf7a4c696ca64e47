// The compression-options dialog as a build is handed it: a value, so that each build says who
// answers (the Qt dialog, the command line's options, code in the tests) and nothing is
// installed for all of them.
#pragma once

#include <functional>
#include <string>

#include "compress/AviCompress.h"

struct TSaveOptionsRequest {
    void* Owner = nullptr; // the owner window (a QWidget on the GUI side), or null
    unsigned Flags = 0;    // AVISaveOptions' uiFlags
    int Width = 0;         // of the stream's frames
    int Height = 0;
    std::string Container; // the movie kind's name (MovieFormats.h); empty: AVI
};

// Asks for one stream's options. On confirm writes them into options and returns true; on
// cancel returns false (what it wrote is then thrown away). Empty: no dialog can be shown.
using TSaveOptionsDialog = std::function<bool(const TSaveOptionsRequest&, AVICOMPRESSOPTIONS&)>;
