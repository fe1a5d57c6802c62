#include "core/FileTypes.h"
#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/DocumentLock.h"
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

// A file written with these statements alone, as another program would.
QString writeDatabase(const QString& path, const QStringList& statements)
{
    SQLiteDatabase file(path);
    file.CreateDatabase();
    for (const QString& statement : statements)
        file.ExecuteSQL(statement);
    return path;
}

// The document's schema with some tables left out or written otherwise.
QStringList schemaWith(const QMap<QString, QString>& replaced)
{
    QStringList statements;
    for (const QString& statement : Module_Database::SchemaStatements()) {
        const QString table = statement.section(' ', 2, 2);
        if (!replaced.contains(table))
            statements << statement;
        else if (!replaced[table].isEmpty())
            statements << replaced[table];
    }
    return statements;
}

QString refusal(const QString& file, const QString& reason)
{
    return Platform::isolatedName(QDir::toNativeSeparators(file))
        + " cannot be opened as a Kestrovane document: " + reason + ".";
}

// What a refused Save As says of a file another program is writing.
std::string toldInUse(const QString& file)
{
    return ("An error occurred. Error: " + Platform::isolatedName(QDir::toNativeSeparators(file))
            + " is open in another program, so it cannot be replaced.")
        .toStdString();
}

QStringList listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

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
    TestSupport::DebugLog log;
    ASSERT_TRUE(Module_Database::ExportDatabase(file));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    // The copy is on the disk before it takes the name, and the folder's new
    // entry before the save is reported.
    QStringList steps;
    for (const QString& line : log.lines())
        if (line.startsWith("Synced") || line.startsWith("Moved"))
            steps << line.section(' ', 0, 2);
    EXPECT_EQ(steps, QStringList({"Synced the copy", "Moved the copy", "Synced the folder"}));
    // The open document stays the in-memory one.
    EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());

    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    auto& reopened = Module_Database::db();
    EXPECT_EQ(Module_Database::MainDatabaseFile(), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(reopened.SelectSQL("SELECT LastName FROM Registrars").row(0).text("LastName"), "Nguyen");
    EXPECT_EQ(rowCount(reopened, "PublicHolidays"), 1);
    EXPECT_EQ(reopened.SelectSQL("PRAGMA page_size").row(0).integer("page_size"), 8192);
}

TEST_F(DatabaseTest, ExportOverAnExistingFileReplacesItWhole)
{
    struct Case {
        const char* name;
        QString file;
    };
    const Case cases[] = {
        {"an older document", writeDatabase(temp.filePath("old.kvdblite"), {"CREATE TABLE Stale (x INTEGER)"})},
        {"a file that is not a database", temp.filePath("notes.kvdblite")},
        {"a document SQLite can only read", makeDocument(temp.filePath("readonly.kvdblite"))},
    };
    writeFile(cases[1].file, QByteArray("this is not a database, just some words to fill a page").repeated(200));
    markReadOnly(cases[2].file);
    Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 2)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        ASSERT_TRUE(QFile::setPermissions(c.file, bits));
        ASSERT_TRUE(Module_Database::ExportDatabase(c.file));
        EXPECT_TRUE(services.dialogs->messages.isEmpty());
        SQLiteDatabase check(c.file);
        check.Connect();
        EXPECT_FALSE(tableNames(check).contains("Stale"));
        EXPECT_EQ(tableNames(check).size(), 6);
        EXPECT_EQ(rowCount(check, "Terms"), 1);
        EXPECT_EQ(QFile::permissions(c.file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), bits)
            << "the file keeps who may read it";
    }
    EXPECT_EQ(listing(temp.path()), QStringList({"notes.kvdblite", "old.kvdblite", "readonly.kvdblite"}))
        << "no copy is left under another name";

    // A link is followed: the file it names gets the copy, and the link stays.
    ASSERT_TRUE(QFile::link(cases[0].file, temp.filePath("link.kvdblite")));
    Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 3)");
    ASSERT_TRUE(Module_Database::ExportDatabase(temp.filePath("link.kvdblite")));
    EXPECT_TRUE(QFileInfo(temp.filePath("link.kvdblite")).isSymLink());
    SQLiteDatabase check(cases[0].file);
    check.Connect();
    EXPECT_EQ(rowCount(check, "Terms"), 2);
}

