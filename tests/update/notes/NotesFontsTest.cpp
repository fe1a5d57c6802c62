#include "tests/update/notes/NotesPages.h"
#include "update/engine/VaneLocale.h"
#include "update/notes/NotesBrowser.h"
#include "update/notes/NotesLimits.h"
#include "update/notes/NotesPage.h"

#include <QRawFont>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <bitset>
#include <map>
#include <set>

namespace {

using Form = Vane::NotesBrowser::Form;
using NotesPages::EveryScriptIn;
using NotesPages::repeated;
using Vane::NotesLimits;

QString ucs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// The longest start of `cluster` in whole code points that one character may hold.
QString keptOf(const QString& cluster)
{
    qsizetype end = 0;
    while (end < cluster.size()) {
        const qsizetype next = end + (cluster.at(end).isHighSurrogate() ? 2 : 1);
        if (next > NotesLimits::kMaxCharacterUnits)
            break;
        end = next;
    }
    return cluster.left(end);
}

// A character without marks that is longer than one character may be keeps
// its start and loses the rest; the text around it stays.
TEST(NotesViewer, KeepsTheStartOfACharacterLongerThanOneMayBe)
{
    QString flag = ucs4(0x1F3F4);
    for (int i = 0; i < 40; ++i)
        flag += ucs4(0xE0061 + i % 26);
    QString family = ucs4(0x1F468);
    for (int i = 1; i < 20; ++i)
        family += QChar(0x200D) + ucs4(i % 2 ? 0x1F469 : 0x1F466);
    const struct {
        const char* what;
        QString cluster;
    } cases[] = {
        {"a black flag with 40 tag characters", flag},
        {"20 emoji joined by zero-width joiners", family},
        {"60 Hangul leading jamo", QString(60, QChar(0x1100))},
    };
    Vane::NotesBrowser viewer;
    for (const auto& c : cases) {
        // One character as the viewer reads characters, and longer than one may be.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, c.cluster);
        ASSERT_EQ(graphemes.toNextBoundary(), c.cluster.size()) << c.what;
        ASSERT_GT(c.cluster.size(), NotesLimits::kMaxCharacterUnits) << c.what;

        viewer.ShowNotes(QStringLiteral("<p>before ") + c.cluster + QStringLiteral(" after</p>"));
        EXPECT_EQ(viewer.document()->begin().text().toStdString(),
                  (QStringLiteral("before ") + keptOf(c.cluster) + QStringLiteral(" after")).toStdString())
            << c.what;
        EXPECT_FALSE(viewer.RestNotShown()) << c.what;
    }
}

// The viewer's document is built in one edit: the document tells of one
// change that adds all of it, and is laid out for that change once. Built
// piece by piece, each piece would lay its block out again.
TEST(NotesViewer, BuildsTheDocumentInOneEdit)
{
    const struct {
        const char* what;
        QString page;
    } cases[] = {
        {"an ordinary page", NotesPages::ordinaryPage(16 << 10)},
        {"a page at every bound", NotesPages::everyBound()},
        {"a page shown as its text", NotesPages::nestedTables(40) + NotesPages::ordinaryPage(16 << 10)},
    };
    Vane::NotesBrowser viewer;
    viewer.resize(571, 445);
    for (const auto& c : cases) {
        viewer.ShowNotes(QStringLiteral("<p>Before.</p>"));
        // What each change adds; emptying the document adds its one empty block.
        std::vector<int> added;
        const QMetaObject::Connection counting = QObject::connect(
            viewer.document(), &QTextDocument::contentsChange, [&added](int, int, int chars) {
                if (chars > 1)
                    added.push_back(chars);
            });
        viewer.ShowNotes(c.page);
        QObject::disconnect(counting);
        EXPECT_EQ(added, std::vector<int>{viewer.document()->characterCount()}) << c.what;
    }
}

const QString kManifestNotes = QStringLiteral("<p>The notes the manifest gave.</p>");

// The code points of `text`.
std::vector<char32_t> codesOf(QStringView text)
{
    std::vector<char32_t> codes;
    for (const char32_t code : text.toUcs4())
        codes.push_back(code);
    return codes;
}

// A character of a script the layout finds a font for on its own.
bool isOfOwnScript(QStringView character)
{
    for (const char32_t code : codesOf(character))
        if (QChar::script(code) > QChar::Script_Latin)
            return true;
    return false;
}

bool isCommon(QStringView character)
{
    for (const char32_t code : codesOf(character))
        if (QChar::script(code) >= QChar::Script_Latin)
            return false;
    return true;
}

// `characters` up to the first of a script past the first `scripts` others than Latin and the common one.
QString upToScript(const QString& characters, int scripts)
{
    std::bitset<QChar::ScriptCount> seen;
    qsizetype end = 0;
    for (const char32_t code : characters.toUcs4()) {
        if (QChar::script(code) > QChar::Script_Latin) {
            seen.set(QChar::script(code));
            if (static_cast<int>(seen.count()) > scripts)
                break;
        }
        end += QChar::requiresSurrogates(code) ? 2 : 1;
    }
    return characters.left(end);
}

// A format that names no font of its own: the plain body font.
bool inBodyFont(const QTextCharFormat& f)
{
    return !f.hasProperty(QTextFormat::FontFamilies) && !f.hasProperty(QTextFormat::FontWeight)
        && !f.hasProperty(QTextFormat::FontItalic) && !f.hasProperty(QTextFormat::FontSizeAdjustment);
}

// One character of a block as it is drawn.
struct Drawn {
    QString character;
    QTextCharFormat format;
};

std::vector<Drawn> drawnCharacters(const QTextBlock& block)
{
    std::vector<Drawn> out;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QString text = it.fragment().text();
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0; at < text.size();) {
            qsizetype next = graphemes.toNextBoundary();
            if (next <= at)
                next = text.size();
            out.push_back(Drawn{text.mid(at, next - at), it.fragment().charFormat()});
            at = next;
        }
    }
    return out;
}

