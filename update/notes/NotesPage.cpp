/*
 * Reads a release-notes page in one pass and fills two writers at once, one with its structure and
 * one with its text. The page is cut into text, character references and tags; a start tag closes
 * what it implies closed, then pushes an entry on a stack whose top gives the format and block
 * settings for the text that follows. Popping an entry tells the writers what has ended. When the
 * structure passes a limit, the structured writer is given up for good, and the text writer, fed
 * from the start, supplies the result without a second pass.
 */
#include "update/notes/NotesPage.h"

#include "platform/Log.h"
#include "update/notes/HtmlRawText.h"
#include "update/notes/HtmlTag.h"
#include "update/notes/HtmlText.h"
#include "update/notes/NotesStyle.h"
#include "update/notes/NotesWriter.h"

#include <QHash>

#include <vector>

namespace Vane {

namespace {

// What an element is to the reader. Every tag not named here is left out
// and its text kept.
enum class Kind {
    Bold,
    Italic,
    Underline,
    Strike,
    Code,
    Span,
    Font,
    Link,
    Block,
    Centre,
    Paragraph,
    Heading,
    DefinitionItem,
    Preformatted,
    Quote,
    List,
    ListItem,
    Table,
    TableSection,
    Row,
    Cell,
    LineBreak,
    Rule,
    Picture,
    Base,
    // Left out with everything inside it.
    Hidden,
    // Left out with everything inside it, which is read as no markup.
    RawText,
    // Left out; what is inside it is read.
    Ignored,
};

// The table is built once, on first use. Its keys are lower case and the lookup is exact, so a
// name in another case comes out as Ignored.
Kind kindOf(const QString& name)
{
    static const QHash<QString, Kind> kKinds = [] {
        const std::pair<const char*, Kind> elements[] = {
            {"b", Kind::Bold},           {"strong", Kind::Bold},        {"i", Kind::Italic},
            {"em", Kind::Italic},        {"cite", Kind::Italic},        {"dfn", Kind::Italic},
            {"var", Kind::Italic},       {"u", Kind::Underline},        {"ins", Kind::Underline},
            {"s", Kind::Strike},         {"strike", Kind::Strike},      {"del", Kind::Strike},
            {"code", Kind::Code},        {"tt", Kind::Code},            {"kbd", Kind::Code},
            {"samp", Kind::Code},        {"span", Kind::Span},          {"font", Kind::Font},
            {"a", Kind::Link},           {"div", Kind::Block},          {"address", Kind::Block},
            {"section", Kind::Block},    {"article", Kind::Block},      {"header", Kind::Block},
            {"footer", Kind::Block},     {"main", Kind::Block},         {"nav", Kind::Block},
            {"aside", Kind::Block},      {"figure", Kind::Block},       {"figcaption", Kind::Block},
            {"details", Kind::Block},    {"summary", Kind::Block},      {"dl", Kind::Block},
            {"form", Kind::Block},       {"fieldset", Kind::Block},     {"legend", Kind::Block},
            {"caption", Kind::Block},    {"hgroup", Kind::Block},       {"center", Kind::Centre},
            {"p", Kind::Paragraph},      {"h1", Kind::Heading},         {"h2", Kind::Heading},
            {"h3", Kind::Heading},       {"h4", Kind::Heading},         {"h5", Kind::Heading},
            {"h6", Kind::Heading},       {"dt", Kind::DefinitionItem},  {"dd", Kind::DefinitionItem},
            {"pre", Kind::Preformatted}, {"blockquote", Kind::Quote},   {"ul", Kind::List},
            {"ol", Kind::List},          {"menu", Kind::List},          {"dir", Kind::List},
            {"li", Kind::ListItem},      {"table", Kind::Table},        {"thead", Kind::TableSection},
            {"tbody", Kind::TableSection}, {"tfoot", Kind::TableSection}, {"tr", Kind::Row},
            {"td", Kind::Cell},          {"th", Kind::Cell},            {"br", Kind::LineBreak},
            {"hr", Kind::Rule},          {"img", Kind::Picture},        {"base", Kind::Base},
            {"script", Kind::RawText},   {"style", Kind::RawText},      {"title", Kind::RawText},
            {"template", Kind::Hidden},  {"textarea", Kind::RawText},   {"select", Kind::Hidden},
            {"object", Kind::Hidden},    {"iframe", Kind::RawText},     {"svg", Kind::Hidden},
            {"math", Kind::Hidden},      {"noscript", Kind::RawText},   {"noframes", Kind::RawText},
        };
        QHash<QString, Kind> table;
        for (const auto& [name, kind] : elements)
            table.insert(QString::fromLatin1(name), kind);
        return table;
    }();
    return kKinds.value(name, Kind::Ignored);
}

// An inline element ends no block when it opens or closes, gives no alignment, and is looked
// through when a new paragraph seeks the one it stands in. A kind not listed here is treated as a
// block in all three.
bool isInline(Kind k)
{
    switch (k) {
    case Kind::Bold:
    case Kind::Italic:
    case Kind::Underline:
    case Kind::Strike:
    case Kind::Code:
    case Kind::Span:
    case Kind::Font:
    case Kind::Link:
        return true;
    default:
        return false;
    }
}

// Where align="…" aligns text; on a table it places the table itself.
bool takesAlign(Kind k)
{
    return k == Kind::Block || k == Kind::Paragraph || k == Kind::Heading || k == Kind::DefinitionItem
        || k == Kind::Row || k == Kind::Cell;
}

// Closing tags of these kinds may reach out of a cell, and open elements of these kinds stop a new
// list item's search for the item it ends.
bool isTablePart(Kind k)
{
    return k == Kind::Table || k == Kind::TableSection || k == Kind::Row || k == Kind::Cell;
}

// A span as a browser reads it: the number its value starts with (a "+"
// before it allowed), within `most`; none or junk is 1, and so is 0 unless
// `zero` may stand.
int spanOf(const QString& value, int most, bool zero)
{
    QStringView v = QStringView(value).trimmed();
    if (v.startsWith(u'+'))
        v = v.mid(1);
    // -1 means that no digit was seen, which keeps an empty value apart from 0. The cap at each
    // digit prevents overflow: with `most` at 1000, the value 5000 goes 5, 50, 500, 1000, and
    // further digits leave it there.
    qint64 span = -1;
    for (const QChar c : v) {
        if (c < u'0' || c > u'9')
            break;
        span = std::min<qint64>(std::max<qint64>(span, 0) * 10 + (c.unicode() - '0'), most);
    }
    return span < 0 || (span == 0 && !zero) ? 1 : static_cast<int>(span);
}

} // namespace

// One pass over the page, into the page's content and its text at once.
class NotesPageReader {
public:
    explicit NotesPageReader(const QString& page) : mPage(htmlLineEndsNormalized(page)) {}

