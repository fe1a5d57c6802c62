#include "tests/app/ShellTest.h"

#include "app/MainWindow.h"
#include "core/Module_Preferences.h"
#include "platform/FileNames.h"
#include "platform/widgets/QtServices.h"
#include "tests/support/ChildTest.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxWait.h"
#include "tests/support/QtWarnings.h"
#include "tests/support/SocketFile.h"
#include "update/engine/UpdateChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// A start that shows nothing: neither the error reporter nor a message.
void expectQuietStart(const std::function<bool()>& start, TestSupport::FakeDialogService& dialogs)
{
    dialogs.dialogs.clear();
    dialogs.messages.clear();
    EXPECT_TRUE(start());
    EXPECT_TRUE(dialogs.dialogs.isEmpty()) << "the error reporter opened";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

// One warning, and it holds every one of `named`.
void expectOneWarningNaming(const QStringList& warnings, const QStringList& named)
{
    EXPECT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    for (const QString& name : named)
        EXPECT_TRUE(warnings.value(0).contains(name)) << warnings.value(0).toStdString();
}

// The program's two preference files, each with what it holds when read.
QList<PreferenceFile> preferenceFiles()
{
    return {
        {"Kestrovane.pref", R"({"RecentFiles": "[\"/kept.kvdblite\"]", "LastUpdateCheck": "2999-12-31"})",
         "Kestrovane/Vane_Preferences"},
        {"Vane_Preferences", R"({"IgnoreVersionsPref": ["1.1.0"]})", "Kestrovane/Kestrovane.pref"},
    };
}

bool isVaneFile(const PreferenceFile& file)
{
    return file.name == "Vane_Preferences";
}

