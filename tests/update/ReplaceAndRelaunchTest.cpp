/*
 * Exercises the swap of an installed program for a new version by letting UpdateInitiater write
 * and start its shell script against fake programs in a temporary folder. A typical test lays out
 * the old program, packs and unpacks a new one through ZipShell, starts a sleeping process for the
 * script to wait for, then fills in a runner's fields and destroys it, which is what launches the
 * script. The stub that the script starts afterwards writes a record, and the tests compare this
 * record, the folder trees and the script's log with what they expect. Two tests at the end call
 * the runner's cancelling, manifest and quoting functions without starting a script.
 */
#include "update/UpdateInitiater.h"

#include "tests/support/Fixtures.h"
#include "tests/update/ZipTestArchive.h"
#include "update/VaneFiles.h"
#include "update/VaneFlags.h"
#include "update/VaneVersion.h"
#include "update/ZipShell.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>

namespace {

using TestSupport::readFile;
using TestSupport::treeOf;
using TestSupport::writeFile;
using Vane::UpdateInitiater;
using Vane::ZipShell;

// What both runs of a replacement script need: a temporary root, a stand-in
// for the running program that the script must wait for, and the record the
// relaunched stub writes.
class ScriptRun : public ::testing::Test {
protected:
    // AProgramThatNeverEndsIsLeftAlone relies on this to end its sleeping process, as does a test
    // that stops at a failed ASSERT before it reaches endProgram().
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // An executable that records, when started, its tag and its arguments.
    void writeStub(const QString& path, const QByteArray& tag)
    {
        // printf repeats its format for each argument, so the record has one line per item: the
        // tag first, then the arguments. The record's path is baked into the stub inside single
        // quotes, so `record` must be set before the call and must not hold a single quote; that
        // is why it lies directly in `root` and not in the oddly named application folder.
        writeFile(path, "#!/bin/sh\nprintf '%s\\n' " + tag + " \"$@\" > '" + record.toUtf8() + "'\n");
        // Adds the execute bits to the permissions the file has, since sh must still be able to
        // read it.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

    // Stands in for the running program: the script must wait until it has ended.
    void startProgram()
    {
        // Sixty seconds outlast the runner's wait of at most 30, so the process does not end by
        // itself while a script is waiting for it.
        program.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(program.waitForStarted());
        // Kept as a copy because processId() answers 0 once the process has ended, and some tests
        // end it before replace() hands the id to the runner.
        programId = program.processId();
    }

    // Waiting after the kill matters: until the dead child has been collected its process id stays
    // taken, and a check by id could still find it.
    void endProgram()
    {
        program.kill();
        program.waitForFinished();
    }

    // The relaunched stub's arguments, once the script has also removed its own folder.
    QStringList waitForRelaunch()
    {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const QByteArray text = QFileInfo::exists(record) ? readFile(record) : QByteArray();
            // The stub's redirection creates the record before printf fills it, so its existence
            // is not enough; the text must end with a newline. Waiting for the temp folder to go
            // as well lets the tests compare trees without the script's own files in them.
            // "old\n--vane-fail\n" becomes {"old", "--vane-fail"}: the empty piece after the last
            // newline is skipped.
            if (text.endsWith('\n') && !QFileInfo::exists(tempFolder))
                return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QTest::qWait(50);
        }
        // A fatal ASSERT cannot be used in a function that returns a value. The failure is
        // recorded with the log, and the empty list then fails the caller's comparison too.
        ADD_FAILURE() << "no relaunch; log:\n" << logText().toStdString();
        return {};
    }

    // Empty as long as the script has written no log, so a test may poll it from the start.
    QString logText() const { return QFileInfo::exists(logFile) ? QString::fromUtf8(readFile(logFile)) : QString(); }

