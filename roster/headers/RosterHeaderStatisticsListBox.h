#pragma once

#include "roster/headers/RosterHeaderListBox.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The shift statistics: one row per term shift, one column per registrar,
// each cell the number of days that registrar holds that shift (empty for
// none). The active shift's row is filled in its colour; a cell whose
// registrar may not work the row's shift is tinted grey. The shift-name
// grid beside it is one of these too, with a single column of names.
class RosterHeaderStatisticsListBox : public RosterHeaderListBox {
    Q_OBJECT
public:
    static constexpr Platform::Color kRowColor = 0x00FFFFFF;
    static constexpr Platform::Color kNonParticipantColor = 0xAAAAAAAA;

    explicit RosterHeaderStatisticsListBox(QWidget* parent = nullptr);

    // The row layouts drop the counts and registrars of the old term.
    void InitializeHeader() override;
    void InitializeHeaderFields(const std::vector<std::shared_ptr<const Roster::ShiftRecord>>& shifts) override;

    // Highlights the row of that Shift_ID (nullopt: none) and repaints.
    virtual void SetActiveShift(const std::optional<Roster::Shift>& shift);
    std::int64_t ActiveShiftId() const { return mActiveShiftId; }

    // Recounts every cell from the registrars' allocations (column j is
    // Roster::Reg("index", j)) and tags it with its registrar, then raises
    // StatisticsUpdated. A column beyond the term's registrars ends it with
    // OutOfBoundsException, the cells before it written.
    virtual void UpdateHeaderStatistics();
    // The registrar the last update tagged the cell with; null otherwise.
    std::shared_ptr<Roster::Registrar> cellRegistrar(int row, int column) const;

signals:
    void StatisticsUpdated();

protected:
    // Fills the row colour, greys a non-participant, then raises CellBackgroundPaint.
    void paintHeaderBackground(QPainter& g, int row, int column, const QRect& cell) override;

private:
    std::int64_t mActiveShiftId = -1;
    // Row-major, one per cell; empty until the first update after a layout.
    std::vector<std::shared_ptr<Roster::Registrar>> mCellRegistrars;
    int mTaggedColumns = 0;
};