TEST_F(DatabaseTest, FailedExportAnswersFalseWithTheMessage)
{
    const QString elsewhere = makeDocument(temp.filePath("elsewhere.kvdblite"));
    const DocumentLock otherProgram(elsewhere);
    ASSERT_TRUE(otherProgram.isHeld());
    struct Case {
        const char* name;
        QString target;
        QString error; // empty: any
    } cases[] = {
        {"unwritable folder", "/proc/kestrovane-nowhere/x.kvdblite", {}},
        {"a document open in another window", elsewhere,
         Platform::isolatedName(QDir::toNativeSeparators(elsewhere))
             + " is open in a window of Kestrovane, so it cannot be replaced."},
    };
    const QByteArray kept = readFile(elsewhere);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.dialogs->messages.clear();
        EXPECT_FALSE(Module_Database::ExportDatabase(c.target));
        ASSERT_EQ(services.dialogs->messages.size(), 1);
        EXPECT_TRUE(services.dialogs->messages[0].startsWith("An error occurred. Error: "));
        if (!c.error.isEmpty()) {
            EXPECT_EQ(services.dialogs->messages[0], "An error occurred. Error: " + c.error);
        }
    }
    EXPECT_EQ(readFile(elsewhere), kept);
    EXPECT_EQ(listing(temp.path()), QStringList{"elsewhere.kvdblite"});
    services.dialogs->messages.clear();
    EXPECT_FALSE(Module_Database::ExportDatabase(QString()));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
}

// The old file's journal or WAL stays beside it after a program writing it
// was killed, and SQLite applies it to whatever file next has that name.
TEST_F(DatabaseTest, ANewDocumentSavedOverAFileAnotherProgramLeftHalfWrittenOpensWhole)
{
    struct Case {
        const char* name;
        const char* halfway; // what the other program was doing when it was killed
        const char* leftover;
        bool oldFileDeleted; // the user deleted the old file, and only its side files stayed
    };
    const char* const kHalfwayWrite = "PRAGMA cache_size = 1; BEGIN; UPDATE Stale SET x = randomblob(3000);";
    const char* const kUncheckpointed =
        "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; UPDATE Stale SET x = randomblob(3000); "
        "CREATE TABLE Later (x INTEGER);";
    const Case cases[] = {
        {"a hot journal", kHalfwayWrite, "-journal", false},
        {"an un-checkpointed WAL", kUncheckpointed, "-wal", false},
        {"a journal without its file", kHalfwayWrite, "-journal", true},
        {"a WAL without its file", kUncheckpointed, "-wal", true},
    };
    const auto newDocument = Module_Database::MainDatabase();
    newDocument->ExecuteSQL("INSERT INTO Registrars(LastName, FirstName) VALUES('Nguyen', 'Ana')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module_Database::setMainDatabase(newDocument);
        QDir().mkpath(temp.filePath(c.name));
        const QString old = makeDocument(temp.filePath(c.name) + "/Roster.kvdblite");
        Sqlite3Shell::output(old, "CREATE TABLE Stale (x BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                  "SELECT i + 1 FROM n WHERE i < 200) INSERT INTO Stale SELECT randomblob(3000) FROM n;");
        Sqlite3Shell other(old);
        other.run(c.halfway);
        if (!c.oldFileDeleted) {
            // While it runs, the file is its own: replaced now, its next write would spoil the new one.
            const QStringList before = listing(temp.filePath(c.name));
            services.dialogs->messages.clear();
            EXPECT_FALSE(Module_Database::ExportDatabase(old));
            EXPECT_EQ(services.dialogs->messages.join('\n').toStdString(), toldInUse(old));
            EXPECT_EQ(listing(temp.filePath(c.name)), before);
            EXPECT_EQ(other.run("SELECT count(*) FROM Stale;"), "200") << "the other program goes on";
        }
        other.kill();
        ASSERT_GT(QFileInfo(old + c.leftover).size(), 0) << "the killed program left it";
        if (c.oldFileDeleted) {
            ASSERT_TRUE(QFile::remove(old));
        }

        services.dialogs->messages.clear();
        ASSERT_TRUE(Module_Database::ExportDatabase(old));
        EXPECT_TRUE(services.dialogs->messages.isEmpty());
        const QString shellSees = Sqlite3Shell::output(
            old, "PRAGMA integrity_check(3); SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                 "WHERE name NOT LIKE 'sqlite%' ORDER BY name); SELECT LastName FROM Registrars;");
        EXPECT_EQ(shellSees.toStdString(), "ok\nLeave PublicHolidays Registrars ShiftRules Shifts Terms\nNguyen");
        QString told;
        ASSERT_TRUE(Module_Database::OpenMainDatabase(old, &told)) << told.toStdString();
        EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly());
        EXPECT_EQ(Module_Database::db().SelectSQL("SELECT FirstName FROM Registrars").row(0).text("FirstName"), "Ana");
        EXPECT_EQ(rowCount(Module_Database::db(), "Terms"), 0);
        Module_Database::setMainDatabase(nullptr);
        EXPECT_EQ(listing(temp.filePath(c.name)), QStringList{"Roster.kvdblite"}) << "nothing of the old file is left";
    }
}

