#include "update/notes/NotesPage.h"

#include "platform/Log.h"
#include "update/notes/HtmlTag.h"
#include "update/notes/NotesStyle.h"

#include <QHash>

#include <array>
#include <vector>

namespace Vane {

namespace {

// What an element is to the reader. The names are the subset of HTML that
// Qt's rich text knows; every other tag is left out and its text kept.
enum class Kind {
    Inline,
    Block,
    Paragraph,
    Preformatted,
    List,
    ListItem,
    DefinitionList,
    DefinitionTerm,
    DefinitionData,
    Table,
    TableSection,
    Row,
    Cell,
    LineBreak,
    Rule,
    Picture,
    Body,
    Style,
    // Left out with everything inside it.
    Hidden,
    // Left out; what is inside it is read.
    Ignored,
};

// A look-up table by name.
template <typename T, std::size_t N>
QHash<QString, T> byName(const std::pair<const char*, T> (&entries)[N])
{
    QHash<QString, T> table;
    for (const auto& [name, value] : entries)
        table.insert(QString::fromLatin1(name), value);
    return table;
}

Kind kindOf(const QString& name)
{
    static const QHash<QString, Kind> kKinds = [] {
        const std::pair<const char*, Kind> elements[] = {
            {"a", Kind::Inline},          {"b", Kind::Inline},           {"big", Kind::Inline},
            {"cite", Kind::Inline},       {"code", Kind::Inline},        {"dfn", Kind::Inline},
            {"em", Kind::Inline},         {"font", Kind::Inline},        {"i", Kind::Inline},
            {"kbd", Kind::Inline},        {"nobr", Kind::Inline},        {"s", Kind::Inline},
            {"samp", Kind::Inline},       {"small", Kind::Inline},       {"span", Kind::Inline},
            {"strong", Kind::Inline},     {"sub", Kind::Inline},         {"sup", Kind::Inline},
            {"tt", Kind::Inline},         {"u", Kind::Inline},           {"var", Kind::Inline},
            {"address", Kind::Block},     {"blockquote", Kind::Block},   {"center", Kind::Block},
            {"div", Kind::Block},         {"h1", Kind::Block},           {"h2", Kind::Block},
            {"h3", Kind::Block},          {"h4", Kind::Block},           {"h5", Kind::Block},
            {"h6", Kind::Block},          {"p", Kind::Paragraph},        {"pre", Kind::Preformatted},
            {"ul", Kind::List},           {"ol", Kind::List},            {"li", Kind::ListItem},
            {"dl", Kind::DefinitionList}, {"dt", Kind::DefinitionTerm},  {"dd", Kind::DefinitionData},
            {"table", Kind::Table},       {"thead", Kind::TableSection}, {"tbody", Kind::TableSection},
            {"tfoot", Kind::TableSection}, {"tr", Kind::Row},            {"td", Kind::Cell},
            {"th", Kind::Cell},           {"br", Kind::LineBreak},       {"hr", Kind::Rule},
            {"img", Kind::Picture},       {"body", Kind::Body},          {"style", Kind::Style},
            {"script", Kind::Hidden},     {"title", Kind::Hidden},       {"template", Kind::Hidden},
            {"textarea", Kind::Hidden},   {"select", Kind::Hidden},      {"object", Kind::Hidden},
            {"iframe", Kind::Hidden},     {"svg", Kind::Hidden},         {"math", Kind::Hidden},
        };
        return byName(elements);
    }();
    return kKinds.value(name, Kind::Ignored);
}

bool isInline(Kind k)
{
    return k == Kind::Inline;
}

// In the text form a row's cells share its line.
bool breaksLine(Kind k)
{
    return k != Kind::Inline && k != Kind::Cell;
}

// Costs, in characters' worth of layout, measured on Qt's rich-text layout.
constexpr qint64 kInlineWork = 16;
constexpr qint64 kBlockWork = 40;
constexpr qint64 kCellWork = 150;
constexpr qint64 kPictureWork = 2000;
// A line of its own, made by a line break.
constexpr qint64 kLineWork = 60;
// What is inside a table is laid out again for each table around it, at
// more widths than one, in columns that may be narrow.
constexpr qint64 kWorkPerTable = 6;
// Each item of a list costs its place in the list over this: Qt numbers an
// item by looking for it in the list, so a list costs the square of its length.
constexpr qint64 kItemsPerWork = 6;
// Each part of a style rule's selectors is matched against every element.
constexpr qint64 kRuleMatchesPerWork = 4;
// Lists, definitions and quotations indent what they hold; past this many
// steps of about 40 pixels the lines would get too narrow for a word.
constexpr int kMaxIndent = 8;

int indentOf(Kind kind, const QString& name)
{
    if (kind == Kind::List || kind == Kind::DefinitionData)
        return 1;
    return name == QLatin1String("blockquote") ? 2 : 0;
}

const QChar kZeroWidthSpace(0x200B);
const QChar kEllipsis(0x2026);

// The character a reference stands for, when it is one of those the text
// form knows; a null character for any other.
QString decodedReference(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
        const char32_t code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString();
        return QString::fromUcs4(&code, 1);
    }
    static const QHash<QString, QChar> kNamed = [] {
        QHash<QString, QChar> n;
        const std::pair<const char*, char16_t> known[] = {
            {"amp", u'&'},     {"lt", u'<'},      {"gt", u'>'},      {"quot", u'"'},    {"apos", u'\''},
            {"nbsp", 0x00A0},  {"copy", 0x00A9},  {"reg", 0x00AE},   {"trade", 0x2122}, {"hellip", 0x2026},
            {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
            {"rdquo", 0x201D}, {"bull", 0x2022},  {"middot", 0x00B7}, {"laquo", 0x00AB}, {"raquo", 0x00BB},
            {"deg", 0x00B0},   {"euro", 0x20AC},  {"pound", 0x00A3}, {"yen", 0x00A5},   {"cent", 0x00A2},
            {"sect", 0x00A7},  {"para", 0x00B6},  {"times", 0x00D7}, {"divide", 0x00F7}, {"plusmn", 0x00B1},
            {"shy", 0x00AD},   {"ensp", 0x2002},  {"emsp", 0x2003},  {"thinsp", 0x2009}, {"zwnj", 0x200C},
            {"zwj", 0x200D},   {"lrm", 0x200E},   {"rlm", 0x200F},
        };
        for (const auto& [key, value] : known)
            n.insert(QString::fromLatin1(key), QChar(value));
        return n;
    }();
    const auto found = kNamed.constFind(name.toString());
    return found == kNamed.constEnd() ? QString() : QString(*found);
}

// The length of the character reference at `at` (an '&'), ";" included, or 0
// when none stands there: a name or number of at most 10 characters.
qsizetype referenceLength(QStringView text, qsizetype at)
{
    const qsizetype end = std::min(text.size(), at + 12);
    for (qsizetype i = at + 1; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == u';')
            return i > at + 1 ? i - at + 1 : 0;
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !(c == u'#' && i == at + 1))
            return 0;
    }
    return 0;
}

