#include "tests/app/ShellTest.h"

#include "app/MainWindow.h"
#include "core/Module_Preferences.h"
#include "tests/support/ChildTest.h"
#include "tests/support/Fixtures.h"
#include "tests/support/QtWarnings.h"
#include "update/engine/UpdateChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kAsNobody[] = "KV_TEST_AS_NOBODY";

// A form the preference file takes, made at `file` in the product folder;
// `elsewhere` is a folder beside it.
struct Form {
    const char* name;
    std::function<void(const QString& file, const QString& elsewhere)> make;
    bool warned;     // a warning names the file at start-up
    QString written; // in the data folder: the file the close writes; empty: none
    bool read;       // the file's own preferences are in force, not the defaults
};

// What each of the two preference files holds when it is read.
struct PreferenceFile {
    QString name;
    QByteArray stored;
    QString otherFile; // the program's other preference file, written as always
};

QStringList without(QStringList tree, const QString& entry)
{
    tree.removeIf([&](const QString& line) { return line.startsWith(entry + ' '); });
    return tree;
}

void makeLink(const QString& text, const QString& link)
{
    ASSERT_TRUE(QFile::link(text, link)) << link.toStdString();
}

} // namespace

// However the preference file is missing or cannot be read, the program
// starts without the error reporter and without a word; a link whose file
// is not there yet is a file not there yet, and the close writes it where
// the link points.
TEST_F(ShellTest, EveryFormOfAPreferenceFileStartsQuietly)
{
    // An unreadable file is one only for a user whom its mode binds.
    if (TestSupport::ranAsNobody(kAsNobody))
        return;
    ASSERT_NE(geteuid(), 0u);
    const QString data = temp.filePath("appdata");
    const QString product = data + "/Kestrovane";
    const Form forms[] = {
        {"missing", [](const QString&, const QString&) {}, false, "Kestrovane/{F}", false},
        {"a dangling relative link", [](const QString& f, const QString&) { makeLink("new.pref", f); }, false,
         "Kestrovane/new.pref", false},
        {"a dangling absolute link",
         [](const QString& f, const QString& elsewhere) { makeLink(elsewhere + "/abs.pref", f); }, false,
         "elsewhere/abs.pref", false},
        {"a link into a missing folder", [](const QString& f, const QString&) { makeLink("gone/new.pref", f); }, true,
         {}, false},
        {"a loop",
         [](const QString& f, const QString&) {
             makeLink("loop", f);
             makeLink(QFileInfo(f).fileName(), QFileInfo(f).path() + "/loop");
         },
         true, {}, false},
        {"a folder in its place", [](const QString& f, const QString&) { ASSERT_TRUE(QDir().mkpath(f + "/inside")); },
         true, {}, false},
        {"an unreadable file",
         [](const QString& f, const QString&) { ASSERT_EQ(chmod(QFile::encodeName(f).constData(), 0), 0); }, true,
         {}, false},
        {"a link to a file", [](const QString& f, const QString&) { makeLink("real.pref", f); }, false,
         "Kestrovane/real.pref", true},
    };
    const PreferenceFile files[] = {
        {"Kestrovane.pref", R"({"RecentFiles": "[\"/kept.kvdblite\"]", "LastUpdateCheck": "2999-12-31"})",
         "Kestrovane/Vane_Preferences"},
        {"Vane_Preferences", R"({"IgnoreVersionsPref": ["1.1.0"]})", "Kestrovane/Kestrovane.pref"},
    };
    const auto ownPreferences = [](const PreferenceFile& file) {
        if (file.name == "Vane_Preferences")
            return MainWindow::Existing()->Checker->IgnoreVersionsPref().join(',');
        return Module_Preferences::Preferences()->GetString("RecentFiles");
    };
    for (const PreferenceFile& file : files) {
        for (const Form& form : forms) {
            SCOPED_TRACE(file.name.toStdString() + ": " + form.name);
            ASSERT_TRUE(QDir(data).removeRecursively() || !QFileInfo::exists(data));
            ASSERT_TRUE(QDir().mkpath(product) && QDir().mkpath(data + "/elsewhere"));
            const QString path = product + '/' + file.name;
            // What the file or the link's file holds, where there is one.
            if (QString(form.name) == "an unreadable file")
                TestSupport::writeFile(path, file.stored);
            else
                TestSupport::writeFile(product + "/real.pref", file.stored);
            form.make(path, data + "/elsewhere");
            const auto skip = [&](const QString& entry) { return entry == file.otherFile; };
            const QStringList before = TestSupport::contentsOf(data, skip);
            services.dialogs->dialogs.clear();
            services.dialogs->messages.clear();

            TestSupport::QtWarnings warnings("kestrovane.");
            ASSERT_TRUE(startWith());
            EXPECT_TRUE(services.dialogs->dialogs.isEmpty()) << "the error reporter opened";
            EXPECT_TRUE(services.dialogs->messages.isEmpty()) << services.dialogs->messages.join('\n').toStdString();
            const QString inForce = ownPreferences(file);
            EXPECT_EQ(inForce, file.name == "Vane_Preferences" ? (form.read ? "1.1.0" : "")
                                                               : (form.read ? R"(["/kept.kvdblite"])" : "[]"));
            // One warning that names the file, or none at all.
            EXPECT_EQ(warnings.lines().size(), form.warned ? 1 : 0) << warnings.lines().join('\n').toStdString();
            if (form.warned && !warnings.lines().isEmpty()) {
                EXPECT_TRUE(warnings.lines().constFirst().contains(QDir::toNativeSeparators(path)))
                    << warnings.lines().constFirst().toStdString();
            }

            // The close is the next save.
            app->Shutdown();
            EXPECT_TRUE(services.dialogs->dialogs.isEmpty()) << "the error reporter opened";
            const bool toldUnsaved = form.written.isEmpty() && file.name == "Kestrovane.pref";
            EXPECT_EQ(services.dialogs->messages,
                      toldUnsaved ? QStringList{"Unable to save preferences"} : QStringList{});
            const QStringList after = TestSupport::contentsOf(data, skip);
            if (form.written.isEmpty()) {
                EXPECT_EQ(after, before) << "nothing is written and nothing is lost";
            } else {
                const QString written = QString(form.written).replace("{F}", file.name);
                EXPECT_EQ(without(after, written), without(before, written)) << "the link stays";
                const QFileInfo holder(data + '/' + written);
                if (!holder.isFile() || holder.isSymLink()) {
                    ADD_FAILURE() << written.toStdString() << " was not written";
                    continue;
                }
                const Platform::Json saved =
                    Platform::parseJson(QString::fromUtf8(TestSupport::readFile(holder.filePath())));
                if (file.name == "Vane_Preferences") {
                    EXPECT_EQ(saved["IgnoreVersionsPref"],
                              form.read ? Platform::Json::array({"1.1.0"}) : Platform::Json::array());
                } else {
                    EXPECT_EQ(Platform::parseJson(Platform::jsonString(saved["RecentFiles"])),
                              form.read ? Platform::Json::array({"/kept.kvdblite"}) : Platform::Json::array());
                    EXPECT_TRUE(saved["LastUpdateCheck"].is_string());
                }
            }
        }
    }
}
