/*
 * Builds the one-line description of the machine: a platform word and word width fixed at compile
 * time, then details asked of the running system. systemInformation() joins the parts; on Windows
 * the version comes from ntdll, elsewhere the kernel comes from uname and the distribution from an
 * os-release file. Each helper returns an empty string when its source fails, and the caller then
 * leaves that part out instead of reporting an error.
 */
#include "platform/SystemInfo.h"

#include <QFile>
#include <QList>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

namespace Platform {
namespace {

QString platformWord()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows ");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Mac ");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux ");
#else
    return QStringLiteral("Unknown ");
#endif
}

QString wordWidth()
{
    if constexpr (sizeof(void*) == 8)
        return QStringLiteral("64-bit");
    else if constexpr (sizeof(void*) == 4)
        return QStringLiteral("32-bit");
    else
        return QStringLiteral("Unknown");
}

// One os-release value: quotes removed and the shell escapes inside them undone.
QString unquote(QByteArray value)
{
    value = value.trimmed();
    // Quotes go only as a matching pair: "Debian' keeps both, and the size check keeps a lone
    // quote from counting as its own partner.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const char quote = value.front();
        value = value.mid(1, value.size() - 2);
        // Only double quotes have escapes to undo; between single quotes a backslash is an
        // ordinary character.
        if (quote == '"') {
            QByteArray plain;
            for (qsizetype i = 0; i < value.size(); ++i) {
                // Steps onto the escaped character so that it is added as it stands: a\"b becomes
                // a"b. A backslash at the very end has nothing to escape and is kept.
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                plain += value[i];
            }
            value = plain;
        }
    }
    return QString::fromUtf8(value).trimmed();
}

#ifdef Q_OS_WIN
QString windowsVersion()
{
    // RtlGetVersion reports the real version; GetVersionEx lies to unmanifested programs.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return {};
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(::GetProcAddress(ntdll, "RtlGetVersion"));
    if (!rtlGetVersion)
        return {};
    OSVERSIONINFOEXW info{};
    // The call reads this size to learn which form of the structure it was given, so it must be
    // set first.
    info.dwOSVersionInfoSize = sizeof(info);
    if (rtlGetVersion(&info) != 0)
        return {};
    return QStringLiteral("%1.%2 Build: %3")
        .arg(static_cast<unsigned long>(info.dwMajorVersion))
        .arg(static_cast<unsigned long>(info.dwMinorVersion))
        .arg(static_cast<unsigned long>(info.dwBuildNumber));
}
#else
QString kernelRelease()
{
    struct utsname names {};
    if (::uname(&names) != 0)
        return {};
    return QString::fromLocal8Bit(names.release).trimmed();
}

QString localDistribution()
{
    // The order matters: the file in /etc wins, and the second is tried when the first cannot be
    // opened or yields no name.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            // The read is capped at 64 KiB, so an oversized file cannot fill memory; a line cut
            // there is parsed as it stands.
            const QString name = distributionName(file.read(64 * 1024));
            if (!name.isEmpty())
                return name;
        }
    }
    return {};
}
#endif

} // namespace

QString distributionName(const QByteArray& osRelease)
{
    QString pretty, name, version;
    const QList<QByteArray> lines = osRelease.split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        // Skips a line with no "=" and one with nothing before it. Only the first "=" divides, so
        // a value may hold more of them.
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = unquote(line.mid(eq + 1));
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION")
            version = value;
    }
    // Decided after the loop, so the order of the lines does not matter; of a repeated key the
    // last value counts.
    if (!pretty.isEmpty())
        return pretty;
    if (name.isEmpty())
        return {};
    return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
}

QString processorType()
{
    return platformWord() + wordWidth();
}

QString systemInformation()
{
    QString line = processorType() + QLatin1Char(' ');
#ifdef Q_OS_WIN
    line += windowsVersion();
#else
    QStringList parts;
    const QString kernel = kernelRelease();
    if (!kernel.isEmpty())
        parts << QStringLiteral("Kernel: ") + kernel;
    const QString distribution = localDistribution();
    if (!distribution.isEmpty())
        parts << QStringLiteral("Distribution: ") + distribution;
    line += parts.join(QLatin1Char(' '));
#endif
    return line;
}

} // namespace Platform
