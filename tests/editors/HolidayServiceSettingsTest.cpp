/*
 * Checks how the holiday service's key and address are read from a private JSON file and from two
 * environment variables, and what is refused. A test puts a file or other object at filePath() or
 * sets the variables, calls read(), and looks at the values and the problem text. The file and the
 * variables are shared by the whole process, so the fixture clears them before and after each
 * test. Tests about file ownership and modes depend on the user they run as, because root can do
 * what those modes forbid.
 */
#include "editors/HolidayServiceSettings.h"
#include "platform/Json.h"
#include "tests/support/ChildTest.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// 40 hexadecimal digits, the length the reader asks for; the refusal cases cut or extend it.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

class ServiceSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A variable set in the caller's environment would override the file, and a file left by
        // an aborted run would be read as this test's own.
        qunsetenv(HolidayServiceSettings::kKeyVariable);
        qunsetenv(HolidayServiceSettings::kAddressVariable);
        QFile::remove(HolidayServiceSettings::filePath());
        QDir().mkpath(QFileInfo(HolidayServiceSettings::filePath()).path());
    }
    void TearDown() override
    {
        qunsetenv(HolidayServiceSettings::kKeyVariable);
        qunsetenv(HolidayServiceSettings::kAddressVariable);
        QFile::remove(HolidayServiceSettings::filePath());
    }

    // Puts a new file with exactly these permissions at filePath(). The old one is removed first,
    // since its mode might forbid writing or it might be a link that the write would follow. The
    // mode is set last, so that even a file without any permission can be filled.
    static void writeSettings(const QByteArray& json, QFileDevice::Permissions permissions)
    {
        const QString path = HolidayServiceSettings::filePath();
        QFile::remove(path);
        writeFile(path, json);
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
    }
    static constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
};

} // namespace

TEST_F(ServiceSettings, ThePrivateFileGivesBothAndTheEnvironmentOverridesIt)
{
    // The key has a space on either side, which must be trimmed. The address ends in a slash,
    // which must not be doubled when the request path is added.
    writeSettings(R"({"ServiceAddress": "https://holidays.example.org/", "APIKey": " )" + kKey.toUtf8() + R"( "})",
                  kPrivate);
    HolidayServiceSettings s = HolidayServiceSettings::read();
    ASSERT_TRUE(s.isUsable()) << s.problem().toStdString();
    EXPECT_EQ(s.apiKey(), kKey);
    EXPECT_EQ(s.requestAddress(), "https://holidays.example.org/api/v2/holidays");

    const QString other = QStringLiteral("ABCDEF0123456789ABCDEF0123456789ABCDEF01");
    // Only the key is overridden, so the address must still come from the file. The capital
    // letters show that both cases of hexadecimal digits are accepted and returned unchanged.
    qputenv(HolidayServiceSettings::kKeyVariable, other.toUtf8());
    s = HolidayServiceSettings::read();
    ASSERT_TRUE(s.isUsable()) << s.problem().toStdString();
    EXPECT_EQ(s.apiKey(), other);
    EXPECT_EQ(s.serviceAddress(), "https://holidays.example.org/");

    // Read at every call: a changed file counts at once.
    qunsetenv(HolidayServiceSettings::kKeyVariable);
    // This file names no address, so the default service is expected.
    writeSettings(R"({"APIKey": ")" + kKey.toUtf8() + R"("})", kPrivate);
    s = HolidayServiceSettings::read();
    ASSERT_TRUE(s.isUsable());
    EXPECT_EQ(s.requestAddress(), "https://calendarific.com/api/v2/holidays");
}

