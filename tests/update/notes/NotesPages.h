#pragma once

#include <QString>

// Release-notes pages for the notes viewer's tests and benchmark: pages
// whose structure goes past the viewer's limits, and ordinary ones.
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

// What notes ordinarily hold: headings, paragraphs, a list, links,
// emphasis, a picture and a simple table.
inline QString ordinaryNotes()
{
    return QStringLiteral(
        "<h2>What is new in 1.3</h2>"
        "<p>Rosters now <b>remember</b> the <i>last term</i> you opened. "
        "See <a href=\"https://example.org/notes\">the full notes</a>.</p>"
        "<ul><li>Faster paste</li><li>Holiday download for 2025</li></ul>"
        "<p><img src=\"https://example.org/shot.png\" width=\"120\" height=\"60\"></p>"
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
