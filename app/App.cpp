/*
 * Runs the application from construction to teardown and keeps its one open document, its recent
 * files and its menu commands in step. The constructor registers the object, its menu handlers and
 * the platform hooks; Run then goes through Startup, the event loop and Shutdown. Startup raises
 * Open, then one document event, and gives up as soon as Quit has set mQuitRequested. A file goes
 * through connecting first and showDocument second, so the current document stays in place until
 * its replacement is ready. RecentFiles is filled from the preferences by Open, mirrored in the
 * Open Recent submenu, and written back by Close.
 */
#include "app/App.h"
#include "reporter/Reporter.h"

#include "app/MainMenuBar.h"
#include "app/MainWindow.h"
#include "app/Module_Navigation.h"
#include "app/OpenRecentMenuItem.h"
#include "app/win_About.h"
#include "app/win_TextArea.h"
#include "controls/SegmentedButton.h"
#include "core/AppClass.h"
#include "core/AppVersion.h"
#include "core/BuildSettings.h"
#include "core/FileTypes.h"
#include "core/Module_Database.h"
#include "core/Module_Preferences.h"
#include "platform/DocumentCloser.h"
#include "platform/FileNames.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/StrictJson.h"
#include "update/engine/PublisherKey.h"
#include "update/engine/VaneFlags.h"
#include "update/install/UpdateInitiater.h"
#include "update/window/UpdateWindowPresenter.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSet>

#include <cmath>

#ifndef KV_BUILD_MOMENT
// Seconds since the Unix epoch, the unit BuildDateTime reads; a value defined by the build takes
// precedence over this one.
#define KV_BUILD_MOMENT 1587877141
#endif

namespace {

App*& instanceSlot()
{
    static App* instance = nullptr;
    return instance;
}

// Paths are compared the way the platform's file system compares names.
QString pathKey(const QString& path)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // The folded text serves only as a key for comparing; the path that is shown and stored keeps
    // its own case. Separators are not folded, so "a/b" and "a\b" stay different.
    return path.toCaseFolded();
#else
    return path;
#endif
}

bool samePath(const QString& a, const QString& b)
{
    return pathKey(a) == pathKey(b);
}

constexpr bool kIs64bitBuild = sizeof(void*) == 8;

// The update window's hand-over closes the running application's document.
class AppDocumentCloser final : public Platform::DocumentCloser {
public:
    bool closeDocument() override
    {
        // The application is looked up at each call instead of being stored, because App's
        // destructor leaves this closer registered. Without an application there is nothing to
        // close, and the hand-over may go on.
        App* app = App::Current();
        return !app || app->CloseDocumentForHandOver();
    }
    void reopenDocument() override
    {
        if (App* app = App::Current())
            app->ReopenDocumentAfterHandOver();
    }
};

} // namespace

App::App(int& argc, char** argv)
    : Platform::GuardedApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kestrovane"));
    setApplicationVersion(QString::fromLatin1(AppVersion::ShortVersion));
    // The file types exist before any dialog filters by them.
    FileTypes1::All();
    DocFileTypes::All();
    // From here on App::Current() and TheApp() find this object.
    instanceSlot() = this;
    mCommandLine = arguments();

    MainMenuBar& bar = MainMenuBar::Instance();
    // The owner passed is the application, which is not a widget, so Dispatch asks these handlers
    // only after those of the focused and visible widgets.
    bar.AddHandler(QStringLiteral("AboutItem"), this, [this] { return AboutItem_Action(); });
    bar.AddHandler(QStringLiteral("FileOpen"), this, [this] { return FileOpen_Action(); });
    bar.AddHandler(QStringLiteral("OpenRecentClear"), this, [this] { return OpenRecentClear_Action(); });
    // The platform's quit item: the main window's close question decides.
    bar.AddHandler(QStringLiteral("FileQuit"), this, [this] {
        // The handler answers true whether or not the window really closes, since a refused close
        // has still dealt with the command.
        if (MainWindow* window = MainWindow::Existing())
            window->close();
        else
            Quit(0);
        return true;
    });

    // This hook captures the object and the next one receives the address of a member, so the
    // destructor has to take both back.
    Platform::setUnhandledExceptionHandler([this](const RuntimeException& e) { return UnhandledException(e); });
    Vane::SetApplicationInitiater(&UpdateInitiater);
    Platform::setDocumentCloser(std::make_shared<AppDocumentCloser>());
    VaneUpdateWindow::InstallUpdateWindow();
    Module_Navigation::RegisterPages();
}

