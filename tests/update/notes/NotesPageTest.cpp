/*
 * Checks how update notes written in HTML are read and then shown. The reader tests call
 * NotesPage::Read, flatten the resulting blocks, tables and formats into one string with the
 * described helpers and compare it with a literal, or compare the links as pairs. The viewer tests
 * pass a page, often with fallback notes, to NotesBrowser::ShowNotes and then inspect the
 * QTextDocument it built: the form chosen, the notices at its two ends, the text and the formats.
 * expectWithinBounds holds such a document against the limits in NotesLimits. Many cases share one
 * viewer, so a page also has to replace what the page before it left.
 */
#include "update/notes/NotesPage.h"

#include "tests/update/notes/NotesPages.h"
#include "update/engine/VaneLocale.h"
#include "update/notes/NotesBrowser.h"
#include "update/notes/NotesBuilder.h"
#include "update/notes/NotesStyle.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

using Form = Vane::NotesBrowser::Form;
using Vane::NotesLimits;
using Vane::NotesPage;
using NotesPages::repeated;

// The bold word splits the sentence into three stretches of format. The tests still look for it as
// one run of text, so the markup must leave no trace in the words.
const QString kManifestNotes = QStringLiteral("<p>The notes the <b>manifest</b> gave.</p>");
// Qt keeps a line break inside a block as this character. QTextBlock::text() returns it unchanged,
// while toPlainText() turns it into a newline, so code that works on blocks has to look for it
// itself.
const QChar kLineBreak(0x2028);

// Expected as the first block when the viewer shows a page in its reduced form or shows the
// fallback notes in its place, and absent in the whole form and above the placeholder.
QString notice()
{
    return VaneLocale::kNotesNotShownAsSentMessage();
}

// Expected as the last block when the notes were cut at a bound. It does not depend on the form: a
// reduced page that is cut has notice() at its top and this line at its end.
QString restNotShown()
{
    return VaneLocale::kNotesRestNotShownMessage();
}

// Tells the viewer's lines from the page's by their text alone. A paragraph of a test page with
// exactly these words would be left out of the counts as well.
bool isOwnLine(const QTextBlock& block)
{
    return block.text() == notice() || block.text() == restNotShown();
}

// The document the viewer built stays within every bound, whatever the page:
// its characters, blocks and line breaks, its cells as built, one table deep,
// a few marks on a character, lists and quotations as deep as they may be,
// and no font that a page chose.
void expectWithinBounds(const QTextDocument& document, const char* what)
{
    // Counted in UTF-16 units, so an emoji outside the basic plane adds two. The separators
    // between blocks are not part of QTextBlock::text() and add nothing.
    qsizetype characters = 0;
    int blocks = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The notices come on top of what the page may hold. Counted in, they could push a page
        // that exactly fills a bound over it.
        if (isOwnLine(block))
            continue;
        const QString text = block.text();
        characters += text.size();
        // Qt keeps empty blocks of its own, such as those around a table or in an empty cell, and
        // these must not count against the page. A rule is an empty block too, but one the page
        // asked for, so it is recognised by its ruler property and counted.
        if (!text.isEmpty() || block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            ++blocks;
        // A line break costs as much as a block, since it starts a new line to lay out. A
        // paragraph "a", break, "b" is one block with one break and counts 2.
        blocks += static_cast<int>(text.count(kLineBreak));
        if (const QTextList* list = block.textList()) {
            EXPECT_LE(list->format().indent(), NotesLimits::kMaxListDepth) << what;
        }
        // The bound takes 40 units of left margin for each level of quotation, so two levels may
        // come to 80. A change of that step in the document's builder has to be made here too.
        EXPECT_LE(block.blockFormat().leftMargin(), 40.0 * NotesLimits::kMaxQuoteDepth) << what;

        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0; at < text.size();) {
            qsizetype next = graphemes.toNextBoundary();
            // toNextBoundary() returns -1 once no boundary is left. Taking the rest of the text as
            // one character then ensures that the loop moves on and ends.
            if (next <= at)
                next = text.size();
            int marks = 0;
            // Starts after the first unit, which is the character the marks sit on. A letter "e"
            // with two marks spans three units and gives 2. The test looks at single units, so a
            // mark written as a surrogate pair is not counted here; it is still held by the bound
            // on units below.
            for (qsizetype i = at + 1; i < next; ++i)
                marks += QChar::isMark(text.at(i).unicode()) ? 1 : 0;
            EXPECT_LE(marks, NotesLimits::kMaxMarks) << what;
            EXPECT_LE(next - at, NotesLimits::kMaxCharacterUnits) << what;
            at = next;
        }
        // The system's fixed font, used for code, is the one family a format may name. A fragment
        // without a family is drawn in the document's default font and passes as well.
        const QStringList code = QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QStringList families = it.fragment().charFormat().fontFamilies().toStringList();
            EXPECT_TRUE(families.isEmpty() || families == code) << what << ": " << families.join(u',').toStdString();
        }
    }
    EXPECT_LE(characters, NotesLimits::kMaxCharacters) << what;
    EXPECT_LE(blocks, NotesLimits::kMaxBlocks) << what;

    int cells = 0;
    // childFrames() gives only the frames directly under the root, so a table nested in another
    // would not be met by this loop. The check for child frames inside each table is what proves
    // that tables are one deep.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        const auto* table = qobject_cast<const QTextTable*>(frame);
        // ASSERT_NE returns from this helper, which is why the helper must return void. The
        // calling test goes on with its next check.
        ASSERT_NE(table, nullptr) << what << ": a frame that is no table";
        EXPECT_TRUE(frame->childFrames().isEmpty()) << what << ": a table inside a table";
        EXPECT_LE(table->columns(), NotesLimits::kMaxColumns) << what;
        // Counts positions of the grid, not cells as the page wrote them: a table of 3 by 3 counts
        // 9 even when one cell spans two of them. A few cells with large spans therefore cannot
        // hide a large table.
        cells += table->rows() * table->columns();
    }
    EXPECT_LE(cells, NotesLimits::kMaxCells) << what;
}

