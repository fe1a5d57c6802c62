/*
 * Runs the document database through its life: making the schema, opening or refusing files,
 * finding out whether a file can be written, locking it against other programs and wording failed
 * writes. Module_Database holds one current document for the whole process, so the tests act on
 * that shared state: they replace it through the open calls and read it back through db() or
 * MainDatabase(). Files to open are built in the temp folder, by the program's own schema code or
 * by raw statements as another program would. Many tests take a file's bytes before opening it and
 * compare them afterwards, to show that looking at a document leaves it unchanged. Within a test
 * the order of steps matters, since locks, permissions and open connections carry over from one
 * step to the next.
 */
#include "core/FileTypes.h"
#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/DocumentLock.h"
#include "tests/core/DatabaseTest.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DebugLog.h"
#include "tests/support/Sqlite3Shell.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>

using namespace TestSupport;
using namespace DatabaseTesting;

namespace {

// Reads the first column of the first row by position, so the query needs no alias, unlike
// rowCount(), which looks for a column called n. The query must yield a row; a bare count(*) does
// so even when nothing matches.
long long count(SQLiteDatabase& db, const QString& sql)
{
    return db.SelectSQL(sql).row(0).at(0).toInteger();
}

// The document's schema with some tables left out or written otherwise.
QStringList schemaWith(const QMap<QString, QString>& replaced)
{
    // The statements keep their order, so a replacement is run at the place of the one it stands
    // in for.
    QStringList statements;
    for (const QString& statement : Module_Database::SchemaStatements()) {
        // The third word is the table's name: "CREATE TABLE Leave (Leave_ID ..." splits into
        // CREATE, TABLE, Leave. This needs single spaces and a space before the bracket in the
        // schema text.
        const QString table = statement.section(' ', 2, 2);
        // There are three outcomes: a table not in the map keeps its statement, one mapped to ""
        // is left out, and one mapped to text gets that text instead.
        if (!replaced.contains(table))
            statements << statement;
        else if (!replaced[table].isEmpty())
            statements << replaced[table];
    }
    return statements;
}

// Builds the whole sentence expected when a file is refused. The file name goes through the same
// isolatedName() and native separators as in the failed write message, so callers pass a plain
// path and the reason without its full stop.
QString refusal(const QString& file, const QString& reason)
{
    return Platform::isolatedName(QDir::toNativeSeparators(file))
        + " cannot be opened as a Kestrovane document: " + reason + ".";
}

TEST_F(DatabaseTest, NewDocumentHasExactlySixEmptyTablesWithTheirDefaults)
{
    // The test opens nothing itself, so what it sees is the new document that the fixture leaves
    // current.
    auto& db = Module_Database::db();
    // The names come back in byte order, where capitals precede small letters: ShiftRules stands
    // before Shifts because 'R' is less than 's'.
    EXPECT_EQ(tableNames(db), QStringList({"Leave", "PublicHolidays", "Registrars", "ShiftRules", "Shifts", "Terms"}));
    // An INTEGER PRIMARY KEY is the row id itself, so SQLite makes no index for it, and
    // sqlite_sequence counts as a table. A UNIQUE constraint or another kind of key added to the
    // schema would make this count rise.
    EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master WHERE type <> 'table'"), 0) << "no indexes or triggers";
    for (const QString& t : tableNames(db))
        EXPECT_EQ(rowCount(db, t), 0) << t.toStdString();
    // SQLite fixes the page size once a database has content, so this holds only if 8192 is set
    // before the first table is created.
    EXPECT_EQ(db.SelectSQL("PRAGMA page_size").row(0).integer("page_size"), 8192);
    // A document in memory has no file, and an empty name is how the module says so.
    EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());

