/*
 * Keeps at most one marker per cell: mIndex holds, cell by cell in row-major order, the marker's
 * position in mMarkers, or -1 for none. resize sets the bounds that put checks, and takeAll
 * reverts the index entries put made.
 */
#include "roster/grid/CellMarker.h"

namespace Roster {

QString CellMarkerKey(int row, int column)
{
    return QStringLiteral("r") + QString::number(row) + QStringLiteral(":c") + QString::number(column);
}

void CellMarkerLayer::resize(int rows, int columns)
{
    mRows = rows < 0 ? 0 : rows;
    mColumns = columns < 0 ? 0 : columns;
    mMarkers.clear();
    mIndex.assign(static_cast<size_t>(mRows) * static_cast<size_t>(mColumns), -1);
}

bool CellMarkerLayer::put(const CellMarker& marker, std::optional<CellMarker>& replaced)
{
    replaced.reset();
    if (marker.Row < 0 || marker.Row >= mRows || marker.Column < 0 || marker.Column >= mColumns)
        return false;
    // With 10 columns, row 2 and column 3 give entry 23. It is held by reference so that the new
    // position is written straight back.
    std::int32_t& i = mIndex[static_cast<size_t>(marker.Row) * static_cast<size_t>(mColumns)
                             + static_cast<size_t>(marker.Column)];
    if (i >= 0) {
        replaced = mMarkers[static_cast<size_t>(i)];
        mMarkers[static_cast<size_t>(i)] = marker;
        return true;
    }
    i = static_cast<std::int32_t>(mMarkers.size());
    mMarkers.push_back(marker);
    return true;
}

std::vector<CellMarker> CellMarkerLayer::takeAll()
{
    // The held markers name the entries to reset, so this runs before the list is swapped out.
    for (const CellMarker& m : mMarkers)
        mIndex[static_cast<size_t>(m.Row) * static_cast<size_t>(mColumns) + static_cast<size_t>(m.Column)] = -1;
    std::vector<CellMarker> taken;
    taken.swap(mMarkers);
    return taken;
}

} // namespace Roster
