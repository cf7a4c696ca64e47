/*
 * Turns an AVI stream into a request for the compression dialog, lists the compressors that can
 * take a request's frames, and carries the user's answer back. AVISaveOptions builds one request
 * per stream and puts it through ShowSaveOptions, stopping at the first that fails. The lists are
 * worked out separately, from a frame size and a container name.
 */
#include "compress/SaveOptions.h"

#include "compress/MovieFormats.h"

bool MakeSaveOptionsRequest(void* owner, unsigned flags, PAVISTREAM stream,
                            TSaveOptionsRequest& request) {
    AVISTREAMINFO info;
    if (AVIStreamInfo(stream, &info, sizeof info) != AVIERR_OK) {
        return false;
    }
    // Reset only once the stream has answered, so a failure leaves the caller's request untouched;
    // Container stays empty, which stands for AVI.
    request = TSaveOptionsRequest{};
    request.Owner = owner;
    request.Flags = flags;
    request.Width = info.rcFrame.right - info.rcFrame.left;
    request.Height = info.rcFrame.bottom - info.rcFrame.top;
    return true;
}

std::vector<const TCompressor*> AcceptingCompressors(int width, int height) {
    std::vector<const TCompressor*> list;
    for (const TCompressor& c : Compressors()) {
        if (c.Avi && PaddedSize(c, width, height).Width > 0) {
            list.push_back(&c);
        }
    }
    return list;
}

std::vector<const TCompressor*> AcceptingCompressors(const TSaveOptionsRequest& request) {
    const TMovieFormat* format =
        request.Container.empty() ? nullptr : FindMovieFormat(request.Container);
    // An empty or unknown container name and a kind with no Muxer all get the AVI list.
    if (format == nullptr || format->Muxer.empty()) {
        return AcceptingCompressors(request.Width, request.Height);
    }
    std::vector<const TCompressor*> list;
    for (const TCompressor* c : MovieCompressors(*format)) {
        if (PaddedSize(*c, request.Width, request.Height).Width > 0) {
            list.push_back(c);
        }
    }
    return list;
}

bool ShowSaveOptions(const TSaveOptionsDialog& dialog, const TSaveOptionsRequest& request,
                     AVICOMPRESSOPTIONS& options) {
    if (!dialog) {
        return false;
    }
    // The dialog works on a copy, so that a cancel leaves the block as it was.
    AVICOMPRESSOPTIONS answer = options;
    if (!dialog(request, answer)) {
        return false;
    }
    options = answer;
    return true;
}

int AVISaveOptions(const TSaveOptionsDialog& dialog, void* hwnd, unsigned uiFlags, int nStreams,
                   PAVISTREAM* ppavi, LPAVICOMPRESSOPTIONS* plpOptions) {
    if (nStreams < 1 || ppavi == nullptr || plpOptions == nullptr || !dialog) {
        return 0;
    }
    // Blocks confirmed before a cancel keep their new options: with three streams and a cancel on
    // the second, the first block has changed, the other two have not, and the result is 0.
    for (int i = 0; i < nStreams; ++i) {
        AVICOMPRESSOPTIONS* options = plpOptions[i];
        TSaveOptionsRequest request;
        if (options == nullptr || !MakeSaveOptionsRequest(hwnd, uiFlags, ppavi[i], request)) {
            return 0;
        }
        if (!ShowSaveOptions(dialog, request, *options)) {
            return 0;
        }
    }
    return 1;
}