    // DEFAULT VALUES names no column, so every value read back comes from the schema or from the
    // key counter, which starts at 1.
    db.ExecuteSQL("INSERT INTO Shifts DEFAULT VALUES");
    const auto shift = db.SelectSQL("SELECT * FROM Shifts").row(0);
    EXPECT_EQ(shift.integer("Shift_ID"), 1);
    EXPECT_EQ(shift.text("Name"), "New Shift");
    EXPECT_EQ(shift.integer("Type"), 496);
    EXPECT_EQ(shift.integer("Duration"), 1);
    for (const char* c : {"BlockStartDay", "BlockDaysPre", "BlockDaysPost", "Participants"})
        EXPECT_EQ(shift.integer(c), 0) << c;
    // ShortName has no DEFAULT clause, so it is NULL and not an empty string.
    EXPECT_TRUE(shift.isNull("ShortName"));

    db.ExecuteSQL("INSERT INTO Registrars DEFAULT VALUES");
    const auto reg = db.SelectSQL("SELECT * FROM Registrars").row(0);
    EXPECT_EQ(reg.integer("Level"), 1);
    EXPECT_EQ(reg.text("Transition"), "start");
}

TEST_F(DatabaseTest, SchemaStatementsAreExact)
{
    const QStringList s = Module_Database::SchemaStatements();
    // An ASSERT and not an EXPECT: with fewer statements, the indexes below would run past the end
    // of the list.
    ASSERT_EQ(s.size(), 6);
    EXPECT_EQ(s[1], "CREATE TABLE Shifts (Shift_ID INTEGER, Name TEXT DEFAULT 'New Shift', ShortName TEXT, "
                    "Type INTEGER DEFAULT 496, ShiftTime TEXT, BlockStartDay INTEGER DEFAULT 0, Duration INTEGER "
                    "DEFAULT 1, BlockDaysPre INTEGER DEFAULT 0, BlockDaysPost INTEGER DEFAULT 0, Participants "
                    "INTEGER DEFAULT 0, PRIMARY KEY(Shift_ID AUTOINCREMENT))");
    EXPECT_EQ(s[0], "CREATE TABLE Registrars (Reg_ID INTEGER, LastName TEXT, FirstName TEXT, Level INTEGER DEFAULT 1, "
                    "Transition TEXT DEFAULT 'start', Notes TEXT, PRIMARY KEY(Reg_ID AUTOINCREMENT))");
    // Leave has no AUTOINCREMENT, unlike the two tables above. That is what lets its keys be used
    // again, as the next test shows.
    EXPECT_EQ(s[3], "CREATE TABLE Leave (Leave_ID INTEGER, Reg_fID INTEGER, Type STRING, StartSQLDate TEXT, "
                    "EndSQLDate TEXT, PRIMARY KEY(Leave_ID))");
}

TEST_F(DatabaseTest, KeysOthersNameAreNeverHandedOutAgain)
{
    // The last field says whether a deleted highest key may come back. With AUTOINCREMENT SQLite
    // remembers the highest key ever given; without it, the next key is the highest one present
    // plus one.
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
        // Taken before the delete, as the later insert changes LastRowID(). In an empty table the
        // two inserts get keys 1 and 2; once 2 is deleted, the next insert gets 3 in Shifts but 2
        // again in Leave.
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
    // This row would be lost if the second run dropped or rebuilt the tables, so the count at the
    // end tells a clean refusal from a fresh start.
    db.ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 1)");
    // Called without an argument, it works on the current document, where the tables exist
    // already. The failure comes back as false and not as an exception.
    EXPECT_FALSE(Module_Database::CreateMainDatabaseSchema());
    EXPECT_EQ(tableNames(db).size(), 6);
    EXPECT_EQ(rowCount(db, "Terms"), 1);
}