    // What a runner tells the user ends up in `dialogs->messages`, which the tests read and clear.
    TestSupport::ScopedFakeServices services;
    QTemporaryDir temp;
    QProcess program;
    // Stays 0 in tests that start no program; the replace() helpers pass it on as it is.
    qint64 programId = 0;
    // The helpers above read `record`, `tempFolder` and `logFile`, but the derived fixtures'
    // SetUp() fills them in. `unpacked` is empty until a new version has been unpacked.
    QString root, record, tempFolder, backupFolder, logFile, unpacked;
};

// A fake installed program and a new version made into a zip at test time,
// replaced for real by the runner's sh script. Both "programs" are stubs that
// record which of them was started and with what arguments.
class ReplaceAndRelaunch : public ScriptRun {
protected:
    void SetUp() override
    {
        root = temp.path();
        // Comes before the first writeStub(), which copies this path into the stub's text.
        record = root + QStringLiteral("/relaunch.txt");
        // Every character here that a shell treats specially must reach the script as data.
        appFolder = root + QStringLiteral("/Program Files & Co's $HOME");
        QDir().mkpath(appFolder + QStringLiteral("/Libs"));
        QDir().mkpath(appFolder + QStringLiteral("/Resources"));
        writeStub(appFolder + QStringLiteral("/Kestrovane"), "old");
        writeFile(appFolder + QStringLiteral("/Libs/libkv.txt"), "old lib");
        writeFile(appFolder + QStringLiteral("/Resources/old.txt"), "old resource");
        writeFile(appFolder + QStringLiteral("/Roster.kvdblite"), "the user's document");
        // From here on these are names, nothing is created: the runner and its script make the
        // folders and the log, and a test may put something in their way first.
        tempFolder = appFolder + QStringLiteral("/Kestrovane-tempfolder");
        backupFolder = appFolder + QStringLiteral("/Kestrovane-20260316093000");
        logFile = appFolder + QStringLiteral("/Kestrovane Update Log.txt");
    }

    // Built, packed and unpacked the way the update window receives it; answers
    // the new version's folder inside the unpack folder.
    QString unpackNewVersion(bool resourcesAsFile)
    {
        const QString build = root + QStringLiteral("/build/Kestrovane");
        QDir().mkpath(build + QStringLiteral("/Libs"));
        writeStub(build + QStringLiteral("/Kestrovane"), "new");
        writeFile(build + QStringLiteral("/Libs/libkv.txt"), "new lib");
        // Goes through the script as one of the new version's entries. If a shell expanded the
        // name, `touch pwned` would run and leave a file for anyEntryNamed("pwned") to find.
        writeFile(build + QStringLiteral("/It's $(touch pwned) `touch pwned`;.txt"), "odd name");
        if (resourcesAsFile) {
            // This clash with the installed program's Resources folder is what makes the copy fail
            // in AFailingCopyRestoresTheBackupAndStartsTheOldProgram.
            writeFile(build + QStringLiteral("/Resources"), "a file where the program has a folder");
        } else {
            QDir().mkpath(build + QStringLiteral("/Resources"));
            writeFile(build + QStringLiteral("/Resources/new.txt"), "new resource");
        }
        QDir().mkpath(root + QStringLiteral("/download"));
        ZipShell shell;
        // Given a folder as its target, Compress names the archive after the source:
        // build/Kestrovane becomes download/Kestrovane.zip, which Decompress then opens. The
        // download folder therefore has to exist first.
        shell.Compress(build, root + QStringLiteral("/download"));
        unpacked = root + QStringLiteral("/download/unpacked");
        shell.Decompress(root + QStringLiteral("/download/Kestrovane.zip"), unpacked);
        EXPECT_TRUE(shell.ErrorMessage().isEmpty()) << shell.ErrorMessage().toStdString();
        return unpacked + QStringLiteral("/Kestrovane");
    }

    // Setting the fields starts nothing. The runner does its work when it is destroyed, so reset()
    // must come after the last assignment; once it returns, the script is in `tempFolder` and runs
    // on its own beside the test.
    void replace(const QString& newFolder, int waitSeconds = 30)
    {
        auto runner = std::make_unique<UpdateInitiater>();
        runner->ReplacementAppFolder = newFolder;
        runner->ReplacementExecutableName = QStringLiteral("Kestrovane");
        runner->ExecutableFile = appFolder + QStringLiteral("/Kestrovane");
        runner->ProcessToAwait = programId;
        runner->ExitWaitSeconds = waitSeconds;
        runner.reset();
    }


