/*
 * Lays out a page's controls from their design rectangles and locked edges. Controls are
 * registered through add or addLabel, and apply then computes each one's place for a new page
 * size. It starts from the stored design rectangle, not the current geometry, so repeated resizing
 * adds up no error.
 */
#include "controls/PageAnchors.h"

#include <QLabel>

namespace {

// One axis: start and length on the design page and the locks of its two ends.
std::pair<int, int> placeAxis(int start, int length, bool lockStart, bool lockEnd, int designExtent, int extent)
{
    // On a 400 wide design, start 300 and length 80 leave 20 to the end. At 500 wide, an end lock
    // moves the start to 400, and both locks stretch the length to 180.
    const int endDistance = designExtent - (start + length);
    // A page too small for both distances gives length 0, not a negative one.
    if (lockStart && lockEnd)
        return {start, std::max(0, extent - start - endDistance)};
    if (lockEnd)
        return {extent - endDistance - length, length};
    // Locked at the start or at neither end, the control keeps its design place.
    return {start, length};
}

} // namespace

void PageAnchors::add(QWidget* control, const QRect& designRect, int edges)
{
    mEntries.push_back({control, designRect, edges});
    control->setGeometry(designRect);
}

QRect PageAnchors::placed(const QRect& r, int edges, QSize designSize, QSize size)
{
    const auto [x, w] = placeAxis(r.x(), r.width(), edges & Left, edges & Right, designSize.width(), size.width());
    const auto [y, h] = placeAxis(r.y(), r.height(), edges & Top, edges & Bottom, designSize.height(), size.height());
    return {x, y, w, h};
}

void PageAnchors::apply(QSize size) const
{
    // The QPointer turns null when a control is deleted, so its entry is skipped.
    for (const Entry& e : mEntries)
        if (e.control)
            e.control->setGeometry(placed(e.designRect, e.edges, mDesignSize, size));
}

QLabel* PageAnchors::addLabel(QWidget* page, const QString& name, const QString& text, const QRect& designRect,
                              int edges, bool bold)
{
    auto* label = new QLabel(text, page);
    label->setObjectName(name);
    // A caption may name something from the document: never read as markup.
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    add(label, designRect, edges);
    return label;
}
