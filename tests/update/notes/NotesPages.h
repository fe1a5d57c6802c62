#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <iterator>
#include <vector>

// Release-notes pages for the notes viewer's tests and benchmark: the shapes
// of page that held Qt's own HTML reader and layout for seconds, pages at the
// viewer's bounds, and ordinary ones.
namespace NotesPages {

inline QString repeated(const QString& piece, int times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// `<table><tr><td>` `depth` times, then `text`.
inline QString nestedTables(int depth, const QString& text = QString())
{
    return repeated(QStringLiteral("<table><tr><td>"), depth) + text;
}

// `<div><b><i>` `depth` times, then `text`.
inline QString nestedInline(int depth, const QString& text = QString())
{
    return repeated(QStringLiteral("<div><b><i>"), depth) + text;
}

// A list inside an item of a list, `depth` deep, an item of text at each level.
inline QString deepLists(int depth)
{
    return repeated(QStringLiteral("<ul><li>Level"), depth);
}

// `tables` tables side by side in one cell of a table, after a leading row
// when asked: Qt's reader nests each in the one before.
inline QString tablesSideBySide(int tables, bool leadingRow = false)
{
    return QStringLiteral("<table>") + (leadingRow ? QStringLiteral("<tr><td>Lead</td></tr>") : QString())
        + QStringLiteral("<tr><td>")
        + repeated(QStringLiteral("<table><tr><td>Side</td></tr></table>"), tables) + QStringLiteral("</td></tr></table>");
}

// `rows` rows of one cell that spans `span` rows and columns.
inline QString spanningRows(int rows, int span = 64)
{
    const QString cell = QStringLiteral("<tr><td rowspan=%1 colspan=%1>Span</td></tr>").arg(span);
    return QStringLiteral("<table>") + repeated(cell, rows) + QStringLiteral("</table>");
}

// A first row of `columns` cells over `rows` rows of one cell.
inline QString wideFirstRow(int columns, int rows)
{
    return QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>Head</td>"), columns) + QStringLiteral("</tr>")
        + repeated(QStringLiteral("<tr><td>Row</td></tr>"), rows) + QStringLiteral("</table>");
}

// A table of `rows` by `columns` cells.
inline QString grid(int rows, int columns)
{
    return QStringLiteral("<table>")
        + repeated(QStringLiteral("<tr>") + repeated(QStringLiteral("<td>c</td>"), columns) + QStringLiteral("</tr>"), rows)
        + QStringLiteral("</table>");
}

// A style rule with a sibling combinator over `elements` elements.
inline QString siblingRule(int elements)
{
    return QStringLiteral("<style>b ~ i { color: red }</style><p><b>First</b>")
        + repeated(QStringLiteral("<i>i</i> "), elements) + QStringLiteral("</p>");
}

// `rules` style rules over `blocks` nested blocks and `spans` spans.
inline QString manyRules(int rules, int blocks, int spans)
{
    QString sheet = QStringLiteral("<style>");
    for (int r = 0; r < rules; ++r)
        sheet += QStringLiteral("div.c%1 span.s%1 { color: #%2 } ").arg(r).arg(r % 0xFFFFFF, 6, 16, QLatin1Char('0'));
    sheet += QStringLiteral("</style>");
    return sheet + repeated(QStringLiteral("<div class=c1>"), blocks)
        + repeated(QStringLiteral("<span class=s1>word</span> "), spans);
}

// Distinct unknown font faces, in <font face> or in style attributes.
inline QString fontFaces(int faces, bool inStyle)
{
    QString out;
    out.reserve(faces * 48);
    for (int f = 0; f < faces; ++f)
        out += inStyle ? QStringLiteral("<span style=\"font-family: 'Face %1'\">x</span> ").arg(f)
                       : QStringLiteral("<font face=\"Face %1\">x</font> ").arg(f);
    return out;
}

// <nobr> around `bytes` characters of words.
inline QString noBreak(int bytes)
{
    return QStringLiteral("<nobr>") + repeated(QStringLiteral("word "), bytes / 5) + QStringLiteral("</nobr>");
}

// One letter with `marks` combining marks on it.
inline QString markedLetter(int marks)
{
    return QStringLiteral("a") + QString(marks, QChar(0x0301));
}

// A title attribute of `titleBytes` over `breaks` line breaks.
inline QString titleOverBreaks(int titleBytes, int breaks)
{
    return QStringLiteral("<p title=\"") + QString(titleBytes, QLatin1Char('t')) + QStringLiteral("\">")
        + repeated(QStringLiteral("a<br>"), breaks) + QStringLiteral("</p>");
}

// "a", a Hebrew letter and a space, over and over.
inline QString mixedDirections(int bytes)
{
    return repeated(QStringLiteral("a\u05D0 "), bytes / 3);
}

// A page at every bound at once: a table of as many cells as a page may
// have, then paragraphs of letters in two directions, with marks and line
// breaks, past the characters and blocks a page may have.
inline QString everyBound()
{
    QString page = QStringLiteral("<table border=1>");
    for (int r = 0; r < 16; ++r)
        page += QStringLiteral("<tr>") + repeated(QStringLiteral("<td>a\u05D0</td>"), 64) + QStringLiteral("</tr>");
    page += QStringLiteral("</table>");
    const QString words = repeated(QStringLiteral("e\u0301\u0323\u0308 \u05E9\u05C1\u05BC\u05B8 word "), 4);
    return page + repeated(QStringLiteral("<p><b>") + words + QStringLiteral("</b><br>") + words + QStringLiteral("</p>"), 2000);
}

// One letter, number or symbol from each stretch of 32 code points of
// planes 0 and 1: some 2,500 characters from nearly every script.
inline QString everyScriptCharacters()
{
    QString out;
    for (char32_t start = 0; start < 0x20000; start += 32) {
        for (char32_t c = start; c < start + 32; ++c) {
            const QChar::Category k = QChar::category(c);
            if ((k >= QChar::Number_DecimalDigit && k <= QChar::Number_Other)
                || (k >= QChar::Letter_Uppercase && k <= QChar::Letter_Other)
                || (k >= QChar::Symbol_Math && k <= QChar::Symbol_Other)) {
                out += QString::fromUcs4(&c, 1);
                break;
            }
        }
    }
    return out;
}

// `characters` one by one, each in the next of eight fonts: plain, bold,
// italic, code and their mixes.
inline QString inEightFonts(const QString& characters)
{
    static const char* const kOpen[] = {"", "<b>", "<i>", "<code>", "<b><i>", "<b><code>", "<i><code>", "<b><i><code>"};
    static const char* const kClose[] = {"", "</b>", "</i>", "</code>", "</i></b>", "</code></b>", "</code></i>",
                                         "</code></i></b>"};
    QString out;
    int font = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const qsizetype length = characters.at(i).isHighSurrogate() && i + 1 < characters.size() ? 2 : 1;
        out += QLatin1String(kOpen[font]) + characters.mid(i, length) + QLatin1String(kClose[font]);
        i += length - 1;
        font = (font + 1) % 8;
    }
    return out;
}

// Every script in every font: the characters of every script in eight fonts,
// under each heading level and in a paragraph; in the cells of a table, a
// heading level or the paragraph to a row; or in preformatted text.
enum class EveryScriptIn { Blocks, Cells, Preformatted };
inline QString everyScript(EveryScriptIn where = EveryScriptIn::Blocks,
                           const QString& characters = everyScriptCharacters())
{
    const QString text = inEightFonts(characters);
    static const char* const kBlocks[] = {"h1", "h2", "h3", "h4", "h5", "h6", "p"};
    QString out = where == EveryScriptIn::Cells ? QStringLiteral("<table border=1>") : QString();
    for (const char* name : kBlocks) {
        const QString tag = QLatin1String(name);
        switch (where) {
        case EveryScriptIn::Blocks:
            out += u'<' + tag + u'>' + text + QStringLiteral("</") + tag + u'>';
            break;
        case EveryScriptIn::Cells: {
            // Cells of 128 characters, so the row stays within the columns a table may have.
            out += QStringLiteral("<tr>");
            for (qsizetype at = 0; at < characters.size();) {
                qsizetype end = std::min<qsizetype>(at + 128, characters.size());
                if (end < characters.size() && characters.at(end).isLowSurrogate())
                    ++end;
                out += QStringLiteral("<td><") + tag + u'>' + inEightFonts(characters.mid(at, end - at))
                    + QStringLiteral("</") + tag + QStringLiteral("></td>");
                at = end;
            }
            out += QStringLiteral("</tr>");
            break;
        }
        case EveryScriptIn::Preformatted:
            out += QStringLiteral("<pre>") + text + QStringLiteral("</pre>");
            break;
        }
    }
    return where == EveryScriptIn::Cells ? out + QStringLiteral("</table>") : out;
}

// A page at every bound at once, with every font and as many scripts as may
// be shown, the costliest first: the characters of Latin, of the common
// script (symbols of every plane among them) and of `scripts` other scripts
// in eight fonts under each heading level and in a paragraph, each script
// with a character beside it that no font has; then the page at every
// bound. The scripts are Hebrew, which that page holds, then those that
// need OpenType shaping: where no font installed shapes one, the layout
// tries every font for it.
inline QString everyBoundInEveryFont(int scripts)
{
    const QChar::Script costly[] = {
        QChar::Script_Hebrew,  QChar::Script_Syriac,    QChar::Script_Thaana,  QChar::Script_Nko,
        QChar::Script_Devanagari, QChar::Script_Bengali, QChar::Script_Gurmukhi, QChar::Script_Gujarati,
        QChar::Script_Oriya,   QChar::Script_Tamil,     QChar::Script_Telugu,  QChar::Script_Kannada,
        QChar::Script_Malayalam, QChar::Script_Sinhala, QChar::Script_Khmer,
    };
    const auto chosen = [&](QChar::Script script) {
        const auto end = std::begin(costly) + std::min<int>(scripts, static_cast<int>(std::size(costly)));
        return std::find(std::begin(costly), end, script) != end;
    };
    QString characters;
    std::vector<QChar::Script> seen;
    for (const char32_t code : everyScriptCharacters().toUcs4()) {
        const QChar::Script script = QChar::script(code);
        if (script <= QChar::Script_Latin) {
            characters += QString::fromUcs4(&code, 1);
        } else if (chosen(script)) {
            characters += QString::fromUcs4(&code, 1);
            if (std::find(seen.begin(), seen.end(), script) == seen.end()) {
                seen.push_back(script);
                characters += QChar(0x0378);
            }
        }
    }
    return everyScript(EveryScriptIn::Blocks, characters) + everyBound();
}

// What notes ordinarily hold: headings, paragraphs, a list, links,
// emphasis, a picture and a simple table.
inline QString ordinaryNotes()
{
    return QStringLiteral(
        "<h2>What is new in 1.3</h2>"
        "<p>Rosters now <b>remember</b> the <i>last term</i> you opened. "
        "See <a href=\"https://example.org/notes\">the full notes</a>.</p>"
        "<ul><li>Faster paste</li><li>Holiday download for 2025</li></ul>"
        "<p><img src=\"https://example.org/shot.png\" alt=\"The new roster page\" width=\"120\" height=\"60\"></p>"
        "<table border=\"1\"><tr><th>Shift</th><th>Hours</th></tr>"
        "<tr><td>Day</td><td>8</td></tr><tr><td>Night</td><td>12</td></tr></table>");
}

// An ordinary page of at least `bytes` characters: a document with a small
// style sheet, the ordinary notes, then one section after another.
inline QString ordinaryPage(qsizetype bytes)
{
    QString page = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><title>Release notes</title>"
        "<style>h2 { color: #204080; } p.note { font-style: italic; } li { color: #303030; }</style>"
        "</head><body>") + ordinaryNotes();
    for (int version = 1; page.size() < bytes; ++version) {
        const QString v = QString::number(version);
        page += QStringLiteral("<h2>Version 1.") + v + QStringLiteral("</h2><p class=\"note\">This version mends ")
            + QStringLiteral("<b>printing</b> of long rosters, keeps the <i>column widths</i> you chose and reads ")
            + QStringLiteral("<a href=\"https://example.org/1.") + v + QStringLiteral("\">older documents</a>.</p>")
            + QStringLiteral("<ul><li>Quicker start</li><li>Clearer messages</li><li>Fewer clicks</li></ul>\n");
    }
    return page + QStringLiteral("</body></html>");
}

} // namespace NotesPages