    NotesPage read()
    {
        const qsizetype n = mPage.size();
        qsizetype i = 0;
        // Each branch has to move i forward, or the loop would not end. Elements still open at the
        // end of the page are not popped: finish() is called with them open.
        while (i < n && !done()) {
            const QChar c = mPage.at(i);
            if (c == u'<') {
                i = readMarkup(i);
            } else if (c == u'&') {
                i = readReference(i);
            } else {
                qsizetype end = i + 1;
                while (end < n && mPage.at(end) != u'<' && mPage.at(end) != u'&')
                    ++end;
                text(QStringView(mPage).mid(i, end - i));
                i = end;
            }
        }
        NotesPage page;
        page.mFits = mFits;
        // The base target is handed over only now, so that one read after the first links is known
        // too.
        page.mContent = mFits ? mRich.finish(mBaseTarget) : mPlain.finish(mBaseTarget);
        return page;
    }

private:
    struct Open {
        QString name;
        Kind kind;
        // The settings for text inside the element: the parent's, changed by the element itself.
        // Each entry holds its own copy, so popping one brings the parent's back with nothing to
        // undo.
        NotesWriter::Place place;
        // A list's index in the page's content.
        int list = -1;
        // Inside a table but not in one of its cells, and inside a cell.
        bool inTable = false;
        bool inCell = false;
    };

    // Once the form that will be shown is cut, the rest of the page is not read.
    bool done() const { return mFits ? mRich.isCut() : mPlain.isCut(); }

