/*
 * Finds a widget's position, counts widgets that share its name, and switches a panel's painting
 * off and on. Each function throws NilObjectException for a null widget.
 */
#include "core/GlobalWidgets.h"

#include "platform/Exceptions.h"

#include <QWidget>

namespace Module_Global {

QPointF AbsolutePosition(const QWidget* control, bool throughWindows)
{
    if (!control)
        throw NilObjectException(QStringLiteral("The control is Nil."));
    if (throughWindows)
        return QPointF(control->mapToGlobal(QPoint(0, 0)));
    const QWidget* window = control->window();
    if (window == control)
        return QPointF(0, 0);
    return QPointF(control->mapTo(window, QPoint(0, 0)));
}

void AllowRedraw(QWidget* panel, bool allow)
{
    if (!panel)
        throw NilObjectException(QStringLiteral("The panel is Nil."));
    // Must come before repaint, which does nothing while updates are off. Calls are not counted:
    // one true ends any number of falses.
    panel->setUpdatesEnabled(allow);
    if (allow)
        panel->repaint();
}

int ControlSetCount(const QWidget* control)
{
    if (!control)
        throw NilObjectException(QStringLiteral("The control is Nil."));
    const QString name = control->objectName();
    if (name.isEmpty())
        return 1;
    const QWidget* holder = control->window();
    int count = 0;
    for (const QWidget* w : holder->findChildren<QWidget*>(name))
        if (w->objectName() == name)
            ++count;
    // findChildren leaves out the window itself, so a window without namesakes below it would
    // otherwise count 0.
    return count > 0 ? count : 1;
}

} // namespace Module_Global
