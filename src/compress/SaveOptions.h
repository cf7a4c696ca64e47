// AVISaveOptions and the seam behind it: the operation gathers what the compression-options
// dialog needs (the stream's frame size, the compressors that can take it) and hands it to
// whatever dialog is installed: the Qt dialog in the program, the command line's options in the
// batch builder, an answer given in code in the tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compress/AviCompress.h"
#include "compress/Compressors.h"

struct TSaveOptionsRequest {
    void* Owner = nullptr; // the owner window (a QWidget on the GUI side), or null
    unsigned Flags = 0;    // AVISaveOptions' uiFlags
    int Width = 0;         // of the stream's frames
    int Height = 0;
    std::string Container; // the movie kind's name (MovieFormats.h); empty: AVI
};

// The compressors an AVI can hold that take width x height frames, padded with black where they
// must be (PaddedSize), "DIB " first: what a dialog lists. Each encoder is opened to find out,
// so a dialog that lists nothing need not ask.
std::vector<const TCompressor*> AcceptingCompressors(int width, int height);

// Asks for one stream's options. On confirm writes them into options and returns true; on
// cancel returns false (what it wrote is then thrown away).
using TSaveOptionsDialog = std::function<bool(const TSaveOptionsRequest&, AVICOMPRESSOPTIONS&)>;

// What a dialog lists for the request: the compressors of its container that take its frames,
// padded where they must be; for AVI, AcceptingCompressors.
std::vector<const TCompressor*> AcceptingCompressors(const TSaveOptionsRequest& request);

// Shows the installed dialog for one request. On confirm writes the answer into options and
// returns true; false on cancel or when no dialog is installed, options keeping their values.
bool ShowSaveOptions(const TSaveOptionsRequest& request, AVICOMPRESSOPTIONS& options);

// Installs the dialog AVISaveOptions shows and returns the one before. An empty one removes it.
TSaveOptionsDialog SetSaveOptionsDialog(TSaveOptionsDialog dialog);
bool HasSaveOptionsDialog();

// The request for a stream: its frame size from rcFrame. False when the stream gives no
// information.
bool MakeSaveOptionsRequest(void* owner, unsigned flags, PAVISTREAM stream,
                            TSaveOptionsRequest& request);

// Shows the dialog once for each of nStreams streams, whose options blocks plpOptions points to.
// Non-zero when the user confirmed every one; 0 when one was cancelled or the dialog could not
// be shown (no dialog installed, a bad stream), that block keeping its values.
int AVISaveOptions(void* hwnd, unsigned uiFlags, int nStreams, PAVISTREAM* ppavi,
                   LPAVICOMPRESSOPTIONS* plpOptions);
