#include "FuzzTargets.h"

#include "common/Dialogs.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Messages of the readers ("... is an Invalid Windows Bitmap") are part of their promise, not
// of what the fuzzer looks at; this service drops them and cancels every dialog.
class TSilentDialogs : public TDialogService {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
    TModalResult MessageDlg(const std::string&, TMsgDlgType, unsigned) override { return mrCancel; }
    bool OpenFile(const TFileDialogOptions&, std::string&) override { return false; }
    bool SaveFile(const TFileDialogOptions&, std::string&) override { return false; }
};

} // namespace

void FuzzSetUp() {
    static TSilentDialogs dialogs;
    av_log_set_level(AV_LOG_QUIET);
    SetDialogs(&dialogs);
}

const std::vector<TFuzzTarget>& FuzzTargets() {
    static const std::vector<TFuzzTarget> targets = {
        {"preview", FuzzPreview},
        {"dibdecoder", FuzzDibDecoder},
        {"tdib", FuzzDib},
        {"intlist", FuzzIntListStream},
        {"filelist", FuzzFileList},
        {"player", FuzzPlayer},
        {"image", FuzzImage},
        {"project", FuzzProject},
        {"concat", FuzzConcatScript},
        {"cli", FuzzCommandLine},
        {"animation", FuzzAnimation},
        {"sound", FuzzSound},
    };
    return targets;
}

const TFuzzTarget* FindFuzzTarget(const std::string& name) {
    for (const TFuzzTarget& target : FuzzTargets()) {
        if (name == target.Name) {
            return &target;
        }
    }
    return nullptr;
}
