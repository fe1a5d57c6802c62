#include "platform/WholeFile.h"

#include "platform/FileNames.h"

#include "tests/support/Fixtures.h"
#include "tests/support/PrivateMounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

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
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(dir.filePath("socket"));
    ASSERT_LT(socketPath.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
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
    ::close(listener);

    for (const char* name : {"to-plain", "to-fifo", "to-device"}) {
        SCOPED_TRACE(name);
        const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(Platform::fileKindOf(fd), Platform::fileKindOf(dir.filePath(name)));
        ::close(fd);
    }
}

} // namespace
