/*
 * Draws a cell's text for a list box, asking the holder's handler first and falling back to black
 * text. The drawing runs inside paintFailure, whose result is passed to reportOnce.
 */
#include "roster/grid/GridTextPainter.h"

#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "platform/widgets/ListBox.h"

#include <QPainter>

#include <atomic>
#include <exception>

namespace Roster {

namespace {

// exchange sets the flag and returns its old value in one step, so one caller logs. The flag is
// shared by all grids that paint through here.
void reportOnce(const QString& what)
{
    // Painting repeats many times a second: one line is enough.
    static std::atomic_bool reported{false};
    if (!reported.exchange(true))
        qCWarning(lcGrid) << "cell text painting failed:" << what;
}

} // namespace

bool PaintGridCellText(const Platform::ListBox& grid, QPainter& g, int row, int column, int x, int y,
                       const CellTextPaintHandler& handler)
{
    // The empty function makes the other overload use the grid's cellText.
    return PaintGridCellText(grid, g, row, column, x, y, handler, {});
}

bool PaintGridCellText(const Platform::ListBox& grid, QPainter& g, int row, int column, int x, int y,
                       const CellTextPaintHandler& handler, const std::function<QString(int, int)>& shownText)
{
    const auto failure = Platform::paintFailure([&] {
        if (handler && handler(g, row, column, x, y))
            return;
        // Checked after the handler, which is therefore also asked about cells outside the grid.
        if (row < 0 || row >= grid.rowCount() || column < 0 || column >= grid.columnCount())
            return;
        g.setPen(QColor(0, 0, 0));
        g.drawText(x, y, shownText ? shownText(row, column) : grid.cellText(row, column));
    });
    if (failure)
        reportOnce(*failure);
    return true;
}

} // namespace Roster
