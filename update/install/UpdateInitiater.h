#pragma once

#include "platform/DetachedScript.h"

#include <QString>
#include <QStringList>

#include <memory>

class QFileInfo;

namespace Vane {

// A pending replacement of the installed program by a new version that has
// been downloaded and unpacked already. All the work happens when the runner
// is destroyed, normally as the program quits: it writes the replacement
// script into "<executable>-tempfolder" beside the executable and starts it
// as a process of its own, which waits for this program to end, swaps the
// files and starts the program again with the outcome.
class UpdateInitiater {
public:
    UpdateInitiater();
    virtual ~UpdateInitiater();
    UpdateInitiater(const UpdateInitiater&) = delete;
    UpdateInitiater& operator=(const UpdateInitiater&) = delete;

    // The folder with the new version's files; on macOS the new application
    // bundle itself. Empty: nothing to replace.
    QString ReplacementAppFolder;
    // The new executable's file name inside that folder; on macOS inside the
    // new bundle's Contents/MacOS, and the running one's name when empty.
    QString ReplacementExecutableName;

    // Withdraws the replacement: destruction then does nothing.
    virtual void Cancel();

    // What the script acts on; the running program unless set otherwise.
    QString ExecutableFile;
    qint64 ProcessToAwait = 0;
    int ExitWaitSeconds = 60;
    // The kind of script written, and so the variant: this system's unless set.
    Platform::ScriptKind Variant = Platform::nativeScriptKind();

    // The application bundle (a folder named "*.app") that holds `executable`,
    // or `executable` when it is one. IOException when there is none.
    static QString RunningBundle(const QString& executable);
    // Gives the bundle at `bundle` the name `name` on disk, unless it bears it
    // already, and answers its path. IOException when another item in its
    // folder bears the name, or the system refuses the rename.
    static QString RenameBundle(const QString& bundle, const QString& name);

    // The names of the folder's direct entries, sorted, without `leaveOut` and
    // ".DS_Store" (both compared ignoring case). NilObjectException for no folder.
    static QStringList GetManifest(const QString& folder, const QString& leaveOut);
    // The running version with this build's bitness: "1.1.3_64-bit".
    static QString GetAppVersionForScript();
    // One single-quoted sh word.
    static QString ShellQuote(const QString& text);
    // The native path without trailing separators ("C:\" gives "C:").
    // NilObjectException for an empty path.
    static QString ShellPathQuote(const QString& path);
    // The sh assignments of a list under a variable name; VaneException on Windows.
    static QString ArrayToShellScript(const QStringList& items, const QString& variableName);

private:
    void RunScript() noexcept;
    void WriteAndStartScript();
    void WriteAndStartMacScript();
    // The temp folder beside `executable`, made new and empty.
    static QString MakeTempFolder(const QFileInfo& executable);
    void StartScript(Platform::ScriptKind kind, const QString& text, const QString& tempFolder);
    // The saved, executable script file, or empty after a write error (already reported).
    QString WriteScript(Platform::ScriptKind kind, const QString& text, const QString& tempFolder);
    void LaunchScript(Platform::ScriptKind kind, const QString& file);
    // The script file, or empty after a write error (already reported).
    QString SaveScript(const QString& text, const QString& folder, const QString& fileName);
};

// Where the application keeps its pending runner, registered once at start-up.
void SetApplicationInitiater(std::shared_ptr<UpdateInitiater>* slot);

// Withdraws the application's pending runner, if there is one, and releases it.
void CancelUpdate();

} // namespace Vane
