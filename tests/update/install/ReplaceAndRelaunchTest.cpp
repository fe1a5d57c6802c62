/*
 * Carries out real replacements of a stub program under a scratch root, then compares the folders,
 * the log and the relaunch arguments with what they should be. The fixture installs an old
 * version, zips and unpacks a new one, and fills in an UpdateInitiater whose destruction writes
 * and starts the script. Snapshots have to be taken before that point, because a successful run
 * consumes the unpacked version. The script then waits for the stub program to end, so a test
 * decides when the replacement goes on. The remaining tests cover arranged failures, runners that
 * must stay idle, cancelling, and the listing and quoting helpers.
 */
#include "update/install/UpdateInitiater.h"

#include "tests/support/Fixtures.h"
#include "tests/update/install/ScriptRunSupport.h"
#include "tests/update/install/ZipTestArchive.h"
#include "update/engine/VaneFiles.h"
#include "update/engine/VaneFlags.h"
#include "update/engine/VaneVersion.h"
#include "update/install/ZipShell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Failure = TestSupport::ScriptFailure;
using TestSupport::FailureRow;
using TestSupport::readFile;
using TestSupport::snapshotOf;
using TestSupport::treeOf;
using TestSupport::writeFile;
using Vane::UpdateInitiater;
using Vane::ZipShell;

const QString kAppFolderName = QStringLiteral("Program Files & Co's $HOME");
// Names made by the script end in this stamp, so a test can occupy one beforehand, such as
// "Libs.new-20260316093000".
const QString kStamp = QStringLiteral("20260316093000"); // the fixed clock's start

// A fake installed program and a new version made into a zip at test time,
// replaced for real by the runner's sh script, run as an unprivileged user.
// Both "programs" are stubs that record which of them was started and with
// what arguments.
class ReplaceAndRelaunch : public TestSupport::ScriptRun {
protected:
    void SetUp() override
    {
        ScriptRun::SetUp();
        // Every character here that a shell treats specially must reach the script as data.
        appFolder = root + QLatin1Char('/') + kAppFolderName;
        // The folder must exist before installOldVersion, because the full-disk case mounts a
        // small disk on it first.
        QDir().mkpath(appFolder);
        tempFolder = appFolder + QStringLiteral("/Kestrovane-tempfolder");
        logFile = appFolder + QStringLiteral("/Kestrovane Update Log.txt");
    }

    // Resources/old.txt has no counterpart in the new version, so its disappearance shows that a
    // folder is replaced and not merged. Roster.kvdblite has no counterpart at the top level, so
    // it must survive.
    void installOldVersion()
    {
        QDir().mkpath(appFolder + QStringLiteral("/Libs"));
        QDir().mkpath(appFolder + QStringLiteral("/Resources"));
        writeStub(appFolder + QStringLiteral("/Kestrovane"), "old");
        writeFile(appFolder + QStringLiteral("/Libs/libkv.txt"), "old lib");
        writeFile(appFolder + QStringLiteral("/Resources/old.txt"), "old resource");
        writeFile(appFolder + QStringLiteral("/Roster.kvdblite"), "the user's document");
    }

    // Built, packed and unpacked the way the update window receives it; answers
    // the new version's folder inside the unpack folder. `addToBuild` adds to
    // the build before it is packed.
    QString unpackNewVersion(const std::function<void(const QString&)>& addToBuild = {})
    {
        // The build lies outside the program's folder and stays there, so the snapshots of the
        // root also show whether the script touched it.
        const QString build = root + QStringLiteral("/build/Kestrovane");
        QDir().mkpath(build + QStringLiteral("/Libs"));
        QDir().mkpath(build + QStringLiteral("/Resources"));
        writeStub(build + QStringLiteral("/Kestrovane"), "new");
        writeFile(build + QStringLiteral("/Libs/libkv.txt"), "new lib");
        writeFile(build + QStringLiteral("/Libs/libnew.so"), "new library");
        writeFile(build + QStringLiteral("/Extra.dat"), "new data");
        writeFile(build + QStringLiteral("/Resources/new.txt"), "new resource");
        // If the script ever evaluated this name, touch would create an entry called "pwned",
        // which anyEntryNamed looks for.
        writeFile(build + QStringLiteral("/It's $(touch pwned) `touch pwned`;.txt"), "odd name");
        // The default argument is an empty std::function, and calling one throws
        // std::bad_function_call.
        if (addToBuild)
            addToBuild(build);
        QDir().mkpath(root + QStringLiteral("/download"));
        ZipShell shell;
        shell.Compress(build, root + QStringLiteral("/download"));
        unpacked = root + QStringLiteral("/download/unpacked");
        shell.Decompress(root + QStringLiteral("/download/Kestrovane.zip"), unpacked);
        // EXPECT is used because a fatal ASSERT returns without a value and does not compile in a
        // function that returns a QString.
        EXPECT_TRUE(shell.ErrorMessage().isEmpty()) << shell.ErrorMessage().toStdString();
        return unpacked + QStringLiteral("/Kestrovane");
    }

