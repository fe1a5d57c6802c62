#pragma once

#include "core/Module_Database.h"
#include "platform/widgets/QtServices.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class RuntimeException;
class SQLiteDatabase;

namespace Vane {
class UpdateInitiater;
}

// The application object: start-up, the document events, the recent files,
// shut-down, and the last stop of every exception that leaves an event handler.
class App final : public Platform::GuardedApplication {
public:
    App(int& argc, char** argv);
    ~App() override;

    // The registered application object, or null outside a run.
    static App* Current();

    // The whole run: start-up, the event loop, shut-down. Returns the exit code.
    int Run();
    // Everything before the event loop; false when the run ended during it.
    bool Startup();
    // Everything after it: the Close event, then the windows and the document go.
    void Shutdown();

    // The command line the run reads, program first; the process's own unless set.
    void setCommandLine(const QStringList& arguments);
    const QStringList& commandLine() const { return mCommandLine; }
    // The update manifest's address for the runs that follow; unset: the build's own.
    void setUpdateManifestUrl(std::optional<QString> url) { mUpdateManifestUrl = std::move(url); }
    // The document given at launch: the first argument that is not a flag and
    // comes before the post-update flags; empty when none.
    QString DocumentArgument() const;

    // Events, in the order the run raises them.
    void Open();
    void NewDocument();
    void OpenDocument(const QString& file);
    // File > Open and Open Recent: the open-document road, except that a new
    // document is not thrown away unasked. Once the file has connected, the
    // window's save question decides; true when `file` became the document.
    bool OpenChosenDocument(const QString& file);
    void Close();
    // Reports an exception that left an event handler; true: handled, the run goes on.
    bool UnhandledException(const RuntimeException& e);

    void SetActiveApp();
    void CheckPostVaneUpdate();

    // Menu handlers, registered by item name.
    bool AboutItem_Action();
    bool FileOpen_Action();
    bool OpenRecentClear_Action();

    void AddToRecentFiles(const QString& path, bool updateList);
    void PopulateRecentFiles();
    // The Open Recent submenu shows at most this many paths, the newest; the
    // list behind it keeps them all. Qt walks a menu's whole list for every
    // item it adds, so a stored list of any length would cost the start the
    // square of its length.
    static constexpr int kMostRecentItems = 1000;

    // Ends the run with `exitCode`; before the event loop it keeps the loop from starting.
    void Quit(int exitCode);
    bool isQuitRequested() const { return mQuitRequested; }
    int exitCode() const { return mExitCode; }

    QString PrefFolder();
    static QString VanePublicKey();
    // When this program was built, in local time.
    static QDateTime BuildDateTime();

    // Native paths of recently opened documents, most recent first.
    QStringList RecentFiles;
    // A pending hand-off to an update installer; released last at shut-down.
    std::shared_ptr<Vane::UpdateInitiater> UpdateInitiater;

    // Said once when a document is opened that SQLite can only read.
    static const QString kReadOnlyNotice;
    // Said instead when the document is read-only because another program has it open.
    static const QString kOpenElsewhereNotice;
    // Said instead when the file's name leaves no room for SQLite's journal.
    static const QString kNameTooLongNotice;
    // The hand-over to an update installer: the document is closed first, with
    // the save question for a new one; false when the user kept it open.
    bool CloseDocumentForHandOver();
    // Puts back what CloseDocumentForHandOver closed, when the installer did not start.
    void ReopenDocumentAfterHandOver();

private:
    // Says why a document did not open (`refusal` when it is not a document); a
    // launch without any document ends here.
    void couldNotConnect(bool hadDocument, const QString& refusal);
    void showDocument(Module_Database::ConnectedDocument document);

    QStringList mCommandLine;
    std::optional<QString> mUpdateManifestUrl;
    // What a hand-over closed: a new document's data kept aside, or a file to open again.
    std::shared_ptr<SQLiteDatabase> mHandOverDocument;
    std::optional<QString> mHandOverFile;
    QString mPrefFolder;
    bool mQuitRequested = false;
    int mExitCode = 0;
    bool mPreferencesLoaded = false;
};

// The application object; NilObjectException outside a run.
App& TheApp();
