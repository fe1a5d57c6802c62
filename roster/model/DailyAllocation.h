#pragma once

#include "roster/model/Shift.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace Roster {

class Registrar;

// One registrar's day: leave, the ordinary-hours slot (kind 497) and the
// overtime slot (every other kind). One object is shared by the registrar's
// store, the grid cell that shows it and every reader; CloneShifts copies.
class DailyAllocation {
public:
    enum class AllocationTypes : std::int64_t { NonOT = 0, OT = 1, ByShiftType = 2 };

    DailyAllocation() = default;
    explicit DailyAllocation(const QDate& date) : ShiftDate(date) {}

    QString LeaveType;
    std::optional<Shift> NonOT;
    std::optional<Shift> OT;
    // Invalid in a copy.
    QDate ShiftDate;

    bool OnLeave() const { return mOnLeave; }
    // False also empties LeaveType.
    void setOnLeave(bool onLeave);
    QString ShiftSQLDate() const;

    // A given shift goes into the slot of its kind; with no shift, NonOT or OT
    // empties that slot. When a given shift replaces another shift of this
    // registrar's day, the replaced shift's daily-roster entry naming the
    // registrar is withdrawn.
    void AddShift(const std::optional<Shift>& shift, AllocationTypes slot);
    // Keeps "OFF" leave and no other; the shifts are new objects of the same ids.
    std::shared_ptr<DailyAllocation> CloneShifts() const;
    // The cell text: leave, then the short names, joined by "/".
    QString ToString() const;
    // The same for the screen, each part isolated so that a direction mark
    // in one name cannot reorder the others. Never stored or exported.
    QString DisplayText() const;

private:
    // The pieces joined as ToString joins them, each passed through `shown`.
    QString joinedText(QString (*shown)(const QString&)) const;
    friend class Registrar;
    bool mOnLeave = false;
    std::weak_ptr<Registrar> mOwner;
};

} // namespace Roster