    // Callers run startProgram first, so that programId names the process the script has to wait
    // for. On return the script has been handed over but the replacement is still to come, so the
    // outcome must be awaited.
    void replace(const QString& newFolder, int waitSeconds = 30, const QString& newName = QStringLiteral("Kestrovane"))
    {
        auto runner = std::make_unique<UpdateInitiater>();
        runner->ReplacementAppFolder = newFolder;
        runner->ReplacementExecutableName = newName;
        runner->ExecutableFile = appFolder + QStringLiteral("/Kestrovane");
        runner->ProcessToAwait = programId;
        runner->ExitWaitSeconds = waitSeconds;
        // Destroying the runner is what starts the update, so every field has to be set above this
        // line.
        runner.reset();
    }

    // Compares the last part of each path under root, so the entry is found at whatever depth it
    // was created.
    bool anyEntryNamed(const QString& name) const
    {
        for (const QString& path : treeOf(root))
            if (QFileInfo(path).fileName() == name)
                return true;
        return false;
    }

    // What the script may change in the program's folder besides the program.
    const QStringList kScriptsOwn = {QStringLiteral("Kestrovane Update Log.txt"), QStringLiteral("Kestrovane-tempfolder")};
    // The program's folder and what goes after a success, seen from the root.
    QStringList programAndUnpacked() const
    {
        // Paths are relative to root, because they are passed to snapshotOf(root, ...). The unpack
        // folder is listed since a success removes it, which the test checks separately.
        return {kAppFolderName, QStringLiteral("download/unpacked"), QStringLiteral("relaunch.txt")};
    }

    // Parent folder of the installed executable, set in SetUp; the temp folder and the log are
    // expected inside it.
    QString appFolder;
};

TEST_F(ReplaceAndRelaunch, SuccessWaitsForTheProgramThenPutsTheNewVersionInPlace)
{
    installOldVersion();
    // A temp folder with a stale file stands in for an interrupted run; the runner has to clear it
    // before it writes its own script.
    QDir().mkpath(tempFolder);
    writeFile(tempFolder + QStringLiteral("/left over.txt"), "from an earlier run");
    const QString newFolder = unpackNewVersion();
    // Taken now because the unpack folder is gone after a success and could no longer be compared.
    const QStringList newVersion = snapshotOf(newFolder);
    const QStringList outside = snapshotOf(root, programAndUnpacked());
    startProgram();
    replace(newFolder);

    // Checked straight after replace returns, so the script is written during the runner's
    // destruction. The stale "left over.txt" must be gone by then.
    EXPECT_EQ(treeOf(tempFolder), QStringList{QStringLiteral("vane_updater.sh")});
    // While the program runs nothing may change.
    QTest::qWait(1500);
    // No record means that neither stub has been started again while the first program still runs.
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_TRUE(readFile(appFolder + QStringLiteral("/Kestrovane")).contains("old"));
    endProgram();

    const QStringList arguments = waitForRelaunch();
    EXPECT_EQ(arguments, newOneStarted());
    QString version;
    Vane::BitTypes bits = Vane::BitTypes::Unspecified;
    // The arguments the script really passed go through the parser the application uses, which
    // ties the two ends together. ASSERT stops here on failure, since version would then hold
    // nothing worth comparing.
    ASSERT_TRUE(Vane::DidLastUpdateSucceed(arguments, version, bits));
    EXPECT_EQ(version, Vane::AppVersionString());

    // Each item of the new version replaces the old one whole, with its modes;
    // what the new version does not name stays.
    QStringList leaveOut = kScriptsOwn;
    leaveOut << QStringLiteral("Roster.kvdblite");
    // Equality works both ways: a missing new file fails, and so does a leftover such as
    // Resources/old.txt.
    EXPECT_EQ(snapshotOf(appFolder, leaveOut), newVersion) << logText().toStdString();
    // The filter matches any path containing "Update Log", so a second log under another name or
    // in a subfolder would raise the count above 1.
    EXPECT_EQ(treeOf(appFolder).filter(QStringLiteral("Update Log")).size(), 1);
    EXPECT_EQ(readFile(appFolder + QStringLiteral("/Roster.kvdblite")), "the user's document");
    EXPECT_FALSE(QFileInfo::exists(unpacked)) << "the unpack folder goes after a success";
    EXPECT_EQ(snapshotOf(root, programAndUnpacked()), outside) << "nothing outside the program's folder changes";
    EXPECT_FALSE(anyEntryNamed(QStringLiteral("pwned")));
    EXPECT_TRUE(logText().contains(QLatin1String("Launching new app")));
}