// `raw` with its character references read, those the text form knows.
QString decodedText(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == u'&') {
            if (const qsizetype length = referenceLength(raw, i); length > 0) {
                const QString decoded = decodedReference(raw.mid(i + 1, length - 2));
                if (!decoded.isEmpty()) {
                    out += decoded;
                    i += length - 1;
                    continue;
                }
            }
        }
        out += raw.at(i);
    }
    return out;
}

// The largest number written in a span attribute, read as the viewer reads it.
qint64 spanOf(const QString& value)
{
    const QString decoded = decodedText(value);
    qint64 largest = 1;
    qint64 current = -1;
    for (const QChar c : decoded) {
        if (c.isDigit() && c.unicode() < 128) {
            current = std::min<qint64>((current < 0 ? 0 : current) * 10 + (c.unicode() - '0'), 1000000);
            largest = std::max(largest, current);
        } else {
            current = -1;
        }
    }
    return largest;
}

// What an attribute's value may be for the viewer to take it.
enum class Value { Any, Keyword, Length, Thickness, FontSize, Count, Span, Style };

std::optional<Value> valueOf(const QString& element, const QString& attribute)
{
    static const QHash<QString, Value> kAttributes = [] {
        const std::pair<const char*, Value> attributes[] = {
            {"class", Value::Any},         {"id", Value::Any},           {"title", Value::Any},
            {"lang", Value::Any},          {"bgcolor", Value::Any},      {"color", Value::Any},
            {"face", Value::Any},          {"href", Value::Any},         {"name", Value::Any},
            {"target", Value::Any},        {"src", Value::Any},          {"alt", Value::Any},
            {"nowrap", Value::Any},        {"noshade", Value::Any},      {"dir", Value::Keyword},
            {"align", Value::Keyword},     {"valign", Value::Keyword},   {"type", Value::Keyword},
            {"border", Value::Thickness},  {"cellpadding", Value::Thickness}, {"cellspacing", Value::Thickness},
            {"start", Value::Count},       {"colspan", Value::Span},     {"rowspan", Value::Span},
            {"style", Value::Style},
        };
        return byName(attributes);
    }();
    // Sizes only where they stay within the page: a picture's, a table's and a rule's width.
    if (attribute == QLatin1String("width")
        && (element == QLatin1String("img") || element == QLatin1String("table") || element == QLatin1String("hr")))
        return Value::Length;
    if (attribute == QLatin1String("height") && element == QLatin1String("img"))
        return Value::Length;
    if (attribute == QLatin1String("size"))
        return element == QLatin1String("font") ? std::optional(Value::FontSize)
            : element == QLatin1String("hr")     ? std::optional(Value::Thickness)
                                                 : std::nullopt;
    const auto found = kAttributes.constFind(attribute);
    if (found == kAttributes.constEnd())
        return std::nullopt;
    return *found;
}