    template <typename F>
    void write(F&& f)
    {
        // `f` may run twice, so it must not move from what it captures. Its result is dropped;
        // calls whose answer matters, such as addLink() and addList(), go to the writer directly.
        if (mFits)
            f(mRich);
        f(mPlain);
    }

    NotesWriter::Place place() const { return mStack.empty() ? NotesWriter::Place() : mStack.back().place; }

    void text(QStringView t)
    {
        const NotesWriter::Place p = place();
        write([&](NotesWriter& w) { w.text(t, p); });
    }

    // ---- the markup

    // What a '<' starts: a tag only before an ASCII letter (after a '/' for
    // an end tag); a comment, a declaration or "<?" left out; else text.
    qsizetype readMarkup(qsizetype at)
    {
        const qsizetype n = mPage.size();
        const QChar next = at + 1 < n ? mPage.at(at + 1) : QChar();
        if (next == u'!') {
            if (QStringView(mPage).mid(at, 4) == QLatin1String("<!--"))
                return htmlCommentEnd(mPage, at);
            return skipPast(u'>', at);
        }
        if (next == u'?')
            return skipPast(u'>', at);
        if (next == u'/') {
            if (at + 2 >= n) {
                text(u"</");
                return n;
            }
            const QChar first = mPage.at(at + 2);
            // Unlike after a '<' alone, nothing here becomes text: what follows is left out
            // through the next '>'.
            if (!isAsciiLetter(first))
                return first == u'>' ? at + 3 : skipPast(u'>', at);
        } else if (!isAsciiLetter(next)) {
            text(u"<");
            return at + 1;
        }
        HtmlTag tag;
        const std::optional<qsizetype> end = readHtmlTag(mPage, at, tag);
        // A tag that never ends leaves out the rest of the page.
        if (!end)
            return n;
        if (tag.endTag) {
            closeTag(tag.name);
            return *end;
        }
        return startTag(tag, *end);
    }

    qsizetype readReference(qsizetype at)
    {
        const HtmlReference reference = htmlReferenceAt(mPage, at, false);
        // Length 0 means that no reference starts here, and the ampersand stands as text. Only
        // that one character is consumed, so what follows it is read in its turn.
        if (reference.length == 0) {
            text(u"&");
            return at + 1;
        }
        text(reference.text);
        return at + reference.length;
    }

    qsizetype skipPast(QChar c, qsizetype at) const
    {
        // Without a closing character, the rest of the page is left out.
        const qsizetype end = mPage.indexOf(c, at + 1);
        return end < 0 ? mPage.size() : end + 1;
    }

    QString value(const HtmlTag& tag, const char* name) const
    {
        // An absent attribute and an empty one both give an empty string, so callers that must
        // tell them apart ask tag.first() themselves, as for border, href and target.
        const HtmlAttribute* a = tag.first(QLatin1String(name));
        return a ? htmlDecoded(htmlAttributeValue(mPage, *a)) : QString();
    }

