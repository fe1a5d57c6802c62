/*
 * Gives the roster tests their shared steps: create and load a term, read back a stored column,
 * and count writes to the term's row. All of it works on the main database that is currently open.
 */
#include "tests/roster/model/RosterFixture.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"

void RosterTest::SetUp()
{
    DocumentTest::SetUp();
}

QString RosterTest::label(const char* sqlDate)
{
    return Platform::displayDate(day(sqlDate));
}

// The term must be made current first, as InitializeTerm is given only the registrars. A failed
// assertion leaves this helper before the load.
void RosterTest::createAndLoad(std::int64_t termID, const std::vector<std::int64_t>& regIDs)
{
    Roster::setCurrentTermID(termID);
    ASSERT_EQ(Roster::InitializeTerm(regIDs), Roster::InitializeTermResult::Created);
    Roster::LoadCurrentTerm();
}

QString RosterTest::stored(const QString& column, std::int64_t termID)
{
    const RowSet rows = Module_Database::db().SelectSQL(QStringLiteral("SELECT ") + column
                                                            + QStringLiteral(" FROM Terms WHERE Term_ID = ?"),
                                                        {static_cast<long long>(termID)});
    // An unknown term gives an empty string, not an error.
    return rows.rowCount() ? rows[0].text(column) : QString();
}

// Call once, before the writes to be counted. The triggers fire for each updated row whose
// statement sets the column, even to the same value.
void RosterTest::countWrites()
{
    SQLiteDatabase& db = Module_Database::db();
    db.ExecuteSQL(QStringLiteral("CREATE TEMP TABLE WriteLog(Col TEXT)"));
    db.ExecuteSQL(QStringLiteral("CREATE TEMP TRIGGER LogParticipants AFTER UPDATE OF Participants ON main.Terms "
                                 "BEGIN INSERT INTO WriteLog VALUES('Participants'); END"));
    db.ExecuteSQL(QStringLiteral("CREATE TEMP TRIGGER LogDailyRoster AFTER UPDATE OF DailyRoster ON main.Terms "
                                 "BEGIN INSERT INTO WriteLog VALUES('DailyRoster'); END"));
}

// Needs the WriteLog table that countWrites creates.
int RosterTest::writes(const QString& column)
{
    return static_cast<int>(Module_Database::db()
                                .SelectSQL(QStringLiteral("SELECT count(*) AS n FROM WriteLog WHERE Col = ?"), {column})[0]
                                .integer(QStringLiteral("n")));
}