// Each page goes through the viewer as the update window hands it over, the
// manifest's own notes as the fallback: the pages that held Qt's own reader
// for seconds, each bound reached, and ordinary notes. What is shown is told
// by its form, whether a last line says the rest is not shown, and a line it
// shows; the document stays within the bounds.
TEST(NotesViewer, ShowsEveryPageWithinTheBounds)
{
    const struct {
        const char* what;
        QString page;
        // The pairs of cases around a bound show where the form changes: lists four deep are shown
        // whole and five deep as reduced text, quotations two deep whole and three deep reduced. A
        // page with no text to show, such as one of pictures without alt text, ends in the
        // fallback.
        Form form;
        // Expected of RestNotShown() and of the last block alike. Too much content cuts a page but
        // leaves its form alone, while structure past a bound changes the form without cutting, so
        // the two are given separately.
        bool cut;
        QString says; // a text the viewer shows
    } cases[] = {
        {"an ordinary page", NotesPages::ordinaryNotes(), Form::Whole, false, QStringLiteral("What is new in 1.3")},
        {"an ordinary page of 16 KiB", NotesPages::ordinaryPage(16 << 10), Form::Whole, false,
         QStringLiteral("Version 1.20")},
        {"an ordinary page of 1 MiB", NotesPages::ordinaryPage(1 << 20), Form::Whole, true, QStringLiteral("Version 1.2")},
        {"18 tables side by side in a table", NotesPages::tablesSideBySide(18), Form::Reduced, false,
         QStringLiteral("Side")},
        {"20 of them after a leading row", NotesPages::tablesSideBySide(20, true), Form::Reduced, false,
         QStringLiteral("Lead")},
        {"rows of a cell spanning 64 rows and columns", NotesPages::spanningRows(64), Form::Reduced, false,
         QStringLiteral("Span")},
        {"one such row", NotesPages::spanningRows(1, 16), Form::Whole, false, QStringLiteral("Span")},
        {"a row of 64 cells over 2,000 rows of one", NotesPages::wideFirstRow(64, 2000), Form::Whole, true,
         QStringLiteral("Head")},
        {"a table of 40 by 40 cells", NotesPages::grid(40, 40), Form::Whole, true, QStringLiteral("c")},
        {"a sibling rule over 4,000 elements", NotesPages::siblingRule(4000), Form::Whole, false, QStringLiteral("First")},
        {"1,800 rules over 60 nested blocks and 2,000 spans", NotesPages::manyRules(1800, 60, 2000), Form::Whole, false,
         QStringLiteral("word word")},
        {"27,000 font faces", NotesPages::fontFaces(27000, false), Form::Whole, true, QStringLiteral("x x")},
        {"27,000 font families in style", NotesPages::fontFaces(27000, true), Form::Whole, true, QStringLiteral("x x")},
        {"nobr around 512 KiB of words", NotesPages::noBreak(512 << 10), Form::Whole, true, QStringLiteral("word word")},
        {"520,000 marks on one letter", NotesPages::markedLetter(520000), Form::Whole, true, QStringLiteral("a")},
        {"the same in the text form", NotesPages::nestedTables(40) + NotesPages::markedLetter(520000), Form::Reduced, true,
         QStringLiteral("a")},
        {"a title of 400 KB over 40,000 line breaks", NotesPages::titleOverBreaks(400000, 40000), Form::Whole, true,
         QStringLiteral("a")},
        {"a line break the text form does not pay for either",
         NotesPages::nestedTables(40) + NotesPages::titleOverBreaks(10, 40000), Form::Reduced, true, QStringLiteral("a")},
        {"a, a Hebrew letter and a space, 1 MB", NotesPages::mixedDirections(1 << 20), Form::Whole, true,
         QStringLiteral("a\u05D0 a")},
        {"3,000 paragraphs", repeated(QStringLiteral("<p>Para</p>"), 3000), Form::Whole, true, QStringLiteral("Para")},
        {"a word of 100,000 letters", QString(100000, QLatin1Char('w')), Form::Whole, true, QStringLiteral("www")},
        {"40 nested tables around a word", NotesPages::nestedTables(40, QStringLiteral("Fixes")), Form::Reduced, false,
         QStringLiteral("Fixes")},
        {"50,000 nested inline elements around a word", NotesPages::nestedInline(50000, QStringLiteral("Inside")),
         Form::Reduced, false, QStringLiteral("Inside")},
        {"lists four deep", NotesPages::deepLists(4), Form::Whole, false, QStringLiteral("Level")},
        {"lists five deep", NotesPages::deepLists(5), Form::Reduced, false, QStringLiteral("Level")},
        {"quotations two deep", QStringLiteral("<blockquote><blockquote>Said</blockquote></blockquote>"), Form::Whole, false,
         QStringLiteral("Said")},
        {"quotations three deep", repeated(QStringLiteral("<blockquote>"), 3) + QStringLiteral("Said"), Form::Reduced, false,
         QStringLiteral("Said")},
        {"a row of 65 cells", NotesPages::grid(1, 65), Form::Reduced, false, QStringLiteral("c c")},
        {"a cell of a thousand columns", QStringLiteral("<table><tr><td colspan=1000>Wide</td></tr></table>"),
         Form::Reduced, false, QStringLiteral("Wide")},
        {"a span read through a reference", QStringLiteral("<table><tr><td colspan=\"1&#48;00\">Wide</td></tr></table>"),
         Form::Reduced, false, QStringLiteral("Wide")},
        {"a list of 20,000 items", QStringLiteral("<ul>") + repeated(QStringLiteral("<li>Item"), 20000), Form::Whole, true,
         QStringLiteral("Item")},
        {"pictures with their alt text", repeated(QStringLiteral("<img src=x.png alt=Shot>"), 3), Form::Whole, false,
         QStringLiteral("ShotShotShot")},
        {"only pictures", repeated(QStringLiteral("<img src=x.png>"), 5000), Form::Fallback, false,
         QStringLiteral("The notes the manifest gave.")},
        {"only markup", QStringLiteral("<hr><br><table><tr><td></td></tr></table><p> &nbsp; </p>"), Form::Fallback, false,
         QStringLiteral("The notes the manifest gave.")},
        {"40 nested tables", NotesPages::nestedTables(40), Form::Fallback, false,
         QStringLiteral("The notes the manifest gave.")},
    };
    Vane::NotesBrowser viewer;
    // A fixed size gives the layout the same width in each run, although the widget is never
    // shown.
    viewer.resize(571, 445);
    for (const auto& c : cases) {
        viewer.ShowNotes(c.page, kManifestNotes);
        const QTextDocument& document = *viewer.document();
        EXPECT_EQ(viewer.ShownForm(), c.form) << c.what;
        EXPECT_EQ(viewer.RestNotShown(), c.cut) << c.what;
        // Compares two truth values, so it fails both when the notice is missing above a reduced
        // page and when it stands above a whole one. The check of the last block works the same
        // way.
        EXPECT_EQ(document.begin().text() == notice(), c.form != Form::Whole) << c.what;
        EXPECT_EQ(document.lastBlock().text() == restNotShown(), c.cut) << c.what;
        // find() matches within one block. Finding "c c" for the row of 65 cells thus shows that
        // the reduced form puts the cells of a row on one line with a space between them, and
        // "ShotShotShot" that the three pictures share a paragraph.
        EXPECT_FALSE(document.find(c.says).isNull()) << c.what;
        expectWithinBounds(document, c.what);
        // Asking for the size makes Qt finish the layout of the document, so a page that is costly
        // to lay out takes its time here, inside the test.
        EXPECT_GT(document.size().height(), 0) << c.what;
    }
}

