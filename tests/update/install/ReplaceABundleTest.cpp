#include "update/install/UpdateInitiater.h"

#include "tests/support/Fixtures.h"
#include "tests/update/install/ScriptRunSupport.h"
#include "tests/update/install/ZipTestArchive.h"
#include "update/engine/VaneFiles.h"
#include "update/install/ZipShell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using Failure = TestSupport::ScriptFailure;
using TestSupport::FailureRow;
using TestSupport::readFile;
using TestSupport::snapshotOf;
using TestSupport::treeOf;
using TestSupport::writeFile;
using Vane::UpdateInitiater;
using Vane::ZipShell;

// Blanks, an ampersand, an apostrophe and a dollar sign all mean something to a shell. Every path
// the script handles contains them, so a single path without proper quoting breaks these tests.
const QString kApplicationsName = QStringLiteral("Applications & Co's $HOME");

// The macOS variant, run for real as an unprivileged user: a fake installed
// bundle and a new bundle made into a zip at test time; the new one takes the
// old one's place whole, under the old one's name. Both bundles hold stub
// executables that record which of them was started and with what arguments.
class ReplaceABundle : public TestSupport::ScriptRun {
protected:
    // The base class comes first because the paths below are built on its root folder.
    void SetUp() override
    {
        ScriptRun::SetUp();
        applications = root + QLatin1Char('/') + kApplicationsName;
        QDir().mkpath(applications);
        bundle = applications + QStringLiteral("/Kestrovane.app");
        tempFolder = applications + QStringLiteral("/Kestrovane.app-tempfolder");
        logFile = applications + QStringLiteral("/Kestrovane Update Log.txt");
    }

    // The document beside the bundle stands for the user's own files, which a replacement must not
    // touch.
    void installOldBundle()
    {
        makeBundle(bundle, "old");
        writeFile(applications + QStringLiteral("/Roster.kvdblite"), "the user's document");
    }

    // The tag goes into the stub, the property list and the name of a resource file. A leftover
    // old.txt beside new.txt would thus show that the bundles were merged and not exchanged.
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
        // Optional ballast that makes copying the bundle fail on a small disk or under a file size
        // limit.
        if (!bigFile.isEmpty())
            writeFile(build + QStringLiteral("/Contents/Resources/big.bin"), bigFile);
        QDir().mkpath(root + QStringLiteral("/download"));
        ZipShell shell;
        shell.Compress(build, root + QStringLiteral("/download/update.zip"));
        unpacked = root + QStringLiteral("/download/unpacked");
        shell.Decompress(root + QStringLiteral("/download/update.zip"), unpacked);
        // This function returns a value, and the fatal ASSERT macros work only in functions that
        // return void, so a failed unpacking is recorded and the test goes on.
        EXPECT_TRUE(shell.ErrorMessage().isEmpty()) << shell.ErrorMessage().toStdString();
        return unpacked + QLatin1Char('/') + name;
    }

    void replace(const QString& newBundle, const QString& executable = QString(),
                 const QString& executableName = QString())
    {
        // Nothing is called on runner after its fields are set. The tests find the script in place
        // once this function has returned and runner has gone out of scope, so every field has to
        // be set before the closing brace.
        UpdateInitiater runner;
        runner.Variant = Platform::ScriptKind::MacShell;
        runner.ReplacementAppFolder = newBundle;
        runner.ReplacementExecutableName = executableName;
        runner.ExecutableFile = executable.isEmpty() ? bundle + QStringLiteral("/Contents/MacOS/Kestrovane") : executable;
        // The id belongs to the fixture, so tests that expect a relaunch call startProgram()
        // before replace().
        runner.ProcessToAwait = programId;
        runner.ExitWaitSeconds = 30;
    }

    // What the script may change beside the bundle, and what goes after a success.
    const QStringList kScriptsOwn = {kApplicationsName + QStringLiteral("/Kestrovane Update Log.txt"),
                                     kApplicationsName + QStringLiteral("/Kestrovane.app-tempfolder"),
                                     QStringLiteral("relaunch.txt")};
    // Paths relative to the root that snapshotOf() leaves out. The success test uses this list to
    // show that everything else under the root stays as it was.
    const QStringList kApplicationsAndUnpacked = {kApplicationsName, QStringLiteral("download/unpacked"),
                                                  QStringLiteral("relaunch.txt")};

    QString applications, bundle;
};

