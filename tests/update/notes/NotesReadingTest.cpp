/*
 * Checks how the notes reader turns small HTML pages into blocks of text and links, and which form
 * the viewer picks at its nesting bound. The reading tests are tables of cases: a page goes
 * through NotesPage::Read, and what comes back is compared with the text or address written beside
 * it. For text, the content is first flattened to one string, so a whole page is compared at once
 * and a failure prints both sides readably. The last test goes through NotesBrowser instead, since
 * the choice between the whole and the reduced form shows only there.
 */
#include "update/notes/NotesPage.h"

#include "tests/update/notes/NotesPages.h"
#include "update/notes/NotesBrowser.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using Vane::NotesLimits;
using Vane::NotesPage;
using NotesPages::repeated;

// What a browser shows of a page, as the reader keeps it: a line per block,
// its kind first (P, H1 to H6, PRE, LI), its line breaks as "\n".
QString shown(const Vane::NotesContent& content)
{
    // Indexed by the numeric value of the block's kind, so the order here must match the order of
    // that enumeration. A kind added or moved there without the same change here gives wrong names
    // or reads past the end of the array.
    static const char* const kKinds[] = {"P", "H", "PRE", "LI", "HR"};
    QStringList lines;
    for (const auto& item : content.items) {
        // get_if gives null when the item holds something other than a block. Such an item becomes
        // a fixed placeholder, so a table's place among the blocks is compared but its cells are
        // not.
        const auto* block = std::get_if<Vane::NotesBlock>(&item);
        if (!block) {
            lines << QStringLiteral("(a table)");
            continue;
        }
        QString kind = QLatin1String(kKinds[static_cast<int>(block->kind)]);
        // The level is joined to the kind's letter, so a heading of level 2 reads "H2"; level 0
        // means no heading and leaves the kind bare.
        if (block->heading > 0)
            kind += QString::number(block->heading);
        // The reader keeps a line break inside a block as U+2028. It is written out as a backslash
        // and an n, two characters, so that it can't be confused with the real newline that parts
        // one block from the next. The text is copied first because replace changes the string it
        // is called on, and the content is const.
        lines << kind + u' ' + QString(block->text).replace(QChar(0x2028), QLatin1String("\\n"));
    }
    return lines.join(u'\n');
}

