#include "update/engine/IgnoredVersions.h"

#include "tests/support/Fixtures.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/QtWarnings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Vane::IgnoredVersions;
using LoadResult = IgnoredVersions::LoadResult;

TEST(IgnoredVersions, SkipsEachVersionOnce)
{
    IgnoredVersions ignored;
    ignored.IgnoreVersion(QStringLiteral("1.2.3"));
    ignored.IgnoreVersion(QStringLiteral("1.2.3"));
    ignored.IgnoreVersion(QStringLiteral("1.2B4"));
    ignored.IgnoreVersion(QStringLiteral("1.2b4"));
    ignored.IgnoreVersion(QString());
    EXPECT_EQ(ignored.versions(), QStringList({"1.2.3", "1.2B4"}));
    ignored.ResetIgnored();
    EXPECT_TRUE(ignored.versions().isEmpty());
}

TEST(IgnoredVersions, LoadsThePreferenceFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vane_Preferences"));
    QByteArray manyKeys = "{\"IgnoreVersionsPref\": []";
    for (int i = 1; i <= 256; ++i)
        manyKeys += ", \"k" + QByteArray::number(i) + "\": 0";
    manyKeys += "}";
    // Written out again, a list this deep overflowed the stack.
    const QByteArray deepFile = "{\"IgnoreVersionsPref\": [" + QByteArray(200000, '[') + QByteArray(200000, ']') + "]}";
    const struct {
        const char* what;
        const char* content; // nullptr: no file
        LoadResult result;
        QStringList versions;
        const char* warned = nullptr; // in the one warning
    } cases[] = {
        {"missing", nullptr, LoadResult::Missing, {}},
        {"empty", "", LoadResult::Loaded, {}},
        {"blank", " \r\n ", LoadResult::Loaded, {}},
        {"empty object", "{}", LoadResult::Loaded, {}},
        {"valid", R"({"IgnoreVersionsPref": ["1.2", "1.3b1"], "Other": 1})", LoadResult::Loaded, {"1.2", "1.3b1"}},
        // Once each, the case ignored, as skipping them one by one keeps them.
        {"repeats", R"({"IgnoreVersionsPref": ["1.2B4", "", "1.2", "1.2b4", "1.2"]})", LoadResult::Loaded,
         {"1.2B4", "1.2"}},
        {"key in another case", R"({"ignoreversionspref": ["1.2"]})", LoadResult::Loaded, {}},
        {"texts and others", R"({"IgnoreVersionsPref": [1.5, true, null, ["1.2"], {"v": "1.4"}, "1.3"]})",
         LoadResult::Damaged, {"1.3"}, "IgnoreVersionsPref"},
        {"nested without end", deepFile.constData(), LoadResult::Damaged, {}, "is damaged"},
        {"not JSON", "{\"IgnoreVersionsPref\": [", LoadResult::Damaged, {}, "is damaged"},
        {"more than 256 keys", manyKeys.constData(), LoadResult::Damaged, {}, "is damaged"},
        {"not an object", "[\"1.2\"]", LoadResult::Damaged, {}, "is damaged"},
        {"a text", R"({"IgnoreVersionsPref": "1.2"})", LoadResult::Damaged, {}, "IgnoreVersionsPref"},
        {"a number", R"({"IgnoreVersionsPref": 1.2})", LoadResult::Damaged, {}, "IgnoreVersionsPref"},
        {"true or false", R"({"IgnoreVersionsPref": false})", LoadResult::Damaged, {}, "IgnoreVersionsPref"},
        {"null", R"({"IgnoreVersionsPref": null})", LoadResult::Damaged, {}, "IgnoreVersionsPref"},
        {"an object", R"({"IgnoreVersionsPref": {"1.2": true}})", LoadResult::Damaged, {}, "IgnoreVersionsPref"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".damaged"));
        if (c.content)
            TestSupport::writeFile(path, c.content);
        IgnoredVersions ignored;
        ignored.IgnoreVersion(QStringLiteral("stale"));
        TestSupport::QtWarnings warnings("kestrovane.");
        EXPECT_EQ(ignored.LoadPrefs(path), c.result);
        EXPECT_EQ(ignored.versions(), c.versions);
        // What cannot be read is kept beside, since the next save writes only the rest.
        const bool keptAside = QFile::exists(path + QStringLiteral(".damaged"));
        EXPECT_EQ(keptAside, c.result == LoadResult::Damaged);
        if (keptAside) {
            EXPECT_EQ(TestSupport::readFile(path + QStringLiteral(".damaged")), QByteArray(c.content));
        }
        EXPECT_EQ(warnings.lines().size(), c.warned ? 1 : 0) << warnings.lines().join('\n').toStdString();
        if (c.warned && !warnings.lines().isEmpty()) {
            EXPECT_TRUE(warnings.lines().constFirst().contains(QLatin1String(c.warned))
                        && warnings.lines().constFirst().contains(QDir::toNativeSeparators(path)))
                << warnings.lines().constFirst().toStdString();
        }
    }
}

TEST(IgnoredVersions, SavesAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vane_Preferences"));
    IgnoredVersions none;
    ASSERT_TRUE(none.SavePrefs(path));
    EXPECT_EQ(Platform::parseJson(QString::fromUtf8(TestSupport::readFile(path))),
              Platform::Json::parse(R"({"IgnoreVersionsPref": []})"));

    IgnoredVersions ignored;
    ignored.IgnoreVersion(QStringLiteral("1.3.4 (232)"));
    ignored.IgnoreVersion(QStringLiteral("1.2\u00e9"));
    ASSERT_TRUE(ignored.SavePrefs(path));
    const QByteArray written = TestSupport::readFile(path);
    EXPECT_TRUE(written.contains("\n  \"IgnoreVersionsPref\"")) << written.constData();

    IgnoredVersions reread;
    EXPECT_EQ(reread.LoadPrefs(path), LoadResult::Loaded);
    EXPECT_EQ(reread.versions(), ignored.versions());

    EXPECT_FALSE(ignored.SavePrefs(dir.filePath(QStringLiteral("no/such/folder/Vane_Preferences"))));
}

TEST(IgnoredVersions, ASaveOntoAFullDiskKeepsTheVersionsSkippedBefore)
{
    if (!TestSupport::inPrivateMounts())
        return TestSupport::runInPrivateMounts();
    QTemporaryDir dir;
    TestSupport::Tmpfs disk(dir.filePath(QStringLiteral("disk")), 512 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString path = disk.path() + QStringLiteral("/Vane_Preferences");
    IgnoredVersions before;
    before.IgnoreVersion(QStringLiteral("1.3.4 (232)"));
    ASSERT_TRUE(before.SavePrefs(path));
    const QByteArray stored = TestSupport::readFile(path);
    ASSERT_TRUE(disk.fill());

    IgnoredVersions more = before;
    more.IgnoreVersion(QStringLiteral("1.4.0 (240)"));
    EXPECT_FALSE(more.SavePrefs(path));
    EXPECT_EQ(TestSupport::readFile(path), stored);
}

} // namespace
