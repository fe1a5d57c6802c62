#pragma once

#include "platform/Conventions.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Roster {

// One mark on one cell of the roster grid: a fill, a piece of an outline or a
// tooltip. A plain value: the grid that holds it makes its mark appear and go
// (tooltip, repaint), so ending a marker never depends on C++ destructors
// running while the grid is half taken down.
struct CellMarker {
    enum class MarkerTypes : std::int64_t {
        Tooltip = 0,
        Fill = 1,
        TopLeft = 2,
        Top = 3,
        TopRight = 4,
        Left = 5,
        Right = 6,
        BottomLeft = 7,
        Bottom = 8,
        BottomRight = 9,
        Outline = 10,
        ColumnTop = 11,
        RowLeft = 12,
        RowRight = 13,
        ColumnBottom = 14,
        ColumnMiddle = 15,
        RowMiddle = 16,
    };

    int Row = -1;
    int Column = -1;
    MarkerTypes Type = MarkerTypes::Tooltip;
    Platform::Color HighlightColor = 0;
    QString Tooltip;
};

// "r3:c12": the cell's key in the text form the markers are named by.
QString CellMarkerKey(int row, int column);

// The markers of one kind held by the grid, at most one per cell: a flat
// per-cell index over a dense list, so a paint look-up is an index and
// emptying costs the markers held, not the grid's size.
class CellMarkerLayer {
public:
    // Drops every marker without reporting them.
    void resize(int rows, int columns);
    int rows() const { return mRows; }
    int columns() const { return mColumns; }

    // Null outside the grid or where the cell has no marker.
    const CellMarker* find(int row, int column) const
    {
        if (row < 0 || row >= mRows || column < 0 || column >= mColumns)
            return nullptr;
        const std::int32_t i = mIndex[static_cast<size_t>(row) * static_cast<size_t>(mColumns) + static_cast<size_t>(column)];
        return i < 0 ? nullptr : &mMarkers[static_cast<size_t>(i)];
    }
    bool contains(int row, int column) const { return find(row, column) != nullptr; }
    int count() const { return static_cast<int>(mMarkers.size()); }
    bool isEmpty() const { return mMarkers.empty(); }
    // In the order they were stored (a replaced marker keeps its place).
    const std::vector<CellMarker>& markers() const { return mMarkers; }

    // Stores the marker under its cell; returns the one it replaced. False
    // (nothing stored) for a cell outside the grid.
    bool put(const CellMarker& marker, std::optional<CellMarker>& replaced);
    // Empties the layer and hands back what it held.
    std::vector<CellMarker> takeAll();

private:
    int mRows = 0;
    int mColumns = 0;
    std::vector<std::int32_t> mIndex;
    std::vector<CellMarker> mMarkers;
};

} // namespace Roster
