#include "update/engine/VaneFiles.h"

#include "platform/Exceptions.h"
#include "tests/support/Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(VaneFiles, HashOfFile)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    TestSupport::writeFile(empty, QByteArray());
    EXPECT_EQ(Vane::HashOfFile(empty), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));

    // Across the chunk boundary.
    QByteArray big(2500001, 'k');
    big[1000000] = 'x';
    const QString bigPath = dir.filePath(QStringLiteral("big"));
    TestSupport::writeFile(bigPath, big);
    EXPECT_EQ(Vane::HashOfFile(bigPath),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()).toUpper());

    EXPECT_EQ(Vane::HashOfFile(QString()), QString());
    EXPECT_EQ(Vane::HashOfFile(dir.filePath(QStringLiteral("missing"))), QString());
}

TEST(VaneFiles, TemporaryFolderIsNewAndEmpty)
{
    const QString first = Vane::GetTemporaryFolder();
    const QString second = Vane::GetTemporaryFolder();
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_TRUE(QDir(first).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    Vane::DeleteRecursive(first);
    Vane::DeleteRecursive(second);
    EXPECT_FALSE(QFileInfo::exists(first));
}

TEST(VaneFiles, DeleteRecursiveRemovesTheTreeButNeverFollowsLinks)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    TestSupport::writeFile(outside + QStringLiteral("/keep.txt"), "keep");

    const QString tree = dir.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree + QStringLiteral("/a/b"));
    TestSupport::writeFile(tree + QStringLiteral("/a/b/deep.txt"), "x");
    TestSupport::writeFile(tree + QStringLiteral("/.hidden"), "x");
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/link")));

    Vane::DeleteRecursive(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));

    const QString single = dir.filePath(QStringLiteral("single"));
    TestSupport::writeFile(single, "x");
    Vane::DeleteRecursive(single);
    EXPECT_FALSE(QFileInfo::exists(single));

    EXPECT_NO_THROW(Vane::DeleteRecursive(QString()));
    EXPECT_NO_THROW(Vane::DeleteRecursive(dir.filePath(QStringLiteral("missing"))));
}

TEST(VaneFiles, DeleteDSStoreRemovesOnlyThoseFiles)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("a/b")));
    for (const char* name : {".DS_Store", "a/.ds_store", "a/b/.DS_STORE"})
        TestSupport::writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    TestSupport::writeFile(dir.filePath(QStringLiteral("a/b/keep.txt")), "x");

    Vane::DeleteDSStoreRecursive(dir.filePath(QStringLiteral("a/b/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a/b/.DS_STORE"))));

    Vane::DeleteDSStoreRecursive(dir.path());
    for (const char* name : {".DS_Store", "a/.ds_store", "a/b/.DS_STORE"})
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a/b/keep.txt"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a/b"))).isDir());
    EXPECT_TRUE(Vane::XcopySupported());
}

} // namespace
