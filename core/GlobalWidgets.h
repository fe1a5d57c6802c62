#pragma once

#include <QPointF>

class QWidget;

// The helpers of Module_Global that work on widgets.
namespace Module_Global {

// The control's position within its top-level window, or on the screen.
QPointF AbsolutePosition(const QWidget* control, bool throughWindows);
// False freezes painting of the panel and all it holds; true thaws it and
// repaints everything at once.
void AllowRedraw(QWidget* panel, bool allow);
// How many controls of the control's window share its object name (itself included).
int ControlSetCount(const QWidget* control);

} // namespace Module_Global
