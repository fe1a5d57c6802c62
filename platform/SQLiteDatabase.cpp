/*
 * Runs SQL on one SQLite connection and copies results into row sets that no longer need the
 * statement. Opening closes any earlier connection, then restricts what the schema may do before
 * the handle is kept. Each execute or select prepares its text or takes it from the cache, binds
 * the values, steps to the end and resets the statement on the way out. Failures leave as
 * exceptions carrying SQLite's code. SQLiteTransaction wraps a group of such calls and undoes them
 * unless commit() was reached; inside an open transaction it uses a savepoint instead.
 */
#include "platform/SQLiteDatabase.h"

#include "platform/DocumentLock.h"

#include <sqlite3.h>

#include <atomic>

namespace {

// SQLite keeps at most this many prepared statements per connection; beyond it
// the cache is dropped, so a page that builds SQL texts cannot grow it without end.
constexpr int kStatementCacheLimit = 64;

// What a schema written by someone else could make a plain write do: a
// trigger deletes rows, a view answers with rows of its choosing, a function
// in a default or a check runs. The document format has none of them.
void distrustSchema(sqlite3* db)
{
    struct Setting {
        int option;
        int value;
        const char* name;
    };
    const Setting settings[] = {
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, "triggers"},
        {SQLITE_DBCONFIG_ENABLE_VIEW, 0, "views"},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, "trusted schema"},
        {SQLITE_DBCONFIG_DEFENSIVE, 1, "defensive mode"},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, "extension loading"},
    };
    for (const Setting& s : settings) {
        // SQLite writes the setting now in force here. The start value -1 matches neither 0 nor 1,
        // so an option that was not answered counts as failed.
        int now = -1;
        const int rc = sqlite3_db_config(db, s.option, s.value, &now);
        if (rc != SQLITE_OK || now != s.value)
            throw DatabaseException(rc == SQLITE_OK ? SQLITE_ERROR : rc,
                                    QStringLiteral("SQLite could not set %1 as this program needs it.")
                                        .arg(QString::fromLatin1(s.name)));
    }
}

} // namespace

std::int64_t SqlValue::toInteger() const
{
    if (auto p = std::get_if<std::int64_t>(&mValue))
        return *p;
    // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto p = std::get_if<double>(&mValue))
        return static_cast<std::int64_t>(*p);
    if (auto p = std::get_if<QString>(&mValue)) {
        // Like SQLite's CAST: the leading number, else 0.
        const QString t = p->trimmed();
        qsizetype n = 0;
        if (n < t.size() && (t[n] == QLatin1Char('-') || t[n] == QLatin1Char('+')))
            ++n;
        while (n < t.size() && t[n].isDigit())
            ++n;
        bool ok = false;
        // " 12abc" gives 12. "abc" and "-" leave no digits to convert and give 0, as does a number
        // too large for 64 bits.
        const qlonglong v = t.left(n).toLongLong(&ok);
        return ok ? v : 0;
    }
    return 0;
}

double SqlValue::toReal() const
{
    if (auto p = std::get_if<double>(&mValue))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&mValue))
        return static_cast<double>(*p);
    // Unlike toInteger, this needs the whole text to be a number: "1.5kg" gives 0 here but 1
    // there.
    if (auto p = std::get_if<QString>(&mValue))
        return p->trimmed().toDouble();
    return 0.0;
}

QString SqlValue::toText() const
{
    if (auto p = std::get_if<QString>(&mValue))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&mValue))
        return QString::number(*p);
    // Fifteen significant digits show 0.1 as 0.1, where seventeen would show 0.10000000000000001.
    if (auto p = std::get_if<double>(&mValue))
        return QString::number(*p, 'g', 15);
    if (auto p = std::get_if<QByteArray>(&mValue))
        return QString::fromUtf8(*p);
    return {};
}

const SqlValue& RowSet::Row::value(const QString& column) const
{
    const int index = RowSet::indexIn(*mData, column);
    if (index < 0)
        throw DatabaseException(SQLITE_ERROR, QStringLiteral("no such column: %1").arg(column));
    // The reference points into the row set's data and must not outlive it.
    return mData->rows[static_cast<size_t>(mRow)][static_cast<size_t>(index)];
}

