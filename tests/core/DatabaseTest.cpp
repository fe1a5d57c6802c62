#include "core/FileTypes.h"
#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// The document's own tables; SQLite keeps its key counters in sqlite_sequence.
QStringList tableNames(SQLiteDatabase& db)
{
    QStringList names;
    for (const auto& row : db.SelectSQL("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"))
        names << row.text("name");
    return names;
}

long long count(SQLiteDatabase& db, const QString& sql)
{
    return db.SelectSQL(sql).row(0).at(0).toInteger();
}

int rowCount(SQLiteDatabase& db, const QString& table)
{
    return static_cast<int>(db.SelectSQL("SELECT count(*) AS n FROM " + table).row(0).integer("n"));
}

class DatabaseTest : public DocumentTest {
protected:
    // A document file with one term, made by the program's own schema code.
    QString makeDocument(const QString& path)
    {
        SQLiteDatabase file(path);
        file.CreateDatabase();
        EXPECT_TRUE(Module_Database::CreateMainDatabaseSchema(file));
        file.ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 1)");
        return path;
    }
};

// A write version above 2 in the header makes SQLite treat the file as
// read-only, as it does with a file it may not write: and that works as root.
void markReadOnly(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(18));
    ASSERT_EQ(file.write(QByteArray(1, '\x03')), 1);
}

TEST_F(DatabaseTest, NewDocumentHasExactlySixEmptyTablesWithTheirDefaults)
{
    auto& db = Module_Database::db();
    EXPECT_EQ(tableNames(db), QStringList({"Leave", "PublicHolidays", "Registrars", "ShiftRules", "Shifts", "Terms"}));
    EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master WHERE type <> 'table'"), 0) << "no indexes or triggers";
    for (const QString& t : tableNames(db))
        EXPECT_EQ(rowCount(db, t), 0) << t.toStdString();
    EXPECT_EQ(db.SelectSQL("PRAGMA page_size").row(0).integer("page_size"), 8192);
    EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());

    db.ExecuteSQL("INSERT INTO Shifts DEFAULT VALUES");
    const auto shift = db.SelectSQL("SELECT * FROM Shifts").row(0);
    EXPECT_EQ(shift.integer("Shift_ID"), 1);
    EXPECT_EQ(shift.text("Name"), "New Shift");
    EXPECT_EQ(shift.integer("Type"), 496);
    EXPECT_EQ(shift.integer("Duration"), 1);
    for (const char* c : {"BlockStartDay", "BlockDaysPre", "BlockDaysPost", "Participants"})
        EXPECT_EQ(shift.integer(c), 0) << c;
    EXPECT_TRUE(shift.isNull("ShortName"));

    db.ExecuteSQL("INSERT INTO Registrars DEFAULT VALUES");
    const auto reg = db.SelectSQL("SELECT * FROM Registrars").row(0);
    EXPECT_EQ(reg.integer("Level"), 1);
    EXPECT_EQ(reg.text("Transition"), "start");
}

TEST_F(DatabaseTest, SchemaStatementsAreExact)
{
    const QStringList s = Module_Database::SchemaStatements();
    ASSERT_EQ(s.size(), 6);
    EXPECT_EQ(s[1], "CREATE TABLE Shifts (Shift_ID INTEGER, Name TEXT DEFAULT 'New Shift', ShortName TEXT, "
                    "Type INTEGER DEFAULT 496, ShiftTime TEXT, BlockStartDay INTEGER DEFAULT 0, Duration INTEGER "
                    "DEFAULT 1, BlockDaysPre INTEGER DEFAULT 0, BlockDaysPost INTEGER DEFAULT 0, Participants "
                    "INTEGER DEFAULT 0, PRIMARY KEY(Shift_ID AUTOINCREMENT))");
    EXPECT_EQ(s[0], "CREATE TABLE Registrars (Reg_ID INTEGER, LastName TEXT, FirstName TEXT, Level INTEGER DEFAULT 1, "
                    "Transition TEXT DEFAULT 'start', Notes TEXT, PRIMARY KEY(Reg_ID AUTOINCREMENT))");
    EXPECT_EQ(s[3], "CREATE TABLE Leave (Leave_ID INTEGER, Reg_fID INTEGER, Type STRING, StartSQLDate TEXT, "
                    "EndSQLDate TEXT, PRIMARY KEY(Leave_ID))");
}

