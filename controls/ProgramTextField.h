#pragma once

#include "controls/LongText.h"

#include <QDate>
#include <QLineEdit>

// A text field whose text-change notification reaches the holder as
// TextChange only while TriggerTextChangeEvent is true, so code can show a
// value without it being written back.
class ProgramTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit ProgramTextField(QWidget* parent = nullptr);

    // Sets the text without raising TextChange; the gate is open afterwards.
    // A text longer than LongText::kFieldLength is shown as a notice and its
    // beginning, and the field stays read-only until it is given one that fits.
    void SetValueOnly(const QString& text);
    // True while the field shows only the beginning of its text.
    bool ShowsBeginningOnly() const { return mBeginningOnly.active(); }

    // A date field keeps its date as data beside the displayed text, so the
    // text never has to be parsed back. Typing into the field forgets it.
    void SetDateValue(const QDate& d);     // raises TextChange like any direct assignment
    void SetDateValueOnly(const QDate& d); // quiet
    QDate DateValue() const { return mDate; }

    bool TriggerTextChangeEvent = true;

signals:
    void TextChange();

protected:
    virtual void Event_TextChange();

private:
    void assignDate(const QDate& d);
    void showText(const QString& text);

    QDate mDate;
    bool mAssigningDate = false;
    LongText::BeginningOnly mBeginningOnly;
};
