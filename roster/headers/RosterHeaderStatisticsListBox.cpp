/*
 * Counts shifts per registrar and paints the counts over row colours. UpdateHeaderStatistics needs
 * rows already laid out by one of the Initialize methods, since it takes each row's shift from
 * rowShift. It remembers the registrar behind each cell in a row-major table, which painting then
 * reads to grey out non-participants. A new row layout empties that table, so no cell is greyed
 * until the next update.
 */
#include "roster/headers/RosterHeaderStatisticsListBox.h"

#include <QPainter>

#include <cmath>

RosterHeaderStatisticsListBox::RosterHeaderStatisticsListBox(QWidget* parent) : RosterHeaderListBox(parent) {}

void RosterHeaderStatisticsListBox::InitializeHeader()
{
    // Emptied before the base class touches the rows, so that cellRegistrar cannot pair a new row
    // with a registrar of the old layout.
    mCellRegistrars.clear();
    mTaggedColumns = 0;
    RosterHeaderListBox::InitializeHeader();
}

void RosterHeaderStatisticsListBox::InitializeHeaderFields(
    const std::vector<std::shared_ptr<const Roster::ShiftRecord>>& shifts)
{
    mCellRegistrars.clear();
    mTaggedColumns = 0;
    RosterHeaderListBox::InitializeHeaderFields(shifts);
}

void RosterHeaderStatisticsListBox::SetActiveShift(const std::optional<Roster::Shift>& shift)
{
    // -1 stands for no active shift; painting compares ids, not shift objects.
    mActiveShiftId = shift ? shift->Shift_ID() : -1;
    invalidateAll();
}

std::shared_ptr<Roster::Registrar> RosterHeaderStatisticsListBox::cellRegistrar(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= mTaggedColumns || column >= columnCount())
        return nullptr;
    // The stride is the column count of the last update, not the grid's present one: with 10
    // tagged columns, row 2, column 3 is entry 23.
    const size_t i = static_cast<size_t>(row) * static_cast<size_t>(mTaggedColumns) + static_cast<size_t>(column);
    return i < mCellRegistrars.size() ? mCellRegistrars[i] : nullptr;
}

void RosterHeaderStatisticsListBox::UpdateHeaderStatistics()
{
    const int rows = rowCount();
    const int columns = columnCount();
    // A table of the right shape is overwritten cell by cell, so an update ended by a throw leaves
    // later cells with their earlier tags.
    if (mTaggedColumns != columns || mCellRegistrars.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns)) {
        mCellRegistrars.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), nullptr);
        mTaggedColumns = columns;
    }
    // One look-up per column rather than per cell; a missing registrar still
    // fails at the first cell of its column, as the per-cell look-up would.
    std::vector<std::shared_ptr<Roster::Registrar>> registrars(static_cast<size_t>(columns));
    for (int i = 0; i < rows; ++i) {
        const std::optional<Roster::Shift> shift = rowShift(i);
        if (!shift)
            throw NilObjectException(QStringLiteral("Statistics row %1 has no shift").arg(i));
        for (int j = 0; j < columns; ++j) {
            auto& reg = registrars[static_cast<size_t>(j)];
            if (!reg)
                reg = Roster::Reg(QStringLiteral("Index"), j);
            if (!reg)
                throw NilObjectException(QStringLiteral("No registrar for statistics column %1").arg(j));
            // Truncated before the test for zero: 3.7 shows as 3, and 0.5 becomes 0 and leaves the
            // cell empty.
            const auto n = static_cast<long long>(std::trunc(reg->TotalAllocations(*shift)));
            setCellText(i, j, n == 0 ? QString() : QString::number(n));
            mCellRegistrars[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)] = reg;
        }
    }
    invalidateAll();
    emit StatisticsUpdated();
}

void RosterHeaderStatisticsListBox::paintHeaderBackground(QPainter& g, int row, int column, const QRect& cell)
{
    if (row >= 0 && row < rowCount() && column >= 0 && column <= lastColumnIndex()) {
        const QRect whole(0, 0, cell.width(), cell.height());
        if (const std::optional<Roster::Shift> shift = rowShift(row)) {
            const bool active = shift->Shift_ID() == mActiveShiftId;
            g.fillRect(whole, Platform::toQColor(active ? shift->ShiftColor() : kRowColor));
            // The grey goes over the row fill, so it must come second.
            const auto reg = cellRegistrar(row, column);
            if (reg && !reg->IsParticipantIn(*shift))
                g.fillRect(whole, Platform::toQColor(kNonParticipantColor));
        } else {
            g.fillRect(whole, Platform::toQColor(kRowColor));
        }
    }
    // Raised last, so a handler paints over the fills, and also for cells outside the grid, which
    // get no fill.
    emit CellBackgroundPaint(&g, row, column);
}
