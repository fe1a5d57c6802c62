/*
 * Holds the daily roster in memory, reads it from JSON and writes it back. Days lie in mDays in
 * the order they were first put; one index finds them by key text, the other by Julian day, and
 * put keeps all three in step. Within a day a slot is found by position, which must equal the
 * shift's index in the current term. Reads and writes by date meet in slotRef, and a changed
 * assignment is saved at once.
 */
#include "roster/model/ModelState.h"

#include "platform/Conventions.h"

#include <charconv>
#include <cstdint>

namespace Roster {

using Platform::Json;

// ---- views ----

std::shared_ptr<Registrar> ShiftAllocation::AllocatedReg() const
{
    // An empty slot is looked up as id 0.
    const auto& reg = Data().AllocatedReg;
    return Reg(QStringLiteral("id"), reg ? *reg : 0);
}

Shift ShiftAllocation::Shift() const
{
    return Roster::Shift(Data().Shift_ID);
}

DailyRosterEntry::DailyRosterEntry(std::shared_ptr<RosterDay> day)
    : mDay(std::move(day))
{
    // A day whose JSON value was null gets no views; the others get one per slot, made from the
    // shared day and the slot's position.
    if (!mDay->NullArray) {
        ShiftAllocations.reserve(mDay->Slots.size());
        for (size_t i = 0; i < mDay->Slots.size(); ++i)
            ShiftAllocations.emplace_back(mDay, static_cast<int>(i));
    }
}

QDate DailyRosterEntry::DateTimeValue() const
{
    // A key that put could not read as a date is parsed again here on each call.
    return mDay->Date.isValid() ? mDay->Date : parseSQLDate(mDay->SQLDate);
}

const std::vector<RosterSlot>* DailyRosterEntry::ShiftArray() const
{
    // A null pointer tells a day stored as null from a day with an empty list.
    return mDay->NullArray ? nullptr : &mDay->Slots;
}

QString DailyRosterEntry::ShortDate() const
{
    return Platform::displayDate(DateTimeValue());
}

// ---- the dictionary ----

namespace {

std::string keyJson(const QString& key)
{
    // Gives the key quoted and escaped. Invalid UTF-8 is replaced instead of making dump throw.
    return Json(key.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A slot's numbers must be numbers: text such as "abc" would read as 0 and be
// written back as a holder the format does not allow.
bool isWholeNumber(const Json& value)
{
    // The library counts unsigned values as integers too, so one above INT64_MAX has to be refused
    // here or it would change value in the signed field: 9223372036854775808 fails, and so does
    // 1.0, which is a float.
    return value.is_number_integer()
        && (!value.is_number_unsigned() || value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
}

RosterSlot parseSlot(const Json& element, const QString& day, size_t position)
{
    // The key and the values are the document's text: isolated in the message.
    const QString where = QStringLiteral("slot %1 of %2").arg(position + 1).arg(Platform::isolatedName(day));
    if (!element.is_object())
        throw IllegalCastException(where + QStringLiteral(" is not a shift slot"));
    const auto id = element.find("Shift_ID");
    const auto reg = element.find("AllocatedReg");
    // Both members must be present. A null AllocatedReg means nobody holds the slot, but leaving
    // the member out is an error.
    if (id == element.end() || reg == element.end())
        throw KeyNotFoundException(where + QStringLiteral(" lacks \"Shift_ID\" or \"AllocatedReg\""));
    if (!isWholeNumber(*id))
        throw IllegalCastException(where + QStringLiteral(" holds ") + Platform::isolatedName(Platform::dumpJson(*id))
                                   + QStringLiteral(" where a shift's number belongs"));
    if (!reg->is_null() && !isWholeNumber(*reg))
        throw IllegalCastException(where + QStringLiteral(" holds ") + Platform::isolatedName(Platform::dumpJson(*reg))
                                   + QStringLiteral(" where a registrar's number or null belongs"));
    RosterSlot slot;
    slot.Shift_ID = id->get<std::int64_t>();
    if (!reg->is_null())
        slot.AllocatedReg = reg->get<std::int64_t>();
    return slot;
}

void appendInteger(std::string& out, std::int64_t v)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room. No terminator is written, hence the append up to result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

} // namespace

void DailyRosterDictionary::put(std::shared_ptr<RosterDay> day)
{
    // The JSON form of the key and the date are derived here for every day, so they always match
    // SQLDate, and ToJSON need not escape the key again.
    day->KeyJson = keyJson(day->SQLDate);
    day->Date = Platform::fromSQLDate(day->SQLDate);
    const auto it = mByKey.constFind(day->SQLDate);
    if (it != mByKey.constEnd()) {
        // A known key keeps its place in the order, and both indexes stay right because the same
        // text gives the same date.
        mDays[static_cast<size_t>(*it)] = std::move(day);
        return;
    }
    const int index = static_cast<int>(mDays.size());
    mByKey.insert(day->SQLDate, index);
    // A key that is not a date is still kept and written out, but no look-up by date will find it.
    if (day->Date.isValid())
        mByJulianDay.insert(day->Date.toJulianDay(), index);
    mDays.push_back(std::move(day));
}

void DailyRosterDictionary::LoadDictionary(const Json& source)
{
    if (!source.is_object())
        throw IllegalCastException(QStringLiteral("it is not a set of days by date"));
    // Every day is read before any is put: a bad day leaves the roster as it was.
    std::vector<std::shared_ptr<RosterDay>> days;
    days.reserve(source.size());
    for (auto it = source.begin(); it != source.end(); ++it) {
        auto day = std::make_shared<RosterDay>();
        day->SQLDate = QString::fromStdString(it.key());
        const Json& value = it.value();
        if (value.is_null()) {
            day->NullArray = true;
        } else if (value.is_array()) {
            day->Slots.reserve(value.size());
            // The number of slots read so far serves as the position, so an error in the first
            // element speaks of slot 1.
            for (const Json& element : value)
                day->Slots.push_back(parseSlot(element, day->SQLDate, day->Slots.size()));
        } else {
            throw IllegalCastException(Platform::isolatedName(day->SQLDate) + QStringLiteral(" is not a list of shift slots"));
        }
        days.push_back(std::move(day));
    }
    // Days already held under other keys stay; a day with the same key is replaced whole.
    for (auto& day : days)
        put(std::move(day));
}

// The ids must come in the order of the term's shifts, since slots are later found by position
// alone. All slots start unassigned, and a day already there loses its assignments.
void DailyRosterDictionary::addDay(const QDate& date, const std::vector<std::int64_t>& shiftIDs)
{
    auto day = std::make_shared<RosterDay>();
    day->SQLDate = Platform::toSQLDate(date);
    day->Slots.reserve(shiftIDs.size());
    for (std::int64_t id : shiftIDs)
        day->Slots.push_back({id, std::nullopt});
    put(std::move(day));
}

QString DailyRosterDictionary::ToJSON() const
{
    std::string out;
    size_t slotCount = 0;
    for (const auto& day : mDays)
        slotCount += day->Slots.size();
    // An estimate to spare reallocations, not a limit: 2 days with 3 slots each reserve 16 + 48 +
    // 240 = 304 bytes.
    out.reserve(16 + mDays.size() * 24 + slotCount * 40);
    out += '{';
    bool firstDay = true;
    for (const auto& day : mDays) {
        if (!firstDay)
            out += ',';
        firstDay = false;
        out += day->KeyJson;
        out += ':';
        // Written as null and not as [], so that loading the text again restores the same kind of
        // day.
        if (day->NullArray) {
            out += "null";
            continue;
        }
        out += '[';
        bool firstSlot = true;
        for (const RosterSlot& slot : day->Slots) {
            if (!firstSlot)
                out += ',';
            firstSlot = false;
            out += "{\"Shift_ID\":";
            appendInteger(out, slot.Shift_ID);
            out += ",\"AllocatedReg\":";
            // A slot for shift 5 without a holder becomes {"Shift_ID":5,"AllocatedReg":null},
            // which parseSlot accepts again.
            if (slot.AllocatedReg)
                appendInteger(out, *slot.AllocatedReg);
            else
                out += "null";
            out += '}';
        }
        out += ']';
    }
    out += '}';
    return QString::fromStdString(out);
}

int DailyRosterDictionary::indexOf(const QDate& date) const
{
    if (!date.isValid())
        return -1;
    // Keyed by day number, so a look-up needs no date text; -1 means the roster has no such day.
    return mByJulianDay.value(date.toJulianDay(), -1);
}

std::vector<QString> DailyRosterDictionary::Keys() const
{
    std::vector<QString> keys;
    keys.reserve(mDays.size());
    for (const auto& day : mDays)
        keys.push_back(day->SQLDate);
    return keys;
}

// Const, yet the result can be written to: the days sit behind shared pointers, which constness
// does not pass through. The public slot() hands it out read-only, and setShiftAssignment is the
// writer.
RosterSlot& DailyRosterDictionary::slotRef(const QDate& date, std::int64_t termIndex) const
{
    if (!date.isValid())
        throw NilObjectException(QStringLiteral("No date"));
    const int index = indexOf(date);
    if (index < 0)
        throw KeyNotFoundException(QStringLiteral("Key not found: ") + Platform::toSQLDate(date));
    RosterDay& day = *mDays[static_cast<size_t>(index)];
    if (day.NullArray)
        throw NilObjectException(QStringLiteral("The day ") + day.SQLDate + QStringLiteral(" has no shifts"));
    // termIndex is a position in the day, not a Shift_ID; with 3 slots, 0 to 2 are valid, and a
    // negative index throws as well.
    if (termIndex < 0 || termIndex >= static_cast<std::int64_t>(day.Slots.size()))
        throw OutOfBoundsException(QStringLiteral("No slot ") + QString::number(termIndex) + QStringLiteral(" on ")
                                   + day.SQLDate);
    return day.Slots[static_cast<size_t>(termIndex)];
}

const RosterSlot& DailyRosterDictionary::slot(const QDate& date, std::int64_t termIndex) const
{
    return slotRef(date, termIndex);
}

std::shared_ptr<Registrar> DailyRosterDictionary::ShiftAssignment(const QDate& date, const Shift& shift) const
{
    if (!date.isValid())
        throw NilObjectException(QStringLiteral("No date"));
    // Checked here as well as in slotRef, so that a missing day is reported before the shift's
    // term index is worked out.
    if (indexOf(date) < 0)
        throw KeyNotFoundException(QStringLiteral("Key not found: ") + Platform::toSQLDate(date));
    const RosterSlot& s = slotRef(date, shift.CurrentTermIndex());
    return Reg(QStringLiteral("id"), s.AllocatedReg ? *s.AllocatedReg : 0);
}

void DailyRosterDictionary::setShiftAssignment(const QDate& date, const Shift& shift, const Registrar* registrar)
{
    if (!date.isValid())
        throw NilObjectException(QStringLiteral("No date"));
    if (indexOf(date) < 0)
        throw KeyNotFoundException(QStringLiteral("Key not found: ") + Platform::toSQLDate(date));
    RosterSlot& s = slotRef(date, shift.CurrentTermIndex());
    // A null registrar empties the slot; withdraw in DailyAllocation relies on this.
    if (registrar)
        s.AllocatedReg = registrar->Reg_ID();
    else
        s.AllocatedReg.reset();
    // Saves on every successful call, even when the holder did not change; a throw above skips it,
    // with the slot untouched.
    SaveDailyRosterChanges();
}

} // namespace Roster
