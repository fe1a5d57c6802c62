#pragma once

#include <QString>

#include <functional>

class QPainter;

namespace Platform {
class ListBox;
}

namespace Roster {

// A holder's cell text painter: answers true when it drew the text itself.
using CellTextPaintHandler = std::function<bool(QPainter& g, int row, int column, int x, int y)>;

// The text painter shared by the roster grid and its header grids: gives the
// grid's holder the first go through `handler`, else draws the grid's own
// cell text in black at (x, y). Always answers true, so the list box never
// draws the text a second time; it never throws (a failure is logged once).
bool PaintGridCellText(const Platform::ListBox& grid, QPainter& g, int row, int column, int x, int y,
                       const CellTextPaintHandler& handler);
// The same, drawing `shownText(row, column)` in place of the cell's text.
bool PaintGridCellText(const Platform::ListBox& grid, QPainter& g, int row, int column, int x, int y,
                       const CellTextPaintHandler& handler, const std::function<QString(int, int)>& shownText);

} // namespace Roster
