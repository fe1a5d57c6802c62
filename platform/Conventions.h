#pragma once

#include <QColor>
#include <QDate>
#include <QString>

#include <cstdint>

// The conventions every part of the program shares: colours with a
// transparency byte, weekday numbers from Sunday, SQL dates, the line end.
namespace Platform {

// 0xTTRRGGBB, TT the transparency: 0 opaque, 255 clear.
using Color = std::uint32_t;

QColor toQColor(Color c);
constexpr Color rgb(int r, int g, int b, int transparency = 0)
{
    return (static_cast<Color>(transparency & 0xFF) << 24) | (static_cast<Color>(r & 0xFF) << 16)
        | (static_cast<Color>(g & 0xFF) << 8) | static_cast<Color>(b & 0xFF);
}

// 1 = Sunday ... 7 = Saturday.
int weekdayNumber(const QDate& d);

// "yyyy-MM-dd".
QString toSQLDate(const QDate& d);
// An invalid QDate for text that is not a whole, real SQL date.
QDate fromSQLDate(const QString& text);

// The locale's short date with the year always in four digits. Display only:
// never parse this text back into a date.
QString displayDate(const QDate& d);

// The most of one name that is ever laid out on screen. A document can hold a
// name of any length, and laying a text out costs time and memory in its
// length: a name of 50 MB would hold up a page for minutes.
inline constexpr qsizetype kShownNameLength = 1000;

// The name itself, or, when it is longer than kShownNameLength, its beginning
// and "…". Display only: never store it.
QString shortenedName(const QString& name);

// A name from the document or the web, ready to be shown inside other text:
// shortened as above, in one first-strong isolate, so direction controls in
// the name (an override, a stray isolate end) reorder nothing around it.
// Display only: never store it.
QString isolatedName(const QString& name);

#ifdef Q_OS_WIN
inline const QString kLineEnd = QStringLiteral("\r\n");
#else
inline const QString kLineEnd = QStringLiteral("\n");
#endif

} // namespace Platform