TEST_F(DatabaseTest, KeysOthersNameAreNeverHandedOutAgain)
{
    struct Case {
        const char* table;
        const char* key;
        bool reused;
    } cases[] = {
        {"Registrars", "Reg_ID", false}, {"Shifts", "Shift_ID", false},     {"ShiftRules", "Rule_ID", false},
        {"Terms", "Term_ID", false},     {"Leave", "Leave_ID", true},       {"PublicHolidays", "PubHol_ID", true},
    };
    auto& db = Module_Database::db();
    for (const Case& c : cases) {
        const QString table = c.table;
        db.ExecuteSQL("INSERT INTO " + table + " DEFAULT VALUES");
        db.ExecuteSQL("INSERT INTO " + table + " DEFAULT VALUES");
        const long long last = db.LastRowID();
        db.ExecuteSQL("DELETE FROM " + table + " WHERE " + QString(c.key) + " = ?", {last});
        db.ExecuteSQL("INSERT INTO " + table + " DEFAULT VALUES");
        EXPECT_EQ(db.LastRowID() == last, c.reused) << c.table;
        // The key is still the row id that an insert hands back.
        EXPECT_EQ(count(db, "SELECT count(*) FROM " + table + " WHERE " + QString(c.key) + " = "
                                + QString::number(db.LastRowID())),
                  1)
            << c.table;
    }
}

TEST_F(DatabaseTest, RunningTheSchemaTwiceFailsAndChangesNothing)
{
    auto& db = Module_Database::db();
    db.ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 1)");
    EXPECT_FALSE(Module_Database::CreateMainDatabaseSchema());
    EXPECT_EQ(tableNames(db).size(), 6);
    EXPECT_EQ(rowCount(db, "Terms"), 1);
}

TEST_F(DatabaseTest, ExportThenReopenGivesEveryRowAndThePageSize)
{
    auto& db = Module_Database::db();
    db.ExecuteSQL("INSERT INTO Registrars(LastName, FirstName) VALUES(?, ?)", {QString("Nguyen"), QString("Ana")});
    db.ExecuteSQL("INSERT INTO PublicHolidays(SQLDate, Name) VALUES('2026-01-26', 'Australia Day')");
    const QString file = temp.filePath("March.kvdblite");
    ASSERT_TRUE(Module_Database::ExportDatabase(file));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    // The open document stays the in-memory one.
    EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());

    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    auto& reopened = Module_Database::db();
    EXPECT_EQ(Module_Database::MainDatabaseFile(), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(reopened.SelectSQL("SELECT LastName FROM Registrars").row(0).text("LastName"), "Nguyen");
    EXPECT_EQ(rowCount(reopened, "PublicHolidays"), 1);
    EXPECT_EQ(reopened.SelectSQL("PRAGMA page_size").row(0).integer("page_size"), 8192);
}

TEST_F(DatabaseTest, ExportOverAnExistingDocumentReplacesIt)
{
    const QString file = temp.filePath("old.kvdblite");
    {
        SQLiteDatabase other(file);
        other.CreateDatabase();
        other.ExecuteSQL("CREATE TABLE Stale (x INTEGER)");
    }
    Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 2)");
    ASSERT_TRUE(Module_Database::ExportDatabase(file));
    SQLiteDatabase check(file);
    check.Connect();
    EXPECT_FALSE(tableNames(check).contains("Stale"));
    EXPECT_EQ(rowCount(check, "Terms"), 1);
}

TEST_F(DatabaseTest, FailedExportAnswersFalseWithTheMessage)
{
    struct Case { const char* name; QString target; } cases[] = {
        {"non-database file", temp.filePath("notes.kvdblite")},
        {"unwritable folder", "/proc/kestrovane-nowhere/x.kvdblite"},
        {"document SQLite can only read", temp.filePath("readonly.kvdblite")},
    };
    writeFile(cases[0].target, QByteArray("this is not a database, just some words to fill a page").repeated(200));
    makeDocument(cases[2].target);
    markReadOnly(cases[2].target);
    for (const auto& c : cases) {
        services.dialogs->messages.clear();
        EXPECT_FALSE(Module_Database::ExportDatabase(c.target)) << c.name;
        ASSERT_EQ(services.dialogs->messages.size(), 1) << c.name;
        EXPECT_TRUE(services.dialogs->messages[0].startsWith("An error occurred. Error: ")) << c.name;
    }
    services.dialogs->messages.clear();
    EXPECT_FALSE(Module_Database::ExportDatabase(QString()));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
}

