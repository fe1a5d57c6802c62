/*
 * Writes sample rows into a document with parameterised INSERT statements and returns each new
 * row's id, so that later rows can refer to earlier ones. The add methods reach the database
 * through db(), which picks it anew at each call, and read LastRowID() right after the insert,
 * before another insert can change it. The rule methods build a JSON text and hand it to
 * addRule(). generateLargeTerm() chains them: registrars with their leave, then shifts, then the
 * rules that need the shift ids, and last the holidays and the term.
 */
#include "tests/support/SampleDocument.h"

#include "core/Module_Database.h"
#include "platform/SQLiteDatabase.h"

namespace TestSupport {

namespace {

// A null string becomes an SQL NULL, while an empty one stays empty text.
SqlValue textOrNull(const QString& text)
{
    return text.isNull() ? SqlValue() : SqlValue(text);
}

QString idOrNull(std::int64_t id)
{
    return id == 0 ? QStringLiteral("null") : QString::number(id);
}

} // namespace

SQLiteDatabase& SampleDocument::db() const
{
    // A database given to the constructor wins over the open document's; it is not owned and must
    // outlive this object.
    return mDb ? *mDb : Module_Database::db();
}

std::int64_t SampleDocument::addRegistrar(const QString& lastName, const QString& firstName, int level,
                                          const QString& transition, const QString& notes)
{
    db().ExecuteSQL(QStringLiteral("INSERT INTO Registrars(LastName, FirstName, Level, Transition, Notes) VALUES(?, ?, ?, ?, ?)"),
                   {lastName, firstName, level, transition, textOrNull(notes)});
    return db().LastRowID();
}

std::int64_t SampleDocument::addLeave(std::int64_t regID, const QString& type, const QString& start, const QString& end)
{
    db().ExecuteSQL(QStringLiteral("INSERT INTO Leave(Reg_fID, Type, StartSQLDate, EndSQLDate) VALUES(?, ?, ?, ?)"),
                   {static_cast<long long>(regID), type, start, end});
    return db().LastRowID();
}

std::int64_t SampleDocument::addShift(const ShiftSpec& s)
{
    // The nine values follow the order of the columns; a null shortName or shiftTime is stored as
    // NULL.
    db().ExecuteSQL(QStringLiteral("INSERT INTO Shifts(Name, ShortName, Type, ShiftTime, BlockStartDay, Duration, "
                                  "BlockDaysPre, BlockDaysPost, Participants) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {s.name, textOrNull(s.shortName), static_cast<long long>(s.type), textOrNull(s.shiftTime),
                    static_cast<long long>(s.blockStartDay), static_cast<long long>(s.duration),
                    static_cast<long long>(s.blockDaysPre), static_cast<long long>(s.blockDaysPost),
                    static_cast<long long>(s.participants)});
    return db().LastRowID();
}

std::int64_t SampleDocument::addRule(const QString& type, const QString& rule)
{
    db().ExecuteSQL(QStringLiteral("INSERT INTO ShiftRules(Type, Rule) VALUES(?, ?)"), {type, textOrNull(rule)});
    return db().LastRowID();
}

std::int64_t SampleDocument::addMinSumLevelRule(std::int64_t shift1, std::int64_t shift2, int minimum)
{
    // Shifts 3 and 8 with a minimum of 4 give {"Shift1":3,"Shift2":8,"MinSumLevel":4}.
    return addRule(QStringLiteral("MinSumLevel"),
                   QStringLiteral("{\"Shift1\":%1,\"Shift2\":%2,\"MinSumLevel\":%3}").arg(shift1).arg(shift2).arg(minimum));
}

std::int64_t SampleDocument::addAllowTogetherRule(std::int64_t shift1, std::int64_t shift2)
{
    return addRule(QStringLiteral("AllowTogether"), QStringLiteral("{\"Shift1\":%1,\"Shift2\":%2}").arg(shift1).arg(shift2));
}

std::int64_t SampleDocument::addEquivalentShiftsRule(std::int64_t shift1, std::int64_t shift2, std::int64_t shift3)
{
    // Ids 3 and 8 with the third left out give {"Shift1":3,"Shift2":8,"Shift3":null}.
    return addRule(QStringLiteral("EquivalentShifts"), QStringLiteral("{\"Shift1\":%1,\"Shift2\":%2,\"Shift3\":%3}")
                                                           .arg(idOrNull(shift1), idOrNull(shift2), idOrNull(shift3)));
}

std::int64_t SampleDocument::addHoliday(const QString& sqlDate, const QString& name)
{
    db().ExecuteSQL(QStringLiteral("INSERT INTO PublicHolidays(SQLDate, Name) VALUES(?, ?)"), {textOrNull(sqlDate), name});
    return db().LastRowID();
}

std::int64_t SampleDocument::addTerm(int year, int termNo, const QString& start, const QString& end)
{
    db().ExecuteSQL(QStringLiteral("INSERT INTO Terms(Year, TermNo, StartDate, EndDate) VALUES(?, ?, ?, ?)"),
                   {year, termNo, textOrNull(start), textOrNull(end)});
    return db().LastRowID();
}

GeneratedTerm generateLargeTerm(SampleDocument& doc)
{
    GeneratedTerm term;
    for (int i = 0; i < 40; ++i) {
        // Levels run from 1 to 5 in turn, eight registrars each: number 7 is Last07, First7, level
        // 3.
        const std::int64_t id = doc.addRegistrar(QStringLiteral("Last%1").arg(i, 2, 10, QLatin1Char('0')),
                                                 QStringLiteral("First%1").arg(i), i % 5 + 1);
        term.regIDs.push_back(id);
        // Every fourth registrar, ten in all, gets five days of leave within February: for number
        // 36, 36 % 20 is 16, so 2024-02-17 to 2024-02-21.
        if (i % 4 == 0)
            doc.addLeave(id, QStringLiteral("Annual"), QStringLiteral("2024-02-%1").arg(i % 20 + 1, 2, 10, QLatin1Char('0')),
                         QStringLiteral("2024-02-%1").arg(i % 20 + 5, 2, 10, QLatin1Char('0')));
    }
    // Kinds cycle through the five; weekend and night shifts come as blocks.
    const std::int64_t kinds[] = {496, 12, 510, 2, 497};
    for (int i = 0; i < 20; ++i) {
        ShiftSpec s;
        s.type = kinds[i % 5];
        s.name = QStringLiteral("Shift %1").arg(i);
        s.shortName = QStringLiteral("S%1").arg(i);
        // Types 12 and 510 set the block fields; the other three keep the ShiftSpec defaults, a
        // duration of 1 among them.
        if (s.type == 12) {
            s.blockStartDay = 7;
            s.duration = 2;
            s.blockDaysPost = 1;
        } else if (s.type == 510) {
            s.blockStartDay = 2;
            s.duration = 7;
            s.blockDaysPost = 2;
        }
        // Shifts 0, 3, 6 and so on up to 18 get 31, the other thirteen 30.
        s.participants = (i % 3 == 0) ? 31 : 30;
        term.shiftIDs.push_back(doc.addShift(s));
    }
    // Indexes that differ by a multiple of five share a type: 2 and 7 are both 510, and 0, 5 and
    // 10 are all 496.
    doc.addMinSumLevelRule(term.shiftIDs[2], term.shiftIDs[7], 4);
    doc.addMinSumLevelRule(term.shiftIDs[0], term.shiftIDs[5], 3);
    doc.addAllowTogetherRule(term.shiftIDs[4], term.shiftIDs[0]);
    doc.addEquivalentShiftsRule(term.shiftIDs[0], term.shiftIDs[5], term.shiftIDs[10]);
    doc.addHoliday(QStringLiteral("2024-01-01"), QStringLiteral("New Year's Day"));
    doc.addHoliday(QStringLiteral("2024-01-26"), QStringLiteral("Australia Day"));
    doc.addHoliday(QStringLiteral("2024-03-29"), QStringLiteral("Good Friday"));
    // January, February of a leap year and March: 31 + 29 + 31 = 91 days.
    term.termID = doc.addTerm(2024, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-03-31"));
    return term;
}

} // namespace TestSupport
