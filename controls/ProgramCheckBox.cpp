/*
 * Forwards Qt's toggled signal as Action through a virtual handler that checks the gate.
 */
#include "controls/ProgramCheckBox.h"

#include "controls/QuietGate.h"

ProgramCheckBox::ProgramCheckBox(QWidget* parent) : ProgramCheckBox(QString(), parent) {}

ProgramCheckBox::ProgramCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { Event_Action(); });
}

void ProgramCheckBox::SetValueOnly(bool checked)
{
    // setChecked emits toggled before it returns, so the gate has to be closed around the call.
    QuietGate gate(ActionEnabled);
    setChecked(checked);
}

void ProgramCheckBox::Event_Action()
{
    if (!ActionEnabled)
        return;
    emit Action();
}
