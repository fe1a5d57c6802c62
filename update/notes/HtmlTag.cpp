#include "update/notes/HtmlTag.h"

#include "update/notes/HtmlText.h"

namespace Vane {

const HtmlAttribute* HtmlTag::first(QLatin1String wanted) const
{
    for (const HtmlAttribute& a : attributes)
        if (a.name == wanted)
            return &a;
    return nullptr;
}

std::optional<qsizetype> readHtmlTag(const QString& html, qsizetype at, HtmlTag& tag)
{
    const qsizetype n = html.size();
    qsizetype i = at + 1;
    const qsizetype nameStart = i;
    while (i < n && (html.at(i).isLetterOrNumber()))
        ++i;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    for (;;) {
        bool slash = false;
        while (i < n && (isHtmlSpace(html.at(i)) || html.at(i) == QLatin1Char('/'))) {
            slash = slash || html.at(i) == QLatin1Char('/');
            ++i;
        }
        if (i >= n)
            return std::nullopt;
        if (html.at(i) == QLatin1Char('>')) {
            tag.selfClosing = slash;
            return i + 1;
        }
        const qsizetype attrStart = i;
        while (i < n && !isHtmlSpace(html.at(i)) && html.at(i) != QLatin1Char('=') && html.at(i) != QLatin1Char('>')
               && html.at(i) != QLatin1Char('/'))
            ++i;
        HtmlAttribute attribute;
        attribute.name = html.mid(attrStart, i - attrStart).toLower();
        qsizetype j = i;
        while (j < n && isHtmlSpace(html.at(j)))
            ++j;
        if (j < n && html.at(j) == QLatin1Char('=')) {
            ++j;
            while (j < n && isHtmlSpace(html.at(j)))
                ++j;
            if (j >= n)
                return std::nullopt;
            const QChar quote = html.at(j);
            if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
                const qsizetype close = html.indexOf(quote, j + 1);
                if (close < 0)
                    return std::nullopt;
                attribute.valueStart = j + 1;
                attribute.valueEnd = close;
                i = close + 1;
            } else {
                attribute.valueStart = j;
                while (j < n && !isHtmlSpace(html.at(j)) && html.at(j) != QLatin1Char('>'))
                    ++j;
                attribute.valueEnd = j;
                i = j;
            }
        }
        if (!attribute.name.isEmpty())
            tag.attributes.push_back(attribute);
        else if (i == attrStart)
            ++i; // a stray character that starts no name
    }
}

QString htmlAttributeValue(const QString& html, const HtmlAttribute& a)
{
    return a.valueEnd < 0 ? QString() : html.mid(a.valueStart, a.valueEnd - a.valueStart);
}

} // namespace Vane
