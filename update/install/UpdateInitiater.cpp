/*
 * Finishes an update by handing the replacement of the program's files to a script that outlives
 * the process. An update is pending while ReplacementAppFolder names an existing folder; the
 * destructor then goes through RunScript(), which has the new version checked, a temp folder made
 * beside the program, and the script written there and started detached. The script waits only a
 * limited time for the process to end, so the program has to quit soon after. Cancel() clears the
 * folder, and the destructor then does nothing. Exceptions raised on this path end in RunScript(),
 * which reports them to the user.
 */
#include "update/install/UpdateInitiater.h"

#include "platform/DetachedScript.h"
#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "update/engine/VaneException.h"
#include "update/engine/VaneFiles.h"
#include "update/engine/VaneVersion.h"
#include "update/install/ReplacementScript.h"
#include "update/install/ZipShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Vane {

namespace {

// Only the address is kept, not a share of ownership, so the pointer it names must stay alive
// until another slot or null is set.
std::shared_ptr<UpdateInitiater>* gApplicationSlot = nullptr;

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Used while RunScript() handles an error inside a destructor, where an escaping exception would
// end the program; if the message box throws, the text goes to the log.
void tellUser(const QString& text) noexcept
{
    try {
        Platform::dialogs().messageBox(text);
    } catch (...) {
        qCWarning(lcUpdate) << text;
    }
}

// The name comes from the update manifest: a path there would make the
// script start, and name its log after, something outside the program's folder.
void requireFileName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String(".") || name == QLatin1String(".."))
        throw IOException(QStringLiteral("The new executable's name is not a file name: ") + name);
}

} // namespace

UpdateInitiater::UpdateInitiater() = default;

// Dropping the last reference is what starts the replacement, unless Cancel() came first.
UpdateInitiater::~UpdateInitiater()
{
    RunScript();
}

void UpdateInitiater::Cancel()
{
    ReplacementAppFolder.clear();
}

