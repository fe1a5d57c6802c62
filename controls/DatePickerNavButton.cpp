/*
 * Paints a rounded face that follows the press state alone and reports the highlight flag as the
 * active state, which the base class uses to colour the caption.
 */
#include "controls/DatePickerNavButton.h"

#include "core/Module_Global.h"

#include <QPainter>

DatePickerNavButton::DatePickerNavButton(QWidget* parent) : CanvasButton(parent) {}

void DatePickerNavButton::DrawBackground(QPainter& g)
{
    Platform::Color colour = 0x000000;
    switch (ButtonState()) {
    case ButtonStates::Normal:
    case ButtonStates::Hover: colour = 0xEEEEEE; break;
    case ButtonStates::Pressed: colour = 0xDDDDDD; break;
    }
    // The same painter goes on to the border and caption, so its pen and brush are restored.
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(Qt::NoPen);
    g.setBrush(Platform::toQColor(colour));
    // Corner arcs 3 wide and 3 high.
    g.drawRoundedRect(QRectF(0, 0, width(), height()), 1.5, 1.5);
    g.restore();
}

Platform::Color DatePickerNavButton::GetActiveColor() const
{
    return Module_Global::DIstinctColor(Module_Global::DistinctColorEnum::Blue);
}

bool DatePickerNavButton::GetActiveState() const
{
    return mIsHighlighted;
}