// Every page words a refused write here: SQLite's reason, except that a
// document whose file is gone says so instead of "readonly database".
TEST_F(DatabaseTest, ARefusedWriteIntoADeletedFileSaysTheFileIsGone)
{
    const QString file = temp.filePath("gone.kvdblite");
    ASSERT_TRUE(Module_Database::ExportDatabase(file));
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    // Made by hand while the file still exists, to show that the message then passes SQLite's own
    // words on unchanged. The strings are compared as std::string so that a failure prints them
    // readably.
    const DatabaseException locked(SQLITE_BUSY, "database is locked");
    EXPECT_EQ(Module_Database::FailedWriteMessage(locked).toStdString(), "An error occurred. database is locked");

    // On Unix this takes away only the file's name. The connection keeps its open file, so the
    // fault comes to light at the next write.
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
    // The current document is kept to compare against later, and its one term would be missing
    // from any fresh document put in its place.
    const auto before = Module_Database::MainDatabase();
    before->ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 3)");
    const QString garbage = temp.filePath("garbage.kvdblite");
    // 21 characters repeated 100 times make 2100 bytes, more than SQLite's 100-byte header, so the
    // file is refused for its content and not for being too short.
    writeFile(garbage, QByteArray("definitely not sqlite").repeated(100));
    // A file that does not exist, one that is no database, and no name at all: each must fail
    // before the current document is replaced.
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
    // This takes the write lock but still lets others read. A trial write then fails as busy,
    // which must not be mistaken for read-only. The transaction stays open until the ROLLBACK
    // after the loop.
    holder.ExecuteSQL("BEGIN IMMEDIATE");
    // The journal cannot be made in a folder without write access (root
    // writes anywhere, so this one only tells as another user).
    QDir().mkpath(temp.filePath("sealed"));
    const QString sealed = makeDocument(temp.filePath("sealed/sealed.kvdblite"));
    // Done only after the document is made, since making it needs write access to the folder.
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
        // Read before the document is opened, so that a trial write that left a trace would show
        // up as a difference.
        const QByteArray before = readFile(c.file);
        ASSERT_TRUE(Module_Database::OpenMainDatabase(c.file));
        EXPECT_EQ(Module_Database::MainDatabaseIsReadOnly(), c.readOnly);
        EXPECT_EQ(rowCount(Module_Database::db(), "Terms"), 1) << "the document still opens for reading";
        // Lets go of the document before its file is compared, so that the check also covers
        // whatever closing might write.
        Module_Database::setMainDatabase(nullptr);
        EXPECT_EQ(readFile(c.file), before) << "finding out writes nothing";
        EXPECT_FALSE(QFile::exists(c.file + "-journal"));
    }
    // Files can be removed only from a folder with write permission, so clean-up by a user other
    // than root depends on this.
    QFile::setPermissions(temp.filePath("sealed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    holder.ExecuteSQL("ROLLBACK");

    // The read-only document is opened first so that the flag is true beforehand; the new document
    // must then clear it.
    ASSERT_TRUE(Module_Database::OpenMainDatabase(readOnly));
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly()) << "a new document can always be written";
}

TEST_F(DatabaseTest, AFullDiskIsNotReadOnlyAndAReadOnlyFileSystemIs)
{
    // Mounting a file system needs private mounts. Outside them the test is handed to
    // runInPrivateMounts() and this pass ends, so the lines below run only inside.
    if (!TestSupport::inPrivateMounts())
        return TestSupport::runInPrivateMounts();
    TestSupport::Tmpfs disk(temp.filePath("disk"), 512 * 1024);
    ASSERT_TRUE(disk.isMounted());
    // The document is made before the disk is filled, because afterwards there is no room for it.
    const QString file = makeDocument(disk.path() + "/roster.kvdblite");
    ASSERT_TRUE(disk.fill());
    const QByteArray before = readFile(file);

    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly()) << "a full disk is not read-only";
    try {
        Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 2)");
        ADD_FAILURE() << "a write onto the full disk went through";
    } catch (const DatabaseException& e) {
        // SQLite's own code must reach the caller, as it is what tells a lack of space from a lack
        // of permission.
        EXPECT_EQ(e.ErrorNumber(), SQLITE_FULL);
    }
    EXPECT_EQ(readFile(file), before);
    // Once there is room, the next edit is stored.
    disk.freeFilled();
    // The same connection is used without opening the document again, so the failed insert must
    // not have left it stuck in a transaction.
    Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 2)");
    // Closing comes first because Linux refuses to remount a file system read-only while a file on
    // it is open for writing.
    Module_Database::setMainDatabase(nullptr);
    {
        // A separate connection shows what is in the file: the term from makeDocument() and the
        // one just added, but not the one refused. The block ends its life before the remount.
        SQLiteDatabase check(file);
        check.Connect();
        EXPECT_EQ(rowCount(check, "Terms"), 2);
    }

    // A file system that takes no writing makes a read-only document, for root too.
    ASSERT_TRUE(disk.remountReadOnly());
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    EXPECT_TRUE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_EQ(rowCount(Module_Database::db(), "Terms"), 2);
}

