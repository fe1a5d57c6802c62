#pragma once

#include "roster/model/DailyAllocation.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class RosterListBox;

namespace Roster {

// What one registrar-day of the grid held before an action changed it. The
// date and registrar are found again through the grid's row and column.
class CellSnapshot {
public:
    CellSnapshot() = default;
    // `allocation` is the producer's CloneShifts copy, taken before the change.
    CellSnapshot(RosterListBox* grid, int row, int column, std::shared_ptr<DailyAllocation> allocation);

    // Puts the day back: clears it, re-marks "OFF", then re-adds the
    // ordinary-hours and the overtime shift, each recorded again in the daily
    // roster. Returns the cleared ids, then the re-added ones. A snapshot of a
    // cell the grid no longer has restores nothing.
    std::vector<std::int64_t> Restore() const;

    std::shared_ptr<DailyAllocation> Allocation;
    int Column = -1;
    QPointer<RosterListBox> ParentListBox;
    int Row = -1;
};

} // namespace Roster
