#include "controls/SegmentedButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SegmentedButton::SegmentedButton(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void SegmentedButton::addSegment(const QString& caption, int width, bool selected)
{
    mSegments.push_back({caption, width});
    if (selected)
        mSelected = segmentCount() - 1;
    update();
}

QString SegmentedButton::segmentCaption(int index) const
{
    return index >= 0 && index < segmentCount() ? mSegments[index].caption : QString();
}

int SegmentedButton::segmentWidth(int index) const
{
    return index >= 0 && index < segmentCount() ? mSegments[index].width : 0;
}

void SegmentedButton::setSegmentWidth(int index, int width)
{
    if (index < 0 || index >= segmentCount())
        return;
    mSegments[index].width = std::max(0, width);
    update();
}

void SegmentedButton::ResizeSegmentsToFit()
{
    int total = 0;
    for (const Segment& s : std::as_const(mSegments))
        total += s.width;
    resize(total, height());
}

QRect SegmentedButton::segmentRect(int index) const
{
    if (index < 0 || index >= segmentCount())
        return {};
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += mSegments[i].width;
    return QRect(x, 0, mSegments[index].width, height());
}

int SegmentedButton::segmentAt(const QPoint& pos) const
{
    if (pos.y() < 0 || pos.y() >= height())
        return -1;
    int x = 0;
    for (int i = 0; i < segmentCount(); ++i) {
        if (pos.x() >= x && pos.x() < x + mSegments[i].width)
            return i;
        x += mSegments[i].width;
    }
    return -1;
}

void SegmentedButton::setSelectedIndex(int index)
{
    mSelected = index >= 0 && index < segmentCount() ? index : -1;
    update();
}

QSize SegmentedButton::sizeHint() const
{
    int total = 0;
    for (const Segment& s : std::as_const(mSegments))
        total += s.width;
    return QSize(total, 24);
}

void SegmentedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    int total = 0;
    for (const Segment& s : std::as_const(mSegments))
        total += s.width;
    const QRectF outline = QRectF(0.5, 0.5, total - 1.0, height() - 1.0);
    QPainterPath frame;
    frame.addRoundedRect(outline, 4, 4);
    p.fillPath(frame, pal.button());
    p.save();
    p.setClipPath(frame);
    for (int i = 0; i < segmentCount(); ++i) {
        const QRect r = segmentRect(i);
        if (i == mSelected)
            p.fillRect(r, pal.highlight());
        if (i > 0) {
            p.setPen(pal.mid().color());
            p.drawLine(r.topLeft(), r.bottomLeft());
        }
        p.setPen(i == mSelected ? pal.highlightedText().color() : pal.buttonText().color());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, mSegments[i].caption);
    }
    p.restore();
    p.setPen(hasFocus() ? pal.highlight().color() : pal.mid().color());
    p.drawPath(frame);
}

void SegmentedButton::mousePressEvent(QMouseEvent* event)
{
    mPressedAt = event->button() == Qt::LeftButton ? segmentAt(event->position().toPoint()) : -1;
}

void SegmentedButton::mouseReleaseEvent(QMouseEvent* event)
{
    const int at = event->button() == Qt::LeftButton ? segmentAt(event->position().toPoint()) : -1;
    const int pressedAt = mPressedAt;
    mPressedAt = -1;
    if (at >= 0 && at == pressedAt)
        press(at);
}

void SegmentedButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        if (mSelected > 0)
            press(mSelected - 1);
        return;
    case Qt::Key_Right:
        if (mSelected + 1 < segmentCount())
            press(mSelected + 1);
        return;
    case Qt::Key_Space:
        if (mSelected >= 0)
            press(mSelected);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SegmentedButton::press(int index)
{
    mSelected = index;
    update();
    emit pressed(index);
}
