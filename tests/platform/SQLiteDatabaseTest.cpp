/*
 * Checks the database wrapper against real SQLite: binding and reading values, error details,
 * statement reuse, nested transactions, backup and the limits put on a schema. The fixture opens a
 * new in-memory database with one table for each test, so no rows carry over. Tests that need a
 * file make it in a temporary folder and open it through a second object.
 */
#include "platform/SQLiteDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SQLiteDatabaseTest : public ::testing::Test {
protected:
    // With no file name given, the connection is to an in-memory database that lasts as long as
    // db.
    void SetUp() override
    {
        db.Connect();
        db.ExecuteSQL("CREATE TABLE t (id INTEGER, name TEXT, score REAL, PRIMARY KEY(id))");
    }
    // Reads through the same connection, so inside a transaction it would count rows not yet
    // committed.
    int count() { return static_cast<int>(db.SelectSQL("SELECT count(*) AS n FROM t").row(0).integer("n")); }
    SQLiteDatabase db;
};

TEST_F(SQLiteDatabaseTest, BindsValuesAndReadsColumnsByNameWithNullAsZeroOrEmpty)
{
    // The quote and the SQL in the name are bound as a value and never parsed, so the text comes
    // back unchanged and the table survives.
    db.ExecuteSQL("INSERT INTO t(name, score) VALUES(?, ?)", {QString("O'Brien; DROP TABLE t"), 2.5});
    db.ExecuteSQL("INSERT INTO t(name) VALUES(?)", {nullptr});
    RowSet rows = db.SelectSQL("SELECT * FROM t WHERE TRUE ORDER BY id");
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows[0].text("name"), "O'Brien; DROP TABLE t");
    EXPECT_DOUBLE_EQ(rows[0].real("SCORE"), 2.5); // names ignore case
    EXPECT_EQ(rows[1].text("name"), "");
    // The second insert left score out, so it is NULL and reads as 0. Only isNull() tells a NULL
    // from a real zero or an empty text.
    EXPECT_EQ(rows[1].integer("score"), 0);
    EXPECT_TRUE(rows[1].isNull("name"));
    // An INTEGER primary key is SQLite's row id, so the two inserts got 1 and 2.
    EXPECT_EQ(db.LastRowID(), 2);
    // A misspelt column throws instead of reading as empty, which would look just like a NULL.
    EXPECT_THROW(rows[0].text("missing"), DatabaseException);
}

TEST_F(SQLiteDatabaseTest, FailureCarriesSqliteCodeAndMessage)
{
    try {
        db.ExecuteSQL("SELECT * FROM nowhere");
        FAIL();
    } catch (const DatabaseException& e) {
        // SQLite's general error code, SQLITE_ERROR. The message tells the cause.
        EXPECT_EQ(e.ErrorNumber(), 1);
        EXPECT_TRUE(e.Message().contains("no such table")) << e.Message().toStdString();
        EXPECT_EQ(e.className(), "DatabaseException");
    }
}

TEST_F(SQLiteDatabaseTest, CachedStatementIsReusableAfterAFailedStep)
{
    db.ExecuteSQL("CREATE TABLE u (k INTEGER UNIQUE)");
    db.ExecuteSQL("INSERT INTO u VALUES(?)", {1});
    // The same SQL text as before and after it, so all three use one cached statement. Unless it
    // is reset after the failed step, the next bind would be refused. The table ends with 1 and 2,
    // which is two rows.
    EXPECT_THROW(db.ExecuteSQL("INSERT INTO u VALUES(?)", {1}), DatabaseException);
    db.ExecuteSQL("INSERT INTO u VALUES(?)", {2});
    EXPECT_EQ(db.SelectSQL("SELECT count(*) AS n FROM u").row(0).integer("n"), 2);
}

TEST_F(SQLiteDatabaseTest, TransactionGuardRollsBackOnAnyExceptionAndNests)
{
    try {
        // Leaving the block by the exception destroys tx without a commit(), and that is what
        // undoes the insert.
        SQLiteTransaction tx(db);
        db.ExecuteSQL("INSERT INTO t(name) VALUES('a')");
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(db.inTransaction());

    {
        SQLiteTransaction outer(db);
        db.ExecuteSQL("INSERT INTO t(name) VALUES('kept')");
        {
            // The inner guard ends without a commit and takes back only its own insert. The outer
            // one goes on and commits 'kept', so one row remains.
            SQLiteTransaction inner(db);
            EXPECT_TRUE(inner.isNested());
            db.ExecuteSQL("INSERT INTO t(name) VALUES('dropped')");
        }
        outer.commit();
    }
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db.SelectSQL("SELECT name FROM t").row(0).text("name"), "kept");
}