TEST_F(DatabaseTest, AFileThatIsNotADocumentIsRefusedByNameAndLeftAsItWas)
{
    // Each reason is the text between "cannot be opened as a Kestrovane document: " and the final
    // full stop.
    struct Case {
        const char* name;
        QStringList statements; // empty: a file of no bytes
        const char* reason;
    };
    // The wording changes with the number missing: "it has no table" for one, "it lacks the tables
    // ... and ..." for two. Faults in several tables are joined by semicolons, Registrars before
    // Leave as in the schema. The virtual table is a case of its own because sqlite_master lists
    // it with the type 'table', just like a stored one.
    const Case cases[] = {
        {"empty", {}, "the file is empty, so it holds none of the document's tables"},
        {"another program's database", {"CREATE TABLE Something (x INTEGER)"}, "it holds none of the document's tables"},
        {"one table missing", schemaWith({{"PublicHolidays", ""}}), "it has no table PublicHolidays"},
        {"two tables missing", schemaWith({{"Leave", ""}, {"Terms", ""}}), "it lacks the tables Leave and Terms"},
        {"a view in a table's place",
         schemaWith({{"Terms", "CREATE VIEW Terms AS SELECT 1 AS Term_ID, 2026 AS Year, 1 AS TermNo, '' AS StartDate, "
                               "'' AS EndDate, '' AS Participants, '' AS Shifts, '' AS ShiftRules, '' AS DailyRoster"}}),
         "Terms is a view, not a table"},
        {"a virtual table in a table's place",
         schemaWith({{"PublicHolidays", "CREATE VIRTUAL TABLE PublicHolidays USING fts5(PubHol_ID, SQLDate, Name)"}}),
         "PublicHolidays is a virtual table, not a stored one"},
        {"columns missing",
         schemaWith({{"Registrars", "CREATE TABLE Registrars (Reg_ID INTEGER PRIMARY KEY, LastName TEXT, FirstName TEXT, "
                                    "Level INTEGER)"},
                     {"Leave", "CREATE TABLE Leave (Leave_ID INTEGER PRIMARY KEY, Reg_fID INTEGER, Type STRING, "
                               "StartSQLDate TEXT)"}}),
         "its table Registrars lacks the columns Transition and Notes; its table Leave lacks the column EndSQLDate"},
    };
    const auto open = Module_Database::MainDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = temp.filePath(QString(c.name) + ".kvdblite");
        // The case without statements is written as a file of no bytes directly, so that its size
        // does not depend on what CreateDatabase() puts into a new file.
        if (c.statements.isEmpty())
            writeFile(file, {});
        else
            writeDatabase(file, c.statements);
        const QByteArray before = readFile(file);

        QString told;
        EXPECT_FALSE(Module_Database::OpenMainDatabase(file, &told));
        // The message names the file by its absolute path, so the expected text is built from that
        // too.
        EXPECT_EQ(told.toStdString(), refusal(QFileInfo(file).absoluteFilePath(), c.reason).toStdString());
        // One stop belongs to ".kvdblite", one ends the sentence, and any in the case's name are
        // added: for "empty" that is 1 + 0 + 1 = 2. The temp folder's path must hold no dot for
        // this to work.
        EXPECT_EQ(told.count('.'), 1 + QString(c.name).count('.') + 1) << "one sentence";
        EXPECT_EQ(Module_Database::MainDatabase(), open);
        EXPECT_EQ(readFile(file), before) << "nothing is written into it";
        EXPECT_FALSE(QFile::exists(file + "-journal"));
    }
}

