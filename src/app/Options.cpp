#include "app/Options.h"

#include "app/MenuItem.h"

const char* FileNamesCaption(bool DrawFileNames) {
    return DrawFileNames ? "Hide File Names" : "Show File Names";
}

const char* FrameNumbersCaption(bool DrawFrameNumbers) {
    return DrawFrameNumbers ? "Hide Frame Numbers" : "Show Frame Numbers";
}

const char* AutoPlayCaption(bool AutoPlay) {
    return AutoPlay ? "AutoPlay AVI After Build" : "NO AutoPlay AVI After Build";
}

void RefreshOptionsCaptions(TMenuItem& ShowFileNames, TMenuItem& ShowFrameNumbers,
                            TMenuItem& AutoPlayChk, bool DrawFileNames, bool DrawFrameNumbers) {
    ShowFrameNumbers.SetCaption(FrameNumbersCaption(DrawFrameNumbers));
    ShowFileNames.SetCaption(FileNamesCaption(DrawFileNames));
    AutoPlayChk.SetCaption(AutoPlayCaption(AutoPlayChk.Checked()));
}
