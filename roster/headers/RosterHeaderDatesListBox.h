#pragma once

#include "roster/headers/RosterHeaderListBox.h"

#include <QDate>

#include <optional>

// The dates column left of the roster grid: one row per day of the current
// term's daily roster, in the grid's row order. Weekends and public holidays
// are tinted as in the roster grid (a holiday's name is its tooltip), and a
// green tick or a red cross at the left says whether the active shift has
// been given to someone that day (nothing where the shift does not occur).
class RosterHeaderDatesListBox : public RosterHeaderListBox {
    Q_OBJECT
public:
    static constexpr int kMarkX = 2;

    explicit RosterHeaderDatesListBox(QWidget* parent = nullptr);

    // Rebuilds every row from Roster::CurrentTermDailyRoster(): the date as
    // Platform::displayDate, the day as the row tag. NilObjectException when
    // no daily roster is loaded (the rows are gone by then); a key that is
    // not a date ends the fill with InvalidArgumentException, the rows before
    // it kept.
    virtual void InitializeDates();
    // The shift whose marks are drawn (nullopt: none); repaints every row.
    virtual void SetActiveShift(std::optional<Roster::Shift> shift);
    const std::optional<Roster::Shift>& ActiveShift() const { return mActiveShift; }

    // The day of a row; invalid outside the rows.
    QDate rowDate(int row) const;

    // What a row's mark is, worked out as painting does.
    enum class Mark { None, Tick, Cross };
    Mark markFor(int row) const;

protected:
    void Event_Open() override;
    // Raises CellBackgroundPaint first, then fills the day colour and draws the mark.
    void paintHeaderBackground(QPainter& g, int row, int column, const QRect& cell) override;
    // A screen reader hears what the tint shows: the holiday's name, "Weekend".
    std::optional<QString> Event_CellAccessibleText(int row, int column, int role) const override;

private:
    void setUpColumn();
    void PopulateDates();

    std::optional<Roster::Shift> mActiveShift;
};
