/*
 * Checks the preferences file through its whole life: defaults on a first start, loading of good,
 * damaged and oversized content, replacing of wrongly typed values, and saving. The tests share
 * one preferences object, reached through Preferences(), which InitializePreferences sets up
 * afresh from the file. A typical test writes a file, initialises, reads or sets values, saves,
 * and then parses the file again to see what reached the disk.
 */
#include "core/Module_Preferences.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/QtWarnings.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#include <unistd.h>

using namespace TestSupport;
using namespace Module_Preferences;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The data folder has to be set before a test initialises the preferences, as the file's
        // path is built from it.
        setApplicationDataFolder(root.path());
    }
    QString prefFile() const { return root.filePath("Kestrovane/Kestrovane.pref"); }
    void writePrefs(const QByteArray& text)
    {
        // A test may write its file before InitializePreferences has made the product folder, so
        // the folder is made here.
        QDir().mkpath(root.filePath("Kestrovane"));
        writeFile(prefFile(), text);
    }
    Platform::Json savedJson()
    {
        return Platform::parseJson(QString::fromUtf8(readFile(prefFile())));
    }
    // GoogleTest builds a new fixture object for each test, so no test sees a file left by
    // another.
    QTemporaryDir root;
};

TEST_F(PreferencesTest, FirstStartGivesDefaultsAndTheCloseWritesBothKeysIndented)
{
    InitializePreferences("Kestrovane");
    EXPECT_TRUE(QFileInfo(root.filePath("Kestrovane")).isDir());
    // Starting up makes the folder but no file; the file appears with the first Save.
    EXPECT_FALSE(QFileInfo::exists(prefFile()));
    EXPECT_EQ(Preferences()->GetString("RecentFiles"), "[]");
    EXPECT_EQ(Preferences()->GetString("LastUpdateCheck"), "2000-01-01");
    ASSERT_TRUE(Preferences()->Save());
    const QByteArray text = readFile(prefFile());
    // The line break and two blanks show the indentation. The value is a string that holds JSON
    // text, not a JSON array, hence the quotes round the brackets.
    EXPECT_TRUE(text.contains("\n  \"RecentFiles\": \"[]\"")) << text.toStdString();
    EXPECT_EQ(savedJson()["LastUpdateCheck"], "2000-01-01");
}