// The old executable goes when the new one bears another name; the log is
// named after the new one.
TEST_F(ReplaceAndRelaunch, ANewExecutableNameTakesTheOldOnesPlace)
{
    installOldVersion();
    // Renaming happens before packing, so the zip holds "Kestrovane Next" and no "Kestrovane".
    const QString newFolder = unpackNewVersion([](const QString& build) {
        QFile::rename(build + QStringLiteral("/Kestrovane"), build + QStringLiteral("/Kestrovane Next"));
    });
    const QStringList newVersion = snapshotOf(newFolder);
    // SetUp assumed the usual executable name; the log follows the new name, so the path is
    // changed before anything reads it.
    logFile = appFolder + QStringLiteral("/Kestrovane Next Update Log.txt");
    // The program is already over when the runner is made, so the script gets the id of a finished
    // process and must carry on instead of treating it as an error.
    startProgram();
    endProgram();
    replace(newFolder, 30, QStringLiteral("Kestrovane Next"));

    EXPECT_EQ(waitForRelaunch(), newOneStarted());
    // The old "Kestrovane" is not among the names left out, so it would show up as an extra entry
    // if it were still there.
    EXPECT_EQ(snapshotOf(appFolder, {QStringLiteral("Kestrovane Next Update Log.txt"), QStringLiteral("Roster.kvdblite")}),
              newVersion)
        << logText().toStdString();
}

// The log is only a record: a log file that cannot be written keeps no step
// from running, and the update goes ahead.
TEST_F(ReplaceAndRelaunch, ALogThatCannotBeWrittenLosesOnlyItsLines)
{
    installOldVersion();
    // The unwritable log has to be in place before the runner starts, so that the whole run meets
    // it.
    writeReadOnlyLog("an earlier update\n");
    const QString newFolder = unpackNewVersion();
    const QStringList newVersion = snapshotOf(newFolder);
    startProgram();
    endProgram();
    replace(newFolder);

    EXPECT_EQ(waitForRelaunch(), newOneStarted());
    QStringList leaveOut = kScriptsOwn;
    leaveOut << QStringLiteral("Roster.kvdblite");
    EXPECT_EQ(snapshotOf(appFolder, leaveOut), newVersion);
    // The old text alone remains, which proves that the log really was unwritable during the run
    // and that the case was exercised.
    EXPECT_EQ(logText(), QStringLiteral("an earlier update\n"));
}

// Joins the replacement fixture to a FailureRow parameter, so the one test body below runs once
// for each row with the same helpers.
class AFailedReplacement : public ReplaceAndRelaunch, public ::testing::WithParamInterface<FailureRow> {};

