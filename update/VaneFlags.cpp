#include "update/VaneFlags.h"

#include <QCoreApplication>
#include <QStringList>

namespace Vane {
namespace {

const QByteArray kSuccessFlag = QByteArrayLiteral("--vane-success");
const QByteArray kFailFlag = QByteArrayLiteral("--vane-fail");

} // namespace

QByteArray ProcessCommandLine()
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments().join(QLatin1Char(' ')).toUtf8();
}

bool DidLastUpdateSucceed(QString& version, BitTypes& bits)
{
    return DidLastUpdateSucceed(ProcessCommandLine(), version, bits);
}

bool DidLastUpdateSucceed(const QByteArray& commandLine, QString& version, BitTypes& bits)
{
    const qsizetype at = commandLine.indexOf(kSuccessFlag);
    if (at < 0)
        return false;
    // The byte after the flag is the separator, whatever it is; the value runs
    // to the end of the line so a version holding blanks arrives whole.
    const qsizetype valueStart = at + kSuccessFlag.size() + 1;
    QString value = valueStart < commandLine.size()
        ? QString::fromUtf8(commandLine.mid(valueStart)).trimmed() : QString();
    bits = BitTypes::Unspecified;
    static const struct { QLatin1StringView suffix; BitTypes bits; } kSuffixes[] = {
        {QLatin1StringView("_32-bit"), BitTypes::Is32bit},
        {QLatin1StringView("_64-bit"), BitTypes::Is64bit},
    };
    for (const auto& s : kSuffixes) {
        if (value.endsWith(s.suffix, Qt::CaseInsensitive)) {
            value.chop(s.suffix.size());
            bits = s.bits;
            break;
        }
    }
    version = value;
    return true;
}

bool DidLastUpdateFail()
{
    return DidLastUpdateFail(ProcessCommandLine());
}

bool DidLastUpdateFail(const QByteArray& commandLine)
{
    return commandLine.contains(kFailFlag);
}

} // namespace Vane
