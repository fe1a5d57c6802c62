#pragma once

#include "roster/model/Roster.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SampleDocument.h"

#include <QDate>
#include <QString>

// A document with sample rows and a way to create and load a term's roster.
class RosterTest : public TestSupport::DocumentTest {
public:
    void SetUp() override;

    static QDate day(const char* sqlDate) { return QDate::fromString(QString::fromLatin1(sqlDate), Qt::ISODate); }
    static QString label(const char* sqlDate);

    // Creates and loads the roster of `termID` for the registrars, in that order.
    void createAndLoad(std::int64_t termID, const std::vector<std::int64_t>& regIDs);
    QString stored(const QString& column, std::int64_t termID);
    // Counts the writes of the term's JSON columns from now on.
    void countWrites();
    int writes(const QString& column);

    TestSupport::SampleDocument doc;
};
