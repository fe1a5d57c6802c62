/*
 * Gives tests of the replacement script an unprivileged identity, small throwaway disks and a way
 * to read what the script left behind. A process started by root gets a mount namespace of its own
 * before main; SetUp then hands the temporary root to nobody and switches to that user, keeping
 * root as the saved id. RootForAMoment takes root back through that saved id for mounts, listings
 * and log reading. The relaunched stub writes its arguments to the record, for which
 * waitForRelaunch polls. TearDown goes the other way round: process, mounts, identity, then folder
 * modes.
 */
#include "tests/update/install/ScriptRunSupport.h"

#include "tests/support/Fixtures.h"
#include "update/install/UpdateInitiater.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace TestSupport {

namespace {

uid_t nobodyUser()
{
    // A system without such an entry gets 65534, the customary id of nobody on Linux.
    const passwd* entry = getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

gid_t nobodyGroup()
{
    const passwd* entry = getpwnam("nobody");
    return entry ? entry->pw_gid : 65534;
}

// unshare refuses a process whose threads share its file-system context, so
// this runs while the process has its one thread, before main. Private
// propagation keeps the mounts made here from reaching the parent namespace.
bool makeMountsPrivate()
{
    // Any other user stops at the first test, so unshare is not even tried.
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0)
        return false;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Settled once, so the answer stays true while the test acts as nobody and geteuid is no longer 0.
const bool gPrivateMounts = makeMountsPrivate();

bool leftOut(const QString& relative, const QStringList& leaveOut)
{
    // The slash keeps siblings apart: leaving out "lib" drops "lib" and "lib/a" but not "libs/a".
    for (const QString& prefix : leaveOut)
        if (relative == prefix || relative.startsWith(prefix + QLatin1Char('/')))
            return true;
    return false;
}

} // namespace

bool runsAsRoot()
{
    // All three ids count, because under ActAsNobody only the saved one is still 0.
    uid_t real = 0, effective = 0, saved = 0;
    getresuid(&real, &effective, &saved);
    return real == 0 || effective == 0 || saved == 0;
}

ActAsNobody::ActAsNobody()
{
    if (geteuid() != 0)
        return;
    // setgroups drops root's supplementary groups, which would otherwise keep granting group
    // access to nobody.
    const gid_t group = nobodyGroup();
    // The group first: once the user is nobody, changing it needs root again.
    mActive = setgroups(1, &group) == 0 && setresgid(group, group, 0) == 0
        && setresuid(nobodyUser(), nobodyUser(), 0) == 0;
    EXPECT_TRUE(mActive) << "root could not act as nobody";
}

ActAsNobody::~ActAsNobody()
{
    if (!mActive)
        return;
    const gid_t root = 0;
    // The user comes first here: changing the groups needs the root rights that the first call
    // brings back.
    const bool back = setresuid(0, 0, 0) == 0 && setresgid(0, 0, 0) == 0 && setgroups(1, &root) == 0;
    EXPECT_TRUE(back) << "could not become root again";
}

void ActAsNobody::handOver(const QString& path)
{
    // Does nothing once the effective id has changed, so it has to run before an ActAsNobody
    // begins.
    if (geteuid() == 0) {
        EXPECT_EQ(chown(QFile::encodeName(path).constData(), nobodyUser(), nobodyGroup()), 0);
    }
}

RootForAMoment::RootForAMoment()
    : mEffective(geteuid())
{
    uid_t real = 0, effective = 0, saved = 0;
    getresuid(&real, &effective, &saved);
    // Acts only on a root in disguise; -1 leaves the real and saved ids as they are.
    if (effective != 0 && saved == 0) {
        EXPECT_EQ(setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)), 0);
    }
}

RootForAMoment::~RootForAMoment()
{
    // A guard nested in another one saw 0 on entry, so it leaves root in place for the outer one
    // to give up.
    if (mEffective != 0 && geteuid() == 0) {
        EXPECT_EQ(setresuid(static_cast<uid_t>(-1), mEffective, static_cast<uid_t>(-1)), 0);
    }
}

bool hasPrivateMounts()
{
    return gPrivateMounts;
}