// The viewer tries the page first, then the fallback notes, whole or as their text, and last the
// placeholder. Form::Fallback covers the last two steps alike, so only the shown text tells the
// cases apart.
TEST(NotesViewer, FallsBackOnTheManifestsNotesAndThePlaceholder)
{
    // The placeholder stands alone: there are no notes it stands in for.
    const struct {
        const char* what;
        QString page;
        QString fallback;
        QString shown;
    } cases[] = {
        {"the manifest's notes", NotesPages::nestedTables(40), kManifestNotes,
         notice() + QStringLiteral("\nThe notes the manifest gave.")},
        {"notes past the structure, as their text", NotesPages::nestedTables(40),
         NotesPages::nestedTables(40, QStringLiteral("Old")), notice() + QStringLiteral("\nOld")},
        {"no fallback", NotesPages::nestedTables(40), QString(), QStringLiteral("NO UPDATE INFORMATION")},
        {"a fallback with no text either", NotesPages::nestedTables(40), NotesPages::nestedInline(100),
         QStringLiteral("NO UPDATE INFORMATION")},
        {"no notes at all", QString(), QString(), QStringLiteral("NO UPDATE INFORMATION")},
    };
    Vane::NotesBrowser viewer;
    for (const auto& c : cases) {
        viewer.ShowNotes(c.page, c.fallback);
        EXPECT_EQ(viewer.ShownForm(), Form::Fallback) << c.what;
        // Compares the entire text, so it also fails on a cut notice at the end or on anything
        // left over from the case before.
        EXPECT_EQ(viewer.document()->toPlainText(), c.shown) << c.what;
    }
}

