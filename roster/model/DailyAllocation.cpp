/*
 * Keeps one registrar's day in step with the daily roster and turns it into cell text. AddShift
 * files a shift by its kind and, when that pushes out a different shift, has the roster entry for
 * the old one emptied through setShiftAssignment. The text for storage and the text for the screen
 * share one joining routine.
 */
#include "roster/model/ModelState.h"

#include "platform/Conventions.h"

namespace Roster {

void DailyAllocation::setOnLeave(bool onLeave)
{
    mOnLeave = onLeave;
    if (!onLeave)
        LeaveType.clear();
}

QString DailyAllocation::ShiftSQLDate() const
{
    return ShiftDate.isValid() ? Platform::toSQLDate(ShiftDate) : QString();
}

namespace {

// The daily roster must not go on naming a registrar for a shift that has left
// the registrar's day: it would refuse that slot to everyone.
void withdraw(const std::weak_ptr<Registrar>& weakOwner, const QDate& date, const Shift& replaced)
{
    const auto owner = weakOwner.lock();
    const auto roster = CurrentTermDailyRoster();
    // HasDay is asked first because slot() throws for a day the roster does not hold.
    if (!owner || !roster || !date.isValid() || !roster->HasDay(date) || !replaced.hasData())
        return;
    const auto& registrars = mRegistrars();
    // The owner must be the very object in the current term's list; another object with the same
    // id must not change the current roster.
    if (owner->ColumnIndex < 0 || owner->ColumnIndex >= static_cast<std::int64_t>(registrars.size())
        || registrars[static_cast<size_t>(owner->ColumnIndex)] != owner)
        return;
    const auto& indices = CurrentTermShiftIndices();
    const auto it = indices.constFind(replaced.Shift_ID());
    if (it == indices.constEnd())
        return;
    const RosterSlot& slot = roster->slot(date, *it);
    // An entry that names someone else, or nobody, is left alone and nothing is saved.
    if (slot.AllocatedReg && *slot.AllocatedReg == owner->Reg_ID())
        roster->setShiftAssignment(date, replaced, nullptr);
}

} // namespace

void DailyAllocation::AddShift(const std::optional<Shift>& shift, AllocationTypes slot)
{
    if (shift) {
        // The shift's own kind picks the slot; the slot argument counts only when no shift is
        // given.
        std::optional<Shift>& target = shift->Type() == Shift::NonOT ? NonOT : OT;
        // Must run before the assignment below, because withdraw reads the old shift through a
        // reference to this slot. Setting the same shift again withdraws nothing.
        if (target && target->hasData() && target->Shift_ID() != shift->Shift_ID())
            withdraw(mOwner, ShiftDate, *target);
        target = shift;
        return;
    }
    // Emptying a slot leaves the daily roster's entry as it is, and ByShiftType without a shift
    // changes nothing.
    if (slot == AllocationTypes::NonOT)
        NonOT.reset();
    else if (slot == AllocationTypes::OT)
        OT.reset();
}

std::shared_ptr<DailyAllocation> DailyAllocation::CloneShifts() const
{
    // The copy starts without date or owner, so a shift replaced in it withdraws nothing from the
    // roster.
    auto copy = std::make_shared<DailyAllocation>();
    if (mOnLeave && LeaveType.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0) {
        copy->setOnLeave(true);
        copy->LeaveType = QStringLiteral("OFF");
    }
    if (NonOT)
        copy->NonOT = Shift(NonOT->Shift_ID());
    if (OT)
        copy->OT = Shift(OT->Shift_ID());
    return copy;
}

QString DailyAllocation::joinedText(QString (*shown)(const QString&)) const
{
    // A "/" before every piece that follows a non-empty one.
    QString text;
    bool any = false;
    // An empty piece after a non-empty one still gets its slash: "OFF", "", "N" give "OFF//N",
    // while "", "N" give "N".
    auto add = [&](const QString& piece) {
        if (any)
            text += QLatin1Char('/');
        if (!piece.isEmpty())
            text += shown ? shown(piece) : piece;
        any = any || !piece.isEmpty();
    };
    if (mOnLeave)
        add(LeaveType.isEmpty() ? QStringLiteral("Leave") : LeaveType);
    if (NonOT)
        add(NonOT->ShortName());
    if (OT)
        add(OT->ShortName());
    return text;
}

QString DailyAllocation::ToString() const
{
    return joinedText(nullptr);
}

QString DailyAllocation::DisplayText() const
{
    return joinedText(&Platform::isolatedName);
}

} // namespace Roster