// The fonts the layout has to find for a document stay a closed set: every
// character of a script other than Latin and the common one is drawn in the
// body font, so are the common ones beside it (the layout counts them to
// that script), the notes hold no more than kMaxScripts such scripts, and
// every other character is drawn in a font that has it, so that no font
// but the body font ever asks the system for another.
void expectInClosedSetOfFonts(const QTextDocument& document, const char* what)
{
    std::bitset<QChar::ScriptCount> scripts;
    std::map<std::pair<QString, int>, QRawFont> fonts;
    int wrong = 0;
    QString example;
    const auto fault = [&](const QString& why) {
        if (wrong++ == 0)
            example = why;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const std::vector<Drawn> drawn = drawnCharacters(block);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const Drawn& d = drawn[i];
            if (isOfOwnScript(d.character)) {
                for (const char32_t code : codesOf(d.character))
                    if (QChar::script(code) > QChar::Script_Latin)
                        scripts.set(QChar::script(code));
                if (!inBodyFont(d.format))
                    fault(d.character + QStringLiteral(" of its own script in a font of its format"));
                continue;
            }
            if (isCommon(d.character)) {
                // Beside a character of another script, through common ones.
                const auto otherAt = [&](std::size_t k) { return !isCommon(drawn[k].character); };
                std::size_t before = i;
                while (before > 0 && !otherAt(before - 1))
                    --before;
                std::size_t after = i + 1;
                while (after < drawn.size() && !otherAt(after))
                    ++after;
                const bool beside = (before > 0 && isOfOwnScript(drawn[before - 1].character))
                    || (after < drawn.size() && isOfOwnScript(drawn[after].character));
                if (beside) {
                    if (!inBodyFont(d.format))
                        fault(d.character + QStringLiteral(" beside another script in a font of its format"));
                    continue;
                }
            }
            if (inBodyFont(d.format))
                continue;
            const QFont font = d.format.font().resolve(document.defaultFont());
            const std::pair<QString, int> key{font.families().join(u','), font.bold() * 2 + font.italic()};
            auto found = fonts.find(key);
            if (found == fonts.end())
                found = fonts.emplace(key, QRawFont::fromFont(font)).first;
            for (const char32_t code : codesOf(d.character))
                if (!found->second.supportsCharacter(code))
                    fault(d.character + QStringLiteral(" in a font that lacks it"));
        }
    }
    EXPECT_EQ(wrong, 0) << what << ", first: " << example.toStdString();
    EXPECT_LE(static_cast<int>(scripts.count()), NotesLimits::kMaxScripts) << what;
    EXPECT_GT(scripts.count(), 0u) << what;
}