// A long word comes through as sent, nothing put into it: emoji, flags and
// letters with their marks whole, each in the format it starts in.
TEST(NotesViewer, CharactersComeThroughWhole)
{
    // Each character as sent, and written with its parts in formats of their own.
    const std::pair<QString, QString> pieces[] = {
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"), // a family
         QStringLiteral("<i>\U0001F468</i>\u200D\U0001F469\u200D<b>\U0001F467</b>\u200D\U0001F466")},
        {QStringLiteral("\U0001F1E6\U0001F1FA"), QStringLiteral("<u>\U0001F1E6</u>\U0001F1FA")}, // a flag
        {QStringLiteral("\U0001F44D\U0001F3FD"), QStringLiteral("\U0001F44D<b>\U0001F3FD</b>")}, // a skin tone
        {QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"),
         QStringLiteral("\U0001F3F4\U000E0067\U000E0062<i>\U000E0065</i>\U000E006E\U000E0067\U000E007F")},
        {QStringLiteral("e\u0301\u0323"), QStringLiteral("<b>e</b>\u0301\u0323")}, // a letter with two marks
        {QStringLiteral("\u05E9\u05C1\u05BC\u05B8"), QStringLiteral("\u05E9<span style='color:red'>\u05C1</span>\u05BC\u05B8")},
        {QStringLiteral("\U0001F600"), QStringLiteral("&#x1F600;")},
    };
    // 200 pieces taken in turn from the seven, without a space between them, make one word: 28
    // full rounds and then the first four once more. In this order no two flags meet, which
    // matters because flags are pairs of the same kind of symbol.
    QString word;
    QString written;
    for (int i = 0; i < 200; ++i) {
        word += pieces[i % std::size(pieces)].first;
        written += pieces[i % std::size(pieces)].second;
    }
    // The same word twice, first as bare characters and then with tags and references inside the
    // characters. Both must show the same text, since the markup adds no characters of its own.
    for (const QString& page : {word, written}) {
        Vane::NotesBrowser viewer;
        viewer.ShowNotes(page);
        ASSERT_EQ(viewer.ShownForm(), Form::Whole);
        const QString shown = viewer.document()->begin().text();
        EXPECT_EQ(shown, word);
        // Each character is drawn in one format, the one it starts in.
        const QTextBlock block = viewer.document()->begin();
        QTextBoundaryFinder shownGraphemes(QTextBoundaryFinder::Grapheme, shown);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment's position counts from the start of the document, while the finder counts
            // from the start of the text it was given, so the block's position is taken off. If
            // "e" alone were bold and its marks were not, the next fragment would start one unit
            // into the character, which is no boundary.
            shownGraphemes.setPosition(it.fragment().position() - block.position());
            EXPECT_TRUE(shownGraphemes.isAtBoundary()) << "a format starts inside a character";
        }
        expectWithinBounds(*viewer.document(), "emoji");
    }
}

// The content the reader makes of a page, written out: a line per block,
// its kind first (P, H1–H6, PRE, LI and the list, HR), ">" for each list and
// quotation around it, "^" and an alignment; formatted text in braces with
// its format (b i u s c, a colour, L and the link). A table is "[rows x
// columns" and its cells, each "(row,column rowspan x colspan: blocks)".
QString described(const Vane::NotesContent& content);

