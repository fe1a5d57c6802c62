/*
 * Starts the replacement of the running program when an UpdateInitiater is destroyed. The
 * destructor calls RunScript, which acts only if ReplacementAppFolder names an existing folder;
 * WriteAndStartScript then checks the new version, fills in a ReplacementScript, saves it in a
 * fresh temp folder and starts it detached. That script waits for the process to end before it
 * moves files. Cancelling means emptying ReplacementAppFolder before the object goes, and
 * CancelUpdate does this through the slot registered with SetApplicationInitiater.
 */
#include "update/UpdateInitiater.h"

#include "platform/DetachedScript.h"
#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "update/ReplacementScript.h"
#include "update/VaneException.h"
#include "update/VaneFiles.h"
#include "update/VaneVersion.h"
#include "update/ZipShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Vane {

namespace {

// Points at the caller's own shared_ptr and shares no ownership: a copy here would keep the object
// alive and hold back the destructor that starts the script. The slot must stay valid for as long
// as it is registered.
std::shared_ptr<UpdateInitiater>* gApplicationSlot = nullptr;

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Runs inside RunScript's handlers, and so during destruction, where an escaping exception would
// end the process. If the message box throws, the text goes to the log.
void tellUser(const QString& text) noexcept
{
    try {
        Platform::dialogs().messageBox(text);
    } catch (...) {
        qCWarning(lcUpdate) << text;
    }
}

} // namespace

UpdateInitiater::UpdateInitiater() = default;

UpdateInitiater::~UpdateInitiater()
{
    RunScript();
}

void UpdateInitiater::Cancel()
{
    ReplacementAppFolder.clear();
}

// Lists the top level only, since the scripts copy a folder with everything in it. Hidden and
// system entries count as well. The new executable is left out through leaveOut, compared without
// regard to case. An empty path is refused because QDir would take it for the current directory.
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

// A version of "1.2.3" becomes "1.2.3_64-bit" in a 64-bit build. The pointer size is that of the
// running program, not of the new version.
QString UpdateInitiater::GetAppVersionForScript()
{
    return AppVersionString() + (sizeof(void*) == 8 ? QStringLiteral("_64-bit") : QStringLiteral("_32-bit"));
}

QString UpdateInitiater::ShellQuote(const QString& text)
{
    return ReplacementScript::ShellQuote(text);
}

// Adds no quotes, despite its name. Trailing separators go because the scripts put their own
// between folder and name: "/opt/sample/" becomes "/opt/sample".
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

void UpdateInitiater::WriteAndStartScript()
{
    const Platform::ScriptKind kind = Platform::nativeScriptKind();
    const QFileInfo executable(ExecutableFile.isEmpty() ? TrueExecutableFile() : ExecutableFile);
    const QString appFolder = executable.absolutePath();
    const QString newFolder = cleanAbsolute(ReplacementAppFolder);

    // The name comes from the update manifest: a path there would make the
    // script start, and name its log after, something outside the program's folder.
    const QString& newName = ReplacementExecutableName;
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName.contains(QLatin1Char('\\'))
        || newName == QLatin1String(".") || newName == QLatin1String(".."))
        throw IOException(QStringLiteral("The new executable's name is not a file name: ") + newName);
    // Without it the script would remove the old program and start nothing.
    if (!QFileInfo(QDir(newFolder).filePath(newName)).isFile())
        throw IOException(QStringLiteral("The new version has no executable ")
                          + QDir::toNativeSeparators(QDir(newFolder).filePath(newName)));

    // An earlier script that gave up waiting leaves this folder behind, so it is deleted first;
    // mkdir fails on a folder that already exists.
    const QString tempFolder = QDir(appFolder).filePath(executable.fileName() + QStringLiteral("-tempfolder"));
    DeleteRecursive(tempFolder);
    if (!QDir().mkdir(tempFolder))
        throw IOException(QStringLiteral("Cannot create the folder ") + QDir::toNativeSeparators(tempFolder));

    ReplacementScript script;
    script.AppName = executable.fileName();
    script.AppParent = ShellPathQuote(appFolder);
    script.AppVersion = GetAppVersionForScript();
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
    script.OtherItems = GetManifest(newFolder, newName);

    const QString file = SaveScript(script.Text(kind), tempFolder, ReplacementScript::FileName(kind));
    // SaveScript has already told the user about the failed write, so throwing here would bring up
    // a second message.
    if (file.isEmpty())
        return;
    if (kind == Platform::ScriptKind::PosixShell)
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    if (!Platform::startDetachedScript(kind, file))
        throw IOException(QStringLiteral("The replacement script could not be started: ")
                          + QDir::toNativeSeparators(file));
    qCDebug(lcUpdate) << "Vane.UpdateInitiater started" << file;
}

QString UpdateInitiater::SaveScript(const QString& text, const QString& folder, const QString& fileName)
{
    const QString path = QDir(folder).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IOException(QStringLiteral("Cannot create ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                          + file.errorString());
    const QByteArray bytes = text.toUtf8();
    // QFile buffers what it writes, so a full disk may show only at the flush.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        // Read before close(), which clears the error text.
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
    // Cancel has to come before this: if the slot is the last owner, reset destroys the object,
    // and its destructor would start the script while ReplacementAppFolder is still set.
    gApplicationSlot->reset();
}

} // namespace Vane
