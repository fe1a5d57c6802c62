#pragma once

#include "platform/widgets/ShownText.h"

#include <QComboBox>
#include <QVariant>

// A pop-up menu whose selection change reaches the holder as ChangeTriggered
// only while TriggerChangeEvent is true. Each row may carry a tag.
class ProgramPopupMenu : public QComboBox {
    Q_OBJECT
public:
    explicit ProgramPopupMenu(QWidget* parent = nullptr);

    // Selects a row (-1: none) without raising ChangeTriggered. An index
    // outside -1 .. RowCount() - 1 throws OutOfBoundsException.
    void SetListIndexOnly(int index);
    // Quietly selects the first row whose tag equals value, or none.
    void SelectRowTagValue(const QVariant& value);

    // Adding or removing rows leaves the selection alone and raises nothing,
    // where QComboBox would select the first row added.
    void AddRow(const QString& text, const QVariant& tag = QVariant());
    // A row showing a name: a screen reader reads the row as the name is stored.
    void AddRow(const Platform::ShownText& text, const QVariant& tag);
    void RemoveAllRows();
    int RowCount() const { return count(); }
    QVariant RowTag(int row) const { return itemData(row); }

    bool TriggerChangeEvent = true;

signals:
    void ChangeTriggered();

protected:
    virtual void Event_Change();
};
