#include "core/Module_Database.h"

#include "core/Module_ErrorHandling.h"
#include "platform/Conventions.h"
#include "platform/DocumentLock.h"
#include "platform/Log.h"
#include "platform/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Module_Database {
namespace {

struct State {
    std::shared_ptr<SQLiteDatabase> db;
    QString file;
    bool readOnly = false;
    bool openElsewhere = false;
    QMap<int, ReplacementListener> listeners;
    int nextListener = 1;
};

State& state()
{
    static State s;
    return s;
}

void replace(std::shared_ptr<SQLiteDatabase> db, const QString& file, bool readOnly = false,
             bool openElsewhere = false)
{
    State& s = state();
    s.db = std::move(db);
    s.file = file;
    s.readOnly = readOnly;
    s.openElsewhere = openElsewhere;
    // Copy first: a listener may remove itself.
    const auto listeners = s.listeners;
    for (const auto& listener : listeners)
        listener();
}

// Only a file, a folder or a file system that takes no writing makes a
// document read-only; a full disk or a passing fault of the disk does not,
// and another program's lock is no trouble of the file's at all.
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
        return systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS;
#endif
    default:
        return false;
    }
}

// SQLite opens a file it may not write read-only without a word, and some
// files fail only at their first write (a folder that takes no journal):
// find out now, with one write that is rolled back at once.
bool canWrite(SQLiteDatabase& db)
{
    if (sqlite3_db_readonly(db.handle(), "main") == 1)
        return false;
    int code = SQLITE_OK;
    int systemErrno = 0;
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
    document.file = QFileInfo(file).absoluteFilePath();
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
        document.readOnly = document.openElsewhere || !canWrite(*document.db);
    } catch (const DatabaseException& e) {
        Module_ErrorHandling::LogReport(e, QStringLiteral("Module_Database.OpenMainDatabase"));
        return std::nullopt;
    }
    // A document this program cannot write keeps no one else from writing it.
    if (document.readOnly && !shared)
        lock->release();
    qCInfo(lcDatabase).noquote() << "Connected" << document.file
                                 << (document.openElsewhere ? "read-only: another program has it open"
                                     : document.readOnly    ? "read-only"
                                                            : "for writing");
    return document;
}

void UseMainDatabase(ConnectedDocument document)
{
    replace(std::move(document.db), document.file, document.readOnly, document.openElsewhere);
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

bool MainDatabaseIsOpenElsewhere()
{
    const State& s = state();
    return s.db && s.openElsewhere && (!s.db->lock() || s.db->lock()->isHeldElsewhere());
}

namespace {

// SQLite's own files beside a database. It applies a journal or a WAL to
// whatever file next has the database's name, whether it belongs to it or not.
QStringList sideFilesOf(const QString& file)
{
    QStringList present;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(file + QLatin1String(suffix)))
            present << file + QLatin1String(suffix);
    return present;
}

// An empty file of a new name in `folder`, made so that no one else's file is
// taken. Its name is as short for a long target as for a short one, so that
// SQLite's "-journal" beside it fits wherever the target's own name does.
QString makeStagingFile(const QString& folder, QString* error)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        const QString name = folder + QStringLiteral("/.kestrovane-save-") + suffix;
        if (QFileInfo::exists(name) || !sideFilesOf(name).isEmpty())
            continue;
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!QFileInfo::exists(name)) {
            *error = file.errorString();
            return {};
        }
    }
    *error = QStringLiteral("No unused name for the copy was found in the folder.");
    return {};
}

void removeStagingFile(const QString& staging)
{
    for (const QString& side : sideFilesOf(staging))
        QFile::remove(side);
    QFile::remove(staging);
}

// A rollback journal SQLite would play back: one that an open transaction
// still writes, or one left by a crash. A journal kept after a commit
// (journal_mode PERSIST or TRUNCATE) is empty or begins with a zero.
bool isLiveJournal(const QString& journal)
{
    QFile file(journal);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    char first = 0;
    return file.read(&first, 1) == 1 && first != 0;
}

