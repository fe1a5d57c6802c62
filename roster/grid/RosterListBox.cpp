/*
 * Shows the current term as a grid with one row per roster day and one column per registrar.
 * PopulateDailyRoster builds the rows and places the stored shifts; after that, edits go through
 * AppendShift and AppendLeave, which change the registrar's day and the cell text together.
 * ShiftAllocationAt ties each cell to its day object, and the writers, painting and snapshots all
 * read through it. Actions take snapshots before they change cells, and EditUndoHandler restores
 * them. Stored conflicts lie in a layer of their own beneath the hover and validation marks, so
 * they survive when those are cleared.
 */
#include "roster/grid/RosterListBox.h"

#include "core/Module_Global.h"
#include "platform/Log.h"
#include "platform/widgets/ShownText.h"
#include "roster/grid/GridPainting.h"

#include <QPainter>
#include <QStringList>
#include <QToolTip>

#include <algorithm>

#include <exception>

using Roster::CellMarker;

RosterListBox::RosterListBox(QWidget* parent) : Platform::ListBox(parent)
{
    // With zero rows the layers refuse any marker until PopulateDailyRoster gives them their size.
    mHighlights.resize(0, columnCount());
    mBorders.resize(0, columnCount());
}

// The markers still held go with the grid; their cells need no clearing.
RosterListBox::~RosterListBox() = default;

// ---------------------------------------------------------------- settings

void RosterListBox::setMode(Modes mode)
{
    mMode = mode;
    // A selection begun in the previous mode must not be continued in the new one.
    setCellSelectRowStart(-1);
    setCellSelectColumnStart(-1);
    // Entering validation leaves the row focus and the tooltip markers as they are; the other
    // modes refresh the one and drop the other.
    if (mode == Modes::Validation)
        return;
    SetRowFocus(mHoverCellRow, mHoverCellColumn);
    clearTooltipMarkers();
}

void RosterListBox::setAssignShiftBlocks(bool blocks)
{
    mAssignShiftBlocks = blocks;
    // The same hovered cell is focused again, now that the new setting is stored.
    SetRowFocus(mHoverCellRow, mHoverCellColumn);
}

void RosterListBox::setValidateRules(bool validate)
{
    mValidateRules = validate;
    SetRowFocus(mHoverCellRow, mHoverCellColumn);
}

void RosterListBox::SetActiveShift(std::optional<Roster::Shift> shift)
{
    mActiveShift = std::move(shift);
}

void RosterListBox::RecalculateHighlights()
{
    SetRowFocus(mHoverCellRow, mHoverCellColumn);
    clearTooltipMarkers();
}

// ---------------------------------------------------------------- population

QDate RosterListBox::rowDate(int row) const
{
    // Callers get an invalid date for a row outside the roster, unlike registrarAt, which throws
    // for a bad column.
    if (row < 0 || row >= static_cast<int>(mRowDates.size()))
        return {};
    return mRowDates[static_cast<size_t>(row)];
}

std::shared_ptr<Roster::Registrar> RosterListBox::registrarAt(int column) const
{
    const auto& registrars = Roster::mRegistrars();
    if (column < 0 || column >= static_cast<int>(registrars.size()))
        throw OutOfBoundsException(QStringLiteral("No registrar in column %1 of %2")
                                       .arg(column)
                                       .arg(static_cast<int>(registrars.size())));
    return registrars[static_cast<size_t>(column)];
}

void RosterListBox::InitializeDailyRoster()
{
    // If populating throws, commit is not reached and the hover rules below stay unread.
    Roster::ActionScope scope;
    PopulateDailyRoster();
    scope.commit();
    // Must be emptied before the read: readHoverRules returns at once while this is set and would
    // keep the previous rules.
    mHoverAllowTogether.reset();
    mHoverMinSumLevel.reset();
    readHoverRules();
}

