#include "update/notes/NotesBrowser.h"

#include "tests/update/notes/NotesPages.h"
#include "update/engine/VaneLocale.h"
#include "update/notes/NotesLimits.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

using Form = Vane::NotesBrowser::Form;
using NotesPages::repeated;

const QString kManifestNotes = QStringLiteral("<p>The notes the manifest gave.</p>");

std::vector<QTextTable*> tablesOf(const QTextDocument& document)
{
    std::vector<QTextTable*> tables;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables.push_back(table);
    return tables;
}

QString textOf(const QTextTableCell& cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// A table as it was laid out: "rows x columns:", then each cell where it
// starts, "text row,column rowspan x colspan" and its background.
QString laidOut(const QTextTable& table)
{
    QStringList cells;
    for (int r = 0; r < table.rows(); ++r) {
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            QString d = QStringLiteral("%1 %2,%3 %4x%5").arg(textOf(cell)).arg(r).arg(c).arg(cell.rowSpan()).arg(cell.columnSpan());
            const QBrush background = cell.format().background();
            if (background.style() != Qt::NoBrush)
                d += u' ' + background.color().name();
            cells << d;
        }
    }
    return QStringLiteral("%1x%2: ").arg(table.rows()).arg(table.columns()) + cells.join(QLatin1String("; "));
}

// Cells are drawn as a browser places them: a span covers the slots it
// spans, a background fills its cell, a cell moves past the slots that a row
// span from above has taken, and a row span stops at the end of its row group.
TEST(NotesTables, CellsAreLaidOutAsSent)
{
    const struct {
        const char* what;
        QString page;
        QString laidOut;
    } cases[] = {
        {"spans and backgrounds",
         QStringLiteral("<table border=1><tr><th colspan=2 bgcolor=#ff0000>wide<td style='background: #00f'>x"
                        "<tr><td rowspan=2 style='background-color: lime'>tall<td>b<td>c<tr><td>d<td>e</table>"),
         QStringLiteral("3x3: wide 0,0 1x2 #ff0000; x 0,2 1x1 #0000ff; tall 1,0 2x1 #00ff00; b 1,1 1x1; c 1,2 1x1; "
                        "d 2,1 1x1; e 2,2 1x1")},
        {"a cell moves past a row span from above, and one that runs into it stops short",
         QStringLiteral("<table><tr><td>f1<td rowspan=3>f2<td>f3<tr><td colspan=2>f4<td>f5<tr><td>f6<td>f7</table>"),
         QStringLiteral("3x3: f1 0,0 1x1; f2 0,1 3x1; f3 0,2 1x1; f4 1,0 1x1; f5 1,2 1x1; f6 2,0 1x1; f7 2,2 1x1")},
        {"a span of the whole table over empty slots",
         QStringLiteral("<table><tr><td colspan=3 rowspan=2>all<td>r<tr><td>s</table>"),
         QStringLiteral("2x4: all 0,0 2x3; r 0,3 1x1; s 1,3 1x1")},
        {"row span 0 reaches to the end of its row group, and no span past it",
         QStringLiteral("<table><tbody><tr><td rowspan=0>a<td>b<tr><td>c<tr><td>d</tbody>"
                        "<tbody><tr><td rowspan=5>e<td>f</tbody><tr><td rowspan=2>g<td>h</table>"),
         QStringLiteral("5x2: a 0,0 3x1; b 0,1 1x1; c 1,1 1x1; d 2,1 1x1; e 3,0 1x1; f 3,1 1x1; g 4,0 1x1; h 4,1 1x1")},
        {"a head and a body are groups of their own",
         QStringLiteral("<table><thead><tr><td rowspan=3>h<td>i<tbody><tr><td>j<td>k</table>"),
         QStringLiteral("2x2: h 0,0 1x1; i 0,1 1x1; j 1,0 1x1; k 1,1 1x1")},
        {"column span 0 is 1, and a plus sign is read",
         QStringLiteral("<table><tr><td colspan=0>a<td colspan=' +2'>b<tr><td>c<td>d<td>e</table>"),
         QStringLiteral("2x3: a 0,0 1x1; b 0,1 1x2; c 1,0 1x1; d 1,1 1x1; e 1,2 1x1")},
    };
    Vane::NotesBrowser viewer;
    viewer.resize(571, 445);
    for (const auto& c : cases) {
        viewer.ShowNotes(c.page);
        EXPECT_EQ(viewer.ShownForm(), Form::Whole) << c.what;
        const std::vector<QTextTable*> tables = tablesOf(*viewer.document());
        ASSERT_EQ(tables.size(), 1u) << c.what;
        EXPECT_EQ(laidOut(*tables.front()), c.laidOut) << c.what;
    }
}

