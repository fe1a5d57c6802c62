#include "controls/ModifierKeyTimer.h"

#include "platform/Services.h"

ModifierKeyTimer::ModifierKeyTimer(QObject* parent) : QTimer(parent)
{
    setInterval(100);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &ModifierKeyTimer::Tick);
}

void ModifierKeyTimer::Tick()
{
    // A handler that throws ends the tick there; the later keys wait for the next one.
    Platform::guard([&] {
        pollKey(Qt::ShiftModifier, ShiftPressed, &ModifierKeyTimer::ShiftKeyDown, &ModifierKeyTimer::ShiftKeyUp);
        pollKey(Qt::AltModifier, AltOptionPressed, &ModifierKeyTimer::AltOptionKeyDown,
                &ModifierKeyTimer::AltOptionKeyUp);
        // Qt reports Ctrl on Windows, and Command on the Mac, as ControlModifier.
        pollKey(Qt::ControlModifier, CtlCmdPressed, &ModifierKeyTimer::CtlCmdKeyDown,
                &ModifierKeyTimer::CtlCmdKeyUp);
    });
}

void ModifierKeyTimer::pollKey(Qt::KeyboardModifier key, bool& pressed, void (ModifierKeyTimer::*down)(),
                               void (ModifierKeyTimer::*up)())
{
    // The flag changes before the event, so a handler that throws leaves it
    // in step with what the keyboard showed.
    if (Platform::modifiers().current().testFlag(key) && !pressed) {
        pressed = true;
        emit(this->*down)();
    } else if (!Platform::modifiers().current().testFlag(key) && pressed) {
        pressed = false;
        emit(this->*up)();
    }
}
