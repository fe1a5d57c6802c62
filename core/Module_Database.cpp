#include "core/Module_Database.h"

#include "core/Module_ErrorHandling.h"
#include "platform/Conventions.h"
#include "platform/DocumentLock.h"
#include "platform/FileNames.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace Module_Database {
namespace {

struct State {
    std::shared_ptr<SQLiteDatabase> db;
    QString file;
    bool readOnly = false;
    bool openElsewhere = false;
    bool nameTooLong = false;
    QMap<int, ReplacementListener> listeners;
    int nextListener = 1;
    // The locks of documents connected to be opened that may not be in use yet.
    std::vector<std::weak_ptr<DocumentLock>> opening;
};

State& state()
{
    static State s;
    return s;
}

void replace(std::shared_ptr<SQLiteDatabase> db, const QString& file, bool readOnly = false,
             bool openElsewhere = false, bool nameTooLong = false)
{
    State& s = state();
    s.db = std::move(db);
    s.file = file;
    s.readOnly = readOnly;
    s.openElsewhere = openElsewhere;
    s.nameTooLong = nameTooLong;
    // Copy first: a listener may remove itself.
    const auto listeners = s.listeners;
    for (const auto& listener : listeners)
        listener();
}

// Only a file, a folder or a file system that takes no writing makes a
// document read-only (or a name that leaves the journal beside it no room);
// a full disk or a passing fault of the disk does not, and another program's
// lock is no trouble of the file's at all.
bool refusesWriting(int code, int systemErrno)
{
    switch (code) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return true;
#ifdef Q_OS_WIN
    // Windows reports its own error numbers: a journal that cannot be made is a refusal.
    case SQLITE_CANTOPEN:
        return true;
#else
    case SQLITE_CANTOPEN: // the journal beside the file
    case SQLITE_IOERR:
        return systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS || systemErrno == ENAMETOOLONG;
#endif
    default:
        return false;
    }
}

// SQLite opens a file it may not write read-only without a word, and some
// files fail only at their first write (a folder that takes no journal):
// find out now, with one write that is rolled back at once. `systemErrno`
// tells what the system refused.
bool canWrite(SQLiteDatabase& db, int& systemErrno)
{
    systemErrno = 0;
    if (sqlite3_db_readonly(db.handle(), "main") == 1)
        return false;
    int code = SQLITE_OK;
    const auto failed = [&](const DatabaseException& e) {
        // Read at once: the rollback that follows may set its own.
        if (code == SQLITE_OK) {
            code = e.ErrorNumber();
            systemErrno = sqlite3_system_errno(db.handle());
        }
    };
    try {
        const std::int64_t version = db.SelectSQL(QStringLiteral("PRAGMA user_version")).row(0).at(0).toInteger();
        SQLiteTransaction probe(db);
        try {
            db.ExecuteSQL(QStringLiteral("PRAGMA user_version = ") + QString::number(version));
        } catch (const DatabaseException& e) {
            failed(e);
        }
        // Leaving the scope rolls the probe back.
    } catch (const DatabaseException& e) {
        failed(e);
    }
    return !refusesWriting(code, systemErrno);
}

// "A", "A and B", "A, B and C".
QString listed(const QStringList& names)
{
    if (names.size() < 2)
        return names.value(0);
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + names.last();
}

struct TableColumns {
    QString table;
    QStringList columns;
};

// The tables and columns a new document gets, which are the ones the pages read.
const std::vector<TableColumns>& documentTables()
{
    static const std::vector<TableColumns> tables = [] {
        SQLiteDatabase model;
        model.Connect();
        for (const QString& statement : SchemaStatements())
            model.ExecuteSQL(statement);
        std::vector<TableColumns> made;
        for (const auto& table : model.SelectSQL(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                 "ORDER BY rowid"))) {
            TableColumns t{table.text(QStringLiteral("name")), {}};
            for (const auto& column :
                 model.SelectSQL(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {t.table}))
                t.columns << column.text(QStringLiteral("name"));
            made.push_back(std::move(t));
        }
        return made;
    }();
    return tables;
}

