/*
 * Keeps a non-editable combo box's selection under the control of code and the user: Qt's index
 * change becomes ChangeTriggered only while the gate is open. SelectRowTagValue goes through
 * SetListIndexOnly, and the ShownText overload of AddRow builds on the plain one.
 */
#include "controls/ProgramPopupMenu.h"

#include "controls/QuietGate.h"
#include "platform/Exceptions.h"
#include "platform/widgets/Accessibility.h"

#include <QScopedValueRollback>

ProgramPopupMenu::ProgramPopupMenu(QWidget* parent) : QComboBox(parent)
{
    // Rows drawn with names isolated are read as the names are stored.
    Platform::installAccessibleInterfaces();
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Event_Change(); });
}

void ProgramPopupMenu::SetListIndexOnly(int index)
{
    QuietGate gate(TriggerChangeEvent);
    // With 3 rows, -1 to 2 pass and 3 throws, leaving the selection as it was.
    if (index < -1 || index >= count())
        throw OutOfBoundsException(QStringLiteral("Row %1 is out of bounds (%2 rows).").arg(index).arg(count()));
    setCurrentIndex(index);
}

void ProgramPopupMenu::SelectRowTagValue(const QVariant& value)
{
    // Clearing first leaves nothing selected when no tag matches.
    SetListIndexOnly(-1);
    for (int i = 0; i < count(); ++i) {
        if (itemData(i) == value) {
            SetListIndexOnly(i);
            return;
        }
    }
}

void ProgramPopupMenu::AddRow(const QString& text, const QVariant& tag)
{
    // Puts back the gate's earlier value, so a caller's closed gate stays closed.
    QScopedValueRollback quiet(TriggerChangeEvent, false);
    const int keep = currentIndex();
    addItem(text, tag);
    if (currentIndex() != keep)
        setCurrentIndex(keep);
}

void ProgramPopupMenu::AddRow(const Platform::ShownText& text, const QVariant& tag)
{
    AddRow(text.drawn(), tag);
    // The row was just appended, so it is the last one.
    if (text.readsDifferently())
        setItemData(count() - 1, text.read(), Qt::AccessibleTextRole);
}

void ProgramPopupMenu::RemoveAllRows()
{
    QScopedValueRollback quiet(TriggerChangeEvent, false);
    clear();
}

void ProgramPopupMenu::Event_Change()
{
    if (!TriggerChangeEvent)
        return;
    emit ChangeTriggered();
}
