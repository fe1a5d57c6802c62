/*
 * Starts and stops the shared App object around a test, inside a temporary folder. Set-up
 * redirects the application data there and remembers the page factories; a test then starts the
 * App with arguments of its choice, and tear-down shuts it down before restoring the command line
 * and the factories. The document makers write database files for those starts to open.
 */
#include "tests/app/ShellTest.h"

#include "app/MainMenuBar.h"
#include "app/OpenRecentMenuItem.h"
#include "core/Module_Database.h"
#include "core/Module_Preferences.h"

#include <QDir>
#include <QFile>
#include <QMenu>

void ShellTest::SetUp()
{
    app = App::Current();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(temp.isValid());
    Module_Preferences::setApplicationDataFolder(temp.filePath(QStringLiteral("appdata")));
    for (int i = 0; i < Module_Navigation::kLayoutCount; ++i)
        mFactories[i] = Module_Navigation::PageFactoryFor(static_cast<Module_Navigation::Layouts>(i));
}

void ShellTest::TearDown()
{
    app->Shutdown();
    app->setCommandLine({QStringLiteral("kestrovane")});
    for (int i = 0; i < Module_Navigation::kLayoutCount; ++i)
        Module_Navigation::SetPageFactory(static_cast<Module_Navigation::Layouts>(i), mFactories[i]);
}

bool ShellTest::startWith(const QStringList& arguments)
{
    app->setCommandLine(QStringList{QStringLiteral("kestrovane")} + arguments);
    return app->Startup();
}

bool ShellTest::restart(const QStringList& arguments)
{
    app->Shutdown();
    return startWith(arguments);
}

QString ShellTest::prefFile() const
{
    return temp.filePath(QStringLiteral("appdata/Kestrovane/Kestrovane.pref"));
}

QString ShellTest::makeDocument(const QString& name)
{
    const QString path = temp.filePath(name);
    SQLiteDatabase file(path);
    file.CreateDatabase();
    EXPECT_TRUE(Module_Database::CreateMainDatabaseSchema(file));
    return path;
}

QString ShellTest::makeReadOnlyDocument(const QString& name)
{
    const QString path = makeDocument(name);
    {
        // The row has to go in before the header is changed, because SQLite refuses writes to the
        // file afterwards.
        SQLiteDatabase file(path);
        file.Connect();
        file.ExecuteSQL(QStringLiteral("INSERT INTO Registrars(LastName) VALUES('Ng')"));
    }
    QFile header(path);
    EXPECT_TRUE(header.open(QIODevice::ReadWrite));
    // Offset 18 holds SQLite's write version. A 3 is above the highest it knows, 2, so the file
    // opens read-only; the read version in the next byte stays as it was, which keeps the file
    // readable.
    EXPECT_TRUE(header.seek(18));
    EXPECT_EQ(header.write(QByteArray(1, '\x03')), 1);
    return path;
}

OpenRecentMenuItem* ShellTest::recentItem(const QString& caption)
{
    for (QAction* a : FileOpenRecent()->actions())
        if (auto* item = qobject_cast<OpenRecentMenuItem*>(a); item && item->caption() == caption)
            return item;
    return nullptr;
}