// The passing name is as short for a long target as for a short one.
TEST_F(DatabaseTest, ALongTargetNameIsSavedAsAShortOneIs)
{
    Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Nguyen')");
    for (const int bytes : {240, 247}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::to_string(bytes) + (existing ? " bytes, over an old file" : " bytes"));
            const QString name = QString(bytes - 9, 'r') + ".kvdblite";
            ASSERT_EQ(name.toUtf8().size(), bytes);
            const QString file = temp.filePath(name);
            if (existing)
                makeDocument(file);
            services.dialogs->messages.clear();
            EXPECT_TRUE(Module_Database::ExportDatabase(file));
            EXPECT_TRUE(services.dialogs->messages.isEmpty()) << services.dialogs->messages.join('\n').toStdString();
            SQLiteDatabase check(file);
            check.Connect();
            EXPECT_EQ(rowCount(check, "Registrars"), 1);
            EXPECT_EQ(rowCount(check, "Terms"), 0);
            check.Close();
            ASSERT_TRUE(QFile::remove(file));
            EXPECT_TRUE(listing(temp.path()).isEmpty());
        }
    }
}

// A transaction open in another program holds SQLite's write lock, whether it
// has written yet or not (an unsynced journal begins with zero bytes; before
// the first write there is no side file at all). Taken from under it, its
// COMMIT would fail and its change be lost.
TEST_F(DatabaseTest, ASaveNeverTakesAFileAnotherProgramIsWriting)
{
    struct Case {
        const char* name;
        const char* begun; // run by the other program before the save
    };
    const Case cases[] = {
        {"a write whose journal is not yet synced", "BEGIN IMMEDIATE; UPDATE Marker SET x = 'theirs';"},
        {"BEGIN IMMEDIATE with no write yet", "BEGIN IMMEDIATE;"},
        {"BEGIN EXCLUSIVE with no write yet", "BEGIN EXCLUSIVE;"},
        {"a write into a WAL", "PRAGMA journal_mode = WAL; BEGIN IMMEDIATE; UPDATE Marker SET x = 'theirs';"},
    };
    const auto newDocument = Module_Database::MainDatabase();
    newDocument->ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Nguyen')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(temp.filePath(c.name));
        const QString old = makeDocument(temp.filePath(c.name) + "/Roster.kvdblite");
        Sqlite3Shell::output(old, "CREATE TABLE Marker (x TEXT); INSERT INTO Marker VALUES('before');");
        Sqlite3Shell other(old);
        EXPECT_EQ(other.run(c.begun), QString(c.begun).contains("WAL") ? "wal" : "");
        if (QString(c.name).contains("not yet synced")) {
            ASSERT_TRUE(QFileInfo::exists(old + "-journal"));
            EXPECT_EQ(readFile(old + "-journal").left(8), QByteArray(8, '\0')) << "the case the lock must catch";
        }
        const QStringList before = listing(temp.filePath(c.name));

        services.dialogs->messages.clear();
        EXPECT_FALSE(Module_Database::ExportDatabase(old));
        EXPECT_EQ(services.dialogs->messages.join('\n').toStdString(), toldInUse(old));
        EXPECT_EQ(listing(temp.filePath(c.name)), before) << "nothing is replaced or left behind";
        EXPECT_EQ(Module_Database::MainDatabase(), newDocument) << "the new document stays open";
        EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty()) << "and unsaved";

        EXPECT_EQ(other.run("UPDATE Marker SET x = 'theirs'; COMMIT; SELECT x FROM Marker;"), "theirs");
        other.kill();
        EXPECT_EQ(Sqlite3Shell::output(old, "PRAGMA integrity_check; SELECT x FROM Marker;"), "ok\ntheirs")
            << "their change is kept";
    }
}

// A program that only has the file open is not writing it: the save replaces
// the file, and SQLite refuses that program's later writes.
TEST_F(DatabaseTest, AFileAnotherProgramOnlyHasOpenIsReplacedAndItsLaterWritesRefused)
{
    Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Nguyen')");
    const QString old = makeDocument(temp.filePath("Roster.kvdblite"));
    Sqlite3Shell other(old);
    EXPECT_EQ(other.run("SELECT count(*) FROM Terms;"), "1");

    services.dialogs->messages.clear();
    ASSERT_TRUE(Module_Database::ExportDatabase(old));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    EXPECT_THAT(other.run("INSERT INTO Terms(Year, TermNo) VALUES(2027, 1);").toStdString(),
                ::testing::HasSubstr("readonly database"));
    other.kill();
    EXPECT_EQ(Sqlite3Shell::output(old, "PRAGMA integrity_check; SELECT count(*) FROM Terms; "
                                        "SELECT LastName FROM Registrars;"),
              "ok\n0\nNguyen");

    // In WAL mode an open connection shares the WAL beside the file, which
    // would stay beside the new one: such a file waits until it is closed.
    const QString wal = makeDocument(temp.filePath("Wal.kvdblite"));
    Sqlite3Shell reader(wal);
    EXPECT_EQ(reader.run("PRAGMA journal_mode = WAL; SELECT count(*) FROM Terms;"), "wal\n1");
    EXPECT_FALSE(Module_Database::ExportDatabase(wal));
    EXPECT_EQ(services.dialogs->messages.join('\n').toStdString(), toldInUse(wal));
    EXPECT_EQ(reader.run("SELECT count(*) FROM Terms;"), "1");
    reader.kill();
    ASSERT_TRUE(Module_Database::ExportDatabase(wal));
    EXPECT_EQ(Sqlite3Shell::output(wal, "PRAGMA integrity_check; PRAGMA journal_mode; SELECT LastName FROM Registrars;"),
              "ok\ndelete\nNguyen");
}

