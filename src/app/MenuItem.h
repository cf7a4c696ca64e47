// TMenuItem: one item of a menu, over a QAction. Its check mark is the program's state: a click
// does not flip it by itself; the item's OnClick handler decides. OnClick runs under RunCommand.
#pragma once

#include <QAction>
#include <QObject>
#include <functional>
#include <string>

class TMenuItem : public QObject {
    Q_OBJECT

public:
    // Caption: "&" marks the access letter; "-" makes a separator line.
    TMenuItem(const std::string& Name, const std::string& Caption, QObject* Parent);

    QAction* Action() const { return action_; }
    std::string Caption() const;
    void SetCaption(const std::string& Caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool Value);
    // The short-cut in the program's text form ("Ctrl+X", "Del", "F9"); empty for none. Keys
    // that do the same are separated by "|" ("Ctrl+Shift+Z|Ctrl+Y").
    std::string ShortCut() const;
    void SetShortCut(const std::string& ShortCut);
    // Runs the item as a click would.
    void Click();

    std::function<void(QObject* Sender)> OnClick;

private:
    void ShowCheck();

    QAction* action_;
    bool checked_ = false;
};