const SqlValue& RowSet::Row::at(int index) const
{
    if (index < 0 || index >= columnCount())
        throw OutOfBoundsException(QStringLiteral("column index %1 out of range").arg(index));
    return mData->rows[static_cast<size_t>(mRow)][static_cast<size_t>(index)];
}

QString RowSet::Row::columnName(int index) const
{
    if (index < 0 || index >= columnCount())
        throw OutOfBoundsException(QStringLiteral("column index %1 out of range").arg(index));
    return mData->columns[static_cast<size_t>(index)];
}

QString RowSet::columnName(int index) const
{
    // Only the column list is read, so row 0 need not exist and an empty result still has column
    // names.
    return Row(mData, 0).columnName(index);
}

int RowSet::columnIndex(const QString& column) const
{
    return indexIn(*mData, column);
}

RowSet::Row RowSet::row(int index) const
{
    if (index < 0 || index >= rowCount())
        throw OutOfBoundsException(QStringLiteral("row index %1 out of range").arg(index));
    return Row(mData, index);
}

SQLiteDatabase::~SQLiteDatabase()
{
    Close();
}

// Ends any earlier connection first, with its statements and its lock. An empty file name opens a
// database in memory.
void SQLiteDatabase::open(int flags)
{
    Close();
    const bool memory = mFile.isEmpty();
    const QByteArray name = memory ? QByteArray(":memory:") : mFile.toUtf8();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, to carry the message, so the
        // text is copied before the handle is closed. A null handle is harmless to sqlite3_close.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        // A failure while creating is reported as an IOException, and one while opening an
        // existing database as a DatabaseException.
        if (flags & SQLITE_OPEN_CREATE)
            throw IOException(message, rc);
        throw DatabaseException(rc, message);
    }
    // With extended codes off, callers compare against the primary ones: a busy database gives
    // SQLITE_BUSY and not one of its variants.
    sqlite3_extended_result_codes(db, 0);
    try {
        distrustSchema(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    // Set only after the settings took hold, so a failed open leaves the object disconnected.
    mDb = db;
}

void SQLiteDatabase::Connect()
{
    // Without the create flag a missing file is an error and not a new, empty database.
    open(SQLITE_OPEN_READWRITE);
}

void SQLiteDatabase::ConnectReadOnly()
{
    open(SQLITE_OPEN_READONLY);
}

void SQLiteDatabase::CreateDatabase()
{
    open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

// Every statement pointer taken from the cache earlier is dead after this.
void SQLiteDatabase::releaseStatements()
{
    for (sqlite3_stmt* stmt : std::as_const(mStatements))
        sqlite3_finalize(stmt);
    mStatements.clear();
}

void SQLiteDatabase::Close()
{
    // Statements go before the connection, because sqlite3_close_v2 keeps a connection alive until
    // its last statement is finalized. The lock is released last, and a second call does nothing.
    releaseStatements();
    if (mDb) {
        sqlite3_close_v2(mDb);
        mDb = nullptr;
    }
    mLock.reset();
}

void SQLiteDatabase::requireConnection() const
{
    if (!mDb)
        throw DatabaseException(SQLITE_MISUSE, QStringLiteral("The database is not connected."));
}

// SQLite keeps only the latest message of a connection, so call this before anything else uses
// that connection.
void SQLiteDatabase::fail(int code) const
{
    throw DatabaseException(code, QString::fromUtf8(sqlite3_errmsg(mDb)));
}

// `cached` tells the caller who owns the statement: when true the cache does and the caller only
// resets it; when false the caller must finalize it.
sqlite3_stmt* SQLiteDatabase::prepare(const QString& sql, bool* cached)
{
    requireConnection();
    if (sqlite3_stmt* stmt = mStatements.value(sql, nullptr)) {
        *cached = true;
        return stmt;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(mDb, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        fail(rc);
    // Empty text or a lone comment prepares without error but yields no statement.
    if (!stmt)
        throw DatabaseException(SQLITE_MISUSE, QStringLiteral("The SQL text holds no statement."));
    // The tail is what follows the first statement: nothing for "SELECT 1;", but " SELECT 2" for
    // "SELECT 1; SELECT 2", which is therefore not cached.
    const bool onlyOneStatement = QByteArray(tail).trimmed().isEmpty() || QByteArray(tail).trimmed() == ";";
    *cached = onlyOneStatement;
    if (onlyOneStatement) {
        // The cache is emptied before the new statement goes in, so the one being returned
        // survives.
        if (mStatements.size() >= kStatementCacheLimit)
            releaseStatements();
        mStatements.insert(sql, stmt);
    }
    return stmt;
}

void SQLiteDatabase::bind(sqlite3_stmt* stmt, const SqlParams& params)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    // Too many values are refused, but too few are accepted: a placeholder left without a value is
    // NULL.
    if (static_cast<int>(params.size()) > expected && expected >= 0)
        throw DatabaseException(SQLITE_RANGE,
            QStringLiteral("%1 values bound to a statement with %2 placeholders")
                .arg(params.size()).arg(expected));
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers placeholders from 1.
        const int index = static_cast<int>(i) + 1;
        const auto& raw = params[i].raw();
        int rc = SQLITE_OK;
        if (auto p = std::get_if<std::int64_t>(&raw)) {
            rc = sqlite3_bind_int64(stmt, index, *p);
        } else if (auto p = std::get_if<double>(&raw)) {
            rc = sqlite3_bind_double(stmt, index, *p);
        } else if (auto p = std::get_if<QString>(&raw)) {
            const QByteArray utf8 = p->toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `utf8` is gone
            // before the statement runs.
            rc = sqlite3_bind_text64(stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (auto p = std::get_if<QByteArray>(&raw)) {
            rc = sqlite3_bind_blob64(stmt, index, p->constData(), static_cast<sqlite3_uint64>(p->size()),
                                     SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(stmt, index);
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

namespace {

// Resets a statement on every way out, so a cached one never stays busy.
struct StatementUse {
    sqlite3_stmt* stmt;
    bool cached;
    ~StatementUse()
    {
        // Resetting keeps the old values, so they are cleared too; otherwise a later use with
        // fewer values would silently take over some of these.
        if (cached) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        } else {
            sqlite3_finalize(stmt);
        }
    }
};

} // namespace

void SQLiteDatabase::ExecuteSQL(const QString& sql, const SqlParams& params)
{
    requireConnection();
    bool cached = false;
    sqlite3_stmt* stmt = prepare(sql, &cached);
    if (!cached && params.empty()) {
        // Several statements in one text (a script without values): run them all.
        sqlite3_finalize(stmt);
        char* error = nullptr;
        const int rc = sqlite3_exec(mDb, sql.toUtf8().constData(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            // The message was allocated by SQLite, so it is copied first and then freed.
            const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_free(error);
            throw DatabaseException(rc, message);
        }
        return;
    }
    StatementUse use{stmt, cached};
    bind(stmt, params);
    int rc;
    // Rows are thrown away, but stepping goes on to the end, since a statement that returns rows
    // may not have finished its work before then.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc);
}

RowSet SQLiteDatabase::SelectSQL(const QString& sql, const SqlParams& params)
{
    requireConnection();
    bool cached = false;
    sqlite3_stmt* stmt = prepare(sql, &cached);
    StatementUse use{stmt, cached};
    bind(stmt, params);

    RowSet set;
    RowSet::Data& data = *set.mData;
    const int columns = sqlite3_column_count(stmt);
    data.columns.reserve(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        data.columns.push_back(name);
        // The first of several columns with one name wins: for two columns called id, the lookup
        // finds the left one and the other is reached by its index.
        if (!data.index.contains(name.toLower()))
            data.index.insert(name.toLower(), c);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<SqlValue> row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            // SQLite types each value and not the column, so the type is asked anew for every row.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT: {
                // The text is fetched before its length, because fetching may convert the value
                // and change the byte count. Passing the length keeps embedded zero characters.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.emplace_back(QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)));
                break;
            }
            case SQLITE_BLOB: {
                // An empty blob comes back as a null pointer with length 0, which makes an empty
                // byte array and so stays distinct from NULL.
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                row.emplace_back(QByteArray(blob, sqlite3_column_bytes(stmt, c)));
                break;
            }
            default:
                row.emplace_back();
            }
        }
        data.rows.push_back(std::move(row));
    }
    // An error midway discards the rows gathered so far; the message is read before `use` resets
    // the statement.
    if (rc != SQLITE_DONE)
        fail(rc);
    return set;
}

std::int64_t SQLiteDatabase::LastRowID() const
{
    requireConnection();
    return sqlite3_last_insert_rowid(mDb);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE; a SELECT in between leaves the number as
// it was.
int SQLiteDatabase::Changes() const
{
    requireConnection();
    return sqlite3_changes(mDb);
}

void SQLiteDatabase::BeginTransaction() { ExecuteSQL(QStringLiteral("BEGIN TRANSACTION")); }
void SQLiteDatabase::CommitTransaction() { ExecuteSQL(QStringLiteral("COMMIT TRANSACTION")); }
void SQLiteDatabase::RollbackTransaction() { ExecuteSQL(QStringLiteral("ROLLBACK TRANSACTION")); }

// Autocommit is off from BEGIN, or an outermost SAVEPOINT, until the transaction ends. Without a
// connection the answer is false, not an exception.
bool SQLiteDatabase::inTransaction() const
{
    return mDb && sqlite3_get_autocommit(mDb) == 0;
}

// Overwrites the whole main database of `target`. SQLite records a failure to start or finish the
// copy in the target connection, so the errors are read there.
void SQLiteDatabase::BackupTo(SQLiteDatabase& target)
{
    requireConnection();
    target.requireConnection();
    sqlite3_backup* backup = sqlite3_backup_init(target.mDb, "main", mDb, "main");
    if (!backup)
        target.fail(sqlite3_errcode(target.mDb));
    // -1 copies all pages in one step, so success is SQLITE_DONE; SQLITE_OK would mean that pages
    // remain.
    const int stepRc = sqlite3_backup_step(backup, -1);
    // Called even after a failed step, because it frees the backup object.
    const int finishRc = sqlite3_backup_finish(backup);
    if (stepRc != SQLITE_DONE) {
        // The step's own code tells why (busy, not a database, full, read-only).
        const int code = stepRc == SQLITE_OK ? SQLITE_ERROR : stepRc;
        const int targetCode = sqlite3_errcode(target.mDb);
        QString message = targetCode != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(target.mDb))
                                                  : QString::fromUtf8(sqlite3_errstr(code));
        if (stepRc == SQLITE_OK)
            message = QStringLiteral("the backup did not reach the end");
        throw DatabaseException(code, message);
    }
    if (finishRc != SQLITE_OK)
        target.fail(finishRc);
}

SQLiteTransaction::SQLiteTransaction(SQLiteDatabase& db)
    : mDb(db)
{
    // SQLite cannot nest BEGIN, so an inner transaction becomes a savepoint. The counter is shared
    // by the process, giving each one its own name, such as kv_sp_1 and then kv_sp_2.
    if (db.inTransaction()) {
        static std::atomic<int> counter{0};
        mSavepoint = QStringLiteral("kv_sp_%1").arg(++counter);
        mDb.ExecuteSQL(QStringLiteral("SAVEPOINT ") + mSavepoint);
    } else {
        mDb.BeginTransaction();
    }
}

SQLiteTransaction::~SQLiteTransaction()
{
    if (mDone)
        return;
    try {
        if (mSavepoint.isEmpty()) {
            // Some errors, such as a full disk, can make SQLite roll back by itself, and a second
            // ROLLBACK would then fail.
            if (mDb.inTransaction())
                mDb.RollbackTransaction();
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes
            // it, and the outer transaction goes on.
            mDb.ExecuteSQL(QStringLiteral("ROLLBACK TO ") + mSavepoint);
            mDb.ExecuteSQL(QStringLiteral("RELEASE ") + mSavepoint);
        }
    } catch (...) {
        // A destructor must not throw; SQLite has already rolled back what it could.
    }
}

void SQLiteTransaction::commit()
{
    if (mDone)
        return;
    // Releasing an inner savepoint only merges its changes into the outer transaction, which can
    // still undo them.
    if (mSavepoint.isEmpty())
        mDb.CommitTransaction();
    else
        mDb.ExecuteSQL(QStringLiteral("RELEASE ") + mSavepoint);
    // Set only after success, so when the commit throws, the destructor still rolls back.
    mDone = true;
}
