#include "core/Module_Database.h"

#include "core/Module_ErrorHandling.h"
#include "platform/Conventions.h"
#include "platform/Services.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <sqlite3.h>

namespace Module_Database {
namespace {

struct State {
    std::shared_ptr<SQLiteDatabase> db;
    QString file;
    bool readOnly = false;
    QMap<int, ReplacementListener> listeners;
    int nextListener = 1;
};

State& state()
{
    static State s;
    return s;
}

void replace(std::shared_ptr<SQLiteDatabase> db, const QString& file, bool readOnly = false)
{
    State& s = state();
    s.db = std::move(db);
    s.file = file;
    s.readOnly = readOnly;
    // Copy first: a listener may remove itself.
    const auto listeners = s.listeners;
    for (const auto& listener : listeners)
        listener();
}

// SQLite opens a file it may not write read-only without a word, and some
// files fail only at their first write (a folder that takes no journal):
// find out now, with one write that is rolled back at once.
bool canWrite(SQLiteDatabase& db)
{
    if (sqlite3_db_readonly(db.handle(), "main") == 1)
        return false;
    try {
        const std::int64_t version = db.SelectSQL(QStringLiteral("PRAGMA user_version")).row(0).at(0).toInteger();
        SQLiteTransaction probe(db);
        db.ExecuteSQL(QStringLiteral("PRAGMA user_version = ") + QString::number(version));
        // Leaving the scope rolls the probe back.
    } catch (const DatabaseException& e) {
        // Another program's lock passes; the file itself is not the trouble.
        return e.ErrorNumber() == SQLITE_BUSY || e.ErrorNumber() == SQLITE_LOCKED;
    }
    return true;
}

} // namespace

std::shared_ptr<SQLiteDatabase> MainDatabase()
{
    return state().db;
}

SQLiteDatabase& db()
{
    if (!state().db)
        throw NilObjectException(QStringLiteral("No document is open."));
    return *state().db;
}

QString MainDatabaseFile()
{
    return state().file;
}

QString FailedWriteReason(const DatabaseException& e)
{
    const QString file = state().file;
    // SQLite keeps writing into a file it still holds open; once the file is
    // gone it answers "attempt to write a readonly database", which misleads.
    if (state().db && !file.isEmpty() && !QFileInfo::exists(file))
        return QStringLiteral("The document's file is no longer there: ")
            + Platform::isolatedName(QDir::toNativeSeparators(file))
            + QStringLiteral(" was moved or deleted, so nothing more can be saved into it.");
    return e.Message();
}

QString FailedWriteMessage(const DatabaseException& e)
{
    return QStringLiteral("An error occurred. ") + FailedWriteReason(e);
}

// The keys that other rows and term rosters name (registrars, shifts, terms,
// rules) are AUTOINCREMENT, so SQLite never hands a deleted key to a new row.
QStringList SchemaStatements()
{
    QString shifts = QStringLiteral("CREATE TABLE Shifts (");
    shifts += QStringLiteral("Shift_ID INTEGER, ");
    shifts += QStringLiteral("Name TEXT DEFAULT 'New Shift', ");
    shifts += QStringLiteral("ShortName TEXT, ");
    shifts += QStringLiteral("Type INTEGER DEFAULT ") + QString::number(kWeekdayShiftType) + QStringLiteral(", ");
    shifts += QStringLiteral("ShiftTime TEXT, ");
    shifts += QStringLiteral("BlockStartDay INTEGER DEFAULT 0, ");
    shifts += QStringLiteral("Duration INTEGER DEFAULT 1, ");
    shifts += QStringLiteral("BlockDaysPre INTEGER DEFAULT 0, ");
    shifts += QStringLiteral("BlockDaysPost INTEGER DEFAULT 0, ");
    shifts += QStringLiteral("Participants INTEGER DEFAULT 0, ");
    shifts += QStringLiteral("PRIMARY KEY(Shift_ID AUTOINCREMENT))");

    return {
        QStringLiteral("CREATE TABLE Registrars (Reg_ID INTEGER, LastName TEXT, FirstName TEXT, "
                       "Level INTEGER DEFAULT 1, Transition TEXT DEFAULT 'start', Notes TEXT, "
                       "PRIMARY KEY(Reg_ID AUTOINCREMENT))"),
        shifts,
        QStringLiteral("CREATE TABLE ShiftRules (Rule_ID INTEGER, Type TEXT DEFAULT 'MinSumLevel', Rule TEXT, "
                       "PRIMARY KEY(Rule_ID AUTOINCREMENT))"),
        QStringLiteral("CREATE TABLE Leave (Leave_ID INTEGER, Reg_fID INTEGER, Type STRING, StartSQLDate TEXT, "
                       "EndSQLDate TEXT, PRIMARY KEY(Leave_ID))"),
        QStringLiteral("CREATE TABLE Terms (Term_ID INTEGER, Year INTEGER, TermNo INTEGER, StartDate TEXT, "
                       "EndDate TEXT, Participants TEXT, Shifts TEXT, ShiftRules TEXT, DailyRoster TEXT, "
                       "PRIMARY KEY(Term_ID AUTOINCREMENT))"),
        QStringLiteral("CREATE TABLE PublicHolidays (PubHol_ID INTEGER, SQLDate TEXT, Name TEXT, "
                       "PRIMARY KEY(PubHol_ID))"),
    };
}

bool CreateMainDatabaseSchema(SQLiteDatabase& target)
{
    QStringList errors;
    for (const QString& statement : SchemaStatements()) {
        try {
            target.ExecuteSQL(statement);
        } catch (const DatabaseException& e) {
            errors << QStringLiteral("Error ") + QString::number(e.ErrorNumber()) + QStringLiteral(" - ") + e.Message();
        }
    }
    if (errors.isEmpty())
        return true;
    Module_ErrorHandling::LogDebugError(
        QStringLiteral("Module_Database.CreateMainDatabaseSchema") + Platform::kLineEnd + errors.join(Platform::kLineEnd),
        true, nullptr);
    return false;
}

bool CreateMainDatabaseSchema()
{
    return CreateMainDatabaseSchema(db());
}

bool OpenMainDatabaseInMemory()
{
    auto fresh = std::make_shared<SQLiteDatabase>();
    try {
        fresh->Connect();
        fresh->ExecuteSQL(QStringLiteral("PRAGMA page_size = 8192;"));
        if (!CreateMainDatabaseSchema(*fresh))
            return false;
    } catch (const DatabaseException& e) {
        Module_ErrorHandling::LogReport(e, QStringLiteral("Module_Database.OpenMainDatabaseInMemory"));
        return false;
    }
    // Only a working document replaces the open one.
    replace(std::move(fresh), QString());
    return true;
}

std::optional<ConnectedDocument> ConnectMainDatabase(const QString& file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    ConnectedDocument document;
    document.file = QFileInfo(file).absoluteFilePath();
    document.db = std::make_shared<SQLiteDatabase>(document.file);
    try {
        document.db->Connect();
        // SQLite reads the file lazily; one cheap query makes a file that is
        // not a database fail here, not at the first page's query.
        document.db->SelectSQL(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        document.readOnly = !canWrite(*document.db);
    } catch (const DatabaseException& e) {
        Module_ErrorHandling::LogReport(e, QStringLiteral("Module_Database.OpenMainDatabase"));
        return std::nullopt;
    }
    return document;
}

void UseMainDatabase(ConnectedDocument document)
{
    replace(std::move(document.db), document.file, document.readOnly);
}

bool OpenMainDatabase(const QString& file)
{
    std::optional<ConnectedDocument> document = ConnectMainDatabase(file);
    if (!document)
        return false;
    UseMainDatabase(std::move(*document));
    return true;
}

bool MainDatabaseIsReadOnly()
{
    return state().db && state().readOnly;
}

bool ExportDatabase(const QString& file)
{
    if (file.isEmpty())
        return false;
    try {
        SQLiteDatabase target(file);
        target.CreateDatabase();
        db().BackupTo(target);
        return true;
    } catch (const IOException& e) {
        Platform::dialogs().messageBox(QStringLiteral("An error occurred. Error: ") + e.Message());
    } catch (const DatabaseException& e) {
        // A failed copy must never read as saved: the caller closes the window on True.
        Platform::dialogs().messageBox(QStringLiteral("An error occurred. Error: ") + e.Message());
    }
    return false;
}

int addReplacementListener(ReplacementListener listener)
{
    const int id = state().nextListener++;
    state().listeners.insert(id, std::move(listener));
    return id;
}

void removeReplacementListener(int id)
{
    state().listeners.remove(id);
}

void setMainDatabase(std::shared_ptr<SQLiteDatabase> db, const QString& file)
{
    replace(std::move(db), file);
}

} // namespace Module_Database
