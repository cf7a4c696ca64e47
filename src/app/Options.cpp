/*
 * Ties the Options switches to the window: caption texts for the menu, and a table that reads and
 * sets each switch by name. CurrentProject and PutProject walk the table to store switches in a
 * project and bring them back, so an entry added here is kept without changes to either. The
 * captions are not part of the table; RefreshOptionsCaptions sets them from the state its caller
 * passes.
 */
#include "app/Options.h"

#include <QCheckBox>

#include "app/Application.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "display/ListBox.h"
#include "framelist/PlayOrder.h"
#include "framelist/Project.h"

const char* FileNamesCaption(bool DrawFileNames) {
    return DrawFileNames ? "Hide File Names" : "Show File Names";
}

const char* FrameNumbersCaption(bool DrawFrameNumbers) {
    return DrawFrameNumbers ? "Hide Frame Numbers" : "Show Frame Numbers";
}

const char* AutoPlayCaption(bool AutoPlay) {
    return AutoPlay ? "AutoPlay AVI After Build" : "NO AutoPlay AVI After Build";
}

// The two drawing captions name what a click would do, so numbers now drawn give "Hide Frame
// Numbers"; the auto-play caption states the present setting instead.
void RefreshOptionsCaptions(TMenuItem& ShowFileNames, TMenuItem& ShowFrameNumbers,
                            TMenuItem& AutoPlayChk, bool DrawFileNames, bool DrawFrameNumbers) {
    ShowFrameNumbers.SetCaption(FrameNumbersCaption(DrawFrameNumbers));
    ShowFileNames.SetCaption(FileNamesCaption(DrawFileNames));
    AutoPlayChk.SetCaption(AutoPlayCaption(AutoPlayChk.Checked()));
}

const std::vector<TOptionSwitch>& OptionSwitches() {
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // lambdas capture nothing, which lets them convert to the plain function pointers of
    // TOptionSwitch; the window has to come in as an argument.
    static const std::vector<TOptionSwitch> switches = {
        {"ShowHints", [](const TAVIListWnd& w) { return w.ShowHints->Checked(); },
         [](TAVIListWnd& w, bool on) {
             w.ShowHints->SetChecked(on);
             // Hints are switched for the whole application, so the check mark alone would change
             // nothing; without an application object just the mark is set.
             if (TApplication* app = Application()) {
                 app->SetShowHint(on);
             }
         },
         std::nullopt},
        {"ShowFileNames", [](const TAVIListWnd& w) { return w.DrawFileNames; },
         [](TAVIListWnd& w, bool on) {
             w.DrawFileNames = on;
             // The flag is read when the list draws, so rows already on screen need a repaint.
             w.Listbox1->Invalidate();
         },
         std::nullopt},
        {"ShowFrameNumbers", [](const TAVIListWnd& w) { return w.DrawFrameNumbers; },
         [](TAVIListWnd& w, bool on) {
             w.DrawFrameNumbers = on;
             w.Listbox1->Invalidate();
         },
         std::nullopt},
        {"AutoPlayChk", [](const TAVIListWnd& w) { return w.AutoPlayChk->Checked(); },
         [](TAVIListWnd& w, bool on) { w.AutoPlayChk->SetChecked(on); }, std::nullopt},
        // The Options page's box; builds before it held every frame once, for its own hold.
        {ConstantRateOption, [](const TAVIListWnd& w) { return w.ConstantRateChk->isChecked(); },
         [](TAVIListWnd& w, bool on) { w.ConstantRateChk->setChecked(on); }, false},
        // The order a build plays the list in; projects before them played it as it stands.
        {BounceOption, [](const TAVIListWnd& w) { return w.BounceChk->isChecked(); },
         [](TAVIListWnd& w, bool on) { w.BounceChk->setChecked(on); }, false},
        {ReverseOption, [](const TAVIListWnd& w) { return w.ReverseChk->isChecked(); },
         [](TAVIListWnd& w, bool on) { w.ReverseChk->setChecked(on); }, false},
        // Projects before it cut the sound where the frames end.
        {HoldToSoundOption, [](const TAVIListWnd& w) { return w.HoldToSoundChk->isChecked(); },
         [](TAVIListWnd& w, bool on) { w.HoldToSoundChk->setChecked(on); }, false},
    };
    return switches;
}
