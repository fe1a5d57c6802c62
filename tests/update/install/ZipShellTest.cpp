/*
 * Checks ZipShell against real archives built in a temporary folder: what it refuses, what it
 * writes and with which modes, and how it reports the outcome. Most tests write an archive, attach
 * signal spies, call Decompress and then compare the error text, the event counts and the tree on
 * disk. The counts are read straight after the call with no event loop in between, so even in
 * Asynchronous mode the work and its signals must be over when the call returns. A refused or
 * failed unpack has to leave the disk as it was.
 */
#include "update/install/ZipShell.h"

#include "platform/Exceptions.h"
#include "tests/support/Fixtures.h"
#include "tests/update/install/ZipTestArchive.h"
#include "update/engine/VaneFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using TestSupport::treeOf;
using TestSupport::writeZip;
using Entry = TestSupport::ZipTestEntry;
using Kind = Entry::Kind;
using Vane::ZipShell;

// The framework builds a new fixture, and with it a new temporary folder, for each test, so tests
// can reuse names such as update.zip.
class ZipShellTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return QDir(temp.path()).filePath(relative); }

    QTemporaryDir temp;
};

// Rewrites the unpacked size that the archive's only entry declares, in its
// local header and in the central directory alike, as a forger would.
void forgeDeclaredSize(const QString& archive, quint32 size)
{
    QByteArray bytes = TestSupport::readFile(archive);
    // The length is passed along because these are raw signature bytes, searched for as exactly
    // four.
    const qsizetype local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_EQ(local, 0);
    ASSERT_GT(central, 0);
    // A second match would be another entry, or packed data that happens to look like a header;
    // patching the first one could then forge the wrong bytes. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(bytes.indexOf(QByteArray("PK\x01\x02", 4), central + 4), -1) << "one entry only";
    // The unpacked size sits 22 bytes into the local header but 24 into the central one, which
    // carries an extra two-byte version field near its start. The packed size and the checksum
    // keep their true values.
    qToLittleEndian<quint32>(size, bytes.data() + local + 22);
    qToLittleEndian<quint32>(size, bytes.data() + central + 24);
    TestSupport::writeFile(archive, bytes);
}

// The two limits default to ZipShell's own, so a row names them only when the limit itself is what
// refuses the archive.
struct RefusedCase {
    const char* what;
    QString reason; // the start of the error's wording: each row is refused by its own check
    std::vector<Entry> entries;
    std::int64_t maxEntries = ZipShell::kDefaultMaximumEntries;
    std::int64_t maxBytes = ZipShell::kDefaultMaximumTotalBytes;
};

