/*
 * Counts, for one shift, the roster days on which it is active and those on which it is assigned,
 * and draws the two numbers. Initialize binds the shift and UpdateStats does the counting;
 * painting reads only the stored result, so a changed roster shows after another UpdateStats.
 */
#include "roster/panel/ShiftStatsCanvas.h"

#include "roster/model/Roster.h"

#include <QPainter>

namespace Roster {

ShiftStatsCanvas::ShiftStatsCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void ShiftStatsCanvas::Initialize(std::int64_t shiftID)
{
    mSourceShift.emplace(shiftID);
    UpdateStats();
}

void ShiftStatsCanvas::UpdateStats()
{
    if (!mSourceShift)
        return;
    const auto roster = CurrentTermDailyRoster();
    std::int64_t days = 0;
    std::int64_t assigned = 0;
    if (roster) {
        for (int i = 0; i < roster->Count(); ++i) {
            const DailyRosterEntry entry = roster->entry(i);
            const QDate date = entry.DateTimeValue();
            // Inactive days are left out before the assignment is looked at, so the first number
            // cannot exceed the second.
            if (!mSourceShift->IsActiveOnDate(date))
                continue;
            ++days;
            if (roster->ShiftAssignment(date, *mSourceShift))
                ++assigned;
        }
    }
    // Stored before setAllocatedShifts, which builds the accessible name from both counts.
    mTotalShifts = days;
    setAllocatedShifts(assigned);
    update();
}

void ShiftStatsCanvas::setAllocatedShifts(std::int64_t n)
{
    mAllocatedShifts = n;
    // Read out as it is drawn.
    setAccessibleName(text());
    update();
}

QString ShiftStatsCanvas::text() const
{
    return QString::number(mAllocatedShifts) + QLatin1Char('/') + QString::number(mTotalShifts);
}

Platform::Color ShiftStatsCanvas::textColor() const
{
    // Equal counts include 0/0, so a shift with no active day is also drawn in the complete
    // colour.
    return mAllocatedShifts == mTotalShifts ? kCompleteColor : kIncompleteColor;
}

void ShiftStatsCanvas::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.setPen(Platform::toQColor(textColor()));
    g.drawText(QRect(0, 2, width(), height() - 2), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text());
}

} // namespace Roster
