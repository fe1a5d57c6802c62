#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/DocumentLock.h"
#include "tests/core/DatabaseTest.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DebugLog.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/Sqlite3Shell.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <iostream>
#include <string>

using namespace TestSupport;
using namespace DatabaseTesting;

// Save As: the open document copied into a file.
namespace {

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

// What a node is, from its own entry: never opened, since a FIFO would block
// the test and a device read without end.
QString nodeOf(const QString& path)
{
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("device %1,%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link -> ") + linkText(path);
    return QStringLiteral("file");
}

} // namespace

// Only a plain file is ever replaced: a save onto a FIFO, a socket, a device
// or a folder, or onto a link to one, is refused before anything is written,
// and the node stays what it was. Root's rename would put the copy in a
// device's place, so the devices are nodes the test makes in its own folder
// with the numbers of /dev/full and /dev/null, never the real ones.
TEST_F(DatabaseTest, ASaveOntoWhatIsNotAPlainFileIsRefusedAndLeavesItAsItWas)
{
    struct Case {
        const char* name;
        QString chosen;
        QString node; // what the chosen name leads to
        const char* told;
        bool device = false; // made with mknod, which needs root
    };
    const Case cases[] = {
        {"a FIFO", "fifo", "fifo", "a FIFO (a named pipe)"},
        {"a link to a FIFO", "to-fifo.kvdblite", "fifo", "a FIFO (a named pipe)"},
        {"a socket", "socket", "socket", "a socket"},
        {"a link to a socket", "to-socket.kvdblite", "socket", "a socket"},
        {"a link to a device like /dev/full", "to-full.kvdblite", "full", "a device", true},
        {"a device like /dev/null", "null", "null", "a device", true},
        {"a link to a folder", "to-folder.kvdblite", "folder", "a folder"},
    };
    const bool root = geteuid() == 0;
    Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Nguyen')");
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device && !root) {
            std::cout << "[  SKIPPED ] " << c.name << ": only root makes a device node\n";
            continue;
        }
        const QString d = temp.filePath(QString::number(++row));
        ASSERT_TRUE(QDir().mkpath(d));
        const QByteArray node = QFile::encodeName(d + '/' + c.node);
        int listener = -1;
        if (c.node == "fifo") {
            ASSERT_EQ(mkfifo(node.constData(), 0644), 0);
        } else if (c.node == "socket") {
            listener = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            ASSERT_LT(node.size(), static_cast<qsizetype>(sizeof address.sun_path));
            std::copy(node.begin(), node.end(), address.sun_path);
            ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else if (c.node == "folder") {
            ASSERT_TRUE(QDir().mkpath(d + "/folder"));
        } else {
            ASSERT_EQ(mknod(node.constData(), S_IFCHR | 0666, c.node == "full" ? makedev(1, 7) : makedev(1, 3)), 0);
        }
        if (c.chosen != c.node) {
            ASSERT_TRUE(QFile::link(c.node, d + '/' + c.chosen));
        }
        const auto nodes = [&] {
            QStringList seen;
            for (const QString& name : listing(d))
                seen << name + ' ' + nodeOf(d + '/' + name);
            return seen.join('\n').toStdString();
        };
        const std::string before = nodes();

        services.dialogs->messages.clear();
        EXPECT_FALSE(Module_Database::ExportDatabase(d + '/' + c.chosen));
        EXPECT_EQ(services.dialogs->messages.join('\n').toStdString(),
                  ("An error occurred. Error: " + Platform::isolatedName(QDir::toNativeSeparators(d + '/' + c.node))
                   + " could not be saved: it is " + c.told + ".")
                      .toStdString());
        EXPECT_EQ(nodes(), before) << "the node is what it was, and nothing is left beside it";
        if (c.node == "folder") {
            EXPECT_TRUE(listing(d + "/folder").isEmpty());
        }
        if (listener >= 0)
            close(listener);
    }
}

namespace {

constexpr char kAsNobody[] = "KV_TEST_AS_NOBODY";
constexpr char kOthersFolder[] = "KV_TEST_OTHERS_FOLDER";

// `text` with every "[path]" written as a refused save names a file in
// `base`, and every "{name}" as it names a user.
std::string spelled(const QString& base, const QString& text)
{
    static const QRegularExpression named(QStringLiteral("\\[([^\\]]*)\\]|\\{([^}]*)\\}"));
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& name : named.globalMatch(text)) {
        out += text.mid(at, name.capturedStart() - at)
            + Platform::isolatedName(name.hasCaptured(1) ? QDir::toNativeSeparators(base + '/' + name.captured(1))
                                                         : name.captured(2));
        at = name.capturedEnd();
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
        {Stage::AsNobody, "another user's file in a shared folder, with one's own stray WAL and WAL index beside it",
         "shared/Stray.kvdblite",
         "[shared/Stray.kvdblite] could not be replaced: it belongs to another user in a shared folder."},
        {Stage::AsNobody, "another user's writable WAL beside one's own file in a shared folder", "shared/Mine.kvdblite",
         "[shared/Mine.kvdblite] could not be replaced: [shared/Mine.kvdblite-wal] beside it belongs to {root} in a "
         "shared folder, so it may not be removed."},
        {Stage::AsNobody, "another user's WAL index that one may not write beside the old file", "open/Shm.kvdblite",
         "[open/Shm.kvdblite] could not be replaced: [open/Shm.kvdblite-shm] beside it belongs to {root} and may not "
         "be written."},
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
    for (const char* file : {"closed/T.kvdblite", "closed/target.kvdblite", "open/T.kvdblite", "open/Shm.kvdblite",
                             "shared/T.kvdblite", "shared/Stray.kvdblite"}) {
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
    // Side files no program uses: nobody's WAL and WAL index beside root's
    // file in the shared folder; in the open one, beside root's file, root's
    // WAL and a WAL index of root's that nobody may not write. A WAL index is
    // 32 KiB, as SQLite makes it.
    const auto stray = [&](const QString& side, mode_t mode) {
        writeFile(others + '/' + side, QByteArray(side.endsWith("-shm") ? 32768 : 512, side.back().toLatin1()));
        changeMode(others + '/' + side, mode);
    };
    for (const char* side : {"shared/Stray.kvdblite-wal", "shared/Stray.kvdblite-shm"}) {
        stray(side, 0644);
        givenToNobody(others + '/' + side, 0644);
    }
    stray("open/Shm.kvdblite-wal", 0666);
    stray("open/Shm.kvdblite-shm", 0644);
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

} // namespace