    // Compares whole file names, so the odd entry that merely contains "pwned" does not match.
    // treeOf() lists folders with a trailing slash, for which fileName() is empty, so a folder of
    // that name is not found.
    bool anyEntryNamed(const QString& name) const
    {
        for (const QString& path : treeOf(root))
            if (QFileInfo(path).fileName() == name)
                return true;
        return false;
    }

    QString appFolder;
};

TEST_F(ReplaceAndRelaunch, SuccessWaitsForTheProgramThenStartsTheNewVersion)
{
    // Remains of an earlier run: the runner has to clear them out before it puts its own script
    // there.
    QDir().mkpath(tempFolder);
    writeFile(tempFolder + QStringLiteral("/left over.txt"), "from an earlier run");
    const QString newFolder = unpackNewVersion(false);
    startProgram();
    replace(newFolder);

    // Checked as soon as replace() returns: the script must be in place by then and the left-over
    // file gone.
    EXPECT_EQ(treeOf(tempFolder), QStringList{QStringLiteral("vane_updater.sh")});
    // While the program runs nothing may change.
    QTest::qWait(1500);
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_FALSE(QFileInfo::exists(backupFolder));
    // The tag is part of the stub's text, so reading the executable tells which version is
    // installed.
    EXPECT_TRUE(readFile(appFolder + QStringLiteral("/Kestrovane")).contains("old"));
    endProgram();

    const QStringList arguments = waitForRelaunch();
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("new"), QStringLiteral("--vane-success"),
                                      UpdateInitiater::GetAppVersionForScript()}));
    QString version;
    Vane::BitTypes bits = Vane::BitTypes::Unspecified;
    // The record has the shape of a program's argument list, with the tag where the program's own
    // name would be. Reading it back here shows that what the script passes on is understood by
    // the program it starts: the version from GetAppVersionForScript() must come out as
    // AppVersionString().
    ASSERT_TRUE(Vane::DidLastUpdateSucceed(arguments, version, bits));
    EXPECT_EQ(version, Vane::AppVersionString());

    // Folders are merged, not exchanged: Resources/old.txt, which the new version lacks, stays
    // beside new.txt. The full listing also proves that the backup and temp folders are gone and
    // that the user's document was not touched.
    EXPECT_EQ(treeOf(appFolder),
              (QStringList{QStringLiteral("It's $(touch pwned) `touch pwned`;.txt"), QStringLiteral("Kestrovane"),
                           QStringLiteral("Kestrovane Update Log.txt"), QStringLiteral("Libs/"),
                           QStringLiteral("Libs/libkv.txt"), QStringLiteral("Resources/"),
                           QStringLiteral("Resources/new.txt"), QStringLiteral("Resources/old.txt"),
                           QStringLiteral("Roster.kvdblite")}));
    EXPECT_EQ(readFile(appFolder + QStringLiteral("/Libs/libkv.txt")), "new lib");
    EXPECT_EQ(readFile(appFolder + QStringLiteral("/Roster.kvdblite")), "the user's document");
    EXPECT_FALSE(QFileInfo::exists(unpacked)) << "the unpack folder goes after a success";
    // The downloaded archive lies beside the unpack folder and must outlive its removal.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/download/Kestrovane.zip")));
    EXPECT_FALSE(anyEntryNamed(QStringLiteral("pwned")));
    EXPECT_TRUE(logText().contains(QLatin1String("Launching new app")));
}