App::~App()
{
    // The hooks that lead back into this object go first, then the windows, and the menu bar last
    // because windows show its menus. Shutdown destroys the windows as well; repeating it here
    // covers an object whose Run was not called.
    Platform::setUnhandledExceptionHandler({});
    Vane::SetApplicationInitiater(nullptr);
    VaneUpdateWindow::UninstallUpdateWindow();
    win_About::Destroy();
    win_TextArea::Destroy();
    MainWindow::Destroy();
    MainMenuBar::Destroy();
    // Clears the slot only while it still names this object, so the registration of another one
    // made since is kept.
    if (instanceSlot() == this)
        instanceSlot() = nullptr;
}

App* App::Current()
{
    return instanceSlot();
}

App& TheApp()
{
    App* app = App::Current();
    if (!app)
        throw NilObjectException(QStringLiteral("There is no application object."));
    return *app;
}

void App::setCommandLine(const QStringList& arguments)
{
    mCommandLine = arguments;
}

QString App::DocumentArgument() const
{
    // Index 0 is the program itself. With "prog -x a.db --vane-y b.db" the loop skips -x and
    // returns a.db; with "prog --vane-y b.db" it stops at the flag and the result is empty.
    for (qsizetype i = 1; i < mCommandLine.size(); ++i) {
        const QString& arg = mCommandLine[i];
        // Everything after a post-update flag belongs to it.
        if (arg.startsWith(QLatin1String("--vane-")))
            break;
        if (arg.isEmpty() || arg.startsWith(QLatin1Char('-')))
            continue;
        return arg;
    }
    return {};
}

int App::Run()
{
    int code = 0;
    // Shutdown follows in both cases. The code comes from the event loop when it ran, otherwise
    // from the Quit call that ended the start.
    if (Startup())
        code = exec();
    else
        code = mExitCode;
    Shutdown();
    return code;
}

bool App::Startup()
{
    // Cleared here so that a Quit from an earlier run of the same object does not end this one.
    mQuitRequested = false;
    mExitCode = 0;
    Platform::guard([&] { Open(); });
    // Open quits after a relaunch notice, and then no document may be opened.
    if (mQuitRequested)
        return false;
    const QString document = DocumentArgument();
    Platform::guard([&] {
        if (document.isEmpty())
            NewDocument();
        else
            OpenDocument(document);
    });
    if (mQuitRequested)
        return false;
    // The document events normally fetch the window themselves; this covers one that ended before
    // reaching it without asking to quit.
    Platform::guard([&] { MainWindow::Instance(); });
    return !mQuitRequested;
}

void App::Shutdown()
{
    // Close comes first because it saves RecentFiles, which is emptied further down. The windows
    // go before the main database is dropped.
    Platform::guard([&] { Close(); });
    win_About::Destroy();
    win_TextArea::Destroy();
    MainWindow::Destroy();
    if (QMenu* menu = FileOpenRecent()) {
        for (QAction* action : menu->actions()) {
            // The cast picks out the document items; the separator and the Clear item stay, as the
            // menu bar outlives the run. actions() returns a copy of the list, so removing from
            // the menu does not disturb the loop.
            if (qobject_cast<OpenRecentMenuItem*>(action)) {
                menu->removeAction(action);
                // Deleted at once, unlike in the menu handlers, because the event loop that
                // deleteLater relies on has ended.
                delete action;
            }
        }
    }
    RecentFiles.clear();
    Module_Database::setMainDatabase(nullptr);
    mHandOverDocument.reset();
    mHandOverFile.reset();
    // A later run must load the preferences again before its Close may write them.
    mPreferencesLoaded = false;
    mPrefFolder.clear();
}

void App::Open()
{
    // First in order, because the preferences below are looked up by the name in this record.
    SetActiveApp();
    CheckPostVaneUpdate();
    // A relaunch notice ends the run here: nothing further is loaded, so the
    // Close event has no preferences to write back.
    if (mQuitRequested)
        return;
    Module_Preferences::InitializePreferences(Module_Global::ActiveApp()->Name);
    // Set only once the loading has returned: if it throws, Close finds false and leaves the
    // stored preferences alone.
    mPreferencesLoaded = true;
    PopulateRecentFiles();
}