// After every failure the old program is exactly as it was, byte for byte and
// mode for mode, and starts again with "--vane-fail"; nothing else changed.
TEST_P(AFailedReplacement, LeavesTheOldProgramAsItWas)
{
    // The failure picks which obstacles below are set up; the steps between them are shared by all
    // rows.
    const Failure failure = GetParam().failure;
    // The disk holds 1 MiB while the new version gets a 2 MiB library, so copying it into the
    // program's folder must run out of space. The && keeps other rows from mounting anything.
    if (failure == Failure::FullDisk && !mountSmallDisk(appFolder, 1024 * 1024))
        GTEST_SKIP() << "needs a small disk: " << mountFailure.toStdString();
    // Libs changes place first, then Resources cannot, and Libs goes back.
    if (failure == Failure::RenameRefused && !mountSmallDisk(appFolder + QStringLiteral("/Resources"), 1024 * 1024))
        GTEST_SKIP() << "needs a mount point: " << mountFailure.toStdString();
    // Installing comes after the mounts, because files written earlier would be hidden beneath
    // them.
    installOldVersion();
    // The build and the unpack folder are outside the small disk, so 2 * 1024 * 1024 bytes fit
    // there and space runs out only in the replacement.
    const QString newFolder = unpackNewVersion([&](const QString& build) {
        if (failure == Failure::FullDisk)
            writeFile(build + QStringLiteral("/Libs/libbig.so"), noise(2 * 1024 * 1024));
    });
    // Locked is added after unpacking, because a file nobody can read could not have been packed
    // into the zip.
    if (failure == Failure::UnreadableFileInAReadOnlyFolder) {
        const QString locked = newFolder + QStringLiteral("/Locked");
        QDir().mkpath(locked);
        writeFile(locked + QStringLiteral("/key.bin"), "cannot be read");
        // The file is written and loses its permissions first; once the folder is read-only, no
        // file could be created in it.
        QFile::setPermissions(locked + QStringLiteral("/key.bin"), {});
        // Read and execute without write let the owner enter the folder but not remove its
        // entries. A partial copy that keeps this mode cannot be emptied until the write bit is
        // given back.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The file occupies a name the script wants for itself. It is part of the snapshot below, so
    // the script may neither overwrite nor remove it.
    if (failure == Failure::StagingNameTaken)
        writeFile(appFolder + QStringLiteral("/Libs.new-") + kStamp, "someone else's");
    // These paths start at the root, unlike kScriptsOwn, whose names are relative to the program's
    // folder. The unpack folder is not left out, so a failed update has to leave the new version
    // there.
    const QStringList leaveOut{kAppFolderName + QStringLiteral("/Kestrovane Update Log.txt"),
                               kAppFolderName + QStringLiteral("/Kestrovane-tempfolder"), QStringLiteral("relaunch.txt")};
    // Taken after every obstacle is in place, so that the obstacles themselves count as the state
    // to be kept.
    const QStringList before = snapshotOf(root, leaveOut);

    startProgram();
    replace(newFolder);
    // Permission is withdrawn only once the log shows the script running, since the runner needs
    // to write to the folder to start it. The program is still alive then, so the script cannot
    // have begun replacing.
    if (failure == Failure::FolderMadeReadOnly) {
        waitForLog(QStringLiteral("STARTED ON"));
        QFile::setPermissions(appFolder, kReadOnlyFolder);
    }
    endProgram();

    EXPECT_EQ(waitForRelaunch(failure != Failure::FolderMadeReadOnly),
              oldOneStarted());
    // Modes are part of the comparison, so the write bit that the test itself took away must be
    // back before the snapshot.
    if (failure == Failure::FolderMadeReadOnly)
        QFile::setPermissions(appFolder, QFile::permissions(appFolder) | QFileDevice::WriteOwner);
    EXPECT_EQ(snapshotOf(root, leaveOut), before) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QLatin1String("Launching old app"))) << logText().toStdString();
    EXPECT_FALSE(anyEntryNamed(QStringLiteral("pwned")));
}

// The empty prefix keeps the generated names short, with the row's name as suffix. A new failure
// needs a row here as well as its obstacle in the test body.
INSTANTIATE_TEST_SUITE_P(, AFailedReplacement,
                         ::testing::Values(FailureRow{"UnreadableFileInAReadOnlyFolder", Failure::UnreadableFileInAReadOnlyFolder},
                                           FailureRow{"FullDisk", Failure::FullDisk},
                                           FailureRow{"RenameRefused", Failure::RenameRefused},
                                           FailureRow{"FolderMadeReadOnly", Failure::FolderMadeReadOnly},
                                           FailureRow{"StagingNameTaken", Failure::StagingNameTaken}),
                         TestSupport::ByRowName());

// endProgram is left out on purpose, so the one-second limit runs out while the program is alive.
TEST_F(ReplaceAndRelaunch, AProgramThatNeverEndsIsLeftAlone)
{
    installOldVersion();
    const QString newFolder = unpackNewVersion();
    // No log or temp folder exists yet, so nothing has to be left out here, whereas the later
    // snapshot skips both.
    const QStringList before = snapshotOf(appFolder);
    startProgram();
    replace(newFolder, 1);

    waitForLog(QStringLiteral("ERROR: Could not update app, it never quit"));
    // Something that must not happen cannot be awaited, so the script gets 200 ms after its error
    // line to do wrong.
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_EQ(snapshotOf(appFolder, kScriptsOwn), before);
}

