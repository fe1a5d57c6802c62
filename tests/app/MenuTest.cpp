/*
 * Exercises the menus: which items exist, which handler gets a command, and how the recent files
 * list is kept, shown and stored. Commands are started through MainMenuBar::Dispatch() or by
 * triggering an action, with dialog answers queued first. The recent list exists twice:
 * app->RecentFiles holds every path and goes to the preferences file at Shutdown(), while the
 * submenu shows a shorter list made from it. Tests that plant a stored list therefore shut the
 * application down, write the file and start again.
 */
#include "tests/app/ShellTest.h"

#include "core/Module_Preferences.h"
#include "app/MainMenuBar.h"
#include "app/MainWindow.h"
#include "app/OpenRecentMenuItem.h"
#include "platform/Conventions.h"
#include "platform/Json.h"
#include "tests/support/Fixtures.h"

#include "core/Module_Database.h"
#include "platform/widgets/QtServices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The Open Recent submenu as captions, top first.
QStringList recentMenu()
{
    QStringList captions;
    // Recent documents are recognised by their class and give their caption; the separator and the
    // Clear item give their object name. One list comparison thus checks the paths, their order
    // and the fixed tail.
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
        // Compared with QKeySequence's portable text, which says "Ctrl+O" on every platform; empty
        // means the item has no shortcut.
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
        // Menus such as "FileMenu" are found by name in the same way as the items inside them.
        QAction* item = bar.Item(c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), c.caption);
        EXPECT_EQ(item->shortcut().toString(), c.shortcut);
        // This holds on the page shown at startup; the roster page switches the Edit items off
        // while it is up.
        EXPECT_TRUE(item->isEnabled());
    }
    // Looking items up by name would not notice two of them swapped, so the order, separators
    // included, is checked by object name.
    QStringList order;
    for (QAction* a : bar.Menu("EditMenu")->actions())
        order << a->objectName();
    EXPECT_EQ(order, (QStringList{"EditUndo", "EditSeparator1", "EditCut", "EditCopy", "EditPaste", "EditClear",
                                  "EditSeparator2", "EditSelectAll"}));
    EXPECT_EQ(recentMenu(), (QStringList{"UntitledSeparator", "OpenRecentClear"}));
    // These functions must return the very actions held by the bar; a second action with the same
    // caption would not reach the same handlers.
    EXPECT_EQ(EditUndo(), bar.Item("EditUndo"));
    EXPECT_EQ(EditCut(), bar.Item("EditCut"));
    EXPECT_EQ(EditCopy(), bar.Item("EditCopy"));
    EXPECT_EQ(EditPaste(), bar.Item("EditPaste"));
    // An unknown name gives null, so a caller has to check before using the result.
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
    // The button is a child of the page, so a command that starts at the focused widget can go on
    // to the page's handler.
    auto* focused = new QPushButton(page);
    focused->show();
    focused->setFocus();
    QStringList asked;
    MainMenuBar& bar = MainMenuBar::Instance();
    // Returning false declines the command and lets the next owner try; returning true ends the
    // search. The button declines and the page accepts, so "app" is never added to `asked`.
    bar.AddHandler("EditCopy", focused, [&] { asked << "focused"; return false; });
    bar.AddHandler("EditCopy", page, [&] { asked << "page"; return true; });
    // A null owner makes this an application-wide handler. No widget's deletion will take it away,
    // so its id is kept for removing it at the end.
    const int appLevel = bar.AddHandler("EditCopy", nullptr, [&] { asked << "app"; return true; });
    // QApplication::focusWidget() only reports a widget of the active window, so without this the
    // command might not start at the button.
    QApplication::setActiveWindow(MainWindow::Existing());
    (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == focused; }, 2000);

    EXPECT_TRUE(bar.Dispatch("EditCopy"));
    EXPECT_EQ(asked, (QStringList{"focused", "page"}));

    // Handlers go with their owner.
    asked.clear();
    delete focused;
    // Triggering the action takes the same route as Dispatch(). With the button gone its handler
    // is not called, and the page is the first to answer.
    EditCopy()->trigger();
    EXPECT_EQ(asked, QStringList{"page"});
    // The handler refers to the local `asked`, so it must not outlive this test.
    bar.RemoveHandler(appLevel);
}

