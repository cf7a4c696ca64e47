// A freshly created main window, shown at its first size, with dialogs answered in code.
#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "support/FakeDialogs.h"

class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        Application()->SetShowHint(true);
        wnd.ShowCentred();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    }
    ~WindowTest() override {
        QToolTip::hideText();
        Application()->SetShowHint(true);
    }

    // The hint shown when the mouse rests on Widget at Pos, or "" when none is shown.
    static QString HintAt(QWidget* Widget, QPoint Pos = QPoint(3, 3)) {
        HideHintNow();
        QHelpEvent help(QEvent::ToolTip, Pos, Widget->mapToGlobal(Pos));
        QApplication::sendEvent(Widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // QToolTip::hideText lets the hint fade out; the tests need it gone at once.
    static void HideHintNow() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "qtooltip_label") {
                w->hide();
            }
        }
    }

    FakeDialogs dialogs;
    TAVIListWnd wnd;
};