// What keeps `db` from being a document, as clauses for the user; empty when
// nothing does. Only the program's own table and column names are named.
QStringList lackingParts(SQLiteDatabase& db)
{
    QStringList missing;
    QStringList views;
    QStringList virtualTables;
    QStringList columnClauses;
    for (const TableColumns& t : documentTables()) {
        const RowSet found = db.SelectSQL(
            QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type IN ('table', 'view')"),
            {t.table});
        if (found.isEmpty()) {
            missing << t.table;
            continue;
        }
        if (found[0].text(QStringLiteral("type")) == QLatin1String("view")) {
            views << t.table;
            continue;
        }
        if (found[0].text(QStringLiteral("sql")).trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
            virtualTables << t.table;
            continue;
        }
        QSet<QString> present;
        for (const auto& column : db.SelectSQL(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {t.table}))
            present.insert(column.text(QStringLiteral("name")).toLower());
        QStringList absent;
        for (const QString& column : t.columns)
            if (!present.contains(column.toLower()))
                absent << column;
        if (!absent.isEmpty())
            columnClauses << QStringLiteral("its table %1 lacks the column%2 %3")
                                 .arg(t.table, absent.size() == 1 ? QString() : QStringLiteral("s"), listed(absent));
    }
    QStringList clauses;
    if (missing.size() == static_cast<qsizetype>(documentTables().size()))
        clauses << QStringLiteral("it holds none of the document's tables");
    else if (missing.size() == 1)
        clauses << QStringLiteral("it has no table ") + missing[0];
    else if (!missing.isEmpty())
        clauses << QStringLiteral("it lacks the tables ") + listed(missing);
    if (views.size() == 1)
        clauses << views[0] + QStringLiteral(" is a view, not a table");
    else if (!views.isEmpty())
        clauses << listed(views) + QStringLiteral(" are views, not tables");
    if (virtualTables.size() == 1)
        clauses << virtualTables[0] + QStringLiteral(" is a virtual table, not a stored one");
    else if (!virtualTables.isEmpty())
        clauses << listed(virtualTables) + QStringLiteral(" are virtual tables, not stored ones");
    clauses << columnClauses;
    return clauses;
}

QString refusalOf(const QString& file, const QStringList& clauses)
{
    return Platform::isolatedName(QDir::toNativeSeparators(file))
        + QStringLiteral(" cannot be opened as a Kestrovane document: ") + clauses.join(QStringLiteral("; "))
        + QLatin1Char('.');
}

// The open document's lock when `file` is the open document's file (opening
// it again must not find it "open elsewhere"), else a new try.
std::shared_ptr<DocumentLock> lockFor(const QString& file, bool* shared)
{
    const std::shared_ptr<SQLiteDatabase>& current = state().db;
    if (current && current->lock() && current->lock()->isHeld() && current->lock()->isOn(file)) {
        *shared = true;
        return current->lock();
    }
    *shared = false;
    return std::make_shared<DocumentLock>(file);
}

void forgetOpened()
{
    auto& opening = state().opening;
    opening.erase(std::remove_if(opening.begin(), opening.end(), [](const auto& lock) { return lock.expired(); }),
                  opening.end());
}

// Until it is dropped or made the open document, a save must not replace it.
void rememberOpening(const std::shared_ptr<DocumentLock>& lock)
{
    forgetOpened();
    state().opening.push_back(lock);
}

const QString kNameTooLongReason = QStringLiteral(
    "The document's file name is too long for SQLite to keep its journal beside it, so nothing can be saved into "
    "it; give the file a shorter name to edit it.");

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
    if (state().db && state().openElsewhere && e.ErrorNumber() == SQLITE_READONLY) {
        if (MainDatabaseIsOpenElsewhere())
            return QStringLiteral("The document is open in another window of Kestrovane, so no change made in this "
                                  "window is saved.");
        // The other program has ended since (or was killed): its lock is gone.
        return QStringLiteral("This window opened the document read-only, so no change made in it is saved; open "
                              "the document again from the File menu to make it writable.");
    }
    if (state().db && state().nameTooLong)
        return kNameTooLongReason;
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
    const QString message = QStringLiteral("An error occurred. ") + FailedWriteReason(e);
    qCInfo(lcDatabase).noquote() << "Write refused:" << message;
    return message;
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