TEST_F(ZipShellTest, HostileArchivesAreRefusedAndNothingIsWritten)
{
    // The archive sits two levels down so that "../" and "../../" both land
    // inside the temporary folder, where the tree check would see them.
    QDir().mkpath(path(QStringLiteral("download/inner")));
    // An absolute name that still points into the temporary folder, so an escape would show up
    // there and do no harm elsewhere.
    const QString absoluteTarget = path(QStringLiteral("absolute.txt"));
    // Comes first in the rows that use it: a valid entry ahead of the bad one must not be left on
    // disk either.
    const Entry good{QStringLiteral("Kestrovane/good.txt"), "fine"};
    // Both values go into one arg call, which fills the places in a single pass; a percent sign in
    // an entry name is thus not taken for a place.
    const auto refused = [](const QString& name, const char* why) {
        return QStringLiteral("Refused entry \"%1\": %2").arg(name, QString::fromLatin1(why));
    };
    // Names are refused in Windows spellings too, with backslashes, drive letters and trailing
    // dots, whatever platform runs the test. The rows on limits turn on totals: three entries
    // against a limit of 2, and two entries of 600 bytes, each below the limit of 1000 but 1200
    // together. Two mebibytes of zeros deflate to roughly two kilobytes, far beyond the allowed
    // ratio of 100.
    const std::vector<RefusedCase> cases = {
        {"parent", refused("../escaped.txt", "parent folder reference"), {good, {QStringLiteral("../escaped.txt"), "x"}}},
        {"parent deep", refused("Kestrovane/../../escaped.txt", "parent folder reference"),
         {good, {QStringLiteral("Kestrovane/../../escaped.txt"), "x"}}},
        {"parent backslash", refused("..\\escaped.txt", "parent folder reference"),
         {good, {QStringLiteral("..\\escaped.txt"), "x"}}},
        {"parent with trailing dot", refused(".../escaped.txt", "parent folder reference"),
         {good, {QStringLiteral(".../escaped.txt"), "x"}}},
        {"absolute", refused(absoluteTarget, "absolute path"), {good, {absoluteTarget, "x"}}},
        {"drive letter", refused("C:/escaped.txt", "drive letter or stream name"),
         {good, {QStringLiteral("C:/escaped.txt"), "x"}}},
        {"drive relative", refused("C:escaped.txt", "drive letter or stream name"),
         {good, {QStringLiteral("C:escaped.txt"), "x"}}},
        // Its own reason: the check of the entry's type would refuse it too.
        {"link", refused("Kestrovane/link", "link"),
         {good, {QStringLiteral("Kestrovane/link"), "../../escaped.txt", Kind::Link, 0777}}},
        {"too many entries", QStringLiteral("The archive holds 3 entries, more than 2"),
         {good, {QStringLiteral("b"), "1"}, {QStringLiteral("c"), "2"}}, 2},
        {"too large", QStringLiteral("The archive unpacks to more than 1000 bytes"),
         {{QStringLiteral("a"), QByteArray(600, 'a')}, {QStringLiteral("b"), QByteArray(600, 'b')}},
         ZipShell::kDefaultMaximumEntries, 1000},
        {"expands a thousandfold", refused("Kestrovane/zeros.bin", "it expands to more than 100 times its packed size"),
         {good, {QStringLiteral("Kestrovane/zeros.bin"), QByteArray(2 * 1024 * 1024, '\0')}}},
        // Each entry alone is small enough to pass; together they are a bomb.
        {"entries of exactly a mebibyte",
         QStringLiteral("Refused archive: its entries expand to more than 100 times their packed size"),
         {{QStringLiteral("a.bin"), QByteArray(1024 * 1024, '\0')}, {QStringLiteral("b.bin"), QByteArray(1024 * 1024, '\0')},
          {QStringLiteral("c.bin"), QByteArray(1024 * 1024, '\0')}, {QStringLiteral("d.bin"), QByteArray(1024 * 1024, '\0')}}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path(QStringLiteral("download/inner/update.zip"));
        writeZip(archive, c.entries);
        // Taken with the archive already in place, so the comparison below also notices if the
        // archive is gone or an empty destination folder stays behind.
        const QStringList before = treeOf(temp.path());

        ZipShell shell;
        // Needed for the count of completions to mean something: a synchronous unpack raises no
        // completion event even when it succeeds.
        shell.setExecuteMode(ZipShell::ExecuteMode::Asynchronous);
        shell.setMaximumEntries(c.maxEntries);
        shell.setMaximumTotalBytes(c.maxBytes);
        QSignalSpy errors(&shell, &ZipShell::Error);
        QSignalSpy completed(&shell, &ZipShell::DecompressCompleted);
        shell.Decompress(archive, path(QStringLiteral("download/inner/unpacked")));

        EXPECT_EQ(errors.count(), 1);
        EXPECT_EQ(completed.count(), 0);
        // Comparing the reason and not just the failure shows that the intended check fired, and
        // not another one that would refuse the same entry.
        EXPECT_TRUE(shell.ErrorMessage().startsWith(c.reason)) << shell.ErrorMessage().toStdString();
        EXPECT_EQ(treeOf(temp.path()), before);
        EXPECT_FALSE(QFileInfo::exists(absoluteTarget));
        // The next row writes its archive under the same name.
        QFile::remove(archive);
    }
}

// The archive's directory is not believed: sizes it declares too large are
// refused before anything is written, and an entry that delivers more than
// it declared is stopped there.
TEST_F(ZipShellTest, ForgedSizesAreRefused)
{
    // The default limit is 536870912 bytes, 512 MiB. Claims of 1 GiB and 600 MiB exceed it at
    // once. A claim of 300 MiB stays below it, but about a kilobyte of packed zeros cannot
    // honestly hold that much, so the ratio refuses it. The last row understates: 4 MiB of zeros
    // pack into some 4 KB, which fits the 4096 bytes declared, so only counting the bytes as they
    // come out can catch it.
    const struct {
        const char* what;
        QByteArray content;
        quint32 declared;
        QString reason; // the start of the error's wording
    } cases[] = {
        // A megabyte of packed data that claims a gigabyte.
        {"a gigabyte claimed", QByteArray(1024 * 1024, '\0'), 1024u * 1024 * 1024,
         QStringLiteral("The archive unpacks to more than 536870912 bytes")},
        {"more than a program needs", QByteArray(4000, 'x'), 600u * 1024 * 1024,
         QStringLiteral("The archive unpacks to more than 536870912 bytes")},
        {"a bomb within the cap", QByteArray(1024 * 1024, '\0'), 300u * 1024 * 1024,
         QStringLiteral("Refused entry \"zeros.bin\": it expands to more than 100 times its packed size")},
        {"more delivered than declared", QByteArray(4 * 1024 * 1024, '\0'), 4096,
         QStringLiteral("Refused entry \"zeros.bin\": it holds more than the 4096 bytes it declares")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path(QStringLiteral("forged.zip"));
        writeZip(archive, {{QStringLiteral("zeros.bin"), c.content}});
        // Works because each archive here holds a single entry, which the helper insists on.
        forgeDeclaredSize(archive, c.declared);
        const QStringList before = treeOf(temp.path());

        ZipShell shell;
        QSignalSpy errors(&shell, &ZipShell::Error);
        // Left in the default synchronous mode, in which errors are still raised as events.
        shell.Decompress(archive, path(QStringLiteral("unpacked")));
        EXPECT_EQ(errors.count(), 1);
        EXPECT_TRUE(shell.ErrorMessage().startsWith(c.reason)) << shell.ErrorMessage().toStdString();
        // In the last row unpacking has to begin before the excess shows, so this also proves that
        // a partial result is removed.
        EXPECT_EQ(treeOf(temp.path()), before);
        QFile::remove(archive);
    }
}

TEST_F(ZipShellTest, NothingIsWrittenWithoutRoomOnTheDisk)
{
    // The message tells what the archive needs apart from what is kept free.
    const QString tiny = path(QStringLiteral("tiny.zip"));
    writeZip(tiny, {{QStringLiteral("Kestrovane/notes.txt"), QByteArray(22, 'n')}});
    ZipShell small;
    // The probe stands in for the real disk, so the outcome does not depend on the machine.
    // 2097152 bytes would hold the 22-byte file easily; it is the reserve of 67108864 that is not
    // met.
    small.setFreeSpaceProbe([](const QString&) { return std::int64_t(2097152); });
    small.Decompress(tiny, path(QStringLiteral("tiny")));
    EXPECT_EQ(small.ErrorMessage(), QStringLiteral("There is not enough free space to unpack the update: it needs 22 "
                                                   "bytes and 67108864 bytes are kept free, but only 2097152 bytes are free"));

    const QString archive = path(QStringLiteral("update.zip"));
    writeZip(archive, {{QStringLiteral("Kestrovane/Kestrovane"), QByteArray(100000, 'k')}});
    const QString destination = path(QStringLiteral("new/unpacked"));
    QStringList asked;
    // One byte short: 100000 for the file and 67108864 in reserve make 67208864, and the probe
    // answers 67208863.
    std::int64_t free = ZipShell::kFreeSpaceReserve + 99999;

    ZipShell shell;
    // Captures by reference, so assigning to free further down changes what the same shell is
    // told.
    shell.setFreeSpaceProbe([&](const QString& folder) {
        asked << folder;
        return free;
    });
    QSignalSpy errors(&shell, &ZipShell::Error);
    shell.Decompress(archive, destination);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(shell.ErrorMessage(), QStringLiteral("There is not enough free space to unpack the update: it needs 100000 "
                                                   "bytes and 67108864 bytes are kept free, but only 67208863 bytes are free"));
    // Neither new nor new/unpacked exists yet, so the question moves up to the temporary folder.
    // The exact list also shows that the probe is asked just once.
    EXPECT_EQ(asked, QStringList{temp.path()}) << "the nearest folder that exists is asked";
    // Not even the destination's parent may be created before the space check has passed.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("new"))));

    // Room for it, or a disk that cannot tell: the unpack goes ahead.
    for (const std::int64_t answer : {ZipShell::kFreeSpaceReserve + 100000, std::int64_t(-1)}) {
        // The first answer is the exact boundary, where need plus reserve equals the free space
        // and is enough. The second, -1, stands for an unknown amount and must not block the
        // update.
        free = answer;
        errors.clear();
        // The second round would otherwise meet the folder of the first, and an existing
        // destination is refused.
        Vane::DeleteRecursive(path(QStringLiteral("new")));
        shell.Decompress(archive, destination);
        EXPECT_EQ(errors.count(), 0) << answer << ": " << shell.ErrorMessage().toStdString();
        EXPECT_EQ(TestSupport::readFile(destination + QStringLiteral("/Kestrovane/Kestrovane")).size(), 100000);
    }
}

TEST_F(ZipShellTest, UnpacksIntoANewFolderAndAnnouncesIt)
{
    const QString archive = path(QStringLiteral("update.zip"));
    // Two entries test the handling of paths: Libs/ is never listed and must be created for its
    // file, and "./Kestrovane/./notes.txt" must land as Kestrovane/notes.txt.
    writeZip(archive, {
                          {QStringLiteral("Kestrovane/"), {}, Kind::Folder, 0755},
                          {QStringLiteral("Kestrovane/Kestrovane"), "#!/bin/sh\n", Kind::File, 0755},
                          {QStringLiteral("Kestrovane/Libs/libkv.so"), "lib", Kind::File, 0644},
                          {QStringLiteral("./Kestrovane/./notes.txt"), "n"},
                      });

    ZipShell shell;
    shell.setExecuteMode(ZipShell::ExecuteMode::Asynchronous);
    QSignalSpy completed(&shell, &ZipShell::DecompressCompleted);
    QSignalSpy errors(&shell, &ZipShell::Error);
    // Without a destination the shell picks the folder itself, and the caller learns which one
    // from the second argument of the completion event.
    shell.Decompress(archive);

    // Both are ASSERTs because the lines below index into the recorded signal, which would not be
    // there after a failure.
    ASSERT_EQ(errors.count(), 0) << shell.ErrorMessage().toStdString();
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0).toString(), archive);
    const QString folder = completed.at(0).at(1).toString();
    // A new folder beside the archive, never the archive's own folder.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(archive).absolutePath());
    EXPECT_NE(QFileInfo(folder).absoluteFilePath(), QFileInfo(archive).absolutePath());
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(treeOf(folder), (QStringList{QStringLiteral("Kestrovane/"), QStringLiteral("Kestrovane/Kestrovane"),
                                           QStringLiteral("Kestrovane/Libs/"), QStringLiteral("Kestrovane/Libs/libkv.so"),
                                           QStringLiteral("Kestrovane/notes.txt")}));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Kestrovane/Kestrovane")).isExecutable());
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/Kestrovane/Libs/libkv.so")).isExecutable());
    EXPECT_EQ(TestSupport::readFile(folder + QStringLiteral("/Kestrovane/Libs/libkv.so")), "lib");
    EXPECT_EQ(shell.CurrentOperation(), ZipShell::Operation::None);
    // The shell must be able to tell a folder it unpacked from any other; the temporary folder
    // that surrounds it does not qualify.
    EXPECT_TRUE(ZipShell::IsUnpackedFolder(folder));
    EXPECT_FALSE(ZipShell::IsUnpackedFolder(temp.path()));
    // Everything in this archive lies below one top-level name, and that name is the answer.
    EXPECT_EQ(shell.ContentsOf(archive), QStringLiteral("Kestrovane"));
}