bool mountTmpfs(const QString& folder, qint64 bytes, QString& why)
{
    if (!gPrivateMounts) {
        why = QStringLiteral("mounting needs root and a mount namespace of the test's own");
        return false;
    }
    const RootForAMoment root;
    // Without uid and gid the mounted folder would belong to root, and mode 0755 would keep nobody
    // from writing there.
    const QByteArray options = QStringLiteral("size=%1,mode=0755,uid=%2,gid=%3")
                                   .arg(bytes)
                                   .arg(nobodyUser())
                                   .arg(nobodyGroup())
                                   .toLatin1();
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        // Read before the guard's destructor makes system calls that could change errno.
        why = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

void unmount(const QString& folder)
{
    const RootForAMoment root;
    // MNT_DETACH takes the mount out of the tree even if a process still has files open on it.
    EXPECT_EQ(umount2(QFile::encodeName(folder).constData(), MNT_DETACH), 0) << folder.toStdString();
}

QStringList snapshotOf(const QString& root, const QStringList& leaveOut)
{
    const RootForAMoment asRoot;
    return contentsOf(root, [&](const QString& relative) { return leftOut(relative, leaveOut); });
}

void makeWritable(const QString& root)
{
    const RootForAMoment asRoot;
    // The root comes before the walk, since its owner cannot list it without read and search
    // permission.
    QFile::setPermissions(root, QFile::permissions(root) | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadOwner);
    // Links are skipped because setPermissions would follow them and change a folder outside the
    // tree.
    QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadOwner);
    }
}

void ScriptRun::SetUp()
{
    ASSERT_TRUE(temp.isValid());
    root = temp.path();
    record = root + QStringLiteral("/relaunch.txt");
    // Handing over needs the effective root that the next line gives up.
    ActAsNobody::handOver(root);
    nobody.emplace();
}

void ScriptRun::TearDown()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
    // Newest first, so that a disk mounted inside another one goes before it.
    for (auto it = mounts.crbegin(); it != mounts.crend(); ++it)
        unmount(*it);
    nobody.reset();
    makeWritable(root);
}

void ScriptRun::writeStub(const QString& path, const QByteArray& tag)
{
    // Each argument becomes a line: tag "old" with --vane-fail records "old" and "--vane-fail".
    // The shell sees the tag unquoted and the path in single quotes, so the tag must be one plain
    // word and the path free of single quotes.
    writeFile(path, "#!/bin/sh\nprintf '%s\\n' " + tag + " \"$@\" > '" + record.toUtf8() + "'\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

void ScriptRun::startProgram()
{
    program.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(program.waitForStarted());
    programId = program.processId();
}

void ScriptRun::endProgram()
{
    program.kill();
    // Waiting also reaps the process; a zombie would keep its process id in use.
    program.waitForFinished();
}

QStringList ScriptRun::waitForRelaunch(bool tempFolderGoes)
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QByteArray text = QFileInfo::exists(record) ? readFile(record) : QByteArray();
        const bool scriptDone = tempFolderGoes ? !QFileInfo::exists(tempFolder)
                                               : logText().contains(QLatin1String("Removing temp folder"));
        // The shell creates the record before printf fills it, so an empty file does not count
        // yet.
        if (text.endsWith('\n') && scriptDone) {
            if (!tempFolderGoes)
                QTest::qWait(300); // the removal that fails, the script's last step
            return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        QTest::qWait(50);
    }
    ADD_FAILURE() << "no relaunch; log:\n" << logText().toStdString();
    return {};
}

void ScriptRun::waitForLog(const QString& text)
{
    const QDeadlineTimer deadline(20000);
    while (!logText().contains(text) && !deadline.hasExpired())
        QTest::qWait(50);
    EXPECT_TRUE(logText().contains(text)) << text.toStdString();
}

QString ScriptRun::logText() const
{
    const RootForAMoment asRoot;
    return QFileInfo::exists(logFile) ? QString::fromUtf8(readFile(logFile)) : QString();
}

bool ScriptRun::mountSmallDisk(const QString& folder, qint64 bytes)
{
    QDir().mkpath(folder);
    if (!mountTmpfs(folder, bytes, mountFailure))
        return false;
    // Noted only after a successful mount, so TearDown unmounts nothing else.
    mounts << folder;
    return true;
}

QByteArray ScriptRun::noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    // The fixed seed gives the same bytes in each run. Only whole 32-bit words are filled: of 10
    // bytes the last two stay zero.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

void ScriptRun::writeReadOnlyLog(const QByteArray& text)
{
    writeFile(logFile, text);
    QFile::setPermissions(logFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

QStringList ScriptRun::newOneStarted()
{
    // In the order of the stub's lines: its tag, then the arguments.
    return {QStringLiteral("new"), QStringLiteral("--vane-success"), Vane::UpdateInitiater::GetAppVersionForScript()};
}

QStringList ScriptRun::oldOneStarted()
{
    return {QStringLiteral("old"), QStringLiteral("--vane-fail")};
}

} // namespace TestSupport
