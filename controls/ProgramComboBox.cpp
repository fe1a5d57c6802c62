/*
 * Turns a QComboBox into a free-text field with suggestions and forwards its index and text
 * signals through two virtual handlers sharing one gate. Row changes close that gate and undo what
 * Qt does to the selection and text.
 */
#include "controls/ProgramComboBox.h"

#include "controls/QuietGate.h"
#include "platform/widgets/Accessibility.h"

#include <QScopedValueRollback>

ProgramComboBox::ProgramComboBox(QWidget* parent) : QComboBox(parent)
{
    Platform::installAccessibleInterfaces();
    setEditable(true);
    // Typed text is the field's value, not a new row, and is not completed for the user.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Event_Change(); });
    connect(this, &QComboBox::editTextChanged, this, [this] { Event_TextChanged(); });
}

void ProgramComboBox::SetTextOnly(const QString& text)
{
    QuietGate gate(EnableChangeEvent);
    setEditText(text);
}

void ProgramComboBox::AddRow(const QString& text, const QVariant& tag)
{
    // The rollback restores the earlier value, so a gate the caller had closed stays closed, where
    // QuietGate would open it.
    QScopedValueRollback quiet(EnableChangeEvent, false);
    const int keepIndex = currentIndex();
    const QString keepText = currentText();
    addItem(text, tag);
    // Qt selects the first row added to an empty box, which also replaces the text. Going back to
    // index -1 clears the text, so the text is restored last.
    if (currentIndex() != keepIndex)
        setCurrentIndex(keepIndex);
    if (currentText() != keepText)
        setEditText(keepText);
}

void ProgramComboBox::RemoveAllRows()
{
    QScopedValueRollback quiet(EnableChangeEvent, false);
    // Clearing the rows empties the edit line too, so the typed text is saved first.
    const QString keepText = currentText();
    clear();
    setEditText(keepText);
}

void ProgramComboBox::Event_Change()
{
    if (!EnableChangeEvent)
        return;
    emit Change();
}

void ProgramComboBox::Event_TextChanged()
{
    if (!EnableChangeEvent)
        return;
    emit TextChanged();
}
