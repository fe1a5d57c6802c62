/*
 * Builds a benchmark term in an in-memory database, optionally moves it to a file, then loads it
 * and allocates shifts by a fixed arithmetic pattern, so repeated runs ask for the same
 * assignments.
 */
#include "bench/support/BenchTerm.h"

#include "app/core/Module_Database.h"
#include "roster/model/Roster.h"

#include <QFile>

namespace BenchSupport {

using namespace Roster;

TestSupport::GeneratedTerm loadFilledLargeTerm(bool withDaysOff, const QString& file)
{
    Module_Database::OpenMainDatabaseInMemory();
    TestSupport::SampleDocument doc;
    TestSupport::GeneratedTerm term = TestSupport::generateLargeTerm(doc);
    if (!file.isEmpty()) {
        // Clears an earlier run's file before the export; the reopened file then backs every later
        // step.
        QFile::remove(file);
        Module_Database::ExportDatabase(file);
        Module_Database::OpenMainDatabase(file);
    }
    setCurrentTermID(term.termID);
    InitializeTerm(term.regIDs);
    LoadCurrentTerm();
    ActionScope scope;
    const auto roster = CurrentTermDailyRoster();
    for (int d = 0; d < roster->Count(); ++d) {
        const QDate date = roster->entry(d).DateTimeValue();
        for (size_t s = 0; s < CurrentTermShifts().size(); s += 3) {
            // Day 2, shift 3 gives (14 + 3) % 40 = 17. With 20 shifts, one day's picks are all
            // different registrars.
            const auto r = Reg(QStringLiteral("index"), static_cast<std::int64_t>((d * 7 + s) % 40));
            const Shift shift(CurrentTermShifts()[s]);
            // A refused shift leaves its slot empty, with no other registrar tried.
            if (r->CanAcceptShift(date, shift, false, false))
                r->AllocateShift(date, shift);
        }
        // Over 91 days this gives 11 days off, on days 0, 9, up to 90.
        if (withDaysOff && d % 9 == 0)
            Reg(QStringLiteral("index"), d % 40)->AllocateLeave(date, QStringLiteral("OFF"));
    }
    scope.commit();
    return term;
}

} // namespace BenchSupport
