#include "update/notes/NotesStyle.h"

#include <QSet>

namespace Vane {

namespace {

bool isKeyword(QStringView value)
{
    if (value.isEmpty())
        return false;
    for (const QChar c : value)
        if (!((c >= u'a' && c <= u'z') || c == u'-'))
            return false;
    return true;
}

// A font size of a fixed measure within the bound, or one of the absolute
// keywords; relative sizes would grow with every element that repeats them.
bool isBoundedFontSize(QStringView value)
{
    static const QSet<QString> kKeywords = {QStringLiteral("xx-small"), QStringLiteral("x-small"), QStringLiteral("small"),
                                            QStringLiteral("medium"),   QStringLiteral("large"),   QStringLiteral("x-large"),
                                            QStringLiteral("xx-large")};
    if (kKeywords.contains(value.toString()))
        return true;
    qsizetype digits = 0;
    while (digits < value.size() && value.at(digits).isDigit() && value.at(digits).unicode() < 128)
        ++digits;
    if (digits == 0 || digits > 3)
        return false;
    const int number = value.left(digits).toInt();
    const QStringView unit = value.mid(digits);
    if (unit == u"px")
        return number >= 1 && number <= NotesStyle::kMaxFontPixels;
    if (unit == u"pt")
        return number >= 1 && number <= NotesStyle::kMaxFontPoints;
    return false;
}

bool takesValue(const QString& property, QStringView value)
{
    static const QSet<QString> kKeywordProperties = {
        QStringLiteral("font-style"),  QStringLiteral("font-variant"),   QStringLiteral("text-decoration"),
        QStringLiteral("text-align"),  QStringLiteral("text-transform"), QStringLiteral("vertical-align"),
        QStringLiteral("list-style-type"), QStringLiteral("font-weight")};
    static const QSet<QString> kColourProperties = {QStringLiteral("color"), QStringLiteral("background-color"),
                                                    QStringLiteral("font-family")};
    if (property == QLatin1String("font-size"))
        return isBoundedFontSize(value);
    if (property == QLatin1String("font-weight")) {
        bool number = false;
        const int weight = value.toInt(&number);
        if (number)
            return weight >= 1 && weight <= 1000;
    }
    if (kKeywordProperties.contains(property)) {
        for (const QStringView word : value.split(u' ', Qt::SkipEmptyParts))
            if (!isKeyword(word))
                return false;
        return true;
    }
    return kColourProperties.contains(property);
}

// Comments and every character that could reach past a declaration, a rule
// or the element holding it (escapes, quotes of another kind, markup) make
// the text unsafe to pass on.
bool isPlainCss(QStringView text)
{
    for (const QChar c : text)
        if (c == u'\\' || c == u'<' || c == u'>' || c == u'{' || c == u'}' || c == u'@' || c == u'/' || c == u'&'
            || c == u';' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

QString NotesStyle::Declarations(QStringView declarations)
{
    QString out;
    for (const QStringView declaration : declarations.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toString().toLower();
        QStringView value = declaration.mid(colon + 1).trimmed();
        QString important;
        if (value.endsWith(u"!important", Qt::CaseInsensitive)) {
            value = value.chopped(10).trimmed();
            important = QStringLiteral(" !important");
        }
        if (!isPlainCss(value) || !isPlainCss(property) || !takesValue(property, value.toString().toLower()))
            continue;
        if (!out.isEmpty())
            out += u' ';
        out += property;
        out += QStringLiteral(": ");
        out += value;
        out += important;
        out += u';';
    }
    return out;
}

NotesStyle::Sheet NotesStyle::StyleSheet(QStringView sheet)
{
    // Comments go first, as the style's own reader drops them.
    QString text;
    text.reserve(sheet.size());
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        if (sheet.at(i) == u'/' && i + 1 < sheet.size() && sheet.at(i + 1) == u'*') {
            const qsizetype end = sheet.indexOf(u"*/", i + 2);
            if (end < 0)
                break;
            i = end + 1;
            text += u' ';
            continue;
        }
        text += sheet.at(i);
    }

    Sheet out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = text.indexOf(u'{', i);
        if (open < 0)
            break;
        const QStringView selectors = QStringView(text).mid(i, open - i).trimmed();
        // A rule ends at the first closing brace; an at-rule's block holds
        // rules of its own, and the whole of it is left out.
        qsizetype close = open + 1;
        int depth = 1;
        while (close < n && depth > 0) {
            if (text.at(close) == u'{')
                ++depth;
            else if (text.at(close) == u'}')
                --depth;
            ++close;
        }
        // A rule the sheet leaves open ends with the sheet, its last character included.
        const qsizetype bodyEnd = depth == 0 ? close - 1 : close;
        const QStringView body = QStringView(text).mid(open + 1, bodyEnd - open - 1);
        i = close;
        if (selectors.contains(u'@') || selectors.isEmpty())
            continue;
        bool plain = true;
        for (const QChar c : selectors)
            if (!(c.isLetterOrNumber() || c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'.' || c == u'#'
                  || c == u',' || c == u'>' || c == u'+' || c == u'~' || c == u'*' || c == u':' || c == u'-'
                  || c == u'_'))
                plain = false;
        if (!plain || body.contains(u'{'))
            continue;
        const QString declarations = Declarations(body);
        if (declarations.isEmpty())
            continue;
        out.text += selectors;
        out.text += QStringLiteral(" { ") + declarations + QStringLiteral(" }\n");
        for (const QStringView selector : selectors.split(u',')) {
            qint64 parts = 1;
            bool gap = false;
            for (const QChar c : selector.trimmed()) {
                const bool separator = c.isSpace() || c == u'>' || c == u'+' || c == u'~';
                if (separator && !gap)
                    ++parts;
                gap = separator;
            }
            out.selectorParts += parts;
        }
    }
    return out;
}

} // namespace Vane
