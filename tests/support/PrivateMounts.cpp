/*
 * Reruns a test in a child process with a mount namespace of its own, and mounts a small tmpfs
 * there that can be filled or turned read-only. The parent goes through runInPrivateMounts() and
 * reports the child's result; in the child the environment marker is set, so the test body goes on
 * and may build a Tmpfs. The constructor mounts, the other methods work on that mount by its path,
 * and the destructor detaches it.
 */
#include "tests/support/PrivateMounts.h"

#include "tests/support/ChildTest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {
namespace {

constexpr char kMarker[] = "KV_TEST_IN_PRIVATE_MOUNTS";
constexpr char kFiller[] = "filler";

QByteArray options(qint64 bytes)
{
    return "size=" + QByteArray::number(bytes) + ",mode=0755";
}

} // namespace

bool inPrivateMounts()
{
    return qEnvironmentVariable(kMarker) == QLatin1String("1");
}

void runInPrivateMounts()
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    // Private propagation keeps the child's mounts from reaching the parent's namespace.
    const ChildRun run = rerunThisTest(QStringLiteral("unshare"),
                                       {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                        QStringLiteral("private"), QStringLiteral("--")},
                                       kMarker, 120000);
    if (run.output.contains(QLatin1String("unshare failed")))
        GTEST_SKIP() << "no mount namespace can be made here: " << run.output.toStdString();
    expectChildPassed(run);
}

Tmpfs::Tmpfs(const QString& folder, qint64 bytes)
    : mPath(QDir(folder).absolutePath())
    , mBytes(bytes)
{
    if (!inPrivateMounts()) {
        ADD_FAILURE() << "a tmpfs is mounted only in the child of runInPrivateMounts";
        return;
    }
    QDir().mkpath(mPath);
    mMounted = ::mount("tmpfs", QFile::encodeName(mPath).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options(bytes).constData())
        == 0;
    EXPECT_TRUE(mMounted) << "mount of a tmpfs on " << mPath.toStdString() << " failed";
}

Tmpfs::~Tmpfs()
{
    // A detached mount leaves the tree at once, even while files in it are open.
    if (mMounted)
        ::umount2(QFile::encodeName(mPath).constData(), MNT_DETACH);
}

bool Tmpfs::fill()
{
    QFile file(QDir(mPath).filePath(QString::fromLatin1(kFiller)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // tmpfs hands out whole pages: page-sized writes leave none free.
    const QByteArray page(4096, '\0');
    // Goes one page past the size: 1048576 bytes hold 256 pages, so the 257th write must fall
    // short.
    for (qint64 written = 0; written <= mBytes; written += page.size()) {
        if (file.write(page) != page.size())
            return true;
    }
    return false;
}

void Tmpfs::freeFilled()
{
    QFile::remove(QDir(mPath).filePath(QString::fromLatin1(kFiller)));
}

bool Tmpfs::remountReadOnly()
{
    // A remount replaces the flags, so MS_NOSUID and MS_NODEV are given again.
    return ::mount("tmpfs", QFile::encodeName(mPath).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                   options(mBytes).constData())
        == 0;
}

} // namespace TestSupport
