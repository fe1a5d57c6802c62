#include "platform/WholeFile.h"

#include "platform/FileNames.h"

#include "tests/support/Fixtures.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/SocketFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Ends the whole test program, as a failure, should a read wait for ever.
class HangGuard {
public:
    HangGuard() { ::alarm(60); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

TEST(WholeFile, ReplacesTheContentWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("file.txt");
    TestSupport::writeFile(path, "old and rather longer");
    ASSERT_TRUE(Platform::writeWholeFile(path, "new"));
    EXPECT_EQ(TestSupport::readFile(path), "new");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file.txt"});

    QString error;
    EXPECT_FALSE(Platform::writeWholeFile(dir.filePath("no/such/folder/file.txt"), "new", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A link is written where the system writes it (QSaveFile alone reads ".."
// in the link's text against the path as typed), and links that go round are
// refused and stay links.
TEST(WholeFile, ALinkIsWrittenWhereTheSystemWritesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("real/sub")));
    ASSERT_TRUE(QFile::link("real/sub", dir.filePath("alias")));
    ASSERT_TRUE(QFile::link("../settings.txt", dir.filePath("real/sub/settings.txt")));
    TestSupport::writeFile(dir.filePath("settings.txt"), "someone else's");
    ASSERT_TRUE(Platform::writeWholeFile(dir.filePath("alias/settings.txt"), "new"));
    EXPECT_EQ(TestSupport::readFile(dir.filePath("real/settings.txt")), "new");
    EXPECT_EQ(TestSupport::readFile(dir.filePath("settings.txt")), "someone else's");
    EXPECT_EQ(TestSupport::linkText(dir.filePath("real/sub/settings.txt")), "../settings.txt");

    ASSERT_TRUE(QFile::link("b.txt", dir.filePath("a.txt")));
    ASSERT_TRUE(QFile::link("a.txt", dir.filePath("b.txt")));
    QString error;
    EXPECT_FALSE(Platform::writeWholeFile(dir.filePath("a.txt"), "new", &error));
    EXPECT_EQ(error, qt_error_string(ELOOP));
    EXPECT_EQ(TestSupport::linkText(dir.filePath("a.txt")), "b.txt");
}

// A full disk takes the first bytes into the buffer and fails only when they
// are written out: the old file stays, and no temporary file is left.
TEST(WholeFile, AFullDiskLeavesTheOldFileAsItWas)
{
    if (!TestSupport::inPrivateMounts())
        return TestSupport::runInPrivateMounts();
    QTemporaryDir dir;
    TestSupport::Tmpfs disk(dir.filePath("disk"), 512 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString path = disk.path() + "/file.txt";
    TestSupport::writeFile(path, "old");
    ASSERT_TRUE(disk.fill());

    QString error;
    EXPECT_FALSE(Platform::writeWholeFile(path, QByteArray(2000, 'n'), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TestSupport::readFile(path), "old");
    disk.freeFilled();
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file.txt"});
}

// The kind is what the system's open reaches, through links, and an open
// descriptor tells the same without a second look at the path.
TEST(FileKind, TellsWhatAPathLeadsTo)
{
    QTemporaryDir dir;
    TestSupport::writeFile(dir.filePath("plain"), "x");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    const TestSupport::SocketFile socket(dir.filePath("socket"));
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("to-device")));
    ASSERT_TRUE(QFile::link("fifo", dir.filePath("to-fifo")));
    ASSERT_TRUE(QFile::link("plain", dir.filePath("to-plain")));
    ASSERT_TRUE(QFile::link("nowhere", dir.filePath("dangling")));
    ASSERT_TRUE(QFile::link("loop", dir.filePath("loop")));

    using Platform::FileKind;
    const struct {
        const char* name;
        FileKind kind;
        const char* said;
    } rows[] = {
        {"plain", FileKind::Plain, ""},
        {"to-plain", FileKind::Plain, ""},
        {"missing", FileKind::Missing, ""},
        {"dangling", FileKind::Missing, ""},
        {".", FileKind::Folder, "a folder"},
        {"fifo", FileKind::Fifo, "a FIFO (a named pipe)"},
        {"to-fifo", FileKind::Fifo, "a FIFO (a named pipe)"},
        {"to-device", FileKind::Device, "a device"},
        {"socket", FileKind::Socket, "a socket"},
        {"loop", FileKind::Other, "not a plain file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FileKind kind = Platform::fileKindOf(dir.filePath(row.name));
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(Platform::describeFileKind(kind), QString::fromLatin1(row.said));
    }

    for (const char* name : {"to-plain", "to-fifo", "to-device"}) {
        SCOPED_TRACE(name);
        const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(Platform::fileKindOf(fd), Platform::fileKindOf(dir.filePath(name)));
        ::close(fd);
    }
}

// Only a plain file is read, and only when it is no larger than the most:
// the open never waits for a FIFO's writer, a device is never read from, a
// large file is measured, not read, and a read that fails is no empty file.
TEST(WholeFile, ReadsOnlyAPlainFileNoLargerThanTheMost)
{
    const HangGuard guard;
    QTemporaryDir dir;
    constexpr qint64 most = 100;
    TestSupport::writeFile(dir.filePath("plain"), "{\"a\": 1}");
    TestSupport::writeFile(dir.filePath("empty"), "");
    TestSupport::writeFile(dir.filePath("at-most"), QByteArray(most, 'x'));
    TestSupport::writeFile(dir.filePath("one-more"), QByteArray(most + 1, 'x'));
    QFile sparse(dir.filePath("sparse"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(1) << 30));
    sparse.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    const TestSupport::SocketFile socket(dir.filePath("socket"));
    ASSERT_TRUE(QFile::link("fifo", dir.filePath("to-fifo")));
    // Reading never ends there.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("to-zero")));
    // Plain by its kind, but every read of its first page fails.
    ASSERT_TRUE(QFile::link("/proc/self/mem", dir.filePath("to-mem")));
    ASSERT_TRUE(QFile::link("plain", dir.filePath("to-plain")));
    ASSERT_TRUE(QFile::link("nowhere", dir.filePath("dangling")));
    ASSERT_TRUE(QFile::link("loop", dir.filePath("loop")));

    using Outcome = Platform::WholeFileRead::Outcome;
    using Platform::FileKind;
    const struct {
        const char* name;
        Outcome outcome;
        QByteArray content;
        const char* reason; // the start of it
        FileKind kind = FileKind::Missing;
    } rows[] = {
        {"plain", Outcome::Read, "{\"a\": 1}", ""},
        {"to-plain", Outcome::Read, "{\"a\": 1}", ""},
        {"empty", Outcome::Read, "", ""},
        {"at-most", Outcome::Read, QByteArray(most, 'x'), ""},
        {"one-more", Outcome::TooLarge, {}, "it is larger than 0 KiB"},
        {"sparse", Outcome::TooLarge, {}, "it is larger than"},
        {"missing", Outcome::Missing, {}, ""},
        {"dangling", Outcome::Missing, {}, ""},
        {"loop", Outcome::Unreachable, {}, "Too many levels of symbolic links"},
        {".", Outcome::NotPlain, {}, "it is a folder", FileKind::Folder},
        {"fifo", Outcome::NotPlain, {}, "it is a FIFO (a named pipe)", FileKind::Fifo},
        {"to-fifo", Outcome::NotPlain, {}, "it is a FIFO (a named pipe)", FileKind::Fifo},
        {"socket", Outcome::NotPlain, {}, "it is a socket", FileKind::Socket},
        {"to-zero", Outcome::NotPlain, {}, "it is a device", FileKind::Device},
        {"to-mem", Outcome::Unreadable, {}, "Input/output error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Platform::WholeFileRead read = Platform::readWholeFile(dir.filePath(row.name), most);
        EXPECT_EQ(read.outcome, row.outcome);
        EXPECT_EQ(read.content, row.content);
        EXPECT_EQ(read.reason.left(qstrlen(row.reason)), QString::fromLatin1(row.reason));
        EXPECT_EQ(read.reason.isEmpty(), row.outcome == Outcome::Read || row.outcome == Outcome::Missing);
        EXPECT_EQ(read.kind, row.kind);
    }
}

// A write replaces a plain file or makes a new one, and nothing else: a
// FIFO, a folder, a socket or a device, in place or behind a link, stays as
// it was, and no temporary file is left beside it. As root the rename would
// put a plain file in the device's place.
TEST(WholeFile, ReplacesOnlyAPlainFileOrNothing)
{
    const HangGuard guard;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("targets/folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("targets/fifo")).constData(), 0600), 0);
    const TestSupport::SocketFile socket(dir.filePath("targets/socket"));
    // A device of /dev/null's numbers, made here so that no fault can replace the real one.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::mknod(QFile::encodeName(dir.filePath("targets/null")).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    TestSupport::writeFile(dir.filePath("targets/plain"), "old");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("at")));
    const struct {
        const char* name;
        const char* linkText; // nullptr: the write goes to the target itself
        const char* said;     // nullptr: written
    } rows[] = {
        {"targets/fifo", nullptr, "a FIFO (a named pipe)"},
        {"targets/socket", nullptr, "a socket"},
        {"targets/folder", nullptr, "a folder"},
        {"at/to-fifo", "../targets/fifo", "a FIFO (a named pipe)"},
        {"at/to-folder", "../targets/folder", "a folder"},
        {"at/to-socket", "../targets/socket", "a socket"},
        {"at/to-null", "../targets/null", "a device"},
        {"at/to-plain", "../targets/plain", nullptr},
        {"at/to-new", "../targets/new", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (QString(row.name) == "at/to-null" && !asRoot)
            continue; // only root makes a device
        const QString path = dir.filePath(row.name);
        if (row.linkText) {
            ASSERT_TRUE(QFile::link(row.linkText, path));
        }
        const QStringList before = TestSupport::contentsOf(dir.path());
        QString error;
        const bool written = Platform::writeWholeFile(path, "new", &error);
        if (row.said) {
            EXPECT_FALSE(written);
            // The file named is the one the link leads to.
            const QString reached = QFileInfo(path).canonicalFilePath();
            EXPECT_EQ(error, QDir::toNativeSeparators(reached) + " is " + row.said);
            EXPECT_EQ(TestSupport::contentsOf(dir.path()), before);
        } else {
            EXPECT_TRUE(written) << error.toStdString();
            EXPECT_EQ(TestSupport::readFile(path), "new");
            EXPECT_EQ(TestSupport::linkText(path), row.linkText);
        }
    }
}

} // namespace
