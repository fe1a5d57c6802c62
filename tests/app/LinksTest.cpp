#include "tests/app/ShellTest.h"

#include "app/MainWindow.h"
#include "app/OpenRecentMenuItem.h"
#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Sqlite3Shell.h"
#include "update/engine/UpdateChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace {

enum class Through { SaveAs, OpenRecent, UpdatePreferences };

struct Layout {
    const char* name;
    // Links made on top of the common tree: where (in D), and the text each holds.
    std::vector<std::pair<QString, QString>> links;
    QString chosen; // in D
    QString holder; // in D: the one file that changes; empty when the choice is refused
    Through through = Through::SaveAs;
};

// The common tree in every row's folder D: a folder link "alias" to real/sub,
// the document real/doc.kvdblite, and an unrelated doc.kvdblite that only
// textual handling of ".." reaches.
void makeTree(const QString& d)
{
    ASSERT_TRUE(QDir().mkpath(d + "/real/sub"));
    ASSERT_TRUE(QFile::link("real/sub", d + "/alias"));
    for (const QString& name : {QString("real/doc.kvdblite"), QString("doc.kvdblite")}) {
        SQLiteDatabase file(d + '/' + name);
        file.CreateDatabase();
        ASSERT_TRUE(Module_Database::CreateMainDatabaseSchema(file));
        file.ExecuteSQL("INSERT INTO Registrars(LastName) VALUES(?)", {name});
    }
    TestSupport::writeFile(d + "/real/Vane_Preferences", R"({"IgnoreVersionsPref": ["1.1.0"]})");
    TestSupport::writeFile(d + "/Vane_Preferences", R"({"IgnoreVersionsPref": ["9.9.9"]})");
}

QStringList without(QStringList tree, const QString& entry)
{
    tree.removeIf([&](const QString& line) { return line.startsWith(entry + ' '); });
    return tree;
}

} // namespace

// Every path the program writes or remembers reaches the file that the
// system's own open of it reaches: ".." in a link's text is read from the
// real folder of the link, not from the path as typed.
TEST_F(ShellTest, ALinkLeadsWhereTheSystemOpensIt)
{
    const QString viaAlias = "alias/link.kvdblite";
    const std::pair<QString, QString> upAndBack = {"real/sub/link.kvdblite", "../doc.kvdblite"};
    // Linux follows 40 links at most.
    std::vector<std::pair<QString, QString>> longChain;
    for (int i = 0; i < 41; ++i)
        longChain.push_back({QString("l%1.kvdblite").arg(i), QString("l%1.kvdblite").arg(i + 1)});
    longChain.push_back({"l41.kvdblite", "real/doc.kvdblite"});
    const std::vector<Layout> layouts = {
        {"a plain file", {}, "real/doc.kvdblite", "real/doc.kvdblite"},
        {"a relative link", {{"rel.kvdblite", "real/doc.kvdblite"}}, "rel.kvdblite", "real/doc.kvdblite"},
        {"an absolute link", {{"abs.kvdblite", "{D}/real/doc.kvdblite"}}, "abs.kvdblite", "real/doc.kvdblite"},
        {"\"..\" through a folder link", {upAndBack}, viaAlias, "real/doc.kvdblite"},
        {"a dangling relative link through a folder link", {{"real/sub/new.kvdblite", "../new.kvdblite"}},
         "alias/new.kvdblite", "real/new.kvdblite"},
        {"a chain of three",
         {{"one.kvdblite", "two.kvdblite"}, {"two.kvdblite", viaAlias}, upAndBack},
         "one.kvdblite",
         "real/doc.kvdblite"},
        {"a loop", {{"a.kvdblite", "b.kvdblite"}, {"b.kvdblite", "a.kvdblite"}}, "a.kvdblite", {}},
        {"a chain longer than the system follows", longChain, "l0.kvdblite", {}},
        {"the Open Recent item's file", {upAndBack}, viaAlias, "real/doc.kvdblite", Through::OpenRecent},
        {"the update check's preference file",
         {{"real/sub/Vane_Preferences", "../Vane_Preferences"}},
         "alias",
         "real/Vane_Preferences",
         Through::UpdatePreferences},
    };
    ASSERT_TRUE(startWith());
    int row = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QString d = temp.filePath(QString("row%1").arg(++row));
        makeTree(d);
        for (const auto& [link, text] : layout.links)
            ASSERT_TRUE(QFile::link(QString(text).replace("{D}", d), d + '/' + link));
        const QString chosen = d + '/' + layout.chosen;
        const QStringList before = TestSupport::contentsOf(d);
        services.dialogs->messages.clear();

        switch (layout.through) {
        case Through::SaveAs:
            ASSERT_TRUE(restart());
            Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Saved')");
            services.dialogs->saveAnswers.push_back(chosen);
            EXPECT_EQ(MainWindow::Existing()->DoSave(), !layout.holder.isEmpty());
            break;
        case Through::OpenRecent: {
            // Remembered in one run, chosen in the next.
            app->AddToRecentFiles(QDir::toNativeSeparators(chosen), true);
            ASSERT_TRUE(restart());
            OpenRecentMenuItem* item = recentItem(QDir::toNativeSeparators(chosen));
            ASSERT_NE(item, nullptr);
            services.dialogs->defaultButton = Platform::DialogButton::Alternate; // the new document may go
            item->trigger();
            EXPECT_EQ(Module_Database::MainDatabaseFile(), d + '/' + layout.holder);
            // Every edit is written into the open file at once.
            Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Saved')");
            break;
        }
        case Through::UpdatePreferences: {
            Vane::UpdateChecker checker(chosen, "Vane_Preferences");
            EXPECT_EQ(checker.IgnoreVersionsPref(), QStringList{"1.1.0"}) << "read from the file it writes";
            checker.IgnoreVersion("1.2.0");
            break;
        }
        }

        const QStringList after = TestSupport::contentsOf(d);
        if (layout.holder.isEmpty()) {
            EXPECT_EQ(services.dialogs->messages,
                      QStringList{"An error occurred. Error: " + Platform::isolatedName(QDir::toNativeSeparators(chosen))
                                  + " is a link that cannot be followed."});
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_TRUE(services.dialogs->messages.isEmpty()) << services.dialogs->messages.join('\n').toStdString();
        EXPECT_EQ(without(after, layout.holder), without(before, layout.holder)) << "every other file keeps its bytes";
        const QString holder = d + '/' + layout.holder;
        if (!QFileInfo(holder).isFile() || QFileInfo(holder).isSymLink()) {
            ADD_FAILURE() << layout.holder.toStdString() << " was not written";
            continue;
        }
        if (layout.through == Through::UpdatePreferences) {
            EXPECT_TRUE(TestSupport::readFile(holder).contains("\"1.2.0\""));
        } else {
            Module_Database::setMainDatabase(nullptr); // the open file is let go
            EXPECT_EQ(TestSupport::Sqlite3Shell::output(holder, "SELECT LastName FROM Registrars ORDER BY Reg_ID;"),
                      layout.through == Through::OpenRecent ? "real/doc.kvdblite\nSaved" : "Saved");
        }
    }
}
