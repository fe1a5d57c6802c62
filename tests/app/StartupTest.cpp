/*
 * Checks how a run begins and how documents are opened: first the reading of the updater's
 * command-line flags, then whole runs of the App. The ShellTest cases queue answers in the faked
 * services where a dialog is expected, start the App or dispatch FileOpen, and then check the
 * recorded dialogs, messages and exit codes along with the main window, the main database and the
 * recent files. The fakes keep their records for the whole test, so the loops clear what they are
 * about to check. One test swaps in a page whose buttons throw, to follow exceptions through the
 * real application object.
 */
#include "tests/app/ShellTest.h"

#include "editors/cc_Registrars.h"

#include "app/MainMenuBar.h"
#include "app/MainWindow.h"
#include "app/NavigationPage.h"
#include "controls/SegmentedButton.h"
#include "core/AppClass.h"
#include "core/BuildSettings.h"
#include "core/Module_Database.h"
#include "core/Pictures.h"
#include "platform/Conventions.h"
#include "platform/DocumentLock.h"
#include "tests/support/Fixtures.h"
#include "update/engine/UpdateChecker.h"
#include "update/engine/VaneFlags.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTest>

using Platform::DialogButton;

namespace {

const QString kRelaunch = QStringLiteral(
    "Due to the nature of this update, you must relaunch the app manually. This only happens when you "
    "switch from a 32-bit to 64-bit version, or vice-versa.");

} // namespace

