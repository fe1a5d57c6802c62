/*
 * Reads the outcome of the last update from the program's command line. The overloads without a
 * list fetch it from ProcessArguments and hand it on. Scans start at index 1, past the program
 * path.
 */
#include "update/engine/VaneFlags.h"

#include <QCoreApplication>

namespace Vane {
namespace {

const QString kSuccessFlag = QStringLiteral("--vane-success");
const QString kFailFlag = QStringLiteral("--vane-fail");

// Only whole arguments count: a document path may hold any text.
bool isFlag(const QString& argument)
{
    return argument.startsWith(QLatin1String("--"));
}

} // namespace

QStringList ProcessArguments()
{
    // Without an application object there is no list, and both flags count as absent.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments();
}

bool DidLastUpdateSucceed(QString& version, BitTypes& bits)
{
    return DidLastUpdateSucceed(ProcessArguments(), version, bits);
}

bool DidLastUpdateSucceed(const QStringList& arguments, QString& version, BitTypes& bits)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QStringList words;
        if (argument == kSuccessFlag) {
            // The value ends at the next flag.
        } else if (argument.startsWith(kSuccessFlag + QLatin1Char('='))) {
            // The extra 1 skips the equals sign.
            words << argument.mid(kSuccessFlag.size() + 1);
        } else {
            continue;
        }
        for (qsizetype j = i + 1; j < arguments.size() && !isFlag(arguments[j]); ++j)
            words << arguments[j];
        // The arguments "--vane-success", "2.1" and "beta_64-bit" give "2.1 beta_64-bit" here,
        // then version "2.1 beta" and Is64bit.
        QString value = words.join(QLatin1Char(' ')).trimmed();
        bits = BitTypes::Unspecified;
        static const struct {
            QLatin1StringView suffix;
            BitTypes bits;
        } kSuffixes[] = {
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
        // The first success flag decides; later ones are not looked at.
        version = value;
        return true;
    }
    return false;
}

bool DidLastUpdateFail()
{
    return DidLastUpdateFail(ProcessArguments());
}

bool DidLastUpdateFail(const QStringList& arguments)
{
    // A missing flag gives -1, so the comparison is false.
    return arguments.indexOf(kFailFlag, 1) >= 1;
}

} // namespace Vane
