/*
 * Reads single tags straight from the page text, without building a tree. readHtmlTag walks the
 * name and the attributes in one loop and records where each value lies; htmlAttributeValue cuts
 * the value out later, so it needs the very string that was read. Names are folded by
 * nameCharacter on the way, which lets first and isHtmlEndTag compare them exactly with a name
 * given in lower case.
 */
#include "update/notes/HtmlTag.h"

namespace Vane {

const HtmlAttribute* HtmlTag::first(QLatin1String wanted) const
{
    // The pointer leads into the vector and is good only until the attributes change.
    for (const HtmlAttribute& a : attributes)
        if (a.name == wanted)
            return &a;
    return nullptr;
}

namespace {

// The white space of the tokenizer: the page's CRs are LFs by now.
bool isTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f';
}

// A name's character as the tokenizer keeps it.
QChar nameCharacter(QChar c)
{
    if (c >= u'A' && c <= u'Z')
        return QChar(c.unicode() + (u'a' - u'A'));
    return c.isNull() ? QChar(0xFFFD) : c;
}

} // namespace

std::optional<qsizetype> readHtmlTag(const QString& html, qsizetype at, HtmlTag& tag)
{
    const qsizetype n = html.size();
    qsizetype i = at + 1;
    tag.endTag = i < n && html.at(i) == u'/';
    if (tag.endTag)
        ++i;
    // Attributes are appended below and selfClosing is set but not cleared, so the tag should come
    // in fresh.
    tag.name.clear();
    for (; i < n && !isTagSpace(html.at(i)) && html.at(i) != u'/' && html.at(i) != u'>'; ++i)
        tag.name += nameCharacter(html.at(i));
    for (;;) {
        // Before an attribute's name.
        while (i < n && isTagSpace(html.at(i)))
            ++i;
        if (i >= n)
            return std::nullopt;
        if (html.at(i) == u'>')
            return i + 1;
        if (html.at(i) == u'/') {
            // Only "/>" closes the tag; a '/' anywhere else is passed over.
            if (++i >= n)
                return std::nullopt;
            if (html.at(i) == u'>') {
                tag.selfClosing = true;
                return i + 1;
            }
            continue;
        }
        // A name may start with '=' and hold quotes and '<'.
        HtmlAttribute attribute;
        // One character is taken whatever it is, so each round of the loop moves on.
        attribute.name += nameCharacter(html.at(i++));
        for (; i < n && !isTagSpace(html.at(i)) && html.at(i) != u'/' && html.at(i) != u'>' && html.at(i) != u'='; ++i)
            attribute.name += nameCharacter(html.at(i));
        // Blanks may stand before the '='. Without a '=' the attribute keeps -1 for its value, and
        // the next round starts another attribute.
        while (i < n && isTagSpace(html.at(i)))
            ++i;
        if (i < n && html.at(i) == u'=') {
            ++i;
            while (i < n && isTagSpace(html.at(i)))
                ++i;
            if (i >= n)
                return std::nullopt;
            const QChar quote = html.at(i);
            if (quote == u'"' || quote == u'\'') {
                const qsizetype close = html.indexOf(quote, i + 1);
                if (close < 0)
                    return std::nullopt;
                // For <a href="x"> read at 0, the value runs from 9 to 10 and the answer is 12.
                attribute.valueStart = i + 1;
                attribute.valueEnd = close;
                i = close + 1;
            } else {
                // Empty before a '>'; a '/' is part of an unquoted value.
                attribute.valueStart = i;
                while (i < n && !isTagSpace(html.at(i)) && html.at(i) != u'>')
                    ++i;
                attribute.valueEnd = i;
            }
        }
        // An end tag's attributes are read only to find the right '>', then dropped.
        if (!tag.endTag)
            tag.attributes.push_back(std::move(attribute));
    }
}

bool isHtmlEndTag(QStringView html, qsizetype at, QStringView name)
{
    const qsizetype after = at + 2 + name.size();
    // With `after` inside the text, the reads of "</" and of the name before it are in range too.
    if (after >= html.size() || html.at(at) != u'<' || html.at(at + 1) != u'/')
        return false;
    for (qsizetype k = 0; k < name.size(); ++k)
        if (nameCharacter(html.at(at + 2 + k)) != name.at(k))
            return false;
    const QChar c = html.at(after);
    return isTagSpace(c) || c == u'/' || c == u'>';
}

QString htmlAttributeValue(const QString& html, const HtmlAttribute& a)
{
    return a.valueEnd < 0 ? QString() : html.mid(a.valueStart, a.valueEnd - a.valueStart);
}

} // namespace Vane
