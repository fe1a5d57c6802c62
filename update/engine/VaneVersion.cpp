/*
 * Turns version texts into numbers that can be compared, and version parts back into such texts.
 * The dotted components make up the whole digits, each worth a thousand of the next, while stage
 * and build go behind the decimal point. At equal build numbers a development version therefore
 * sorts below an alpha, a beta and a final one. The texts built for stages 0 to 3 have the form
 * that the parser reads.
 */
#include "update/engine/VaneVersion.h"

#include "core/AppVersion.h"
#include "update/engine/VaneException.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>

namespace Vane {

namespace {

// Decimal digits as a double; none is 0.
double digitsValue(const QString& digits)
{
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::infinity();
}

[[noreturn]] void refuse(const QString& version)
{
    throw VaneException(QStringLiteral("Version is not properly formatted: ") + version,
                        QStringLiteral("Vane.VersionToDouble"));
}

} // namespace

// In "1.2b4" the components 1, 2 and a missing third give 1002000, stage b adds 0.2 and build 4
// adds 0.0004, which makes 1002000.2004; "1.3.4 (232)" gives 1003004.4232.
double VersionToDouble(const QString& version)
{
    if (version.isEmpty())
        return 0;
    // Multi-line: the first line of a version form is the one read.
    static const QRegularExpression kPattern(
        QStringLiteral("(?mi-Us)^([\\d.]+)(?|([dab])(\\d+)|( )\\((\\d+)\\))?$"));
    const QRegularExpressionMatch match = kPattern.match(version);
    if (!match.hasMatch())
        refuse(version);

    QStringList parts = match.captured(1).split(QLatin1Char('.'));
    // Pads "1.2" with an empty part that counts as 0, and drops a fourth component.
    parts.resize(3);
    // In doubles throughout: a component of 1000 or more runs into the next
    // one, and digits beyond a double's range count as infinity.
    double value = 0;
    for (const QString& part : parts)
        value = 1000 * value + digitsValue(part);

    const QString stage = match.captured(2).toLower();
    const double build = digitsValue(match.captured(3)) / 10000;
    if (stage == QLatin1String("d"))
        return value + build;
    if (stage == QLatin1String("a"))
        return (value + 0.1) + build;
    if (stage == QLatin1String("b"))
        return (value + 0.2) + build;
    return (value + 0.4) + build;
}

QString VersionStringFor(std::int64_t major, std::int64_t minor, std::int64_t bug,
                         std::int64_t stage, std::int64_t nonRelease)
{
    QStringList parts{QString::number(major), QString::number(minor)};
    // A bug number of 0 can be left out, because "1.2" and "1.2.0" give the same number.
    if (bug > 0)
        parts.append(QString::number(bug));
    QString text = parts.join(QLatin1Char('.'));
    if (stage == 3) {
        if (nonRelease > 0)
            text += QStringLiteral(" (") + QString::number(nonRelease) + QLatin1Char(')');
        return text;
    }
    static const char* const kLetters[] = {"d", "a", "b"};
    if (stage >= 0 && stage <= 2)
        text += QLatin1String(kLetters[stage]);
    return text + QString::number(nonRelease);
}

QString AppVersionString()
{
    return VersionStringFor(AppVersion::MajorVersion, AppVersion::MinorVersion, AppVersion::BugVersion,
                            AppVersion::StageCode, AppVersion::NonReleaseVersion);
}

} // namespace Vane