TEST_F(PreferencesTest, FileContentCases)
{
    // A file whose nesting goes `levels` deep, the object itself the first.
    const auto nested = [](int levels) {
        // The object is the first level, so levels - 1 brackets follow: nested(32) has 31 arrays
        // inside the object and is the deepest file accepted.
        return "{\"LastUpdateCheck\": \"2026-12-01\", \"Theme\": " + QByteArray(levels - 1, '[')
            + QByteArray(levels - 1, ']') + "}";
    };
    // A file whose object holds `count` keys.
    const auto keyed = [](int count) {
        QByteArray text = "{\"LastUpdateCheck\": \"2026-12-01\"";
        // LastUpdateCheck is the first key, so the loop starts at 1: keyed(256) adds k1 to k255.
        for (int i = 1; i < count; ++i)
            text += ", \"k" + QByteArray::number(i) + "\": 0";
        return text + "}";
    };
    // loadAnswer is what Load returns, lastUpdate the value read after initialising. An empty or
    // blank file loads with success, yet gives the default date, just as a refused file does.
    struct Case {
        const char* name;
        QByteArray content;
        bool loadAnswer;
        const char* lastUpdate;
    } cases[] = {
        {"only RecentFiles", R"({"RecentFiles": "[\"/a.kvdblite\"]"})", true, "2000-01-01"},
        {"truncated", "{", false, "2000-01-01"},
        {"empty", "", true, "2000-01-01"},
        {"white space", "  \n\t ", true, "2000-01-01"},
        {"array, not an object", "[1, 2]", false, "2000-01-01"},
        {"a bare string", "\"text\"", false, "2000-01-01"},
        {"full", R"({"RecentFiles": "[]", "LastUpdateCheck": "2026-12-01"})", true, "2026-12-01"},
        {"a key given twice", R"({"LastUpdateCheck": "2026-01-01", "LastUpdateCheck": "2026-12-01"})", true,
         "2026-12-01"},
        {"32 levels deep", nested(32), true, "2026-12-01"},
        {"33 levels deep", nested(33), false, "2000-01-01"},
        // Dumped again at the close, this overflowed the stack.
        {"100000 levels deep", nested(100000), false, "2000-01-01"},
        {"256 keys", keyed(256), true, "2026-12-01"},
        // Each key is looked up among those before it: 60,000 took seconds.
        {"257 keys", keyed(257), false, "2000-01-01"},
    };
    for (const auto& c : cases) {
        writePrefs(c.content);
        // The steps are taken one by one here to see the answer of Load. InitializePreferences
        // then starts again on the same file, and the values are read from that second start.
        Initialize("Kestrovane");
        SetDefaultPreferences();
        EXPECT_EQ(Preferences()->Load(), c.loadAnswer) << c.name;
        InitializePreferences("Kestrovane");
        EXPECT_EQ(Preferences()->GetString("LastUpdateCheck"), c.lastUpdate) << c.name;
        EXPECT_TRUE(Preferences()->Get("RecentFiles").is_string()) << c.name;
        // Saving has to work even after a refused load, and the file then holds both keys again.
        ASSERT_TRUE(Preferences()->Save()) << c.name;
        const auto saved = savedJson();
        EXPECT_TRUE(saved.contains("RecentFiles") && saved.contains("LastUpdateCheck")) << c.name;
    }
}

// A value of another type than the one the program reads is taken as
// missing: its default is answered, stored and saved, with one warning that
// names the key, however often it is asked for.
TEST_F(PreferencesTest, AValueOfTheWrongTypeIsTakenAsMissing)
{
    const char* const keys[] = {"RecentFiles", "LastUpdateCheck"};
    // One value of each other JSON type, with three kinds of number, the third being the largest
    // unsigned 64-bit integer. The object and the array hold a fitting string inside, which must
    // not be taken for the value.
    const QByteArray wrong[] = {"5", "-1.5", "18446744073709551615", "true", "null", "{\"a\": \"[]\"}", "[\"[]\"]"};
    for (const char* key : keys) {
        for (const QByteArray& value : wrong) {
            SCOPED_TRACE(std::string(key) + " = " + value.toStdString());
            writePrefs("{\"" + QByteArray(key) + "\": " + value + ", \"Theme\": 1}");
            // Set up before the preferences are initialised, so that the one warning is caught
            // whether it comes at the start or at the first Get.
            TestSupport::QtWarnings warnings("kestrovane.");
            InitializePreferences("Kestrovane");
            const Platform::Json fallback = DefaultPrefs()[key];
            EXPECT_EQ(Preferences()->Get(key), fallback);
            // Asked a second time, so that a warning repeated at each reading would raise the
            // count to 2.
            EXPECT_EQ(Preferences()->Get(key), fallback);
            EXPECT_EQ(warnings.lines().size(), 1) << warnings.lines().join('\n').toStdString();
            EXPECT_TRUE(warnings.lines().value(0).contains(QStringLiteral("\"%1\"").arg(key)))
                << warnings.lines().value(0).toStdString();
            // A key with no default is the program's to read as it likes.
            EXPECT_EQ(Preferences()->Get("Theme"), 1);
            ASSERT_TRUE(Preferences()->Save());
            EXPECT_EQ(savedJson()[key], fallback);
        }
    }
}

