/*
 * Reads the shift, public holiday, registrar and term tables into dictionaries that keep insertion
 * order, so the ORDER BY of each query becomes the order callers walk. The full shift table and
 * the holidays are kept in the shared module state: the first request fills them, later ones
 * return the same object, and a drop makes the next request read again. They are handed out as
 * shared pointers, so a caller that still holds a dropped table keeps it alive. The other reads
 * query the database on every call.
 */
#include "roster/model/ModelState.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"

namespace Roster {

using detail::state;

namespace {

std::shared_ptr<ShiftTable> readShifts(std::int64_t filter)
{
    // The text stops after WHERE, so exactly one branch below must supply a condition with a
    // trailing space. A filter of 3 gives "WHERE Type = 3 ORDER BY Shift_ID".
    QString sql = QStringLiteral("SELECT Shift_ID, Name, ShortName, Type, ShiftTime, BlockStartDay, Duration, "
                                 "BlockDaysPre, BlockDaysPost, Participants FROM Shifts WHERE ");
    if (filter == Shift::All)
        sql += QStringLiteral("TRUE ");
    else if (filter == Shift::None)
        sql += QStringLiteral("Type <> 497 ");
    else
        sql += QStringLiteral("Type = ") + QString::number(filter) + QStringLiteral(" ");
    sql += QStringLiteral("ORDER BY Shift_ID");

    const RowSet rows = Module_Database::db().SelectSQL(sql, {});
    auto table = std::make_shared<ShiftTable>();
    for (const RowSet::Row& row : rows) {
        auto r = std::make_shared<ShiftRecord>();
        r->Shift_ID = row.integer(QStringLiteral("Shift_ID"));
        r->Name = row.text(QStringLiteral("Name"));
        r->ShortName = row.text(QStringLiteral("ShortName"));
        r->Type = row.integer(QStringLiteral("Type"));
        r->ShiftTime = row.text(QStringLiteral("ShiftTime"));
        r->BlockStartDay = row.integer(QStringLiteral("BlockStartDay"));
        r->Duration = row.integer(QStringLiteral("Duration"));
        r->BlockDaysPre = row.integer(QStringLiteral("BlockDaysPre"));
        r->BlockDaysPost = row.integer(QStringLiteral("BlockDaysPost"));
        r->Participants = row.integer(QStringLiteral("Participants"));
        // The key is copied out first because the order in which arguments are evaluated is not
        // fixed: r could already be moved from when its Shift_ID is read.
        const std::int64_t id = r->Shift_ID;
        table->insert(id, std::move(r));
    }
    return table;
}

} // namespace

std::shared_ptr<const ShiftTable> ShiftDict(std::int64_t filter)
{
    if (filter != Shift::All)
        return readShifts(filter);
    auto& s = state();
    // The test is on the pointer, not on the content, so an empty table counts as cached too.
    if (!s.shiftDictAll)
        s.shiftDictAll = readShifts(filter);
    return s.shiftDictAll;
}

void DropShiftDictAll()
{
    state().shiftDictAll.reset();
}

std::shared_ptr<const HolidayTable> PublicHolidayDict()
{
    auto& s = state();
    if (!s.holidays) {
        const RowSet rows = Module_Database::db().SelectSQL(
            QStringLiteral("SELECT PubHol_ID, SQLDate, Name FROM PublicHolidays WHERE TRUE ORDER BY SQLDate"), {});
        auto table = std::make_shared<HolidayTable>();
        // If two rows share a date, one entry remains, holding the name read last.
        for (const RowSet::Row& row : rows)
            table->insert(row.text(QStringLiteral("SQLDate")), row.text(QStringLiteral("Name")));
        // Stored only once every row is read, so an exception on the way leaves the cache empty
        // and the next call tries again.
        s.holidays = std::move(table);
    }
    return s.holidays;
}

void setPublicHolidayDict(std::shared_ptr<const HolidayTable>)
{
    state().holidays.reset();
}

bool isPublicHoliday(const QDate& date)
{
    // The match is on text: a holiday is found only if its stored SQLDate is written exactly as
    // toSQLDate writes the day.
    return PublicHolidayDict()->HasKey(Platform::toSQLDate(date));
}

RegistrarTable RegistrarDict()
{
    const RowSet rows = Module_Database::db().SelectSQL(
        QStringLiteral("SELECT Reg_ID, LastName, FirstName, Level, Transition, Notes FROM Registrars WHERE TRUE ORDER BY Reg_ID"),
        {});
    RegistrarTable table;
    for (const RowSet::Row& row : rows) {
        table.insert(row.integer(QStringLiteral("Reg_ID")),
                     RegistrarRow{row.text(QStringLiteral("LastName")), row.text(QStringLiteral("FirstName")),
                                  row.integer(QStringLiteral("Level")), row.text(QStringLiteral("Transition")),
                                  row.text(QStringLiteral("Notes"))});
    }
    return table;
}

TermTable TermDict()
{
    const RowSet rows = Module_Database::db().SelectSQL(
        QStringLiteral("SELECT Term_ID, Year, TermNo, StartDate, EndDate FROM Terms WHERE TRUE ORDER BY Term_ID"), {});
    TermTable table;
    for (const RowSet::Row& row : rows) {
        table.insert(row.integer(QStringLiteral("Term_ID")),
                     TermRow{row.integer(QStringLiteral("Year")), row.integer(QStringLiteral("TermNo")),
                             row.text(QStringLiteral("StartDate")), row.text(QStringLiteral("EndDate"))});
    }
    return table;
}

} // namespace Roster