TEST_F(ShellTest, RecentFilesKeepTheirOrderAcrossRuns)
{
    ASSERT_TRUE(startWith());
    // Each run starts on a new document: let it go when asked.
    services.dialogs->defaultButton = Platform::DialogButton::Alternate;
    // The recent list holds paths with native separators, so the expected ones are converted too
    // before strings are compared.
    const QString a = QDir::toNativeSeparators(makeDocument("A.kvdblite"));
    const QString b = QDir::toNativeSeparators(makeDocument("B.kvdblite"));
    // Opening A, B and A again gives [A], then [B, A], then [A, B]: a path that is already listed
    // moves to the top and is not added twice.
    for (const QString& f : {a, b, a}) {
        // The answer has to be queued before the command, because Dispatch() runs the file chooser
        // before it returns.
        services.dialogs->openAnswers.push_back(f);
        MainMenuBar::Instance().Dispatch("FileOpen");
    }
    EXPECT_EQ(app->RecentFiles, (QStringList{a, b}));
    EXPECT_EQ(recentMenu(), (QStringList{a, b, "UntitledSeparator", "OpenRecentClear"}));

    // The second run starts from what the first one wrote, so an order changed by either loading
    // or saving comes to light.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(restart());
        EXPECT_EQ(app->RecentFiles, (QStringList{a, b}));
        EXPECT_EQ(recentMenu(), (QStringList{a, b, "UntitledSeparator", "OpenRecentClear"}));
    }

    FileOpenRecent()->actions().first()->trigger();
    // The database reports an absolute path with forward slashes, so the native path is turned
    // back before comparing.
    EXPECT_EQ(Module_Database::MainDatabaseFile(), QFileInfo(QDir::fromNativeSeparators(a)).absoluteFilePath());
    EXPECT_EQ(app->RecentFiles, (QStringList{a, b}));

    MainMenuBar::Instance().Item("OpenRecentClear")->trigger();
    EXPECT_TRUE(app->RecentFiles.isEmpty());
    EXPECT_EQ(recentMenu(), (QStringList{"UntitledSeparator", "OpenRecentClear"}));
    // Shutdown() writes the preferences, so the file is read only after it.
    app->Shutdown();
    const Platform::Json stored = Platform::parseJson(QString::fromUtf8(TestSupport::readFile(prefFile())));
    // The list is stored as a string that contains JSON text, so an empty list is the string "[]"
    // and not an empty array.
    EXPECT_EQ(stored.at("RecentFiles"), Platform::Json("[]"));
}

TEST_F(ShellTest, OpenRecentOpensTheDocumentHereAfterTheSaveQuestion)
{
    ASSERT_TRUE(startWith());
    const QString a = QDir::toNativeSeparators(makeDocument("A.kvdblite"));
    // This path is never created, so opening it is bound to fail.
    const QString gone = QDir::toNativeSeparators(temp.filePath("Gone.kvdblite"));
    app->AddToRecentFiles(gone, true);
    // Added last, so it stands above the missing file in the submenu.
    app->AddToRecentFiles(a, true);
    const auto unsaved = Module_Database::MainDatabase();

    // A file that is gone says so, asks nothing and keeps its entry.
    recentItem(gone)->trigger();
    // The failure is reported before any question about the unsaved document: there is no point in
    // asking the user to give it up for a file that cannot be opened.
    EXPECT_EQ(services.dialogs->messages, QStringList{"Unable to open file " + gone});
    EXPECT_TRUE(services.dialogs->dialogs.isEmpty());
    EXPECT_EQ(Module_Database::MainDatabase(), unsaved);
    EXPECT_EQ(recentMenu(), (QStringList{a, gone, "UntitledSeparator", "OpenRecentClear"}));

    // The close question guards the new document.
    services.dialogs->buttons = {Platform::DialogButton::Cancel};
    recentItem(a)->trigger();
    // The missing file above asked nothing, so this one question comes from the second attempt.
    // Cancel stops the open, and the unsaved document stays.
    ASSERT_EQ(services.dialogs->dialogs.size(), 1);
    EXPECT_EQ(services.dialogs->dialogs[0].message, "This document has not been saved. Save before closing?");
    EXPECT_EQ(Module_Database::MainDatabase(), unsaved);

    services.dialogs->buttons = {Platform::DialogButton::Alternate};
    // Alternate is the "Don't Save" answer, so the new document is let go and the file takes its
    // place.
    recentItem(a)->trigger();
    EXPECT_EQ(Module_Database::MainDatabaseFile(), QFileInfo(QDir::fromNativeSeparators(a)).absoluteFilePath());
    // The opened document starts on the first page.
    EXPECT_EQ(MainWindow::Existing()->SelectedLayout(), Module_Navigation::Layouts::Registrars);
    EXPECT_TRUE(services.opener->urls.isEmpty()) << "the document is not handed to the system";
    EXPECT_EQ(recentMenu(), (QStringList{a, gone, "UntitledSeparator", "OpenRecentClear"}));
}