// On a case-sensitive file system a name that differs only in case is another
// name: the new bundle is renamed then too, so the program keeps its exact name
// whatever the file system, and on a case-insensitive one the rename is harmless.
TEST_F(ReplaceABundle, TheNewBundleTakesTheRunningOnesPlaceUnderItsName)
{
    // Another name, the same name in other case, and the exact name.
    for (const char* name : {"Kestrovane Beta.app", "kestrovane.app", "Kestrovane.app"}) {
        SCOPED_TRACE(name);
        // Each round begins afresh; a start recorded in the last round could otherwise be taken
        // for this one's.
        QFile::remove(record);
        Vane::DeleteRecursive(bundle);
        installOldBundle();
        const QString newBundle = unpackNewBundle(QString::fromUtf8(name));
        // Taken now because the unpack folder is gone after a success, and compared with the
        // installed bundle at the end.
        const QStringList newVersion = snapshotOf(newBundle);
        const QStringList outside = snapshotOf(root, kApplicationsAndUnpacked);
        startProgram();
        replace(newBundle);

        // Renamed before the script runs, which waits while the program runs.
        EXPECT_EQ(QDir(unpacked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Kestrovane.app")});
        EXPECT_EQ(treeOf(tempFolder), QStringList{QStringLiteral("vane_updater.sh")});
        EXPECT_TRUE(QFileInfo(tempFolder + QStringLiteral("/vane_updater.sh")).isExecutable());
        EXPECT_TRUE(services.dialogs->messages.isEmpty()) << services.dialogs->messages.value(0).toStdString();
        // While the program runs, the script has to wait. After 300 milliseconds the old
        // executable must still be in place, and only endProgram() lets the replacement go ahead.
        QTest::qWait(300);
        EXPECT_TRUE(readFile(bundle + QStringLiteral("/Contents/MacOS/Kestrovane")).contains("old"));
        endProgram();

        EXPECT_EQ(waitForRelaunch(), newOneStarted());
        // The complete listing also proves what is absent: no old.txt, no temporary folder and no
        // second bundle under the new one's name.
        EXPECT_EQ(treeOf(applications),
                  (QStringList{QStringLiteral("Kestrovane Update Log.txt"), QStringLiteral("Kestrovane.app/"),
                               QStringLiteral("Kestrovane.app/Contents/"), QStringLiteral("Kestrovane.app/Contents/Info.plist"),
                               QStringLiteral("Kestrovane.app/Contents/MacOS/"),
                               QStringLiteral("Kestrovane.app/Contents/MacOS/Kestrovane"),
                               QStringLiteral("Kestrovane.app/Contents/Resources/"),
                               QStringLiteral("Kestrovane.app/Contents/Resources/new.txt"),
                               QStringLiteral("Roster.kvdblite")}))
            << logText().toStdString();
        EXPECT_EQ(snapshotOf(bundle), newVersion);
        EXPECT_EQ(readFile(applications + QStringLiteral("/Roster.kvdblite")), "the user's document");
        EXPECT_FALSE(QFileInfo::exists(unpacked)) << "the unpack folder goes after a success";
        EXPECT_EQ(snapshotOf(root, kApplicationsAndUnpacked), outside) << "nothing outside the bundle's folder changes";
        EXPECT_TRUE(logText().contains(QLatin1String("Launching new app")));
        // The next round builds and unpacks into the same folders and needs them empty.
        Vane::DeleteRecursive(root + QStringLiteral("/build"));
        Vane::DeleteRecursive(root + QStringLiteral("/download"));
    }
}

TEST_F(ReplaceABundle, ALogThatCannotBeWrittenLosesOnlyItsLines)
{
    installOldBundle();
    // The log exists already and refuses writing, so each line the script tries to add fails. The
    // replacement must go through all the same, and the old text must stay unchanged.
    writeReadOnlyLog("an earlier update\n");
    const QString newBundle = unpackNewBundle(QStringLiteral("Kestrovane.app"));
    const QStringList newVersion = snapshotOf(newBundle);
    startProgram();
    endProgram();
    replace(newBundle);

    EXPECT_EQ(waitForRelaunch(), newOneStarted());
    EXPECT_EQ(snapshotOf(bundle), newVersion);
    EXPECT_EQ(logText(), QStringLiteral("an earlier update\n"));
}

// Joins the fixture with a row of the failure table, so the test below runs once for each row with
// its own folders.
class AFailedBundleReplacement : public ReplaceABundle, public ::testing::WithParamInterface<FailureRow> {};

// After every failure the old bundle is exactly as it was, byte for byte and
// mode for mode, and starts again with "--vane-fail"; nothing else changed.
TEST_P(AFailedBundleReplacement, LeavesTheOldBundleAsItWas)
{
    const Failure failure = GetParam().failure;
    // The small disks are mounted before the old bundle is installed, because a mount hides
    // whatever the folder held before. Where mounting is not possible the row is skipped and not
    // failed.
    if (failure == Failure::FullDisk && !mountSmallDisk(applications, 1024 * 1024))
        GTEST_SKIP() << "needs a small disk: " << mountFailure.toStdString();
    // Here the bundle's folder is itself the mount point, and the system refuses to rename a mount
    // point.
    if (failure == Failure::RenameRefused && !mountSmallDisk(bundle, 1024 * 1024))
        GTEST_SKIP() << "needs a mount point: " << mountFailure.toStdString();
    installOldBundle();
    // The 2 MiB file is twice the size of the small disk and of the file size limit, both 1 MiB,
    // so the copy must break off partway.
    const bool big = failure == Failure::FullDisk || failure == Failure::FileSizeCapped;
    const QString newBundle = unpackNewBundle(QStringLiteral("Kestrovane.app"), big ? noise(2 * 1024 * 1024) : QByteArray());
    const QString resources = newBundle + QStringLiteral("/Contents/Resources");
    // The file is created before its folder is made read-only below, since a read-only folder
    // takes no new files.
    if (failure == Failure::UnreadableFileInAReadOnlyFolder) {
        writeFile(resources + QStringLiteral("/key.bin"), "cannot be read");
        QFile::setPermissions(resources + QStringLiteral("/key.bin"), {});
    }
    // Files in a folder without write permission cannot be deleted by an ordinary user. A partial
    // copy that has taken on this mode is therefore harder to clear away when the old bundle is
    // restored.
    if (failure == Failure::UnreadableFileInAReadOnlyFolder || failure == Failure::FullDisk)
        QFile::setPermissions(resources, kReadOnlyFolder);
    // Taken after the permissions are changed, so that those modes belong to the expected state.
    const QStringList before = snapshotOf(root, kScriptsOwn);
    startProgram();
    endProgram();
    // A child process inherits this limit, so it is lowered just before replace() starts the
    // script and put back right after, for this process alone.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    if (failure == Failure::FileSizeCapped) {
        rlimit capped = previous;
        // Only the soft limit is lowered. An unprivileged process cannot raise its hard limit
        // again, so the restoring call would fail.
        capped.rlim_cur = 1024 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    }
    replace(newBundle);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);

    // Wait first, compare afterwards: the snapshot means something only once the script has
    // finished restoring.
    EXPECT_EQ(waitForRelaunch(), oldOneStarted());
    EXPECT_EQ(snapshotOf(root, kScriptsOwn), before) << logText().toStdString();
    const QString log = logText();
    EXPECT_TRUE(log.contains(QLatin1String("...FAILED! (Error"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("Attempting to restore old application")));
    EXPECT_TRUE(log.contains(QLatin1String("Launching old app")));
}

// The first text of each row serves as the test's name, so it has to be unique and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    , AFailedBundleReplacement,
    ::testing::Values(FailureRow{"UnreadableFileInAReadOnlyFolder", Failure::UnreadableFileInAReadOnlyFolder},
                      FailureRow{"ReadOnlyFolderOnAFullDisk", Failure::FullDisk},
                      FailureRow{"FileSizeCapped", Failure::FileSizeCapped},
                      FailureRow{"RenameRefused", Failure::RenameRefused}),
    TestSupport::ByRowName());

