/*
 * Brings one grid cell back to an earlier state through the grid's own writers, collecting the
 * shift ids that were cleared and re-added.
 */
#include "roster/grid/CellSnapshot.h"

#include "core/Module_Global.h"
#include "roster/grid/RosterListBox.h"

namespace Roster {

CellSnapshot::CellSnapshot(RosterListBox* grid, int row, int column, std::shared_ptr<DailyAllocation> allocation)
    : Allocation(std::move(allocation)), Column(column), ParentListBox(grid), Row(row)
{
}

std::vector<std::int64_t> CellSnapshot::Restore() const
{
    std::vector<std::int64_t> ids;
    RosterListBox* grid = ParentListBox.data();
    // The QPointer turns null once the grid is destroyed, and a reload may have left fewer rows or
    // columns.
    if (!grid || !Allocation || !grid->isCell(Row, Column))
        return ids;
    // Clearing comes first, since the shifts below are added to the day rather than replacing it
    // whole.
    Module_Global::AppendArray(ids, grid->registrarAt(Column)->ClearAllocations(grid->rowDate(Row)));
    // A day can hold "OFF" and a shift (rest days are marked whatever they
    // hold when rules are off): both come back.
    if (Allocation->OnLeave() && Allocation->LeaveType.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0)
        grid->AppendLeave(Row, Column, QStringLiteral("OFF"));
    if (Allocation->NonOT) {
        grid->AppendShift(Row, Column, Allocation->NonOT, DailyAllocation::AllocationTypes::NonOT);
        ids.push_back(Allocation->NonOT->Shift_ID());
    }
    if (Allocation->OT) {
        grid->AppendShift(Row, Column, Allocation->OT, DailyAllocation::AllocationTypes::OT);
        ids.push_back(Allocation->OT->Shift_ID());
    }
    // For a snapshot of an empty day none of the writers above has run, so the cleared cell gets
    // its new text here.
    grid->setCellText(Row, Column, grid->ShiftAllocationAt(Row, Column)->ToString());
    return ids;
}

} // namespace Roster