// The pixels: a spanning cell's background fills the slots it spans.
TEST(NotesTables, ASpanningCellIsPaintedOverTheSlotsItSpans)
{
    Vane::NotesBrowser viewer;
    viewer.resize(571, 445);
    viewer.ShowNotes(QStringLiteral("<table><tr><td colspan=2 bgcolor=#ff0000>w<td>x"
                                    "<tr><td rowspan=2 bgcolor=#00ff00>t<td>b<td>c<tr><td>d<td>e</table>"));
    const std::vector<QTextTable*> tables = tablesOf(*viewer.document());
    ASSERT_EQ(tables.size(), 1u);
    const QTextTable& table = *tables.front();
    // Just left of where a cell's text starts, inside its padding.
    const auto left = [&](int row, int column) {
        return viewer.cursorRect(table.cellAt(row, column).firstCursorPosition()).center() - QPoint(2, 0);
    };
    QImage image(viewer.viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    viewer.viewport()->render(&image);
    const struct {
        const char* what;
        QPoint at;
        QColor colour;
    } probes[] = {
        {"the wide cell in its first slot", left(0, 0), QColor(0xff0000)},
        {"the wide cell in the slot it spans", QPoint(left(1, 1).x(), left(0, 0).y()), QColor(0xff0000)},
        {"the cell beside it", left(0, 2), QColor(Qt::white)},
        {"the tall cell in its first slot", left(1, 0), QColor(0x00ff00)},
        {"the tall cell in the slot it spans", QPoint(left(1, 0).x(), left(2, 1).y()), QColor(0x00ff00)},
        {"the cell below the wide one", left(1, 1), QColor(Qt::white)},
    };
    for (const auto& p : probes)
        EXPECT_EQ(image.pixelColor(p.at).name(), p.colour.name()) << p.what << " at " << p.at.x() << ',' << p.at.y();
}

// Cells are counted as they are built, spans included: 200 one-row tables
// of a cell 64 columns wide are 12,800 cells, past the bound.
TEST(NotesTables, CellsAreCountedAsBuilt)
{
    Vane::NotesBrowser viewer;
    viewer.ShowNotes(repeated(QStringLiteral("<table><tr><td colspan=64>wide</td></tr></table>"), 200), kManifestNotes);
    EXPECT_EQ(viewer.ShownForm(), Form::Whole);
    EXPECT_TRUE(viewer.RestNotShown());
    EXPECT_EQ(viewer.document()->lastBlock().text(), VaneLocale::kNotesRestNotShownMessage());
    int cells = 0;
    for (const QTextTable* table : tablesOf(*viewer.document()))
        cells += table->rows() * table->columns();
    EXPECT_GT(cells, 0);
    EXPECT_LE(cells, Vane::NotesLimits::kMaxCells);
}

// A span past 64 rows or columns is past the structure the viewer shows:
// the page is shown as its text.
TEST(NotesTables, SpansPast64AreShownAsText)
{
    const struct {
        const char* span;
        Form form;
    } cases[] = {
        {"rowspan=64", Form::Whole},
        {"rowspan=65", Form::Reduced},
        {"rowspan=70000", Form::Reduced},
        {"colspan=64", Form::Whole},
        {"colspan=65", Form::Reduced},
    };
    Vane::NotesBrowser viewer;
    for (const auto& c : cases) {
        viewer.ShowNotes(QStringLiteral("<table><tr><td %1>Cell</td></tr><tr><td>Next</td></tr></table>").arg(QLatin1String(c.span)));
        EXPECT_EQ(viewer.ShownForm(), c.form) << c.span;
        EXPECT_FALSE(viewer.document()->find(QStringLiteral("Next")).isNull()) << c.span;
    }
}

// A page whose only text lies past a bound is the page, cut: it says that
// the rest is not shown, not that it could not be shown as sent, and the
// manifest's notes do not stand in for it.
TEST(NotesTables, APageWhoseTextLiesPastABoundSaysTheRestIsNotShown)
{
    const struct {
        const char* what;
        QString page;
    } cases[] = {
        {"past the line breaks", repeated(QStringLiteral("<br>"), Vane::NotesLimits::kMaxBlocks + 10) + QStringLiteral("Late")},
        {"past the cells", QStringLiteral("<table border=1>") + repeated(QStringLiteral("<tr>") + repeated(QStringLiteral("<td></td>"), 40), 40)
                               + QStringLiteral("</table><p>Late</p>")},
        {"past the characters", QString(Vane::NotesLimits::kMaxCharacters + 10, QChar(0x2060)) + QStringLiteral("Late")},
    };
    Vane::NotesBrowser viewer;
    for (const auto& c : cases) {
        viewer.ShowNotes(c.page, kManifestNotes);
        EXPECT_EQ(viewer.ShownForm(), Form::Whole) << c.what;
        EXPECT_TRUE(viewer.RestNotShown()) << c.what;
        EXPECT_NE(viewer.document()->begin().text(), VaneLocale::kNotesNotShownAsSentMessage()) << c.what;
        EXPECT_EQ(viewer.document()->lastBlock().text(), VaneLocale::kNotesRestNotShownMessage()) << c.what;
        EXPECT_TRUE(viewer.document()->find(QStringLiteral("The notes the manifest gave.")).isNull()) << c.what;
    }
}

// What is copied and what a screen reader reads are the page's characters:
// a digest and an address longer than a line come back exactly, and a
// zero-width space the page sent stays.
TEST(NotesTables, CopiedAndReadTextIsThePagesOwn)
{
    QString digest;
    for (int i = 0; i < 128; ++i)
        digest += QLatin1Char("0123456789abcdef"[(i * 7) % 16]);
    const QString address = QStringLiteral("https://downloads.example.org/kestrovane/releases/1.3.0/windows/x64/"
                                           "Kestrovane%20Setup%201.3.0.exe?channel=stable&token=") + QString(40, u'k');
    Vane::NotesBrowser viewer;
    viewer.resize(571, 445);
    viewer.ShowNotes(QStringLiteral("<p>SHA-512: <code>") + digest + QStringLiteral("</code></p><p><a href='")
                     + address + QStringLiteral("' target=_blank>") + address + QStringLiteral("</a></p><p>own\u200Bbreak</p>"));
    ASSERT_EQ(viewer.ShownForm(), Form::Whole);
    const QString expected = QStringLiteral("SHA-512: ") + digest + u'\n' + address + QStringLiteral("\nown\u200Bbreak");

    viewer.selectAll();
    viewer.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&viewer);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    QString read = text->text(0, text->characterCount());
    read.replace(QChar::ParagraphSeparator, u'\n');
    EXPECT_EQ(read, expected);
    EXPECT_EQ(accessible->text(QAccessible::Value), expected);
}

} // namespace