// Saving the new document first, over the very file being opened, would
// take that file from under the open that asked.
TEST_F(ShellTest, SavingOverTheDocumentBeingOpenedIsRefusedAndSaysSo)
{
    ASSERT_TRUE(startWith());
    const QString file = makeDocument("Roster.kvdblite");
    // The bytes are kept so that the end of the test can show the file was not touched.
    const QByteArray bytes = TestSupport::readFile(file);
    Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Nguyen')");
    const auto unsaved = Module_Database::MainDatabase();
    services.dialogs->openAnswers.push_back(file);
    services.dialogs->buttons = {Platform::DialogButton::Action}; // Save
    // The save dialog gets the same path as the open dialog, which is what sets up the clash.
    services.dialogs->saveAnswers.push_back(file);

    // Inside this one call the open dialog picks the file, the save question is answered with
    // Save, the save dialog names the same file, the save is refused, and the open is given up
    // with it.
    MainMenuBar::Instance().Dispatch("FileOpen");
    ASSERT_EQ(services.dialogs->dialogs.size(), 1);
    EXPECT_EQ(services.dialogs->dialogs[0].message, "This document has not been saved. Save before closing?");
    EXPECT_EQ(services.dialogs->messages,
              QStringList{"An error occurred. Error: " + Platform::isolatedName(QDir::toNativeSeparators(file))
                          + " is the document being opened, so it cannot be replaced."});
    EXPECT_EQ(Module_Database::MainDatabase(), unsaved) << "the new document stays open, unsaved";
    EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());
    EXPECT_EQ(TestSupport::readFile(file), bytes);
    // Hidden files are listed as well, so a temporary copy left by the refused save would be
    // found.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Roster.kvdblite"});
}

namespace {

// The real message boxes, in their own modal loops; file choosers stay fake.
class RealMessageBoxes final : public Platform::DialogService {
public:
    // `files` answers the two file choosers, so paths can still be queued on the fake service
    // while the message boxes are real.
    explicit RealMessageBoxes(std::shared_ptr<Platform::DialogService> files) : mFiles(std::move(files)) {}
    Platform::DialogButton showMessageDialog(const Platform::MessageDialogSpec& request) override
    {
        // Questions are passed on without being recorded, so `texts` holds plain notices only.
        return mReal.showMessageDialog(request);
    }
    void messageBox(const QString& text, QWidget* parent) override
    {
        // Recorded before the box opens, because the next call does not return until the box has
        // been dismissed.
        texts << text;
        mReal.messageBox(text, parent);
    }
    QString chooseOpenFile(const Platform::FileDialogSpec& request) override { return mFiles->chooseOpenFile(request); }
    QString chooseSaveFile(const Platform::FileDialogSpec& request) override { return mFiles->chooseSaveFile(request); }
    QStringList texts;

private:
    Platform::QtDialogService mReal;
    std::shared_ptr<Platform::DialogService> mFiles;
};

// Answers every message box that comes up, from inside its exec(): the button
// captioned `caption` when it has one, else its default button.
QTimer* answerBoxesWith(const QString& caption, int* answered)
{
    // The timer has no parent, so the caller owns it and must delete it. Its timeouts are also
    // delivered in the nested loop of a modal box, which is how a box can be answered while the
    // code that opened it is blocked.
    auto* timer = new QTimer;
    // The caption is copied but `answered` is a plain pointer, so the counter must outlive the
    // timer.
    QObject::connect(timer, &QTimer::timeout, [caption, answered] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A box that was just answered may remain among the top-level widgets until it is
            // deleted; skipping hidden ones keeps it from being counted twice.
            if (!box || !box->isVisible())
                continue;
            QAbstractButton* press = box->defaultButton();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == caption)
                    press = b;
            ++*answered;
            // A box with neither the caption nor a default button is rejected, so its loop ends
            // and the test cannot hang on it.
            if (press)
                press->click();
            else
                box->reject();
        }
    });
    timer->start(5);
    return timer;
}

} // namespace