    qsizetype startTag(const HtmlTag& tag, qsizetype end)
    {
        const Kind kind = kindOf(tag.name);
        // This is the place before any implied closing, so only elements that close nothing, such
        // as a line break or a picture, may use it. open() takes its own after the closing is
        // done.
        const NotesWriter::Place p = place();
        switch (kind) {
        case Kind::Ignored:
            return end;
        case Kind::Hidden:
            // Only foreign elements close at "/>"; a browser ignores it on the others.
            return tag.selfClosing && (tag.name == QLatin1String("svg") || tag.name == QLatin1String("math"))
                ? end
                : htmlRawTextEnd(mPage, end, tag.name);
        case Kind::RawText:
            // As in a browser, "<script/>" starts a script all the same.
            return tag.name == QLatin1String("script") ? htmlScriptEnd(mPage, end)
                                                       : htmlRawTextEnd(mPage, end, tag.name);
        case Kind::Base:
            // The first base element with a target wins, even an empty one, since the optional is
            // set from then on.
            if (!mBaseTarget && tag.first(QLatin1String("target")))
                mBaseTarget = value(tag, "target");
            return end;
        case Kind::LineBreak:
            write([&](NotesWriter& w) { w.lineBreak(p); });
            return end;
        case Kind::Rule:
            write([&](NotesWriter& w) { w.rule(p); });
            return end;
        case Kind::Picture: {
            const QString alt = value(tag, "alt");
            // A picture is shown as its alternative text, in the format around it; without one it
            // leaves nothing.
            if (!alt.isEmpty())
                write([&](NotesWriter& w) { w.text(alt, p); });
            return end;
        }
        case Kind::Paragraph:
        case Kind::Heading:
        case Kind::DefinitionItem:
            // Each ends the one of its kind it stands in, with what is inline there.
            for (std::size_t k = mStack.size(); k-- > 0;) {
                // With a paragraph and a bold element open, a new paragraph looks through the bold
                // one, finds the paragraph and closes both. Another kind of block in between ends
                // the search, and the outer paragraph stays open.
                if (isInline(mStack[k].kind))
                    continue;
                if (mStack[k].kind == kind)
                    popTo(k);
                break;
            }
            break;
        case Kind::ListItem:
            // Only an item of the same list is closed. With list, item, list, item open, a new
            // item closes the last one; right after the inner list has opened, that list stops the
            // search and the outer item stays open.
            for (std::size_t k = mStack.size(); k-- > 0;) {
                if (mStack[k].kind == Kind::ListItem) {
                    popTo(k);
                    break;
                }
                if (mStack[k].kind == Kind::List || isTablePart(mStack[k].kind))
                    break;
            }
            break;
        case Kind::TableSection: {
            const std::optional<std::size_t> table = nearest({Kind::Table});
            // A section outside a table opens nothing, and its text is still read.
            if (!table)
                return end;
            popTo(*table + 1);
            break;
        }
        case Kind::Row: {
            // With table, section, row and cell open, the section is the innermost match, and
            // closing all above it ends the cell and the row. With no table open, one is opened
            // under the usual name, so a later end tag can find it.
            if (const std::optional<std::size_t> table = nearest({Kind::Table, Kind::TableSection}))
                popTo(*table + 1);
            else if (!open(QStringLiteral("table"), Kind::Table))
                return end;
            break;
        }
        case Kind::Cell: {
            if (const std::optional<std::size_t> row = nearest({Kind::Row})) {
                popTo(*row + 1);
            } else {
                // A cell without a row gets one, and a table too unless it stands directly in a
                // table or section. If either cannot be opened, the cell's tag is dropped.
                const bool inTable = !mStack.empty()
                    && (mStack.back().kind == Kind::Table || mStack.back().kind == Kind::TableSection);
                if (!inTable && !open(QStringLiteral("table"), Kind::Table))
                    return end;
                if (!open(QStringLiteral("tr"), Kind::Row))
                    return end;
            }
            break;
        }
        default:
            break;
        }
        // "<b/>" opens a b as "<b>" does: "/>" closes only void and foreign elements.
        open(tag.name, kind, &tag);
        return end;
    }

    // The innermost open element of one of `kinds`.
    std::optional<std::size_t> nearest(std::initializer_list<Kind> kinds) const
    {
        // Depth decides, not the order of `kinds`: the search goes from the top of the stack down
        // and tries them all at each entry.
        for (std::size_t k = mStack.size(); k-- > 0;)
            for (const Kind kind : kinds)
                if (mStack[k].kind == kind)
                    return k;
        return std::nullopt;
    }

