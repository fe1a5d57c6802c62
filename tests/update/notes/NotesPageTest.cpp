#include "update/notes/NotesPage.h"

#include "tests/update/notes/NotesPages.h"
#include "update/notes/NotesBrowser.h"
#include "update/notes/NotesDocument.h"
#include "update/notes/NotesStyle.h"
#include "update/engine/VaneLocale.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

using Form = Vane::NotesBrowser::Form;
using Vane::NotesPage;
using NotesPages::repeated;

const QString kManifestNotes = QStringLiteral("<p>The notes the <b>manifest</b> gave.</p>");

QString firstLine(const QTextDocument& document)
{
    return document.begin().text();
}

QString notice()
{
    return VaneLocale::kNotesNotShownAsSentMessage();
}

// Each page goes through the viewer as the update window hands it over, the
// manifest's own notes as the fallback; what is shown is told by its form,
// its first line and what it says.
TEST(NotesViewer, ShowsAPageWholeReducedOrByItsFallback)
{
    const struct {
        const char* what;
        QString page;
        QString fallback;
        Form form;
        QString says; // a line the viewer shows
    } cases[] = {
        {"an ordinary page", NotesPages::ordinaryNotes(), kManifestNotes, Form::Whole, QStringLiteral("What is new in 1.3")},
        {"an ordinary page of 1 MiB", NotesPages::ordinaryPage(1 << 20), kManifestNotes, Form::Whole,
         QStringLiteral("Version 1.2")},
        {"40 nested tables", NotesPages::nestedTables(40), kManifestNotes, Form::Fallback,
         QStringLiteral("The notes the manifest gave.")},
        {"40 nested tables around a word", NotesPages::nestedTables(40, QStringLiteral("Fixes")), kManifestNotes,
         Form::Reduced, QStringLiteral("Fixes")},
        {"a table inside three tables", NotesPages::nestedTables(4, QStringLiteral("Deep")), kManifestNotes, Form::Reduced,
         QStringLiteral("Deep")},
        {"three tables inside one another", NotesPages::nestedTables(3, QStringLiteral("Three")), kManifestNotes,
         Form::Whole, QStringLiteral("Three")},
        {"50,000 nested inline elements", NotesPages::nestedInline(50000), kManifestNotes, Form::Fallback,
         QStringLiteral("The notes the manifest gave.")},
        {"50,000 nested inline elements around a word", NotesPages::nestedInline(50000, QStringLiteral("Inside")),
         kManifestNotes, Form::Reduced, QStringLiteral("Inside")},
        {"deep lists", NotesPages::deepLists(200), kManifestNotes, Form::Reduced, QStringLiteral("Level")},
        {"lists eight deep", NotesPages::deepLists(8), kManifestNotes, Form::Whole, QStringLiteral("Level")},
        {"a list of 20,000 items", QStringLiteral("<ul>") + repeated(QStringLiteral("<li>Item"), 20000), kManifestNotes,
         Form::Reduced, QStringLiteral("Item")},
        {"a cell of a thousand columns", QStringLiteral("<table><tr><td colspan=1000>Wide</td></tr></table>"),
         kManifestNotes, Form::Reduced, QStringLiteral("Wide")},
        {"a span read through a reference", QStringLiteral("<table><tr><td colspan=\"1&#48;00\">Wide</td></tr></table>"),
         kManifestNotes, Form::Reduced, QStringLiteral("Wide")},
        {"a fallback past the limits as well", NotesPages::nestedTables(40), NotesPages::nestedTables(40, QStringLiteral("Old")),
         Form::Fallback, QStringLiteral("Old")},
        {"no fallback", NotesPages::nestedTables(40), QString(), Form::Fallback, QStringLiteral("NO UPDATE INFORMATION")},
        {"a fallback with no text either", NotesPages::nestedTables(40), NotesPages::nestedInline(100), Form::Fallback,
         QStringLiteral("NO UPDATE INFORMATION")},
    };
    Vane::NotesBrowser viewer;
    viewer.resize(571, 445);
    for (const auto& c : cases) {
        viewer.ShowNotes(c.page, c.fallback);
        EXPECT_EQ(viewer.ShownForm(), c.form) << c.what;
        const QTextDocument& document = *viewer.document();
        EXPECT_EQ(firstLine(document) == notice(), c.form != Form::Whole) << c.what;
        EXPECT_EQ(document.find(notice()).isNull(), c.form == Form::Whole) << c.what << ": the notice once at most";
        EXPECT_FALSE(document.find(c.says).isNull()) << c.what;
        EXPECT_GT(document.size().height(), 0) << c.what;
    }
}