// Pages and what the HTML standard has a browser show of them: the states of
// its tokenizer that the reader has (comments, a '<' that starts no tag, tag
// names, character references, raw text, line ends).
TEST(NotesReading, ReadsAPageAsABrowserReadsIt)
{
    // Each case holds a label for failure messages, the page, and the expected result in the form
    // that shown() writes. Some expectations turn on a close rule. In "&notit;" the longest legacy
    // name that fits is "not", so the sign is followed by "it;" as text. In "c\n\rd" the LF and
    // the CR are two line ends, while CR LF is one.
    const struct {
        const char* what;
        QString page;
        QString shows;
    } cases[] = {
        // Comments.
        {"an empty comment", QStringLiteral("<p>a<!-->b</p><p>c --> d</p>"), QStringLiteral("P ab\nP c --> d")},
        {"an empty comment with a dash", QStringLiteral("<p>a<!--->b</p><p>c --> d</p>"),
         QStringLiteral("P ab\nP c --> d")},
        {"--!> ends a comment", QStringLiteral("a<!-- note --!>b"), QStringLiteral("P ab")},
        {"--!x does not", QStringLiteral("a<!-- --!x <b>c</b> -->d"), QStringLiteral("P ad")},
        {"dashes before the end", QStringLiteral("a<!---->b<!-- x --->c"), QStringLiteral("P abc")},
        {"-- > does not end one", QStringLiteral("a<!-- -- > <b>c</b> -->d"), QStringLiteral("P ad")},
        {"a comment that never ends", QStringLiteral("a<!-- b"), QStringLiteral("P a")},
        {"a declaration, a doctype and <?", QStringLiteral("<!DOCTYPE html>a<![CDATA[x]]>b<?xml v?>c"),
         QStringLiteral("P abc")},
        // A '<' that starts no tag stays text.
        {"< before a Greek letter", QStringLiteral("<p>if <α 5 then β> 2</p>"), QStringLiteral("P if <α 5 then β> 2")},
        {"< before an accented letter", QStringLiteral("<p>x <é y> z</p>"), QStringLiteral("P x <é y> z")},
        {"< before a digit, a space and the end", QStringLiteral("1<2 a < b c<"), QStringLiteral("P 1<2 a < b c<")},
        {"</ at the end", QStringLiteral("a</"), QStringLiteral("P a</")},
        {"</ before no letter is a comment", QStringLiteral("a</3 x>b</>c"), QStringLiteral("P abc")},
        // Tag names run to white space, '/' or '>'.
        {"a name with a dash is no heading", QStringLiteral("<h1-x>t</h1-x>"), QStringLiteral("P t")},
        {"names in any case", QStringLiteral("<H2>x</H2>"), QStringLiteral("H2 x")},
        {"an end tag's attributes may hold '>'", QStringLiteral("<h3>a</h3 x='>'>b"), QStringLiteral("H3 a\nP b")},
        // Character references.
        {"numbers 0x80 to 0x9F are windows-1252",
         QStringLiteral("&#150; &#147;q&#148; &#128; &#153; &#x80;&#x9f; &#129;"),
         QStringLiteral("P \u2013 \u201Cq\u201D \u20AC \u2122 \u20AC\u0178")},
        {"legacy names without ';'", QStringLiteral("&copy 2024 a&nbspb caf&eacute &reg &AMP &lt;&gt"),
         QStringLiteral("P \u00A9 2024 a\u00A0b caf\u00E9 \u00AE & <>")},
        {"the longest name that fits", QStringLiteral("&notin; &notit; &copyright &ampx"),
         QStringLiteral("P \u2209 \u00ACit; \u00A9right &x")},
        {"other names need their ';'", QStringLiteral("&apos &hellip &euro;"),
         QStringLiteral("P &apos &hellip \u20AC")},
        {"a number however long", QStringLiteral("&#0000000000065; &#") + QString(5000, u'0') + QStringLiteral("66;"),
         QStringLiteral("P A B")},
        {"a number without its ';'", QStringLiteral("&#67x &#x44g"), QStringLiteral("P Cx Dg")},
        {"a number past the last character", QStringLiteral("&#99999999999999999999; &#x110000;"),
         QStringLiteral("P \uFFFD \uFFFD")},
        {"no digits", QStringLiteral("&#; &#x; &# x"), QStringLiteral("P &#; &#x; &# x")},
        {"the number of a byte-order mark", QStringLiteral("a&#xFEFF;b"), QStringLiteral("P a\uFEFFb")},
        // Raw text elements start their raw text, also written as <x/>.
        {"a script written <script/>", QStringLiteral("<script/>if (a <b) x = '<p>';</script>shown"),
         QStringLiteral("P shown")},
        {"a style sheet written <style/>", QStringLiteral("<style/>p { color: red }</style>shown"),
         QStringLiteral("P shown")},
        {"a title written <title/>", QStringLiteral("<title/>The title</title>shown"), QStringLiteral("P shown")},
        {"an end tag of another name", QStringLiteral("<style>a</styles>b</style-x>c</STYLE >d"),
         QStringLiteral("P d")},
        {"an end tag with '>' in an attribute", QStringLiteral("<title>t</title x='>'>d"), QStringLiteral("P d")},
        {"markup in a title is no markup", QStringLiteral("<title>a <!-- b</title>c"), QStringLiteral("P c")},
        {"a script ends in a comment", QStringLiteral("<script><!-- a </script>b"), QStringLiteral("P b")},
        {"a script inside a comment in a script",
         QStringLiteral("<script><!--<script>x</script>y--></script>z"), QStringLiteral("P z")},
        {"--> ends the comment in a script", QStringLiteral("<script><!--<script>--></script>z"),
         QStringLiteral("P z")},
        {"foreign elements closed with />", QStringLiteral("<svg/>a<math/>b<select>c</select>d"), QStringLiteral("P abd")},
        {"/> opens any other element", QStringLiteral("<h2/>a</h2><p/>b<template/>c</template>d"),
         QStringLiteral("H2 a\nP bd")},
        // Line ends.
        {"CR alone and CR LF in <pre>", QStringLiteral("<pre>a\rb\r\nc\n\rd</pre>"),
         QStringLiteral("PRE a\\nb\\nc\\n\\nd")},
        {"the line end right after <pre>", QStringLiteral("<pre>\rx</pre><pre>\r\ny</pre>"),
         QStringLiteral("PRE x\nPRE y")},
        {"CR in text is a space", QStringLiteral("a\rb\r\nc"), QStringLiteral("P a b c")},
    };
    for (const auto& c : cases) {
        const NotesPage read = NotesPage::Read(c.page);
        // EXPECT rather than ASSERT, so a failing case is reported by its label and the later ones
        // still run.
        EXPECT_TRUE(read.fits()) << c.what;
        EXPECT_EQ(shown(read.content()), c.shows) << c.what;
    }
}