// Leaves none of the target's side files to be applied to the copy moved
// into its place. A database's own are settled by SQLite first (a hot journal
// rolled back, a WAL checkpointed into the file and removed), so a crash at
// any step leaves the old file whole; those of no database (the file is gone,
// or SQLite cannot read it) hold nothing of anything and are removed.
QString clearSideFiles(const QString& target)
{
    if (sideFilesOf(target).isEmpty())
        return {};
    const QString inUse = Platform::isolatedName(QDir::toNativeSeparators(target))
        + QStringLiteral(" is open in another program, so it cannot be replaced.");
    if (QFileInfo(target).isFile()) {
        bool database = true;
        try {
            SQLiteDatabase old(target);
            old.Connect();
            // The first read rolls a hot journal back or takes the WAL in; the
            // close of the last connection checkpoints the WAL and removes it.
            old.SelectSQL(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const DatabaseException& e) {
            switch (e.ErrorNumber()) {
            case SQLITE_NOTADB:
            case SQLITE_CORRUPT:
                database = false;
                break;
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return inUse;
            default:
                return e.Message();
            }
        }
        // Left after that close: another connection still uses them, and
        // would go on writing them beside the new file.
        if (database
            && (QFileInfo::exists(target + QStringLiteral("-wal")) || isLiveJournal(target + QStringLiteral("-journal"))))
            return inUse;
    }
    for (const QString& side : sideFilesOf(target)) {
        QFile file(side);
        if (!file.remove() && file.exists())
            return Platform::isolatedName(QDir::toNativeSeparators(side)) + QStringLiteral(" could not be removed: ")
                + file.errorString();
    }
    return {};
}

// The copy into `file`, or why it was not made.
QString exportInto(const QString& file)
{
    QFileInfo info(file);
    // A link is followed: the file it names gets the copy, and the link stays.
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    info = QFileInfo(target);
    // Held until the copy is in place, so no other window of Kestrovane starts
    // writing the old file, and leaving its journal beside the new one, meanwhile.
    std::optional<DocumentLock> guard;
    if (info.exists()) {
        if (!info.isWritable())
            return Platform::isolatedName(QDir::toNativeSeparators(target)) + QStringLiteral(" may not be written.");
        const std::shared_ptr<SQLiteDatabase>& current = state().db;
        const bool openHere = current && current->lock() && current->lock()->isOn(target);
        guard.emplace(target);
        // Moved over, the other program would go on writing into a file no longer there.
        if (openHere || guard->outcome() == DocumentLock::Outcome::HeldElsewhere)
            return Platform::isolatedName(QDir::toNativeSeparators(target))
                + QStringLiteral(" is open in a window of Kestrovane, so it cannot be replaced.");
    }
    QString error;
    const QString staging = makeStagingFile(info.absolutePath(), &error);
    if (staging.isEmpty())
        return error;
    try {
        {
            SQLiteDatabase copy(staging);
            copy.Connect();
            db().BackupTo(copy);
        }
        error = clearSideFiles(target);
        if (error.isEmpty()) {
            if (info.exists())
                QFile::setPermissions(staging, QFile::permissions(target));
            std::error_code failure;
            std::filesystem::rename(std::filesystem::path(staging.toStdU16String()),
                                    std::filesystem::path(target.toStdU16String()), failure);
            if (!failure)
                return {};
            error = QString::fromLocal8Bit(failure.message());
        }
    } catch (const RuntimeException& e) {
        error = e.Message();
    }
    removeStagingFile(staging);
    return error;
}

} // namespace

bool ExportDatabase(const QString& file)
{
    if (file.isEmpty())
        return false;
    // A failed copy must never read as saved: the caller closes the window on True.
    const QString error = exportInto(file);
    if (error.isEmpty())
        return true;
    Platform::dialogs().messageBox(QStringLiteral("An error occurred. Error: ") + error);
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
