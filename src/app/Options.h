// The Options menu: the captions its items show for the state of their switches, set anew
// each time the menu opens.
#pragma once

#include <optional>
#include <vector>

class TMenuItem;

// "Hide File Names" while names are drawn, else "Show File Names".
const char* FileNamesCaption(bool DrawFileNames);
// "Hide Frame Numbers" while numbers are drawn, else "Show Frame Numbers".
const char* FrameNumbersCaption(bool DrawFrameNumbers);
// "AutoPlay AVI After Build" while checked, else "NO AutoPlay AVI After Build".
const char* AutoPlayCaption(bool AutoPlay);

// Sets the three captions, in the order the menu has always set them: frame numbers, file
// names, then auto-play from the item's own check mark.
void RefreshOptionsCaptions(TMenuItem& ShowFileNames, TMenuItem& ShowFrameNumbers,
                            TMenuItem& AutoPlayChk, bool DrawFileNames, bool DrawFrameNumbers);

class TAVIListWnd;

// One switch of the Options menu or page as settings and projects keep it: its item's name, and
// how to read it from and put it into the window. A new switch is one line of OptionSwitches.
struct TOptionSwitch {
    const char* Name;
    bool (*Get)(const TAVIListWnd&);
    void (*Set)(TAVIListWnd&, bool Value);
    // What a project that does not name the switch means. None: the switch says how the window
    // shows things, and stays as it is. A value: the switch changes what a build makes, and a
    // project written before it existed was made without it.
    std::optional<bool> Unnamed;
};

const std::vector<TOptionSwitch>& OptionSwitches();
