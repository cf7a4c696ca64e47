// TASpinEdit: an edit box for a 32-bit integer with an up and a down button, that can be
// docked to an edge of its parent (Align).
//
// The text is what counts: Value() reads it as a decimal integer (MinValue when it is not one)
// without applying the range. Setting Value, the buttons and the Up and Down keys bring the
// value into MinValue..MaxValue and write it back; leaving the control does the same for a
// typed value outside the range. MinValue == MaxValue means no range. Typing accepts digits,
// "+", "-", the locale's decimal separator and control characters other than Enter; any other
// key beeps and is dropped. OnChange fires on every change of the text.
#pragma once

#include <QAbstractSpinBox>
#include <QString>
#include <cstdint>

#include "controls/AlignLayout.h"
#include "controls/Messages.h"

class TASpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TASpinEdit(QWidget* Parent = nullptr);
    ~TASpinEdit() override;

    int32_t MinValue() const { return minValue_; }
    void SetMinValue(int32_t Value); // the text stays as it is
    int32_t MaxValue() const { return maxValue_; }
    void SetMaxValue(int32_t Value); // the text stays as it is
    int32_t Increment() const { return increment_; }
    void SetIncrement(int32_t Value);
    int32_t Value() const;
    void SetValue(int32_t NewValue);
    QString Text() const;
    void SetText(const QString& Value);
    // Whether typing and pasting take digits only (no sign, no separator); off at first.
    bool DigitsOnly() const { return digitsOnly_; }
    void SetDigitsOnly(bool Value) { digitsOnly_ = Value; }
    TAlign Align() const;
    void SetAlign(TAlign Value);

    // NewValue brought into the range (unchanged when MinValue == MaxValue).
    int32_t CheckValue(int64_t NewValue) const;
    // The button actions: one Increment up or down (a beep when read-only).
    void UpClick();
    void DownClick();

    TNotifyEvent OnChange;

    // QAbstractSpinBox
    void stepBy(int Steps) override;
    QValidator::State validate(QString& Input, int& Pos) const override;
    void fixup(QString& Input) const override;

protected:
    StepEnabled stepEnabled() const override;
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    bool IsValidChar(const QKeyEvent* Event) const;

    int32_t minValue_ = 0;
    int32_t maxValue_ = 0;
    int32_t increment_ = 1;
    bool digitsOnly_ = false;
};