void App::SetActiveApp()
{
    // A reference to the shared record itself, so the assignment below fills it for the whole
    // program. An existing record is kept and only its address fields are refreshed.
    auto& record = Module_Global::ActiveApp();
    if (!record)
        record = std::make_shared<AppClass>(QStringLiteral("Kestrovane"), QStringLiteral("KestrovaneDatabase.db"));
    record->VaneUpdateURL = mUpdateManifestUrl.value_or(QString::fromUtf8(BuildSettings::kUpdateManifestUrl));
    record->SupportEmail = QString::fromUtf8(BuildSettings::kSupportEmail);
    if (QAction* about = AboutItem())
        about->setText(QStringLiteral("About ") + record->Name);
}

void App::CheckPostVaneUpdate()
{
    QString version;
    Vane::BitTypes bits = Vane::BitTypes::Unspecified;
    // Three outcomes: success goes on below, a reported failure shows a message, and an ordinary
    // launch returns without a word.
    if (!Vane::DidLastUpdateSucceed(mCommandLine, version, bits)) {
        if (Vane::DidLastUpdateFail(mCommandLine))
            Platform::dialogs().messageBox(QStringLiteral("The last update failed. Please try again."));
        return;
    }
    QString message = QStringLiteral("You have successfully updated from version ") + version;
    QString explanation;
    // A 64-bit build that is told Is32bit and version 1.2 says "updated from version 1.2
    // (32-bit)." and offers only Quit. Unspecified equals neither value, so it leads to the plain
    // message without a relaunch.
    const Vane::BitTypes otherBitness = kIs64bitBuild ? Vane::BitTypes::Is32bit : Vane::BitTypes::Is64bit;
    const bool relaunch = bits == otherBitness;
    if (relaunch) {
        message += kIs64bitBuild ? QStringLiteral(" (32-bit)") : QStringLiteral(" (64-bit)");
        explanation = QStringLiteral("Due to the nature of this update, you must relaunch the app manually. "
                                     "This only happens when you switch from a 32-bit to 64-bit version, or vice-versa.");
    }
    message += QLatin1Char('.');

    Platform::MessageDialogSpec request;
    request.message = message;
    request.explanation = explanation;
    request.actionCaption = relaunch ? QStringLiteral("Quit") : QStringLiteral("Cool!");
    // With one button left there is no choice to read, so the dialog's answer is not used.
    request.cancelVisible = false;
    request.alternateVisible = false;
    Platform::dialogs().showMessageDialog(request);
    // Sets mQuitRequested, which Open tests right after this method and Startup tests after Open.
    if (relaunch)
        Quit(0);
}

void App::NewDocument()
{
    if (!Module_Database::OpenMainDatabaseInMemory()) {
        Platform::dialogs().messageBox(QStringLiteral("Could not connect to MainDatabase in memory"));
        // During the start this makes Startup return false, so the event loop is not entered
        // without a document.
        Quit(0);
        return;
    }
    MainWindow& window = MainWindow::Instance();
    // Index 0 and the Registrars page are set as a pair wherever a document is shown; change them
    // together.
    window.NavigationSegmentedButton()->setSelectedIndex(0);
    window.GoToPage(Module_Navigation::Layouts::Registrars);
}

const QString App::kReadOnlyNotice =
    QStringLiteral("This document is read-only: you can look through it, but no change you make will be saved.");
const QString App::kNameTooLongNotice = QStringLiteral(
    "This document is read-only: its file name is too long for SQLite to keep its journal beside it, so no change "
    "you make will be saved. Give the file a shorter name to edit it.");
const QString App::kOpenElsewhereNotice = QStringLiteral(
    "This document is open in another window of Kestrovane, so it is read-only here: you can look through it, "
    "but no change you make in this window will be saved.");

void App::OpenDocument(const QString& file)
{
    // Read before connecting, so that couldNotConnect can tell a launch without a document from a
    // failed attempt beside an open one.
    const bool hadDocument = Module_Database::MainDatabase() != nullptr;
    QString refusal;
    std::optional<Module_Database::ConnectedDocument> document = Module_Database::ConnectMainDatabase(file, &refusal);
    if (!document) {
        couldNotConnect(hadDocument, refusal);
        return;
    }
    showDocument(std::move(*document));
}