    // Opens an element, or answers false and leaves it out when it goes past
    // the structure the viewer shows; the page is then shown as its text.
    bool open(const QString& name, Kind kind, const HtmlTag* tag = nullptr)
    {
        // With 64 elements open, the next one is left out, and the text in it takes the place of
        // the element around it.
        if (static_cast<int>(mStack.size()) >= NotesLimits::kMaxDepth) {
            exceeded("elements nested too deep");
            return false;
        }
        Open o;
        o.name = name;
        o.kind = kind;
        // A copy of the parent's place. The steps below change it in a fixed order, first by what
        // the element means and then by its style, so that the style wins.
        o.place = place();
        if (!mStack.empty()) {
            o.inTable = mStack.back().inTable;
            o.inCell = mStack.back().inCell;
        }
        NotesWriter::Place& p = o.place;
        NotesStyle style;
        if (tag) {
            style = NotesStyle::Read(value(*tag, "style"));
            // Alignment belongs to a block; kept here, an inline element's would pass into the
            // place of the text inside it. The align attribute counts only where the style gives
            // none.
            if (isInline(kind))
                style.alignment.reset();
            else if (!style.alignment && takesAlign(kind))
                style.alignment = NotesStyle::Alignment(value(*tag, "align"));
        }
        switch (kind) {
        case Kind::Bold:
            p.format.bold = true;
            break;
        case Kind::Italic:
            p.format.italic = true;
            break;
        case Kind::Underline:
            p.format.underline = true;
            break;
        case Kind::Strike:
            p.format.strike = true;
            break;
        case Kind::Code:
            p.format.code = true;
            break;
        case Kind::Font:
            if (tag)
                if (const auto colour = NotesStyle::Colour(value(*tag, "color")))
                    p.format.colour = colour;
            break;
        case Kind::Link:
            // Link numbers come from the structured writer, so none is added once that writer is
            // given up.
            if (tag && tag->first(QLatin1String("href")) && mFits) {
                const HtmlAttribute* target = tag->first(QLatin1String("target"));
                p.format.link = mRich.addLink(value(*tag, "href"),
                                              target ? std::optional(value(*tag, "target")) : std::nullopt);
            }
            break;
        case Kind::Centre:
            p.alignment = Qt::AlignHCenter;
            break;
        case Kind::Heading:
            // The level is the digit in the name: h3 gives 3. Each name listed as a Heading must
            // have its digit at this position.
            p.heading = name.at(1).unicode() - '0';
            break;
        case Kind::Preformatted:
            p.preformatted = true;
            break;
        case Kind::Quote:
            // The count is inherited, so it is the depth of nesting: a third quotation inside two
            // others passes the bound of 2. The element is opened even so, and its end tag finds
            // it.
            if (++p.quote > NotesLimits::kMaxQuoteDepth)
                exceeded("quotations nested too deep");
            break;
        case Kind::List:
            if (++p.lists > NotesLimits::kMaxListDepth)
                exceeded("lists nested too deep");
            if (mFits)
                o.list = mRich.addList(name == QLatin1String("ol"), p.lists);
            break;
        case Kind::Table:
            // Both flags come from the parent, so this catches a table at any depth inside
            // another. Answering false keeps the inner table off the stack.
            if (o.inTable || o.inCell) {
                exceeded("a table inside a table");
                return false;
            }
            o.inTable = true;
            break;
        case Kind::Cell:
            o.inTable = false;
            o.inCell = true;
            if (name == QLatin1String("th")) {
                p.format.bold = true;
                p.alignment = Qt::AlignHCenter;
            }
            break;
        default:
            break;
        }
        // A setting changes only if the style gives it. A header cell is bold and centred by the
        // step above; a style can undo both, and an align attribute the centring.
        if (style.colour)
            p.format.colour = style.colour;
        if (style.bold)
            p.format.bold = *style.bold;
        if (style.italic)
            p.format.italic = *style.italic;
        if (style.underline)
            p.format.underline = *style.underline;
        if (style.strike)
            p.format.strike = *style.strike;
        if (style.alignment)
            p.alignment = *style.alignment;

        // The writers are told before the push, so that the block in progress ends before any text
        // takes the new place, and an item looks for its list only among the elements around it.
        switch (kind) {
        case Kind::Block:
        case Kind::Centre:
        case Kind::Paragraph:
        case Kind::Heading:
        case Kind::DefinitionItem:
        case Kind::Preformatted:
        case Kind::Quote:
        case Kind::List:
            write([](NotesWriter& w) { w.endBlock(); });
            break;
        case Kind::ListItem: {
            // The index is -1 for an item with no list around it, and for one whose list was
            // opened after the structure was given up.
            const std::optional<std::size_t> list = nearest({Kind::List});
            const int index = list ? mStack[*list].list : -1;
            write([&](NotesWriter& w) { w.startItem(index); });
            break;
        }
        case Kind::Table: {
            // The attribute without a value still gives a border; only its absence or a 0 means
            // none.
            const bool border = tag && tag->first(QLatin1String("border")) && value(*tag, "border").trimmed() != QLatin1String("0");
            write([&](NotesWriter& w) { w.openTable(border); });
            break;
        }
        case Kind::TableSection:
            write([](NotesWriter& w) { w.endRowGroup(); });
            break;
        case Kind::Row:
            write([](NotesWriter& w) { w.openRow(); });
            break;
        case Kind::Cell: {
            // A rowspan of 0 stays 0, while a colspan of 0 becomes 1. Both are then held to the
            // same bound of 64: a colspan of 100 is read as 100, and the page falls back to its
            // text.
            const int rowSpan = tag ? spanOf(value(*tag, "rowspan"), 65534, true) : 1;
            const int columnSpan = tag ? spanOf(value(*tag, "colspan"), 1000, false) : 1;
            if (rowSpan > NotesLimits::kMaxColumns || columnSpan > NotesLimits::kMaxColumns)
                exceeded("a cell spans too far");
            std::optional<QRgb> background = style.background;
            if (!background && tag)
                background = NotesStyle::Colour(value(*tag, "bgcolor"));
            const bool header = name == QLatin1String("th");
            // The check on spans may just have given up the structure, so mFits is tested again
            // before the structured writer is asked. The text writer gets the cell either way.
            if (mFits && !mRich.openCell(rowSpan, columnSpan, header, background))
                exceeded("a table row has too many columns");
            mPlain.openCell(rowSpan, columnSpan, header, background);
            break;
        }
        default:
            break;
        }
        mStack.push_back(std::move(o));
        return true;
    }

