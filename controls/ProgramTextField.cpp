#include "controls/ProgramTextField.h"

#include "controls/QuietGate.h"
#include "platform/Conventions.h"

#include <QScopedValueRollback>

ProgramTextField::ProgramTextField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!mAssigningDate)
            mDate = QDate();
        Event_TextChange();
    });
}

void ProgramTextField::SetValueOnly(const QString& text)
{
    QuietGate gate(TriggerTextChangeEvent);
    mDate = QDate();
    setText(text);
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
    QScopedValueRollback keep(mAssigningDate, true);
    mDate = d.isValid() ? d : QDate();
    setText(d.isValid() ? Platform::displayDate(d) : QString());
}

void ProgramTextField::Event_TextChange()
{
    if (!TriggerTextChangeEvent)
        return;
    emit TextChange();
}
