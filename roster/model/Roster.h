#pragma once

#include "platform/SQLiteDatabase.h"
#include "roster/model/DailyRosterDictionary.h"
#include "roster/model/Dictionaries.h"
#include "roster/model/Records.h"
#include "roster/model/Registrar.h"
#include "roster/model/Shift.h"
#include "roster/model/ShiftRules.h"
#include "roster/model/Term.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The term being rostered, held for the whole program, and the saves of its
// roster into the term's row. Replacing the document drops all of it, with
// every cache of the document readers.
namespace Roster {

// The term the page has chosen; -1 when none. Choosing one loads nothing.
std::int64_t CurrentTermID();
void setCurrentTermID(std::int64_t termID);
// The term whose roster is held (the last one loaded or created); -1 when
// none. The saves write into this term's row only, whatever term is chosen.
std::int64_t HeldTermID();

// One list object each for the life of the program, refilled in place.
// Element i of CurrentTermRegistrars() is the data of registrar i.
const std::vector<std::shared_ptr<ParticipantRecord>>& CurrentTermRegistrars();
const std::vector<std::shared_ptr<const ShiftRecord>>& CurrentTermShifts();
const std::vector<std::shared_ptr<Registrar>>& mRegistrars();
// Null until a term is created or loaded; replaced by each.
std::shared_ptr<DailyRosterDictionary> CurrentTermDailyRoster();

// Rebuilds mRegistrars() from CurrentTermRegistrars(), with the held term's
// leave; on a failure the registrars held before stay.
void LoadRegistrars();

// kind "index" (column; OutOfBoundsException outside the list) or "id"
// (Reg_ID; null for n <= 0, KeyNotFoundException for no participant); case
// ignored; null for any other kind.
std::shared_ptr<Registrar> Reg(const QString& kind, std::int64_t n);

// The term of CurrentTermID(), made on first read; set null to drop it.
std::shared_ptr<Term> CurrentTerm();
void setCurrentTerm(std::shared_ptr<Term> term);

// Reg_ID -> column and Shift_ID -> slot position, built on first read.
const QHash<std::int64_t, int>& CurrentTermRegIndices();
void setCurrentTermRegIndices(std::nullptr_t);
const QHash<std::int64_t, int>& CurrentTermShiftIndices();
void setCurrentTermShiftIndices(std::nullptr_t);
// The first term shift with that id, or null.
std::shared_ptr<const ShiftRecord> CurrentTermShiftRecord(std::int64_t shiftID);

// The stored daily roster of a term; empty when it has none (or no row).
DailyRosterDictionary TermRoster(std::int64_t termID);

// Write the daily roster / the participants into the held term's row. Inside
// an ActionScope they only mark the column, which the scope writes once;
// outside one each save is an action of its own. The action writes only
// while the row still holds the roster the held term was read from or last
// wrote: else it raises StoredRosterChangedException (another writer changed
// it) or TermRowMissingException (the row is gone), and nothing is written.
void SaveDailyRosterChanges();
void SaveRegistrarTermLeaveChanges();

// One user action: one transaction, each whole-column save written once at
// the end. The end commits, or rolls back when left by an exception. Scopes
// opened inside another join the outermost one. An action that fails (its
// commit included) is dropped whole: rolled back, its marks forgotten, so no
// later action writes it; the caller puts the held roster back.
class ActionScope {
public:
    ActionScope();
    ~ActionScope() noexcept(false);
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

    // Writes the marked columns and commits now (the outermost scope only).
    void commit();
    // Drops the action (the outermost scope only): for changes that put the
    // held roster back to what the document already holds.
    void rollback();
    bool isOutermost() const { return mOutermost; }

private:
    void dropAction();

    std::shared_ptr<SQLiteDatabase> mDb;
    std::unique_ptr<SQLiteTransaction> mTransaction;
    int mUncaught = 0;
    bool mOutermost = false;
    bool mDone = false;
};

// Whether an action scope is open.
bool inActionScope();

// Creates the chosen term's roster from the chosen registrars (in column
// order): participants, the shifts of the five kinds and a day per date with
// every slot free, written in one UPDATE, then loads it as LoadTerm does; all
// in one transaction, which first checks that the term still has no roster.
// Built aside: a refusal or a failure leaves the held term as it was.
enum class InitializeTermResult { Created, NoRegistrarsSelected, StartAfterEnd, TermHasRoster };
InitializeTermResult InitializeTerm(const std::vector<std::int64_t>& regIDs);
// "There are no registrars selected!", "Error. Term start is after term end",
// "This term already has a roster.", or "" for Created.
QString InitializeTermMessage(InitializeTermResult result);

// Loads the term's participants, registrars, shifts and daily roster from its
// row, in one action scope (loading writes the re-applied "OFF" days). Every
// column is read and checked aside (the daily roster: keys that are dates one
// day apart in order, one slot per term shift in order, holders that are
// participants), then all of
// it is swapped in together with the term's id, which becomes the chosen and
// the held term. On any failure it throws and the held term stays whole, its
// id and the chosen term included; a damaged column raises
// DamagedRosterException with a message for the user.
void LoadTerm(std::int64_t termID);
// The OutOfRangeSettings of every shift of the held term, as the roster
// reads each one (the document's row, else the term's copy), one per line;
// empty when all are within what the Shifts page offers.
QString TermShiftRangeNotice();

// LoadTerm(CurrentTermID()).
void LoadCurrentTerm();

// Drops the readers' caches and the current-term state, as a document
// replacement does.
void ResetModel();

} // namespace Roster