TEST_F(ReplaceAndRelaunch, AFailingCopyRestoresTheBackupAndStartsTheOldProgram)
{
    const QString newFolder = unpackNewVersion(true);
    startProgram();
    // Already ended when the script starts, so the script has nothing to wait for and the test
    // runs quickly.
    endProgram();
    replace(newFolder);

    // After a failure the old program gets the flag alone, without the version that follows
    // "--vane-success".
    EXPECT_EQ(waitForRelaunch(), (QStringList{QStringLiteral("old"), QStringLiteral("--vane-fail")}));
    EXPECT_TRUE(readFile(appFolder + QStringLiteral("/Kestrovane")).contains("old"));
    EXPECT_EQ(readFile(appFolder + QStringLiteral("/Libs/libkv.txt")), "old lib");
    EXPECT_EQ(readFile(appFolder + QStringLiteral("/Resources/old.txt")), "old resource");
    EXPECT_EQ(readFile(appFolder + QStringLiteral("/Roster.kvdblite")), "the user's document");
    EXPECT_FALSE(QFileInfo::exists(backupFolder)) << "a backup that was put back is removed";
    EXPECT_TRUE(QFileInfo::exists(newFolder)) << "the unpack folder stays after a failure";
    const QString log = logText();
    EXPECT_TRUE(log.contains(QLatin1String("...FAILED! (Error 1)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("Attempting to restore old application")));
    EXPECT_TRUE(log.contains(QLatin1String("Launching old app")));
    EXPECT_FALSE(anyEntryNamed(QStringLiteral("pwned")));
}

TEST_F(ReplaceAndRelaunch, NoBackupFolderMeansNothingIsMoved)
{
    const QString newFolder = unpackNewVersion(false);
    // A file where the backup folder must go: the clock is fixed, so its name is known.
    writeFile(backupFolder, "in the way");
    // Taken after the blocking file was written, so that file belongs to the expected state.
    const QStringList before = treeOf(appFolder);
    startProgram();
    endProgram();
    replace(newFolder);

    EXPECT_EQ(waitForRelaunch(), (QStringList{QStringLiteral("old"), QStringLiteral("--vane-fail")}));
    QStringList after = treeOf(appFolder);
    // The log is the one permitted addition. The temp folder needs no such exception, because
    // waitForRelaunch() returns its record once that folder is gone.
    after.removeAll(QStringLiteral("Kestrovane Update Log.txt"));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(readFile(appFolder + QStringLiteral("/Kestrovane")).contains("old"));
    EXPECT_EQ(readFile(backupFolder), "in the way");
    EXPECT_TRUE(logText().contains(QLatin1String("ERROR: Could not make the backup folder")));
}

TEST_F(ReplaceAndRelaunch, AProgramThatNeverEndsIsLeftAlone)
{
    const QString newFolder = unpackNewVersion(false);
    const QStringList before = treeOf(appFolder);
    startProgram();
    // The script waits one second for a program that sleeps for sixty, so it has to give up.
    replace(newFolder, 1);

    const QDeadlineTimer deadline(20000);
    // waitForRelaunch() is of no use here since nothing gets started; the script's last words in
    // the log show that it has given up.
    while (!logText().contains(QLatin1String("ERROR: Could not update app, it never quit")) && !deadline.hasExpired())
        QTest::qWait(50);
    EXPECT_TRUE(logText().contains(QLatin1String("it never quit")));
    // Leaves a wrongly started stub time to write its record before the next check.
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(record));
    QStringList after = treeOf(appFolder);
    after.removeAll(QStringLiteral("Kestrovane Update Log.txt"));
    // The script may leave its folder behind when it gives up. removeAll() does nothing for an
    // entry that is not in the list, so the comparison holds either way.
    after.removeAll(QStringLiteral("Kestrovane-tempfolder/"));
    after.removeAll(QStringLiteral("Kestrovane-tempfolder/vane_updater.sh"));
    EXPECT_EQ(after, before);
}

TEST_F(ReplaceAndRelaunch, RunnersThatMustNotRunWriteNothing)
{
    // A complete, usable new version, so that each case below fails for the one thing it changes.
    const QString newFolder = unpackNewVersion(false);
    // `message` is compared as a beginning, since some messages go on with a path.
    struct Case {
        const char* what;
        QString folder;
        QString executableName;
        bool cancel;
        QString message; // empty: silent
    };
    const std::vector<Case> cases = {
        {"never set", QString(), QStringLiteral("Kestrovane"), false, QString()},
        {"cancelled", newFolder, QStringLiteral("Kestrovane"), true, QString()},
        {"folder gone", root + QStringLiteral("/no such folder"), QStringLiteral("Kestrovane"), false, QString()},
        {"name is a path", newFolder, QStringLiteral("../../bin/evil"), false,
         QStringLiteral("Could not complete update - The new executable's name is not a file name: ../../bin/evil")},
        {"executable missing", newFolder, QStringLiteral("Kestrovane.exe"), false,
         QStringLiteral("Could not complete update - The new version has no executable ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, because the count of exactly one message below must not include
        // earlier ones.
        services.dialogs->messages.clear();
        {
            // The inner block destroys the runner, and so makes it act, before the checks that
            // follow.
            UpdateInitiater runner;
            runner.ReplacementAppFolder = c.folder;
            runner.ReplacementExecutableName = c.executableName;
            runner.ExecutableFile = appFolder + QStringLiteral("/Kestrovane");
            if (c.cancel)
                runner.Cancel();
        }
        // The temp folder is where the script would be written, so its absence shows that the
        // runner stopped before writing anything.
        EXPECT_FALSE(QFileInfo::exists(tempFolder));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(services.dialogs->messages.isEmpty());
        } else {
            ASSERT_EQ(services.dialogs->messages.size(), 1);
            EXPECT_TRUE(services.dialogs->messages.at(0).startsWith(c.message))
                << services.dialogs->messages.at(0).toStdString();
        }
    }

    // A program folder where no temp folder can be made.
    services.dialogs->messages.clear();
    // With a file as the parent, making a folder fails even for root, which taking away write
    // permission would not achieve.
    writeFile(root + QStringLiteral("/not a folder"), "x");
    {
        UpdateInitiater runner;
        runner.ReplacementAppFolder = newFolder;
        runner.ReplacementExecutableName = QStringLiteral("Kestrovane");
        runner.ExecutableFile = root + QStringLiteral("/not a folder/Kestrovane");
    }
    ASSERT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_TRUE(services.dialogs->messages.at(0).startsWith(QLatin1String("Could not complete update - Cannot create")));
    EXPECT_TRUE(QFileInfo::exists(newFolder));
}

// The macOS variant, run for real: a fake installed bundle and a new bundle
// made into a zip at test time; the new one takes the old one's place whole,
// under the old one's name. Both bundles hold stub executables that record
// which of them was started and with what arguments.
class ReplaceABundle : public ScriptRun {
protected:
    void SetUp() override
    {
        root = temp.path();
        record = root + QStringLiteral("/relaunch.txt");
        applications = root + QStringLiteral("/Applications & Co's $HOME");
        bundle = applications + QStringLiteral("/Kestrovane.app");
        makeBundle(bundle, "old");
        writeFile(applications + QStringLiteral("/Roster.kvdblite"), "the user's document");
        // Beside the bundle and not inside it, unlike the plain program folder's, since the bundle
        // itself is replaced whole.
        tempFolder = applications + QStringLiteral("/Kestrovane.app-tempfolder");
        backupFolder = applications + QStringLiteral("/Kestrovane.app-20260316093000");
        logFile = applications + QStringLiteral("/Kestrovane Update Log.txt");
    }

    // The tag also names a resource file, so a tree listing tells a replaced bundle (new.txt
    // alone) from a merged one (old.txt and new.txt). As with writeStub(), `record` must be set
    // before.
    void makeBundle(const QString& path, const QByteArray& tag)
    {
        QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
        QDir().mkpath(path + QStringLiteral("/Contents/Resources"));
        writeStub(path + QStringLiteral("/Contents/MacOS/Kestrovane"), tag);
        writeFile(path + QStringLiteral("/Contents/Info.plist"), "<plist>" + tag + "</plist>");
        writeFile(path + QStringLiteral("/Contents/Resources/") + QString::fromLatin1(tag) + QStringLiteral(".txt"), tag);
    }

    // Built, packed and unpacked the way the update window receives it;
    // answers the new bundle inside the unpack folder.
    QString unpackNewBundle(const QString& name, const QByteArray& bigFile = {})
    {
        const QString build = root + QStringLiteral("/build/") + name;
        makeBundle(build, "new");
        if (!bigFile.isEmpty())
            writeFile(build + QStringLiteral("/Contents/Resources/big.bin"), bigFile);
        QDir().mkpath(root + QStringLiteral("/download"));
        ZipShell shell;
        // The target is a file name this time, so the archive is called update.zip whatever the
        // bundle's name is.
        shell.Compress(build, root + QStringLiteral("/download/update.zip"));
        unpacked = root + QStringLiteral("/download/unpacked");
        shell.Decompress(root + QStringLiteral("/download/update.zip"), unpacked);
        EXPECT_TRUE(shell.ErrorMessage().isEmpty()) << shell.ErrorMessage().toStdString();
        return unpacked + QLatin1Char('/') + name;
    }

    // An empty `executable` stands for the one inside the installed bundle, and an empty
    // `executableName` leaves the runner without a name to look for in the new bundle. The runner
    // is a local, so it acts at the closing brace, after all its fields are set.
    void replace(const QString& newBundle, const QString& executable = QString(),
                 const QString& executableName = QString())
    {
        UpdateInitiater runner;
        runner.Variant = Platform::ScriptKind::MacShell;
        runner.ReplacementAppFolder = newBundle;
        runner.ReplacementExecutableName = executableName;
        runner.ExecutableFile = executable.isEmpty() ? bundle + QStringLiteral("/Contents/MacOS/Kestrovane") : executable;
        runner.ProcessToAwait = programId;
        runner.ExitWaitSeconds = 30;
    }

    QString applications, bundle;
};

// On a case-sensitive file system a name that differs only in case is another
// name: the new bundle is renamed then too, so the program keeps its exact name
// whatever the file system, and on a case-insensitive one the rename is harmless.
TEST_F(ReplaceABundle, TheNewBundleTakesTheRunningOnesPlaceUnderItsName)
{
    // One name that differs, one that differs in case alone, and one that is the same already; all
    // three must end up as Kestrovane.app.
    for (const char* name : {"Kestrovane Beta.app", "kestrovane.app", "Kestrovane.app"}) {
        SCOPED_TRACE(name);
        // A record left from the round before would make waitForRelaunch() return at once with the
        // old answer.
        QFile::remove(record);
        // The round before left the new bundle here. Building the old one over it would keep
        // new.txt, so it is removed first.
        Vane::DeleteRecursive(bundle);
        makeBundle(bundle, "old");
        const QString newBundle = unpackNewBundle(QString::fromUtf8(name));
        startProgram();
        replace(newBundle);

        // Renamed before the script runs, which waits while the program runs.
        EXPECT_EQ(QDir(unpacked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Kestrovane.app")});
        EXPECT_EQ(treeOf(tempFolder), QStringList{QStringLiteral("vane_updater.sh")});
        EXPECT_TRUE(QFileInfo(tempFolder + QStringLiteral("/vane_updater.sh")).isExecutable());
        EXPECT_TRUE(services.dialogs->messages.isEmpty()) << services.dialogs->messages.value(0).toStdString();
        QTest::qWait(300);
        EXPECT_TRUE(readFile(bundle + QStringLiteral("/Contents/MacOS/Kestrovane")).contains("old"));
        endProgram();

        EXPECT_EQ(waitForRelaunch(), (QStringList{QStringLiteral("new"), QStringLiteral("--vane-success"),
                                                  UpdateInitiater::GetAppVersionForScript()}));
        // There is no Resources/old.txt in this list: the bundle was exchanged as a whole, where
        // the plain folder keeps files the new version lacks.
        EXPECT_EQ(treeOf(applications),
                  (QStringList{QStringLiteral("Kestrovane Update Log.txt"), QStringLiteral("Kestrovane.app/"),
                               QStringLiteral("Kestrovane.app/Contents/"), QStringLiteral("Kestrovane.app/Contents/Info.plist"),
                               QStringLiteral("Kestrovane.app/Contents/MacOS/"),
                               QStringLiteral("Kestrovane.app/Contents/MacOS/Kestrovane"),
                               QStringLiteral("Kestrovane.app/Contents/Resources/"),
                               QStringLiteral("Kestrovane.app/Contents/Resources/new.txt"),
                               QStringLiteral("Roster.kvdblite")}))
            << logText().toStdString();
        EXPECT_EQ(readFile(bundle + QStringLiteral("/Contents/Info.plist")), "<plist>new</plist>");
        EXPECT_EQ(readFile(applications + QStringLiteral("/Roster.kvdblite")), "the user's document");
        EXPECT_FALSE(QFileInfo::exists(unpacked)) << "the unpack folder goes after a success";
        EXPECT_TRUE(logText().contains(QLatin1String("Launching new app")));
        // The next round builds and packs another name, and must not find this round's bundle or
        // archive.
        Vane::DeleteRecursive(root + QStringLiteral("/build"));
        Vane::DeleteRecursive(root + QStringLiteral("/download"));
    }
}

TEST_F(ReplaceABundle, AFailingCopyPutsTheOldBundleBack)
{
    // The copy of the new bundle is made to fail by a cap on the size of the
    // files that the script, started under it, may write.
    QByteArray noise(2 * 1024 * 1024, '\0');
    // The fixed seed gives the same bytes in every run. 2 MiB divided by 4 makes 524288 values of
    // 32 bits, which fill the array exactly.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    // Packed and unpacked before the cap is set, since both would otherwise run into it
    // themselves.
    const QString newBundle = unpackNewBundle(QStringLiteral("Kestrovane.app"), noise);
    const QStringList before = treeOf(applications);
    startProgram();
    endProgram();
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit capped = previous;
    // 1 MiB is half the size of big.bin, so its copy cannot be completed, while the small files
    // and the log stay far below. Lowering the soft limit alone keeps the hard one, so the old
    // value can be set again without privileges.
    capped.rlim_cur = 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    replace(newBundle);
    // The limit is inherited when a process starts, so the running script keeps the cap while the
    // test process gets its old limit back for its own writes.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);

    EXPECT_EQ(waitForRelaunch(), (QStringList{QStringLiteral("old"), QStringLiteral("--vane-fail")}));
    QStringList after = treeOf(applications);
    after.removeAll(QStringLiteral("Kestrovane Update Log.txt"));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(readFile(bundle + QStringLiteral("/Contents/MacOS/Kestrovane")).contains("old"));
    EXPECT_TRUE(QFileInfo(newBundle).isDir()) << "the unpack folder stays after a failure";
    const QString log = logText();
    // The error number is left open: a write past the limit may end the copying command by a
    // signal or with an ordinary error.
    EXPECT_TRUE(log.contains(QLatin1String("...FAILED! (Error"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("Attempting to restore old application")));
    EXPECT_TRUE(log.contains(QLatin1String("Launching old app")));
}

TEST_F(ReplaceABundle, BundlesThatCannotBeReplacedAreLeftAlone)
{
    // Named differently from the running bundle, so that a rename is needed and the last case can
    // block it.
    const QString newBundle = unpackNewBundle(QStringLiteral("Kestrovane Beta.app"));
    QDir().mkpath(root + QStringLiteral("/elsewhere"));
    writeFile(root + QStringLiteral("/elsewhere/Kestrovane"), "x");
    const struct {
        const char* what;
        // Empty in a case means that replace() uses the installed bundle's own executable.
        QString executable;
        QString executableName;
        bool nameInTheWay;
        QString message;
    } cases[] = {
        {"no bundle around the program", root + QStringLiteral("/elsewhere/Kestrovane"), QString(), false,
         QStringLiteral("Could not complete update - The program is not inside an application bundle: ")},
        {"no such executable in the new bundle", QString(), QStringLiteral("Kestrovane Pro"), false,
         QStringLiteral("Could not complete update - The new version has no executable ")},
        {"the running name taken in the unpack folder", QString(), QString(), true,
         QStringLiteral("Could not complete update - Cannot rename the new application to Kestrovane.app: ")},
    };
    const QStringList before = treeOf(applications);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        services.dialogs->messages.clear();
        // Differs from Kestrovane.app in case alone and must still count as taken, so the answer
        // is the same whether or not the file system tells case apart.
        const QString inTheWay = unpacked + QStringLiteral("/KESTROVANE.APP");
        if (c.nameInTheWay)
            QDir().mkpath(inTheWay);
        replace(newBundle, c.executable, c.executableName);
        ASSERT_EQ(services.dialogs->messages.size(), 1);
        EXPECT_TRUE(services.dialogs->messages.at(0).startsWith(c.message)) << services.dialogs->messages.at(0).toStdString();
        EXPECT_EQ(treeOf(applications), before);
        EXPECT_TRUE(QFileInfo(newBundle).isDir()) << "not renamed";
        // Removes the blocking folder, which is empty; in the other cases there is none and the
        // call merely answers false.
        QDir().rmdir(inTheWay);
    }
}

TEST(UpdateInitiater, CancelUpdateWithdrawsTheApplicationsRunner)
{
    TestSupport::ScopedFakeServices services;
    QTemporaryDir temp;
    const QString newFolder = temp.filePath(QStringLiteral("new"));
    QDir().mkpath(newFolder);
    writeFile(newFolder + QStringLiteral("/Kestrovane"), "x");

    std::shared_ptr<UpdateInitiater> slot = std::make_shared<UpdateInitiater>();
    slot->ReplacementAppFolder = newFolder;
    slot->ReplacementExecutableName = QStringLiteral("Kestrovane");
    slot->ExecutableFile = temp.filePath(QStringLiteral("app/Kestrovane"));
    // Registers the address of `slot`, not a copy of the pointer, which is how CancelUpdate() can
    // empty the test's own variable.
    Vane::SetApplicationInitiater(&slot);
    Vane::CancelUpdate();
    EXPECT_EQ(slot, nullptr);
    // A second call finds the slot empty and must do nothing.
    EXPECT_NO_THROW(Vane::CancelUpdate());
    // `slot` is a local, so its address must be withdrawn before the test ends.
    Vane::SetApplicationInitiater(nullptr);
    // Emptying the slot destroyed the runner. Had it not been cancelled first, it would have tried
    // to make its temp folder under "app" or shown a message.
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("app"))));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
}

TEST(UpdateInitiater, ManifestAndPathForms)
{
    QTemporaryDir temp;
    for (const char* name : {"kestrovane", ".DS_STORE", "Shared Libs", "Resources", ".hidden"})
        writeFile(temp.filePath(QString::fromLatin1(name)), "x");
    // "kestrovane" is left out as the executable although its case differs, and so is ".DS_STORE";
    // other hidden entries stay. The result is sorted, whatever order the files were made in.
    EXPECT_EQ(UpdateInitiater::GetManifest(temp.path(), QStringLiteral("Kestrovane")),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("Resources"), QStringLiteral("Shared Libs")}));
    EXPECT_THROW(UpdateInitiater::GetManifest(QString(), QString()), NilObjectException);

    // Trailing slashes are dropped, and a path without special characters gets no quotes.
    EXPECT_EQ(UpdateInitiater::ShellPathQuote(QStringLiteral("/opt/Kestrovane//")), QStringLiteral("/opt/Kestrovane"));
    EXPECT_THROW(UpdateInitiater::ShellPathQuote(QString()), NilObjectException);
    // Each element becomes a numbered variable, with a line break between them but none at the
    // end. A single quote cannot stand inside single quotes, so "it's" closes them, adds an
    // escaped quote and opens them again: 'it'\''s'.
    EXPECT_EQ(UpdateInitiater::ArrayToShellScript({QStringLiteral("a b"), QStringLiteral("it's")}, QStringLiteral("N")),
              QStringLiteral("N_0='a b'\nN_1='it'\\''s'"));
    // Double quotes mean nothing to the shell inside single quotes and pass through unchanged.
    EXPECT_EQ(UpdateInitiater::ShellQuote(QStringLiteral("say \"hi\"")), QStringLiteral("'say \"hi\"'"));
}

} // namespace
