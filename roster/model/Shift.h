#pragma once

#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "roster/model/Records.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <cstdint>
#include <memory>

namespace Roster {

// One shift. It wraps the shift's record, shared with the all-shifts cache
// or the current term's shift list, and reads it on every access.
class Shift {
public:
    // Bit sets: weekday is bits 4-8, weekend 2-3, public holiday 1; night
    // holds all three and the ordinary-hours weekday adds bit 0.
    enum Types : std::int64_t {
        None = 0,
        PublicHoliday = 2,
        Weekend = 12,
        Weekday = 496,
        NonOT = 497,
        NightShift = 510,
        All = 511,
    };

    // The document's shift of that id, else the first term shift with it,
    // else a shift without data whose every read is a NilObjectException.
    explicit Shift(std::int64_t shiftID);
    explicit Shift(std::shared_ptr<const ShiftRecord> data) : mData(std::move(data)) {}

    bool hasData() const { return mData != nullptr; }
    const std::shared_ptr<const ShiftRecord>& Data() const { return mData; }

    // What the Shifts page offers. A document may hold anything; the block
    // settings read here are held to these, so no stored number sets the work
    // of a hover or a click: a longer block is worked as kMaxDuration days
    // (one shorter than a day still places no block), the blocked days are
    // clamped. The stored record keeps its values.
    static constexpr std::int64_t kMinDuration = 1;
    static constexpr std::int64_t kMaxDuration = 7;
    static constexpr std::int64_t kMaxBlockedDays = 6;

    std::int64_t BlockDaysPost() const { return std::clamp<std::int64_t>(rec().BlockDaysPost, 0, kMaxBlockedDays); }
    std::int64_t BlockDaysPre() const { return std::clamp<std::int64_t>(rec().BlockDaysPre, 0, kMaxBlockedDays); }
    std::int64_t BlockStartDay() const { return rec().BlockStartDay; }
    // Where `day` stands in a block of `length` days of this shift that begins
    // on its block start day: 0 for the first day, -1 when no such block holds it.
    int BlockPosition(std::int64_t length, const QDate& day) const;
    std::int64_t Duration() const { return std::min<std::int64_t>(rec().Duration, kMaxDuration); }
    // One sentence for each stored block setting outside what the Shifts page
    // offers, naming the shift; empty when there is none.
    QStringList OutOfRangeSettings() const;
    QString Name() const { return rec().Name; }
    std::int64_t Participants() const { return rec().Participants; }
    QString ShiftTime() const { return rec().ShiftTime; }
    std::int64_t Shift_ID() const { return rec().Shift_ID; }
    QString ShortName() const { return rec().ShortName; }
    Types Type() const;
    Platform::Color ShiftColor() const;
    // "Group<Rule_ID>" of the first equivalent-shift rule naming it, else "Single<Shift_ID>".
    QString EquivalentShiftGroup() const;

    // Whether an allow-together rule pairs the two shifts, in either order.
    bool AllowTogether(const Shift& other) const;
    // Position in the current term's shifts; KeyNotFoundException when not one of them.
    std::int64_t CurrentTermIndex() const;
    // False for an invalid (absent) date.
    bool IsActiveOnDate(const QDate& date) const;
    // The minimum level sum a rule sets for the pair, 0 when none does.
    std::int64_t MinSumLevel(const Shift& other) const;

private:
    const ShiftRecord& rec() const;
    std::shared_ptr<const ShiftRecord> mData;
};

static_assert(Shift::Types::Weekday == Module_Database::kWeekdayShiftType);

// n itself for the five kinds, None for any other number.
Shift::Types IntegerToShiftType(std::int64_t n);
// Whether every bit of a is set in b.
inline bool IsParticipant(std::int64_t a, std::int64_t b) { return (a & b) == a; }
// PublicHoliday, Weekend or Weekday; NilObjectException for an invalid date.
Shift::Types ShiftDayType(const QDate& date);

} // namespace Roster
