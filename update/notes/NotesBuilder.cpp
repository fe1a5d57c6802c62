#include "update/notes/NotesBuilder.h"

#include <QFontDatabase>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace Vane {

namespace {

const QString kLinkScheme = QStringLiteral("kv-notes-link");

// The program's own fixed-pitch font for code: no font of a page's choosing
// is ever looked for.
const QStringList& codeFamilies()
{
    static const QStringList kFamilies = QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
    return kFamilies;
}

// Headings as a browser sizes them, one step apart, and their margins.
struct HeadingLook {
    int sizeAdjustment;
    qreal top;
    qreal bottom;
};
constexpr HeadingLook kHeadings[] = {{3, 18, 12}, {2, 16, 12}, {1, 14, 12}, {0, 12, 12}, {-1, 12, 4}, {-2, 12, 4}};

constexpr qreal kParagraphMargin = 12;
constexpr qreal kQuoteMargin = 40;

QTextListFormat::Style listStyle(const NotesList& list)
{
    if (list.ordered)
        return QTextListFormat::ListDecimal;
    return list.depth == 1 ? QTextListFormat::ListDisc
        : list.depth == 2  ? QTextListFormat::ListCircle
                           : QTextListFormat::ListSquare;
}

// Starts a block at the cursor: the empty one it stands in when `first`.
void startBlock(QTextCursor& cursor, bool& first, const QTextBlockFormat& format, const QTextCharFormat& chars)
{
    if (first) {
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(chars);
        first = false;
    } else {
        cursor.insertBlock(format, chars);
    }
}

} // namespace

NotesBuilder::NotesBuilder(QTextDocument& document, QColor linkColour)
    : mLinkColour(linkColour)
    , mCursor(&document)
    , mFonts(document.defaultFont())
{
    // One edit for the whole build: outside an edit a cursor lays out its
    // block after every insertion to know where it stands, which costs the
    // square of a block's length in pieces of text.
    mCursor.beginEditBlock();
}

NotesBuilder::~NotesBuilder()
{
    mCursor.endEditBlock();
}

