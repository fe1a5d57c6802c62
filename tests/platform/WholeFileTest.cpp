#include "platform/WholeFile.h"

#include "tests/support/Fixtures.h"
#include "tests/support/PrivateMounts.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