// The page the viewer gets is the page as sent, element for element.
TEST(NotesViewer, OrdinaryNotesKeepTheirLook)
{
    for (const QString& page : {NotesPages::ordinaryNotes(), NotesPages::ordinaryPage(16 << 10)}) {
        const NotesPage read = NotesPage::Read(page);
        ASSERT_TRUE(read.fits());
        Vane::NotesDocument sent;
        sent.setHtml(page);
        Vane::NotesDocument shown;
        shown.setHtml(read.html());
        // The title is no part of the notes on show.
        shown.setMetaInformation(QTextDocument::DocumentTitle, sent.metaInformation(QTextDocument::DocumentTitle));
        EXPECT_EQ(shown.toHtml(), sent.toHtml());
    }

    Vane::NotesDocument shown;
    shown.setHtml(NotesPage::Read(NotesPages::ordinaryNotes()).html());
    QTextBlock heading = shown.begin();
    EXPECT_EQ(heading.text(), QStringLiteral("What is new in 1.3"));
    EXPECT_EQ(heading.blockFormat().headingLevel(), 2);
    bool bold = false, italic = false, link = false, picture = false;
    int listItems = 0;
    QTextTable* table = nullptr;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            ++listItems;
        if (QTextCursor(block).currentTable())
            table = QTextCursor(block).currentTable();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            bold = bold || (f.fontWeight() == QFont::Bold && it.fragment().text() == QStringLiteral("remember"));
            italic = italic || (f.fontItalic() && it.fragment().text() == QStringLiteral("last term"));
            link = link || f.anchorHref() == QStringLiteral("https://example.org/notes");
            picture = picture || f.isImageFormat();
        }
    }
    EXPECT_TRUE(bold);
    EXPECT_TRUE(italic);
    EXPECT_TRUE(link);
    EXPECT_TRUE(picture);
    EXPECT_EQ(listItems, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);
}

// What the viewer gets of a page: well-formed, every element closed, only
// what it can lay out within bounds.
TEST(NotesPage, RewritesThePageForTheViewer)
{
    const QString zwsp(QChar(0x200B));
    const struct {
        const char* what;
        QString page;
        QString html;
    } cases[] = {
        {"closes what the page leaves open", QStringLiteral("<p>One<p>Two <b>bold"),
         QStringLiteral("<p>One</p><p>Two <b>bold</b></p>")},
        {"a cell outside a table gets its table", QStringLiteral("<td>a<td>b"),
         QStringLiteral("<table><tr><td>a</td><td>b</td></tr></table>")},
        {"items end the item before", QStringLiteral("<ul><li>a<li>b</ul>"), QStringLiteral("<ul><li>a</li><li>b</li></ul>")},
        {"a closing tag closes what stands inside it", QStringLiteral("<div><b><i>x</div>y"),
         QStringLiteral("<div><b><i>x</i></b></div>y")},
        {"markup that is text", QStringLiteral("a < b & c > d &amp; &bogus e"),
         QStringLiteral("a &lt; b &amp; c &gt; d &amp; &amp;bogus e")},
        {"comments, scripts and unknown tags go", QStringLiteral("<!-- <table> --><script>x<table></script><blink>y</blink>"),
         QStringLiteral("y")},
        {"a picture is closed, its size kept within bounds",
         QStringLiteral("<img src='a.png' width=100000 height=\"20\" onclick=x>"),
         QStringLiteral("<img src=\"a.png\" height=\"20\" />")},
        {"a quote in a value is escaped", QStringLiteral("<a href='x\"y' title=\"<b>\">l</a>"),
         QStringLiteral("<a href=\"x&quot;y\" title=\"&lt;b&gt;\">l</a>")},
        {"style keeps colours and bounded font sizes",
         QStringLiteral("<p style=\"color: red; margin-bottom: 1000000px; font-size: 12px; FONT-SIZE: 2000px\">x</p>"),
         QStringLiteral("<p style=\"color: red; font-size: 12px;\">x</p>")},
        {"style is read after its references", QStringLiteral("<p style=\"font-size&#58;2000px\">x</p>"),
         QStringLiteral("<p>x</p>")},
        {"a style that keeps nothing goes", QStringLiteral("<span style='margin:9px'>x</span>"),
         QStringLiteral("<span>x</span>")},
        {"a style sheet keeps what the attribute would",
         QStringLiteral("<style>h2{color:blue;line-height:900px} @media print { p { color: red } } p, li > b {"
                        " margin: 1em } a[href] { color: red }</style>"),
         QStringLiteral("<style>h2 { color: blue; }\n</style>")},
        {"a rule the sheet leaves open", QStringLiteral("<style>h2 { color: blue</style>"),
         QStringLiteral("<style>h2 { color: blue; }\n</style>")},
        {"a long word gets places to break",
         QStringLiteral("<p>") + QString(NotesPage::kMaxWord + 1, QLatin1Char('w')) + QStringLiteral(" ok"),
         QStringLiteral("<p>") + QString(NotesPage::kMaxWord, QLatin1Char('w')) + zwsp + QStringLiteral("w ok</p>")},
    };
    for (const auto& c : cases) {
        const NotesPage read = NotesPage::Read(c.page);
        EXPECT_TRUE(read.fits()) << c.what;
        EXPECT_EQ(read.html(), c.html) << c.what;
    }
}

