/*
 * Builds each Qt mouse event and delivers it with sendEvent, which returns only after the target
 * has handled it, so a test can check the result on its next line without running an event loop.
 */
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

// Pointer events sent straight to a list's viewport, with the button state a
// real drag carries.
namespace ListBoxTesting {

inline void send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    // button is the one that changed and held is the state after the event, so a release passes no
    // held button and a move passes no changed one.
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

inline void press(QWidget* viewport, QPoint pos)
{
    send(viewport, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

inline void drag(QWidget* viewport, QPoint pos)
{
    send(viewport, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

inline void hover(QWidget* viewport, QPoint pos)
{
    send(viewport, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}

inline void release(QWidget* viewport, QPoint pos)
{
    send(viewport, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

inline void click(QWidget* viewport, QPoint pos)
{
    press(viewport, pos);
    release(viewport, pos);
}

inline void leave(QWidget* viewport)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(viewport, &e);
}

inline QRgb rgbAt(const QImage& image, QPoint p)
{
    // Drops the alpha byte so results compare directly with values like 0x123456.
    return image.pixel(p) & 0xFFFFFF;
}

} // namespace ListBoxTesting
