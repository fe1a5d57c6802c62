#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class DocumentLock;

// One value bound to a "?" or read from a column.
class SqlValue {
public:
    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int v) : mValue(static_cast<std::int64_t>(v)) {}
    SqlValue(long v) : mValue(static_cast<std::int64_t>(v)) {}
    SqlValue(long long v) : mValue(static_cast<std::int64_t>(v)) {}
    SqlValue(unsigned v) : mValue(static_cast<std::int64_t>(v)) {}
    SqlValue(bool v) : mValue(static_cast<std::int64_t>(v ? 1 : 0)) {}
    SqlValue(double v) : mValue(v) {}
    SqlValue(const QString& v) : mValue(v) {}
    SqlValue(const char* v) : mValue(QString::fromUtf8(v)) {}
    SqlValue(const QByteArray& v) : mValue(v) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(mValue); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(mValue); }
    bool isReal() const { return std::holds_alternative<double>(mValue); }
    bool isText() const { return std::holds_alternative<QString>(mValue); }
    bool isBlob() const { return std::holds_alternative<QByteArray>(mValue); }

    // NULL reads as 0 or ""; text is read as a number the way SQLite would.
    std::int64_t toInteger() const;
    double toReal() const;
    QString toText() const;

    const auto& raw() const { return mValue; }

private:
    std::variant<std::monostate, std::int64_t, double, QString, QByteArray> mValue;
};

using SqlParams = std::vector<SqlValue>;

// The rows of one query, read whole; columns are read by name. Rows share the
// set's data, so a row stays valid after its set is gone.
class RowSet {
    struct Data {
        std::vector<QString> columns;
        QHash<QString, int> index; // lower-case name -> column
        std::vector<std::vector<SqlValue>> rows;
    };

public:
    class Row {
    public:
        QString text(const QString& column) const { return value(column).toText(); }
        std::int64_t integer(const QString& column) const { return value(column).toInteger(); }
        double real(const QString& column) const { return value(column).toReal(); }
        bool isNull(const QString& column) const { return value(column).isNull(); }
        const SqlValue& value(const QString& column) const;
        const SqlValue& at(int index) const;
        int columnCount() const { return static_cast<int>(mData->columns.size()); }
        QString columnName(int index) const;

    private:
        friend class RowSet;
        Row(std::shared_ptr<const Data> data, int row) : mData(std::move(data)), mRow(row) {}
        std::shared_ptr<const Data> mData;
        int mRow;
    };

    RowSet() : mData(std::make_shared<Data>()) {}

    int rowCount() const { return static_cast<int>(mData->rows.size()); }
    bool isEmpty() const { return mData->rows.empty(); }
    int columnCount() const { return static_cast<int>(mData->columns.size()); }
    QString columnName(int index) const;
    int columnIndex(const QString& column) const; // -1 when absent
    Row row(int index) const;
    Row operator[](int index) const { return row(index); }

    class iterator {
    public:
        iterator(const RowSet* s, int i) : mSet(s), mIndex(i) {}
        Row operator*() const { return Row(mSet->mData, mIndex); }
        iterator& operator++() { ++mIndex; return *this; }
        bool operator!=(const iterator& o) const { return mIndex != o.mIndex; }

    private:
        const RowSet* mSet;
        int mIndex;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, rowCount()); }

private:
    friend class SQLiteDatabase;
    static int indexIn(const Data& d, const QString& column) { return d.index.value(column.toLower(), -1); }
    std::shared_ptr<Data> mData;
};

// Our connection to one SQLite database. Every failure is a DatabaseException
// with SQLite's code and message (an IOException where a file cannot be made).
// A database's schema may come from anyone: every connection runs with its
// triggers and views switched off, an untrusted schema and SQLite's defensive
// mode, and loads no extension.
class SQLiteDatabase {
public:
    SQLiteDatabase() = default;
    explicit SQLiteDatabase(QString file) : mFile(std::move(file)) {}
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Empty means an in-memory database.
    const QString& DatabaseFile() const { return mFile; }
    void setDatabaseFile(const QString& file) { mFile = file; }

    // Opens the file (which must exist) or, with no file, a new in-memory database.
    void Connect();
    // Opens the file so that nothing can be written through this connection.
    void ConnectReadOnly();
    // Creates the file as a database when missing and connects to it.
    void CreateDatabase();
    bool isConnected() const { return mDb != nullptr; }
    void Close();

    void ExecuteSQL(const QString& sql, const SqlParams& params = {});
    RowSet SelectSQL(const QString& sql, const SqlParams& params = {});

    std::int64_t LastRowID() const;
    int Changes() const;

    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    bool inTransaction() const;

    // Copies this whole database into target, to the end in one call.
    void BackupTo(SQLiteDatabase& target);

    sqlite3* handle() const { return mDb; }

    // Keeps `lock` until the connection has closed: the lock's descriptor on
    // the file may only go after SQLite's own (see DocumentLock).
    void holdUntilClosed(std::shared_ptr<DocumentLock> lock) { mLock = std::move(lock); }
    const std::shared_ptr<DocumentLock>& lock() const { return mLock; }

private:
    void open(int flags);
    void requireConnection() const;
    sqlite3_stmt* prepare(const QString& sql, bool* cached);
    void bind(sqlite3_stmt* stmt, const SqlParams& params);
    [[noreturn]] void fail(int code) const;
    void releaseStatements();

    QString mFile;
    sqlite3* mDb = nullptr;
    QHash<QString, sqlite3_stmt*> mStatements;
    std::shared_ptr<DocumentLock> mLock;
};

// Runs everything between its making and commit() in one transaction (a
// savepoint when one is open already). Leaving the scope without commit()
// rolls back, whatever the reason.
class SQLiteTransaction {
public:
    explicit SQLiteTransaction(SQLiteDatabase& db);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    void commit();
    bool isNested() const { return !mSavepoint.isEmpty(); }

private:
    SQLiteDatabase& mDb;
    QString mSavepoint;
    bool mDone = false;
};