// The recent files or the skipped versions in force in the running program.
QString ownPreferences(const PreferenceFile& file)
{
    if (isVaneFile(file))
        return MainWindow::Existing()->Checker->IgnoreVersionsPref().join(',');
    return Module_Preferences::Preferences()->GetString("RecentFiles");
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
    for (const PreferenceFile& file : preferenceFiles()) {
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

// A preference file that is not a plain file is neither read nor replaced:
// the start does not wait for a FIFO's writer, reads nothing from a device,
// takes a read that fails for no empty file and measures a large file
// instead of reading it; the close leaves a FIFO a FIFO and a device a
// device, as root too, where a rename would put a plain file in its place.
TEST_F(ShellTest, APreferenceFileThatIsNotAPlainFileIsNeitherReadNorReplaced)
{
    // Run apart, with a bound: a start that waits on the FIFO fails the test instead of holding the suite.
    constexpr char kApart[] = "KV_TEST_PREFERENCE_KINDS";
    if (qEnvironmentVariable(kApart) != "1")
        return TestSupport::expectChildPassed(TestSupport::rerunThisTest("env", {}, kApart, 180000));
    const QString data = temp.filePath("appdata");
    const QString product = data + "/Kestrovane";
    std::unique_ptr<TestSupport::SocketFile> socket;
    const auto fifo = [](const QString& path) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    };
    struct KindForm {
        const char* name;
        std::function<void(const QString& file, const QString& elsewhere)> make;
        bool replaced; // a plain file the close then writes
    };
    const KindForm forms[] = {
        {"a FIFO in its place", [&](const QString& f, const QString&) { fifo(f); }, false},
        {"a link to a FIFO",
         [&](const QString& f, const QString& elsewhere) {
             fifo(elsewhere + "/fifo");
             makeLink("../elsewhere/fifo", f);
         },
         false},
        {"a socket in its place",
         [&](const QString& f, const QString&) { socket = std::make_unique<TestSupport::SocketFile>(f); }, false},
        // Only root makes a device: /dev/null's numbers, in a temporary folder,
        // so that no fault can ever replace the real one.
        {"a link to a device",
         [](const QString& f, const QString& elsewhere) {
             ASSERT_EQ(::mknod(QFile::encodeName(elsewhere + "/null").constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
             makeLink(elsewhere + "/null", f);
         },
         false},
        {"a link to a folder",
         [](const QString& f, const QString& elsewhere) {
             ASSERT_TRUE(QDir().mkpath(elsewhere + "/folder"));
             makeLink("../elsewhere/folder", f);
         },
         false},
        {"a link to a file whose read fails", [](const QString& f, const QString&) { makeLink("/proc/self/mem", f); },
         false},
        {"a sparse file of 1 GiB",
         [](const QString& f, const QString&) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 30));
         },
         true},
    };
    for (const PreferenceFile& file : preferenceFiles()) {
        for (const KindForm& form : forms) {
            SCOPED_TRACE(file.name.toStdString() + ": " + form.name);
            if (QString(form.name) == "a link to a device" && geteuid() != 0)
                continue;
            socket.reset();
            ASSERT_TRUE(QDir(data).removeRecursively() || !QFileInfo::exists(data));
            ASSERT_TRUE(QDir().mkpath(product) && QDir().mkpath(data + "/elsewhere"));
            const QString path = product + '/' + file.name;
            form.make(path, data + "/elsewhere");
            const auto skip = [&](const QString& entry) { return entry == file.otherFile; };
            // Not of the sparse file, which is only replaced: its digest alone would read 1 GiB.
            const QStringList before = form.replaced ? QStringList{} : TestSupport::contentsOf(data, skip);
            {
                TestSupport::QtWarnings warnings("kestrovane.");
                expectQuietStart([&] { return startWith(); }, *services.dialogs);
                EXPECT_EQ(ownPreferences(file), isVaneFile(file) ? "" : "[]");
                expectOneWarningNaming(warnings.lines(), {QDir::toNativeSeparators(path)});
            }

            TestSupport::QtWarnings warnings("kestrovane.");
            app->Shutdown();
            EXPECT_TRUE(services.dialogs->dialogs.isEmpty()) << "the error reporter opened";
            if (!form.replaced) {
                EXPECT_EQ(TestSupport::contentsOf(data, skip), before) << "nothing is written and nothing is lost";
                EXPECT_EQ(services.dialogs->messages,
                          isVaneFile(file) ? QStringList{} : QStringList{"Unable to save preferences"});
                expectOneWarningNaming(warnings.lines(), {QDir::toNativeSeparators(path)});
                continue;
            }
            EXPECT_TRUE(services.dialogs->messages.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(path + ".damaged")) << "no copy is kept of a file too large to read";
            if (QFileInfo(path).size() > 1024) {
                ADD_FAILURE() << "the file was not replaced";
                continue;
            }
            const Platform::Json saved = Platform::parseJson(QString::fromUtf8(TestSupport::readFile(path)));
            if (isVaneFile(file))
                EXPECT_EQ(saved["IgnoreVersionsPref"], Platform::Json::array());
            else
                EXPECT_EQ(saved["RecentFiles"], "[]");
        }
    }
}