bool RosterListBox::readHoverRules() noexcept
{
    // The filled optional doubles as the "already read" flag.
    if (mHoverAllowTogether)
        return true;
    try {
        QHash<std::int64_t, QSet<std::int64_t>> together;
        for (const Roster::AllowTogetherRule& r : Roster::ShiftRuleDict().AllowTogether) {
            // Stored in both directions, so a look-up works from either shift: a rule for 5 and 9
            // puts 9 under 5 and 5 under 9.
            together[r.Shift1].insert(r.Shift2);
            together[r.Shift2].insert(r.Shift1);
        }
        auto minSum = Roster::MinSumLevelDict();
        // The holidays decide where a shift applies; kept by the model once read.
        Roster::PublicHolidayDict();
        // Assigned only after all the reads have succeeded. A failure leaves mHoverAllowTogether
        // empty, so the next call tries again.
        mHoverMinSumLevel = std::move(minSum);
        mHoverAllowTogether = std::move(together);
        return true;
    } catch (const RuntimeException& e) {
        // A hover never tells: a click on the cell reads the rules itself and
        // says what is wrong.
        qCWarning(lcGrid) << "reading the rules for hover focus:" << e.Message();
    } catch (const std::exception& e) {
        qCWarning(lcGrid) << "reading the rules for hover focus:" << e.what();
    }
    return false;
}

void RosterListBox::PopulateDailyRoster()
{
    // Everything that names a cell of the old grid goes: a smaller term would
    // leave markers, hover, selection and undo steps pointing past its cells.
    // The marks need no clearing, their cells go with the rows.
    mTooltips.clear();
    mFocusRows.clear();
    mHoverCellRow = mHoverCellColumn = -1;
    setCellSelectRowStart(-1);
    setCellSelectColumnStart(-1);
    mRosterSnapshots.clear();
    mRowDates.clear();
    mCellAllocations.clear();
    // Conflicts are sized again only once the rows exist; if no roster is loaded the layer stays
    // at zero cells.
    mConflicts.resize(0, 0);

    const int columns = static_cast<int>(Roster::CurrentTermRegistrars().size());
    setColumnCount(columns);
    removeAllRows();
    // Sized for no rows here, so the early return below leaves no old markers behind.
    mHighlights.resize(0, columns);
    mBorders.resize(0, columns);
    QStringList widths;
    for (int c = 0; c < columns; ++c) {
        setColumnAlignment(c, Qt::AlignCenter);
        widths << QString::number(kColumnWidth);
    }
    setColumnWidths(widths.join(QLatin1Char(',')));

    const auto roster = Roster::CurrentTermDailyRoster();
    // Without a roster the grid keeps its registrar columns but has no rows.
    if (!roster) {
        invalidateAll();
        return;
    }
    std::vector<Roster::DailyRosterEntry> entries;
    entries.reserve(static_cast<size_t>(roster->Count()));
    for (int i = 0; i < roster->Count(); ++i) {
        entries.push_back(roster->entry(i));
        // Row r stands for roster entry r; rowDate and the loops below rely on this shared order.
        mRowDates.push_back(entries.back().DateTimeValue());
    }
    const int rows = static_cast<int>(entries.size());
    // One reset of the rows instead of one insertion per day.
    setRowCount(rows);
    // Null means not yet bound: ShiftAllocationAt fills each entry on first use. The size must
    // match rows times columns before the loop below asks for cells.
    mCellAllocations.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), nullptr);
    mHighlights.resize(rows, columns);
    mBorders.resize(rows, columns);
    mConflicts.resize(rows, columns);

    for (int r = 0; r < rows; ++r) {
        if (columns > 0)
            setRowTag(r, mRowDates[static_cast<size_t>(r)]);
        // Texts go straight into the model, and one invalidateAll at the end repaints the whole
        // grid.
        for (int c = 0; c < columns; ++c)
            model().setText(r, c, ShiftAllocationAt(r, c)->ToString());
        if (!entries[static_cast<size_t>(r)].ShiftArray())
            continue;
        // The stored assignments go back into the registrars' days only: the
        // daily roster already holds them, and opening a term writes nothing.
        for (const Roster::ShiftAllocation& slot : entries[static_cast<size_t>(r)].ShiftAllocations) {
            const auto holder = slot.AllocatedReg();
            // A slot that nobody holds has no cell to show it in.
            if (!holder)
                continue;
            const int column = static_cast<int>(holder->ColumnIndex);
            const Roster::Shift shift = slot.Shift();
            const auto allocation = ShiftAllocationAt(r, column);
            // A reference to the day's own slot for this kind of shift; whatever is not NonOT
            // counts as overtime.
            const std::optional<Roster::Shift>& held = shift.Type() == Roster::Shift::NonOT ? allocation->NonOT : allocation->OT;
            // If a registrar has ordinary shifts 4 and then 7 stored on one day, 4 is shown and 7
            // raises the conflict. The same id stored twice is not a conflict.
            if (held && held->Shift_ID() != shift.Shift_ID()) {
                // Two stored shifts of one kind (a kind changed since the roster
                // was made): the day shows the first, the roster keeps both.
                addConflictMarker(r, column,
                                  QStringLiteral("Allocation conflict") + Platform::kLineEnd
                                      + Platform::isolatedName(held->Name()) + QStringLiteral(" and ")
                                      + Platform::isolatedName(shift.Name())
                                      + QStringLiteral(" take the same slot; clear the day to free both"));
                continue;
            }
            allocation->AddShift(shift, Roster::DailyAllocation::AllocationTypes::ByShiftType);
            model().setText(r, column, allocation->ToString());
        }
    }
    invalidateAll();
}

