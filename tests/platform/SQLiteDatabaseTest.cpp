#include "platform/SQLiteDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SQLiteDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Connect();
        db.ExecuteSQL("CREATE TABLE t (id INTEGER, name TEXT, score REAL, PRIMARY KEY(id))");
    }
    int count() { return static_cast<int>(db.SelectSQL("SELECT count(*) AS n FROM t").row(0).integer("n")); }
    SQLiteDatabase db;
};

TEST_F(SQLiteDatabaseTest, BindsValuesAndReadsColumnsByNameWithNullAsZeroOrEmpty)
{
    db.ExecuteSQL("INSERT INTO t(name, score) VALUES(?, ?)", {QString("O'Brien; DROP TABLE t"), 2.5});
    db.ExecuteSQL("INSERT INTO t(name) VALUES(?)", {nullptr});
    RowSet rows = db.SelectSQL("SELECT * FROM t WHERE TRUE ORDER BY id");
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows[0].text("name"), "O'Brien; DROP TABLE t");
    EXPECT_DOUBLE_EQ(rows[0].real("SCORE"), 2.5); // names ignore case
    EXPECT_EQ(rows[1].text("name"), "");
    EXPECT_EQ(rows[1].integer("score"), 0);
    EXPECT_TRUE(rows[1].isNull("name"));
    EXPECT_EQ(db.LastRowID(), 2);
    EXPECT_THROW(rows[0].text("missing"), DatabaseException);
}

TEST_F(SQLiteDatabaseTest, FailureCarriesSqliteCodeAndMessage)
{
    try {
        db.ExecuteSQL("SELECT * FROM nowhere");
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.ErrorNumber(), 1);
        EXPECT_TRUE(e.Message().contains("no such table")) << e.Message().toStdString();
        EXPECT_EQ(e.className(), "DatabaseException");
    }
}

TEST_F(SQLiteDatabaseTest, CachedStatementIsReusableAfterAFailedStep)
{
    db.ExecuteSQL("CREATE TABLE u (k INTEGER UNIQUE)");
    db.ExecuteSQL("INSERT INTO u VALUES(?)", {1});
    EXPECT_THROW(db.ExecuteSQL("INSERT INTO u VALUES(?)", {1}), DatabaseException);
    db.ExecuteSQL("INSERT INTO u VALUES(?)", {2});
    EXPECT_EQ(db.SelectSQL("SELECT count(*) AS n FROM u").row(0).integer("n"), 2);
}

TEST_F(SQLiteDatabaseTest, TransactionGuardRollsBackOnAnyExceptionAndNests)
{
    try {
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
    EXPECT_THROW(missing.Connect(), DatabaseException);
    EXPECT_THROW(missing.CreateDatabase(), IOException);
}

TEST_F(SQLiteDatabaseTest, BackupCopiesEverythingIntoAFile)
{
    db.ExecuteSQL("INSERT INTO t(name) VALUES('x')");
    QTemporaryDir dir;
    SQLiteDatabase target(dir.filePath("copy.db"));
    target.CreateDatabase();
    db.BackupTo(target);
    EXPECT_EQ(target.SelectSQL("SELECT name FROM t").row(0).text("name"), "x");
}

TEST_F(SQLiteDatabaseTest, ScriptOfSeveralStatementsRunsWhole)
{
    db.ExecuteSQL("INSERT INTO t(name) VALUES('a'); INSERT INTO t(name) VALUES('b');");
    EXPECT_EQ(count(), 2);
}

TEST(SqlValueTest, ConversionsFollowSqlite)
{
    EXPECT_EQ(SqlValue(QString(" 42abc")).toInteger(), 42);
    EXPECT_EQ(SqlValue(QString("abc")).toInteger(), 0);
    EXPECT_EQ(SqlValue().toText(), "");
    EXPECT_EQ(SqlValue(7).toText(), "7");
}

} // namespace