// Every page words a refused write here: SQLite's reason, except that a
// document whose file is gone says so instead of "readonly database".
TEST_F(DatabaseTest, ARefusedWriteIntoADeletedFileSaysTheFileIsGone)
{
    const QString file = temp.filePath("gone.kvdblite");
    ASSERT_TRUE(Module_Database::ExportDatabase(file));
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    const DatabaseException locked(SQLITE_BUSY, "database is locked");
    EXPECT_EQ(Module_Database::FailedWriteMessage(locked).toStdString(), "An error occurred. database is locked");

    ASSERT_TRUE(QFile::remove(file));
    try {
        Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 3)");
        ADD_FAILURE() << "the write into a deleted file went through";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(Module_Database::FailedWriteMessage(e).toStdString(),
                  ("An error occurred. The document's file is no longer there: "
                   + Platform::isolatedName(QDir::toNativeSeparators(file))
                   + " was moved or deleted, so nothing more can be saved into it.")
                      .toStdString());
        EXPECT_FALSE(Module_Database::FailedWriteReason(e).contains("readonly"));
    }
}

TEST_F(DatabaseTest, FailedOpenLeavesTheOpenDocumentUntouched)
{
    const auto before = Module_Database::MainDatabase();
    before->ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 3)");
    const QString garbage = temp.filePath("garbage.kvdblite");
    writeFile(garbage, QByteArray("definitely not sqlite").repeated(100));
    for (const QString& file : {temp.filePath("missing.kvdblite"), garbage, QString()}) {
        EXPECT_FALSE(Module_Database::OpenMainDatabase(file)) << file.toStdString();
        EXPECT_EQ(Module_Database::MainDatabase(), before);
        EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());
    }
    EXPECT_EQ(rowCount(*before, "Terms"), 1);
}

TEST_F(DatabaseTest, OpeningTellsWhetherTheFileCanBeWritten)
{
    const QString plain = makeDocument(temp.filePath("plain.kvdblite"));
    const QString readOnly = makeDocument(temp.filePath("readonly.kvdblite"));
    markReadOnly(readOnly);
    const QString locked = makeDocument(temp.filePath("locked.kvdblite"));
    SQLiteDatabase holder(locked);
    holder.Connect();
    holder.ExecuteSQL("BEGIN IMMEDIATE");
    // The journal cannot be made in a folder without write access (root
    // writes anywhere, so this one only tells as another user).
    QDir().mkpath(temp.filePath("sealed"));
    const QString sealed = makeDocument(temp.filePath("sealed/sealed.kvdblite"));
    QFile::setPermissions(temp.filePath("sealed"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    struct Case {
        const char* name;
        QString file;
        bool readOnly;
    };
    const Case cases[] = {
        {"writable", plain, false},
        {"only readable to SQLite", readOnly, true},
        {"locked by another program, not read-only", locked, false},
        {"in a folder that takes no journal", sealed, geteuid() != 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = readFile(c.file);
        ASSERT_TRUE(Module_Database::OpenMainDatabase(c.file));
        EXPECT_EQ(Module_Database::MainDatabaseIsReadOnly(), c.readOnly);
        EXPECT_EQ(rowCount(Module_Database::db(), "Terms"), 1) << "the document still opens for reading";
        Module_Database::setMainDatabase(nullptr);
        EXPECT_EQ(readFile(c.file), before) << "finding out writes nothing";
        EXPECT_FALSE(QFile::exists(c.file + "-journal"));
    }
    QFile::setPermissions(temp.filePath("sealed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    holder.ExecuteSQL("ROLLBACK");

    ASSERT_TRUE(Module_Database::OpenMainDatabase(readOnly));
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly()) << "a new document can always be written";
}

TEST_F(DatabaseTest, ForeignSqliteFileOpensWithoutASchemaCheck)
{
    const QString file = temp.filePath("foreign.db");
    {
        SQLiteDatabase other(file);
        other.CreateDatabase();
        other.ExecuteSQL("CREATE TABLE Something (x INTEGER)");
    }
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    EXPECT_THROW(Module_Database::db().SelectSQL("SELECT * FROM Registrars"), DatabaseException);
}

TEST_F(DatabaseTest, ReplacingTheDocumentTellsTheListeners)
{
    int calls = 0;
    const int id = Module_Database::addReplacementListener([&] { ++calls; });
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    EXPECT_FALSE(Module_Database::OpenMainDatabase(temp.filePath("missing")));
    Module_Database::removeReplacementListener(id);
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    EXPECT_EQ(calls, 1);
}

TEST(FileTypesTest, DialogFilters)
{
    EXPECT_EQ(FileTypes1::KestrovaneDatabase().filter(), "KestrovaneDatabase (*.kvdblite)");
    EXPECT_EQ(FileTypes1::KestrovaneDatabase().defaultSuffix(), "kvdblite");
    EXPECT_EQ(FileTypes1::CSV().filter(), "csv (*.csv)");
    EXPECT_EQ(FileTypes1::Text().extensions.size(), 17);
    EXPECT_EQ(DocFileTypes::Text().extensions, FileTypes1::Text().extensions);
    EXPECT_EQ(FileTypes1::All().size(), 4);
}

} // namespace