std::optional<ConnectedDocument> ConnectMainDatabase(const QString& file, QString* refusal)
{
    if (refusal)
        refusal->clear();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    ConnectedDocument document;
    // The file SQLite opens, named as the system reaches it: a path with ".."
    // after a folder link is not read as text.
    document.file = Platform::linkedFile(file).path;
    if (document.file.isEmpty())
        return std::nullopt;
    // Refused before anything opens it: SQLite would take an empty file for
    // an empty database and write its first page there at the first edit.
    if (QFileInfo(document.file).size() == 0) {
        if (refusal)
            *refusal = refusalOf(document.file, {QStringLiteral("the file is empty, so it holds none of the document's tables")});
        return std::nullopt;
    }
    bool shared = false;
    const std::shared_ptr<DocumentLock> lock = lockFor(document.file, &shared);
    document.openElsewhere = lock->outcome() == DocumentLock::Outcome::HeldElsewhere;
    document.db = std::make_shared<SQLiteDatabase>(document.file);
    try {
        // Another program writes this document: nothing may be written from here.
        if (document.openElsewhere)
            document.db->ConnectReadOnly();
        else
            document.db->Connect();
        document.db->holdUntilClosed(lock);
        // SQLite reads the file lazily; one cheap query makes a file that is
        // not a database fail here, not at the first page's query.
        document.db->SelectSQL(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        const QStringList lacking = lackingParts(*document.db);
        if (!lacking.isEmpty()) {
            if (refusal)
                *refusal = refusalOf(document.file, lacking);
            return std::nullopt;
        }
        int refused = 0;
        document.readOnly = document.openElsewhere || !canWrite(*document.db, refused);
        document.nameTooLong = document.readOnly && !document.openElsewhere && refused == ENAMETOOLONG;
    } catch (const DatabaseException& e) {
        Module_ErrorHandling::LogReport(e, QStringLiteral("Module_Database.OpenMainDatabase"));
        return std::nullopt;
    }
    // A document this program cannot write keeps no one else from writing it.
    if (document.readOnly && !shared)
        lock->release();
    if (!shared)
        rememberOpening(lock);
    qCInfo(lcDatabase).noquote() << "Connected" << document.file
                                 << (document.openElsewhere ? "read-only: another program has it open"
                                     : document.readOnly    ? "read-only"
                                                            : "for writing");
    return document;
}

void UseMainDatabase(ConnectedDocument document)
{
    replace(std::move(document.db), document.file, document.readOnly, document.openElsewhere, document.nameTooLong);
}

bool OpenMainDatabase(const QString& file, QString* refusal)
{
    std::optional<ConnectedDocument> document = ConnectMainDatabase(file, refusal);
    if (!document)
        return false;
    UseMainDatabase(std::move(*document));
    return true;
}

bool MainDatabaseIsReadOnly()
{
    return state().db && state().readOnly;
}

bool MainDatabaseNameIsTooLong()
{
    return state().db && state().nameTooLong;
}

bool MainDatabaseIsOpenElsewhere()
{
    const State& s = state();
    return s.db && s.openElsewhere && (!s.db->lock() || s.db->lock()->isHeldElsewhere());
}

bool IsBeingOpened(const QString& file)
{
    forgetOpened();
    const auto& opening = state().opening;
    const std::shared_ptr<DocumentLock> current = state().db ? state().db->lock() : nullptr;
    return std::any_of(opening.begin(), opening.end(), [&](const auto& weak) {
        const std::shared_ptr<DocumentLock> lock = weak.lock();
        return lock && lock != current && lock->isOn(file);
    });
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