TEST_F(PreferencesTest, UnknownKeysAreKeptOnSave)
{
    writePrefs(R"({"Theme": {"dark": true}, "RecentFiles": "[]"})");
    InitializePreferences("Kestrovane");
    Preferences()->Set("LastUpdateCheck", "2026-12-21");
    ASSERT_TRUE(Preferences()->Save());
    // Theme is unknown to the program and holds an object, so this also shows that nested content
    // survives the load and the save.
    EXPECT_EQ(savedJson()["Theme"]["dark"], true);
    EXPECT_EQ(savedJson()["LastUpdateCheck"], "2026-12-21");
}

TEST_F(PreferencesTest, MissingKeyWithoutDefaultRaisesWithTheMessage)
{
    InitializePreferences("Kestrovane");
    try {
        Preferences()->Get("Colour");
        // Reached only if Get returns, which would mean that the missing key was answered with
        // some value.
        FAIL();
    } catch (const PreferenceNotFoundException& e) {
        EXPECT_EQ(e.Message(), "Preference value 'Colour' does not exist.");
    }
}

TEST_F(PreferencesTest, SaveBeforeLoadWritesNothing)
{
    Initialize("Kestrovane");
    // Initialize alone reads no file. A save at this point could replace stored preferences that
    // were never loaded.
    EXPECT_FALSE(Preferences()->Save());
    EXPECT_FALSE(QFileInfo::exists(prefFile()));
}

TEST_F(PreferencesTest, FailedSaveLeavesTheOldFileWhole)
{
    // A folder where the file's temporary sibling cannot be made; root writes
    // into any folder, so it meets a full disk instead, where a save written in
    // place would leave the file cut.
    const bool asRoot = geteuid() == 0;
    // The small disk needs mounts of the test's own, so as root the steps below run only where
    // inPrivateMounts() is true.
    if (asRoot && !inPrivateMounts())
        return runInPrivateMounts();
    // Being a local, the disk is destroyed before root, the fixture member in whose folder it is
    // mounted.
    std::optional<Tmpfs> disk;
    if (asRoot) {
        disk.emplace(root.filePath("Kestrovane"), 1024 * 1024);
        ASSERT_TRUE(disk->isMounted());
    }
    // The old file has to be written and loaded while there is still room and the folder can be
    // written to; only then is the save made to fail.
    writePrefs(R"({"RecentFiles": "[]", "LastUpdateCheck": "2026-01-01"})");
    InitializePreferences("Kestrovane");
    Preferences()->Set("LastUpdateCheck", "2026-12-27");
    if (asRoot)
        ASSERT_TRUE(disk->fill());
    else
        QFile::setPermissions(root.filePath("Kestrovane"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool saved = Preferences()->Save();
    // The right to write is given back before anything is checked, so that the temporary folder
    // can be removed at the end.
    if (!asRoot)
        QFile::setPermissions(root.filePath("Kestrovane"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_EQ(savedJson()["LastUpdateCheck"], "2026-01-01");
}

TEST_F(PreferencesTest, RecentFilesTextRoundTripsThroughTheFile)
{
    InitializePreferences("Kestrovane");
    const QString path = R"(C:\Rosters\"Team" March.kvdblite)";
    Platform::Json list = Platform::Json::array({path.toStdString()});
    Preferences()->Set("RecentFiles", Platform::dumpJson(list).toStdString());
    ASSERT_TRUE(Preferences()->Save());
    // Escaped a second time in the file: each backslash of the path is four.
    EXPECT_TRUE(readFile(prefFile()).contains(R"(C:\\\\Rosters)"));

    // Starting again reads the value from the file, not from memory. Parsing the string then
    // undoes the second layer of escaping.
    InitializePreferences("Kestrovane");
    const auto back = Platform::parseJson(Preferences()->GetString("RecentFiles"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(Platform::jsonString(back[0]), path);
}

TEST_F(PreferencesTest, ProductFolderIsCreatedOnce)
{
    const QString folder = ProductFolder("Kestrovane");
    EXPECT_EQ(folder, root.filePath("Kestrovane"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A second call meets the folder already there and has to answer the same path.
    EXPECT_EQ(ProductFolder("Kestrovane"), folder);
}

} // namespace