TEST_F(ShellTest, OpenRecentWithRealModalBoxesOpensAReadOnlyDocument)
{
    ASSERT_TRUE(startWith());
    const QString file = QDir::toNativeSeparators(makeReadOnlyDocument("Archive.kvdblite"));
    app->AddToRecentFiles(file, true);
    auto real = std::make_shared<RealMessageBoxes>(services.dialogs);
    const auto previous = Platform::setDialogService(real);
    int answered = 0;
    // Declared after `answered`, so it is destroyed first and the timer never writes to a dead
    // counter. Only the save question has a button with this caption; the read-only notice gets
    // its default button.
    std::unique_ptr<QTimer> answering(answerBoxesWith(QStringLiteral("&Don't Save"), &answered));

    // The save question, then the read-only notice, each in a real nested loop
    // run from inside the menu item's own handler.
    recentItem(file)->trigger();
    Platform::setDialogService(previous);

    // Two boxes were answered but only one text was recorded, since the save question goes through
    // showMessageDialog().
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(real->texts, QStringList{App::kReadOnlyNotice});
    EXPECT_EQ(Module_Database::MainDatabaseFile(), QFileInfo(QDir::fromNativeSeparators(file)).absoluteFilePath());
    EXPECT_TRUE(Module_Database::MainDatabaseIsReadOnly());
    EXPECT_EQ(recentMenu(), (QStringList{file, "UntitledSeparator", "OpenRecentClear"}));
    // Deferred deletions normally wait for the event loop, which is not running here. Delivering
    // them now shows that the menu is still whole once any items given up during the open are
    // really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(recentMenu(), (QStringList{file, "UntitledSeparator", "OpenRecentClear"}));
}

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
// File names on these systems usually ignore letter case, so two spellings of a path are taken for
// one file.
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
    // In the first row four stored entries become two in the menu: the second "/x/a.kvdblite" and
    // the empty path are left out.
    const QList<Case> cases = {
        {{"/x/a.kvdblite", "/x/b.kvdblite", "/x/a.kvdblite", ""}, {"/x/a.kvdblite", "/x/b.kvdblite"}},
        // Letter case counts only where the file system ignores it.
        {{"/x/a.kvdblite", "/x/b.kvdblite", "/X/A.KVDBLITE"},
         kCaseBlindFiles ? QStringList{"/x/a.kvdblite", "/x/b.kvdblite"}
                         : QStringList{"/x/a.kvdblite", "/x/b.kvdblite", "/X/A.KVDBLITE"}},
    };
    // The preferences folder may not exist yet, and writing the file does not create it.
    QDir().mkpath(QFileInfo(prefFile()).path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.join(',').toStdString());
        // The running application has to stop first, because Shutdown() saves the preferences and
        // would overwrite a file planted earlier.
        app->Shutdown();
        Platform::Json list = Platform::Json::array();
        for (const QString& path : c.stored)
            list.push_back(path.toStdString());
        Platform::Json stored = Platform::Json::object();
        // Stored the way the application does it: the array is first turned into text, and that
        // text becomes the value.
        stored["RecentFiles"] = Platform::toJson(Platform::dumpJson(list));
        TestSupport::writeFile(prefFile(), Platform::dumpJson(stored).toUtf8());
        ASSERT_TRUE(startWith());
        // The list in memory keeps repeats and empty entries exactly as stored; only the submenu
        // leaves them out.
        EXPECT_EQ(app->RecentFiles, c.stored);
        EXPECT_EQ(recentMenu(), c.menu + QStringList({"UntitledSeparator", "OpenRecentClear"}));
    }

    // Opening a path again in other letters: one entry where case is ignored, a second one elsewhere.
    app->AddToRecentFiles("/X/B.kvdblite", true);
    // The list still holds the last case: a, b and "/X/A.KVDBLITE". Where case is ignored, the new
    // path replaces b, yet "/X/A.KVDBLITE" stays next to a, because adding a path removes only the
    // entries that match that path.
    if (kCaseBlindFiles)
        EXPECT_EQ(app->RecentFiles, (QStringList{"/X/B.kvdblite", "/x/a.kvdblite", "/X/A.KVDBLITE"}));
    else
        EXPECT_EQ(app->RecentFiles, (QStringList{"/X/B.kvdblite", "/x/a.kvdblite", "/x/b.kvdblite", "/X/A.KVDBLITE"}));
}

