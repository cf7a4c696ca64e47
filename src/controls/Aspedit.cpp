#include "controls/Aspedit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>
#include <limits>
#include <optional>

#include "controls/Beep.h"

namespace {
// The text as a decimal integer: an optional sign and one digit or more, nothing else,
// within 32 bits.
std::optional<int32_t> ParseInteger(const QString& Text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-')) {
        negative = Text[i] == u'-';
        ++i;
    }
    if (i == Text.size()) {
        return std::nullopt;
    }
    int64_t magnitude = 0;
    for (; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}
} // namespace

TASpinEdit::TASpinEdit(QWidget* Parent) : QAbstractSpinBox(Parent) {
    setButtonSymbols(UpDownArrows);
    setAccelerated(false);
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (OnChange) {
            OnChange(this);
        }
    });
}

TASpinEdit::~TASpinEdit() = default;

void TASpinEdit::SetMinValue(int32_t Value) {
    minValue_ = Value;
}

void TASpinEdit::SetMaxValue(int32_t Value) {
    maxValue_ = Value;
}

void TASpinEdit::SetIncrement(int32_t Value) {
    increment_ = Value;
}

int32_t TASpinEdit::Value() const {
    return ParseInteger(Text()).value_or(minValue_);
}

void TASpinEdit::SetValue(int32_t NewValue) {
    SetText(QString::number(CheckValue(NewValue)));
}

QString TASpinEdit::Text() const {
    return lineEdit()->text();
}

void TASpinEdit::SetText(const QString& Value) {
    lineEdit()->setText(Value);
}

TAlign TASpinEdit::Align() const {
    return ControlAlign(this);
}

void TASpinEdit::SetAlign(TAlign Value) {
    SetControlAlign(this, Value);
}

int32_t TASpinEdit::CheckValue(int64_t NewValue) const {
    int64_t result = NewValue;
    if (maxValue_ != minValue_) {
        if (NewValue < minValue_) {
            result = minValue_;
        } else if (NewValue > maxValue_) {
            result = maxValue_;
        }
    }
    // A step past the 32-bit limits stops at them instead of wrapping round.
    if (result < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    if (result > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(result);
}

void TASpinEdit::UpClick() {
    stepBy(1);
}

void TASpinEdit::DownClick() {
    stepBy(-1);
}

void TASpinEdit::stepBy(int Steps) {
    if (isReadOnly()) {
        ControlBeep();
        return;
    }
    SetText(QString::number(CheckValue(int64_t{Value()} + int64_t{Steps} * increment_)));
}

QValidator::State TASpinEdit::validate(QString& Input, int&) const {
    // Keys are filtered as they are typed; any text may stand in the box, unless it takes
    // digits only, which a paste must keep to as well.
    if (digitsOnly_) {
        for (const QChar c : Input) {
            if (c < u'0' || c > u'9') {
                return QValidator::Invalid;
            }
        }
    }
    return QValidator::Acceptable;
}

void TASpinEdit::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled TASpinEdit::stepEnabled() const {
    // Both buttons always act: at a limit the value stays there.
    return StepUpEnabled | StepDownEnabled;
}

bool TASpinEdit::IsValidChar(const QKeyEvent* Event) const {
    const QString text = Event->text();
    // Keys that type no character (arrows, Delete, Home, function keys) and key combinations
    // with Ctrl, Alt or Meta go on to the edit box and the menus.
    if (text.isEmpty() || Event->key() == Qt::Key_Delete ||
        (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return true;
    }
    const QString separator = locale().decimalPoint();
    if (text == separator && !digitsOnly_) {
        return true;
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool control = u < 0x20 && u != u'\r';
        if (!digit && !control && (digitsOnly_ || (c != u'+' && c != u'-'))) {
            return false;
        }
    }
    return true;
}

void TASpinEdit::keyPressEvent(QKeyEvent* Event) {
    switch (Event->key()) {
    case Qt::Key_Up:
        UpClick();
        Event->accept();
        return;
    case Qt::Key_Down:
        DownClick();
        Event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Only the arrows step.
        Event->ignore();
        return;
    default:
        break;
    }
    if (!IsValidChar(Event)) {
        ControlBeep();
        Event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(Event);
}

void TASpinEdit::focusOutEvent(QFocusEvent* Event) {
    QAbstractSpinBox::focusOutEvent(Event);
    // Opening a menu or switching to another window leaves the focus where it was.
    switch (Event->reason()) {
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::MenuBarFocusReason:
        return;
    default:
        break;
    }
    const int32_t value = Value();
    if (CheckValue(value) != value) {
        SetValue(value);
    }
}

void TASpinEdit::wheelEvent(QWheelEvent* Event) {
    // Only the buttons and the arrow keys step.
    Event->ignore();
}

bool TASpinEdit::event(QEvent* Event) {
    if (Event->type() == QEvent::ParentChange) {
        DockToParent(this);
    }
    return QAbstractSpinBox::event(Event);
}