// These obstacles are found before any script runs. The user gets one message, no program is
// started, and the tree stays as it was.
TEST_F(ReplaceABundle, BundlesThatCannotBeReplacedAreLeftAlone)
{
    installOldBundle();
    const QString newBundle = unpackNewBundle(QStringLiteral("Kestrovane Beta.app"));
    QDir().mkpath(root + QStringLiteral("/elsewhere"));
    writeFile(root + QStringLiteral("/elsewhere/Kestrovane"), "x");
    enum class Obstacle { None, NameInTheWay, FolderReadOnly };
    // An empty executable means the one in the installed bundle. The messages are beginnings only,
    // as most go on with a path that differs from run to run.
    const struct {
        const char* what;
        QString executable;
        QString executableName;
        Obstacle obstacle;
        QString message;
    } cases[] = {
        {"no bundle around the program", root + QStringLiteral("/elsewhere/Kestrovane"), QString(), Obstacle::None,
         QStringLiteral("Could not complete update - The program is not inside an application bundle: ")},
        {"no such executable in the new bundle", QString(), QStringLiteral("Kestrovane Pro"), Obstacle::None,
         QStringLiteral("Could not complete update - The new version has no executable ")},
        {"the running name taken in the unpack folder", QString(), QString(), Obstacle::NameInTheWay,
         QStringLiteral("Could not complete update - Cannot rename the new application to Kestrovane.app: ")},
        {"the running bundle's folder cannot be written", QString(), QString(), Obstacle::FolderReadOnly,
         QStringLiteral("Could not complete update - Cannot create the folder ")},
    };
    // One snapshot serves all rows, so each row has to undo its obstacle before the comparison.
    const QStringList before = snapshotOf(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        services.dialogs->messages.clear();
        // Differs from Kestrovane.app only in case. The row expects it to block the renaming even
        // on a file system where the two are separate names.
        const QString inTheWay = unpacked + QStringLiteral("/KESTROVANE.APP");
        if (c.obstacle == Obstacle::NameInTheWay)
            QDir().mkpath(inTheWay);
        const QFileDevice::Permissions modes = QFile::permissions(applications);
        if (c.obstacle == Obstacle::FolderReadOnly)
            QFile::setPermissions(applications, kReadOnlyFolder);
        replace(newBundle, c.executable, c.executableName);
        // Restored before the checks, because the ASSERT below can leave the test, and the folder
        // must not stay read-only then.
        QFile::setPermissions(applications, modes);
        // rmdir() removes only an empty folder and just answers false when there is none, so it
        // can run for every row.
        QDir().rmdir(inTheWay);
        // Fatal on purpose: the next line reads the first message, which has to exist.
        ASSERT_EQ(services.dialogs->messages.size(), 1);
        EXPECT_TRUE(services.dialogs->messages.at(0).startsWith(c.message)) << services.dialogs->messages.at(0).toStdString();
        EXPECT_EQ(snapshotOf(root), before) << "the new bundle is not renamed, nothing is written";
    }
}

} // namespace
