#pragma once

#include <QCheckBox>

// A check box whose checked-state change reaches the holder as Action only
// while ActionEnabled is true.
class ProgramCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit ProgramCheckBox(QWidget* parent = nullptr);
    explicit ProgramCheckBox(const QString& caption, QWidget* parent = nullptr);

    // Sets the checked state without raising Action; the gate is open afterwards.
    void SetValueOnly(bool checked);

    bool ActionEnabled = true;

signals:
    void Action();

protected:
    virtual void Event_Action();
};
