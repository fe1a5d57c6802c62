/*
 * Gathers helpers for colours, caption drawing, dates, text encoding and JSON look-up. Drawing
 * measures first and paints second: CentreWrapText lets CentreWrapLines split the caption, then
 * places each line by its baseline. The colour and weekday look-ups answer an out-of-range number
 * with black or an empty string, while ParameterStringify and GetValue throw on unusable input.
 * The one piece of changeable state kept between calls is the pointer behind ActiveApp.
 */
#include "core/Module_Global.h"

#include "platform/Services.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QUrl>

#include <array>

namespace Module_Global {

// Returns the shared slot itself, so a caller can assign through it; it holds null until that
// happens.
std::shared_ptr<AppClass>& ActiveApp()
{
    static std::shared_ptr<AppClass> app;
    return app;
}

Platform::Color DIstinctColor(int index)
{
    // The order must match DistinctColorEnum, whose values index this table: Teal is 3 and gives
    // 0x469990.
    static constexpr std::array<Platform::Color, 22> table{
        0x800000, 0x9A6324, 0x808000, 0x469990, 0x000075, 0x000000, 0xE6194B, 0xF58231,
        0xFFE119, 0xBFEF45, 0x3CB44B, 0x42D4F4, 0x4363D8, 0x911EB4, 0xF032E6, 0xA9A9A9,
        0xFABEBE, 0xFFD8B1, 0xFFFAC8, 0xAAFFC3, 0xE6BEFF, 0xFFFFFF};
    // Black is also entry 5, so the result alone does not reveal a bad index.
    if (index < 0 || index >= static_cast<int>(table.size()))
        return 0x000000;
    return table[static_cast<size_t>(index)];
}

Platform::Color DIstinctColor(DistinctColorEnum index)
{
    return DIstinctColor(static_cast<int>(index));
}

Platform::Color GenericButtonColor(GenericButtonEnum part, GenericButtonEnum state)
{
    const bool hover = state == GenericButtonEnum::Hover;
    // Parts and states share one enum, so a part passed as the state ends here.
    if (!hover && state != GenericButtonEnum::Normal)
        return 0x000000;
    switch (part) {
    case GenericButtonEnum::Border: return hover ? 0x333333 : 0x999999;
    case GenericButtonEnum::Fill: return hover ? 0xDDDDDD : 0xEEEEEE;
    case GenericButtonEnum::Caption: return hover ? 0x000FF0 : 0x999999;
    default: return 0x000000;
    }
}

QStringList CentreWrapLines(QPainter& g, int width, const QString& text, int margin)
{
    // The margin is taken off both sides: width 100 with margin 10 leaves 80.
    const int limit = width - 2 * margin;
    const QStringList words = text.split(QLatin1Char(' '));
    const QFontMetricsF metrics(g.font());
    // Drops one word at a time from the end until the front part fits. For "Save all files" it
    // tries all three words, then "Save all" with "files" left for the second line.
    for (qsizetype n = words.size() - 1; n >= 0; --n) {
        const QString line1 = words.mid(0, n + 1).join(QLatin1Char(' ')).trimmed();
        if (metrics.horizontalAdvance(line1) <= limit) {
            const QString line2 = words.mid(n + 1).join(QLatin1Char(' ')).trimmed();
            return {line1, line2};
        }
    }
    return {words.value(0), QString()};
}

void CentreWrapText(QPainter& g, int width, int height, const QString& text, double textSize,
                    Platform::Color colour, bool bold, int margin)
{
    // The reference height is taken in the painter's font before it is changed.
    const int th = QFontMetrics(g.font()).boundingRect(QRect(0, 0, 100, 100000), Qt::TextWordWrap,
                                                      QStringLiteral("testy")).height();
    // Must run before the font is replaced, because the split is measured in the painter's current
    // font.
    const QStringList lines = CentreWrapLines(g, width, text, margin);

    // Paired with the restore below, so the caller keeps its own font and pen.
    g.save();
    QFont font(QStringLiteral("Helvetica"));
    // Sizes are in pixels (one point per pixel), as the captions were laid out for.
    if (textSize > 0)
        font.setPixelSize(qRound(textSize));
    font.setBold(bold);
    g.setFont(font);
    g.setPen(Platform::toQColor(colour));
    const QFontMetricsF fm(font);
    const double x = width / 2.0;
    auto drawCentred = [&](const QString& line, double baseline) {
        g.drawText(QPointF(x - fm.horizontalAdvance(line) / 2.0, baseline), line);
    };
    // With height 40, ascent 12, descent 3 and th 16, two lines get baselines 15 and 32, and a
    // single line gets 24.
    constexpr int kGap = 4;
    if (!lines.value(1).isEmpty()) {
        // Bottom of line 1 on the middle less half the gap, top of line 2 on the middle.
        drawCentred(lines[0], height / 2.0 - kGap / 2.0 - fm.descent());
        drawCentred(lines[1], height / 2.0 + fm.ascent());
    } else {
        // The gap already stands for the descent: (height + th) / 2 - gap is
        // the baseline. Taking the descent off again pushed one-line captions
        // against the top edge.
        drawCentred(lines.value(0), (height + th) / 2.0 - kGap);
    }
    g.restore();
}

void AppendArray(std::vector<std::int64_t>& target, const std::vector<std::int64_t>& source)
{
    // The two vectors must be distinct, since insert may not be given iterators into its own
    // container.
    target.insert(target.end(), source.begin(), source.end());
}

// Changes the caller's object and returns that same object, so calls can be chained.
QDateTime& DateOnly(QDateTime& d)
{
    d.setTime(QTime(0, 0, 0));
    return d;
}

QDate TodaysDate()
{
    return Platform::clock().today();
}

// Signed: the result is negative when to is the earlier date.
int DaysTo(const QDate& from, const QDate& to)
{
    return static_cast<int>(from.daysTo(to));
}

// Counts calendar days and not elapsed hours, so 23:59 to 00:01 the next day is 1.
int DaysTo(const QDateTime& from, const QDateTime& to)
{
    return DaysTo(from.date(), to.date());
}

QString DayFromDayOfWeek(std::int64_t n)
{
    static const QStringList names{QStringLiteral("Sunday"), QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                   QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                   QStringLiteral("Saturday")};
    // Sunday is 1 and Saturday 7, unlike QDate::dayOfWeek, where Monday is 1.
    if (n < 1 || n > 7)
        return {};
    return names[static_cast<qsizetype>(n - 1)];
}

QString EncodeCSV(const QString& field)
{
    QString doubled = field;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString ParameterStringify(const QStringList& keys, const QStringList& values)
{
    // Checked up front so that values[i] stays in range below; surplus values are ignored.
    if (values.size() < keys.size())
        throw OutOfBoundsException(QStringLiteral("There are fewer values than keys."));
    // RFC 3986 unreserved characters stay; every other byte is escaped.
    auto encode = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s, "-._~")); };
    QString query;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            query += QLatin1Char('&');
        // Keys and values pair up by position: key "a b" with value "1&2" gives a%20b=1%262.
        query += encode(keys[i]) + QLatin1Char('=') + encode(values[i]);
    }
    return query;
}

Platform::Json GetValue(const Platform::Json& d, const std::string& key, const std::string& subKey)
{
    // Null is tested before the object check, which would otherwise report it as a wrong type.
    if (d.is_null())
        throw NilObjectException(QStringLiteral("The dictionary is Nil."));
    if (!d.is_object())
        throw IllegalCastException(QStringLiteral("The value is not a dictionary."));
    const auto it = d.find(key);
    if (it == d.end())
        throw KeyNotFoundException(QStringLiteral("Key not found: %1").arg(QString::fromStdString(key)));
    if (it->is_null())
        throw NilObjectException(QStringLiteral("The value under %1 is Nil.").arg(QString::fromStdString(key)));
    if (!it->is_object())
        throw IllegalCastException(QStringLiteral("The value under %1 is not a dictionary.").arg(QString::fromStdString(key)));
    const auto sub = it->find(subKey);
    if (sub == it->end())
        throw KeyNotFoundException(QStringLiteral("Key not found: %1").arg(QString::fromStdString(subKey)));
    // Returns a copy, and a null stored under subKey is handed back without an exception.
    return *sub;
}

bool IsValidJSON(const QString& text)
{
    return Platform::isValidJson(text);
}

} // namespace Module_Global
