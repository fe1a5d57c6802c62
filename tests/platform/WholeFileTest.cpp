#include "platform/WholeFile.h"

#include "tests/support/Fixtures.h"
#include "tests/support/PrivateMounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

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

} // namespace
