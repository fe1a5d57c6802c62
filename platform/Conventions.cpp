#include "platform/Conventions.h"

#include <QLocale>
#include <QRegularExpression>

namespace Platform {

QColor toQColor(Color c)
{
    return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>(c & 0xFF), 255 - static_cast<int>((c >> 24) & 0xFF));
}

int weekdayNumber(const QDate& d)
{
    return d.dayOfWeek() % 7 + 1;
}

QString toSQLDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate fromSQLDate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return {};
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QString displayDate(const QDate& d)
{
    if (!d.isValid())
        return {};
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Short formats often carry a two-digit year, which would read back as 19yy.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(shortYear, QStringLiteral("yyyy"));
    return QLocale().toString(d, format);
}

QString shortenedName(const QString& name)
{
    if (name.size() <= kShownNameLength)
        return name;
    qsizetype keep = kShownNameLength;
    // Never half a surrogate pair.
    if (name.at(keep - 1).isHighSurrogate())
        --keep;
    return name.left(keep) + QChar(0x2026);
}

QString isolatedName(const QString& name)
{
    constexpr char16_t kFsi = 0x2068;
    constexpr char16_t kPdi = 0x2069;
    const QString shown = shortenedName(name);
    QString out;
    out.reserve(shown.size() + 4);
    out += QChar(kFsi);
    int open = 0;
    for (const QChar c : shown) {
        switch (c.unicode()) {
        case 0x2066: // LRI
        case 0x2067: // RLI
        case kFsi:
            ++open;
            break;
        case kPdi:
            // A closing mark with nothing of the name's own open would end
            // our isolate early and let the rest of the name leak out.
            if (open == 0)
                continue;
            --open;
            break;
        default:
            break;
        }
        out += c;
    }
    // Isolates the name left open would take our closing mark for theirs.
    for (; open > 0; --open)
        out += QChar(kPdi);
    out += QChar(kPdi);
    return out;
}

} // namespace Platform