void RosterListBox::addConflictMarker(int row, int column, const QString& text)
{
    CellMarker m;
    m.Row = row;
    m.Column = column;
    m.Type = CellMarker::MarkerTypes::Fill;
    m.HighlightColor = kValidationErrorColor;
    m.Tooltip = text;
    std::optional<CellMarker> replaced;
    // put refuses a cell outside the grid. A further conflict on the same cell replaces the
    // earlier marker, and its text becomes the tooltip.
    if (!mConflicts.put(m, replaced))
        return;
    // Set directly, because markerShown sets tooltips only for markers of the Tooltip type and
    // this one is a Fill.
    setCellToolTip(row, column, text);
    invalidateCell(row, column);
}

// Called after an action has changed the cells in `changed`. It drops the conflict markers on
// those cells that no longer hide an assignment; it never adds new ones.
void RosterListBox::refreshConflicts(const std::vector<Roster::CellSnapshot>& changed)
{
    if (mConflicts.isEmpty())
        return;
    std::vector<CellMarker> kept;
    // The layer has no removal of a single marker, so all are taken out and the survivors are put
    // back below, in their old order.
    for (const CellMarker& m : mConflicts.takeAll()) {
        const bool touched = std::any_of(changed.begin(), changed.end(), [&](const Roster::CellSnapshot& s) {
            return s.Row == m.Row && s.Column == m.Column;
        });
        if (touched && !hidesAssignment(m.Row, m.Column)) {
            // Cleared only while it is still the conflict's own text, so a tooltip set since then
            // by another marker stays.
            if (cellToolTip(m.Row, m.Column) == m.Tooltip)
                setCellToolTip(m.Row, m.Column, QString());
            invalidateCell(m.Row, m.Column);
            continue;
        }
        kept.push_back(m);
    }
    std::optional<CellMarker> replaced;
    for (const CellMarker& m : kept)
        mConflicts.put(m, replaced);
}

