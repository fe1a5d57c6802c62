/*
 * Turns pointer events on the roster grid into cell selection, hover focus and changes to the
 * roster. A move updates the hover cell, then redraws only as much of the focus as changed. In
 * Select mode a press sets the start of the range and a drag moves its end; in the editing modes a
 * release over a cell places the active shift, clears the cell or marks it OFF. Both editing paths
 * snapshot a cell before changing it, work inside runAction, and hand the snapshots over before
 * any signal. They finish by rebuilding the focus, since an edit can alter who is eligible.
 */
#include "roster/grid/RosterListBox.h"

#include "platform/Conventions.h"

#include <algorithm>

using Roster::CellMarker;

namespace {

// Leave text written both on cells marked off by a click and on the days that follow a placed
// block.
const QString kOff = QStringLiteral("OFF");

// The outline piece of a selected cell, or nullopt for an inner cell.
std::optional<CellMarker::MarkerTypes> selectionPiece(const RosterListBox::CellRange& s, int row, int column)
{
    using T = CellMarker::MarkerTypes;
    // One-column and one-row ranges go first: their cells touch two opposite edges at once, and
    // the corner and edge tests below would draw only one of them.
    if (s.left == s.right) {
        if (s.top == s.bottom)
            return T::Outline;
        return row == s.top ? T::ColumnTop : row == s.bottom ? T::ColumnBottom : T::ColumnMiddle;
    }
    if (s.top == s.bottom)
        return column == s.left ? T::RowLeft : column == s.right ? T::RowRight : T::RowMiddle;
    // Corners are settled within the top and bottom rows, so the left and right tests further down
    // see inner rows only. For rows 2 to 5 and columns 1 to 3, cell (2,1) is TopLeft, (3,1) is
    // Left and (3,2) has no piece.
    if (row == s.top)
        return column == s.left ? T::TopLeft : column == s.right ? T::TopRight : T::Top;
    if (row == s.bottom)
        return column == s.left ? T::BottomLeft : column == s.right ? T::BottomRight : T::Bottom;
    if (column == s.left)
        return T::Left;
    if (column == s.right)
        return T::Right;
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------- selection

void RosterListBox::setCellSelectRowStart(int row)
{
    // Moving the start pulls the end along, so a new press begins as a single cell; a different
    // end must be set after the start.
    mCellSelectRowStart = row;
    setCellSelectRowEnd(row);
}

void RosterListBox::setCellSelectColumnStart(int column)
{
    mCellSelectColumnStart = column;
    setCellSelectColumnEnd(column);
}

bool RosterListBox::CellsSelected() const
{
    return mCellSelectRowStart >= 0 && mCellSelectRowEnd >= 0 && mCellSelectColumnStart >= 0
        && mCellSelectColumnEnd >= 0;
}

bool RosterListBox::CanPaste() const
{
    // A paste needs copied cells and a start cell; the end of the selection plays no part.
    return CopiedCellsRowUb >= 0 && CopiedCellsColumnUb >= 0 && mCellSelectRowStart >= 0
        && mCellSelectColumnStart >= 0;
}

RosterListBox::CellRange RosterListBox::SelectionRect() const
{
    CellRange r;
    // Start and end may lie in either order: start 7 and end 3 give top 3 and bottom 7. With both
    // at -1 the result is top 0 and bottom -1, an empty range.
    r.top = std::max(0, std::min(mCellSelectRowStart, mCellSelectRowEnd));
    r.bottom = std::min(lastRowIndex(), std::max(mCellSelectRowStart, mCellSelectRowEnd));
    r.left = std::max(0, std::min(mCellSelectColumnStart, mCellSelectColumnEnd));
    r.right = std::min(lastColumnIndex(), std::max(mCellSelectColumnStart, mCellSelectColumnEnd));
    return r;
}

void RosterListBox::SelectCells()
{
    // Wiped before the empty test, so dropping the selection also removes its drawing.
    clearMarkers(MarkerHolder::Highlights);
    clearMarkers(MarkerHolder::Borders);
    const CellRange s = SelectionRect();
    if (s.isEmpty())
        return;
    for (int r = s.top; r <= s.bottom; ++r) {
        for (int c = s.left; c <= s.right; ++c) {
            putMarker(MarkerHolder::Highlights, r, c, CellMarker::MarkerTypes::Fill, kSelectionFillColor);
            if (const auto piece = selectionPiece(s, r, c))
                putMarker(MarkerHolder::Borders, r, c, *piece, kSelectionOutlineColor);
        }
    }
}

// ---------------------------------------------------------------- pointer

void RosterListBox::setHoverValues(int row, int column)
{
    // Positions past the end become -1 and negative ones pass through unchanged, so anything below
    // zero means no cell.
    mHoverCellRow = row > lastRowIndex() ? -1 : row;
    mHoverCellColumn = column > lastColumnIndex() ? -1 : column;
}

// Expects the hover cell to be updated already, which is why the old column comes in as an
// argument. A new block rebuilds everything; a new column within the same block moves only the
// outline, as the fills cover all columns at once.
void RosterListBox::followHover(int previousColumn)
{
    if (!followsHover())
        return;
    bool inFocus = mHoverCellRow >= 0
        && std::find(mFocusRows.begin(), mFocusRows.end(), mHoverCellRow) != mFocusRows.end();
    // Within one block the fills still depend on whether the shift applies on
    // the hovered day, which is all a click there would be judged by.
    if (inFocus && mMode == Modes::Assign && mActiveShift && mActiveShift->hasData()
        && mActiveShift->IsActiveOnDate(rowDate(mHoverCellRow)) != mActiveShift->IsActiveOnDate(rowDate(mFocusAnchorRow)))
        inFocus = false;
    if (!inFocus) {
        SetRowFocus(mHoverCellRow, mHoverCellColumn);
        clearTooltipMarkers();
    } else if (mHoverCellColumn != previousColumn) {
        CreateCellActiveBlock(mFocusRows, mHoverCellColumn);
    }
}

void RosterListBox::Event_MouseMove(const Platform::ListBoxPoint& p)
{
    // Read before setHoverValues overwrites it, or followHover could not tell that the column
    // changed.
    const int previous = mHoverCellColumn;
    setHoverValues(p.row, p.column);
    followHover(previous);
}

bool RosterListBox::Event_MouseWheel(const Platform::ListBoxPoint& p, int deltaX, int deltaY)
{
    const int previous = mHoverCellColumn;
    setHoverValues(p.row, p.column);
    followHover(previous);
    return mMouseWheelHandler ? mMouseWheelHandler(p.x, p.y, deltaX, deltaY) : false;
}

void RosterListBox::Event_MouseExit()
{
    mHoverCellRow = mHoverCellColumn = -1;
    if (!followsHover())
        return;
    clearMarkers(MarkerHolder::Highlights);
    clearTooltipMarkers();
    clearMarkers(MarkerHolder::Borders);
    // Kept, a pointer coming back into the old block would get its outline
    // without the fills it was drawn against.
    mFocusRows.clear();
}

bool RosterListBox::Event_MouseDown(const Platform::ListBoxPoint& p)
{
    if (mMode == Modes::Select) {
        setCellSelectRowStart(p.row);
        setCellSelectColumnStart(p.column);
        SelectCells();
        refreshEditMenu();
    }
    return isCell(p.row, p.column);
}

// The base hands drags the cell clamped to the grid, so a pointer dragged past
// an edge holds the selection at that edge.
void RosterListBox::Event_MouseDrag(const Platform::ListBoxPoint& p)
{
    // The hover cell is recorded but not followed, so the focus block stays as it was while
    // dragging.
    setHoverValues(p.row, p.column);
    if (mMode == Modes::Select) {
        // The comparison keeps moves within one cell from rebuilding every marker of the
        // selection.
        if (mCellSelectRowEnd != p.row) {
            setCellSelectRowEnd(p.row);
            SelectCells();
        }
        if (mCellSelectColumnEnd != p.column) {
            setCellSelectColumnEnd(p.column);
            SelectCells();
        }
    }
    emit MouseDrag(p.x, p.y);
}

void RosterListBox::Event_MouseUp(const Platform::ListBoxPoint& p)
{
    // A drag may end anywhere; only a release over a cell acts.
    if (isCell(p.row, p.column)) {
        switch (mMode) {
        case Modes::Assign: assignClick(p.row, p.column, p); break;
        case Modes::Clear: clearClick(p.row, p.column, false); break;
        case Modes::Leave: clearClick(p.row, p.column, true); break;
        case Modes::Select:
        case Modes::Validation: break;
        }
        refreshEditMenu();
    }
    // Sent for releases outside the cells too, and after the click's own changes are done.
    emit MouseUp(p.x, p.y);
}

void RosterListBox::assignClick(int row, int column, const Platform::ListBoxPoint& p)
{
    // Nothing to place before the holder has chosen a shift.
    if (!mActiveShift || !mActiveShift->hasData())
        return;
    // A copy, so the placement and the signal use the same shift even if mActiveShift changes
    // meanwhile.
    const Roster::Shift shift = *mActiveShift;
    // A shift kept from another term (or made since) has no slot in this one.
    if (!Roster::CurrentTermShiftIndices().contains(shift.Shift_ID())) {
        showRefusalTooltip(viewport()->mapToGlobal(QPoint(p.x - 50, p.y + 15)),
                           Platform::isolatedName(shift.Name()) + QStringLiteral(" is not a shift of this term"));
        SetRowFocus(row, column);
        return;
    }
    const auto registrar = registrarAt(column);
    const QDate clicked = rowDate(row);
    const bool blocks = mAssignShiftBlocks;
    const bool rules = mValidateRules;
    std::vector<Roster::CellSnapshot> snapshots;
    QString message;
    bool accepted = false;
    const auto failure = runAction(snapshots, [&] {
        accepted = registrar->CanAcceptShift(clicked, shift, blocks, rules, message);
        const std::int64_t n = blocks ? shift.Duration() : 1;
        const int position = accepted ? shift.BlockPosition(n, clicked) : -1;
        // A day without a position in a block counts as refused too. The message may then be
        // empty, in which case no tooltip is shown.
        accepted = accepted && position >= 0;
        if (accepted) {
            // Clicking row 10 at position 2 of a five-day block gives first row 8, so rows 8 to 12
            // are tried.
            const int firstRow = row - position;
            const QDate firstDay = clicked.addDays(-position);
            for (std::int64_t k = 0; k < n; ++k) {
                const std::int64_t r = firstRow + k;
                // Skips rather than stops, because a block starting above row 0 still has days
                // inside the grid.
                if (r < 0 || r > lastRowIndex())
                    continue;
                // Each day is asked again on its own. One that refuses is left out while the rest
                // are still placed, so an accepted click may fill only part of the block.
                if (!registrar->CanAcceptShift(firstDay.addDays(k), shift, false, rules))
                    continue;
                // Must come before the write, or the snapshot would record the new state.
                snapshots.push_back(snapshotOf(static_cast<int>(r), column));
                AppendShift(static_cast<int>(r), column, shift, Roster::DailyAllocation::AllocationTypes::ByShiftType);
            }
            const std::int64_t post = blocks ? shift.BlockDaysPost() : 0;
            // Days after the block become OFF with no acceptance test: first row 8, n 5 and post 2
            // give rows 13 and 14. Without block assignment post is 0 and none are added.
            for (std::int64_t k = n; k < n + post; ++k) {
                const std::int64_t r = firstRow + k;
                if (r < 0 || r > lastRowIndex())
                    continue;
                snapshots.push_back(snapshotOf(static_cast<int>(r), column));
                AppendLeave(static_cast<int>(r), column, kOff);
            }
        }
    });
    if (failure) {
        // The failure path returns early, so its snapshots are not passed to
        // AppendToRosterSnapshots and ShiftsAssigned is not sent.
        SetRowFocus(row, column);
        tellFailure(*failure);
        return;
    }
    if (!accepted) {
        if (!message.isEmpty())
            showRefusalTooltip(viewport()->mapToGlobal(QPoint(p.x - 50, p.y + 15)), message);
    } else {
        AppendToRosterSnapshots(std::move(snapshots));
        emit ShiftsAssigned({shift.Shift_ID()});
    }
    SetRowFocus(row, column);
}

void RosterListBox::clearClick(int row, int column, bool markOff)
{
    std::vector<Roster::CellSnapshot> snapshots;
    std::vector<std::int64_t> removed;
    const auto failure = runAction(snapshots, [&] {
        snapshots.push_back(snapshotOf(row, column));
        removed = registrarAt(column)->ClearAllocations(rowDate(row));
        if (markOff)
            AppendLeave(row, column, kOff);
        else
            writeCellText(row, column);
    });
    if (failure) {
        SetRowFocus(row, column);
        tellFailure(*failure);
        return;
    }
    // Has to run before the snapshots are moved away below, after which the vector's contents
    // cannot be relied on.
    refreshConflicts(snapshots);
    AppendToRosterSnapshots(std::move(snapshots));
    // Clearing a cell that held no shift still records its snapshot but sends no signal.
    if (!removed.empty())
        emit ShiftsCleared(removed);
    SetRowFocus(row, column);
}

void RosterListBox::focusOutEvent(QFocusEvent* e)
{
    Platform::ListBox::focusOutEvent(e);
    // Qt reports the current cell as focused while its view has not the
    // focus; a screen reader would then hear two focused controls.
    selectionModel()->clearCurrentIndex();
}