// A number of at most `digits` digits with one of `units` after it (or none).
std::optional<std::pair<int, QString>> measure(const QString& value, int digits)
{
    const QString v = value.trimmed().toLower();
    qsizetype n = 0;
    while (n < v.size() && v.at(n) >= u'0' && v.at(n) <= u'9')
        ++n;
    if (n == 0 || n > digits)
        return std::nullopt;
    return std::pair{v.left(n).toInt(), v.mid(n)};
}

bool isWithin(Value kind, const QString& element, const QString& decoded)
{
    switch (kind) {
    case Value::Any:
    case Value::Span:
    case Value::Style:
        return true;
    case Value::Keyword:
        for (const QChar c : decoded)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-')
                return false;
        return !decoded.isEmpty();
    case Value::Thickness: {
        const auto m = measure(decoded, 2);
        return m && m->second.isEmpty() && m->first <= 32;
    }
    case Value::Count: {
        const auto m = measure(decoded, 9);
        return m && m->second.isEmpty();
    }
    case Value::FontSize: {
        const QString v = decoded.trimmed();
        const QString digits = v.startsWith(u'+') || v.startsWith(u'-') ? v.mid(1) : v;
        return digits.size() == 1 && digits.at(0) >= u'0' && digits.at(0) <= u'9';
    }
    case Value::Length: {
        const auto m = measure(decoded, 5);
        if (!m)
            return false;
        // A narrow table puts a word on every line.
        const bool table = element == QLatin1String("table");
        if (m->second == QLatin1String("%"))
            return m->first <= 100 && (!table || m->first >= 20);
        return (m->second.isEmpty() || m->second == QLatin1String("px")) && m->first <= 2048 && (!table || m->first >= 100);
    }
    }
    return false;
}

} // namespace

// One pass over the page: the rewritten page, its text and its work at once.
class NotesPageReader {
public:
    explicit NotesPageReader(const QString& page) : mPage(page)
    {
        mOut.reserve(page.size() + page.size() / 8);
    }