TEST(NotesPage, TextOfAPagePastTheLimits)
{
    const NotesPage read = NotesPage::Read(NotesPages::nestedTables(40)
                                           + QStringLiteral("<h1>News</h1><p>One &amp; two&nbsp;three</p><pre>a\n  b</pre>"
                                                            "<table><tr><td>x</td><td>y</td></tr></table><style>p{}</style>"));
    EXPECT_FALSE(read.fits());
    EXPECT_TRUE(read.html().isEmpty());
    EXPECT_EQ(read.text(), QStringLiteral("News\nOne & two\u00A0three\na\n  b\nx y"));

    // The text too is cut where its lines would cost more than the page may.
    const NotesPage lines = NotesPage::Read(NotesPages::nestedTables(40) + repeated(QStringLiteral("a<br>"), 200000));
    EXPECT_FALSE(lines.fits());
    EXPECT_TRUE(lines.text().endsWith(QChar(0x2026)));
    EXPECT_LT(lines.text().size(), 200000);
}

TEST(NotesStyle, TakesOnlyDeclarationsOfBoundedEffect)
{
    const struct {
        const char* declarations;
        const char* kept;
    } cases[] = {
        {"color: #204080", "color: #204080;"},
        {"font-weight: bold; font-style: italic !important", "font-weight: bold; font-style: italic !important;"},
        {"font-size: 48px; font-size: 36pt; font-size: x-large", "font-size: 48px; font-size: 36pt; font-size: x-large;"},
        {"font-size: 49px; font-size: 37pt; font-size: 3em; font-size: 300%; font-size: larger", ""},
        {"margin: 1px; padding: 2px; width: 3px; line-height: 9; text-indent: 9px; letter-spacing: 9px", ""},
        {"vertical-align: super; vertical-align: 100000px", "vertical-align: super;"},
        {"font-family: 'Noto Sans', serif", "font-family: 'Noto Sans', serif;"},
        {"col\\6f r: red; color: re\\64", ""},
        {"color", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vane::NotesStyle::Declarations(QString::fromLatin1(c.declarations)), QString::fromLatin1(c.kept))
            << c.declarations;
}

// Styles that would take Qt's layout past its coordinates: they are left out,
// and the page is shown whole.
TEST(NotesViewer, SizesFromStyleDoNotReachTheLayout)
{
    const QString pages[] = {
        repeated(QStringLiteral("<p style='margin-bottom:1000000px'>a</p>"), 10),
        QStringLiteral("<p style='font-size:2000px'>") + repeated(QStringLiteral("a "), 10000) + QStringLiteral("</p>"),
        QStringLiteral("<style>p { margin-top: 1000000px }</style>") + repeated(QStringLiteral("<p>a</p>"), 10),
    };
    Vane::NotesBrowser viewer;
    viewer.resize(571, 445);
    for (const QString& page : pages) {
        viewer.ShowNotes(page);
        EXPECT_EQ(viewer.ShownForm(), Form::Whole);
        EXPECT_LT(viewer.document()->size().height(), 200000);
    }
}

} // namespace