// Tells whether the daily roster gives this registrar a shift that the cell does not show. With 4
// shown and slots for 4 and 7 the answer is true; once the day is cleared and both slots are free
// it is false.
bool RosterListBox::hidesAssignment(int row, int column)
{
    const auto roster = Roster::CurrentTermDailyRoster();
    // An index of -1 covers both a missing roster and a date the roster does not have.
    const int index = roster ? roster->indexOf(rowDate(row)) : -1;
    if (index < 0)
        return false;
    const auto allocation = ShiftAllocationAt(row, column);
    const std::int64_t me = registrarAt(column)->Reg_ID();
    for (const Roster::RosterSlot& slot : roster->dayAt(index)->Slots) {
        if (!slot.AllocatedReg || *slot.AllocatedReg != me)
            continue;
        // A slot counts as shown when its id matches either of the day's two shifts, whichever
        // kind it is.
        const bool shown = (allocation->NonOT && allocation->NonOT->Shift_ID() == slot.Shift_ID)
            || (allocation->OT && allocation->OT->Shift_ID() == slot.Shift_ID);
        if (!shown)
            return true;
    }
    return false;
}

void RosterListBox::ResetRoster()
{
    // One undo step, of the cells the reset changes.
    std::vector<Roster::CellSnapshot> snapshots;
    // runAction is handed the same vector that the lambda fills, so it must outlive the call and
    // hold a snapshot for each cell changed so far.
    const auto failure = runAction(snapshots, [&] {
        for (int r = 0; r < rowCount(); ++r) {
            const QDate date = rowDate(r);
            for (int c = 0; c < columnCount(); ++c) {
                const auto day = ShiftAllocationAt(r, c);
                const bool off = day->OnLeave() && day->LeaveType.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0;
                // Empty cells are skipped to keep them out of the undo step. A conflict alone is
                // reason enough to clear, since the roster then holds an assignment the cell does
                // not show.
                if (!off && !day->NonOT && !day->OT && !mConflicts.contains(r, c))
                    continue;
                // Taken before the clear; afterwards there would be nothing left to copy.
                snapshots.push_back(snapshotOf(r, c));
                registrarAt(c)->ClearAllocations(date);
                model().setText(r, c, day->ToString());
            }
        }
    });
    // Runs on failure too, as some cells may have been rewritten before it.
    invalidateAll();
    if (failure) {
        tellFailure(*failure);
        return;
    }
    // Reads the snapshots, so it has to come before they are moved into the undo list.
    refreshConflicts(snapshots);
    AppendToRosterSnapshots(std::move(snapshots));
    emit ShiftsCleared({});
}

// ---------------------------------------------------------------- cell writers

std::shared_ptr<Roster::DailyAllocation> RosterListBox::ShiftAllocationAt(int row, int column)
{
    if (!isCell(row, column))
        throw OutOfBoundsException(QStringLiteral("Cell (%1, %2) is outside the roster of %3 days and %4 registrars")
                                       .arg(row)
                                       .arg(column)
                                       .arg(rowCount())
                                       .arg(columnCount()));
    // Row-major: with 30 columns, row 2 and column 5 give 65.
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(columnCount()) + static_cast<size_t>(column);
    // While the cache is not yet sized for the rows, the day is fetched from the registrar without
    // being kept.
    if (index >= mCellAllocations.size())
        return registrarAt(column)->Allocation(rowDate(row));
    auto& bound = mCellAllocations[index];
    // Bound once and then reused, so later calls return the same day object until
    // PopulateDailyRoster empties the cache.
    if (!bound)
        bound = registrarAt(column)->Allocation(rowDate(row));
    return bound;
}

void RosterListBox::writeCellText(int row, int column)
{
    setCellText(row, column, ShiftAllocationAt(row, column)->ToString());
}