    NotesPage read()
    {
        const qsizetype n = mPage.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = mPage.at(i);
            if (c == u'<')
                i = readMarkup(i);
            else if (c == u'&')
                i = readReference(i);
            else
                readCharacter(c), ++i;
        }
        while (!mStack.empty())
            pop();
        // Every selector part is matched against every element.
        addWork(mSelectorParts * mElements / kRuleMatchesPerWork, false);
        NotesPage page;
        page.mFits = mFits;
        page.mWork = mWork;
        if (mFits)
            page.mHtml = std::move(mOut);
        while (!mText.isEmpty() && mText.back().isSpace())
            mText.chop(1);
        if (mTextCut)
            mText += kEllipsis;
        page.mText = std::move(mText);
        return page;
    }

private:
    struct Open {
        QString name;
        Kind kind;
        int items = 0;   // of a list
        int columns = 0; // of a row
    };

    // ---- the markup

    qsizetype readMarkup(qsizetype at)
    {
        const qsizetype n = mPage.size();
        const QChar next = at + 1 < n ? mPage.at(at + 1) : QChar();
        if (next == u'!') {
            if (QStringView(mPage).mid(at, 4) == QLatin1String("<!--")) {
                const qsizetype end = mPage.indexOf(QLatin1String("-->"), at + 4);
                return end < 0 ? n : end + 3;
            }
            return skipPast(u'>', at);
        }
        if (next == u'?')
            return skipPast(u'>', at);
        if (next == u'/') {
            qsizetype i = at + 2;
            while (i < n && mPage.at(i).isLetterOrNumber())
                ++i;
            const QString name = mPage.mid(at + 2, i - at - 2).toLower();
            const qsizetype end = skipPast(u'>', i - 1);
            if (!name.isEmpty())
                closeTag(name);
            return end;
        }
        if (!next.isLetter()) {
            readText(QStringLiteral("&lt;"), u'<');
            return at + 1;
        }
        HtmlTag tag;
        const std::optional<qsizetype> end = readHtmlTag(mPage, at, tag);
        // A tag that never ends leaves out the rest of the page.
        if (!end)
            return n;
        return startTag(tag, *end);
    }

    qsizetype skipPast(QChar c, qsizetype at) const
    {
        const qsizetype end = mPage.indexOf(c, at + 1);
        return end < 0 ? mPage.size() : end + 1;
    }

    qsizetype startTag(const HtmlTag& tag, qsizetype end)
    {
        const Kind kind = kindOf(tag.name);
        switch (kind) {
        case Kind::Ignored:
            return end;
        case Kind::Hidden:
            return tag.selfClosing ? end : pastClosing(tag.name, end).second;
        case Kind::Style: {
            if (tag.selfClosing)
                return end;
            const auto [contentEnd, after] = pastClosing(tag.name, end);
            style(QStringView(mPage).mid(end, contentEnd - end));
            return after;
        }
        case Kind::LineBreak:
        case Kind::Rule:
        case Kind::Picture:
            breakWord();
            if (kind == Kind::Picture)
                addWork(kPictureWork, true);
            else
                lineBreak(kind == Kind::LineBreak);
            if (kind == Kind::LineBreak)
                addWork(kLineWork - kBlockWork, true);
            element(tag, kind, true);
            return end;
        case Kind::Body:
            if (mBodySeen || !mStack.empty())
                return end;
            mBodySeen = true;
            break;
        case Kind::Paragraph:
            // A paragraph ends the one it stands in, with what is inline there.
            for (std::size_t k = mStack.size(); k-- > 0;) {
                if (isInline(mStack[k].kind))
                    continue;
                if (mStack[k].kind == Kind::Paragraph)
                    popTo(k);
                break;
            }
            break;
        case Kind::ListItem:
            if (!mStack.empty() && mStack.back().kind == Kind::ListItem)
                pop();
            break;
        case Kind::DefinitionTerm:
        case Kind::DefinitionData: {
            const std::optional<std::size_t> list = nearest([kind](Kind k) {
                return k == Kind::DefinitionList || (kind == Kind::DefinitionData && k == Kind::DefinitionTerm);
            });
            if (!list)
                return end;
            popTo(*list + 1);
            break;
        }
        case Kind::TableSection: {
            const std::optional<std::size_t> table = nearest([](Kind k) { return k == Kind::Table; });
            if (!table)
                return end;
            popTo(*table + 1);
            break;
        }
        case Kind::Row: {
            const std::optional<std::size_t> table =
                nearest([](Kind k) { return k == Kind::Table || k == Kind::TableSection; });
            if (table)
                popTo(*table + 1);
            else if (!open(QStringLiteral("table"), Kind::Table))
                return end;
            break;
        }
        case Kind::Cell: {
            const std::optional<std::size_t> row = nearest([](Kind k) { return k == Kind::Row; });
            if (row) {
                popTo(*row + 1);
            } else {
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
        if (!open(tag.name, kind, &tag))
            return end;
        if (tag.selfClosing)
            pop();
        return end;
    }

    // Where the content of a raw-text element (a style sheet, a script) ends,
    // and where its closing tag does.
    std::pair<qsizetype, qsizetype> pastClosing(const QString& name, qsizetype from) const
    {
        const qsizetype close = mPage.indexOf(QStringLiteral("</") + name, from, Qt::CaseInsensitive);
        if (close < 0)
            return {mPage.size(), mPage.size()};
        return {close, skipPast(u'>', close)};
    }

    void style(QStringView sheet)
    {
        const NotesStyle::Sheet kept = NotesStyle::StyleSheet(decodedText(sheet));
        mSelectorParts += kept.selectorParts;
        if (!mFits || kept.text.isEmpty())
            return;
        ++mElements;
        addWork(kBlockWork, true);
        // What the sheet keeps holds no '<' nor '&': it is text to the viewer.
        mOut += QLatin1String("<style>") + kept.text + QLatin1String("</style>");
    }

    template <typename Pred>
    std::optional<std::size_t> nearest(Pred pred) const
    {
        for (std::size_t k = mStack.size(); k-- > 0;)
            if (pred(mStack[k].kind))
                return k;
        return std::nullopt;
    }

    // Opens an element, or answers false and leaves it out when that goes past
    // the limits; the page then no longer fits, and its text is still read.
    bool open(const QString& name, Kind kind, const HtmlTag* tag = nullptr)
    {
        const int tables = mTables + (kind == Kind::Table ? 1 : 0);
        const int indent = mIndent + indentOf(kind, name);
        if (static_cast<int>(mStack.size()) >= NotesPage::kMaxDepth || tables > NotesPage::kMaxTableDepth
            || indent > kMaxIndent) {
            exceeded(kind == Kind::Table ? "tables nested too deep"
                         : indent > kMaxIndent ? "indented too deep" : "elements nested too deep");
            return false;
        }
        qint64 columns = 1;
        if (kind == Kind::Cell && tag) {
            for (const HtmlAttribute& a : tag->attributes) {
                if (a.name != QLatin1String("colspan") && a.name != QLatin1String("rowspan"))
                    continue;
                const qint64 span = spanOf(htmlAttributeValue(mPage, a));
                if (span > NotesPage::kMaxSpan)
                    exceeded("a cell spans too far");
                if (a.name == QLatin1String("colspan"))
                    columns = std::max(columns, span);
            }
        }
        if (kind == Kind::Cell) {
            Open& row = mStack.back();
            row.columns += static_cast<int>(std::min<qint64>(columns, NotesPage::kMaxColumns + 1));
            if (row.columns > NotesPage::kMaxColumns)
                exceeded("a table row has too many columns");
            // A cell's own cost was measured inside its table.
            addWork(kCellWork * columns, true, 1);
        }
        if (kind == Kind::ListItem) {
            const std::optional<std::size_t> list = nearest([](Kind k) { return k == Kind::List; });
            int& items = list ? mStack[*list].items : mLooseItems;
            ++items;
            addWork(items / kItemsPerWork, true);
        }
        if (!isInline(kind))
            breakWord();
        if (breaksLine(kind))
            lineBreak(false);
        else if (kind == Kind::Cell)
            mPendingSpace = !mText.isEmpty() && mTextNewlines == 0;
        element(tag ? *tag : HtmlTag{name, {}, false}, kind, false);
        mStack.push_back(Open{name, kind});
        mTables = tables;
        mIndent = indent;
        if (kind == Kind::Preformatted)
            ++mPreformatted;
        return true;
    }

    // Writes a start tag with the attributes the viewer may take, as written.
    void element(const HtmlTag& tag, Kind kind, bool empty)
    {
        ++mElements;
        addWork(isInline(kind) ? kInlineWork : kBlockWork, true);
        if (!mFits)
            return;
        mOut += u'<';
        mOut += tag.name;
        for (const HtmlAttribute& a : tag.attributes) {
            const std::optional<Value> kind = valueOf(tag.name, a.name);
            if (!kind)
                continue;
            if (a.valueEnd < 0) {
                if (*kind == Value::Any) {
                    mOut += u' ';
                    mOut += a.name;
                }
                continue;
            }
            const QStringView raw = QStringView(mPage).mid(a.valueStart, a.valueEnd - a.valueStart);
            // The viewer reads an attribute's character references before its value.
            const QString decoded = *kind == Value::Any ? QString() : decodedText(raw);
            if (!isWithin(*kind, tag.name, decoded))
                continue;
            if (*kind == Value::Style) {
                const QString style = NotesStyle::Declarations(decoded);
                if (style.isEmpty())
                    continue;
                mOut += QLatin1String(" style=\"");
                appendEscaped(style);
            } else {
                mOut += u' ';
                mOut += a.name;
                mOut += QLatin1String("=\"");
                appendEscaped(raw);
            }
            mOut += u'"';
        }
        // The slash closes it whatever the viewer thinks of the element.
        mOut += empty ? QLatin1String(" />") : QLatin1String(">");
    }

    void appendEscaped(QStringView value)
    {
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c == u'"')
                mOut += QLatin1String("&quot;");
            else if (c == u'<')
                mOut += QLatin1String("&lt;");
            else if (c == u'>')
                mOut += QLatin1String("&gt;");
            else if (c == u'&' && referenceLength(value, i) == 0)
                mOut += QLatin1String("&amp;");
            else
                mOut += c;
        }
    }

    void closeTag(const QString& name)
    {
        for (std::size_t k = mStack.size(); k-- > 0;) {
            if (mStack[k].name == name) {
                popTo(k);
                return;
            }
        }
    }

    // Closes the elements from the top down to `depth` open ones.
    void popTo(std::size_t depth)
    {
        while (mStack.size() > depth)
            pop();
    }

    void pop()
    {
        const Open top = mStack.back();
        mStack.pop_back();
        if (top.kind == Kind::Table)
            --mTables;
        mIndent -= indentOf(top.kind, top.name);
        if (top.kind == Kind::Preformatted)
            --mPreformatted;
        if (mFits) {
            mOut += QLatin1String("</");
            mOut += top.name;
            mOut += u'>';
        }
        if (!isInline(top.kind))
            breakWord();
        if (breaksLine(top.kind))
            lineBreak(false);
    }

    void exceeded(const char* why)
    {
        if (mFits)
            qCDebug(lcUpdate) << "release notes past the limits:" << why;
        mFits = false;
        mOut.clear();
    }

    // Adds `units` of work, as many times over as tables around it call for,
    // less `outside` of them.
    void addWork(qint64 units, bool inTables, int outside = 0)
    {
        static constexpr std::array<qint64, NotesPage::kMaxTableDepth + 1> kTableFactor = [] {
            std::array<qint64, NotesPage::kMaxTableDepth + 1> f{};
            qint64 v = 1;
            for (auto& x : f) {
                x = v;
                v *= kWorkPerTable;
            }
            return f;
        }();
        mWork += units * (inTables ? kTableFactor[static_cast<std::size_t>(std::max(0, mTables - outside))] : 1);
        if (mWork > NotesPage::kMaxWork && mFits)
            exceeded("too much layout work");
    }

    // ---- the text

    qsizetype readReference(qsizetype at)
    {
        const qsizetype length = referenceLength(mPage, at);
        if (length == 0) {
            readText(QStringLiteral("&amp;"), u'&');
            return at + 1;
        }
        const QStringView raw = QStringView(mPage).mid(at, length);
        const QString decoded = decodedReference(raw.mid(1, length - 2));
        readText(raw, decoded.isEmpty() ? raw.toString() : decoded);
        return at + length;
    }

    void readCharacter(QChar c)
    {
        if (c == u'>')
            readText(QStringLiteral("&gt;"), c);
        else
            readText(QStringView(&c, 1), c);
    }

    // One character of text, or one reference: `written` goes to the page,
    // `read` to the text form.
    void readText(QStringView written, const QString& read)
    {
        const bool space = read.size() == 1 && isHtmlSpace(read.at(0));
        // A line break kept in preformatted text makes a line.
        addWork(space && mPreformatted > 0 && read.at(0) == u'\n' ? kLineWork : 1, true);
        if (space) {
            mPageWord = 0;
        } else if (++mPageWord > NotesPage::kMaxWord) {
            if (mFits)
                mOut += kZeroWidthSpace;
            mPageWord = 1;
        }
        if (mFits)
            mOut += written;
        plain(read, space);
    }
    void readText(QStringView written, QChar read) { readText(written, QString(read)); }

    void plain(const QString& read, bool space)
    {
        if (mTextCut)
            return;
        if (mPreformatted > 0) {
            for (const QChar c : read) {
                if (c == u'\n')
                    newline();
                else if (c != u'\r')
                    append(c);
            }
            return;
        }
        if (space) {
            if (!mText.isEmpty() && mTextNewlines == 0)
                mPendingSpace = true;
            return;
        }
        if (mPendingSpace && mTextNewlines == 0 && !mText.isEmpty())
            append(u' ');
        mPendingSpace = false;
        for (const QChar c : read)
            append(c);
    }

    void append(QChar c)
    {
        if (c == u' ')
            mTextWord = 0;
        else if (++mTextWord > NotesPage::kMaxWord) {
            mText += kZeroWidthSpace;
            mTextWord = 1;
        }
        mText += c;
        mTextNewlines = 0;
        if (++mTextWork > NotesPage::kMaxWork)
            mTextCut = true;
    }

    void newline()
    {
        mText += u'\n';
        ++mTextNewlines;
        mTextWord = 0;
        mPendingSpace = false;
        mTextWork += kLineWork;
        if (mTextWork > NotesPage::kMaxWork)
            mTextCut = true;
    }

    // A block starts or ends: one line break in the text, two at most in a row.
    void lineBreak(bool always)
    {
        if (mTextCut || mText.isEmpty() || mTextNewlines >= (always ? 2 : 1))
            return;
        newline();
    }

    void breakWord() { mPageWord = 0; }

    const QString& mPage;
    QString mOut;
    QString mText;
    std::vector<Open> mStack;
    bool mFits = true;
    bool mBodySeen = false;
    int mTables = 0;
    int mPreformatted = 0;
    int mLooseItems = 0;
    qint64 mElements = 0;
    qint64 mSelectorParts = 0;
    int mIndent = 0;
    qint64 mWork = 0;
    int mPageWord = 0;
    // The text form.
    bool mPendingSpace = false;
    int mTextNewlines = 0;
    int mTextWord = 0;
    qint64 mTextWork = 0;
    bool mTextCut = false;
};

NotesPage NotesPage::Read(const QString& html)
{
    return NotesPageReader(html).read();
}

} // namespace Vane
