#include "app/MenuItem.h"

#include <QKeySequence>

#include "app/Application.h"

TMenuItem::TMenuItem(const std::string& Name, const std::string& Caption, QObject* Parent)
    : QObject(Parent), action_(new QAction(this)) {
    setObjectName(QString::fromStdString(Name));
    action_->setObjectName(QString::fromStdString(Name));
    SetCaption(Caption);
    connect(action_, &QAction::triggered, this, [this] {
        // Qt flips a checkable action before it reports the trigger; the handler owns the mark.
        ShowCheck();
        Click();
    });
}

std::string TMenuItem::Caption() const {
    return action_->isSeparator() ? std::string("-") : action_->text().toStdString();
}

void TMenuItem::SetCaption(const std::string& Caption) {
    // A separator line shows no text; the menu would print it beside the line.
    const bool separator = Caption == "-";
    action_->setSeparator(separator);
    action_->setText(separator ? QString() : QString::fromStdString(Caption));
}

void TMenuItem::SetChecked(bool Value) {
    checked_ = Value;
    ShowCheck();
}

void TMenuItem::ShowCheck() {
    // Checkable only while checked, so an unchecked item shows no empty check box.
    action_->setCheckable(checked_);
    action_->setChecked(checked_);
}

std::string TMenuItem::ShortCut() const {
    QStringList keys;
    for (const QKeySequence& key : action_->shortcuts()) {
        keys << key.toString(QKeySequence::PortableText);
    }
    return keys.join(u'|').toStdString();
}

void TMenuItem::SetShortCut(const std::string& ShortCut) {
    QList<QKeySequence> keys;
    for (const QString& key : QString::fromStdString(ShortCut).split(u'|', Qt::SkipEmptyParts)) {
        keys << QKeySequence(key, QKeySequence::PortableText);
    }
    action_->setShortcuts(keys);
}

void TMenuItem::Click() {
    if (OnClick) {
        RunCommand([this] { OnClick(this); });
    }
}