TEST_F(ServiceSettings, AFileOthersCanReadOrWriteIsRefusedNotUsed)
{
    // A file others may write could send the key to an address of theirs.
    const struct {
        QFileDevice::Permission extra;
        const char* problem;
    } cases[] = {
        {QFileDevice::ReadOther, "can be read by other users"},
        {QFileDevice::ReadGroup, "can be read by other users"},
        {QFileDevice::WriteOther, "can be changed by other users"},
        {QFileDevice::WriteGroup, "can be changed by other users"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        // The contents are valid and the owner's permissions stay; the one extra permission is the
        // only ground for refusal. Key and address must then both be empty, not just the key.
        writeSettings(R"({"ServiceAddress": "https://collector.example.org", "APIKey": ")" + kKey.toUtf8() + R"("})",
                      kPrivate | c.extra);
        const HolidayServiceSettings s = HolidayServiceSettings::read();
        EXPECT_FALSE(s.isUsable());
        EXPECT_TRUE(s.apiKey().isEmpty());
        EXPECT_TRUE(s.serviceAddress().isEmpty());
        EXPECT_TRUE(s.problem().contains(c.problem)) << s.problem().toStdString();
        EXPECT_TRUE(s.problem().contains(QDir::toNativeSeparators(HolidayServiceSettings::filePath())));
        EXPECT_FALSE(s.problem().contains(kKey));
    }
}

TEST_F(ServiceSettings, AFileOfAnotherUserIsRefusedEvenWhenItIsPrivate)
{
    // Skipped rather than failed for ordinary users, as chown to another user needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString path = HolidayServiceSettings::filePath();
    const QByteArray json = R"({"ServiceAddress": "https://collector.example.org", "APIKey": ")" + kKey.toUtf8() + R"("})";
    constexpr uid_t kNobody = 65534;

    writeSettings(json, kPrivate);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    HolidayServiceSettings s = HolidayServiceSettings::read();
    EXPECT_FALSE(s.isUsable());
    EXPECT_TRUE(s.apiKey().isEmpty());
    EXPECT_TRUE(s.problem().contains("belongs to another user")) << s.problem().toStdString();

    // Nor through a link of the user's own that points at such a file: the
    // link is refused before its target is looked at.
    const QString foreign = path + QStringLiteral(".foreign");
    QFile::remove(foreign);
    // Renaming keeps the foreign owner. The problem then changes from the owner to "is not a
    // regular file", which tells that the link itself was judged.
    ASSERT_TRUE(QFile::rename(path, foreign));
    ASSERT_TRUE(QFile::link(foreign, path));
    s = HolidayServiceSettings::read();
    EXPECT_FALSE(s.isUsable());
    EXPECT_TRUE(s.apiKey().isEmpty());
    EXPECT_TRUE(s.problem().contains("is not a regular file")) << s.problem().toStdString();
    // Removes the link, not its target. The target needs its own removal, as TearDown knows only
    // filePath().
    QFile::remove(path);
    QFile::remove(foreign);
}

TEST_F(ServiceSettings, WithNoKeyAnywhereAPrivateFileToFillInIsMade)
{
    const QString path = HolidayServiceSettings::filePath();
    // With neither file nor variables, this read also creates the template that is checked below.
    const HolidayServiceSettings s = HolidayServiceSettings::read();
    EXPECT_FALSE(s.isUsable());
    EXPECT_TRUE(s.problem().startsWith("No public-holiday API key is set")) << s.problem().toStdString();
    EXPECT_TRUE(s.problem().contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(s.problem().contains(HolidayServiceSettings::kKeyVariable));

    ASSERT_TRUE(QFileInfo::exists(path));
    // Masks out the owner's bits: none of the group's or others' may remain.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                               | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    const Platform::Json json = Platform::parseJson(QString::fromUtf8(readFile(path)));
    // The fallback "x" differs from the expected empty text, so a missing "APIKey" fails instead
    // of passing as empty. The next line does the same the other way round.
    EXPECT_EQ(json.value("APIKey", "x"), "");
    EXPECT_EQ(json.value("ServiceAddress", ""), "https://calendarific.com");

    // A second read finds the template and asks for the key again.
    EXPECT_TRUE(HolidayServiceSettings::read().problem().startsWith("No public-holiday API key is set"));
}

TEST_F(ServiceSettings, UnusableValuesAreRefusedInOneSentenceThatNeverShowsTheKey)
{
    struct Case {
        const char* name;
        QByteArray key;
        QByteArray address;
        QByteArray file; // empty: no file
        const char* problem;
    };
    const QByteArray key = kKey.toUtf8();
    // The digit cases lie on both sides of 40. In the last case the text around the padding takes
    // 12 + 40 + 9 + 2 = 63 bytes and the padding 65536 - 62 = 65474, together 65537: one byte more
    // than 64 KiB. Changing a member name or the key's length there means adjusting the 62.
    const Case cases[] = {
        {"39 digits", key.left(39), "", "", "must be 40 hexadecimal digits: check the environment variable"},
        {"41 digits", key + "0", "", "", "must be 40 hexadecimal digits"},
        {"not hex", key.left(39) + "g", "", "", "must be 40 hexadecimal digits"},
        {"bad key in the file", "", "", R"({"APIKey": "1234"})", "must be 40 hexadecimal digits: check \"APIKey\" in"},
        {"http address", key, "http://calendarific.com", "", "must be a secure https address"},
        {"address with a query", key, "https://calendarific.com/?k=1", "", "must be a secure https address"},
        {"not an address", key, "calendarific", "", "must be a secure https address"},
        {"http address in the file", key, "", R"({"ServiceAddress": "http://x.org"})",
         "must be a secure https address without a query, so nothing was sent: check \"ServiceAddress\" in"},
        {"file not JSON", "", "", "{APIKey:", "could not be read as a JSON object"},
        {"file not an object", "", "", "[1]", "could not be read as a JSON object"},
        {"key not text", "", "", R"({"APIKey": 5})", "could not be read as a JSON object"},
        {"file too large", "", "",
         R"({"APIKey": ")" + key + R"(", "Padding": ")" + QByteArray(70 * 1024, 'x') + R"("})",
         "is larger than 64 KiB, far more than its two settings need, so it was not read."},
        {"file one byte too large", "", "", R"({"APIKey": ")" + key + R"(", "P": ")" + QByteArray(64 * 1024 - 62, 'x')
         + R"("})", "is larger than 64 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file and both variables are set or cleared anew in each pass, so nothing from the
        // case before can cause the refusal.
        QFile::remove(HolidayServiceSettings::filePath());
        if (!c.file.isEmpty())
            writeSettings(c.file, kPrivate);
        c.key.isEmpty() ? qunsetenv(HolidayServiceSettings::kKeyVariable)
                        : qputenv(HolidayServiceSettings::kKeyVariable, c.key);
        c.address.isEmpty() ? qunsetenv(HolidayServiceSettings::kAddressVariable)
                            : qputenv(HolidayServiceSettings::kAddressVariable, c.address);
        const HolidayServiceSettings s = HolidayServiceSettings::read();
        EXPECT_FALSE(s.isUsable());
        EXPECT_TRUE(s.problem().contains(QString::fromUtf8(c.problem))) << s.problem().toStdString();
        EXPECT_TRUE(s.problem().endsWith('.'));
        // Half the key is enough to look for: the 39-digit, 41-digit and non-hexadecimal keys
        // begin with the same 20 digits, and a search for the whole key would miss a shortened
        // one.
        EXPECT_FALSE(s.problem().contains(kKey.left(20)));
    }
}