// The letters come in a fixed order whatever the nesting of the tags, so expected strings must
// follow it: bold, underlined and struck text is "bus". An empty result means plain text, which
// describedBlock writes without braces.
QString describedFormat(const Vane::NotesFormat& f)
{
    QString out;
    if (f.bold)
        out += u'b';
    if (f.italic)
        out += u'i';
    if (f.underline)
        out += u'u';
    if (f.strike)
        out += u's';
    if (f.code)
        out += u'c';
    // Tests whether a colour is set, not its value, so text the page made black is still written
    // with "#000000" and differs from text without a colour.
    if (f.colour)
        out += QColor(*f.colour).name();
    // The link is a number counted from 0, and a negative value means none. The test must
    // therefore let 0 through: the first link of a page is "L0".
    if (f.link >= 0)
        out += u'L' + QString::number(f.link);
    return out;
}

QString describedBlock(const Vane::NotesBlock& block)
{
    using Kind = Vane::NotesBlock::Kind;
    // Lists and quotations share the one sign, so only their sum can be read from it: an item in a
    // list in a list and a paragraph in two quotations both start with ">>".
    QString out = QString(block.indent + block.quote, u'>');
    switch (block.kind) {
    case Kind::Paragraph: out += QStringLiteral("P"); break;
    case Kind::Heading: out += u'H' + QString::number(block.heading); break;
    case Kind::Preformatted: out += QStringLiteral("PRE"); break;
    case Kind::ListItem: out += QStringLiteral("LI") + QString::number(block.list); break;
    case Kind::Rule: out += QStringLiteral("HR"); break;
    }
    // An alignment the page did not give matches none of these branches and leaves no mark. That
    // keeps "P d", with nothing asked for, apart from "P^l d", where the page asked for left.
    if (block.alignment & Qt::AlignHCenter)
        out += QStringLiteral("^c");
    else if (block.alignment & Qt::AlignRight)
        out += QStringLiteral("^r");
    else if (block.alignment & Qt::AlignJustify)
        out += QStringLiteral("^j");
    else if (block.alignment & Qt::AlignLeft)
        out += QStringLiteral("^l");
    // Written even when no text follows, so a rule comes out as "HR " and the expected strings
    // have to keep that trailing space.
    out += u' ';
    qsizetype start = 0;
    // Each span holds only its end, and its start is the end of the span before, so the spans must
    // be in order. For "link next" with ends 5 and 9 the pieces are "link " and "next", written
    // "{L0:link }next". Text past the last end would not appear in the result.
    for (const Vane::NotesSpan& span : block.spans) {
        QString piece = block.text.mid(start, span.end - start);
        // Written as a backslash and an "n", two visible characters, because a real newline
        // separates the blocks in the result of described().
        piece.replace(kLineBreak, QLatin1String("\\n"));
        const QString format = describedFormat(span.format);
        out += format.isEmpty() ? piece : u'{' + format + u':' + piece + u'}';
        start = span.end;
    }
    return out;
}

// Joins the items in the order of the content. An item is either a block or a table, so whatever
// is not a block is taken as a table.
QString described(const Vane::NotesContent& content)
{
    QStringList lines;
    for (const auto& item : content.items) {
        if (const auto* block = std::get_if<Vane::NotesBlock>(&item)) {
            lines << describedBlock(*block);
            continue;
        }
        const auto& table = std::get<Vane::NotesTable>(item);
        QString line = u'[' + QString::number(table.rows) + u'x' + QString::number(table.columns);
        for (const Vane::NotesCell& cell : table.cells) {
            QStringList blocks;
            for (const Vane::NotesBlock& b : cell.blocks)
                blocks << describedBlock(b);
            // The cell's text goes in with the last arg() call. Placed earlier, a "%" and a digit
            // in a page's text would be taken for a place still to be filled. The background
            // brings its own leading space, so a cell without one reads "2x1:" and a red one "2x1
            // #ff0000:".
            line += QStringLiteral(" (%1,%2 %3x%4%5: %6)")
                        .arg(cell.row)
                        .arg(cell.column)
                        .arg(cell.rowSpan)
                        .arg(cell.columnSpan)
                        .arg(cell.background ? u' ' + QColor(*cell.background).name() : QString())
                        .arg(blocks.join(QLatin1String(" / ")));
        }
        lines << line + u']';
    }
    return lines.join(u'\n');
}

