#include "roster/grid/GridTextPainter.h"

#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "platform/widgets/ListBox.h"

#include <QPainter>

#include <atomic>
#include <exception>

namespace Roster {

namespace {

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
    try {
        if (handler && handler(g, row, column, x, y))
            return true;
        if (row < 0 || row >= grid.rowCount() || column < 0 || column >= grid.columnCount())
            return true;
        g.setPen(QColor(0, 0, 0));
        g.drawText(x, y, grid.cellText(row, column));
    } catch (const RuntimeException& e) {
        reportOnce(e.Message());
    } catch (const std::exception& e) {
        reportOnce(QString::fromUtf8(e.what()));
    } catch (...) {
        reportOnce(QStringLiteral("unknown exception"));
    }
    return true;
}

} // namespace Roster
