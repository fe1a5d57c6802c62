/*
 * Draws a ring of spokes whose dark point moves on one spoke per timer tick. The timer runs only
 * between the show and hide events, so a hidden wheel causes no repaints.
 */
#include "editors/ProgressWheel.h"

#include <QPainter>
#include <QtMath>

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent)
{
    mTimer.setInterval(80);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        mStep = (mStep + 1) % kSpokes;
        update();
    });
}

void ProgressWheel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    mTimer.start();
}

void ProgressWheel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    mTimer.stop();
}

void ProgressWheel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.45;
    // A 16-pixel wheel gets 16 / 9, about 1.8; smaller ones stop at 1.5.
    const qreal pen = qMax<qreal>(1.5, side / 9.0);
    g.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade.
        const int age = (mStep - i + kSpokes) % kSpokes;
        QColor c = base;
        // Falls evenly from 1.0 at age 0 to 0.25 for the oldest spoke.
        c.setAlphaF(1.0 - 0.75 * age / (kSpokes - 1));
        g.setPen(QPen(c, pen, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2.0 * M_PI * i / kSpokes;
        // Spoke 0 points up and the rest follow clockwise, as y grows downwards.
        const QPointF direction(qSin(angle), -qCos(angle));
        // Half the pen width is left for the round cap.
        g.drawLine(direction * inner, direction * (outer - pen / 2.0));
    }
}
