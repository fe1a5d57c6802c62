#pragma once

#include "platform/SQLiteDatabase.h"

#include <QDate>

#include <cstdint>

namespace Roster {

// The row of one term, as selected when the term was made.
class Term {
public:
    explicit Term(std::int64_t termID);
    // KeyNotFoundException when no row was found; InvalidArgumentException for a non-date.
    QDate StartDate() const;
    QDate EndDate() const;
    std::int64_t Term_ID() const;

private:
    RowSet::Row row() const;
    RowSet mData;
};

} // namespace Roster