    void closeTag(const QString& name)
    {
        const Kind kind = kindOf(name);
        const bool tablePart = isTablePart(kind);
        // The match is by name, not by kind: the end of a b does not close a strong. What was
        // opened inside the match closes with it, so with p, b and i open, the end of the b closes
        // the i as well.
        for (std::size_t k = mStack.size(); k-- > 0;) {
            if (mStack[k].name == name) {
                popTo(k);
                return;
            }
            // Only a table's own closing tags reach out of a cell.
            if (!tablePart && (mStack[k].kind == Kind::Cell || mStack[k].kind == Kind::Table))
                break;
        }
        // A paragraph or line closed that was never opened still ends the block.
        if (!isInline(kind) && kind != Kind::Ignored)
            write([](NotesWriter& w) { w.endBlock(); });
    }

    void popTo(std::size_t depth)
    {
        // The innermost element goes first, so the writers see a cell end before its row, and the
        // row before its table.
        while (mStack.size() > depth)
            pop();
    }

    void pop()
    {
        // Copied out first, since the entry is gone by the time the writers are told.
        const Kind kind = mStack.back().kind;
        mStack.pop_back();
        switch (kind) {
        case Kind::Table:
            write([](NotesWriter& w) { w.closeTable(); });
            break;
        case Kind::Cell:
            write([](NotesWriter& w) { w.closeCell(); });
            break;
        case Kind::TableSection:
            write([](NotesWriter& w) {
                w.endBlock();
                w.endRowGroup();
            });
            break;
        default:
            if (!isInline(kind))
                write([](NotesWriter& w) { w.endBlock(); });
            break;
        }
    }

    void exceeded(const char* why)
    {
        // Only the first reason is logged. There is no way back: from here on write() feeds the
        // text writer alone, and read() returns its content.
        if (mFits)
            qCDebug(lcUpdate) << "release notes shown as text:" << why;
        mFits = false;
    }

    const QString mPage;
    std::vector<Open> mStack;
    NotesWriter mRich{NotesWriter::Form::Rich};
    NotesWriter mPlain{NotesWriter::Form::Plain};
    bool mFits = true;
    std::optional<QString> mBaseTarget;
};

NotesPage NotesPage::Read(const QString& html)
{
    // A reader serves one page: read() fills its stack and writers and does not reset them.
    return NotesPageReader(html).read();
}

} // namespace Vane