// In an attribute a legacy name without its ';' is read only when no '=',
// letter or digit follows it, so that an address's query stays as written.
TEST(NotesReading, ReadsReferencesInAnAttributeByItsOwnRule)
{
    // The rule covers names only: "&copy=2" stays as written, "&copy-b" is read because a dash may
    // follow, and the number "&#65" is read without its ';'. In the last case the slash belongs to
    // the unquoted value, so the address is "x/".
    const struct {
        QString page;
        QString address;
    } cases[] = {
        {QStringLiteral("<a href='?a=1&copy=2'>x</a>"), QStringLiteral("?a=1&copy=2")},
        {QStringLiteral("<a href='?a&copyz'>x</a>"), QStringLiteral("?a&copyz")},
        {QStringLiteral("<a href='?a&copy'>x</a>"), QStringLiteral("?a\u00A9")},
        {QStringLiteral("<a href='?a&copy;b'>x</a>"), QStringLiteral("?a\u00A9b")},
        {QStringLiteral("<a href=?a&copy-b>x</a>"), QStringLiteral("?a\u00A9-b")},
        {QStringLiteral("<a href='?n=&#65&#x42;'>x</a>"), QStringLiteral("?n=AB")},
        {QStringLiteral("<a href=x/>y</a>"), QStringLiteral("x/")},
    };
    for (const auto& c : cases) {
        const NotesPage read = NotesPage::Read(c.page);
        // ASSERT here, because the next line indexes the first link and must not run when there is
        // none.
        ASSERT_EQ(read.content().links.size(), 1u) << c.page.toStdString();
        EXPECT_EQ(read.content().links[0].address, c.address) << c.page.toStdString();
    }
}

// The viewer shows a page with as many elements open at once as it may
// hold, and the text form for one more.
TEST(NotesReading, ElementsOpenAtOnceStopAtTheBound)
{
    // One inline element and one block element, so the bound is checked for both sorts.
    for (const QString& tag : {QStringLiteral("<b>"), QStringLiteral("<div>")}) {
        Vane::NotesBrowser viewer;
        // None of the tags is closed, so all kMaxDepth elements are still open when the word is
        // reached.
        viewer.ShowNotes(repeated(tag, NotesLimits::kMaxDepth) + QStringLiteral("word"));
        EXPECT_EQ(viewer.ShownForm(), Vane::NotesBrowser::Form::Whole) << tag.toStdString();
        viewer.ShowNotes(repeated(tag, NotesLimits::kMaxDepth + 1) + QStringLiteral("word"));
        EXPECT_EQ(viewer.ShownForm(), Vane::NotesBrowser::Form::Reduced) << tag.toStdString();
        // find returns a null cursor when nothing matches, so this checks that the reduced form
        // still holds the page's text.
        EXPECT_FALSE(viewer.document()->find(QStringLiteral("word")).isNull()) << tag.toStdString();
    }
}

} // namespace