// Pages of many scripts in many fonts go through the viewer as the update
// window hands them over: the characters of every script in eight fonts
// under each heading level and in a paragraph, in table cells, in
// preformatted text, in the text form, as the manifest's own notes, and a
// page at every bound at once in every font with the costliest scripts.
// Each is shown up to the first character of one script too many or to
// another bound, under the line that says the rest is not shown, in a
// closed set of fonts.
TEST(NotesViewer, ShowsAFewScriptsInAClosedSetOfFonts)
{
    // The characters up to the first of one script too many.
    const QString first = upToScript(NotesPages::everyScriptCharacters(), NotesLimits::kMaxScripts);
    const struct {
        const char* what;
        QString page;
        QString fallback;
        Form form;
        QString says;
    } cases[] = {
        {"every script in every font", NotesPages::everyScript(), kManifestNotes, Form::Whole, first},
        {"the same in table cells", NotesPages::everyScript(EveryScriptIn::Cells), kManifestNotes, Form::Whole, first},
        {"the same in preformatted text", NotesPages::everyScript(EveryScriptIn::Preformatted), kManifestNotes,
         Form::Whole, first},
        {"the same in the text form", NotesPages::nestedTables(40) + NotesPages::everyScript(), kManifestNotes,
         Form::Reduced, first},
        {"the same as the manifest's own notes", NotesPages::nestedTables(40), NotesPages::everyScript(),
         Form::Fallback, first},
        {"every bound at once in every font", NotesPages::everyBoundInEveryFont(NotesLimits::kMaxScripts),
         kManifestNotes, Form::Whole, QStringLiteral("a\u05D0")},
    };
    Vane::NotesBrowser viewer;
    viewer.resize(571, 445);
    for (const auto& c : cases) {
        viewer.ShowNotes(c.page, c.fallback);
        const QTextDocument& document = *viewer.document();
        EXPECT_EQ(viewer.ShownForm(), c.form) << c.what;
        EXPECT_TRUE(viewer.RestNotShown()) << c.what;
        EXPECT_EQ(document.lastBlock().text().toStdString(), VaneLocale::kNotesRestNotShownMessage().toStdString())
            << c.what;
        QString shown = document.toPlainText();
        shown.remove(QChar(0x200B));
        EXPECT_TRUE(shown.contains(c.says)) << c.what;
        expectInClosedSetOfFonts(document, c.what);
        EXPECT_GT(document.size().height(), 0) << c.what;
    }
}

// The text of a block, each stretch in a font or format other than the
// plain body font in braces: b bold, i italic, c code, the heading's size
// step, u underline, L a link and the colour.
QString describedFonts(const QTextBlock& block)
{
    QString out;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        QString tags;
        if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() > QFont::Medium)
            tags += u'b';
        if (f.fontItalic())
            tags += u'i';
        if (f.hasProperty(QTextFormat::FontFamilies))
            tags += u'c';
        if (const int step = f.intProperty(QTextFormat::FontSizeAdjustment))
            tags += (step > 0 ? QStringLiteral("+") : QString()) + QString::number(step);
        if (f.fontStyleStrategy() & QFont::NoFontMerging)
            tags += u'n';
        if (f.fontUnderline())
            tags += u'u';
        if (f.isAnchor())
            tags += u'L';
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            tags += f.foreground().color().name();
        QString text = it.fragment().text();
        text.remove(QChar(0x200B));
        out += tags.isEmpty() ? text : u'{' + tags + u':' + text + u'}';
    }
    return out;
}

