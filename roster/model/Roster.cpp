#include "roster/model/ModelState.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/Log.h"

#include <exception>

namespace Roster {

using Platform::Json;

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

void writeParticipants(SQLiteDatabase& db, std::int64_t termID)
{
    Json list = Json::array();
    for (const auto& p : state().registrars)
        list.push_back(p->toJson());
    db.ExecuteSQL(QStringLiteral("UPDATE Terms SET Participants = ? WHERE Term_ID = ?"),
                  {Platform::dumpJson(list), static_cast<long long>(termID)});
    if (db.Changes() == 0)
        throw KeyNotFoundException(QStringLiteral("There is no term ") + QString::number(termID)
                                   + QStringLiteral(" to save the participants into"));
}

void writeDailyRoster(SQLiteDatabase& db, std::int64_t termID)
{
    const auto roster = state().dailyRoster;
    if (!roster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    db.ExecuteSQL(QStringLiteral("UPDATE Terms SET DailyRoster = ? WHERE Term_ID = ?"),
                  {roster->ToJSON(), static_cast<long long>(termID)});
    if (db.Changes() == 0)
        throw KeyNotFoundException(QStringLiteral("There is no term ") + QString::number(termID)
                                   + QStringLiteral(" to save the daily roster into"));
}

// Writes what an open scope has marked, before the state it reads changes.
void flushPending()
{
    auto& s = state();
    if (!s.participantsDirty && !s.dailyRosterDirty)
        return;
    SQLiteDatabase& db = Module_Database::db();
    if (s.participantsDirty) {
        writeParticipants(db, s.currentTermID);
        s.participantsDirty = false;
    }
    if (s.dailyRosterDirty) {
        writeDailyRoster(db, s.currentTermID);
        s.dailyRosterDirty = false;
    }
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
    if (termID != state().currentTermID)
        flushPending();
    state().currentTermID = termID;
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
    s.mRegistrars.clear();
    s.regIndices.reset();
    // Index by position: a registrar's constructor may save, never resize the list.
    for (size_t i = 0; i < s.registrars.size(); ++i)
        s.mRegistrars.push_back(Registrar::make(s.registrars[i], static_cast<std::int64_t>(i)));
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
    if (rows.rowCount() > 0 && !rows[0].isNull(QStringLiteral("DailyRoster")))
        result.LoadDictionary(Platform::parseJson(rows[0].text(QStringLiteral("DailyRoster"))));
    return result;
}

void SaveDailyRosterChanges()
{
    auto& s = state();
    SQLiteDatabase& db = Module_Database::db();
    if (!s.dailyRoster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    if (s.scopeDepth > 0) {
        s.dailyRosterDirty = true;
        return;
    }
    writeDailyRoster(db, s.currentTermID);
}

void SaveRegistrarTermLeaveChanges()
{
    auto& s = state();
    SQLiteDatabase& db = Module_Database::db();
    if (s.scopeDepth > 0) {
        s.participantsDirty = true;
        return;
    }
    writeParticipants(db, s.currentTermID);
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
        // The held roster stays as it is on screen; its columns stay marked so
        // the next save writes them, instead of the document silently keeping
        // the older text.
        mTransaction.reset();
        throw;
    }
    mTransaction.reset();
}

ActionScope::~ActionScope() noexcept(false)
{
    if (mDone)
        return;
    if (std::uncaught_exceptions() > mUncaught) {
        mDone = true;
        auto& s = state();
        --s.scopeDepth;
        if (mOutermost)
            mTransaction.reset();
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
    case InitializeTermResult::Created:
        break;
    }
    return {};
}

InitializeTermResult InitializeTerm(const std::vector<std::int64_t>& regIDs)
{
    flushPending();
    auto& s = state();
    s.registrars.clear();
    s.shifts.clear();
    dropIndexMaps();
    s.dailyRoster = std::make_shared<DailyRosterDictionary>();

    if (!regIDs.empty()) {
        const RegistrarTable registrars = RegistrarDict();
        for (std::int64_t id : regIDs)
            s.registrars.push_back(ParticipantRecord::fromRegistrar(id, registrars.Value(id)));
    }
    if (s.registrars.empty())
        return InitializeTermResult::NoRegistrarsSelected;

    for (std::int64_t kind : {Shift::Weekday, Shift::Weekend, Shift::NightShift, Shift::PublicHoliday, Shift::NonOT}) {
        const auto table = ShiftDict(kind);
        for (const auto& [id, record] : *table)
            s.shifts.push_back(record);
    }
    dropIndexMaps();

    const TermRow term = TermDict().Value(s.currentTermID);
    const QDate start = parseSQLDate(term.StartDate);
    const QDate end = parseSQLDate(term.EndDate);
    if (start > end)
        return InitializeTermResult::StartAfterEnd;

    std::vector<std::int64_t> shiftIDs;
    shiftIDs.reserve(s.shifts.size());
    for (const auto& shift : s.shifts)
        shiftIDs.push_back(shift->Shift_ID);
    for (QDate d = start; d <= end; d = d.addDays(1))
        s.dailyRoster->addDay(d, shiftIDs);

    Json participants = Json::array();
    for (const auto& p : s.registrars)
        participants.push_back(p->toJson());
    Json shifts = Json::array();
    for (const auto& shift : s.shifts)
        shifts.push_back(shift->toJson());

    SQLiteDatabase& db = Module_Database::db();
    db.ExecuteSQL(QStringLiteral("UPDATE Terms SET Participants = ?, Shifts = ?, DailyRoster = ? WHERE Term_ID = ?"),
                  {Platform::dumpJson(participants), Platform::dumpJson(shifts), s.dailyRoster->ToJSON(),
                   static_cast<long long>(s.currentTermID)});
    if (db.Changes() == 0)
        throw KeyNotFoundException(QStringLiteral("There is no term ") + QString::number(s.currentTermID)
                                   + QStringLiteral(" to create the roster in"));
    return InitializeTermResult::Created;
}

void LoadCurrentTerm()
{
    flushPending();
    ActionScope scope;
    auto& s = state();
    dropIndexMaps();
    const RowSet rows = Module_Database::db().SelectSQL(
        QStringLiteral("SELECT Participants, Shifts, ShiftRules, DailyRoster FROM Terms WHERE Term_ID = ?"),
        {static_cast<long long>(s.currentTermID)});
    if (rows.rowCount() == 0)
        throw KeyNotFoundException(QStringLiteral("There is no term ") + QString::number(s.currentTermID));
    const RowSet::Row row = rows[0];
    const QString participantsText = row.text(QStringLiteral("Participants"));
    const QString shiftsText = row.text(QStringLiteral("Shifts"));
    const QString dailyRosterText = row.text(QStringLiteral("DailyRoster"));

    const Json participants = Platform::parseJson(participantsText);
    if (!participants.is_array())
        throw IllegalCastException(QStringLiteral("The term's participants are not a list"));
    // Read whole before the list changes: a save made after a failed load
    // must not store a shortened list.
    std::vector<std::shared_ptr<ParticipantRecord>> records;
    for (const Json& p : participants)
        records.push_back(ParticipantRecord::fromJson(p));
    s.registrars = std::move(records);
    LoadRegistrars();

    const Json shifts = Platform::parseJson(shiftsText);
    if (!shifts.is_array())
        throw IllegalCastException(QStringLiteral("The term's shifts are not a list"));
    std::vector<std::shared_ptr<const ShiftRecord>> shiftRecords;
    for (const Json& shift : shifts)
        shiftRecords.push_back(std::make_shared<const ShiftRecord>(ShiftRecord::fromJson(shift)));
    s.shifts = std::move(shiftRecords);
    dropIndexMaps();

    auto dailyRoster = std::make_shared<DailyRosterDictionary>();
    dailyRoster->LoadDictionary(Platform::parseJson(dailyRosterText));
    s.dailyRoster = std::move(dailyRoster);
    scope.commit();
    qCDebug(lcRoster) << "term" << s.currentTermID << "loaded:" << s.registrars.size() << "registrars,"
                      << s.shifts.size() << "shifts," << s.dailyRoster->Count() << "days";
}

void ResetModel()
{
    auto& s = state();
    s.currentTermID = -1;
    s.registrars.clear();
    s.shifts.clear();
    s.dailyRoster.reset();
    s.mRegistrars.clear();
    s.currentTerm.reset();
    dropIndexMaps();
    s.shiftDictAll.reset();
    s.holidays.reset();
    s.minSumLevel.reset();
    s.participantsDirty = s.dailyRosterDirty = false;
}

} // namespace Roster
