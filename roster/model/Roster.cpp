#include "roster/model/ModelState.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/Log.h"

#include <QRegularExpression>
#include <QSet>

#include <exception>

namespace Roster {

using Platform::Json;
using detail::ModelState;

namespace detail {

ModelState::ModelState()
{
    // Nothing of the old document may answer for the new one.
    Module_Database::addReplacementListener([] { ResetModel(); });
}

ModelState& state()
{
    static ModelState s;
    return s;
}

} // namespace detail

using detail::state;

namespace {

const QString kRosterChanged = QStringLiteral(
    "Another window or program changed this term's roster after it was shown here, so this change was not saved and "
    "the roster is shown again as it is stored.");
const QString kTermDeleted = QStringLiteral(
    "Another window or program deleted this term after it was shown here, so this change was not saved.");

// What the held term's column holds in the document as far as this program
// knows: what the open action wrote into it, else what was read or stored.
const QString& expectedText(const std::optional<QString>& written, const QString& stored)
{
    const auto& s = state();
    return s.writtenTermID == s.heldTermID && written ? *written : stored;
}

void forgetWritten()
{
    auto& s = state();
    s.writtenTermID = -1;
    s.writtenParticipants.reset();
    s.writtenDailyRoster.reset();
}

void noteWritten(std::int64_t termID, std::optional<QString> ModelState::*column, const QString& text)
{
    auto& s = state();
    if (s.writtenTermID != termID) {
        forgetWritten();
        s.writtenTermID = termID;
    }
    s.*column = text;
}

// Another program (or an older copy of this one) may have written the row
// since the held term was read: a save over it would throw that work away
// unseen. Runs in the transaction that writes, so nobody writes in between.
void checkStoredRoster(SQLiteDatabase& db, std::int64_t termID)
{
    const auto& s = state();
    const RowSet rows = db.SelectSQL(QStringLiteral("SELECT Participants, Shifts, DailyRoster FROM Terms WHERE Term_ID = ?"),
                                     {static_cast<long long>(termID)});
    if (rows.rowCount() == 0)
        throw TermRowMissingException(kTermDeleted);
    const RowSet::Row row = rows[0];
    if (row.text(QStringLiteral("Participants")) != expectedText(s.writtenParticipants, s.storedParticipants)
        || row.text(QStringLiteral("Shifts")) != s.storedShifts
        || row.text(QStringLiteral("DailyRoster")) != expectedText(s.writtenDailyRoster, s.storedDailyRoster))
        throw StoredRosterChangedException(kRosterChanged);
}

void writeParticipants(SQLiteDatabase& db, std::int64_t termID)
{
    Json list = Json::array();
    for (const auto& p : state().registrars)
        list.push_back(p->toJson());
    const QString text = Platform::dumpJson(list);
    db.ExecuteSQL(QStringLiteral("UPDATE Terms SET Participants = ? WHERE Term_ID = ?"),
                  {text, static_cast<long long>(termID)});
    if (db.Changes() == 0)
        throw TermRowMissingException(kTermDeleted);
    noteWritten(termID, &ModelState::writtenParticipants, text);
}

void writeDailyRoster(SQLiteDatabase& db, std::int64_t termID)
{
    const auto roster = state().dailyRoster;
    if (!roster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    const QString text = roster->ToJSON();
    db.ExecuteSQL(QStringLiteral("UPDATE Terms SET DailyRoster = ? WHERE Term_ID = ?"),
                  {text, static_cast<long long>(termID)});
    if (db.Changes() == 0)
        throw TermRowMissingException(kTermDeleted);
    noteWritten(termID, &ModelState::writtenDailyRoster, text);
}

// Writes what an open scope has marked, before the state it reads changes.
void flushPending()
{
    auto& s = state();
    if (!s.participantsDirty && !s.dailyRosterDirty)
        return;
    SQLiteDatabase& db = Module_Database::db();
    checkStoredRoster(db, s.heldTermID);
    if (s.participantsDirty) {
        writeParticipants(db, s.heldTermID);
        s.participantsDirty = false;
    }
    if (s.dailyRosterDirty) {
        writeDailyRoster(db, s.heldTermID);
        s.dailyRosterDirty = false;
    }
}

// The action's writes are in the document now: they are what the row holds.
void takeWrittenAsStored()
{
    auto& s = state();
    if (s.writtenTermID == s.heldTermID) {
        if (s.writtenParticipants)
            s.storedParticipants = *s.writtenParticipants;
        if (s.writtenDailyRoster)
            s.storedDailyRoster = *s.writtenDailyRoster;
    }
    forgetWritten();
}

// A column of the term's row that is not what the model needs. `what` names
// it as the user knows it ("daily roster", "participants", "shifts").
[[noreturn]] void damaged(const QString& what, const QString& reason)
{
    // One sentence for the user, whatever the reason ends with.
    const bool ended = reason.endsWith(QLatin1Char('.'));
    throw DamagedRosterException(QStringLiteral("The stored ") + what + QStringLiteral(" of this term cannot be read: ")
                                 + reason + (ended ? QString() : QStringLiteral(".")));
}

// The parser's position, in words: "line 1, column 17", or "" when its
// message names none.
QString parsePosition(const JSONException& e)
{
    static const QRegularExpression position(QStringLiteral("line (\\d+), column (\\d+)"));
    const QRegularExpressionMatch m = position.match(e.Message());
    if (m.hasMatch())
        return QStringLiteral("line ") + m.captured(1) + QStringLiteral(", column ") + m.captured(2);
    static const QRegularExpression byte(QStringLiteral("at byte (\\d+)"));
    const QRegularExpressionMatch b = byte.match(e.Message());
    return b.hasMatch() ? QStringLiteral("character ") + b.captured(1) : QString();
}

Json parseText(const QString& text, const QString& what)
{
    try {
        return Platform::parseJson(text);
    } catch (const JSONException& e) {
        // The parser's own text means nothing to the user.
        const bool plural = what != QLatin1String("daily roster");
        const QString where = parsePosition(e);
        throw DamagedRosterException(QStringLiteral("The stored ") + what + QStringLiteral(" of this term ")
                                     + (plural ? QStringLiteral("are") : QStringLiteral("is"))
                                     + QStringLiteral(" not readable: ")
                                     + (text.trimmed().isEmpty() ? QStringLiteral("the text is empty.")
                                            : where.isEmpty()
                                            ? QStringLiteral("the text is not valid JSON.")
                                            : QStringLiteral("the text is not valid JSON at ") + where
                                                + QLatin1Char('.')));
    }
}

Json parseColumn(const RowSet::Row& row, const QString& column, const QString& what)
{
    if (row.isNull(column))
        damaged(what, QStringLiteral("the column is empty"));
    return parseText(row.text(column), what);
}

void dropIndexMaps()
{
    state().regIndices.reset();
    state().shiftIndices.reset();
    state().shiftFirstIndices.reset();
}

} // namespace

std::int64_t CurrentTermID()
{
    return state().currentTermID;
}

void setCurrentTermID(std::int64_t termID)
{
    state().currentTermID = termID;
}

std::int64_t HeldTermID()
{
    return state().heldTermID;
}

const std::vector<std::shared_ptr<ParticipantRecord>>& CurrentTermRegistrars()
{
    return state().registrars;
}

const std::vector<std::shared_ptr<const ShiftRecord>>& CurrentTermShifts()
{
    return state().shifts;
}

const std::vector<std::shared_ptr<Registrar>>& mRegistrars()
{
    return state().mRegistrars;
}

std::shared_ptr<DailyRosterDictionary> CurrentTermDailyRoster()
{
    return state().dailyRoster;
}

void LoadRegistrars()
{
    auto& s = state();
    const TermRow term = TermDict().Value(s.heldTermID);
    std::vector<std::shared_ptr<Registrar>> made;
    made.reserve(s.registrars.size());
    // Index by position: a registrar's constructor may save, never resize the list.
    for (size_t i = 0; i < s.registrars.size(); ++i)
        made.push_back(Registrar::make(s.registrars[i], static_cast<std::int64_t>(i), term));
    s.mRegistrars.swap(made);
    s.regIndices.reset();
}

std::shared_ptr<Registrar> Reg(const QString& kind, std::int64_t n)
{
    auto& s = state();
    if (kind.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
        if (n <= 0)
            return nullptr;
        const auto& indices = CurrentTermRegIndices();
        const auto it = indices.constFind(n);
        if (it == indices.constEnd())
            throw KeyNotFoundException(QStringLiteral("No participant with Reg_ID ") + QString::number(n));
        return s.mRegistrars[static_cast<size_t>(*it)];
    }
    if (kind.compare(QLatin1String("index"), Qt::CaseInsensitive) == 0) {
        if (n < 0 || n >= static_cast<std::int64_t>(s.mRegistrars.size()))
            throw OutOfBoundsException(QStringLiteral("No registrar in column ") + QString::number(n));
        return s.mRegistrars[static_cast<size_t>(n)];
    }
    return nullptr;
}

std::shared_ptr<Term> CurrentTerm()
{
    auto& s = state();
    if (!s.currentTerm)
        s.currentTerm = std::make_shared<Term>(s.currentTermID);
    return s.currentTerm;
}

void setCurrentTerm(std::shared_ptr<Term> term)
{
    state().currentTerm = std::move(term);
}

const QHash<std::int64_t, int>& CurrentTermRegIndices()
{
    auto& s = state();
    if (!s.regIndices) {
        QHash<std::int64_t, int> map;
        for (size_t i = 0; i < s.mRegistrars.size(); ++i)
            map.insert(s.mRegistrars[i]->Reg_ID(), static_cast<int>(i));
        s.regIndices = std::move(map);
    }
    return *s.regIndices;
}

void setCurrentTermRegIndices(std::nullptr_t)
{
    state().regIndices.reset();
}

const QHash<std::int64_t, int>& CurrentTermShiftIndices()
{
    auto& s = state();
    if (!s.shiftIndices) {
        QHash<std::int64_t, int> map;
        QHash<std::int64_t, int> first;
        for (size_t i = 0; i < s.shifts.size(); ++i) {
            map.insert(s.shifts[i]->Shift_ID, static_cast<int>(i));
            if (!first.contains(s.shifts[i]->Shift_ID))
                first.insert(s.shifts[i]->Shift_ID, static_cast<int>(i));
        }
        s.shiftIndices = std::move(map);
        s.shiftFirstIndices = std::move(first);
    }
    return *s.shiftIndices;
}

void setCurrentTermShiftIndices(std::nullptr_t)
{
    state().shiftIndices.reset();
    state().shiftFirstIndices.reset();
}

std::shared_ptr<const ShiftRecord> CurrentTermShiftRecord(std::int64_t shiftID)
{
    CurrentTermShiftIndices();
    const auto& first = *state().shiftFirstIndices;
    const auto it = first.constFind(shiftID);
    return it == first.constEnd() ? nullptr : state().shifts[static_cast<size_t>(*it)];
}

DailyRosterDictionary TermRoster(std::int64_t termID)
{
    const RowSet rows = Module_Database::db().SelectSQL(QStringLiteral("SELECT DailyRoster FROM Terms WHERE Term_ID = ? "),
                                                        {static_cast<long long>(termID)});
    DailyRosterDictionary result;
    if (rows.rowCount() > 0 && !rows[0].isNull(QStringLiteral("DailyRoster"))) {
        const QString what = QStringLiteral("daily roster");
        const Json stored = parseText(rows[0].text(QStringLiteral("DailyRoster")), what);
        try {
            result.LoadDictionary(stored);
        } catch (const RuntimeException& e) {
            damaged(what, e.Message());
        }
    }
    return result;
}

// Outside an action a save is an action of its own, so it is checked and
// written in one transaction too; inside one it joins it.
void SaveDailyRosterChanges()
{
    auto& s = state();
    if (!s.dailyRoster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    ActionScope scope;
    s.dailyRosterDirty = true;
    scope.commit();
}

void SaveRegistrarTermLeaveChanges()
{
    ActionScope scope;
    state().participantsDirty = true;
    scope.commit();
}

// ---- ActionScope ----

ActionScope::ActionScope()
    : mDb(Module_Database::MainDatabase())
    , mUncaught(std::uncaught_exceptions())
{
    if (!mDb)
        throw NilObjectException(QStringLiteral("No document is open."));
    auto& s = state();
    mOutermost = s.scopeDepth == 0;
    if (mOutermost)
        mTransaction = std::make_unique<SQLiteTransaction>(*mDb);
    ++s.scopeDepth;
}

void ActionScope::commit()
{
    if (mDone)
        return;
    mDone = true;
    auto& s = state();
    --s.scopeDepth;
    if (!mOutermost)
        return;
    try {
        // The document may have been replaced meanwhile; then nothing is pending.
        if (Module_Database::MainDatabase() == mDb)
            flushPending();
        mTransaction->commit();
    } catch (...) {
        dropAction();
        throw;
    }
    mTransaction.reset();
    takeWrittenAsStored();
}

void ActionScope::dropAction()
{
    // The action is dropped whole: its caller puts the held roster back to
    // what the document holds, so no later action may write its marks (each
    // later save would fail the same way, or store what the user saw undone).
    mTransaction.reset();
    auto& s = state();
    s.participantsDirty = s.dailyRosterDirty = false;
    // Rolled back: the row holds what it held before.
    forgetWritten();
}

void ActionScope::rollback()
{
    if (mDone)
        return;
    mDone = true;
    --state().scopeDepth;
    if (mOutermost)
        dropAction();
}

ActionScope::~ActionScope() noexcept(false)
{
    if (mDone)
        return;
    if (std::uncaught_exceptions() > mUncaught) {
        mDone = true;
        --state().scopeDepth;
        if (mOutermost)
            dropAction();
        return;
    }
    commit();
}

bool inActionScope()
{
    return state().scopeDepth > 0;
}

// ---- term creation and load ----

QString InitializeTermMessage(InitializeTermResult result)
{
    switch (result) {
    case InitializeTermResult::NoRegistrarsSelected:
        return QStringLiteral("There are no registrars selected!");
    case InitializeTermResult::StartAfterEnd:
        return QStringLiteral("Error. Term start is after term end");
    case InitializeTermResult::TermHasRoster:
        return QStringLiteral("This term already has a roster.");
    case InitializeTermResult::Created:
        break;
    }
    return {};
}

namespace {

// Everything that makes up the held term.
struct HeldTerm {
    std::int64_t id = -1;
    std::vector<std::shared_ptr<ParticipantRecord>> registrars;
    std::vector<std::shared_ptr<const ShiftRecord>> shifts;
    std::shared_ptr<DailyRosterDictionary> dailyRoster;
    std::vector<std::shared_ptr<Registrar>> mRegistrars;
    QString storedParticipants;
    QString storedShifts;
    QString storedDailyRoster;
};

// Exchanges the held term with `other`. The module's lists stay the same
// objects (readers may keep references to them); only their contents move.
void swapHeld(HeldTerm& other)
{
    auto& s = state();
    std::swap(s.heldTermID, other.id);
    s.registrars.swap(other.registrars);
    s.shifts.swap(other.shifts);
    s.dailyRoster.swap(other.dailyRoster);
    s.mRegistrars.swap(other.mRegistrars);
    s.storedParticipants.swap(other.storedParticipants);
    s.storedShifts.swap(other.storedShifts);
    s.storedDailyRoster.swap(other.storedDailyRoster);
    dropIndexMaps();
}

std::vector<std::shared_ptr<ParticipantRecord>> readParticipants(const RowSet::Row& row)
{
    const QString what = QStringLiteral("participants");
    const Json list = parseColumn(row, QStringLiteral("Participants"), what);
    if (!list.is_array())
        damaged(what, QStringLiteral("they are not a list"));
    std::vector<std::shared_ptr<ParticipantRecord>> records;
    records.reserve(list.size());
    for (const Json& p : list) {
        try {
            records.push_back(ParticipantRecord::fromJson(p));
        } catch (const RuntimeException& e) {
            damaged(what, e.Message());
        }
        if (!records.back()->HasKey(QStringLiteral("Reg_ID")))
            damaged(what, QStringLiteral("participant ") + QString::number(records.size()) + QStringLiteral(" has no Reg_ID"));
    }
    return records;
}

std::vector<std::shared_ptr<const ShiftRecord>> readShifts(const RowSet::Row& row)
{
    const QString what = QStringLiteral("shifts");
    const Json list = parseColumn(row, QStringLiteral("Shifts"), what);
    if (!list.is_array())
        damaged(what, QStringLiteral("they are not a list"));
    std::vector<std::shared_ptr<const ShiftRecord>> shifts;
    shifts.reserve(list.size());
    for (const Json& shift : list) {
        try {
            shifts.push_back(std::make_shared<const ShiftRecord>(ShiftRecord::fromJson(shift)));
        } catch (const RuntimeException& e) {
            damaged(what, e.Message());
        }
    }
    return shifts;
}

// The grid, the placement check and every later save rely on this shape: a
// roster that lacks it is refused whole rather than shown in part.
std::shared_ptr<DailyRosterDictionary> readDailyRoster(const RowSet::Row& row,
                                                       const std::vector<std::shared_ptr<const ShiftRecord>>& shifts,
                                                       const std::vector<std::shared_ptr<ParticipantRecord>>& registrars)
{
    const QString what = QStringLiteral("daily roster");
    const Json object = parseColumn(row, QStringLiteral("DailyRoster"), what);
    auto roster = std::make_shared<DailyRosterDictionary>();
    try {
        roster->LoadDictionary(object);
    } catch (const RuntimeException& e) {
        damaged(what, e.Message());
    }
    QSet<std::int64_t> participants;
    for (const auto& p : registrars)
        participants.insert(p->Reg_ID());
    QDate previous;
    for (const auto& day : *roster) {
        if (!day->Date.isValid())
            damaged(what, QStringLiteral("\"") + Platform::isolatedName(day->SQLDate) + QStringLiteral("\" is not a date"));
        // The grid finds a block's days by row: row n + k must be k days on.
        if (previous.isValid() && day->Date != previous.addDays(1))
            damaged(what, day->SQLDate + QStringLiteral(" does not follow ") + Platform::toSQLDate(previous));
        previous = day->Date;
        if (day->NullArray || day->Slots.size() != shifts.size())
            damaged(what, QStringLiteral("%1 holds %2 of the term's %3 shift slots")
                              .arg(day->SQLDate)
                              .arg(day->NullArray ? 0 : static_cast<qsizetype>(day->Slots.size()))
                              .arg(static_cast<qsizetype>(shifts.size())));
        for (size_t i = 0; i < shifts.size(); ++i) {
            const RosterSlot& slot = day->Slots[i];
            if (slot.Shift_ID != shifts[i]->Shift_ID)
                damaged(what, QStringLiteral("slot %1 of %2 holds shift %3 where the term has shift %4")
                                  .arg(i + 1)
                                  .arg(day->SQLDate)
                                  .arg(slot.Shift_ID)
                                  .arg(shifts[i]->Shift_ID));
            if (slot.AllocatedReg && *slot.AllocatedReg > 0 && !participants.contains(*slot.AllocatedReg))
                damaged(what, QStringLiteral("%1 names registrar %2, who is not a participant")
                                  .arg(day->SQLDate)
                                  .arg(*slot.AllocatedReg));
        }
    }
    return roster;
}

// Reads and checks the term's row and makes its registrars, all aside. The
// registrars re-apply their days off, which marks the participants for the
// action scope the caller holds.
HeldTerm readTerm(std::int64_t termID)
{
    const RowSet rows = Module_Database::db().SelectSQL(
        QStringLiteral("SELECT Participants, Shifts, ShiftRules, DailyRoster FROM Terms WHERE Term_ID = ?"),
        {static_cast<long long>(termID)});
    if (rows.rowCount() == 0)
        throw KeyNotFoundException(QStringLiteral("There is no term ") + QString::number(termID));
    const RowSet::Row row = rows[0];
    HeldTerm t;
    t.id = termID;
    t.registrars = readParticipants(row);
    t.shifts = readShifts(row);
    t.dailyRoster = readDailyRoster(row, t.shifts, t.registrars);
    t.storedParticipants = row.text(QStringLiteral("Participants"));
    t.storedShifts = row.text(QStringLiteral("Shifts"));
    t.storedDailyRoster = row.text(QStringLiteral("DailyRoster"));

    const TermRow term = TermDict().Value(termID);
    t.mRegistrars.reserve(t.registrars.size());
    for (size_t i = 0; i < t.registrars.size(); ++i) {
        try {
            t.mRegistrars.push_back(Registrar::make(t.registrars[i], static_cast<std::int64_t>(i), term));
        } catch (const InvalidArgumentException& e) {
            damaged(QStringLiteral("participants"), e.Message());
        }
    }
    return t;
}

// Swaps the term in; `previous` receives what was held. Runs inside the
// caller's action scope; nothing it marks reaches the document before that
// scope commits.
void takeTerm(std::int64_t termID, HeldTerm& previous, std::int64_t& previousChosen)
{
    auto& s = state();
    try {
        previous = readTerm(termID);
    } catch (...) {
        // The marks the half-made registrars set belong to no held term.
        s.participantsDirty = s.dailyRosterDirty = false;
        throw;
    }
    swapHeld(previous);
    previousChosen = s.currentTermID;
    s.currentTermID = termID;
}

void giveBack(HeldTerm& previous, std::int64_t previousChosen)
{
    auto& s = state();
    swapHeld(previous);
    s.currentTermID = previousChosen;
    s.participantsDirty = s.dailyRosterDirty = false;
}

} // namespace

InitializeTermResult InitializeTerm(const std::vector<std::int64_t>& regIDs)
{
    if (regIDs.empty())
        return InitializeTermResult::NoRegistrarsSelected;
    auto& s = state();
    const std::int64_t termID = s.currentTermID;
    s.currentTerm.reset();
    ActionScope scope;
    // What the held term still has to write goes into its own row first.
    flushPending();
    SQLiteDatabase& db = Module_Database::db();

    // Checked inside the transaction: a roster stored meanwhile is never overwritten.
    const RowSet existing = db.SelectSQL(QStringLiteral("SELECT DailyRoster FROM Terms WHERE Term_ID = ?"),
                                         {static_cast<long long>(termID)});
    if (existing.rowCount() == 0)
        throw KeyNotFoundException(QStringLiteral("There is no term ") + QString::number(termID));
    if (!existing[0].isNull(QStringLiteral("DailyRoster"))) {
        const QString text = existing[0].text(QStringLiteral("DailyRoster"));
        if (!text.trimmed().isEmpty()) {
            const Json stored = parseText(text, QStringLiteral("daily roster"));
            if (!stored.is_object() || !stored.empty())
                return InitializeTermResult::TermHasRoster;
        }
    }

    std::vector<std::shared_ptr<ParticipantRecord>> registrars;
    const RegistrarTable table = RegistrarDict();
    for (std::int64_t id : regIDs)
        registrars.push_back(ParticipantRecord::fromRegistrar(id, table.Value(id)));

    std::vector<std::shared_ptr<const ShiftRecord>> shifts;
    for (std::int64_t kind : {Shift::Weekday, Shift::Weekend, Shift::NightShift, Shift::PublicHoliday, Shift::NonOT}) {
        const auto kindTable = ShiftDict(kind);
        for (const auto& [id, record] : *kindTable)
            shifts.push_back(record);
    }

    const TermRow term = TermDict().Value(termID);
    const QDate start = parseSQLDate(term.StartDate);
    const QDate end = parseSQLDate(term.EndDate);
    if (start > end)
        return InitializeTermResult::StartAfterEnd;

    std::vector<std::int64_t> shiftIDs;
    shiftIDs.reserve(shifts.size());
    for (const auto& shift : shifts)
        shiftIDs.push_back(shift->Shift_ID);
    DailyRosterDictionary dailyRoster;
    for (QDate d = start; d <= end; d = d.addDays(1))
        dailyRoster.addDay(d, shiftIDs);

    Json participants = Json::array();
    for (const auto& p : registrars)
        participants.push_back(p->toJson());
    Json shiftList = Json::array();
    for (const auto& shift : shifts)
        shiftList.push_back(shift->toJson());

    db.ExecuteSQL(QStringLiteral("UPDATE Terms SET Participants = ?, Shifts = ?, DailyRoster = ? WHERE Term_ID = ?"),
                  {Platform::dumpJson(participants), Platform::dumpJson(shiftList), dailyRoster.ToJSON(),
                   static_cast<long long>(termID)});
    if (db.Changes() == 0)
        throw KeyNotFoundException(QStringLiteral("There is no term ") + QString::number(termID)
                                   + QStringLiteral(" to create the roster in"));

    // The roster worked on always comes from the column's text, as a load gives it.
    HeldTerm previous;
    std::int64_t previousChosen = -1;
    takeTerm(termID, previous, previousChosen);
    try {
        scope.commit();
    } catch (...) {
        giveBack(previous, previousChosen);
        throw;
    }
    return InitializeTermResult::Created;
}

void LoadTerm(std::int64_t termID)
{
    auto& s = state();
    // Nothing below may answer with the term held before.
    s.currentTerm.reset();
    ActionScope scope;
    flushPending();
    HeldTerm previous;
    std::int64_t previousChosen = -1;
    takeTerm(termID, previous, previousChosen);
    try {
        scope.commit();
    } catch (const DatabaseException& e) {
        // All a load writes is derived again by every load (the leave lists,
        // the days off re-marked): a document that cannot be written, or is
        // locked, still shows its terms.
        qCWarning(lcRoster) << "term" << termID << "loaded without writing its re-applied leave:" << e.Message();
    } catch (...) {
        giveBack(previous, previousChosen);
        throw;
    }
    qCDebug(lcRoster) << "term" << s.heldTermID << "loaded:" << s.registrars.size() << "registrars,"
                      << s.shifts.size() << "shifts," << s.dailyRoster->Count() << "days";
}

QString TermShiftRangeNotice()
{
    QStringList lines;
    QSet<std::int64_t> seen;
    for (const auto& record : state().shifts) {
        if (!record || seen.contains(record->Shift_ID))
            continue;
        seen.insert(record->Shift_ID);
        const Shift shift(record->Shift_ID);
        lines << (shift.hasData() ? shift : Shift(record)).OutOfRangeSettings();
    }
    return lines.join(Platform::kLineEnd);
}

void LoadCurrentTerm()
{
    LoadTerm(state().currentTermID);
}

void ResetModel()
{
    auto& s = state();
    s.currentTermID = -1;
    s.heldTermID = -1;
    s.registrars.clear();
    s.shifts.clear();
    s.dailyRoster.reset();
    s.mRegistrars.clear();
    s.storedParticipants.clear();
    s.storedShifts.clear();
    s.storedDailyRoster.clear();
    forgetWritten();
    s.currentTerm.reset();
    dropIndexMaps();
    s.shiftDictAll.reset();
    s.holidays.reset();
    s.minSumLevel.reset();
    s.participantsDirty = s.dailyRosterDirty = false;
}

} // namespace Roster