// What the reader keeps of a page: the closed set of elements, white space
// as a browser collapses it, references read, and everything else left out
// with its text kept.
TEST(NotesPage, ReadsTheClosedSetOfElements)
{
    const struct {
        const char* what;
        QString page;
        // Written in the notation of described(). In the table case the cell asking for 9 rows
        // starts in row 1 of a table with 3, so its span is shortened to 2. It still fills column
        // 0 in row 2, which moves "d" and "e" to columns 1 and 2.
        QString content;
    } cases[] = {
        {"closes what the page leaves open", QStringLiteral("<p>One<p>Two <b>bold"), QStringLiteral("P One\nP Two {b:bold}")},
        {"white space collapses", QStringLiteral("  <p>  a \n\t b  </p>  c  "), QStringLiteral("P a b\nP c")},
        {"a space takes the format it stands in", QStringLiteral("<a href=x>link </a>next"),
         QStringLiteral("P {L0:link }next")},
        {"headings end the heading they stand in", QStringLiteral("<h1>One<h3>Three</h3>"),
         QStringLiteral("H1 One\nH3 Three")},
        {"emphasis of every kind", QStringLiteral("<strong>a</strong><em>b</em><u>c</u><del>d</del><kbd>e</kbd>"),
         QStringLiteral("P {b:a}{i:b}{u:c}{s:d}{c:e}")},
        {"lists, their items and their depth",
         QStringLiteral("<ul><li>a<li>b<ol><li>c</ol>d</ul><li>loose"),
         QStringLiteral(">LI0 a\n>LI0 b\n>>LI1 c\n>P d\nP loose")},
        {"items end the item before, through what is inline", QStringLiteral("<ul><li><b>a<li>b</ul>"),
         QStringLiteral(">LI0 {b:a}\n>LI0 b")},
        {"quotations", QStringLiteral("<blockquote>a<blockquote>b</blockquote></blockquote>"),
         QStringLiteral(">P a\n>>P b")},
        {"preformatted text keeps its spaces and lines", QStringLiteral("<pre>\n  a  b\r\n\tc\n</pre>"),
         QStringLiteral("PRE   a  b\\n\tc\\n")},
        {"line breaks and rules", QStringLiteral("a<br>b<br><br><hr>c"), QStringLiteral("P a\\nb\\n\\n\nHR \nP c")},
        {"a break drops the spaces around it", QStringLiteral("a <br> b"), QStringLiteral("P a\\nb")},
        {"markup that is text", QStringLiteral("a < b & c > d &amp; &bogus; e"),
         QStringLiteral("P a < b & c > d & &bogus; e")},
        {"references", QStringLiteral("&Uuml;ber &eacute;t&eacute; &#x1F600; &#8212; &omega; &#0; &#xD800;"),
         QStringLiteral("P \u00DCber \u00E9t\u00E9 \U0001F600 \u2014 \u03C9 \uFFFD \uFFFD")},
        {"comments, scripts, styles and unknown tags go, their text stays",
         QStringLiteral("<!-- <table> --><script>x<table></script><style>p{}</style><blink>y</blink><title>t</title>"),
         QStringLiteral("P y")},
        {"the characters the document keeps for itself are left out",
         QStringLiteral("a\u2029b\u2028c\uFDD0\uFDD1\uFFFC\u0007d\u0085e"), QStringLiteral("P a b c\uFFFDde")},
        {"a picture is its alt text", QStringLiteral("<p>See <img src=a.png alt='the page'> now"),
         QStringLiteral("P See the page now")},
        {"plain colours only", QStringLiteral("<font color=red>a</font><span style='color: #00f; font-size: 90px'>b</span>"
                                              "<span style='color: rgb(1,2,3)'>c</span><font color=transparent>d</font>"),
         QStringLiteral("P {#ff0000:a}{#0000ff:b}cd")},
        {"emphasis from style", QStringLiteral("<span style='font-weight: 700; text-decoration: underline line-through'>a"
                                               "</span><b style='font-weight: normal'>b</b>"),
         QStringLiteral("P {bus:a}b")},
        {"alignment where the page gives it",
         QStringLiteral("<p align=center>a</p><div style='text-align: right'>b</div><center>c</center>"
                        "<span style='text-align: center'>d</span><p align=junk>e</p>"),
         QStringLiteral("P^c a\nP^r b\nP^c c\nP d\nP e")},
        {"a table, its spans and header cells",
         QStringLiteral("<table border=1><tr><th>h<th colspan=2>i<tr><td rowspan=9 bgcolor=#ff0000>a<td>b<td>c"
                        "<tr><td>d<td>e</table>"),
         QStringLiteral("[3x3 (0,0 1x1: P^c {b:h}) (0,1 1x2: P^c {b:i}) (1,0 2x1 #ff0000: P a) (1,1 1x1: P b) "
                        "(1,2 1x1: P c) (2,1 1x1: P d) (2,2 1x1: P e)]")},
        {"a span from above moves the cells beside it", QStringLiteral("<table><tr><td rowspan=2>a<td>b<tr><td>c</table>"),
         QStringLiteral("[2x2 (0,0 2x1: P a) (0,1 1x1: P b) (1,1 1x1: P c)]")},
        {"a cell outside a table gets its table", QStringLiteral("<td>a<td>b"),
         QStringLiteral("[1x2 (0,0 1x1: P a) (0,1 1x1: P b)]")},
        {"text in a table outside its cells stands before it", QStringLiteral("<table>stray<tr><td>a</table>"),
         QStringLiteral("P stray\n[1x1 (0,0 1x1: P a)]")},
        {"a closing tag does not reach out of a cell", QStringLiteral("<b><table><tr><td>a</b>b</td></tr></table>c"),
         QStringLiteral("[1x1 (0,0 1x1: P {b:ab})]\nP {b:c}")},
        {"a long word comes as sent", QString(1000, QLatin1Char('w')) + QStringLiteral(" ok"),
         QStringLiteral("P ") + QString(1000, QLatin1Char('w')) + QStringLiteral(" ok")},
        {"no-break spaces stay", repeated(QStringLiteral("a&nbsp;"), 100) + QStringLiteral("b"),
         QStringLiteral("P ") + repeated(QStringLiteral("a\u00A0"), 100) + QStringLiteral("b")},
        {"a few marks on a letter", NotesPages::markedLetter(100),
         QStringLiteral("P ") + NotesPages::markedLetter(NotesLimits::kMaxMarks)},
        {"a tag that never ends leaves out the rest", QStringLiteral("a<b title='x>b"), QStringLiteral("P a")},
    };
    for (const auto& c : cases) {
        const NotesPage read = NotesPage::Read(c.page);
        // Without this check a page read in its text form could still match a case that expects
        // only plain paragraphs.
        EXPECT_TRUE(read.fits()) << c.what;
        EXPECT_EQ(described(read.content()), c.content) << c.what;
    }
}