bool App::OpenChosenDocument(const QString& file)
{
    // Connecting does not replace the main database; showDocument does that. Until then each early
    // return drops the new connection and leaves the current document as it was.
    const bool hadDocument = Module_Database::MainDatabase() != nullptr;
    QString refusal;
    std::optional<Module_Database::ConnectedDocument> document = Module_Database::ConnectMainDatabase(file, &refusal);
    if (!document) {
        couldNotConnect(hadDocument, refusal);
        return false;
    }
    // Asked only now, so a file that cannot be opened costs no question; a new
    // document lives in memory only and would be lost without it.
    if (MainWindow* window = MainWindow::Existing(); window && !window->MayLeaveDocument())
        return false;
    showDocument(std::move(*document));
    return true;
}

void App::couldNotConnect(bool hadDocument, const QString& refusal)
{
    // An empty refusal means no reason was given, so the general text is used.
    Platform::dialogs().messageBox(refusal.isEmpty() ? QStringLiteral("Could not connect to MainDatabase") : refusal);
    // Only a launch without any document ends here; an open document is kept.
    if (!hadDocument)
        Quit(0);
}

void App::showDocument(Module_Database::ConnectedDocument document)
{
    // Taken before the next line moves the document away.
    const QString path = QDir::toNativeSeparators(document.file);
    Module_Database::UseMainDatabase(std::move(document));
    MainWindow& window = MainWindow::Instance();
    window.NavigationSegmentedButton()->setSelectedIndex(0);
    window.GoToPage(Module_Navigation::Layouts::Registrars);
    // SQLite opens such a file without a word and only the first edit would
    // fail: say it once, up front.
    const QString notice = Module_Database::MainDatabaseIsOpenElsewhere() ? kOpenElsewhereNotice
        : Module_Database::MainDatabaseNameIsTooLong()                     ? kNameTooLongNotice
        : Module_Database::MainDatabaseIsReadOnly()                        ? kReadOnlyNotice
                                                                           : QString();
    // The tests above are ordered from the most specific cause to the general one, so a file that
    // is open elsewhere and also read-only brings up one box, with the first text.
    if (!notice.isEmpty()) {
        qCInfo(lcApp).noquote() << "Notice:" << notice;
        Platform::dialogs().messageBox(notice, &window);
    }
    // Reached only after a successful connection, so a file that failed to open does not enter the
    // list from here.
    AddToRecentFiles(path, true);
}

void App::Close()
{
    Platform::guard([&] {
        Module_Preferences::Prefs* prefs = Module_Preferences::Preferences();
        // Without loaded preferences RecentFiles is not the stored list, and saving it would
        // overwrite that list. The return leaves only the lambda, so the reset at the end of Close
        // still runs.
        if (!mPreferencesLoaded || !prefs)
            return;
        Platform::Json list = Platform::Json::array();
        for (const QString& path : std::as_const(RecentFiles))
            list.push_back(path.toStdString());
        // The list is stored as JSON text inside a string value, such as ["/a.db","/b.db"];
        // PopulateRecentFiles reads the string and parses it again.
        prefs->Set(QStringLiteral("RecentFiles"), Platform::toJson(Platform::dumpJson(list)));
        if (!prefs->Save())
            Platform::dialogs().messageBox(QStringLiteral("Unable to save preferences"));
    });
    UpdateInitiater.reset();
}

bool App::CloseDocumentForHandOver()
{
    MainWindow* window = MainWindow::Existing();
    // The question comes before anything is changed, so a refusal leaves the document and the
    // hand-over fields untouched.
    if (window && window->CancelClose())
        return false;
    // The optional has three states: unset means nothing was handed over, an empty name means a
    // document in memory, and any other text is the file to open again.
    mHandOverFile = Module_Database::MainDatabaseFile();
    // A new document has no file to open again: its data waits here until the quit.
    mHandOverDocument = mHandOverFile->isEmpty() ? Module_Database::MainDatabase() : nullptr;
    // The page is closed while the database it was showing is still set.
    if (window)
        window->ClosePage();
    Module_Database::setMainDatabase(nullptr);
    return true;
}