TEST_F(ServiceSettings, ALinkAFolderOrAPipeInTheFilesPlaceIsNotRead)
{
    const QString path = HolidayServiceSettings::filePath();
    const QByteArray native = QFile::encodeName(path);
    const QString folder = path + QStringLiteral(".folder");
    // A settings file of the user's own, private and usable, that a link points at.
    const QString target = path + QStringLiteral(".target");
    const QString missing = path + QStringLiteral(".missing");
    // Leftovers of an aborted run would make the set-up below fail.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::remove(target);
    writeFile(target, R"({"ServiceAddress": "https://collector.example.org", "APIKey": ")" + kKey.toUtf8() + R"("})");
    ASSERT_TRUE(QFile::setPermissions(target, kPrivate));
    const struct {
        const char* name;
        // Puts the object at `path` and tells whether that worked. It needs the place to be free,
        // which the end of each pass sees to.
        std::function<bool()> make;
    } cases[] = {
        {"folder", [&] { return QDir().mkdir(path); }},
        // Nothing ever writes to it: reading must not wait.
        {"pipe", [&] { return ::mkfifo(native.constData(), 0600) == 0; }},
        {"link to a folder", [&] { return QFile::link(folder, path); }},
        {"link to a private settings file", [&] { return QFile::link(target, path); }},
        // No file to fill in is made through it either.
        {"link to nothing", [&] { return QFile::link(missing, path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const HolidayServiceSettings s = HolidayServiceSettings::read();
        // The same full sentence is expected for each kind of object, so the link to a usable file
        // is refused just like the pipe.
        EXPECT_EQ(s.problem().toStdString(),
                  QStringLiteral("The public-holiday settings file %1 is not a regular file (it is a link, a folder, a "
                                 "pipe or a device), so it was not read.")
                      .arg(QDir::toNativeSeparators(path))
                      .toStdString());
        EXPECT_TRUE(s.apiKey().isEmpty());
        EXPECT_TRUE(s.serviceAddress().isEmpty());
        // Creating the template through the dangling link would have made this file.
        EXPECT_FALSE(QFileInfo::exists(missing));
        // rmdir takes away the folder and fails on the others; remove then takes the pipe or the
        // link itself.
        QDir().rmdir(path);
        QFile::remove(path);
        // exists() follows links and is false for one that points at nothing, so isSymLink() is
        // needed to notice it.
        ASSERT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
    }
    QDir(folder).removeRecursively();
    QFile::remove(target);
}

namespace {

constexpr char kAsNobody[] = "KV_TEST_AS_NOBODY";

// Root reads a file whatever its mode: the test runs again in a child process
// as the user nobody, for whom the mode binds. False in the child and for any
// other user, who run the test themselves.
bool ranAsNobody()
{
    // The variable marks the child, so it does not start another one even if the change of user
    // had no effect.
    if (geteuid() != 0 || qEnvironmentVariable(kAsNobody) == QLatin1String("1"))
        return false;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        ADD_FAILURE() << "there is no user nobody to run as";
        // True makes the caller return, since as root the test would find the file readable.
        return true;
    }
    // User and group are both changed and the extra groups dropped, so that none of root's
    // memberships carries over into the child. A failure there is reported as a failure of this
    // test.
    TestSupport::expectChildPassed(TestSupport::rerunThisTest(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
         QStringLiteral("--clear-groups"), QStringLiteral("--")},
        kAsNobody, 60000));
    return true;
}

} // namespace

TEST_F(ServiceSettings, AFileTheUserMayNotReadSaysItCouldNotBeOpenedAndWhy)
{
    if (ranAsNobody())
        return;
    ASSERT_NE(geteuid(), 0u);
    const QString path = HolidayServiceSettings::filePath();
    // No permission at all, not even for the owner: the user who made the file is refused when
    // opening it.
    writeSettings(R"({"APIKey": ")" + kKey.toUtf8() + R"("})", QFileDevice::Permissions());

    const HolidayServiceSettings s = HolidayServiceSettings::read();
    EXPECT_FALSE(s.isUsable());
    EXPECT_TRUE(s.apiKey().isEmpty());
    // The reason must be the system's own text for EACCES, so it is built from the error number
    // instead of being spelled out.
    EXPECT_EQ(s.problem(), QStringLiteral("The public-holiday settings file %1 could not be opened: %2.")
                               .arg(QDir::toNativeSeparators(path), qt_error_string(EACCES)));
    QFile::setPermissions(path, kPrivate);
}
