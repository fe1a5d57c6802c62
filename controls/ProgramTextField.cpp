/*
 * Shows text or a date in a line edit and reports edits through a gated virtual handler. Every
 * assignment here goes through showText, which handles over-long text, and mAssigningDate
 * separates a date's own text change from others.
 */
#include "controls/ProgramTextField.h"

#include "controls/QuietGate.h"
#include "platform/Conventions.h"

#include <QScopedValueRollback>

ProgramTextField::ProgramTextField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        // Any text change other than a date assignment makes the stored date stale.
        if (!mAssigningDate)
            mDate = QDate();
        Event_TextChange();
    });
}

void ProgramTextField::SetValueOnly(const QString& text)
{
    QuietGate gate(TriggerTextChangeEvent);
    // Setting the text already shown emits no textChanged, so the date is cleared here as well.
    mDate = QDate();
    showText(text);
}

void ProgramTextField::showText(const QString& text)
{
    if (!mBeginningOnly.take(*this, text)) {
        setText(text);
        return;
    }
    // QLineEdit would cut it silently, and the next keystroke would store the cut.
    setText(LongText::shownBeginning(text, QStringLiteral(" ")));
    setCursorPosition(0);
}

void ProgramTextField::SetDateValue(const QDate& d)
{
    assignDate(d);
}

void ProgramTextField::SetDateValueOnly(const QDate& d)
{
    QuietGate gate(TriggerTextChangeEvent);
    assignDate(d);
}

void ProgramTextField::assignDate(const QDate& d)
{
    // setText emits textChanged at once; without this flag the handler would erase the date stored
    // on the next line.
    QScopedValueRollback keep(mAssigningDate, true);
    // An invalid date is stored as a null date and shown as empty text.
    mDate = d.isValid() ? d : QDate();
    showText(d.isValid() ? Platform::displayDate(d) : QString());
}

void ProgramTextField::Event_TextChange()
{
    if (!TriggerTextChangeEvent)
        return;
    emit TextChange();
}