void App::ReopenDocumentAfterHandOver()
{
    // Unset when no close took place or when an earlier call has already put the document back.
    if (!mHandOverFile)
        return;
    // Both members are emptied before anything is reopened, so a second call does nothing and the
    // kept data has one holder fewer.
    const QString file = *mHandOverFile;
    std::shared_ptr<SQLiteDatabase> document = std::move(mHandOverDocument);
    mHandOverFile.reset();
    mHandOverDocument.reset();
    if (!file.isEmpty()) {
        // The hand-over left no main database, so unless one was set since, a file that fails to
        // open now is treated like a failed launch and ends the run.
        OpenDocument(file);
        return;
    }
    if (!document)
        return;
    Module_Database::setMainDatabase(std::move(document));
    MainWindow& window = MainWindow::Instance();
    window.NavigationSegmentedButton()->setSelectedIndex(0);
    window.GoToPage(Module_Navigation::Layouts::Registrars);
}

bool App::UnhandledException(const RuntimeException& e)
{
    // The reporter fills itself from the identity record, never throws, and
    // answers handled, so the program goes on with the same document.
    return Reporter::HandleUnhandledException(e);
}

bool App::AboutItem_Action()
{
    MainWindow& main = MainWindow::Instance();
    win_About& about = win_About::Instance();
    const QRect m = main.geometry();
    const QRect a = about.geometry();
    // Centres the About window on the main one. With a main top of 100 and heights of 601 and 300
    // this gives 150.5 + 100 = 250.5, cut to 250. Dividing by 2.0 keeps the half until the sum is
    // complete.
    const int top = static_cast<int>(std::trunc((m.height() - a.height()) / 2.0 + m.top()));
    const int left = static_cast<int>(std::trunc((m.width() - a.width()) / 2.0 + m.left()));
    about.setGeometry(left, top, a.width(), a.height());
    return true;
}

bool App::FileOpen_Action()
{
    Platform::FileDialogSpec request;
    request.title = QStringLiteral("Select a Kestrovane file");
    request.filter = FileTypes1::KestrovaneDatabase().filter();
    request.parent = MainWindow::Existing();
    const QString file = Platform::dialogs().chooseOpenFile(request);
    if (!file.isEmpty())
        OpenChosenDocument(file);
    // True even when no file was chosen or it did not open: the command is dealt with, and
    // Dispatch asks no further handler.
    return true;
}

bool App::OpenRecentClear_Action()
{
    if (QMenu* menu = FileOpenRecent()) {
        const QList<QAction*> actions = menu->actions();
        // Works on a copy of the list, from the end. The separator and the Clear item fail the
        // cast and stay.
        for (qsizetype i = actions.size() - 1; i >= 0; --i) {
            if (qobject_cast<OpenRecentMenuItem*>(actions[i])) {
                menu->removeAction(actions[i]);
                actions[i]->deleteLater();
            }
        }
    }
    // Only the list in memory is emptied; the stored one follows when Close saves.
    RecentFiles.clear();
    return true;
}

