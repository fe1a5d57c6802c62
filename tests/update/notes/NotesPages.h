#pragma once

#include <QString>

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
