#pragma once

#include <QComboBox>
#include <QVariant>

// An editable combo box whose selection and text changes reach the holder as
// Change and TextChanged only while EnableChangeEvent is true.
class ProgramComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ProgramComboBox(QWidget* parent = nullptr);

    // Sets the text without raising Change or TextChanged; the gate is open afterwards.
    void SetTextOnly(const QString& text);

    // Adds a row without selecting it or changing the text, raising nothing.
    void AddRow(const QString& text, const QVariant& tag = QVariant());
    void RemoveAllRows();

    bool EnableChangeEvent = true;

signals:
    void Change();
    void TextChanged();

protected:
    virtual void Event_Change();
    virtual void Event_TextChanged();
};