// A save killed half-way leaves its copy under a hidden name, with a journal.
// The next save into the folder removes such copies, but never one that a
// running save holds, and never a link, whatever its name.
TEST_F(DatabaseTest, ASaveClearsTheCopiesKilledSavesLeftAndLeavesARunningSavesCopyAlone)
{
    const QString folder = temp.filePath("Rosters");
    QDir().mkpath(folder);
    const auto hoursAgo = QDateTime::currentDateTime().addSecs(-2 * 3600);
    const auto leftBehind = [&](const QString& name) {
        writeFile(folder + '/' + name, QByteArray(4096, 'k'));
        QFile file(folder + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(hoursAgo, QFileDevice::FileModificationTime));
    };
    for (const char* name : {".kestrovane-save-k1ll3d", ".kestrovane-save-k1ll3d-journal", ".kestrovane-save-w4lw4l",
                             ".kestrovane-save-w4lw4l-wal", ".kestrovane-save-w4lw4l-shm",
                             ".kestrovane-save-0rphan-journal", ".kestrovane-save-active", ".kestrovane-save-active-journal",
                             ".kestrovane-save-notes.txt", "Kept.kvdblite"})
        leftBehind(name);
    // Links named like a copy's journal (with no copy beside it) and like a
    // copy, to documents elsewhere.
    const QString elsewhere = makeDocument(temp.filePath("Elsewhere.kvdblite"));
    const QByteArray elsewhereBytes = readFile(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, folder + "/.kestrovane-save-lnk002-journal"));
    ASSERT_TRUE(QFile::link(elsewhere, folder + "/.kestrovane-save-lnk003"));
    // A running save holds its copy through this lock.
    const DocumentLock runningSave(folder + "/.kestrovane-save-active");
    ASSERT_TRUE(runningSave.isHeld());

    Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Nguyen')");
    services.dialogs->messages.clear();
    ASSERT_TRUE(Module_Database::ExportDatabase(folder + "/Roster.kvdblite"));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    EXPECT_EQ(listing(folder), QStringList({".kestrovane-save-active", ".kestrovane-save-active-journal",
                                            ".kestrovane-save-lnk002-journal", ".kestrovane-save-lnk003",
                                            ".kestrovane-save-notes.txt", "Kept.kvdblite", "Roster.kvdblite"}));
    EXPECT_EQ(readFile(folder + "/.kestrovane-save-active"), QByteArray(4096, 'k'));
    for (const char* link : {"/.kestrovane-save-lnk002-journal", "/.kestrovane-save-lnk003"})
        EXPECT_EQ(linkText(folder + link), elsewhere);
    EXPECT_EQ(readFile(elsewhere), elsewhereBytes);
    EXPECT_EQ(Sqlite3Shell::output(folder + "/Roster.kvdblite", "PRAGMA integrity_check; SELECT LastName FROM Registrars;"),
              "ok\nNguyen");
}

