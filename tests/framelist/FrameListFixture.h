// The real main window with a frame list set up in code, dialogs answered in code, and a
// temporary folder for bitmap and text files made by the tests.
#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "support/FakeDialogs.h"

using TNames = std::vector<std::string>;
using TInts = std::vector<int>;
using TMenuCommand = TMenuItem* TAVIListWnd::*;

// The bytes of a 1 x 1 24-bit Windows bitmap: 54 bytes of headers and one padded pixel row.
std::string TinyBitmapBytes();

class FrameListTest : public ::testing::Test {
protected:
    FrameListTest();
    ~FrameListTest() override;

    // Puts names and durations into the window's list and selects the given rows, raising no
    // click event; Current, when not -1, becomes the current item without changing selection.
    void SetUpList(const TNames& Names, const TInts& Durations, const TInts& Selected = {},
                   int Current = -1);
    TNames Names() const;
    TInts Durations() const;
    TInts SelectedRows() const;

    // Triggers the real menu item.
    void Run(TMenuCommand Command);

    // Files in the test's folder; each returns the full path.
    std::string PathOf(const std::string& Name) const;
    std::string WriteFile(const std::string& Name, const std::string& Bytes) const;
    std::string MakeBitmap(const std::string& Name) const {
        return WriteFile(Name, TinyBitmapBytes());
    }

    // Drags the files over the window and drops them, as a file manager does. Returns whether
    // the window accepted the drag.
    bool Drop(const TNames& Paths);

    QTemporaryDir dir;
    FakeDialogs dialogs;
    TAVIListWnd wnd;
    int clicks = 0; // click events of Listbox1 since the list was set up
};