// Adds the shift to the registrar's day, refreshes the text and then records the assignment in the
// daily roster. An empty shift is still passed to the day, but the daily roster is left alone.
void RosterListBox::AppendShift(int row, int column, const std::optional<Roster::Shift>& shift,
                                Roster::DailyAllocation::AllocationTypes slot)
{
    const auto allocation = ShiftAllocationAt(row, column);
    allocation->AddShift(shift, slot);
    setCellText(row, column, allocation->ToString());
    if (!shift)
        return;
    const auto roster = Roster::CurrentTermDailyRoster();
    if (!roster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    roster->setShiftAssignment(rowDate(row), *shift, registrarAt(column).get());
}

void RosterListBox::AppendLeave(int row, int column, const QString& leaveType)
{
    // Both indexes are checked here, because registrarAt tests only the column and rowDate would
    // quietly give an invalid date for a bad row.
    if (!isCell(row, column))
        throw OutOfBoundsException(QStringLiteral("Cell (%1, %2) is outside the roster").arg(row).arg(column));
    registrarAt(column)->AllocateLeave(rowDate(row), leaveType);
    writeCellText(row, column);
}

// ---------------------------------------------------------------- painting

void RosterListBox::reportPaintFailureOnce(const QString& what)
{
    // The same fault would repeat on every paint of every cell.
    if (mPaintFailureReported)
        return;
    mPaintFailureReported = true;
    qCWarning(lcGrid) << "roster cell painting failed:" << what;
}

bool RosterListBox::Event_CellBackgroundPaint(QPainter& g, int row, int column, const QRect& cell)
{
    const auto failure = Platform::paintFailure([&] {
        if (isCell(row, column)) {
            // A hover or validation fill wins over the conflict fill; once it is cleared, the
            // conflict colour shows again.
            const CellMarker* fill = mHighlights.find(row, column);
            Roster::PaintRosterCell(g, cell.width(), cell.height(), rowDate(row),
                                    fill ? fill : mConflicts.find(row, column), mBorders.find(row, column));
        }
        // Comes after the grid's own painting, so a connected holder draws on top. It is also
        // emitted for cells outside the roster.
        emit CellBackgroundPaint(&g, row, column);
    });
    if (failure)
        reportPaintFailureOnce(*failure);
    return true;
}

bool RosterListBox::Event_CellTextPaint(QPainter& g, int row, int column, const QRect&, int x, int y)
{
    // The cell's text stays the stored names (the CSV export reads it); the
    // screen gets them isolated.
    return Roster::PaintGridCellText(*this, g, row, column, x, y, mCellTextPaintHandler,
                                     [this](int r, int c) { return ShiftAllocationAt(r, c)->DisplayText(); });
}

// ---------------------------------------------------------------- markers

void RosterListBox::markerShown(const CellMarker& m)
{
    if (!isCell(m.Row, m.Column))
        return;
    // Other marker types only need the repaint; their mark is drawn from the layers.
    if (m.Type == CellMarker::MarkerTypes::Tooltip)
        setCellToolTip(m.Row, m.Column, m.Tooltip);
    invalidateCell(m.Row, m.Column);
}

void RosterListBox::markerEnded(const CellMarker& m)
{
    qCDebug(lcGrid).noquote() << QStringLiteral("Roster.CellMarker.Destructor r%1 c%2").arg(m.Row).arg(m.Column);
    // A marker may outlive its cell (the grid shrank): nothing to clear then.
    if (!isCell(m.Row, m.Column))
        return;
    // A stored conflict outlives the hover and validation marks on its cell.
    const CellMarker* conflict = mConflicts.find(m.Row, m.Column);
    // With a conflict on the cell its text comes back as the tooltip; otherwise the tooltip
    // becomes empty.
    const QString kept = conflict ? conflict->Tooltip : QString();
    if (cellToolTip(m.Row, m.Column) != kept)
        setCellToolTip(m.Row, m.Column, kept);
    invalidateCell(m.Row, m.Column);
}

void RosterListBox::putMarker(MarkerHolder holder, int row, int column, CellMarker::MarkerTypes type,
                              Platform::Color color)
{
    CellMarker m;
    m.Row = row;
    m.Column = column;
    m.Type = type;
    m.HighlightColor = color;
    std::optional<CellMarker> replaced;
    if (!layer(holder).put(m, replaced))
        return;
    // The old marker is ended before the new one is shown, so the cell finishes in the new
    // marker's state.
    if (replaced)
        markerEnded(*replaced);
    markerShown(m);
}

// Tooltip markers go into a plain list, not a layer, so a cell may have several; the last one
// added supplies the text on screen.
void RosterListBox::addTooltipMarker(int row, int column, const QString& text)
{
    CellMarker m;
    m.Row = row;
    m.Column = column;
    m.Type = CellMarker::MarkerTypes::Tooltip;
    m.Tooltip = text;
    mTooltips.push_back(m);
    markerShown(m);
}

void RosterListBox::clearMarkers(MarkerHolder holder)
{
    // takeAll has emptied the layer before the first markerEnded runs, so the repaint it asks for
    // no longer finds these markers.
    for (const CellMarker& m : layer(holder).takeAll())
        markerEnded(m);
}

void RosterListBox::clearTooltipMarkers()
{
    // Swapped out first, so the member list is already empty while the markers are being ended.
    std::vector<CellMarker> ended;
    ended.swap(mTooltips);
    for (const CellMarker& m : ended)
        markerEnded(m);
}

// ---------------------------------------------------------------- undo

Roster::CellSnapshot RosterListBox::snapshotOf(int row, int column)
{
    // ShiftAllocationAt returns the live day, which later edits change in place; the clone keeps
    // the earlier shifts.
    return Roster::CellSnapshot(this, row, column, ShiftAllocationAt(row, column)->CloneShifts());
}

void RosterListBox::AppendToRosterSnapshots(std::vector<Roster::CellSnapshot> snapshots)
{
    // An action that changed nothing must not cost the user an undo step.
    if (snapshots.empty())
        return;
    // At the limit the oldest step at the front makes room, while undo takes from the back.
    if (static_cast<int>(mRosterSnapshots.size()) >= kMaxUndoSteps)
        mRosterSnapshots.erase(mRosterSnapshots.begin());
    mRosterSnapshots.push_back({std::move(snapshots)});
}

bool RosterListBox::EditUndoHandler()
{
    if (mRosterSnapshots.empty())
        return true;
    RosterSnapshotEntry step = std::move(mRosterSnapshots.back());
    // Taken off the list before it is tried, and pushed back below if the action fails.
    mRosterSnapshots.pop_back();
    // What the cells hold now, to go back to when the undo cannot be saved.
    std::vector<Roster::CellSnapshot> current;
    current.reserve(step.CellSnapshotArray.size());
    // Cells the grid no longer has are left out; Restore skips them as well.
    for (const Roster::CellSnapshot& snapshot : step.CellSnapshotArray)
        if (isCell(snapshot.Row, snapshot.Column))
            current.push_back(snapshotOf(snapshot.Row, snapshot.Column));
    std::vector<std::int64_t> ids;
    const auto failure = runAction(current, [&] {
        // Newest first: a later snapshot of the same day may hold a shift that
        // an earlier cell of the day gave up in this step; restoring it last
        // would clear the daily roster's entry the earlier cell puts back.
        for (auto it = step.CellSnapshotArray.rbegin(); it != step.CellSnapshotArray.rend(); ++it)
            Module_Global::AppendArray(ids, it->Restore());
    });
    if (failure) {
        // Not undone: the step stays the newest.
        mRosterSnapshots.push_back(std::move(step));
        tellFailure(*failure);
        return true;
    }
    // Restoring may have freed an assignment that a conflict marker was pointing to, so the cells
    // of this step are checked again.
    refreshConflicts(step.CellSnapshotArray);
    emit ShiftsAssigned(ids);
    return true;
}

// ---------------------------------------------------------------- tooltip

void RosterListBox::showRefusalTooltip(const QPoint& globalPos, const QString& text)
{
    // QToolTip expects global coordinates, so the position is passed on unmapped; the viewport is
    // named as the widget the tip belongs to.
    QToolTip::showText(globalPos, Platform::toolTipText(text), viewport());
}