// A character of a script other than Latin and the common one is drawn in
// the plain body font, and so are the common characters beside it; colour,
// underline and link stay. A character that its format's font lacks is
// drawn in the body font too. Everything else keeps its format.
TEST(NotesViewer, DrawsOtherScriptsAndWhatAFontLacksInTheBodyFont)
{
    const struct {
        const char* what;
        QString page;
        QString shown;
    } cases[] = {
        {"Latin keeps every format", QStringLiteral("<h2>New</h2><p><b>bold</b> <i>and</i> <code>code</code>, 1.3</p>"),
         QStringLiteral("{b+2:New}\n{b:bold} {i:and} {c:code}, 1.3")},
        {"Greek in a heading, with the spaces beside it",
         QStringLiteral("<h2>Now in \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC and English</h2>"),
         QStringLiteral("{b+2:Now in} \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC {b+2:and English}")},
        {"common characters on both sides go with the script",
         QStringLiteral("<b>ok (\u05E9\u05DC\u05D5\u05DD, 2025) ok</b>"),
         QStringLiteral("{b:ok} (\u05E9\u05DC\u05D5\u05DD, 2025) {b:ok}")},
        {"Japanese with an emoji and a version",
         QStringLiteral("<h1>Kestrovane \u65B0\u6A5F\u80FD\u30FC \U0001F389 1.3</h1>"),
         QStringLiteral("{b+3:Kestrovane}\u0020\u65B0\u6A5F\u80FD\u30FC \U0001F389 1.3")},
        {"colour, underline and link stay",
         QStringLiteral("<a href=https://example.org/><font color=red><b>\u0391\u03B2</b></font></a>"),
         QStringLiteral("{uL#ff0000:\u0391\u03B2}")},
        {"a letter and its mark in a font that has both", QStringLiteral("<i>e\u0301x</i>"),
         QStringLiteral("{i:e\u0301x}")},
        // Nor is any font searched for one: the layout would try every font installed.
        {"a character no font has", QStringLiteral("<b>a\u0378b</b> <code>c\u0378</code> \u05D0\U000E0080"),
         QStringLiteral("{b:a}{n:\u0378}{b:b} {c:c}{n:\u0378} \u05D0{n:\U000E0080}")},
    };
    Vane::NotesBrowser viewer;
    for (const auto& c : cases) {
        viewer.ShowNotes(c.page);
        QStringList blocks;
        for (QTextBlock block = viewer.document()->begin(); block.isValid(); block = block.next())
            blocks << describedFonts(block);
        EXPECT_EQ(blocks.join(u'\n').toStdString(), c.shown.toStdString()) << c.what;
    }
}

// The text of a page's content.
QString textOf(const Vane::NotesContent& content)
{
    QStringList blocks;
    for (const auto& item : content.items)
        if (const auto* block = std::get_if<Vane::NotesBlock>(&item))
            blocks << block->text;
    return blocks.join(u'|');
}

// A page shows the characters of kMaxScripts scripts besides Latin and the
// common one, and ends before the first of one more, in either form.
TEST(NotesPage, ShowsAFewScripts)
{
    // A word in each of nine scripts: Greek, Cyrillic, Armenian, Hebrew,
    // Arabic, Thai, Georgian, Hangul and Devanagari.
    const QStringList words = {QStringLiteral("\u03B1\u03B2"), QStringLiteral("\u0431\u0432"),
                               QStringLiteral("\u0561\u0562"), QStringLiteral("\u05D0\u05D1"),
                               QStringLiteral("\u0628\u062A"), QStringLiteral("\u0E01\u0E02"),
                               QStringLiteral("\u10D0\u10D1"), QStringLiteral("\uAC00\uAC01"),
                               QStringLiteral("\u0915\u093F")};
    static_assert(NotesLimits::kMaxScripts >= 2 && NotesLimits::kMaxScripts < 9);
    const int most = NotesLimits::kMaxScripts;
    const QString shown = words.mid(0, most).join(u' ');
    const QString oneMore = words.mid(0, most + 1).join(u' ');
    const QString common = QStringLiteral("a\u0301 1, 2 \U0001F600 \u2192 \u3001 ");
    const struct {
        const char* what;
        QString page;
        QString text;
        bool cut;
    } cases[] = {
        {"as many scripts as may be shown", shown, shown, false},
        {"one more", oneMore, shown, true},
        {"Latin, marks, digits, punctuation and emoji count for none", common + shown, common + shown, false},
        {"over paragraphs",
         QStringLiteral("<p>") + words.mid(0, 2).join(u' ') + QStringLiteral("<p>") + words.mid(2, most - 1).join(u' '),
         words.mid(0, 2).join(u' ') + u'|' + words.mid(2, most - 2).join(u' '), true},
        {"a script seen before counts once", shown + u' ' + shown, shown + u' ' + shown, false},
        {"in the text form", NotesPages::nestedTables(40) + oneMore, shown, true},
    };
    for (const auto& c : cases) {
        const Vane::NotesPage read = Vane::NotesPage::Read(c.page);
        EXPECT_EQ(textOf(read.content()).trimmed().toStdString(), c.text.trimmed().toStdString()) << c.what;
        EXPECT_EQ(read.content().cut, c.cut) << c.what;
    }
}

} // namespace