void App::AddToRecentFiles(const QString& path, bool updateList)
{
    if (path.isEmpty())
        return;
    if (QMenu* menu = FileOpenRecent()) {
        const QList<QAction*> actions = menu->actions();
        OpenRecentMenuItem* oldest = nullptr;
        int shown = 0;
        // New items go on top, so walking from the bottom meets the oldest document item first.
        for (qsizetype i = actions.size() - 1; i >= 0; --i) {
            auto* item = qobject_cast<OpenRecentMenuItem*>(actions[i]);
            if (!item)
                continue;
            if (samePath(item->caption(), path)) {
                menu->removeAction(item);
                // Deleted later, so that an item whose own signal led here stays valid until that
                // signal has been handled.
                item->deleteLater();
                // Removing the duplicate already makes room, so no other item has to go. Reopening
                // B in a submenu of A, B, C gives B, A, C.
                oldest = nullptr;
                break;
            }
            oldest = oldest ? oldest : item;
            ++shown;
        }
        // The new one goes on top: the oldest makes room for it.
        if (oldest && shown >= kMostRecentItems) {
            // With 1000 items shown and a new path, the oldest goes, leaving 999, and the new item
            // brings it back to 1000. With 999 shown nothing is removed.
            menu->removeAction(oldest);
            oldest->deleteLater();
        }
        // Stays unset for a path that is not absolute, so the item is given the text without a
        // file behind it.
        std::optional<QString> file;
        const QString local = QDir::fromNativeSeparators(path);
        if (QDir::isAbsolutePath(local)) {
            // The file the system opens for that path. One it cannot reach
            // keeps the path, which then says "Unable to open file".
            const Platform::LinkedFile linked = Platform::linkedFile(local);
            file = linked.path.isEmpty() ? local : linked.path;
        }
        auto* item = new OpenRecentMenuItem(path, file, menu);
        // Read again because the removals above may have changed the first entry. Inserting before
        // it puts the item on top; a null position appends to an empty menu.
        const QList<QAction*> now = menu->actions();
        menu->insertAction(now.isEmpty() ? nullptr : now.constFirst(), item);
    }
    // PopulateRecentFiles passes false, since it has already set RecentFiles and only the submenu
    // is to be filled.
    if (updateList) {
        for (qsizetype i = 0; i < RecentFiles.size(); ++i) {
            if (samePath(RecentFiles[i], path)) {
                RecentFiles.removeAt(i);
                break;
            }
        }
        RecentFiles.prepend(path);
    }
}

void App::PopulateRecentFiles()
{
    Module_Preferences::Prefs* prefs = Module_Preferences::Preferences();
    if (!prefs)
        throw NilObjectException(QStringLiteral("The preferences are not loaded."));
    // Written by someone else too: a list that is not one, or an item that is
    // not a path, is left out with a word on the log, never the reporter.
    Platform::Json stored;
    // A text that does not parse leaves `stored` null, which the array test below reports together
    // with valid JSON of another kind.
    try {
        stored = Platform::parseStrictJson(prefs->GetString(QStringLiteral("RecentFiles")), {.keysOnce = false});
    } catch (const JSONException&) {
    }
    const auto warn = [&](const QString& what) {
        qCWarning(lcApp).noquote() << QStringLiteral("The preference \"RecentFiles\" in %1 %2")
                                          .arg(QDir::toNativeSeparators(prefs->file()), what);
    };
    if (!stored.is_array()) {
        warn(QStringLiteral("is not the text of a list of documents; no recent files are shown"));
        stored = Platform::Json::array();
    }
    qsizetype leftOut = 0;
    const QStringList list = Platform::jsonStrings(stored, &leftOut);
    if (leftOut > 0)
        warn(QStringLiteral("holds %1 items that are not paths; they are left out").arg(leftOut));
    // The full list is kept, repeated and surplus entries included, and is what Close writes back;
    // only the submenu is reduced.
    RecentFiles = list;
    // The submenu holds each path once, where it first stands, and the newest
    // kMostRecentItems of them; added from the last up, each goes on top.
    QStringList shown;
    QSet<QString> seen;
    for (const QString& path : list) {
        if (shown.size() == kMostRecentItems)
            break;
        // Where case is ignored, "A.db", "a.db", "B.db" gives A.db and B.db. B.db is then added
        // first and A.db last, so A.db stands on top.
        if (!path.isEmpty() && !seen.contains(pathKey(path))) {
            seen.insert(pathKey(path));
            shown << path;
        }
    }
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        AddToRecentFiles(shown[i], false);
}

void App::Quit(int exitCode)
{
    // Recorded before the platform is asked to quit, because a quit ahead of the event loop has no
    // loop to end; Startup and Run read these fields instead.
    mQuitRequested = true;
    mExitCode = exitCode;
    Platform::quitter().quit(exitCode);
}

QString App::PrefFolder()
{
    // Worked out once per run, as Shutdown empties the cache. Before SetActiveApp has made the
    // record, the application name set in the constructor stands in.
    if (mPrefFolder.isEmpty()) {
        const auto& record = Module_Global::ActiveApp();
        mPrefFolder = Module_Preferences::ProductFolder(record ? record->Name : applicationName());
    }
    return mPrefFolder;
}

QString App::VanePublicKey()
{
    return Vane::PublisherKey();
}

QDateTime App::BuildDateTime()
{
    // fromSecsSinceEpoch yields local time, so the same build reads differently in different time
    // zones.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(KV_BUILD_MOMENT));
}