// A stored list of any length starts at once: the submenu shows the newest
// paths up to its bound, and the list behind it keeps every one.
TEST_F(ShellTest, ALongStoredListShowsItsNewestPaths)
{
    const int most = App::kMostRecentItems;
    QStringList stored;
    for (int i = 0; i < most + 200; ++i)
        stored << QStringLiteral("/docs/%1.kvdblite").arg(i);
    // The front of the list becomes 0, 1, 2, 1, 3 and so on, which puts a repeat inside the part
    // that the submenu shows.
    stored.insert(3, stored.at(1));
    Platform::Json list = Platform::Json::array();
    for (const QString& path : std::as_const(stored))
        list.push_back(path.toStdString());
    Platform::Json prefs = Platform::Json::object();
    prefs["RecentFiles"] = Platform::toJson(Platform::dumpJson(list));
    app->Shutdown();
    QDir().mkpath(QFileInfo(prefFile()).path());
    TestSupport::writeFile(prefFile(), Platform::dumpJson(prefs).toUtf8());
    ASSERT_TRUE(startWith());
    EXPECT_EQ(app->RecentFiles, stored);
    // One path more than the bound is taken, because the repeat at index 3 does not count.
    // Removing it leaves exactly `most` different paths, starting 0, 1, 2, 3.
    QStringList newest = stored.mid(0, most + 1);
    newest.removeAt(3);
    EXPECT_EQ(recentMenu(), newest + QStringList({"UntitledSeparator", "OpenRecentClear"}));

    // A new path goes on top and the oldest shown makes room; one shown already only moves.
    app->AddToRecentFiles(QStringLiteral("/docs/new.kvdblite"), true);
    // The repeat shifted the entries by one, so index 500 is "/docs/499.kvdblite". It must still
    // be in the submenu at this point, which needs kMostRecentItems to be at least 501; with a
    // smaller bound the expected list below would be one entry too long.
    app->AddToRecentFiles(stored.at(500), true);
    QStringList expected = newest;
    expected.prepend(QStringLiteral("/docs/new.kvdblite"));
    // The submenu was already full, so the new path pushes the last one out. The second path only
    // changes place, so nothing more is dropped for it.
    expected.removeLast();
    expected.removeOne(stored.at(500));
    expected.prepend(stored.at(500));
    EXPECT_EQ(recentMenu(), expected + QStringList({"UntitledSeparator", "OpenRecentClear"}));
    // Only the new path makes the full list longer. The submenu's bound does not shorten it, and
    // the stored repeat is still in it.
    EXPECT_EQ(app->RecentFiles.size(), stored.size() + 1);
    EXPECT_EQ(app->RecentFiles.mid(0, 2), (QStringList{stored.at(500), QStringLiteral("/docs/new.kvdblite")}));
}

TEST_F(ShellTest, UnwritablePreferencesAreReportedOnceAtQuit)
{
    ASSERT_TRUE(startWith());
    QFile::remove(prefFile());
    // A directory in the place of the preferences file makes writing it fail whatever rights the
    // user has. The file is removed first, because mkpath() cannot create a directory over it.
    ASSERT_TRUE(QDir().mkpath(prefFile()));
    app->Shutdown();
    // The whole list is compared, so a second report of the same failure would fail the test as
    // well.
    EXPECT_EQ(services.dialogs->messages, QStringList{"Unable to save preferences"});
}