// Lists the top level only, hidden items included and sorted by name. The caller leaves out the
// executable, which the scripts handle apart from the other items.
QStringList UpdateInitiater::GetManifest(const QString& folder, const QString& leaveOut)
{
    if (folder.isEmpty())
        throw NilObjectException(QStringLiteral("GetManifest needs a folder"));
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList items;
    for (const QString& name : names) {
        if (name.compare(leaveOut, Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0)
            continue;
        items.append(name);
    }
    return items;
}

// Version 1.2 in a 64-bit build gives "1.2_64-bit"; the pointer size of this build decides, not
// the system it runs on.
QString UpdateInitiater::GetAppVersionForScript()
{
    return AppVersionString() + (sizeof(void*) == 8 ? QStringLiteral("_64-bit") : QStringLiteral("_32-bit"));
}

QString UpdateInitiater::ShellQuote(const QString& text)
{
    return ReplacementScript::ShellQuote(text);
}

// Adds no quotes, despite its name; ReplacementScript does that later. Trailing separators go
// because the templates put their own between folder and name: on Windows "C:/App/" becomes
// "C:\App".
QString UpdateInitiater::ShellPathQuote(const QString& path)
{
    if (path.isEmpty())
        throw NilObjectException(QStringLiteral("ShellPathQuote needs a path"));
    QString native = QDir::toNativeSeparators(path);
    while (native.endsWith(QDir::separator()))
        native.chop(1);
    return native;
}

QString UpdateInitiater::ArrayToShellScript(const QStringList& items, const QString& variableName)
{
    if (Platform::nativeScriptKind() == Platform::ScriptKind::WindowsBatch)
        throw VaneException(VaneException::kErrorImproperFunction(),
                            QStringLiteral("Vane.UpdateInitiater.ArrayToShellScript"));
    return ReplacementScript::ShellArray(items, variableName);
}

void UpdateInitiater::RunScript() noexcept
{
    // A folder that no longer exists counts as no update, and nothing is reported.
    if (ReplacementAppFolder.isEmpty() || !QFileInfo(ReplacementAppFolder).isDir()) {
        ReplacementAppFolder.clear();
        return;
    }
    try {
        WriteAndStartScript();
    } catch (const RuntimeException& e) {
        tellUser(QStringLiteral("Could not complete update - ") + e.Message());
    } catch (const std::exception& e) {
        tellUser(QStringLiteral("Could not complete update - ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        tellUser(QStringLiteral("Could not complete update - Unknown exception"));
    }
}

// For tool.exe the folder is "tool.exe-tempfolder" beside it. The name is the same each time, so
// what an earlier run left is deleted first. A program folder that cannot be written to fails
// here, before any script starts.
QString UpdateInitiater::MakeTempFolder(const QFileInfo& executable)
{
    const QString tempFolder = QDir(executable.absolutePath()).filePath(executable.fileName() + QStringLiteral("-tempfolder"));
    DeleteRecursive(tempFolder);
    if (!QDir().mkdir(tempFolder))
        throw IOException(QStringLiteral("Cannot create the folder ") + QDir::toNativeSeparators(tempFolder));
    return tempFolder;
}

void UpdateInitiater::WriteAndStartScript()
{
    if (Variant == Platform::ScriptKind::MacShell) {
        WriteAndStartMacScript();
        return;
    }
    const Platform::ScriptKind kind = Variant;
    const QFileInfo executable(ExecutableFile.isEmpty() ? TrueExecutableFile() : ExecutableFile);
    const QString appFolder = executable.absolutePath();
    const QString newFolder = cleanAbsolute(ReplacementAppFolder);

    // The name and the executable are checked before anything is written, so a refusal here leaves
    // no temp folder behind.
    const QString& newName = ReplacementExecutableName;
    requireFileName(newName);
    // Without it the script would remove the old program and start nothing.
    if (!QFileInfo(QDir(newFolder).filePath(newName)).isFile())
        throw IOException(QStringLiteral("The new version has no executable ")
                          + QDir::toNativeSeparators(QDir(newFolder).filePath(newName)));

    const QString tempFolder = MakeTempFolder(executable);

    ReplacementScript script;
    script.AppName = executable.fileName();
    script.AppParent = ShellPathQuote(appFolder);
    script.AppVersion = GetAppVersionForScript();
    // The program to replace may run in another process; without a ProcessToAwait the script waits
    // for this one.
    script.AppProcessId = ProcessToAwait > 0 ? ProcessToAwait : QCoreApplication::applicationPid();
    script.NewAppName = newName;
    script.NewAppParent = ShellPathQuote(newFolder);
    script.TempFolder = ShellPathQuote(tempFolder);
    // The script deletes the unpacked folder whole after a success, so only a
    // folder that the unpacker made for this update qualifies; any other is kept.
    const QString unpacked = QFileInfo(newFolder).absolutePath();
    if (ZipShell::IsUnpackedFolder(unpacked))
        script.DecompressedFolder = ShellPathQuote(unpacked);
    script.StartedAt = Platform::clock().now();
    script.ExitWaitSeconds = ExitWaitSeconds;
    // The new folder's items decide what is replaced; other items in the program's folder stay,
    // apart from the old executable.
    script.OtherItems = GetManifest(newFolder, newName);

    StartScript(kind, script.Text(kind), tempFolder);
}

// Climbs from the executable to the nearest folder whose name ends in .app:
// "/Applications/Tool.app/Contents/MacOS/tool" gives "/Applications/Tool.app". A plain file with
// that ending does not count. At the root the parent equals the path, which ends the loop and
// leads to the exception.
QString UpdateInitiater::RunningBundle(const QString& executable)
{
    QString path = cleanAbsolute(executable);
    for (;;) {
        const QFileInfo info(path);
        if (info.fileName().endsWith(QLatin1String(".app"), Qt::CaseInsensitive) && info.isDir())
            return path;
        const QString parent = info.absolutePath();
        if (parent == path || parent.isEmpty())
            break;
        path = parent;
    }
    throw IOException(QStringLiteral("The program is not inside an application bundle: ")
                      + QDir::toNativeSeparators(executable));
}

QString UpdateInitiater::RenameBundle(const QString& bundle, const QString& name)
{
    const QFileInfo info(cleanAbsolute(bundle));
    if (info.fileName() == name)
        return info.absoluteFilePath();
    const QDir folder(info.absolutePath());
    // A case-insensitive file system takes a name that differs only in case
    // for this very bundle; any other item that bears the name, in any case,
    // would be overwritten or merged into.
    const QStringList items = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& item : items) {
        if (item != info.fileName() && item.compare(name, Qt::CaseInsensitive) == 0)
            throw IOException(QStringLiteral("Cannot rename the new application to ") + name + QStringLiteral(": ")
                              + QDir::toNativeSeparators(folder.filePath(item)) + QStringLiteral(" is in the way"));
    }
    // Through a name of its own, so that a change of case alone takes on
    // either kind of file system.
    QString step;
    // Takes the first free name from name.renaming-0 to name.renaming-99; if all are taken, the
    // check below refuses.
    for (int n = 0; n < 100 && (step.isEmpty() || QFileInfo::exists(step)); ++n)
        step = folder.filePath(name + QStringLiteral(".renaming-") + QString::number(n));
    const QString target = folder.filePath(name);
    if (QFileInfo::exists(step) || !QDir().rename(info.absoluteFilePath(), step))
        throw IOException(QStringLiteral("Cannot rename the new application ") + QDir::toNativeSeparators(info.absoluteFilePath())
                          + QStringLiteral(" to ") + name);
    if (!QDir().rename(step, target)) {
        // Tries to undo the first rename, so that the bundle has its old name again when the
        // exception leaves.
        QDir().rename(step, info.absoluteFilePath());
        throw IOException(QStringLiteral("Cannot rename the new application ") + QDir::toNativeSeparators(info.absoluteFilePath())
                          + QStringLiteral(" to ") + name);
    }
    return target;
}

void UpdateInitiater::WriteAndStartMacScript()
{
    const QString executable = cleanAbsolute(ExecutableFile.isEmpty() ? TrueExecutableFile() : ExecutableFile);
    const QFileInfo bundle(RunningBundle(executable));
    QString appExecutable = QDir(bundle.absoluteFilePath()).relativeFilePath(executable);
    // ExecutableFile may name the bundle itself, and the relative path would then name no file;
    // for Tool.app this takes "Contents/MacOS/Tool" instead.
    if (executable == bundle.absoluteFilePath())
        appExecutable = QStringLiteral("Contents/MacOS/") + bundle.completeBaseName();

    // An empty name is accepted here, unlike in WriteAndStartScript(), and means the file name of
    // the running executable.
    const QString newName = ReplacementExecutableName.isEmpty() ? QFileInfo(appExecutable).fileName()
                                                                : ReplacementExecutableName;
    requireFileName(newName);
    const QString newExecutable = QStringLiteral("Contents/MacOS/") + newName;
    QString newBundle = cleanAbsolute(ReplacementAppFolder);
    // Without it the script would put a bundle in place that starts nothing.
    if (!QFileInfo(QDir(newBundle).filePath(newExecutable)).isFile())
        throw IOException(QStringLiteral("The new version has no executable ")
                          + QDir::toNativeSeparators(QDir(newBundle).filePath(newExecutable)));
    if (newBundle == bundle.absoluteFilePath())
        throw IOException(QStringLiteral("The new version is the running program itself"));

    // Everything that can refuse comes before the rename, so that a refusal
    // leaves the new bundle as it was unpacked: the temp folder first (a
    // folder beside the running bundle that cannot be written refuses there),
    // then the script, which names the new bundle as it will be named.
    const QString tempFolder = MakeTempFolder(bundle);
    const QString unpacked = QFileInfo(newBundle).absolutePath();
    ReplacementScript script;
    script.AppName = bundle.fileName();
    script.AppParent = ShellPathQuote(bundle.absolutePath());
    script.AppVersion = GetAppVersionForScript();
    script.AppProcessId = ProcessToAwait > 0 ? ProcessToAwait : QCoreApplication::applicationPid();
    script.AppExecutable = appExecutable;
    // Not the unpacked name: RenameBundle() gives the new bundle this one before the script
    // starts.
    script.NewAppName = bundle.fileName();
    script.NewAppParent = ShellPathQuote(unpacked);
    script.NewAppExecutable = newExecutable;
    script.TempFolder = ShellPathQuote(tempFolder);
    if (ZipShell::IsUnpackedFolder(unpacked))
        script.DecompressedFolder = ShellPathQuote(unpacked);
    script.StartedAt = Platform::clock().now();
    script.ExitWaitSeconds = ExitWaitSeconds;
    const QString file = WriteScript(Platform::ScriptKind::MacShell, script.Text(Platform::ScriptKind::MacShell), tempFolder);
    // SaveScript() has told the user already, and the new bundle still has its unpacked name.
    if (file.isEmpty())
        return;

    // The new bundle takes the running one's place under its very name, so
    // that what points at the program (the Dock, aliases, the user) still does.
    const QString unpackedName = QFileInfo(newBundle).fileName();
    // RenameBundle() tries to undo its own half-done work, so only a completed rename is reversed
    // below. newBundle changes with the rename, which is why unpackedName is taken before it.
    bool renamed = false;
    try {
        newBundle = RenameBundle(newBundle, bundle.fileName());
        renamed = true;
        LaunchScript(Platform::ScriptKind::MacShell, file);
    } catch (...) {
        try {
            if (renamed)
                RenameBundle(newBundle, unpackedName);
            DeleteRecursive(tempFolder);
        } catch (const RuntimeException& e) {
            // Logged only, so that the throw below passes on the first error, the one that stopped
            // the update.
            qCWarning(lcUpdate) << "Could not undo the update's preparation:" << e.Message();
        }
        throw;
    }
}

void UpdateInitiater::StartScript(Platform::ScriptKind kind, const QString& text, const QString& tempFolder)
{
    const QString file = WriteScript(kind, text, tempFolder);
    if (!file.isEmpty())
        LaunchScript(kind, file);
}

// An empty result means that the write failed and the user has been told; callers then start
// nothing. An sh script gets execute permission on top of the permissions it has.
QString UpdateInitiater::WriteScript(Platform::ScriptKind kind, const QString& text, const QString& tempFolder)
{
    const QString file = SaveScript(text, tempFolder, ReplacementScript::FileName(kind));
    if (!file.isEmpty() && kind != Platform::ScriptKind::WindowsBatch)
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return file;
}

void UpdateInitiater::LaunchScript(Platform::ScriptKind kind, const QString& file)
{
    if (!Platform::startDetachedScript(kind, file))
        throw IOException(QStringLiteral("The replacement script could not be started: ")
                          + QDir::toNativeSeparators(file));
    qCDebug(lcUpdate) << "Vane.UpdateInitiater started" << file;
}

// Fails in two ways: a file that cannot be opened raises an exception, while a failed write is
// shown to the user and gives an empty path.
QString UpdateInitiater::SaveScript(const QString& text, const QString& folder, const QString& fileName)
{
    const QString path = QDir(folder).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IOException(QStringLiteral("Cannot create ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                          + file.errorString());
    const QByteArray bytes = text.toUtf8();
    // Writes are buffered, so a full disk may show up only in flush().
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        // Read before close(), which clears it.
        const QString error = file.errorString();
        file.close();
        tellUser(QStringLiteral("Error writing script file: ") + error);
        return QString();
    }
    file.close();
    return path;
}

void SetApplicationInitiater(std::shared_ptr<UpdateInitiater>* slot)
{
    gApplicationSlot = slot;
}

void CancelUpdate()
{
    if (!gApplicationSlot || !*gApplicationSlot)
        return;
    (*gApplicationSlot)->Cancel();
    // Cancel() has to come before this: if the last reference goes here, the destructor would
    // otherwise start the script.
    gApplicationSlot->reset();
}

} // namespace Vane