// SQLite makes "<name>-journal" beside a document for every write: a name
// with no room for that suffix could be saved but never edited.
TEST_F(DatabaseTest, ANameTooLongForItsJournalIsRefusedAtSaveAndOpensReadOnly)
{
    Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Nguyen')");
    const auto newDocument = Module_Database::MainDatabase();
    for (const int bytes : {248, 250, 255}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        const QString name = QString(bytes - 9, 'r') + ".kvdblite";
        ASSERT_EQ(name.toUtf8().size(), bytes);
        const QString file = temp.filePath(name);
        services.dialogs->messages.clear();
        EXPECT_FALSE(Module_Database::ExportDatabase(file));
        EXPECT_EQ(services.dialogs->messages.join('\n').toStdString(),
                  ("An error occurred. Error: " + Platform::isolatedName(QDir::toNativeSeparators(file))
                   + " cannot be saved: its name is too long for the file system of its folder, where a document's "
                     "name may be at most 247 bytes long so that SQLite's journal fits beside it.")
                      .toStdString());
        EXPECT_TRUE(listing(temp.path()).isEmpty()) << "nothing is written";
        EXPECT_EQ(Module_Database::MainDatabase(), newDocument);
    }
    // The program goes on: a shorter name saves.
    ASSERT_TRUE(Module_Database::ExportDatabase(temp.filePath("Roster.kvdblite")));

    // Stored under such a name by other means, the document opens read-only and says why.
    const QString longName = temp.filePath(QString(250 - 9, 'r') + ".kvdblite");
    ASSERT_TRUE(QFile::rename(temp.filePath("Roster.kvdblite"), longName));
    ASSERT_TRUE(Module_Database::OpenMainDatabase(longName));
    EXPECT_TRUE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_TRUE(Module_Database::MainDatabaseNameIsTooLong());
    EXPECT_FALSE(Module_Database::MainDatabaseIsOpenElsewhere());
    EXPECT_EQ(Module_Database::db().SelectSQL("SELECT LastName FROM Registrars").row(0).text("LastName"), "Nguyen");
    try {
        Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 3)");
        ADD_FAILURE() << "a write went through";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(Module_Database::FailedWriteMessage(e).toStdString(),
                  "An error occurred. The document's file name is too long for SQLite to keep its journal beside it, "
                  "so nothing can be saved into it; give the file a shorter name to edit it.");
    }
    // Nothing else makes a document read-only for that reason.
    ASSERT_TRUE(Module_Database::OpenMainDatabase(makeDocument(temp.filePath("Short.kvdblite"))));
    EXPECT_FALSE(Module_Database::MainDatabaseNameIsTooLong());
}

// A link whose file does not exist yet is followed as one to an existing
// file is: the copy is made where it points, and the link stays.
TEST_F(DatabaseTest, ADanglingLinkGetsTheCopyWhereItPoints)
{
    QDir().mkpath(temp.filePath("store"));
    ASSERT_TRUE(QFile::link("store/Roster.kvdblite", temp.filePath("link.kvdblite")));
    ASSERT_TRUE(QFile::link(temp.filePath("link.kvdblite"), temp.filePath("link to link.kvdblite")));
    Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Nguyen')");
    ASSERT_TRUE(Module_Database::ExportDatabase(temp.filePath("link to link.kvdblite")));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    EXPECT_TRUE(QFileInfo(temp.filePath("link.kvdblite")).isSymLink());
    EXPECT_TRUE(QFileInfo(temp.filePath("link to link.kvdblite")).isSymLink());
    EXPECT_EQ(Sqlite3Shell::output(temp.filePath("store/Roster.kvdblite"), "SELECT LastName FROM Registrars;"), "Nguyen");

    // Links that go round reach no file.
    ASSERT_TRUE(QFile::link(temp.filePath("b.kvdblite"), temp.filePath("a.kvdblite")));
    ASSERT_TRUE(QFile::link(temp.filePath("a.kvdblite"), temp.filePath("b.kvdblite")));
    EXPECT_FALSE(Module_Database::ExportDatabase(temp.filePath("a.kvdblite")));
    EXPECT_EQ(services.dialogs->messages.join('\n').toStdString(),
              ("An error occurred. Error: " + Platform::isolatedName(QDir::toNativeSeparators(temp.filePath("a.kvdblite")))
               + " is a link that cannot be followed.")
                  .toStdString());
    EXPECT_TRUE(QFileInfo(temp.filePath("a.kvdblite")).isSymLink());
}

namespace {

constexpr char kAsNobody[] = "KV_TEST_AS_NOBODY";
constexpr char kOthersFolder[] = "KV_TEST_OTHERS_FOLDER";

// `text` with every "[path]" written as a refused save names a file in `base`.
std::string spelled(const QString& base, const QString& text)
{
    QString out;
    qsizetype at = 0;
    while (true) {
        const qsizetype open = text.indexOf('[', at);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(']', open);
        out += text.mid(at, open - at)
            + Platform::isolatedName(QDir::toNativeSeparators(base + '/' + text.mid(open + 1, close - open - 1)));
        at = close + 1;
    }
    return ("An error occurred. Error: " + out + text.mid(at)).toStdString();
}

void changeMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

} // namespace

