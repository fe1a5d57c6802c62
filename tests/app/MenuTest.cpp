#include "tests/app/ShellTest.h"

#include "core/Module_Preferences.h"
#include "app/MainMenuBar.h"
#include "app/MainWindow.h"
#include "app/OpenRecentMenuItem.h"
#include "platform/Json.h"
#include "tests/support/Fixtures.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

// The Open Recent submenu as captions, top first.
QStringList recentMenu()
{
    QStringList captions;
    for (QAction* a : FileOpenRecent()->actions()) {
        if (auto* item = qobject_cast<OpenRecentMenuItem*>(a))
            captions << item->caption();
        else
            captions << a->objectName();
    }
    return captions;
}

} // namespace

TEST_F(ShellTest, MenuBarHoldsEveryItem)
{
    ASSERT_TRUE(startWith());
    struct Case {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    const Case cases[] = {
        {"FileMenu", "&File", ""},
        {"FileOpen", "&Open", "Ctrl+O"},
        {"FileOpenRecent", "Open Recent", ""},
        {"OpenRecentClear", "Clear", ""},
        {"FileQuit", "E&xit", ""},
        {"EditMenu", "&Edit", ""},
        {"EditUndo", "&Undo", "Ctrl+Z"},
        {"EditCut", "Cu&t", "Ctrl+X"},
        {"EditCopy", "&Copy", "Ctrl+C"},
        {"EditPaste", "&Paste", "Ctrl+V"},
        {"EditClear", "&Delete", ""},
        {"EditSelectAll", "Select &All", "Ctrl+A"},
        {"HelpMenu", "Help", ""},
        {"AboutItem", "About Kestrovane", ""},
    };
    MainMenuBar& bar = MainMenuBar::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* item = bar.Item(c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), c.caption);
        EXPECT_EQ(item->shortcut().toString(), c.shortcut);
        EXPECT_TRUE(item->isEnabled());
    }
    QStringList order;
    for (QAction* a : bar.Menu("EditMenu")->actions())
        order << a->objectName();
    EXPECT_EQ(order, (QStringList{"EditUndo", "EditSeparator1", "EditCut", "EditCopy", "EditPaste", "EditClear",
                                  "EditSeparator2", "EditSelectAll"}));
    EXPECT_EQ(recentMenu(), (QStringList{"UntitledSeparator", "OpenRecentClear"}));
    EXPECT_EQ(EditUndo(), bar.Item("EditUndo"));
    EXPECT_EQ(EditCut(), bar.Item("EditCut"));
    EXPECT_EQ(EditCopy(), bar.Item("EditCopy"));
    EXPECT_EQ(EditPaste(), bar.Item("EditPaste"));
    EXPECT_EQ(bar.Item("NoSuchItem"), nullptr);
    EXPECT_EQ(LocalizedConstants::kMenuShortcutKey(), "ctl");
    EXPECT_EQ(LocalizedConstants::kMenuShortcutKey("fr"), "ctl");
    // The main window shows the same menus.
    EXPECT_EQ(MainWindow::Existing()->menuBar()->actions().size(), 3);
}

TEST_F(ShellTest, MenuCommandsGoToTheFocusedOwnerFirst)
{
    ASSERT_TRUE(startWith());
    QWidget* page = MainWindow::Existing()->CurrentPage();
    auto* focused = new QPushButton(page);
    focused->show();
    focused->setFocus();
    QStringList asked;
    MainMenuBar& bar = MainMenuBar::Instance();
    bar.AddHandler("EditCopy", focused, [&] { asked << "focused"; return false; });
    bar.AddHandler("EditCopy", page, [&] { asked << "page"; return true; });
    const int appLevel = bar.AddHandler("EditCopy", nullptr, [&] { asked << "app"; return true; });
    QApplication::setActiveWindow(MainWindow::Existing());
    (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == focused; }, 2000);

    EXPECT_TRUE(bar.Dispatch("EditCopy"));
    EXPECT_EQ(asked, (QStringList{"focused", "page"}));

    // Handlers go with their owner.
    asked.clear();
    delete focused;
    EditCopy()->trigger();
    EXPECT_EQ(asked, QStringList{"page"});
    bar.RemoveHandler(appLevel);
}

