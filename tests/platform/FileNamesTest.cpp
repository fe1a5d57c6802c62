/*
 * Checks who may remove an entry from a folder with the sticky bit, by building real files of
 * several owners and asking as two different users. The test runs twice: first as root, which
 * creates the files, checks its own answers and starts a child as nobody; then in that child,
 * which finds the folder's path in the environment and checks the same rows. Without root it is
 * skipped.
 */
#include "platform/FileNames.h"

#include "tests/support/ChildTest.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kAsNobody[] = "KV_TEST_AS_NOBODY";
// Carries the path of the prepared folder to the child; its presence is also what tells the
// child's run from the first.
constexpr char kFolder[] = "KV_TEST_SHARED_FOLDERS";

} // namespace

// In a shared folder only an entry's owner, the folder's owner and root may
// remove or replace it; outside one the rule says nothing.
TEST(SharedFolder, OnlyTheOwnerTheFoldersOwnerAndRootMayRemoveAnEntry)
{
    // Each path names the folder and then the entry's owner. The flag is the answer for nobody:
    // "nobodys-shared/roots" is false since nobody owns the folder, "open/roots" is false since
    // that folder has no sticky bit.
    const struct {
        const char* entry;
        bool refusedToNobody;
    } rows[] = {
        {"shared/roots", true},
        {"shared/nobodys", false},
        {"open/roots", false},
        {"nobodys-shared/roots", false},
        {"thirds-shared/thirds", true},
    };
    // The child stops after its checks, as it has no right to create files for other owners.
    const QString given = qEnvironmentVariable(kFolder);
    if (!given.isEmpty()) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.entry);
            EXPECT_EQ(Platform::isOtherUsersInSharedFolder(given + '/' + row.entry), row.refusedToNobody);
        }
        return;
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "needs files of two users: run as root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    QTemporaryDir temp;
    const QString d = temp.path();
    // A user who is neither root nor nobody.
    const uid_t third = nobody->pw_uid - 1;
    // The mode is set by an explicit chmod, so the umask in force at creation has no say in it.
    const auto make = [&](const QString& path, bool folder, uid_t owner, mode_t mode) {
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(d + '/' + path));
        } else {
            TestSupport::writeFile(d + '/' + path, "x");
        }
        const QByteArray name = QFile::encodeName(d + '/' + path);
        ASSERT_EQ(chown(name.constData(), owner, owner), 0);
        ASSERT_EQ(chmod(name.constData(), mode), 0);
    };
    // The empty path is the temporary folder itself. QTemporaryDir makes it private to its owner,
    // and nobody must be able to pass through it to reach the rows.
    make({}, true, 0, 0755);
    // 01000 is the sticky bit; the remaining 0777 lets everyone write, so only the sticky rule can
    // refuse a removal.
    make("shared", true, 0, 01777);
    make("open", true, 0, 0777);
    make("nobodys-shared", true, nobody->pw_uid, 01777);
    make("thirds-shared", true, third, 01777);
    make("shared/roots", false, 0, 0666);
    make("shared/nobodys", false, nobody->pw_uid, 0666);
    make("open/roots", false, 0, 0666);
    make("nobodys-shared/roots", false, 0, 0666);
    make("thirds-shared/thirds", false, third, 0666);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_FALSE(Platform::isOtherUsersInSharedFolder(d + '/' + row.entry)) << "root may remove anything";
    }
    // Set before the child starts, so that it inherits the path, and removed afterwards so that a
    // later run in this process starts as the first pass again.
    qputenv(kFolder, d.toUtf8());
    EXPECT_TRUE(TestSupport::ranAsNobody(kAsNobody));
    qunsetenv(kFolder);
}