// Every refused save names the file and what failed, keeps the old file and
// the files beside it byte for byte as they were and leaves nothing behind.
// Root may write and read anything: the files of another user are tried as
// the user nobody, in folders root made, and a full disk and a read-only one
// on small file systems of the test's own.
TEST_F(DatabaseTest, ARefusedSaveNamesTheFileAndWhatFailed)
{
    enum class Stage { AsUser, AsNobody, OnAFullDisk, OnAReadOnlyDisk };
    struct Case {
        Stage stage;
        const char* name;
        QString chosen; // in the stage's folder
        QString told;   // "[path]" names a file in the stage's folder
        bool openHere = false; // the chosen file is this window's document
    };
    const Case cases[] = {
        {Stage::AsUser, "a folder named like the old file's journal", "inway/T.kvdblite",
         "[inway/T.kvdblite] could not be replaced: [inway/T.kvdblite-journal] beside it is in the way."},
        {Stage::AsUser, "the document being opened", "opening/T.kvdblite",
         "[opening/T.kvdblite] is the document being opened, so it cannot be replaced."},
        {Stage::AsUser, "a folder that does not exist", "missing/sub/New.kvdblite",
         "[missing/sub/New.kvdblite] could not be saved: the folder [missing] does not exist."},
        {Stage::AsUser, "a link into a folder that was removed", "links/gone.kvdblite",
         "[removed/target.kvdblite] could not be saved: the folder [removed] does not exist."},
        {Stage::AsUser, "a folder link to a folder that was removed", "aliasgone/New.kvdblite",
         "[removed/New.kvdblite] could not be saved: the folder [removed] does not exist."},
        {Stage::AsUser, "a folder on the way that is a file", "notadir/x.kvdblite",
         "[notadir/x.kvdblite] could not be saved: [notadir] is a file, not a folder."},
        {Stage::AsUser, "a link through a file as if it were a folder", "links/through.kvdblite",
         "[notadir/y.kvdblite] could not be saved: [notadir] is a file, not a folder."},
        {Stage::AsUser, "the document this window has open read-only", "readonly/T.kvdblite",
         "[readonly/T.kvdblite] is open in a window of Kestrovane, so it cannot be replaced.", true},
        {Stage::AsNobody, "a folder that may not be written, holding a writable file", "closed/T.kvdblite",
         "[closed/T.kvdblite] could not be replaced: the folder [closed] may not be written."},
        {Stage::AsNobody, "a new file in a folder that may not be written", "closed/New.kvdblite",
         "[closed/New.kvdblite] could not be saved: the folder [closed] may not be written."},
        {Stage::AsNobody, "a link into a folder that may not be written", "open/link.kvdblite",
         "[closed/target.kvdblite] could not be replaced: the folder [closed] may not be written."},
        {Stage::AsNobody, "a shared folder where another user owns the file", "shared/T.kvdblite",
         "[shared/T.kvdblite] could not be replaced: it belongs to another user in a shared folder."},
        {Stage::AsNobody, "another user's journal beside the old file", "open/T.kvdblite",
         "[open/T.kvdblite] could not be replaced: [open/T.kvdblite-journal] beside it cannot be read."},
        {Stage::AsNobody, "a file of one's own that one may not write", "mine/T.kvdblite",
         "[mine/T.kvdblite] may not be written."},
        {Stage::AsNobody, "another user's writable WAL beside one's own file in a shared folder", "shared/Mine.kvdblite",
         "[shared/Mine.kvdblite] could not be replaced: [shared/Mine.kvdblite-wal] beside it could not be removed "
         "(Operation not permitted)."},
        {Stage::OnAFullDisk, "a full disk, a new file", "new/T.kvdblite",
         "[new/T.kvdblite] could not be saved: the disk is full."},
        {Stage::OnAFullDisk, "a full disk, replacing a file", "T.kvdblite",
         "[T.kvdblite] could not be replaced: the disk is full."},
        {Stage::OnAReadOnlyDisk, "a read-only disk, a new file", "docs/New.kvdblite",
         "[docs/New.kvdblite] could not be saved: the folder [docs] is on a read-only disk."},
        {Stage::OnAReadOnlyDisk, "a read-only disk, replacing a file", "docs/T.kvdblite",
         "[docs/T.kvdblite] could not be replaced: the folder [docs] is on a read-only disk."},
    };
    auto& db = Module_Database::db();
    for (int i = 0; i < 50; ++i)
        db.ExecuteSQL("INSERT INTO Registrars(LastName, Notes) VALUES(?, ?)", {QString("Ng"), QString(2000, 'n')});
    const auto newDocument = Module_Database::MainDatabase();
    const auto runStage = [&](Stage stage, const QString& base) {
        for (const Case& c : cases) {
            if (c.stage != stage)
                continue;
            SCOPED_TRACE(c.name);
            const QStringList before = contentsOf(base);
            if (c.openHere) {
                ASSERT_TRUE(Module_Database::OpenMainDatabase(base + '/' + c.chosen));
                ASSERT_TRUE(Module_Database::MainDatabaseIsReadOnly());
            }
            const auto open = Module_Database::MainDatabase();
            services.dialogs->messages.clear();
            EXPECT_FALSE(Module_Database::ExportDatabase(base + '/' + c.chosen));
            EXPECT_EQ(services.dialogs->messages.join('\n').toStdString(), spelled(base, c.told));
            EXPECT_EQ(contentsOf(base).join('\n').toStdString(), before.join('\n').toStdString())
                << "the old file is whole and nothing is left behind";
            EXPECT_EQ(Module_Database::MainDatabase(), open);
            if (c.openHere) {
                EXPECT_EQ(Module_Database::db().SelectSQL("SELECT count(*) FROM Registrars").row(0).at(0).toInteger(),
                          0) << "the open document reads its own rows still";
                Module_Database::setMainDatabase(newDocument, {});
            }
            EXPECT_EQ(Module_Database::MainDatabase(), newDocument);
        }
    };

    if (TestSupport::inPrivateMounts()) {
        {
            TestSupport::Tmpfs disk(temp.filePath("readonly"), 2 * 1024 * 1024);
            ASSERT_TRUE(disk.isMounted());
            ASSERT_TRUE(QDir().mkpath(disk.path() + "/docs"));
            makeDocument(disk.path() + "/docs/T.kvdblite");
            ASSERT_TRUE(disk.remountReadOnly());
            runStage(Stage::OnAReadOnlyDisk, disk.path());
        }
        TestSupport::Tmpfs disk(temp.filePath("disk"), 2 * 1024 * 1024);
        ASSERT_TRUE(disk.isMounted());
        ASSERT_TRUE(QDir().mkpath(disk.path() + "/new"));
        const QString kept = makeDocument(disk.path() + "/T.kvdblite");
        ASSERT_TRUE(disk.fill());
        runStage(Stage::OnAFullDisk, disk.path());
        // Once there is room, the same save goes through.
        disk.freeFilled();
        services.dialogs->messages.clear();
        ASSERT_TRUE(Module_Database::ExportDatabase(kept));
        EXPECT_TRUE(services.dialogs->messages.isEmpty());
        EXPECT_EQ(Sqlite3Shell::output(kept, "PRAGMA integrity_check; SELECT count(*) FROM Registrars;"), "ok\n50");
        return;
    }
    if (qEnvironmentVariable(kAsNobody) == "1") {
        const QString others = qEnvironmentVariable(kOthersFolder);
        if (others.isEmpty())
            GTEST_SKIP() << "needs folders of another user: run as root";
        runStage(Stage::AsNobody, others);
        return;
    }

    const QString user = temp.filePath("user");
    for (const char* folder : {"inway", "opening", "links", "readonly"})
        ASSERT_TRUE(QDir().mkpath(user + '/' + folder));
    makeDocument(user + "/inway/T.kvdblite");
    ASSERT_TRUE(QDir().mkpath(user + "/inway/T.kvdblite-journal"));
    makeDocument(user + "/opening/T.kvdblite");
    ASSERT_TRUE(QFile::link("../removed/target.kvdblite", user + "/links/gone.kvdblite"));
    ASSERT_TRUE(QFile::link("removed", user + "/aliasgone"));
    writeFile(user + "/notadir", "a file, not a folder");
    ASSERT_TRUE(QFile::link("../notadir/y.kvdblite", user + "/links/through.kvdblite"));
    markReadOnly(makeDocument(user + "/readonly/T.kvdblite"));
    {
        // File > Open of T.kvdblite has connected it and asks whether to save the new document first.
        const auto opening = Module_Database::ConnectMainDatabase(user + "/opening/T.kvdblite");
        ASSERT_TRUE(opening);
        runStage(Stage::AsUser, user);
    }
    if (geteuid() != 0)
        return;

    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "there is no user nobody to run as";
    const QString others = temp.filePath("others");
    for (const char* folder : {"closed", "open", "shared", "mine"})
        ASSERT_TRUE(QDir().mkpath(others + '/' + folder));
    for (const char* file : {"closed/T.kvdblite", "closed/target.kvdblite", "open/T.kvdblite", "shared/T.kvdblite"}) {
        makeDocument(others + '/' + file);
        changeMode(others + '/' + file, 0666);
    }
    // nobody's own: a file they may not write in a folder they may, and a
    // file in the shared folder beside which root's WAL lies.
    const auto givenToNobody = [&](const QString& path, mode_t mode) {
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0) << path.toStdString();
        changeMode(path, mode);
    };
    givenToNobody(others + "/mine", 0755);
    givenToNobody(makeDocument(others + "/mine/T.kvdblite"), 0444);
    givenToNobody(makeDocument(others + "/shared/Mine.kvdblite"), 0644);
    writeFile(others + "/shared/Mine.kvdblite-wal", QByteArray(512, 'w'));
    changeMode(others + "/shared/Mine.kvdblite-wal", 0666);
    ASSERT_TRUE(QFile::link("../closed/target.kvdblite", others + "/open/link.kvdblite"));
    writeFile(others + "/open/T.kvdblite-journal", QByteArray(512, 'j'));
    changeMode(others + "/open/T.kvdblite-journal", 0600);
    changeMode(temp.path(), 0755);
    changeMode(others, 0755);
    changeMode(others + "/closed", 0755);
    changeMode(others + "/open", 0777);
    changeMode(others + "/shared", 01777);
    const QStringList before = contentsOf(others);
    qputenv(kOthersFolder, others.toUtf8());
    TestSupport::expectChildPassed(TestSupport::rerunThisTest(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
         QStringLiteral("--clear-groups"), QStringLiteral("--")},
        kAsNobody, 60000));
    qunsetenv(kOthersFolder);
    EXPECT_EQ(contentsOf(others).join('\n').toStdString(), before.join('\n').toStdString())
        << "seen by root: every byte is as it was";

    TestSupport::runInPrivateMounts();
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

