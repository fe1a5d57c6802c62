/*
 * Creates a large generated term in a new in-memory database, makes it the current term and hands
 * out part of its shifts. When a file is named, the document is exported to it and reopened from
 * there before the model is loaded, so the model then works on the file. The allocations run
 * inside one ActionScope, which is committed at the end.
 */
#include "tools/support/SampleTerm.h"

#include "core/Module_Database.h"
#include "roster/model/Roster.h"

#include <QFile>

namespace SampleTerm {

using namespace Roster;

TestSupport::GeneratedTerm loadFilledLargeTerm(const FillOptions& options)
{
    Module_Database::OpenMainDatabaseInMemory();
    TestSupport::SampleDocument doc;
    TestSupport::GeneratedTerm term = TestSupport::generateLargeTerm(doc);
    if (!options.file.isEmpty()) {
        // Removes an earlier run's file so that the export doesn't meet old content.
        QFile::remove(options.file);
        Module_Database::ExportDatabase(options.file);
        Module_Database::OpenMainDatabase(options.file);
    }
    setCurrentTermID(term.termID);
    InitializeTerm(term.regIDs);
    LoadCurrentTerm();
    ActionScope scope;
    const auto roster = CurrentTermDailyRoster();
    const auto columns = static_cast<std::int64_t>(CurrentTermRegistrars().size());
    for (int d = 0; d < roster->Count(); ++d) {
        const QDate date = roster->entry(d).DateTimeValue();
        for (size_t s = 0; s < CurrentTermShifts().size(); s += options.slotStep) {
            // Moves the starting registrar on by 7 each day and wraps round: with 40 columns, day
            // 6 and shift 2 give 44 % 40 = 4. A shift this registrar can't accept stays free and
            // isn't offered to another.
            const auto r = Reg(QStringLiteral("index"), static_cast<std::int64_t>(d * 7 + s) % columns);
            const Shift shift(CurrentTermShifts()[s]);
            if (r->CanAcceptShift(date, shift, false, options.checkRules))
                r->AllocateShift(date, shift);
        }
        if (options.withDaysOff && d % 9 == 0)
            Reg(QStringLiteral("index"), d % columns)->AllocateLeave(date, QStringLiteral("OFF"));
    }
    scope.commit();
    return term;
}

} // namespace SampleTerm