// A preference of the wrong type is taken as missing, with one warning that
// names it, and never reaches the error reporter; of a list, the good items
// are kept.
TEST_F(ShellTest, APreferenceOfTheWrongTypeIsTakenAsMissing)
{
    const QString product = temp.filePath("appdata/Kestrovane");
    const struct {
        const char* file;
        QByteArray stored;
        const char* key;     // named by the one warning
        QString inForce;     // the recent files or the skipped versions, joined by commas
    } rows[] = {
        {"Kestrovane.pref", R"({"RecentFiles": 5})", "RecentFiles", ""},
        {"Kestrovane.pref", R"({"RecentFiles": null})", "RecentFiles", ""},
        {"Kestrovane.pref", R"({"RecentFiles": ["/a.kvdblite"]})", "RecentFiles", ""},
        {"Kestrovane.pref", R"({"RecentFiles": "{\"/a.kvdblite\": 1}"})", "RecentFiles", ""},
        {"Kestrovane.pref", R"({"RecentFiles": "5"})", "RecentFiles", ""},
        {"Kestrovane.pref", R"({"RecentFiles": "[\"/a.kvdblite\""})", "RecentFiles", ""},
        {"Kestrovane.pref",
         R"({"RecentFiles": "[5, \"/a.kvdblite\", null, {\"p\": \"/b\"}, [\"/c\"], true, \"/d.kvdblite\"]"})",
         "RecentFiles", "/a.kvdblite,/d.kvdblite"},
        {"Kestrovane.pref", R"({"RecentFiles": "[]", "LastUpdateCheck": 20260316})", "LastUpdateCheck", ""},
        {"Kestrovane.pref", R"({"RecentFiles": "[]", "LastUpdateCheck": {"day": "2026-03-16"}})", "LastUpdateCheck",
         ""},
        {"Vane_Preferences", R"({"IgnoreVersionsPref": "1.2"})", "IgnoreVersionsPref", ""},
        {"Vane_Preferences", R"({"IgnoreVersionsPref": {"v": "1.2"}})", "IgnoreVersionsPref", ""},
        {"Vane_Preferences", R"({"IgnoreVersionsPref": null})", "IgnoreVersionsPref", ""},
        {"Vane_Preferences", R"({"IgnoreVersionsPref": ["1.2", 5, null, {"v": "1.3"}, ["1.4"], true, "1.5"]})",
         "IgnoreVersionsPref", "1.2,1.5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored.toStdString());
        app->Shutdown();
        ASSERT_TRUE(QDir(product).removeRecursively() || !QFileInfo::exists(product));
        ASSERT_TRUE(QDir().mkpath(product));
        const QString path = product + '/' + row.file;
        TestSupport::writeFile(path, row.stored);
        TestSupport::QtWarnings warnings("kestrovane.");
        expectQuietStart([&] { return startWith(); }, *services.dialogs);
        const bool vane = QString(row.file) == "Vane_Preferences";
        EXPECT_EQ((vane ? MainWindow::Existing()->Checker->IgnoreVersionsPref() : app->RecentFiles).join(','),
                  row.inForce);
        expectOneWarningNaming(warnings.lines(), {'"' + QString(row.key) + '"', QDir::toNativeSeparators(path)});
        if (!vane) {
            // The default is used, as for a missing key.
            EXPECT_TRUE(Module_Preferences::Preferences()->Get(row.key).is_string());
        }

        app->Shutdown();
        EXPECT_TRUE(services.dialogs->dialogs.isEmpty()) << "the error reporter opened";
        // The close writes what was in force; of the updater's file, what it
        // could not read is kept beside.
        Platform::Json kept = Platform::Json::array();
        for (const QString& item : row.inForce.split(',', Qt::SkipEmptyParts))
            kept.push_back(item.toStdString());
        const Platform::Json saved = Platform::parseJson(QString::fromUtf8(TestSupport::readFile(path)));
        if (vane) {
            EXPECT_EQ(saved["IgnoreVersionsPref"], kept);
            EXPECT_EQ(TestSupport::readFile(path + ".damaged"), row.stored);
        } else {
            EXPECT_EQ(Platform::parseJson(Platform::jsonString(saved["RecentFiles"])), kept);
            EXPECT_TRUE(saved["LastUpdateCheck"].is_string());
        }
    }
}

// The close that may not replace what stands in the preference file's place
// says so in a real message box, answered from inside its own event loop,
// and the program then closes all the same.
TEST_F(ShellTest, APreferenceFileThatMayNotBeReplacedIsToldInAMessageBoxAtTheClose)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(prefFile()).path()));
    const TestSupport::SocketFile socket(prefFile());
    ASSERT_TRUE(startWith());
    const auto faked = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    QString shown;
    {
        const auto answer = TestSupport::whenMessageBoxShows([&](QMessageBox* box) {
            shown = box->text();
            box->buttons().constFirst()->click();
        });
        app->Shutdown();
    }
    Platform::setDialogService(faked);
    EXPECT_EQ(shown, "Unable to save preferences");
    EXPECT_EQ(Platform::fileKindOf(prefFile()), Platform::FileKind::Socket);
    EXPECT_TRUE(services.dialogs->dialogs.isEmpty()) << "the error reporter opened";
}
