/*
 * Keeps one registrar's calendar for a term: a hash from Julian day to a daily entry with a leave
 * mark, at most one NonOT shift and at most one OT shift. Building a registrar fills in the leave,
 * from the Leave table and from the participant record. Assigning and clearing shifts change both
 * this calendar and the term's daily roster, and days off are also written to the participant
 * record and saved. The acceptance test compares a wanted shift with both calendar and roster
 * before anything is assigned.
 */
#include "roster/model/ModelState.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"

namespace Roster {

namespace {

bool isOff(const QString& kind)
{
    return kind.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::shared_ptr<Registrar> Registrar::make(std::shared_ptr<ParticipantRecord> data, std::int64_t column)
{
    // Reads the Terms table on each call, and throws KeyNotFoundException when the held term has
    // no row. A caller making many registrars can read the row once and use the other overload.
    return make(std::move(data), column, TermDict().Value(HeldTermID()));
}

std::shared_ptr<Registrar> Registrar::make(std::shared_ptr<ParticipantRecord> data, std::int64_t column,
                                           const TermRow& term)
{
    // The object must belong to a shared_ptr before any leave is marked, because the daily entries
    // take their owner from weak_from_this(), which would be empty inside the constructor.
    auto registrar = std::make_shared<Registrar>(Token{}, std::move(data), column);
    registrar->LoadLeave(term);
    // Made before any leave is marked: a Leave row of kind "OFF" writes into it.
    registrar->mData->ensureTermLeave();
    // Both ends count: a period from the 3rd to the 5th marks three days. A date that cannot be
    // parsed throws, and no registrar is returned.
    const std::vector<LeaveRecord> leave = registrar->mData->Leave();
    for (const LeaveRecord& l : leave) {
        const QDate end = parseSQLDate(l.EndSQLDate);
        for (QDate day = parseSQLDate(l.StartSQLDate); day <= end; day = day.addDays(1))
            registrar->AllocateLeave(day, l.Type);
    }
    // Read after the loop above, so it includes days that Leave rows of kind OFF have just added.
    // Those are already on leave, and AllocateLeave returns early for them.
    const ParticipantRecord::TermLeaveList termLeave = registrar->mData->TermLeave();
    for (const auto& [date, text] : termLeave)
        registrar->AllocateLeave(parseSQLDate(date), text);
    return registrar;
}

Registrar::Registrar(Token, std::shared_ptr<ParticipantRecord> data, std::int64_t column)
    : ColumnIndex(column)
    , mData(std::move(data))
{
    if (!mData)
        throw NilObjectException(QStringLiteral("No participant record"));
}

void Registrar::LoadLeave(const TermRow& term)
{
    const QString start = term.StartDate;
    const QString end = term.EndDate;
    const QString sql = QStringLiteral("SELECT Type, StartSQLDate, EndSQLDate FROM Leave ")
        + QStringLiteral("WHERE Reg_fID = ? AND ") + QStringLiteral("((StartSQLDate <= ? AND EndSQLDate >= ?) OR ")
        + QStringLiteral("(StartSQLDate >= ? AND StartSQLDate <= ?)) ") + QStringLiteral("ORDER By Leave_ID");
    // The values follow the question marks in order. The first pair of conditions finds leave
    // already running when the term starts, the second leave that begins within the term.
    const RowSet rows = Module_Database::db().SelectSQL(sql, {static_cast<long long>(Reg_ID()), start, start, start, end});
    std::vector<LeaveRecord> leave;
    for (const RowSet::Row& row : rows) {
        const QString from = row.text(QStringLiteral("StartSQLDate"));
        const QString to = row.text(QStringLiteral("EndSQLDate"));
        // Clips the period to the term by comparing text, which relies on SQL dates sorting as
        // text in date order. In a term from the 5th to the 30th, leave from the 1st to the 9th is
        // kept as the 5th to the 9th.
        leave.push_back({from < start ? start : from, to > end ? end : to, row.text(QStringLiteral("Type"))});
    }
    mData->setLeave(std::move(leave));
}

void Registrar::AllocateLeave(const QDate& day, const QString& kind)
{
    const qint64 key = day.toJulianDay();
    auto it = mAllocations.find(key);
    // A day can be present with a null entry, since setAllocation stores whatever it is given; it
    // gets a new entry just like a missing day.
    std::shared_ptr<DailyAllocation> entry = it != mAllocations.end() ? *it : nullptr;
    if (!entry) {
        entry = std::make_shared<DailyAllocation>(day);
        entry->mOwner = weak_from_this();
    }
    // OFF never replaces leave that is already there, so the earlier type stays and nothing is
    // saved. Any other kind overwrites the type.
    if (isOff(kind) && entry->OnLeave())
        return;
    entry->setOnLeave(true);
    entry->LeaveType = kind;
    mAllocations.insert(key, entry);
    // Only OFF days belong to the participant's term leave. Other kinds are marked in the calendar
    // alone, as LoadLeave reads them again from the Leave table.
    if (isOff(kind)) {
        mData->setTermLeaveDay(Platform::toSQLDate(day), kind);
        SaveRegistrarTermLeaveChanges();
    }
}

// Asking about a day not seen before adds an empty entry for it, which is why this method is not
// const.
bool Registrar::OnLeave(const QDate& day)
{
    return Allocation(day)->OnLeave();
}

// Looks only at the periods from the Leave table, so a day marked OFF just in the term leave gives
// empty text. When periods overlap, the one with the lowest Leave_ID wins, as LoadLeave sorts by
// it.
QString Registrar::LeaveType(const QString& sqlDate) const
{
    for (const LeaveRecord& l : mData->Leave()) {
        if (l.StartSQLDate <= sqlDate && sqlDate <= l.EndSQLDate)
            return l.Type;
    }
    return {};
}

QString Registrar::FullName() const
{
    return LastName() + QStringLiteral(", ") + FirstName();
}

bool Registrar::IsParticipantIn(const Shift& shift) const
{
    const std::int64_t level = Level();
    // Each level from 1 to 5 has its own bit: level 3 gives 1 << 2, which is 4. Any other level
    // gives 0, so no bit is set for it.
    const std::int64_t bit = level >= 1 && level <= 5 ? (std::int64_t{1} << (level - 1)) : 0;
    return IsParticipant(bit, shift.Participants());
}

std::shared_ptr<DailyAllocation> Registrar::Allocation(const QDate& day)
{
    const qint64 key = day.toJulianDay();
    auto it = mAllocations.find(key);
    if (it != mAllocations.end())
        return *it;
    auto entry = std::make_shared<DailyAllocation>(day);
    entry->mOwner = weak_from_this();
    mAllocations.insert(key, entry);
    return entry;
}

void Registrar::setAllocation(const QDate& day, std::shared_ptr<DailyAllocation> allocation)
{
    // An entry whose owner is still alive keeps that owner, even when it is stored in another
    // registrar's calendar.
    if (allocation && allocation->mOwner.expired())
        allocation->mOwner = weak_from_this();
    mAllocations.insert(day.toJulianDay(), std::move(allocation));
}

// Makes none of the checks of CanAcceptShift; callers who want them must ask first. On a date when
// the shift is not active it returns without a change or a message.
void Registrar::AllocateShift(const QDate& day, const Shift& shift)
{
    if (!shift.IsActiveOnDate(day))
        return;
    Allocation(day)->AddShift(shift, DailyAllocation::AllocationTypes::ByShiftType);
    const auto roster = CurrentTermDailyRoster();
    if (!roster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    roster->setShiftAssignment(day, shift, this);
}

std::vector<std::int64_t> Registrar::ClearAllocations(const QDate& day)
{
    std::vector<std::int64_t> removed;
    const auto entry = Allocation(day);
    // Only an OFF day is lifted by clearing. Leave of another type stays, while the shifts of that
    // day are still removed below.
    if (entry->OnLeave() && isOff(entry->LeaveType)) {
        entry->setOnLeave(false);
        mData->removeTermLeaveDay(Platform::toSQLDate(day));
        SaveRegistrarTermLeaveChanges();
    }
    for (std::optional<Shift>* slot : {&entry->NonOT, &entry->OT}) {
        if (!*slot)
            continue;
        const Shift shift = **slot;
        removed.push_back(shift.Shift_ID());
        const auto roster = CurrentTermDailyRoster();
        if (!roster)
            throw NilObjectException(QStringLiteral("No daily roster is loaded"));
        // The roster is changed before the calendar slot is emptied, so if this throws, the day
        // still shows the shift.
        roster->setShiftAssignment(day, shift, nullptr);
        slot->reset();
    }
    // Must come after the loop: the slots freed there no longer name this registrar, so their
    // shifts are not put in the list twice.
    freeHiddenSlots(day, removed);
    return removed;
}

void Registrar::freeHiddenSlots(const QDate& day, std::vector<std::int64_t>& removed)
{
    // Two stored shifts of one kind on one day (a shift's kind changed after
    // the roster was made) leave the day showing only one; clearing the day
    // frees every slot that still names this registrar, or the other could
    // never be taken again.
    const auto roster = CurrentTermDailyRoster();
    const auto& registrars = mRegistrars();
    // Goes on only when this very object stands at its own column in the registrar list. Another
    // object made for the same person frees nothing here.
    if (!roster || ColumnIndex < 0 || ColumnIndex >= static_cast<std::int64_t>(registrars.size())
        || registrars[static_cast<size_t>(ColumnIndex)].get() != this)
        return;
    const int index = roster->indexOf(day);
    if (index < 0)
        return;
    const std::int64_t me = Reg_ID();
    const RosterDay& stored = *roster->dayAt(index);
    const auto& shifts = CurrentTermShifts();
    // Slot i belongs to shift i of the term, so the walk ends with the shorter of the two lists.
    for (size_t i = 0; i < stored.Slots.size() && i < shifts.size(); ++i) {
        const RosterSlot& slot = stored.Slots[i];
        if (!slot.AllocatedReg || *slot.AllocatedReg != me)
            continue;
        removed.push_back(slot.Shift_ID);
        roster->setShiftAssignment(day, Shift(shifts[i]), nullptr);
    }
}

// Counts days in this calendar, not slots in the roster. A day shows one shift of each kind, so a
// second stored shift of the same kind is not counted.
double Registrar::TotalAllocations(const Shift& shift) const
{
    const std::int64_t id = shift.Shift_ID();
    const bool nonOT = shift.Type() == Shift::NonOT;
    double count = 0;
    for (const auto& entry : mAllocations) {
        const std::optional<Shift>& slot = nonOT ? entry->NonOT : entry->OT;
        if (slot && slot->Shift_ID() == id)
            count += 1;
    }
    return count;
}

bool Registrar::CanAcceptShift(const QDate& day, const Shift& shift, bool asBlock, bool checkRules)
{
    QString ignored;
    return CanAcceptShift(day, shift, asBlock, checkRules, ignored);
}

// Returns at the first obstacle. Two refusals leave the message as it was: a day with no position
// in the block, and a day on which this registrar already has a shift of that kind. A caller must
// not expect a text with every false.
bool Registrar::CanAcceptShift(const QDate& day, const Shift& shift, bool asBlock, bool checkRules, QString& message)
{
    const QString& eol = Platform::kLineEnd;
    // The refusals quote names from the document: each is isolated, so none
    // can turn the tooltip's own words around.
    const auto shown = [](const QString& name) { return Platform::isolatedName(name); };

    if (!shift.IsActiveOnDate(day)) {
        message = shown(shift.Name()) + QStringLiteral(" is not applicable on this date");
        return false;
    }
    if (checkRules && !IsParticipantIn(shift)) {
        message = QStringLiteral("Year ") + QString::number(Level()) + QStringLiteral(" Registrars do not participate in ")
            + shown(shift.Name()) + QStringLiteral(" shifts");
        return false;
    }

    const std::int64_t n = asBlock ? shift.Duration() : 1;
    QDate blockStart = day;
    if (n != 1) {
        const int position = shift.BlockPosition(n, day);
        if (position < 0)
            return false;
        // Moves back to the first day of the block, so any day of it can be chosen. With a
        // duration of 3 and position 1, the days examined are the one before, the chosen one and
        // the one after.
        blockStart = day.addDays(-position);
    }

    std::shared_ptr<const MinSumLevelMap> seniority;
    if (checkRules) {
        auto map = MinSumLevelDict();
        // Left null when no minimum concerns this shift, which skips the partner check for every
        // day.
        if (map->HasShift(shift.Shift_ID()))
            seniority = std::move(map);
    }

    const auto roster = CurrentTermDailyRoster();
    if (!roster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    const bool nonOT = shift.Type() == Shift::NonOT;
    const auto& termIndices = CurrentTermShiftIndices();

    for (std::int64_t k = 0; k < n; ++k) {
        const QDate d = blockStart.addDays(k);
        // Inside the term means a day of its roster: the term's dates may have
        // moved since the roster was made. The chosen day is always examined.
        if (d != day && !roster->HasDay(d))
            continue;
        const QString label = Platform::displayDate(d);

        // Any holder blocks the shift, this registrar included. The chosen day gets here even when
        // it is not in the roster, and the look-up then throws KeyNotFoundException.
        if (const auto holder = roster->ShiftAssignment(d, shift)) {
            message = label + QStringLiteral(" ") + shown(shift.Name()) + eol + QStringLiteral("Already assigned to ")
                + shown(holder->LastName());
            return false;
        }
        if (OnLeave(d)) {
            message = shown(LastName()) + QStringLiteral(" is on leave");
            return false;
        }
        const auto allocation = Allocation(d);
        // The slot of the same kind must be empty, as a day holds one of each. A shift in the
        // other slot is accepted only if the two are allowed together.
        const std::optional<Shift>& own = nonOT ? allocation->NonOT : allocation->OT;
        const std::optional<Shift>& other = nonOT ? allocation->OT : allocation->NonOT;
        if (own)
            return false;
        if (other && !shift.AllowTogether(*other)) {
            message = label + QStringLiteral(" Allocation conflict") + eol + shown(shift.Name())
                + QStringLiteral(" and ") + shown(other->Name()) + QStringLiteral(" not allowed together");
            return false;
        }
        if (seniority) {
            for (std::int64_t partner : seniority->Partners(shift.Shift_ID())) {
                const std::int64_t minimum = seniority->PairMinimum(shift.Shift_ID(), partner);
                // A partner made after the term has no slot in it: nobody holds it.
                const auto slotIndex = termIndices.constFind(partner);
                if (slotIndex == termIndices.constEnd())
                    continue;
                const RosterSlot& slot = roster->slot(d, *slotIndex);
                // An unassigned slot is looked up as 0. Without a holder there is no second level
                // to add, so the minimum is not applied.
                const auto holder = Reg(QStringLiteral("id"), slot.AllocatedReg ? *slot.AllocatedReg : 0);
                // A sum equal to the minimum passes: for a minimum of 5, levels 2 and 2 are
                // refused, 2 and 3 accepted.
                if (holder && Level() + holder->Level() < minimum) {
                    message = label + QStringLiteral(" Minimum seniority conflict") + eol + shown(shift.Name())
                        + QStringLiteral(" and ") + shown(Shift(partner).Name()) + QStringLiteral(", minimum is ")
                        + QString::number(minimum);
                    return false;
                }
            }
        }
    }

    // Participation, seniority and the rest days below depend on checkRules. The active date, the
    // block position, the holder, leave and the day's own shifts are tested in either case.
    if (!checkRules)
        return true;

    const std::int64_t post = shift.BlockDaysPost();
    if (asBlock && post > 0) {
        // Offsets count from the start of the block: with a duration of 2 and two days after it,
        // days 2 and 3 are examined. Only shifts count against them, not leave.
        for (std::int64_t j = n; j < n + post; ++j) {
            const auto rest = Allocation(blockStart.addDays(j));
            if (rest->NonOT || rest->OT) {
                message = shown(shift.Name()) + QStringLiteral(" cannot have shifts for ") + QString::number(post)
                    + QStringLiteral(" days after block");
                return false;
            }
        }
    }
    return true;
}

} // namespace Roster