int NotesBuilder::Link(const QUrl& mark)
{
    if (mark.scheme().compare(kLinkScheme, Qt::CaseInsensitive) != 0)
        return -1;
    bool ok = false;
    const int index = mark.path().toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

void NotesBuilder::addNote(const QString& text)
{
    QTextBlockFormat block;
    block.setTopMargin(kParagraphMargin);
    block.setBottomMargin(kParagraphMargin);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    startBlock(mCursor, mFirst, block, italic);
    mCursor.insertText(text, italic);
}

void NotesBuilder::add(const NotesContent& content)
{
    mLinkBase = static_cast<int>(mLinks.size());
    mLinks.insert(mLinks.end(), content.links.begin(), content.links.end());
    mLists.clear();
    for (const auto& item : content.items) {
        if (const auto* block = std::get_if<NotesBlock>(&item))
            addBlock(mCursor, mFirst, *block, content);
        else
            addTable(std::get<NotesTable>(item), content);
    }
}

QTextCharFormat NotesBuilder::charFormat(const NotesFormat& format, const NotesBlock& block) const
{
    QTextCharFormat f;
    if (block.kind == NotesBlock::Kind::Heading) {
        f.setFontWeight(QFont::Bold);
        f.setProperty(QTextFormat::FontSizeAdjustment, kHeadings[std::clamp(block.heading, 1, 6) - 1].sizeAdjustment);
    }
    if (block.kind == NotesBlock::Kind::Preformatted || format.code)
        f.setFontFamilies(codeFamilies());
    if (format.bold)
        f.setFontWeight(QFont::Bold);
    if (format.italic)
        f.setFontItalic(true);
    if (format.underline)
        f.setFontUnderline(true);
    if (format.strike)
        f.setFontStrikeOut(true);
    if (format.link >= 0) {
        f.setAnchor(true);
        f.setAnchorHref(kLinkScheme + u':' + QString::number(mLinkBase + format.link));
        f.setFontUnderline(true);
        f.setForeground(mLinkColour);
    }
    if (format.colour)
        f.setForeground(QColor(*format.colour));
    return f;
}

void NotesBuilder::addBlock(QTextCursor& cursor, bool& first, const NotesBlock& block, const NotesContent& content)
{
    using Kind = NotesBlock::Kind;
    QTextBlockFormat format;
    switch (block.kind) {
    case Kind::Paragraph:
        format.setTopMargin(kParagraphMargin);
        format.setBottomMargin(kParagraphMargin);
        break;
    case Kind::Heading: {
        const HeadingLook& look = kHeadings[std::clamp(block.heading, 1, 6) - 1];
        format.setHeadingLevel(block.heading);
        format.setTopMargin(look.top);
        format.setBottomMargin(look.bottom);
        break;
    }
    case Kind::Preformatted:
        format.setTopMargin(kParagraphMargin);
        format.setBottomMargin(kParagraphMargin);
        break;
    case Kind::ListItem:
        break;
    case Kind::Rule:
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        format.setTopMargin(kParagraphMargin / 2);
        format.setBottomMargin(kParagraphMargin / 2);
        break;
    }
    const bool item = block.kind == Kind::ListItem && block.list >= 0
        && block.list < static_cast<int>(content.lists.size());
    if (!item && block.indent > 0)
        format.setIndent(block.indent);
    if (block.quote > 0) {
        format.setLeftMargin(kQuoteMargin * block.quote);
        format.setRightMargin(kQuoteMargin * block.quote);
    }
    if (block.alignment)
        format.setAlignment(block.alignment);

    startBlock(cursor, first, format, charFormat(NotesFormat(), block));
    if (item) {
        // Each item added marks every item of its list anew: a list costs the
        // square of its length, which the bound on blocks keeps small.
        const auto found = mLists.find(block.list);
        if (found == mLists.end()) {
            const NotesList& list = content.lists[static_cast<std::size_t>(block.list)];
            QTextListFormat listFormat;
            listFormat.setStyle(listStyle(list));
            listFormat.setIndent(list.depth);
            mLists.emplace(block.list, cursor.createList(listFormat));
        } else {
            found->second->add(cursor.block());
        }
    }
    std::vector<NotesRun> runs;
    runs.reserve(block.spans.size());
    for (const NotesSpan& span : block.spans)
        runs.push_back(NotesRun{span.end, charFormat(span.format, block)});
    qsizetype start = 0;
    for (const NotesRun& run : mFonts.drawn(block.text, runs)) {
        cursor.insertText(block.text.mid(start, run.end - start), run.format);
        start = run.end;
    }
}

void NotesBuilder::addTable(const NotesTable& table, const NotesContent& content)
{
    QTextTableFormat format;
    format.setBorder(table.border ? 1 : 0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Collapsed borders cost the layout twice the work for each cell.
    format.setCellPadding(4);
    format.setCellSpacing(0);
    QTextTable* built = mCursor.insertTable(table.rows, table.columns, format);
    for (const NotesCell& cell : table.cells) {
        QTextCursor cursor = built->cellAt(cell.row, cell.column).firstCursorPosition();
        bool first = true;
        for (const NotesBlock& block : cell.blocks)
            addBlock(cursor, first, block, content);
    }
    // A cell's format is the character format of its first block, which its
    // text set above: its background and its spans go on last, or the cell
    // is drawn in one slot with an empty one beside it.
    for (const NotesCell& cell : table.cells) {
        if (cell.background) {
            QTextTableCell target = built->cellAt(cell.row, cell.column);
            QTextTableCellFormat cellFormat = target.format().toTableCellFormat();
            cellFormat.setBackground(QColor(*cell.background));
            target.setFormat(cellFormat);
        }
        if (cell.rowSpan > 1 || cell.columnSpan > 1)
            built->mergeCells(cell.row, cell.column, cell.rowSpan, cell.columnSpan);
    }
    mCursor.movePosition(QTextCursor::End);
    mFirst = true;
}

} // namespace Vane
