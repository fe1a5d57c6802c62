/*
 * Checks and prepares pieces of HTTP text, mostly for messages shown to a person. Words and
 * addresses are cut to a fixed length and their control characters written as escapes, so that
 * foreign text cannot break up a message; an address loses its user information first.
 * lengthFault() judges a Content-Length value and returns a sentence naming the fault, or an empty
 * string when the value is sound.
 */
#include "platform/network/HttpText.h"

#include <QCoreApplication>
#include <QList>

#include <algorithm>
#include <string_view>

namespace Platform {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("Platform::HttpText", text);
}

constexpr qsizetype kMostShownBytes = 64;
} // namespace

bool HttpText::isToken(const QByteArray& word)
{
    static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kMarks.find(c) != std::string_view::npos;
    });
}

QString HttpText::shown(const QByteArray& word)
{
    QString text;
    // Cut before escaping, so the limit counts source bytes; the result can be longer, as one byte
    // may become four characters such as \x00.
    for (const char c : word.left(kMostShownBytes)) {
        if (c == '\r')
            text += QLatin1String("\\r");
        else if (c == '\n')
            text += QLatin1String("\\n");
        else if (c >= 0x20 && c < 0x7F)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(static_cast<quint8>(c), 2, 16, QLatin1Char('0'));
    }
    return word.size() > kMostShownBytes ? text + QStringLiteral("…") : text;
}

QString HttpText::shownAddress(const QString& text)
{
    // QUrl keeps nothing of a text it could not read, its user information
    // neither: that is cut here, up to the last "@" before the path.
    QString address = text.trimmed();
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    const qsizetype at = userInfoEnd(address, start);
    if (at >= 0)
        address.remove(start, at + 1 - start);
    QString shownText;
    // The cut comes after the removal; the other way round, a long user part could lose its "@"
    // and be shown.
    for (const QChar c : QStringView(address).left(kMostShownBytes)) {
        if (c == QLatin1Char('\r'))
            shownText += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            shownText += QLatin1String("\\n");
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            shownText += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shownText += c;
    }
    return address.size() > kMostShownBytes ? shownText + QStringLiteral("…") : shownText;
}

qsizetype HttpText::userInfoEnd(const QString& address, qsizetype start)
{
    qsizetype end = address.size();
    // The host part ends at the first of these. In a@b@host/p@q that is 8, so the "@" at 3 is
    // found and the one in the path is left alone.
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype at = end > start ? address.lastIndexOf(QLatin1Char('@'), end - 1) : -1;
    // An "@" that lies before the start does not count.
    return at >= start ? at : -1;
}

bool HttpText::holdsLineBreak(const QString& text)
{
    // Either character alone counts, not just the pair.
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

QString HttpText::lengthFault(const QByteArray& contentLength)
{
    // Qt reads "+5" as 5, takes the first of two lengths, and reads a number
    // past 64 bits, or any other word, as no length: the body then runs to
    // the close, past the size cap the length was checked against.
    qint64 length = -1;
    bool differ = false;
    for (const QByteArray& part : contentLength.split(',')) {
        const QByteArray value = part.trimmed();
        // An empty part fails too, so "5," and an empty value are both faults.
        if (value.isEmpty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return tr("The answer announces its length as \"%1\", which is not a number of bytes.")
                .arg(shown(contentLength));
        bool fits = false;
        const qint64 number = value.toLongLong(&fits);
        if (!fits)
            return tr("The answer announces a length of %1 bytes, too large to be read.").arg(shown(value));
        // Numbers are compared, not text: "5, 05" agrees, "5, 6" does not. The starting -1 keeps
        // the first part from differing.
        differ = differ || (length >= 0 && number != length);
        length = number;
    }
    // Reported only after the loop, so a malformed part further on is named first.
    if (differ)
        return tr("The answer announces different lengths: %1.").arg(shown(contentLength));
    return {};
}

} // namespace Platform