TEST_F(SQLiteDatabaseTest, ConnectToMissingFileFailsAndCreateInUnwritableFolderIsIOException)
{
    SQLiteDatabase missing("/nonexistent-folder/none.kvdblite");
    // Connect() opens only what exists and reports a database error. CreateDatabase() fails on the
    // folder, which is an input/output error, so callers can tell the two apart.
    EXPECT_THROW(missing.Connect(), DatabaseException);
    EXPECT_THROW(missing.CreateDatabase(), IOException);
}

TEST_F(SQLiteDatabaseTest, BackupCopiesEverythingIntoAFile)
{
    db.ExecuteSQL("INSERT INTO t(name) VALUES('x')");
    QTemporaryDir dir;
    SQLiteDatabase target(dir.filePath("copy.db"));
    // The target must be open before the backup, which copies from one live connection into
    // another.
    target.CreateDatabase();
    db.BackupTo(target);
    EXPECT_EQ(target.SelectSQL("SELECT name FROM t").row(0).text("name"), "x");
}

TEST_F(SQLiteDatabaseTest, ScriptOfSeveralStatementsRunsWhole)
{
    // sqlite3_prepare compiles only the first statement of a text, so the rest must be run in
    // turn; a count of 1 would mean that the tail was dropped.
    db.ExecuteSQL("INSERT INTO t(name) VALUES('a'); INSERT INTO t(name) VALUES('b');");
    EXPECT_EQ(count(), 2);
}

// A database's schema may be anyone's: what it asks for runs nothing.
TEST_F(SQLiteDatabaseTest, ASchemaFromOutsideRunsNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("foreign.db");
    {
        // This block plays the foreign program: it leaves a trigger and a view in the file, and
        // writer is gone before other opens it.
        SQLiteDatabase writer(file);
        writer.CreateDatabase();
        writer.ExecuteSQL("CREATE TABLE kept (x INTEGER)");
        writer.ExecuteSQL("INSERT INTO kept VALUES(1), (2)");
        writer.ExecuteSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
        // If it ran, the update below would empty kept, and the count of 2 would become 0.
        writer.ExecuteSQL("CREATE TRIGGER wipe AFTER UPDATE ON t BEGIN DELETE FROM kept; END");
        writer.ExecuteSQL("CREATE VIEW v AS SELECT x FROM kept");
        writer.ExecuteSQL("INSERT INTO t(name) VALUES('a')");
    }
    SQLiteDatabase other(file);
    other.Connect();
    // The update itself must still succeed; it is only the trigger attached to it that stays idle.
    other.ExecuteSQL("UPDATE t SET name = 'b'");
    EXPECT_EQ(other.SelectSQL("SELECT count(*) AS n FROM kept").row(0).integer("n"), 2) << "the trigger did not run";
    EXPECT_THROW(other.SelectSQL("SELECT * FROM v"), DatabaseException);
    // 0 is off: functions and virtual tables named by the schema are then limited to those marked
    // harmless.
    EXPECT_EQ(other.SelectSQL("PRAGMA trusted_schema").row(0).at(0).toInteger(), 0);
    EXPECT_THROW(other.SelectSQL("SELECT load_extension('libnothing')"), DatabaseException);
    // Defensive mode: the schema cannot be written as plain rows.
    other.ExecuteSQL("PRAGMA writable_schema = ON");
    EXPECT_THROW(other.ExecuteSQL("UPDATE sqlite_master SET sql = '' WHERE name = 'kept'"), DatabaseException);

    // A new in-memory database is opened the same way.
    db.ExecuteSQL("CREATE TABLE kept (x INTEGER)");
    // The one row that the trigger would delete on the next insert, so a count of 1 shows that
    // triggers are off here too.
    db.ExecuteSQL("INSERT INTO kept VALUES(1)");
    db.ExecuteSQL("CREATE TRIGGER wipe AFTER INSERT ON t BEGIN DELETE FROM kept; END");
    db.ExecuteSQL("INSERT INTO t(name) VALUES('a')");
    EXPECT_EQ(db.SelectSQL("SELECT count(*) AS n FROM kept").row(0).integer("n"), 1);
}

TEST(SqlValueTest, ConversionsFollowSqlite)
{
    // As in SQLite's own cast, leading blanks are skipped and the longest numeric start counts: "
    // 42abc" gives 42, and text with no digits at its start gives 0.
    EXPECT_EQ(SqlValue(QString(" 42abc")).toInteger(), 42);
    EXPECT_EQ(SqlValue(QString("abc")).toInteger(), 0);
    EXPECT_EQ(SqlValue().toText(), "");
    EXPECT_EQ(SqlValue(7).toText(), "7");
}

} // namespace