// The nested tables hold no words and leave no block behind, but they push the page past what its
// structure may be. What follows is then read as bare paragraphs: heading and list items lose
// their kind, emphasis and the rule go, and the cells of a row share a line, so "x y" is followed
// by "z" from the next row. Line breaks in preformatted text stay.
TEST(NotesPage, TheTextFormOfAPageWhoseStructureCannotBeShown)
{
    const NotesPage read = NotesPage::Read(NotesPages::nestedTables(40)
                                           + QStringLiteral("<h1>News</h1><p>One &amp; <b>two</b>&nbsp;three</p>"
                                                            "<pre>a\n  b</pre><ul><li>x<li>y</ul>"
                                                            "<table><tr><td>x</td><td>y</td></tr><tr><td>z</table>"
                                                            "<hr><a href=https://example.org/>link</a>"));
    EXPECT_FALSE(read.fits());
    // The words of the link remain as text, but no address is kept, so nothing in the text form
    // can be clicked.
    EXPECT_TRUE(read.content().links.empty());
    EXPECT_EQ(described(read.content()),
              QStringLiteral("P News\nP One & two\u00A0three\nP a\\n  b\nP x\nP y\nP x y\nP z\nP link"));
}

// A link's own target decides first: _self, _parent and _top, in either case and with blanks
// around them, stay in the window, and so does an empty target; another name asks for a new one. A
// link without a target takes that of the first base element that has one, even when the base
// comes after the link.
TEST(NotesPage, LinksAskForANewWindowByTheirTarget)
{
    const struct {
        const char* what;
        QString html;
        // Address and whether a new window is asked for, in the order of the page. An empty list
        // means that the page gives no link, as when its address is one character longer than
        // kMaxAddress.
        std::vector<std::pair<QString, bool>> links;
    } cases[] = {
        {"no target", QStringLiteral("<a href=\"x\">x</a>"), {{QStringLiteral("x"), false}}},
        {"blank", QStringLiteral("<a href=\"x\" target=\"_blank\">x</a>"), {{QStringLiteral("x"), true}}},
        {"the page's own window", QStringLiteral("<a href=a target=_self>a</a><a href=b target=_PARENT>b</a>"
                                                 "<a href=c target=' _top '>c</a>"),
         {{QStringLiteral("a"), false}, {QStringLiteral("b"), false}, {QStringLiteral("c"), false}}},
        {"a > inside a quoted value", QStringLiteral("<a title=\"a>b\" href='y' target=w>y</a>"), {{QStringLiteral("y"), true}}},
        {"blanks around =", QStringLiteral("<a href = \"z\" target = _blank>z</a>"), {{QStringLiteral("z"), true}}},
        {"an address read through its references", QStringLiteral("<a href='https://e.org/?a=1&amp;b=2'>r</a>"),
         {{QStringLiteral("https://e.org/?a=1&b=2"), false}}},
        {"the first of two addresses", QStringLiteral("<a href=one href=two target=_blank>t</a>"),
         {{QStringLiteral("one"), true}}},
        {"in a comment", QStringLiteral("<!-- <a href=\"c\" target=_blank>c</a> --><a href=d target=_blank>d</a>"),
         {{QStringLiteral("d"), true}}},
        {"a tag that never ends", QStringLiteral("e<a href=\"e\" target=_blank"), {}},
        {"a quote that never ends", QStringLiteral("f<a href=\"f target=_blank>f</a>"), {}},
        {"other tags with a target", QStringLiteral("<abbr href=g target=_blank>g</abbr>"), {}},
        {"an empty target", QStringLiteral("<base target=_blank><a href=h target=\"\">h</a>"), {{QStringLiteral("h"), false}}},
        {"only the first base with a target counts",
         QStringLiteral("<base href=x><base target=_self><base target=_blank><a href=i>i</a>"), {{QStringLiteral("i"), false}}},
        {"a base after the link", QStringLiteral("<a href=j>j</a><base target=_blank>"), {{QStringLiteral("j"), true}}},
        {"an address past the bound", QStringLiteral("<a href=") + QString(NotesLimits::kMaxAddress + 1, u'k')
                                          + QStringLiteral(">k</a>"),
         {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<QString, bool>> links;
        const NotesPage read = NotesPage::Read(c.html);
        for (const Vane::NotesLink& link : read.content().links)
            links.emplace_back(link.address, link.newWindow);
        EXPECT_EQ(links, c.links) << c.what;
    }
}

TEST(NotesStyle, TakesPlainColoursEmphasisAndAlignment)
{
    // The last declaration spells its name with an escape and is not taken for a colour. Read as
    // one it would win by coming last, and the colour below would be red instead of 0x204080.
    // "!important" must not spoil the value it follows.
    const auto style = Vane::NotesStyle::Read(
        u"color: #204080 !important; background-color: white; font-weight: bold; font-style: italic;"
        u" margin: 1000000px; font-size: 2000px; font-family: 'Face'; text-align: justify; col\\6f r: red");
    EXPECT_EQ(style.colour, qRgb(0x20, 0x40, 0x80));
    EXPECT_EQ(style.background, qRgb(255, 255, 255));
    EXPECT_EQ(style.bold, true);
    EXPECT_EQ(style.italic, true);
    EXPECT_EQ(style.alignment, Qt::AlignJustify);
    // Forms outside the plain ones must give no colour at all, not a nearby one: function
    // notation, hex values of five or eight digits, two words, and text beyond ASCII.
    for (const char* colour : {"rgb(1, 2, 3)", "#12345", "#11223344", "transparent", "red blue", "\xc3\xa9"})
        EXPECT_FALSE(Vane::NotesStyle::Colour(QString::fromUtf8(colour))) << colour;
}

// What notes ordinarily hold keeps its look: a heading, emphasis, a link, a
// list, a picture's words and a table with its header row.
TEST(NotesViewer, OrdinaryNotesKeepTheirLook)
{
    Vane::NotesBrowser viewer;
    viewer.ShowNotes(NotesPages::ordinaryNotes());
    const QTextDocument& shown = *viewer.document();
    // The heading is the very first block because the page is shown whole, with no notice above
    // it.
    const QTextBlock heading = shown.begin();
    EXPECT_EQ(heading.text(), QStringLiteral("What is new in 1.3"));
    EXPECT_EQ(heading.blockFormat().headingLevel(), 2);
    // The size of a heading is a step relative to the body font, not a size in points, so a value
    // above 0 means larger than the text around it.
    EXPECT_GT(heading.charFormat().property(QTextFormat::FontSizeAdjustment).toInt(), 0);
    bool bold = false, italic = false, link = false;
    int listItems = 0;
    QTextTable* table = nullptr;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            ++listItems;
        // currentTable() is null for a block outside a table, so the pointer is set only inside
        // one and keeps its value through the blocks that follow.
        if (QTextCursor(block).currentTable())
            table = QTextCursor(block).currentTable();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // The fragment must be exactly the emphasised words. Bold that ran on into the space
            // beside them would make a longer fragment and leave the flag false, and the same
            // holds for the italic words and the link.
            bold = bold || (f.fontWeight() == QFont::Bold && it.fragment().text() == QStringLiteral("remember"));
            italic = italic || (f.fontItalic() && it.fragment().text() == QStringLiteral("last term"));
            link = link || (f.isAnchor() && f.fontUnderline() && it.fragment().text() == QStringLiteral("the full notes"));
        }
    }
    EXPECT_TRUE(bold);
    EXPECT_TRUE(italic);
    EXPECT_TRUE(link);
    EXPECT_EQ(listItems, 2);
    EXPECT_FALSE(shown.find(QStringLiteral("The new roster page")).isNull());
    // Has to stop the test here, as the checks below go through the pointer.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->format().border(), 1);
    // At the start of a block that has text, a cursor reports the format of the character after
    // it, which here is the first letter of the header cell.
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(table->cellAt(2, 1).firstCursorPosition().block().text(), QStringLiteral("12"));
}

} // namespace
