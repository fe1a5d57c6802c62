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

} // namespace Platform