// The archive's modes are a packer's wish: group and others never get write
// permission from it, and the user's umask takes what it takes from any new
// file. The replacement scripts copy these modes into the program's folder.
TEST_F(ZipShellTest, ModesFromTheArchiveGiveNoOneElseWriteAndHonourTheUmask)
{
    const QString archive = path(QStringLiteral("update.zip"));
    // Each mode asks for more than it may get: folder and files alike request write permission for
    // group, and all but lib.so for others too.
    writeZip(archive, {
                          {QStringLiteral("Kestrovane/"), {}, Kind::Folder, 0777},
                          {QStringLiteral("Kestrovane/run"), "#!/bin/sh\n", Kind::File, 0777},
                          {QStringLiteral("Kestrovane/data.txt"), "d", Kind::File, 0666},
                          {QStringLiteral("Kestrovane/Libs/lib.so"), "l", Kind::File, 0775},
                      });
    // Expected is the archive's mode without group and other write, less the umask. For data.txt
    // under 0077, 0666 becomes 0644 and then 0600; for run under 0027, 0777 becomes 0755 and then
    // 0750. The rows 0000 and 0002 matter most: there the umask does not take the group's write
    // bit, so the shell itself has to.
    const struct {
        mode_t umask;
        mode_t folder; // Kestrovane/ and Libs/, which the archive does not list
        mode_t run;
        mode_t data;
    } cases[] = {
        {0022, 0755, 0755, 0644},
        {0000, 0755, 0755, 0644},
        {0002, 0755, 0755, 0644},
        {0077, 0700, 0700, 0600},
        {0027, 0750, 0750, 0640},
    };
    const auto modeOf = [](const QString& file) {
        struct stat st {};
        EXPECT_EQ(lstat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        // The mask keeps the set-id and sticky bits besides the permissions, so one that slipped
        // through would fail the comparison.
        return st.st_mode & 07777;
    };
    int n = 0;
    for (const auto& c : cases) {
        // The trace prints the mask in decimal: 0022 shows as 18 and 0077 as 63.
        SCOPED_TRACE(c.umask);
        // A number for each row, since a destination that exists already is refused.
        const QString folder = path(QStringLiteral("unpacked-%1").arg(n++));
        ZipShell shell;
        // The umask belongs to the whole process, so it is put back right after the call, before
        // an ASSERT can leave the test with it still changed.
        const mode_t previous = ::umask(c.umask);
        shell.Decompress(archive, folder);
        ::umask(previous);
        ASSERT_TRUE(shell.ErrorMessage().isEmpty()) << shell.ErrorMessage().toStdString();
        EXPECT_EQ(modeOf(folder + QStringLiteral("/Kestrovane")), c.folder);
        EXPECT_EQ(modeOf(folder + QStringLiteral("/Kestrovane/Libs")), c.folder);
        EXPECT_EQ(modeOf(folder + QStringLiteral("/Kestrovane/run")), c.run);
        // lib.so asks for 0775 and not 0777, yet ends up like run: the two differ only in the
        // write bit for others, which is dropped anyway.
        EXPECT_EQ(modeOf(folder + QStringLiteral("/Kestrovane/Libs/lib.so")), c.run);
        EXPECT_EQ(modeOf(folder + QStringLiteral("/Kestrovane/data.txt")), c.data);
    }
}

TEST_F(ZipShellTest, SynchronousUnpackRaisesNoEvent)
{
    const QString archive = path(QStringLiteral("update.zip"));
    writeZip(archive, {{QStringLiteral("a.txt"), "a"}});
    ZipShell shell;
    QSignalSpy completed(&shell, &ZipShell::DecompressCompleted);
    QSignalSpy errors(&shell, &ZipShell::Error);
    // The parent folder made does not exist either, so the shell has to create both levels.
    const QString destination = path(QStringLiteral("made/here"));
    shell.Decompress(archive, destination);
    // The mode was never set, which makes this a check of the default as well: the caller learns
    // of success from the return alone.
    EXPECT_EQ(completed.count(), 0);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(TestSupport::readFile(destination + QStringLiteral("/a.txt")), "a");
    EXPECT_EQ(shell.CurrentOperation(), ZipShell::Operation::None);
}

TEST_F(ZipShellTest, AnExistingDestinationIsNeverTakenOver)
{
    const QString archive = path(QStringLiteral("update.zip"));
    // Uses the name of a file the user already has, with other contents, so overwriting would be
    // noticed.
    writeZip(archive, {{QStringLiteral("keep.txt"), "from the archive"}});
    const QString destination = path(QStringLiteral("Documents"));
    QDir().mkpath(destination);
    TestSupport::writeFile(destination + QStringLiteral("/keep.txt"), "mine");

    ZipShell shell;
    QSignalSpy errors(&shell, &ZipShell::Error);
    shell.Decompress(archive, destination);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(TestSupport::readFile(destination + QStringLiteral("/keep.txt")), "mine");
    // A refusal must not leave the user's folder looking like one the shell unpacked, either.
    EXPECT_FALSE(ZipShell::IsUnpackedFolder(destination));
}

TEST_F(ZipShellTest, ADamagedEntryLeavesNoHalfUnpackedFolder)
{
    const QString archive = path(QStringLiteral("update.zip"));
    const QByteArray marker("DAMAGE-ME-PLEASE");
    // The last argument has the entries stored without compression, so the marker can be found
    // byte for byte in the archive. The intact first entry gives the shell something to write
    // before it reaches the damage.
    writeZip(archive, {{QStringLiteral("first.txt"), "ok"}, {QStringLiteral("second.txt"), marker}}, true);
    QByteArray bytes = TestSupport::readFile(archive);
    const qsizetype at = bytes.indexOf(marker);
    ASSERT_GE(at, 0);
    // Replacing one byte by another keeps all lengths and offsets valid, so only the checksum can
    // give the damage away.
    bytes[at] = 'X'; // the stored data no longer matches its checksum
    TestSupport::writeFile(archive, bytes);

    ZipShell shell;
    QSignalSpy errors(&shell, &ZipShell::Error);
    const QString destination = path(QStringLiteral("unpacked"));
    shell.Decompress(archive, destination);
    EXPECT_EQ(errors.count(), 1);
    // The whole destination must go, including first.txt, which was fine by itself.
    EXPECT_FALSE(QFileInfo::exists(destination));
}

TEST_F(ZipShellTest, FailuresEndInTheErrorEventNotInTheCaller)
{
    ZipShell shell;
    shell.setExecuteMode(ZipShell::ExecuteMode::Asynchronous);
    QSignalSpy errors(&shell, &ZipShell::Error);
    // A missing archive is a failure of the run, so it goes to the event; the destination must not
    // appear.
    EXPECT_NO_THROW(shell.Decompress(path(QStringLiteral("missing.zip")), path(QStringLiteral("out"))));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out"))));
    // A missing argument is the caller's own mistake and is thrown straight back, even in
    // Asynchronous mode.
    EXPECT_THROW(shell.Decompress(QString(), QString()), NilObjectException);

    // A handler that throws turns the completion into an error.
    const QString archive = path(QStringLiteral("update.zip"));
    writeZip(archive, {{QStringLiteral("a.txt"), "a"}});
    // The handler runs inside the emit, on the same thread, so its exception travels back into
    // Decompress, which has to catch it and report its text. It is connected only now, since it
    // would spoil any earlier completion.
    QObject::connect(&shell, &ZipShell::DecompressCompleted, &shell,
                     [](const QString&, const QString&) { throw IOException(QStringLiteral("handler failed")); });
    errors.clear();
    EXPECT_NO_THROW(shell.Decompress(archive, path(QStringLiteral("second"))));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(shell.ErrorMessage(), QStringLiteral("handler failed"));
}

TEST_F(ZipShellTest, CompressChoosesTheArchiveAndRoundTrips)
{
    const QString report = path(QStringLiteral("Report"));
    QDir().mkpath(report + QStringLiteral("/sub"));
    TestSupport::writeFile(report + QStringLiteral("/a.txt"), "a");
    TestSupport::writeFile(report + QStringLiteral("/sub/run"), "#!/bin/sh\n");
    // Only sub/run becomes executable, which gives the round trip a permission to preserve.
    QFile::setPermissions(report + QStringLiteral("/sub/run"), QFile::permissions(report + QStringLiteral("/sub/run"))
                                                                 | QFileDevice::ExeOwner);
    // Has to exist beforehand: it is the folder case below, while named.zip names a file that is
    // not there yet.
    QDir().mkpath(path(QStringLiteral("out")));

    ZipShell shell;
    shell.setExecuteMode(ZipShell::ExecuteMode::Asynchronous);
    QSignalSpy completed(&shell, &ZipShell::CompressCompleted);
    // With no target the archive lands beside the folder and takes its name; an existing folder as
    // target receives Report.zip inside; any other path is used as the archive's own name. All
    // three lie outside Report, so no archive ends up packed into the next one.
    shell.Compress(report);
    shell.Compress(report, path(QStringLiteral("out")));
    shell.Compress(report, path(QStringLiteral("named.zip")));
    ASSERT_EQ(completed.count(), 3);
    EXPECT_EQ(completed.at(0).at(0).toString(), path(QStringLiteral("Report.zip")));
    EXPECT_EQ(completed.at(1).at(0).toString(), path(QStringLiteral("out/Report.zip")));
    EXPECT_EQ(completed.at(2).at(0).toString(), path(QStringLiteral("named.zip")));
    EXPECT_THROW(shell.Compress(QString()), NilObjectException);

    shell.setExecuteMode(ZipShell::ExecuteMode::Synchronous);
    const QString unpacked = path(QStringLiteral("unpacked"));
    // Unpacks the explicitly named archive, which shows that the entries start with the folder's
    // name, Report, and not with that of the archive.
    shell.Decompress(path(QStringLiteral("named.zip")), unpacked);
    EXPECT_EQ(treeOf(unpacked), (QStringList{QStringLiteral("Report/"), QStringLiteral("Report/a.txt"),
                                             QStringLiteral("Report/sub/"), QStringLiteral("Report/sub/run")}));
    EXPECT_TRUE(QFileInfo(unpacked + QStringLiteral("/Report/sub/run")).isExecutable());
}

} // namespace
