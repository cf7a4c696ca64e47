// AVISaveOptions and the seam behind it: the operation gathers what the compression-options
// dialog needs (the stream's frame size, the compressors that can take it) and hands it to the
// dialog the build was given: the Qt dialog in the program, the command line's options in the
// batch builder, an answer given in code in the tests.
#pragma once

#include <string>
#include <vector>

#include "compress/AviCompress.h"
#include "compress/Compressors.h"
#include "compress/SaveOptionsDialog.h"

// The compressors an AVI can hold that take width x height frames, padded with black where they
// must be (PaddedSize), "DIB " first: what a dialog lists. Each encoder is opened to find out,
// so a dialog that lists nothing need not ask.
std::vector<const TCompressor*> AcceptingCompressors(int width, int height);

// What a dialog lists for the request: the compressors of its container that take its frames,
// padded where they must be; for AVI, AcceptingCompressors.
std::vector<const TCompressor*> AcceptingCompressors(const TSaveOptionsRequest& request);

// Shows dialog for one request. On confirm writes the answer into options and returns true;
// false on cancel or when there is no dialog, options keeping their values.
bool ShowSaveOptions(const TSaveOptionsDialog& dialog, const TSaveOptionsRequest& request,
                     AVICOMPRESSOPTIONS& options);

// The request for a stream: its frame size from rcFrame. False when the stream gives no
// information.
bool MakeSaveOptionsRequest(void* owner, unsigned flags, PAVISTREAM stream,
                            TSaveOptionsRequest& request);

// Shows dialog once for each of nStreams streams, whose options blocks plpOptions points to.
// Non-zero when the user confirmed every one; 0 when one was cancelled or the dialog could not
// be shown (no dialog, a bad stream), that block keeping its values.
int AVISaveOptions(const TSaveOptionsDialog& dialog, void* hwnd, unsigned uiFlags, int nStreams,
                   PAVISTREAM* ppavi, LPAVICOMPRESSOPTIONS* plpOptions);