TEST_F(ReplaceAndRelaunch, RunnersThatMustNotRunWriteNothing)
{
    installOldVersion();
    const QString newFolder = unpackNewVersion();
    // One row describes one runner; `what` labels a failing row through SCOPED_TRACE.
    struct Case {
        const char* what;
        QString folder;
        QString executableName;
        bool cancel;
        QString message; // empty: silent
    };
    // The first three rows have nothing to install and end silently, while the last two are
    // wrongly set up and must tell the user. Messages are compared by their beginning, so a row
    // may stop before the part that varies.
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
        // Cleared for each row, so that the count of 1 below refers to this runner alone.
        services.dialogs->messages.clear();
        {
            // The inner block ends the runner's life, and with it its work, before the checks that
            // follow.
            UpdateInitiater runner;
            runner.ReplacementAppFolder = c.folder;
            runner.ReplacementExecutableName = c.executableName;
            runner.ExecutableFile = appFolder + QStringLiteral("/Kestrovane");
            if (c.cancel)
                runner.Cancel();
        }
        EXPECT_FALSE(QFileInfo::exists(tempFolder));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(services.dialogs->messages.isEmpty());
        } else {
            // ASSERT guards the at(0) below, which would fail on an empty list.
            ASSERT_EQ(services.dialogs->messages.size(), 1);
            EXPECT_TRUE(services.dialogs->messages.at(0).startsWith(c.message))
                << services.dialogs->messages.at(0).toStdString();
        }
    }

    // A program folder where no temp folder can be made.
    services.dialogs->messages.clear();
    // An ordinary file stands where a folder is needed, so creating anything beneath it fails
    // whatever the permissions are.
    writeFile(root + QStringLiteral("/not a folder"), "x");
    {
        UpdateInitiater runner;
        runner.ReplacementAppFolder = newFolder;
        runner.ReplacementExecutableName = QStringLiteral("Kestrovane");
        runner.ExecutableFile = root + QStringLiteral("/not a folder/Kestrovane");
    }
    ASSERT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_TRUE(services.dialogs->messages.at(0).startsWith(QLatin1String("Could not complete update - Cannot create")));
    // Giving up must not cost the user the unpacked version.
    EXPECT_TRUE(QFileInfo::exists(newFolder));
}

// The runner is complete and its executable exists, so without the cancel its destruction would
// have work to do. No app folder and no message show that it did none.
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
    // Hands over the address of the local pointer, which is how CancelUpdate can empty the slot
    // itself.
    Vane::SetApplicationInitiater(&slot);
    Vane::CancelUpdate();
    EXPECT_EQ(slot, nullptr);
    // The slot is already null here, so this covers cancelling when there is no runner.
    EXPECT_NO_THROW(Vane::CancelUpdate());
    // The registered address belongs to a local variable and must be withdrawn before that
    // variable goes out of scope.
    Vane::SetApplicationInitiater(nullptr);
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("app"))));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
}

TEST(UpdateInitiater, ManifestAndPathForms)
{
    QTemporaryDir temp;
    for (const char* name : {"kestrovane", ".DS_STORE", "Shared Libs", "Resources", ".hidden"})
        writeFile(temp.filePath(QString::fromLatin1(name)), "x");
    // "kestrovane" is dropped although its case differs from the name given, and so is
    // ".DS_STORE", the Finder's metadata file. Other dot files stay, and the result is sorted: the
    // files were created in another order.
    EXPECT_EQ(UpdateInitiater::GetManifest(temp.path(), QStringLiteral("Kestrovane")),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("Resources"), QStringLiteral("Shared Libs")}));
    EXPECT_THROW(UpdateInitiater::GetManifest(QString(), QString()), NilObjectException);

    // Both trailing slashes go, and this path comes back without quotes around it.
    EXPECT_EQ(UpdateInitiater::ShellPathQuote(QStringLiteral("/opt/Kestrovane//")), QStringLiteral("/opt/Kestrovane"));
    EXPECT_THROW(UpdateInitiater::ShellPathQuote(QString()), NilObjectException);
    // Variables are numbered from 0 and joined by a newline with none at the end. Within single
    // quotes an apostrophe cannot be escaped, so it's becomes 'it', then \', then 's'.
    EXPECT_EQ(UpdateInitiater::ArrayToShellScript({QStringLiteral("a b"), QStringLiteral("it's")}, QStringLiteral("N")),
              QStringLiteral("N_0='a b'\nN_1='it'\\''s'"));
    EXPECT_EQ(UpdateInitiater::ShellQuote(QStringLiteral("say \"hi\"")), QStringLiteral("'say \"hi\"'"));
}

} // namespace