TEST_F(DatabaseTest, AFullDiskIsNotReadOnlyAndAReadOnlyFileSystemIs)
{
    if (!TestSupport::inPrivateMounts())
        return TestSupport::runInPrivateMounts();
    TestSupport::Tmpfs disk(temp.filePath("disk"), 512 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString file = makeDocument(disk.path() + "/roster.kvdblite");
    ASSERT_TRUE(disk.fill());
    const QByteArray before = readFile(file);

    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly()) << "a full disk is not read-only";
    try {
        Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 2)");
        ADD_FAILURE() << "a write onto the full disk went through";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.ErrorNumber(), SQLITE_FULL);
    }
    EXPECT_EQ(readFile(file), before);
    // Once there is room, the next edit is stored.
    disk.freeFilled();
    Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 2)");
    Module_Database::setMainDatabase(nullptr);
    {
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
    struct Case {
        const char* name;
        QStringList statements; // empty: a file of no bytes
        const char* reason;
    };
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
        if (c.statements.isEmpty())
            writeFile(file, {});
        else
            writeDatabase(file, c.statements);
        const QByteArray before = readFile(file);

        QString told;
        EXPECT_FALSE(Module_Database::OpenMainDatabase(file, &told));
        EXPECT_EQ(told.toStdString(), refusal(QFileInfo(file).absoluteFilePath(), c.reason).toStdString());
        EXPECT_EQ(told.count('.'), 1 + QString(c.name).count('.') + 1) << "one sentence";
        EXPECT_EQ(Module_Database::MainDatabase(), open);
        EXPECT_EQ(readFile(file), before) << "nothing is written into it";
        EXPECT_FALSE(QFile::exists(file + "-journal"));
    }
}

