/*
 * Three scanners find where a comment, a raw text element or a script stops, so that what looks
 * like markup inside them is not taken for tags. Each moves forward only and answers an index, the
 * length of the text standing for an end that never comes. The two for elements recognise an end
 * tag with isHtmlEndTag and then let readHtmlTag find its closing '>'.
 */
#include "update/notes/HtmlRawText.h"

#include "update/notes/HtmlTag.h"
#include "update/notes/HtmlText.h"

namespace Vane {

namespace {

// One past the end tag that opens at `at`.
qsizetype pastEndTag(const QString& html, qsizetype at)
{
    HtmlTag tag;
    // The end tag is read with its attributes, so a '>' inside a quoted value does not end it.
    return readHtmlTag(html, at, tag).value_or(html.size());
}

} // namespace

qsizetype htmlCommentEnd(QStringView html, qsizetype at)
{
    const qsizetype n = html.size();
    qsizetype i = at + 4;
    if (i < n && html.at(i) == u'>')
        return i + 1;
    if (i + 1 < n && html.at(i) == u'-' && html.at(i + 1) == u'>')
        return i + 2;
    // The search starts right behind "<!--", so in "<!---->" the third and fourth dashes are the
    // ones that close.
    for (; i + 2 < n; ++i) {
        if (html.at(i) != u'-' || html.at(i + 1) != u'-')
            continue;
        if (html.at(i + 2) == u'>')
            return i + 3;
        if (html.at(i + 2) == u'!' && i + 3 < n && html.at(i + 3) == u'>')
            return i + 4;
    }
    return n;
}

qsizetype htmlRawTextEnd(const QString& html, qsizetype from, QStringView name)
{
    const QLatin1String endTag("</");
    for (qsizetype at = html.indexOf(endTag, from); at >= 0; at = html.indexOf(endTag, at + 2))
        if (isHtmlEndTag(html, at, name))
            return pastEndTag(html, at);
    return html.size();
}

qsizetype htmlScriptEnd(const QString& html, qsizetype from)
{
    static const QString kScript = QStringLiteral("script");
    // The states of script data: plain, inside "<!--" (escaped), and inside
    // a "<script" in there (double escaped), where "</script" only goes
    // back to escaped. "-->" leaves either for plain.
    enum class State { Plain, Escaped, DoubleEscaped };
    State state = State::Plain;
    int dashes = 0;
    const qsizetype n = html.size();
    // The ASCII letters from `at` on, and whether they spell "script" with
    // white space, '/' or '>' after them.
    const auto letters = [&](qsizetype at, bool& script) {
        qsizetype end = at;
        while (end < n && isAsciiLetter(html.at(end)))
            ++end;
        // Letters that run to the end of the text do not count as "script", since nothing follows
        // them.
        script = end < n && end - at == kScript.size()
            && QStringView(html).mid(at, end - at).compare(kScript, Qt::CaseInsensitive) == 0
            && (isHtmlSpace(html.at(end)) || html.at(end) == u'/' || html.at(end) == u'>');
        return end;
    };
    for (qsizetype i = from; i < n;) {
        const QChar c = html.at(i);
        if (c == u'-') {
            // More than two dashes count as two, so "--->" leaves the escape just as "-->" does.
            dashes = std::min(dashes + 1, 2);
            ++i;
            continue;
        }
        const int dashesBefore = dashes;
        dashes = 0;
        if (c == u'>' && dashesBefore == 2 && state != State::Plain) {
            state = State::Plain;
            ++i;
            continue;
        }
        if (c != u'<') {
            ++i;
            continue;
        }
        // In "<!--<script></script></script>" the first end tag only leads from double escaped
        // back to escaped; the second one ends the script.
        if (state != State::DoubleEscaped && isHtmlEndTag(html, i, kScript))
            return pastEndTag(html, i);
        bool script = false;
        if (state == State::Plain && QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
            state = State::Escaped;
            // The dashes of "<!--" itself count towards "-->", so "<!-->" is back to plain at its
            // '>'.
            dashes = 2;
            i += 4;
        } else if (state == State::Escaped && i + 1 < n && isAsciiLetter(html.at(i + 1))) {
            i = letters(i + 1, script);
            if (script)
                state = State::DoubleEscaped;
        } else if (state == State::DoubleEscaped && i + 1 < n && html.at(i + 1) == u'/') {
            i = letters(i + 2, script);
            if (script)
                state = State::Escaped;
        } else {
            ++i;
        }
    }
    return n;
}

} // namespace Vane
