/*
 * Answers questions about one shift: where a day falls in its block, which dates it runs on, its
 * colour, and what the shift rules say of it beside another shift. A Shift is a handle on a shared
 * record, read through rec(), which throws when there is none. The rule questions fetch the rules
 * through ShiftRuleDict() on each call and match them by Shift_ID. The date question weighs the
 * shift's type against the kind of day ShiftDayType() reports.
 */
#include "roster/model/ModelState.h"

namespace Roster {

// The dictionary's record wins over the term's copy even where the two differ, so a held term
// works with the settings the dictionary has.
Shift::Shift(std::int64_t shiftID)
{
    const auto all = ShiftDict(Shift::All);
    if (const auto* record = all->find(shiftID))
        mData = *record;
    else
        // A shift deleted since the term was made answers from the term's copy.
        mData = CurrentTermShiftRecord(shiftID);
}

const ShiftRecord& Shift::rec() const
{
    if (!mData)
        throw NilObjectException(QStringLiteral("The shift has no data"));
    return *mData;
}

// Walks the block from its start day and returns the first step whose weekday matches. Weekdays
// run from 1 to 7, a remainder of 0 standing for 7: start 6, length 3 and a day of weekday 1 give
// 6, 7, 1, so the answer is 2.
int Shift::BlockPosition(std::int64_t length, const QDate& day) const
{
    if (length < 1 || !day.isValid())
        return -1;
    // A block of one day holds whatever day is asked about, so the start day is not consulted.
    if (length == 1)
        return 0;
    const int weekday = Platform::weekdayNumber(day);
    // Reduced first: a stored start day near the integer's end must not overflow.
    const std::int64_t start = BlockStartDay() % 7;
    for (std::int64_t k = 0; k < length; ++k) {
        std::int64_t w = (start + k) % 7;
        if (w == 0)
            w = 7;
        if (w == weekday)
            return static_cast<int>(k);
    }
    return -1;
}

QStringList Shift::OutOfRangeSettings() const
{
    // Reads the raw record, since Duration() and the blocked-days accessors already apply the
    // limits and would hide what has to be told.
    const ShiftRecord& r = rec();
    const QString name = Platform::isolatedName(r.Name);
    QStringList told;
    auto tell = [&](std::int64_t stored, std::int64_t low, std::int64_t high, const QString& what, bool placesNone) {
        if (stored >= low && stored <= high)
            return;
        // Only a too short duration has no working value: 0 places no block, while a duration of 9
        // is worked as 7 and -2 blocked days as 0.
        const QString outcome = placesNone && stored < low
            ? QStringLiteral("no block of it can be placed")
            : QStringLiteral("the roster works with %1").arg(std::clamp(stored, low, high));
        told << QStringLiteral("The shift %1 holds %2 %3, where the Shifts page offers %4 to %5; %6 until the shift "
                               "is corrected there.")
                    .arg(name)
                    .arg(stored)
                    .arg(what)
                    .arg(low)
                    .arg(high)
                    .arg(outcome);
    };
    tell(r.Duration, kMinDuration, kMaxDuration, QStringLiteral("days as its block length"), true);
    tell(r.BlockDaysPre, 0, kMaxBlockedDays, QStringLiteral("days blocked before a block"), false);
    tell(r.BlockDaysPost, 0, kMaxBlockedDays, QStringLiteral("days blocked after a block"), false);
    return told;
}

Shift::Types Shift::Type() const
{
    return IntegerToShiftType(rec().Type);
}

Platform::Color Shift::ShiftColor() const
{
    constexpr int kTranslucent = 180;
    switch (Type()) {
    case Weekday:
        return Platform::rgb(191, 239, 69, kTranslucent);
    case Weekend:
        return Platform::rgb(255, 216, 177, kTranslucent);
    case PublicHoliday:
        return Platform::rgb(255, 225, 25, kTranslucent);
    case NightShift:
        return Platform::rgb(240, 50, 230, kTranslucent);
    case NonOT:
        return Platform::rgb(145, 231, 219, kTranslucent);
    default:
        return Platform::rgb(0, 0, 0, kTranslucent);
    }
}

// Shifts whose first rule is the same get equal texts: rule 4 naming shifts 10 and 11 gives both
// "Group4", while an unnamed shift 12 gives "Single12".
QString Shift::EquivalentShiftGroup() const
{
    const std::int64_t id = Shift_ID();
    for (const EquivalentShiftsRule& r : ShiftRuleDict().EquivalentShifts) {
        if (r.Shift1 == id || r.Shift2 == id || r.Shift3 == id)
            return QStringLiteral("Group") + QString::number(r.Rule_ID);
    }
    return QStringLiteral("Single") + QString::number(id);
}

bool Shift::AllowTogether(const Shift& other) const
{
    const std::int64_t mine = Shift_ID();
    const std::int64_t theirs = other.Shift_ID();
    for (const AllowTogetherRule& r : ShiftRuleDict().AllowTogether) {
        if ((r.Shift1 == theirs && r.Shift2 == mine) || (r.Shift2 == theirs && r.Shift1 == mine))
            return true;
    }
    return false;
}

// When several rules name the pair, the lowest Rule_ID answers, because ShiftRuleDict() lists them
// in that order.
std::int64_t Shift::MinSumLevel(const Shift& other) const
{
    const std::int64_t mine = Shift_ID();
    const std::int64_t theirs = other.Shift_ID();
    for (const MinSumLevelRule& r : ShiftRuleDict().MinSumLevel) {
        if ((r.Shift1 == theirs && r.Shift2 == mine) || (r.Shift2 == theirs && r.Shift1 == mine))
            return r.MinSumLevel;
    }
    return 0;
}

std::int64_t Shift::CurrentTermIndex() const
{
    const std::int64_t id = Shift_ID();
    const auto& indices = CurrentTermShiftIndices();
    const auto it = indices.constFind(id);
    if (it == indices.constEnd())
        throw KeyNotFoundException(QStringLiteral("Shift ") + QString::number(id) + QStringLiteral(" is not a shift of the term"));
    return *it;
}

bool Shift::IsActiveOnDate(const QDate& date) const
{
    if (!date.isValid())
        return false;
    const Types type = Type();
    if (type == NightShift)
        return true;
    if (type == PublicHoliday)
        return isPublicHoliday(date);
    // NonOT carries bit 0, which no day type has, so the mask below would give 497 & 496 = 496 and
    // not match.
    if (type == NonOT)
        return ShiftDayType(date) == Weekday;
    // Each bit of the shift must be in the day's: 12 & 2 = 0 keeps a weekend shift off a public
    // holiday that falls on a Saturday.
    return (type & ShiftDayType(date)) == type;
}

Shift::Types IntegerToShiftType(std::int64_t n)
{
    switch (n) {
    case Shift::PublicHoliday:
    case Shift::Weekend:
    case Shift::Weekday:
    case Shift::NonOT:
    case Shift::NightShift:
        return static_cast<Shift::Types>(n);
    // Combined sets such as 511 end here too, as only the five exact values are kinds.
    default:
        return Shift::None;
    }
}

Shift::Types ShiftDayType(const QDate& date)
{
    if (!date.isValid())
        throw NilObjectException(QStringLiteral("No date"));
    if (isPublicHoliday(date))
        return Shift::PublicHoliday;
    const int weekday = Platform::weekdayNumber(date);
    if (weekday == 1 || weekday == 7)
        return Shift::Weekend;
    return Shift::Weekday;
}

} // namespace Roster
