// A freshly created main window, shown at its first size, with dialogs answered in code.
#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QTimer>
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
        // Closing the window ends the program (QCoreApplication::exit), and outside the
        // program's own loop that makes every later modal loop end at once, so that a message
        // box of the next test in this process would answer Cancel by itself. A turn of the
        // program's loop clears it.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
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
