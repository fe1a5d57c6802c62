/*
 * Selects one term's row by its id on construction and answers the getters from that stored
 * result. They reach it through row(), so an id without a row is reported by the first getter
 * used, not by the constructor.
 */
#include "roster/model/Term.h"

#include "core/Module_Database.h"
#include "roster/model/Records.h"

namespace Roster {

Term::Term(std::int64_t termID)
    : mData(Module_Database::db().SelectSQL(QStringLiteral("SELECT * FROM Terms WHERE Term_ID = ?"),
                                            {static_cast<long long>(termID)}))
{
}

RowSet::Row Term::row() const
{
    if (mData.rowCount() == 0)
        throw KeyNotFoundException(QStringLiteral("The term's row was not found"));
    return mData[0];
}

QDate Term::StartDate() const
{
    return parseSQLDate(row().text(QStringLiteral("StartDate")));
}

QDate Term::EndDate() const
{
    return parseSQLDate(row().text(QStringLiteral("EndDate")));
}

std::int64_t Term::Term_ID() const
{
    return row().integer(QStringLiteral("Term_ID"));
}

} // namespace Roster