// Feeds whole command lines to both flag readers. The flag names must match in case, so
// --VANE-SUCCESS and --VANE-FAIL count for nothing, while the bit suffix is accepted in either
// case: 1.2_64-BIT gives version 1.2 and Is64bit.
TEST(VaneFlags, ReadTheCommandLineByteExact)
{
    struct Case {
        const char* line;
        bool succeeded;
        const char* version;
        Vane::BitTypes bits;
        bool failed;
    };
    using B = Vane::BitTypes;
    // The version is all that follows the flag, joined by single spaces, less a bit suffix at its
    // very end. "1.3.4 (232)_32-bit" arrives as two arguments and gives "1.3.4 (232)" with
    // Is32bit; in "1.2_64-bit more" the suffix is not last, so it stays in the version and the
    // bits are Unspecified.
    const Case cases[] = {
        {"app --vane-success 1.2.3_64-bit", true, "1.2.3", B::Is64bit, false},
        {"app --vane-success 1.3.4 (232)_32-bit", true, "1.3.4 (232)", B::Is32bit, false},
        {"app --vane-success 1.2.3", true, "1.2.3", B::Unspecified, false},
        {"app --vane-success", true, "", B::Unspecified, false},
        {"app --vane-success   1.2.3  ", true, "1.2.3", B::Unspecified, false},
        {"app --vane-success=1.2", true, "1.2", B::Unspecified, false},
        {"app --vane-success 1.2_64-bit more", true, "1.2_64-bit more", B::Unspecified, false},
        {"app --vane-success 1.2_64-BIT", true, "1.2", B::Is64bit, false},
        {"app --VANE-SUCCESS 1.2 --VANE-FAIL", false, "kept", B::Is32bit, false},
        {"app --vane-failure", false, "kept", B::Is32bit, false},
        {"app", false, "kept", B::Is32bit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Both outputs start with values that a successful read replaces, even when the flag has
        // no version after it: then they become "" and Unspecified. Finding "kept" and Is32bit
        // afterwards shows that a line without the flag left them alone.
        QString version = QStringLiteral("kept");
        B bits = B::Is32bit;
        // Runs of spaces vanish here, so "app --vane-success   1.2.3  " becomes just three
        // arguments.
        const QStringList arguments = QString::fromLatin1(c.line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        EXPECT_EQ(Vane::DidLastUpdateSucceed(arguments, version, bits), c.succeeded);
        EXPECT_EQ(version, QString::fromUtf8(c.version));
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(Vane::DidLastUpdateFail(arguments), c.failed);
    }
}

// Starts the App once per row with the flags an updater would pass, and checks which report
// appears and whether the run goes on after it.
TEST_F(ShellTest, PostUpdateReportAtStartup)
{
    struct Case {
        QStringList arguments;
        QString message;     // empty: no dialog
        QString explanation;
        QString button;
        QString messageBox;  // the plain box, if any
        bool quits;
    };
    const QString success = QStringLiteral("You have successfully updated from version ");
    // A previous 32-bit version counts as a switch of bitness, so its row expects the relaunch
    // text, a Quit button and the end of the run; the 64-bit row expects neither. When both flags
    // are given, success wins and no failure box appears. Failure alone uses the plain message box
    // and lets the run continue.
    const QList<Case> cases = {
        {{}, {}, {}, {}, {}, false},
        {{"--vane-success"}, success + ".", {}, "Cool!", {}, false},
        {{"--vane-success", "1.1.2_32-bit"}, success + "1.1.2 (32-bit).", kRelaunch, "Quit", {}, true},
        {{"--vane-success", "1.1.2_64-bit"}, success + "1.1.2.", {}, "Cool!", {}, false},
        {{"--vane-fail", "--vane-success", "1.1.2"}, success + "1.1.2.", {}, "Cool!", {}, false},
        {{"--vane-fail"}, {}, {}, {}, "The last update failed. Please try again.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Cleared before the restart, not after it, because the report is shown during start-up
        // and would otherwise be wiped along with the old records.
        services.dialogs->dialogs.clear();
        services.dialogs->messages.clear();
        services.quitter->exitCodes.clear();
        const bool running = restart(c.arguments);

        if (c.message.isEmpty()) {
            EXPECT_TRUE(services.dialogs->dialogs.isEmpty());
        } else {
            // Stops the test on a wrong count, since first() on an empty list is not allowed.
            ASSERT_EQ(services.dialogs->dialogs.size(), 1);
            const Platform::MessageDialogSpec& d = services.dialogs->dialogs.first();
            EXPECT_EQ(d.message, c.message);
            EXPECT_EQ(d.explanation, c.explanation);
            EXPECT_EQ(d.actionCaption, c.button);
            EXPECT_FALSE(d.cancelVisible);
            EXPECT_FALSE(d.alternateVisible);
            EXPECT_EQ(d.parent, nullptr);
        }
        EXPECT_EQ(services.dialogs->messages, c.messageBox.isEmpty() ? QStringList() : QStringList{c.messageBox});
        // A row that quits makes Startup return false and asks for exit code 0; a row that goes on
        // returns true and leaves no exit code at all.
        EXPECT_EQ(running, !c.quits);
        EXPECT_EQ(services.quitter->exitCodes, c.quits ? QList<int>{0} : QList<int>{});
        // A relaunch ends the run before the main window or a document exists.
        EXPECT_EQ(MainWindow::Existing() == nullptr, c.quits);
        EXPECT_EQ(Module_Database::MainDatabase() == nullptr, c.quits);
    }
}

// A run that ends at the relaunch notice must not write the preferences file, neither while
// starting nor while shutting down.
TEST_F(ShellTest, RelaunchNoticeLeavesThePreferencesAlone)
{
    // The folder does not exist yet in the fresh temporary directory, and writing a file does not
    // create its parents.
    QDir().mkpath(QFileInfo(prefFile()).path());
    // RecentFiles is itself JSON text inside a JSON string, hence the double escaping. The
    // comparison below is byte for byte, so even a rewrite with the same values but other spacing
    // would be noticed.
    const QByteArray stored = "{\"RecentFiles\": \"[\\\"/kept.kvdblite\\\"]\", \"Other\": 1}";
    TestSupport::writeFile(prefFile(), stored);

    EXPECT_FALSE(startWith({"--vane-success", "1.1.2_32-bit"}));
    // Shut down before the file is read, so that a save made on the way out would show up too.
    // TearDown then calls Shutdown a second time.
    app->Shutdown();

    EXPECT_EQ(TestSupport::readFile(prefFile()), stored);
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
}

// With no arguments the App must open an empty, unnamed document and show the first page. The test
// also pins the names and addresses in the application record.
TEST_F(ShellTest, StartsWithANewDocumentOnTheRegistrarPage)
{
    ASSERT_TRUE(startWith());

    ASSERT_NE(Module_Database::MainDatabase(), nullptr);
    // An empty file name is how a document that was never saved is told apart from one opened from
    // disk.
    EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());
    // The name filter leaves out SQLite's internal tables, such as sqlite_sequence, so that the
    // count of 6 covers the document's own tables only.
    const RowSet tables = Module_Database::db().SelectSQL(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    EXPECT_EQ(tables.rowCount(), 6);
    for (const auto& row : tables) {
        const RowSet count = Module_Database::db().SelectSQL(QStringLiteral("SELECT count(*) AS n FROM \"%1\"").arg(row.text("name")));
        EXPECT_EQ(count[0].integer("n"), 0) << row.text("name").toStdString();
    }

    MainWindow* window = MainWindow::Existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->NavigationSegmentedButton()->selectedIndex(), 0);
    EXPECT_EQ(window->SelectedLayout(), Module_Navigation::Layouts::Registrars);
    ASSERT_NE(window->CurrentPage(), nullptr);
    // Looks for the editor by type at any depth below the page, so the page's layout can change
    // without breaking this check.
    EXPECT_NE(window->CurrentPage()->findChild<cc_Registrars::cc_Registrars*>(), nullptr);

    const auto& record = Module_Global::ActiveApp();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Name, "Kestrovane");
    EXPECT_EQ(record->DatabaseFilename, "KestrovaneDatabase.db");
    EXPECT_EQ(record->VaneUpdateURL, QStringLiteral("https://") + BuildSettings::kUpdateHost
                                         + QStringLiteral("/kestrovane/KestrovaneVaneVersions.html"));
    EXPECT_EQ(record->SupportEmail, QString::fromUtf8(BuildSettings::kSupportEmail));
    EXPECT_EQ(AboutItem()->text(), "About Kestrovane");
    EXPECT_EQ(App::VanePublicKey(), QString::fromLatin1(BuildSettings::kVanePublicKey));
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
}

// The default picture must not be decoded during start-up; it is produced when it is first asked
// for.
TEST_F(ShellTest, UpdateWindowPictureWaitsUntilAWindowNeedsIt)
{
    ASSERT_TRUE(startWith());
    Vane::UpdateChecker* checker = MainWindow::Existing()->Checker.get();
    ASSERT_NE(checker, nullptr);
    // This has to come before the ResolvedDefaultImage call, which is the request that is allowed
    // to produce the picture.
    EXPECT_TRUE(checker->DefaultImage.isNull()) << "decoded before the first frame";
    EXPECT_TRUE(checker->DefaultUseTransparency);

    const QImage* picture = Pictures::rainbowtuvek();
    ASSERT_NE(picture, nullptr);
    // QImage compares content, so this holds for a copy of the picture as well as for the same
    // object.
    EXPECT_EQ(checker->ResolvedDefaultImage(), *picture);
}

// The named file is never created. A document that cannot be connected at launch gives one message
// and ends the run with exit code 0, before a window or database exists.
TEST_F(ShellTest, MissingDocumentAtStartupEndsTheRun)
{
    EXPECT_FALSE(startWith({temp.filePath("gone.kvdblite")}));

    EXPECT_EQ(services.dialogs->messages, QStringList{"Could not connect to MainDatabase"});
    EXPECT_EQ(services.quitter->exitCodes, QList<int>{0});
    EXPECT_EQ(MainWindow::Existing(), nullptr);
    EXPECT_EQ(Module_Database::MainDatabase(), nullptr);
}

TEST_F(ShellTest, DocumentGivenAtLaunchIsOpenedAndRemembered)
{
    const QString file = makeDocument("Term.kvdblite");
    ASSERT_TRUE(startWith({file}));

    // The two paths differ in form: the database reports the absolute path, while the recent list
    // holds native separators.
    EXPECT_EQ(Module_Database::MainDatabaseFile(), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(app->RecentFiles, QStringList{QDir::toNativeSeparators(file)});
    ASSERT_NE(MainWindow::Existing(), nullptr);
    EXPECT_EQ(MainWindow::Existing()->SelectedLayout(), Module_Navigation::Layouts::Registrars);
}

// Unlike at launch, a failed File > Open must not end the run: the database that was open stays
// the very same object, and the bad file is not added to the recent files.
TEST_F(ShellTest, FileOpenOfABadFileKeepsTheOpenDocument)
{
    ASSERT_TRUE(startWith());
    const auto before = Module_Database::MainDatabase();
    const QString notADatabase = temp.filePath("notes.kvdblite");
    // The file exists but its 4096 bytes lack the SQLite header, so it fails in a different way
    // from the second answer, which names no file at all.
    TestSupport::writeFile(notADatabase, QByteArray(4096, 'x'));

    for (const QString& answer : {notADatabase, temp.filePath("gone.kvdblite")}) {
        SCOPED_TRACE(answer.toStdString());
        services.dialogs->messages.clear();
        services.dialogs->openAnswers.push_back(answer);
        EXPECT_TRUE(MainMenuBar::Instance().Dispatch("FileOpen"));

        EXPECT_EQ(services.dialogs->messages, QStringList{"Could not connect to MainDatabase"});
        EXPECT_TRUE(services.quitter->exitCodes.isEmpty());
        EXPECT_FALSE(app->isQuitRequested());
        EXPECT_EQ(Module_Database::MainDatabase(), before);
        EXPECT_TRUE(app->RecentFiles.isEmpty());
    }
    // The requests are not cleared in the loop, so one per bad file adds up to 2.
    ASSERT_EQ(services.dialogs->openRequests.size(), 2);
    EXPECT_EQ(services.dialogs->openRequests[0].title, "Select a Kestrovane file");
    EXPECT_EQ(services.dialogs->openRequests[0].filter, "KestrovaneDatabase (*.kvdblite)");
}

// Opening a file over an unsaved document first asks whether to save it. Only "Don't Save" or a
// completed save may let the new file in; cancelling either dialog must leave document, page and
// recent files as they were.
TEST_F(ShellTest, FileOpenAsksTheCloseQuestionBeforeANewDocumentGoes)
{
    struct Case {
        const char* name;
        DialogButton answer;
        // Null and "" differ: null means the save dialog is not expected, so no answer is queued
        // for it.
        const char* saveAs; // the save dialog's answer after "&Save"; "" cancels it
        bool opens;
    };
    const Case cases[] = {
        {"don't save", DialogButton::Alternate, nullptr, true},
        {"cancel", DialogButton::Cancel, nullptr, false},
        {"save, dialog cancelled", DialogButton::Action, "", false},
        {"save", DialogButton::Action, "Kept.kvdblite", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(restart());
        // Each row gets its own file name, so a file remembered from an earlier row cannot satisfy
        // or spoil the checks on the recent files.
        const QString file = makeDocument(QStringLiteral("Spring %1.kvdblite").arg(c.name));
        const auto unsaved = Module_Database::MainDatabase();
        // This row marks the unsaved document: it is looked up again in the saved copy at the end
        // of the loop.
        unsaved->ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Ng')");
        MainWindow* window = MainWindow::Existing();
        // Leaves the first page, so that a successful open is seen to return to Registrars and a
        // cancelled one is seen to stay on Shifts.
        window->GoToPage(Module_Navigation::Layouts::Shifts);
        window->NavigationSegmentedButton()->setSelectedIndex(3);
        services.dialogs->dialogs.clear();
        services.dialogs->buttons = {c.answer};
        if (c.saveAs)
            services.dialogs->saveAnswers.push_back(*c.saveAs ? temp.filePath(c.saveAs) : QString());

        services.dialogs->openAnswers.push_back(file);
        EXPECT_TRUE(MainMenuBar::Instance().Dispatch("FileOpen"));

        ASSERT_EQ(services.dialogs->dialogs.size(), 1);
        EXPECT_EQ(services.dialogs->dialogs[0].message, "This document has not been saved. Save before closing?");
        EXPECT_EQ(services.dialogs->dialogs[0].alternateCaption, "&Don't Save");
        if (c.opens) {
            EXPECT_EQ(Module_Database::MainDatabaseFile(), QFileInfo(file).absoluteFilePath());
            EXPECT_EQ(window->NavigationSegmentedButton()->selectedIndex(), 0);
            EXPECT_EQ(window->SelectedLayout(), Module_Navigation::Layouts::Registrars);
            // value(0) gives an empty string for an empty list, so a missing entry fails the
            // comparison instead of reading out of range.
            EXPECT_EQ(app->RecentFiles.value(0), QDir::toNativeSeparators(file));
        } else {
            EXPECT_EQ(Module_Database::MainDatabase(), unsaved) << "the new document stays";
            EXPECT_TRUE(Module_Database::MainDatabaseFile().isEmpty());
            EXPECT_EQ(window->SelectedLayout(), Module_Navigation::Layouts::Shifts);
            EXPECT_FALSE(app->RecentFiles.contains(QDir::toNativeSeparators(file)));
        }
        // Reads the saved file itself: the name Ng there shows that the old document was written
        // out before the opened one took its place.
        if (c.saveAs && *c.saveAs) {
            SQLiteDatabase saved(temp.filePath(c.saveAs));
            saved.Connect();
            EXPECT_EQ(saved.SelectSQL("SELECT LastName FROM Registrars").row(0).text("LastName"), "Ng");
        }
    }
}

// Opens a read-only, a writable and a long-named file, each at launch and through File > Open.
// Both ways must give the same result: one notice where writing is impossible, none otherwise, and
// readable content in every row.
TEST_F(ShellTest, ReadOnlyDocumentOpensWithOneNotice)
{
    const QString readOnly = makeReadOnlyDocument("Archive.kvdblite");
    const QString writable = makeDocument("Current.kvdblite");
    {
        SQLiteDatabase file(writable);
        file.Connect();
        file.ExecuteSQL("INSERT INTO Registrars(LastName) VALUES('Ng')");
    }
    // SQLite can never make the journal beside a name this long.
    const QString longName = temp.filePath(QString(250 - 9, 'r') + ".kvdblite");
    ASSERT_TRUE(QFile::copy(writable, longName));
    struct Case {
        const char* name;
        bool atLaunch;
        QString file;
        QString notice;
    };
    const Case cases[] = {
        {"read-only at launch", true, readOnly, App::kReadOnlyNotice},
        {"read-only through File > Open", false, readOnly, App::kReadOnlyNotice},
        {"writable at launch", true, writable, {}},
        {"writable through File > Open", false, writable, {}},
        {"a name too long for its journal", true, longName, App::kNameTooLongNotice},
        {"a name too long, through File > Open", false, longName, App::kNameTooLongNotice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->Shutdown();
        services.dialogs->messages.clear();
        if (c.atLaunch) {
            ASSERT_TRUE(startWith({c.file}));
        } else {
            ASSERT_TRUE(startWith());
            // Answers "Don't Save" to the question about the new document that startWith has just
            // made, so that the queued file can replace it.
            services.dialogs->buttons = {DialogButton::Alternate};
            services.dialogs->openAnswers.push_back(c.file);
            MainMenuBar::Instance().Dispatch("FileOpen");
        }
        EXPECT_EQ(services.dialogs->messages, c.notice.isEmpty() ? QStringList{} : QStringList{c.notice});
        EXPECT_EQ(Module_Database::MainDatabaseFile(), QFileInfo(c.file).absoluteFilePath());
        // A name too long for its journal counts as read-only too, so the flag is expected exactly
        // where a notice is.
        EXPECT_EQ(Module_Database::MainDatabaseIsReadOnly(), !c.notice.isEmpty());
        EXPECT_EQ(MainWindow::Existing()->SelectedLayout(), Module_Navigation::Layouts::Registrars);
        EXPECT_EQ(Module_Database::db().SelectSQL("SELECT LastName FROM Registrars").row(0).text("LastName"), "Ng");
    }
    EXPECT_EQ(App::kReadOnlyNotice.count(QLatin1Char('.')), 1) << "one sentence";
}

TEST_F(ShellTest, ADocumentOpenInAnotherProgramOpensWithItsOwnNotice)
{
    const QString file = makeDocument("Shared.kvdblite");
    // The lock object lives until the end of the test body, so the document stays locked through
    // both passes. It stands in for a second program although it is held by this process.
    const DocumentLock otherProgram(file);
    ASSERT_TRUE(otherProgram.isHeld());
    for (const bool atLaunch : {true, false}) {
        SCOPED_TRACE(atLaunch ? "at launch" : "through File > Open");
        app->Shutdown();
        services.dialogs->messages.clear();
        if (atLaunch) {
            ASSERT_TRUE(startWith({file}));
        } else {
            ASSERT_TRUE(startWith());
            services.dialogs->buttons = {DialogButton::Alternate};
            services.dialogs->openAnswers.push_back(file);
            MainMenuBar::Instance().Dispatch("FileOpen");
        }
        EXPECT_EQ(services.dialogs->messages, QStringList{App::kOpenElsewhereNotice});
        EXPECT_EQ(Module_Database::MainDatabaseFile(), QFileInfo(file).absoluteFilePath());
        // Both flags must be set: a document locked elsewhere is also read-only, but it gets the
        // notice that names the cause instead of the general one.
        EXPECT_TRUE(Module_Database::MainDatabaseIsOpenElsewhere());
        EXPECT_TRUE(Module_Database::MainDatabaseIsReadOnly());
        EXPECT_EQ(MainWindow::Existing()->SelectedLayout(), Module_Navigation::Layouts::Registrars);
    }
    EXPECT_EQ(App::kOpenElsewhereNotice.count(QLatin1Char('.')), 1) << "one sentence";
}

// Both files can be reached but are not documents: one has no bytes, the other is a real SQLite
// database with an unrelated table. The message must name the file and the reason, and opening
// must leave the file's bytes unchanged.
TEST_F(ShellTest, AFileThatIsNotADocumentIsRefusedByName)
{
    const QString empty = temp.filePath("Empty.kvdblite");
    TestSupport::writeFile(empty, {});
    const QString foreign = temp.filePath("Foreign.kvdblite");
    {
        SQLiteDatabase other(foreign);
        other.CreateDatabase();
        other.ExecuteSQL("CREATE TABLE Something (x INTEGER)");
    }
    const auto refusal = [](const QString& file, const QString& reason) {
        return Platform::isolatedName(QDir::toNativeSeparators(file))
            + " cannot be opened as a Kestrovane document: " + reason + ".";
    };
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {empty, refusal(empty, "the file is empty, so it holds none of the document's tables")},
        {foreign, refusal(foreign, "it holds none of the document's tables")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Taken before either attempt and compared after both, so a schema written into the file
        // by the launch or by File > Open would be caught.
        const QByteArray before = TestSupport::readFile(c.file);
        // At launch the run ends, as it does for a file that cannot be connected.
        app->Shutdown();
        services.dialogs->messages.clear();
        services.quitter->exitCodes.clear();
        EXPECT_FALSE(startWith({c.file}));
        EXPECT_EQ(services.dialogs->messages, QStringList{c.message});
        EXPECT_EQ(services.quitter->exitCodes, QList<int>{0});
        EXPECT_EQ(Module_Database::MainDatabase(), nullptr);

        // Through File > Open the open document stays, and no question is asked.
        app->Shutdown();
        services.dialogs->messages.clear();
        services.quitter->exitCodes.clear();
        ASSERT_TRUE(startWith());
        const auto open = Module_Database::MainDatabase();
        // Cleared after start-up, so that any dialog found below comes from File > Open. None may
        // appear: the file must be refused before the user is asked about saving the open
        // document.
        services.dialogs->dialogs.clear();
        services.dialogs->openAnswers.push_back(c.file);
        MainMenuBar::Instance().Dispatch("FileOpen");
        EXPECT_EQ(services.dialogs->messages, QStringList{c.message});
        EXPECT_TRUE(services.dialogs->dialogs.isEmpty());
        EXPECT_TRUE(services.quitter->exitCodes.isEmpty());
        EXPECT_EQ(Module_Database::MainDatabase(), open);
        EXPECT_TRUE(app->RecentFiles.isEmpty());
        EXPECT_EQ(TestSupport::readFile(c.file), before);
    }
}

namespace {

// A page with two buttons that throw in different places: Raw lets its exception leave the slot,
// Guarded throws inside Platform::guard. The object names let the test find them, and the page
// owns both as their parent.
class ThrowingPage final : public NavigationPage {
public:
    ThrowingPage()
    {
        auto* raw = new QPushButton(QStringLiteral("Raw"), this);
        raw->setObjectName(QStringLiteral("btn_Raw"));
        raw->setGeometry(10, 10, 100, 30);
        // Nothing on the page catches this, so it travels out through Qt's event delivery and only
        // the application object is left to handle it.
        connect(raw, &QPushButton::clicked, this, [] { throw IOException(QStringLiteral("disk gone")); });
        auto* guarded = new QPushButton(QStringLiteral("Guarded"), this);
        guarded->setObjectName(QStringLiteral("btn_Guarded"));
        guarded->setGeometry(10, 50, 100, 30);
        connect(guarded, &QPushButton::clicked, this, [] {
            Platform::guard([] { throw KeyNotFoundException(QStringLiteral("no such key")); });
        });
    }
};

} // namespace

// Both throwing buttons must lead to the same error dialog, and the run must survive each of them
// with its document still open.
TEST_F(ShellTest, ExceptionFromAButtonIsReportedAndTheRunGoesOn)
{
    // Set before startWith, because the first page is built during start-up. TearDown puts the
    // remembered factory back, so later tests get the real page.
    Module_Navigation::SetPageFactory(Module_Navigation::Layouts::Registrars, [] { return new ThrowingPage; });
    ASSERT_TRUE(startWith());
    MainWindow* window = MainWindow::Existing();
    const auto document = Module_Database::MainDatabase();

    struct Case {
        const char* button;
        const char* className;
        const char* message;
    };
    const Case cases[] = {
        {"btn_Raw", "IOException", "disk gone"},
        {"btn_Guarded", "KeyNotFoundException", "no such key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        services.dialogs->dialogs.clear();
        auto* button = window->CurrentPage()->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        // "OK" on the reporter's caution dialog: no report, the run goes on.
        services.dialogs->buttons = {Platform::DialogButton::Action};
        // The click is delivered before this call returns, so the dialog it causes is already
        // recorded when the next lines look for it.
        QTest::mouseClick(button, Qt::LeftButton);

        ASSERT_EQ(services.dialogs->dialogs.size(), 1);
        EXPECT_EQ(services.dialogs->dialogs[0].message, "An Error Occurred");
        EXPECT_EQ(services.dialogs->dialogs[0].alternateCaption, "Report Error") << c.className << c.message;
        EXPECT_FALSE(app->isQuitRequested());
        EXPECT_EQ(Module_Database::MainDatabase(), document);
    }

    // Still answering: another page can be shown.
    SegmentedButton* bar = window->NavigationSegmentedButton();
    // Clicks the middle of the second segment, as indexes start at 0, which must bring up the
    // Terms page. A real click also shows that events still reach the window after two exceptions.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentRect(1).center());
    EXPECT_EQ(window->SelectedLayout(), Module_Navigation::Layouts::Terms);
}
