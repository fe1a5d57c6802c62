#include "platform/DetachedScript.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace Platform {

ScriptKind nativeScriptKind()
{
#if defined(Q_OS_WIN)
    return ScriptKind::WindowsBatch;
#elif defined(Q_OS_MACOS)
    return ScriptKind::MacShell;
#else
    return ScriptKind::PosixShell;
#endif
}

bool startDetachedScript(ScriptKind kind, const QString& scriptPath)
{
    const QFileInfo script(scriptPath);
    QProcess process;
    process.setWorkingDirectory(script.absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (kind == ScriptKind::WindowsBatch) {
        // cmd.exe re-parses whatever follows /C, quotes included, so the path
        // (which may hold & or ^) stays out of it: the working folder carries it.
        const QString systemRoot = qEnvironmentVariable("SystemRoot");
        process.setProgram(systemRoot.isEmpty() ? QStringLiteral("cmd.exe")
                                                : QDir::toNativeSeparators(QDir(systemRoot).filePath(QStringLiteral("System32/cmd.exe"))));
        process.setArguments({QStringLiteral("/D"), QStringLiteral("/C"), script.fileName()});
    } else if (kind == ScriptKind::MacShell) {
        // The script is executable and names its interpreter itself.
        process.setProgram(QStringLiteral("nohup"));
        process.setArguments({script.absoluteFilePath()});
    } else {
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments({script.absoluteFilePath()});
    }
    return process.startDetached();
}

} // namespace Platform