TEST_F(DatabaseTest, DocumentsOfEarlierVersionsAndWithMoreInThemStillOpen)
{
    QStringList plainKeys;
    for (const QString& statement : Module_Database::SchemaStatements())
        plainKeys << QString(statement).remove(" AUTOINCREMENT");
    QStringList otherLetters;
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
        Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Ng')");
        EXPECT_EQ(Module_Database::db().SelectSQL("SELECT LastName FROM Registrars").row(0).text("LastName"), "Ng");
    }
}

TEST_F(DatabaseTest, ADocumentOpenInAnotherProgramOpensOnlyForReading)
{
    const QString file = makeDocument(temp.filePath("shared.kvdblite"));
    auto otherProgram = std::make_unique<DocumentLock>(file);
    ASSERT_TRUE(otherProgram->isHeld());
    const QByteArray before = readFile(file);

    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    EXPECT_TRUE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_EQ(rowCount(Module_Database::db(), "Terms"), 1) << "it reads";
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
    std::unique_ptr<DocumentLock> thirdProgram;
    const Step steps[] = {
        {"the other program holds it", [] {}, true},
        {"the other program has ended", [&] { otherProgram.reset(); }, false},
        {"a third program has opened it since", [&] { thirdProgram = std::make_unique<DocumentLock>(file); }, true},
        {"the third has ended too", [&] { thirdProgram.reset(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.meanwhile();
        EXPECT_EQ(Module_Database::MainDatabaseIsOpenElsewhere(), step.elsewhere);
        EXPECT_TRUE(Module_Database::MainDatabaseIsReadOnly());
        EXPECT_EQ(refusedWrite(), step.elsewhere ? openElsewhere : openedReadOnly);
    }
    EXPECT_EQ(readFile(file), before);

    // Opening it again takes the lock.
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_FALSE(Module_Database::MainDatabaseIsOpenElsewhere());
    EXPECT_EQ(DocumentLock(file).outcome(), DocumentLock::Outcome::HeldElsewhere);
    // Opened again in this program, it is not "open elsewhere".
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    EXPECT_FALSE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_EQ(DocumentLock(file).outcome(), DocumentLock::Outcome::HeldElsewhere);

    // Replacing the document moves the lock.
    const QString next = makeDocument(temp.filePath("next.kvdblite"));
    ASSERT_TRUE(Module_Database::OpenMainDatabase(next));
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
    EXPECT_EQ(DocumentLock(readOnly).outcome(), DocumentLock::Outcome::Held);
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
