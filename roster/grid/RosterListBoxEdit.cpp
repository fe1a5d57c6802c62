#include "roster/grid/RosterListBox.h"

#include "core/Module_Database.h"
#include "core/Module_Global.h"
#include "platform/Log.h"
#include "platform/Services.h"

#include <QFocusEvent>

#include <exception>

using Roster::DailyAllocation;

namespace {

const QString kOff = QStringLiteral("OFF");

bool isOffMark(const DailyAllocation& day)
{
    return day.OnLeave() && day.LeaveType.compare(kOff, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------- copy buffer

std::shared_ptr<const DailyAllocation> RosterListBox::CopiedCell(int rowOffset, int columnOffset) const
{
    if (rowOffset < 0 || rowOffset > CopiedCellsRowUb || columnOffset < 0 || columnOffset > CopiedCellsColumnUb)
        return nullptr;
    return CopiedCells[static_cast<size_t>(rowOffset)][static_cast<size_t>(columnOffset)];
}

void RosterListBox::takeCopy(const CellRange& r, CopyBuffer& buffer)
{
    buffer.clear();
    if (r.isEmpty())
        return;
    buffer.resize(static_cast<size_t>(r.bottom - r.top + 1));
    for (auto& row : buffer)
        row.resize(static_cast<size_t>(r.right - r.left + 1));
}

// The bounds follow the rectangle even when it is empty: a negative bound is
// the buffer holding nothing.
void RosterListBox::storeCopy(CopyBuffer buffer, const CellRange& r)
{
    CopiedCells = std::move(buffer);
    CopiedCellsRowUb = r.bottom - r.top;
    CopiedCellsColumnUb = r.right - r.left;
    if (CopiedCellsRowUb < 0 || CopiedCellsColumnUb < 0)
        CopiedCells.clear();
}

bool RosterListBox::EditCopyHandler()
{
    if (mMode != Modes::Select)
        return true;
    const CellRange r = SelectionRect();
    CopyBuffer buffer;
    takeCopy(r, buffer);
    for (int row = r.top; row <= r.bottom; ++row)
        for (int column = r.left; column <= r.right; ++column)
            buffer[static_cast<size_t>(row - r.top)][static_cast<size_t>(column - r.left)] =
                ShiftAllocationAt(row, column)->CloneShifts();
    storeCopy(std::move(buffer), r);
    refreshEditMenu();
    return true;
}

// ---------------------------------------------------------------- cut

bool RosterListBox::EditCutHandler()
{
    if (mMode != Modes::Select)
        return false;
    const CellRange r = SelectionRect();
    CopyBuffer buffer;
    takeCopy(r, buffer);
    std::vector<std::int64_t> removed;
    std::vector<Roster::CellSnapshot> snapshots;
    const auto failure = runAction(snapshots, [&] {
        for (int row = r.top; row <= r.bottom; ++row) {
            const QDate date = rowDate(row);
            for (int column = r.left; column <= r.right; ++column) {
                const auto day = ShiftAllocationAt(row, column);
                buffer[static_cast<size_t>(row - r.top)][static_cast<size_t>(column - r.left)] = day->CloneShifts();
                snapshots.push_back(snapshotOf(row, column));
                Module_Global::AppendArray(removed, registrarAt(column)->ClearAllocations(date));
                writeCellText(row, column);
            }
        }
    });
    if (failure) {
        tellFailure(*failure);
        return true;
    }
    // The buffer changes only once the cut has gone through.
    storeCopy(std::move(buffer), r);
    refreshConflicts(snapshots);
    emit ShiftsCleared(removed);
    AppendToRosterSnapshots(std::move(snapshots));
    refreshEditMenu();
    return true;
}

// ---------------------------------------------------------------- paste

bool RosterListBox::CanPasteShift(const std::optional<Roster::Shift>& shift, int row, int column)
{
    if (!shift)
        return true;
    // A buffer taken in another term can name a shift this term has no slot
    // for (or one deleted since): the daily roster could not record it.
    if (!shift->hasData() || !Roster::CurrentTermShiftIndices().contains(shift->Shift_ID()))
        return false;
    const QDate date = rowDate(row);
    if (!shift->IsActiveOnDate(date))
        return false;
    const auto roster = Roster::CurrentTermDailyRoster();
    if (!roster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    if (roster->ShiftAssignment(date, *shift))
        return false;
    return !registrarAt(column)->OnLeave(date);
}

bool RosterListBox::EditPasteHandler()
{
    // Without an anchor nothing lands (an anchor of -1 would shift the buffer
    // one row or column up into the grid).
    if (!CanPaste())
        return true;
    const int anchorRow = mCellSelectRowStart;
    const int anchorColumn = mCellSelectColumnStart;
    std::vector<std::int64_t> changed;
    std::vector<Roster::CellSnapshot> snapshots;
    const auto failure = runAction(snapshots, [&] {
        for (int r = 0; r <= CopiedCellsRowUb; ++r) {
            const int row = anchorRow + r;
            // Past the edges the buffer is clipped.
            if (row < 0 || row > lastRowIndex())
                continue;
            const QDate date = rowDate(row);
            for (int c = 0; c <= CopiedCellsColumnUb; ++c) {
                const int column = anchorColumn + c;
                if (column < 0 || column > lastColumnIndex())
                    continue;
                snapshots.push_back(snapshotOf(row, column));
                Module_Global::AppendArray(changed, registrarAt(column)->ClearAllocations(date));
                const DailyAllocation& e = *CopiedCells[static_cast<size_t>(r)][static_cast<size_t>(c)];
                // A copied day off is pasted as a day off alone, even when the
                // source also held a shift (rest days are marked whatever they
                // hold when rules are off): no one is placed on a day off.
                if (isOffMark(e)) {
                    AppendLeave(row, column, kOff);
                } else {
                    if (CanPasteShift(e.NonOT, row, column)) {
                        AppendShift(row, column, e.NonOT, DailyAllocation::AllocationTypes::NonOT);
                        if (e.NonOT)
                            changed.push_back(e.NonOT->Shift_ID());
                    }
                    if (CanPasteShift(e.OT, row, column)) {
                        AppendShift(row, column, e.OT, DailyAllocation::AllocationTypes::OT);
                        if (e.OT)
                            changed.push_back(e.OT->Shift_ID());
                    }
                }
                writeCellText(row, column);
            }
        }
    });
    if (failure) {
        tellFailure(*failure);
        return true;
    }
    refreshConflicts(snapshots);
    emit ShiftsAssigned(changed);
    AppendToRosterSnapshots(std::move(snapshots));
    refreshEditMenu();
    return true;
}

// ---------------------------------------------------------------- actions

std::optional<RosterListBox::ActionFailure> RosterListBox::runAction(std::vector<Roster::CellSnapshot>& snapshots,
                                                                     const std::function<void()>& body)
{
    try {
        Roster::ActionScope scope;
        body();
        scope.commit();
        return std::nullopt;
    } catch (const DatabaseException& e) {
        revertCells(snapshots);
        return ActionFailure{Module_Database::FailedWriteMessage(e), false};
    } catch (const Roster::StoredRosterChangedException& e) {
        revertCells(snapshots);
        return ActionFailure{e.Message(), true};
    } catch (const Roster::TermRowMissingException& e) {
        revertCells(snapshots);
        return ActionFailure{e.Message(), true};
    } catch (...) {
        revertCells(snapshots);
        throw;
    }
}

void RosterListBox::revertCells(const std::vector<Roster::CellSnapshot>& snapshots) noexcept
{
    if (snapshots.empty())
        return;
    try {
        // The failed action was rolled back: putting the cells back returns
        // the held roster to what the document holds, so nothing is written.
        Roster::ActionScope scope;
        for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it)
            it->Restore();
        scope.rollback();
    } catch (const RuntimeException& e) {
        qCWarning(lcGrid) << "putting back the cells of a failed edit:" << e.Message();
    } catch (const std::exception& e) {
        qCWarning(lcGrid) << "putting back the cells of a failed edit:" << e.what();
    }
    invalidateAll();
}

void RosterListBox::tellFailure(const ActionFailure& failure)
{
    Platform::dialogs().messageBox(failure.message, this);
    // Told first: while the message is up the grid shows what the user
    // worked on, and whatever showing the stored roster has to say follows it.
    if (failure.storedRosterChanged)
        showStoredRoster();
}

void RosterListBox::showStoredRoster()
{
    if (mStoredRosterReloader) {
        mStoredRosterReloader();
        return;
    }
    try {
        Roster::LoadTerm(Roster::HeldTermID());
    } catch (const RuntimeException& e) {
        // Gone, unreadable or locked just now: the grid keeps what the model
        // holds, and the next save is refused again.
        qCWarning(lcGrid) << "showing the stored roster again:" << e.Message();
        return;
    }
    InitializeDailyRoster();
}

void RosterListBox::DropEditState()
{
    setCellSelectRowStart(-1);
    setCellSelectColumnStart(-1);
    if (mMode == Modes::Select)
        SelectCells();
    mRosterSnapshots.clear();
    refreshEditMenu();
}

// ---------------------------------------------------------------- Edit menu

RosterListBox::EditMenuState RosterListBox::editMenuState() const
{
    EditMenuState s;
    s.copy = CellsSelected();
    s.paste = CanPaste();
    s.undo = !mRosterSnapshots.empty();
    return s;
}

void RosterListBox::setEditActions(QAction* undo, QAction* copy, QAction* paste)
{
    mEditUndoAction = undo;
    mEditCopyAction = copy;
    mEditPasteAction = paste;
}

void RosterListBox::Event_EnableMenuItems()
{
    const EditMenuState s = editMenuState();
    if (mEditCopyAction)
        mEditCopyAction->setEnabled(s.copy);
    if (mEditPasteAction)
        mEditPasteAction->setEnabled(s.paste);
    if (mEditUndoAction)
        mEditUndoAction->setEnabled(s.undo);
}

void RosterListBox::refreshEditMenu()
{
    if (hasFocus())
        Event_EnableMenuItems();
}

void RosterListBox::focusInEvent(QFocusEvent* e)
{
    Platform::ListBox::focusInEvent(e);
    Platform::guard([&] { Event_EnableMenuItems(); });
}

bool RosterListBox::EditCopy_Action()
{
    bool handled = true;
    Platform::guard([&] { handled = EditCopyHandler(); });
    return handled;
}

bool RosterListBox::EditCut_Action()
{
    bool handled = true;
    Platform::guard([&] { handled = EditCutHandler(); });
    return handled;
}

bool RosterListBox::EditPaste_Action()
{
    bool handled = true;
    Platform::guard([&] { handled = EditPasteHandler(); });
    return handled;
}

bool RosterListBox::EditUndo_Action()
{
    bool handled = true;
    Platform::guard([&] {
        handled = EditUndoHandler();
        refreshEditMenu();
    });
    return handled;
}
