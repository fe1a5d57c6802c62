/*
 * Draws a row of captioned segments with at most one chosen, and lets mouse, keyboard and
 * assistive technology work with them. Segments lie from left to right by their widths; painting,
 * hit testing and accessible rectangles follow that same layout. Clicks and keys end in press,
 * which emits pressed, while setSelectedIndex changes the choice without that signal. Both store
 * the new index before announceChoice tells a screen reader. The accessible bar creates its
 * segment interfaces on demand.
 */
#include "controls/SegmentedButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <vector>

namespace {

// One segment as assistive technology sees it: a checkable button named by
// its caption, as Qt's own buttons are.
class SegmentAccessible final : public QAccessibleInterface {
public:
    SegmentAccessible(SegmentedButton* bar, int index) : mBar(bar), mIndex(index) {}

    // The QPointer turns null when the bar is destroyed, so an interface still held by a client
    // reports itself invalid instead of reaching a dead widget.
    bool isValid() const override { return mBar && mIndex < mBar->segmentCount(); }
    // A segment is no QObject of its own, so Qt cannot look it up by object; the bar registers it
    // and finds it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return mBar ? mBar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return mBar ? QAccessible::queryAccessibleInterface(mBar) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && mBar ? mBar->segmentCaption(mIndex) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!mBar)
            return {};
        const QRect r = mBar->segmentRect(mIndex);
        return QRect(mBar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const bool chosen = mBar && mBar->selectedIndex() == mIndex;
        s.checkable = true;
        s.checked = chosen;
        s.disabled = mBar && !mBar->isEnabled();
        s.invisible = mBar && !mBar->isVisible();
        // The bar's focus is on its chosen segment, as a tab bar's is on its tab.
        s.focusable = mBar && mBar->focusPolicy() != Qt::NoFocus;
        // chosen is true only with a live bar, so mBar can be used here without another check.
        s.focused = chosen && mBar->hasFocus();
        return s;
    }

private:
    QPointer<SegmentedButton> mBar;
    int mIndex;
};

class SegmentedButtonAccessible final : public QAccessibleWidget {
public:
    explicit SegmentedButtonAccessible(SegmentedButton* bar) : QAccessibleWidget(bar, QAccessible::Grouping) {}
    ~SegmentedButtonAccessible() override
    {
        // The ids were registered by this object, so it also releases them; deleting by id removes
        // the interface from Qt's cache and destroys it.
        for (QAccessible::Id id : mChildren)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->segmentCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Fills the list up to the requested index so that a position in mChildren is always the
        // segment's index: a first request for child 2 registers 0, 1 and 2. Later requests return
        // the same interfaces, which lets clients compare them.
        while (static_cast<int>(mChildren.size()) <= index) {
            const int next = static_cast<int>(mChildren.size());
            mChildren.push_back(QAccessible::registerAccessibleInterface(new SegmentAccessible(bar(), next)));
        }
        return QAccessible::accessibleInterface(mChildren[static_cast<size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        // Only interfaces already handed out can match, so nothing is created during the search.
        for (int i = 0; i < static_cast<int>(mChildren.size()); ++i)
            if (QAccessible::accessibleInterface(mChildren[static_cast<size_t>(i)]) == c)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Outside the segments segmentAt gives -1, for which child returns null.
        return child(bar()->segmentAt(bar()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface* focusChild() const override
    {
        return bar()->hasFocus() ? child(bar()->selectedIndex()) : nullptr;
    }

private:
    SegmentedButton* bar() const { return static_cast<SegmentedButton*>(widget()); }
    // Mutable because the const child() fills it on demand.
    mutable std::vector<QAccessible::Id> mChildren;
};

QAccessibleInterface* segmentedButtonFactory(const QString&, QObject* object)
{
    if (auto* bar = qobject_cast<SegmentedButton*>(object))
        return new SegmentedButtonAccessible(bar);
    return nullptr;
}

} // namespace

SegmentedButton::SegmentedButton(QWidget* parent)
    : QWidget(parent)
{
    // Runs once, with the first bar constructed, so the factory is not installed for each bar.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&segmentedButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Focus by Tab and by click is needed for the arrow keys and Space to reach the bar.
    setFocusPolicy(Qt::StrongFocus);
}

void SegmentedButton::addSegment(const QString& caption, int width, bool selected)
{
    mSegments.push_back({caption, width});
    // When several segments are added as selected, the last one wins. Nothing is emitted or
    // announced.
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
    // A negative width becomes 0, and a segment of width 0 can't be hit. The widget keeps its own
    // size until ResizeSegmentsToFit is called.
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
    // With widths 60, 80 and 50, segment 2 starts at 140 and is 50 wide.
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
        // The right edge is exclusive, so neighbours never share a pixel: with widths 60 and 80, x
        // 59 is segment 0 and x 60 is segment 1.
        if (pos.x() >= x && pos.x() < x + mSegments[i].width)
            return i;
        x += mSegments[i].width;
    }
    return -1;
}

void SegmentedButton::setSelectedIndex(int index)
{
    const int old = mSelected;
    // An index out of range clears the choice and is no error.
    mSelected = index >= 0 && index < segmentCount() ? index : -1;
    update();
    announceChoice(old);
}

// Expects mSelected to hold the new index already, because a client that gets the event reads the
// segment's state back. The old index is passed in so that both the segment losing the choice and
// the one gaining it are reported.
void SegmentedButton::announceChoice(int old)
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(this);
    if (!bar)
        return;
    QAccessible::State checked;
    // The flag names the state that changed, not its new value, so one object serves both
    // segments.
    checked.checked = true;
    // An unchanged choice sends no state event, and an index of -1 has no segment to report.
    if (old != mSelected)
        for (int index : {old, mSelected})
            if (QAccessibleInterface* segment = index >= 0 ? bar->child(index) : nullptr) {
                QAccessibleStateChangeEvent change(segment, checked);
                QAccessible::updateAccessibility(&change);
            }
    announceFocus();
}

void SegmentedButton::announceFocus()
{
    // The chosen segment is what a screen reader says the focus is on.
    if (!hasFocus())
        return;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(this);
    // With nothing chosen, child(-1) is null and no focus event is sent.
    if (QAccessibleInterface* segment = bar ? bar->child(mSelected) : nullptr) {
        QAccessibleEvent focus(segment, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void SegmentedButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    announceFocus();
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
    // The half-pixel inset centres the one-pixel outline on pixels, which keeps straight edges
    // sharp under antialiasing. A total width of 190 gives edges at 0.5 and 189.5.
    const QRectF outline = QRectF(0.5, 0.5, total - 1.0, height() - 1.0);
    QPainterPath frame;
    frame.addRoundedRect(outline, 4, 4);
    p.fillPath(frame, pal.button());
    p.save();
    // Clipping makes the highlight of the first or last segment follow the rounded corners. It is
    // lifted before the outline is drawn, since it would cut off the outer half of that line.
    p.setClipPath(frame);
    for (int i = 0; i < segmentCount(); ++i) {
        const QRect r = segmentRect(i);
        if (i == mSelected)
            p.fillRect(r, pal.highlight());
        // Each divider is the left edge of its segment, so the first has none.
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
    // Pressing any other button stores -1, which also cancels a left press in progress.
    mPressedAt = event->button() == Qt::LeftButton ? segmentAt(event->position().toPoint()) : -1;
}

void SegmentedButton::mouseReleaseEvent(QMouseEvent* event)
{
    const int at = event->button() == Qt::LeftButton ? segmentAt(event->position().toPoint()) : -1;
    // The stored press is cleared before anything else happens, so a release can't be matched
    // twice.
    const int pressedAt = mPressedAt;
    mPressedAt = -1;
    // Only a press and release on the same segment count; dragging off before letting go cancels
    // the click.
    if (at >= 0 && at == pressedAt)
        press(at);
}

void SegmentedButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // At either end the arrow keys do nothing, yet they are still consumed and don't reach the
    // parent widget.
    case Qt::Key_Left:
        if (mSelected > 0)
            press(mSelected - 1);
        return;
    case Qt::Key_Right:
        // With nothing chosen, -1 + 1 is 0, so Right picks the first segment, while Left and Space
        // do nothing.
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

// Callers pass an index they have checked. Pressing the segment already chosen emits pressed
// again, so a holder must expect repeats.
void SegmentedButton::press(int index)
{
    const int old = mSelected;
    mSelected = index;
    update();
    announceChoice(old);
    // Emitted last, so a handler that reads selectedIndex finds the new choice.
    emit pressed(index);
}
