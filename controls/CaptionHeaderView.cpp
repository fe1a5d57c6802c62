/*
 * Draws a fixed-height row of captions and copies them into the model's header data. Both
 * setCaptions and setModel end in publishCaptions, so they may come in either order; without a
 * model the captions are just kept.
 */
#include "controls/CaptionHeaderView.h"

#include <QPainter>

#include <algorithm>

CaptionHeaderView::CaptionHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(0);
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedHeight(kHeight);
}

void CaptionHeaderView::setCaptions(const QStringList& captions)
{
    mCaptions = captions;
    publishCaptions();
    viewport()->update();
}

void CaptionHeaderView::setModel(QAbstractItemModel* model)
{
    QHeaderView::setModel(model);
    // A new model has received nothing yet, so the count starts again.
    mPublished = 0;
    publishCaptions();
}

void CaptionHeaderView::publishCaptions()
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    // With five sections published, three new captions and a model of four columns, five are
    // written and the last two become empty, so no old caption lingers.
    const int sections = std::max({static_cast<int>(mCaptions.size()), m->columnCount(), mPublished});
    for (int i = 0; i < sections; ++i)
        m->setHeaderData(i, Qt::Horizontal, mCaptions.value(i, QStringLiteral("")), Qt::DisplayRole);
    mPublished = sections;
}

QSize CaptionHeaderView::sizeHint() const
{
    // The height is fixed and the captions are drawn at the list's own column
    // widths, so nothing here needs the sections' texts measured.
    return {length(), kHeight};
}

void CaptionHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // A section of zero width has an invalid rectangle.
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, QColor(0xF0, 0xF0, 0xF0));
    painter->setPen(QColor(0xC8, 0xC8, 0xC8));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->setPen(palette().color(QPalette::WindowText));
    painter->drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, caption(logicalIndex));
    painter->restore();
}