TEST_F(ShellTest, RecentFilesKeepTheirOrderAcrossRuns)
{
    ASSERT_TRUE(startWith());
    const QString a = QDir::toNativeSeparators(makeDocument("A.kvdblite"));
    const QString b = QDir::toNativeSeparators(makeDocument("B.kvdblite"));
    for (const QString& f : {a, b, a}) {
        services.dialogs->openAnswers.push_back(f);
        MainMenuBar::Instance().Dispatch("FileOpen");
    }
    EXPECT_EQ(app->RecentFiles, (QStringList{a, b}));
    EXPECT_EQ(recentMenu(), (QStringList{a, b, "UntitledSeparator", "OpenRecentClear"}));

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(restart());
        EXPECT_EQ(app->RecentFiles, (QStringList{a, b}));
        EXPECT_EQ(recentMenu(), (QStringList{a, b, "UntitledSeparator", "OpenRecentClear"}));
    }

    FileOpenRecent()->actions().first()->trigger();
    ASSERT_EQ(services.opener->urls.size(), 1);
    EXPECT_EQ(services.opener->urls.first(), QUrl::fromLocalFile(QDir::fromNativeSeparators(a)));

    MainMenuBar::Instance().Item("OpenRecentClear")->trigger();
    EXPECT_TRUE(app->RecentFiles.isEmpty());
    EXPECT_EQ(recentMenu(), (QStringList{"UntitledSeparator", "OpenRecentClear"}));
    app->Shutdown();
    const Platform::Json stored = Platform::parseJson(QString::fromUtf8(TestSupport::readFile(prefFile())));
    EXPECT_EQ(stored.at("RecentFiles"), Platform::Json("[]"));
}

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
constexpr bool kCaseBlindFiles = true;
#else
constexpr bool kCaseBlindFiles = false;
#endif

TEST_F(ShellTest, StoredRecentFilesWithARepeatShowItOnce)
{
    struct Case {
        QStringList stored;
        QStringList menu;
    };
    const QList<Case> cases = {
        {{"/x/a.kvdblite", "/x/b.kvdblite", "/x/a.kvdblite", ""}, {"/x/a.kvdblite", "/x/b.kvdblite"}},
        // Letter case counts only where the file system ignores it.
        {{"/x/a.kvdblite", "/x/b.kvdblite", "/X/A.KVDBLITE"},
         kCaseBlindFiles ? QStringList{"/x/a.kvdblite", "/x/b.kvdblite"}
                         : QStringList{"/x/a.kvdblite", "/x/b.kvdblite", "/X/A.KVDBLITE"}},
    };
    QDir().mkpath(QFileInfo(prefFile()).path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.join(',').toStdString());
        app->Shutdown();
        Platform::Json list = Platform::Json::array();
        for (const QString& path : c.stored)
            list.push_back(path.toStdString());
        Platform::Json stored = Platform::Json::object();
        stored["RecentFiles"] = Platform::toJson(Platform::dumpJson(list));
        TestSupport::writeFile(prefFile(), Platform::dumpJson(stored).toUtf8());
        ASSERT_TRUE(startWith());
        EXPECT_EQ(app->RecentFiles, c.stored);
        EXPECT_EQ(recentMenu(), c.menu + QStringList({"UntitledSeparator", "OpenRecentClear"}));
    }

    // Opening a path again in other letters: one entry where case is ignored, a second one elsewhere.
    app->AddToRecentFiles("/X/B.kvdblite", true);
    if (kCaseBlindFiles)
        EXPECT_EQ(app->RecentFiles, (QStringList{"/X/B.kvdblite", "/x/a.kvdblite", "/X/A.KVDBLITE"}));
    else
        EXPECT_EQ(app->RecentFiles, (QStringList{"/X/B.kvdblite", "/x/a.kvdblite", "/x/b.kvdblite", "/X/A.KVDBLITE"}));
}

TEST_F(ShellTest, UnwritablePreferencesAreReportedOnceAtQuit)
{
    ASSERT_TRUE(startWith());
    QFile::remove(prefFile());
    ASSERT_TRUE(QDir().mkpath(prefFile()));
    app->Shutdown();
    EXPECT_EQ(services.dialogs->messages, QStringList{"Unable to save preferences"});
}
