/*
 * Paints a roster cell in layers, each over the one before: day colour, grid lines, fill, outline.
 * The day colour comes from the date alone, while the fill and the outline are optional markers
 * chosen by the caller. Outline pieces are turned into edge bits first, so one set of line calls
 * serves all the partial shapes.
 */
#include "roster/grid/GridPainting.h"

#include "core/Module_Global.h"
#include "roster/model/Dictionaries.h"

#include <QPainter>
#include <QPen>

namespace Roster {

Platform::Color DayBackgroundColor(const QDate& day)
{
    if (!day.isValid())
        return kDayColor;
    // Tested before the weekday, so a holiday on a Sunday gets the holiday colour.
    if (isPublicHoliday(day))
        return kPublicHolidayColor;
    const int weekday = Platform::weekdayNumber(day);
    // Days are numbered from Sunday as 1 to Saturday as 7.
    if (weekday == 1 || weekday == 7)
        return Module_Global::DIstinctColor(Module_Global::DistinctColorEnum::Apricot);
    return kDayColor;
}

int OutlineEdges(CellMarker::MarkerTypes type)
{
    using T = CellMarker::MarkerTypes;
    switch (type) {
    case T::TopLeft: return EdgeLeft | EdgeTop;
    case T::Top: return EdgeTop;
    case T::TopRight: return EdgeRight | EdgeTop;
    case T::Left: return EdgeLeft;
    case T::Right: return EdgeRight;
    case T::BottomLeft: return EdgeLeft | EdgeBottom;
    case T::Bottom: return EdgeBottom;
    case T::BottomRight: return EdgeRight | EdgeBottom;
    // The upper end of a one-column block: 1 + 2 + 4 = 7, with the bottom left open towards the
    // next cell.
    case T::ColumnTop: return EdgeLeft | EdgeRight | EdgeTop;
    case T::RowLeft: return EdgeLeft | EdgeTop | EdgeBottom;
    case T::RowRight: return EdgeRight | EdgeTop | EdgeBottom;
    case T::ColumnBottom: return EdgeLeft | EdgeRight | EdgeBottom;
    case T::ColumnMiddle: return EdgeLeft | EdgeRight;
    case T::RowMiddle: return EdgeTop | EdgeBottom;
    default: return 0;
    }
}

void PaintRosterCell(QPainter& g, int w, int h, const QDate& day, const CellMarker* fill, const CellMarker* outline)
{
    g.fillRect(QRect(0, 0, w, h), Platform::toQColor(DayBackgroundColor(day)));
    g.setPen(QPen(Platform::toQColor(kGridLineColor), 1));
    g.drawLine(0, h - 1, w, h - 1);
    g.drawLine(w - 1, 0, w - 1, h);
    // One short of the right and bottom edges, so the grid lines stay visible.
    if (fill)
        g.fillRect(QRect(0, 0, w - 1, h - 1), Platform::toQColor(fill->HighlightColor));
    if (!outline)
        return;
    constexpr int kPen = 2;
    g.setPen(QPen(Platform::toQColor(outline->HighlightColor), kPen));
    g.setBrush(Qt::NoBrush);
    if (outline->Type == CellMarker::MarkerTypes::Outline) {
        g.drawRect(QRect(0, 0, w, h));
        // OutlineEdges gives 0 for this type, so the edge tests below would draw nothing.
        return;
    }
    const int edges = OutlineEdges(outline->Type);
    // The pen is centred on its line: in a cell 100 wide r is 98, and the stroke spans 97 to 99,
    // inside the cell.
    const int r = w - kPen;
    const int b = h - kPen;
    if (edges & EdgeLeft)
        g.drawLine(0, 0, 0, b);
    if (edges & EdgeRight)
        g.drawLine(r, 0, r, b);
    if (edges & EdgeTop)
        g.drawLine(0, 0, r, 0);
    if (edges & EdgeBottom)
        g.drawLine(0, b, r, b);
}

} // namespace Roster