TEST_F(DatabaseTest, DocumentsOfEarlierVersionsAndWithMoreInThemStillOpen)
{
    QStringList plainKeys;
    // remove() changes the string in place, so it works on a copy. "PRIMARY KEY(Shift_ID
    // AUTOINCREMENT)" becomes "PRIMARY KEY(Shift_ID)", while statements without the word stay as
    // they are.
    for (const QString& statement : Module_Database::SchemaStatements())
        plainKeys << QString(statement).remove(" AUTOINCREMENT");
    QStringList otherLetters;
    // Rebuilds each statement with its table name in small letters: "CREATE TABLE Registrars (...
    // LastName ..." becomes "CREATE TABLE registrars (... LASTNAME ...". SQLite ignores case in
    // names, so the check for missing tables and columns has to do the same.
    for (const QString& statement : Module_Database::SchemaStatements())
        otherLetters << statement.section(' ', 0, 1) + ' ' + statement.section(' ', 2, 2).toLower() + ' '
                + statement.section(' ', 3).replace("LastName", "LASTNAME");
    const struct {
        const char* name;
        QStringList statements;
    } cases[] = {
        {"this version's", Module_Database::SchemaStatements()},
        {"plain keys", plainKeys},
        {"names in other letters", otherLetters},
        {"another table, another column and an index",
         Module_Database::SchemaStatements()
             + QStringList{"CREATE TABLE Extra (x INTEGER)", "ALTER TABLE Shifts ADD COLUMN Colour TEXT",
                           "CREATE INDEX ByName ON Registrars(LastName)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeDatabase(temp.filePath(QString(c.name) + ".kvdblite"), c.statements);
        QString told;
        ASSERT_TRUE(Module_Database::OpenMainDatabase(file, &told));
        EXPECT_TRUE(told.isEmpty());
        EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly());
        // Opening is not enough: the document must also take a write and give it back, even where
        // the column is declared as LASTNAME.
        Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Ng')");
        EXPECT_EQ(Module_Database::db().SelectSQL("SELECT LastName FROM Registrars").row(0).text("LastName"), "Ng");
    }
}

TEST_F(DatabaseTest, ADocumentOpenInAnotherProgramOpensOnlyForReading)
{
    const QString file = makeDocument(temp.filePath("shared.kvdblite"));
    // A lock taken by the test plays the other program, since a second DocumentLock is refused
    // even within one process. The pointer lets a later step release it with reset().
    auto otherProgram = std::make_unique<DocumentLock>(file);
    ASSERT_TRUE(otherProgram->isHeld());
    const QByteArray before = readFile(file);

    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    EXPECT_TRUE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_EQ(rowCount(Module_Database::db(), "Terms"), 1) << "it reads";
    // Returns the message for a refused write. If the write succeeds, the returned text matches
    // neither expected message, so the comparison in the loop fails.
    const auto refusedWrite = [] {
        try {
            Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 2)");
        } catch (const DatabaseException& e) {
            return Module_Database::FailedWriteMessage(e).toStdString();
        }
        return std::string("a write went through");
    };
    const std::string openElsewhere =
        "An error occurred. The document is open in another window of Kestrovane, so no change made in this window "
        "is saved.";
    const std::string openedReadOnly =
        "An error occurred. This window opened the document read-only, so no change made in it is saved; open the "
        "document again from the File menu to make it writable.";
    // What a refused write says follows who holds the document at the time.
    struct Step {
        const char* name;
        std::function<void()> meanwhile;
        bool elsewhere;
    };
    // Declared before the steps because their functions refer to it and must find it alive when
    // they run.
    std::unique_ptr<DocumentLock> thirdProgram;
    // The steps run in order and build on each other: the lock is held, free, held by a new owner
    // and free again.
    const Step steps[] = {
        {"the other program holds it", [] {}, true},
        {"the other program has ended", [&] { otherProgram.reset(); }, false},
        {"a third program has opened it since", [&] { thirdProgram = std::make_unique<DocumentLock>(file); }, true},
        {"the third has ended too", [&] { thirdProgram.reset(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.meanwhile();
        // Who holds the lock is found out anew at each call, whereas read-only was settled on
        // opening and stays true even when the lock is free.
        EXPECT_EQ(Module_Database::MainDatabaseIsOpenElsewhere(), step.elsewhere);
        EXPECT_TRUE(Module_Database::MainDatabaseIsReadOnly());
        EXPECT_EQ(refusedWrite(), step.elsewhere ? openElsewhere : openedReadOnly);
    }
    EXPECT_EQ(readFile(file), before);

    // Opening it again takes the lock.
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_FALSE(Module_Database::MainDatabaseIsOpenElsewhere());
    // The temporary lock tries the file and is gone at the end of the statement, so even a
    // successful try does not block the opens that follow. HeldElsewhere here means that the
    // current document holds the lock.
    EXPECT_EQ(DocumentLock(file).outcome(), DocumentLock::Outcome::HeldElsewhere);
    // Opened again in this program, it is not "open elsewhere".
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    // The document being replaced holds the lock on this very file, and that must not turn the new
    // opening read-only.
    EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_EQ(DocumentLock(file).outcome(), DocumentLock::Outcome::HeldElsewhere);

    // Replacing the document moves the lock.
    const QString next = makeDocument(temp.filePath("next.kvdblite"));
    ASSERT_TRUE(Module_Database::OpenMainDatabase(next));
    // Held means that the trial lock was obtained, so the old file was released when the next one
    // took its place.
    EXPECT_EQ(DocumentLock(file).outcome(), DocumentLock::Outcome::Held);
    EXPECT_EQ(DocumentLock(next).outcome(), DocumentLock::Outcome::HeldElsewhere);
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    EXPECT_EQ(DocumentLock(next).outcome(), DocumentLock::Outcome::Held);

    // A document this program cannot write holds no one else back.
    const QString readOnly = makeDocument(temp.filePath("readonly.kvdblite"));
    markReadOnly(readOnly);
    ASSERT_TRUE(Module_Database::OpenMainDatabase(readOnly));
    EXPECT_TRUE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_FALSE(Module_Database::MainDatabaseIsOpenElsewhere());
    // Read-only here comes from the file and not from a lock, so the lock is left free for others
    // although the document is open.
    EXPECT_EQ(DocumentLock(readOnly).outcome(), DocumentLock::Outcome::Held);
}

TEST_F(DatabaseTest, ReplacingTheDocumentTellsTheListeners)
{
    int calls = 0;
    // The id is the only handle for taking the listener off again. The listener captures a local
    // variable, so it must be removed before the test returns.
    const int id = Module_Database::addReplacementListener([&] { ++calls; });
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    EXPECT_FALSE(Module_Database::OpenMainDatabase(temp.filePath("missing")));
    Module_Database::removeReplacementListener(id);
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
    // Only the first open counts: it makes 1, the failed open replaces nothing, and the last one
    // comes after the listener was removed.
    EXPECT_EQ(calls, 1);
}

TEST(FileTypesTest, DialogFilters)
{
    // The filter has the form that Qt file dialogs read, a name and then patterns in brackets,
    // while the default suffix has neither star nor dot.
    EXPECT_EQ(FileTypes1::KestrovaneDatabase().filter(), "KestrovaneDatabase (*.kvdblite)");
    EXPECT_EQ(FileTypes1::KestrovaneDatabase().defaultSuffix(), "kvdblite");
    EXPECT_EQ(FileTypes1::CSV().filter(), "csv (*.csv)");
    EXPECT_EQ(FileTypes1::Text().extensions.size(), 17);
    // Both lists are compared whole, so an extension added to one and not to the other fails here
    // even if the count above is updated.
    EXPECT_EQ(DocFileTypes::Text().extensions, FileTypes1::Text().extensions);
    EXPECT_EQ(FileTypes1::All().size(), 4);
}

} // namespace
