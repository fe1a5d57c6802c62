#pragma once

#include <QTimer>

// Polls Shift, Alt and the menu-shortcut key (Ctrl) every tick and turns each
// press and release it sees into an event. Repeats every 100 ms by default.
class ModifierKeyTimer : public QTimer {
    Q_OBJECT
public:
    explicit ModifierKeyTimer(QObject* parent = nullptr);

    // One poll, as the timer runs it: Shift, then Alt, then the shortcut key.
    void Tick();

signals:
    void ShiftKeyDown();
    void ShiftKeyUp();
    void AltOptionKeyDown();
    void AltOptionKeyUp();
    void CtlCmdKeyDown();
    void CtlCmdKeyUp();

private:
    void pollKey(Qt::KeyboardModifier key, bool& pressed, void (ModifierKeyTimer::*down)(),
                 void (ModifierKeyTimer::*up)());

    bool AltOptionPressed = false;
    bool CtlCmdPressed = false;
    bool ShiftPressed = false;
};
