#pragma once

#include "platform/Json.h"
#include "roster/model/Shift.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Roster {

class Registrar;

// One shift slot of one day: the shift and who holds it (nullopt: JSON null).
struct RosterSlot {
    std::int64_t Shift_ID = 0;
    std::optional<std::int64_t> AllocatedReg;
};

// One day of the daily roster; its slots follow CurrentTermShifts().
struct RosterDay {
    QString SQLDate;
    QDate Date; // invalid when the key is not a date
    bool NullArray = false; // the stored value was null, not an array
    std::vector<RosterSlot> Slots;
    std::string KeyJson; // the key as JSON text, made once
};

// A view of one slot; it holds the roster's own day, so it shows later changes.
class ShiftAllocation {
public:
    ShiftAllocation(std::shared_ptr<RosterDay> day, int slot) : mDay(std::move(day)), mSlot(slot) {}
    const RosterSlot& Data() const { return mDay->Slots[static_cast<size_t>(mSlot)]; }
    // Null for nobody (null, 0 or negative).
    std::shared_ptr<Registrar> AllocatedReg() const;
    Roster::Shift Shift() const;

private:
    std::shared_ptr<RosterDay> mDay;
    int mSlot;
};

// A view of one day.
class DailyRosterEntry {
public:
    explicit DailyRosterEntry(std::shared_ptr<RosterDay> day);
    std::vector<ShiftAllocation> ShiftAllocations;
    // InvalidArgumentException when the key is not a date.
    QDate DateTimeValue() const;
    // Null when the day's value is null.
    const std::vector<RosterSlot>* ShiftArray() const;
    QString ShortDate() const;
    QString SQLDate() const { return mDay->SQLDate; }
    const std::shared_ptr<RosterDay>& Day() const { return mDay; }

private:
    std::shared_ptr<RosterDay> mDay;
};

// The term's daily roster: SQL date -> the day's slots, in the order the days
// were added, with O(1) look-up by date.
class DailyRosterDictionary {
public:
    // Every member of a JSON object, in its order; a day already present is
    // replaced in place. IllegalCastException (or KeyNotFoundException) for
    // anything but an object whose days are arrays (or null) of slot objects
    // holding whole numbers (a holder may be null); the message says what is
    // wrong, in lower case, to follow a sentence about the stored roster.
    void LoadDictionary(const Platform::Json& source);
    // A new day with every slot unassigned (term creation).
    void addDay(const QDate& date, const std::vector<std::int64_t>& shiftIDs);
    // Compact JSON, byte for byte what the JSON writer gives for the same object.
    QString ToJSON() const;

    int Count() const { return static_cast<int>(mDays.size()); }
    bool isEmpty() const { return mDays.empty(); }
    bool HasKey(const QString& sqlDate) const { return mByKey.contains(sqlDate); }
    bool HasDay(const QDate& date) const { return indexOf(date) >= 0; }
    // -1 when the date is not a day of the roster.
    int indexOf(const QDate& date) const;
    std::vector<QString> Keys() const;
    const std::shared_ptr<RosterDay>& dayAt(int i) const { return mDays.at(static_cast<size_t>(i)); }
    DailyRosterEntry entry(int i) const { return DailyRosterEntry(dayAt(i)); }
    auto begin() const { return mDays.cbegin(); }
    auto end() const { return mDays.cend(); }

    // Who holds the shift that day; null for nobody. KeyNotFoundException for
    // a date that is not a day of the roster or a shift not of the term.
    std::shared_ptr<Registrar> ShiftAssignment(const QDate& date, const Shift& shift) const;
    // Records the registrar (null: nobody) and saves the daily roster.
    void setShiftAssignment(const QDate& date, const Shift& shift, const Registrar* registrar);
    // The raw slot; the same errors as ShiftAssignment.
    const RosterSlot& slot(const QDate& date, std::int64_t termIndex) const;

private:
    RosterSlot& slotRef(const QDate& date, std::int64_t termIndex) const;
    void put(std::shared_ptr<RosterDay> day);

    std::vector<std::shared_ptr<RosterDay>> mDays;
    QHash<QString, int> mByKey;
    QHash<qint64, int> mByJulianDay;
};

} // namespace Roster
