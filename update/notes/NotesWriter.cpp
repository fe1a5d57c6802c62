#include "update/notes/NotesWriter.h"

#include "update/notes/HtmlText.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace Vane {

namespace {

const QChar kLineBreak(0x2028);

// A character of the page as the viewer may take it, or a null character for
// one that is left out: controls, and the characters the viewer's document
// keeps for its own structure (block and line separators, the frame marks
// among the noncharacters, the mark of an embedded object).
QChar admitted(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return QChar();
    if (u == 0x2028 || u == 0x2029)
        return QChar(u' ');
    if (u == 0xFFFC)
        return QChar(0xFFFD);
    if ((u >= 0xFDD0 && u <= 0xFDEF) || u == 0xFFFE || u == 0xFFFF)
        return QChar();
    return c;
}

// The page's own window is "_self", "_parent" and "_top" (the notes have no
// frames) and no target at all; any other name opens a window of its own.
bool asksForNewWindow(const QString& target)
{
    const QString t = target.trimmed();
    return !t.isEmpty() && t.compare(QLatin1String("_self"), Qt::CaseInsensitive) != 0
        && t.compare(QLatin1String("_parent"), Qt::CaseInsensitive) != 0
        && t.compare(QLatin1String("_top"), Qt::CaseInsensitive) != 0;
}

void appendTo(NotesBlock& block, QStringView text, const NotesFormat& format)
{
    if (block.spans.empty() || !(block.spans.back().format == format))
        block.spans.push_back(NotesSpan{block.text.size(), format});
    block.text += text;
    block.spans.back().end = block.text.size();
}

struct Fitted {
    bool cut = false;
    bool visible = false;
};

using Scripts = std::bitset<QChar::ScriptCount>;

// `raw` as it is shown, into `shown`: character by character (grapheme
// clusters, each in the format it starts with), at most kMaxMarks marks and
// kMaxCharacterUnits units on one, no more characters and line breaks than
// are left, and no character of a script past the kMaxScripts that `scripts`
// may hold. Nothing is put between them: a copy holds the page's own.
Fitted fit(const NotesBlock& raw, NotesBlock& shown, qsizetype& charactersLeft, int& blocksLeft, Scripts& scripts)
{
    Fitted result;
    const QString& t = raw.text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, t);
    std::size_t span = 0;
    QString cluster;
    qsizetype pos = 0;
    while (pos < t.size()) {
        qsizetype next = graphemes.toNextBoundary();
        if (next <= pos)
            next = t.size();
        while (raw.spans[span].end <= pos)
            ++span;
        cluster.clear();
        int marks = 0;
        bool visible = false;
        Scripts clusterScripts;
        for (qsizetype i = pos; i < next;) {
            const qsizetype at = i;
            char32_t code = t.at(i).unicode();
            if (t.at(i).isHighSurrogate() && i + 1 < next && t.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(t.at(i), t.at(i + 1));
                ++i;
            }
            ++i;
            if (at > pos && QChar::isMark(code) && ++marks > NotesLimits::kMaxMarks)
                continue;
            if (cluster.size() + (i - at) > NotesLimits::kMaxCharacterUnits)
                break;
            cluster += QStringView(t).mid(at, i - at);
            visible = visible || (!QChar::isSpace(code) && QChar::category(code) != QChar::Other_Format);
            if (NotesLimits::IsOfOwnScript(code))
                clusterScripts.set(QChar::script(code));
        }
        const int lines = cluster.size() == 1 && cluster.at(0) == kLineBreak ? 1 : 0;
        const Scripts scriptsWith = scripts | clusterScripts;
        const bool tooManyScripts = static_cast<int>(scriptsWith.count()) > NotesLimits::kMaxScripts;
        if (cluster.size() > charactersLeft || lines > blocksLeft || tooManyScripts) {
            result.cut = true;
            break;
        }
        charactersLeft -= cluster.size();
        blocksLeft -= lines;
        scripts = scriptsWith;
        const NotesFormat& format = raw.spans[span].format;
        appendTo(shown, cluster, format);
        result.visible = result.visible || visible;
        pos = next;
    }
    return result;
}

} // namespace

void NotesWriter::append(QChar c, const NotesFormat& format, const Place& place)
{
    ensureBlock(place);
    appendTo(*mBlock, QStringView(&c, 1), plain() ? NotesFormat() : format);
}

void NotesWriter::ensureBlock(const Place& place)
{
    if (mBlock)
        return;
    NotesBlock block;
    if (!plain()) {
        using Kind = NotesBlock::Kind;
        block.kind = mPendingItem >= 0 ? Kind::ListItem
            : place.heading > 0       ? Kind::Heading
            : place.preformatted      ? Kind::Preformatted
                                      : Kind::Paragraph;
        block.heading = place.heading;
        block.list = mPendingItem;
        block.indent = place.lists;
        block.quote = place.quote;
        block.alignment = place.alignment;
    }
    mPendingItem = -1;
    mBlockStart = false;
    mBlock = std::move(block);
}

void NotesWriter::text(QStringView s, const Place& place)
{
    if (isCut())
        return;
    const auto put = [&](QChar c) {
        if (mPendingSpace) {
            mPendingSpace = false;
            append(QChar(u' '), mSpaceFormat, place);
        }
        append(c, place.format, place);
    };
    for (qsizetype i = 0; i < s.size() && !paragraphFull(); ++i) {
        QChar c = s.at(i);
        if (place.preformatted) {
            if (c == u'\r')
                continue;
            if (c == u'\n') {
                // The line break right after <pre> is no line of the text.
                if (!mBlock && mBlockStart)
                    mBlockStart = false;
                else
                    lineBreak(place);
                continue;
            }
            if (c == u'\t') {
                put(c);
                continue;
            }
            if (isHtmlSpace(c))
                c = QChar(u' ');
        } else if (isHtmlSpace(c)) {
            if (mBlock && !mBlock->text.isEmpty() && mBlock->text.back() != kLineBreak && !mPendingSpace) {
                mPendingSpace = true;
                mSpaceFormat = place.format;
            }
            continue;
        }
        if (c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
                put(c);
                put(s.at(++i));
                continue;
            }
            c = QChar(0xFFFD);
        } else {
            c = admitted(c);
            if (c.isNull())
                continue;
        }
        put(c);
    }
    endFullParagraph();
}

bool NotesWriter::paragraphFull() const
{
    return mBlock && mBlock->text.size() >= NotesLimits::kMaxParagraphUnits;
}

void NotesWriter::endFullParagraph()
{
    // What is kept of a paragraph that long is all of it that is shown.
    if (paragraphFull()) {
        endBlock();
        cut();
    }
}

void NotesWriter::lineBreak(const Place& place)
{
    if (isCut())
        return;
    mPendingSpace = false;
    append(kLineBreak, place.format, place);
    endFullParagraph();
}

void NotesWriter::rule(const Place& place)
{
    endBlock();
    if (isCut() || plain())
        return;
    NotesBlock rule;
    rule.kind = NotesBlock::Kind::Rule;
    rule.indent = place.lists;
    rule.quote = place.quote;
    store(std::move(rule));
}

void NotesWriter::endBlock()
{
    if (mBlock) {
        NotesBlock block = std::move(*mBlock);
        mBlock.reset();
        if (!isCut())
            store(std::move(block));
    }
    mPendingSpace = false;
    mBlockStart = true;
}

void NotesWriter::store(NotesBlock&& block)
{
    if (mBlocksLeft <= 0) {
        cut();
        return;
    }
    --mBlocksLeft;
    NotesBlock shown;
    shown.kind = block.kind;
    shown.heading = block.heading;
    shown.list = block.list;
    shown.indent = block.indent;
    shown.quote = block.quote;
    shown.alignment = block.alignment;
    Fitted fitted;
    if (block.kind != NotesBlock::Kind::Rule) {
        fitted = fit(block, shown, mCharactersLeft, mBlocksLeft, mScripts);
        if (shown.text.isEmpty()) {
            ++mBlocksLeft;
            if (fitted.cut)
                cut();
            return;
        }
    }
    mContent.hasText = mContent.hasText || fitted.visible;
    if (mTable && mInCell)
        mTable->cells.back().blocks.push_back(std::move(shown));
    else
        mContent.items.emplace_back(std::move(shown));
    if (fitted.cut)
        cut();
}

void NotesWriter::cut()
{
    mContent.cut = true;
    mBlock.reset();
}

int NotesWriter::addList(bool ordered, int depth)
{
    if (plain())
        return -1;
    mContent.lists.push_back(NotesList{ordered, depth});
    return static_cast<int>(mContent.lists.size()) - 1;
}

void NotesWriter::startItem(int list)
{
    endBlock();
    if (!plain())
        mPendingItem = list;
}

int NotesWriter::addLink(const QString& address, const std::optional<QString>& target)
{
    if (plain() || address.size() > NotesLimits::kMaxAddress)
        return -1;
    mContent.links.push_back(NotesLink{address.trimmed(), false});
    mTargets.push_back(target);
    return static_cast<int>(mContent.links.size()) - 1;
}

void NotesWriter::openTable(bool border)
{
    endBlock();
    if (isCut() || plain())
        return;
    mTable = NotesTable{};
    mTable->border = border;
    mOccupiedUntil.assign(NotesLimits::kMaxColumns, 0);
    mGroupCells = 0;
    mRow = -1;
    mColumn = 0;
    mInCell = false;
}

void NotesWriter::openRow()
{
    endBlock();
    if (isCut() || plain() || !mTable)
        return;
    mInCell = false;
    const int rows = mRow + 2;
    if (rows * std::max(mTable->columns, 1) > mCellsLeft) {
        cut();
        return;
    }
    mRow = rows - 1;
    mTable->rows = rows;
    mColumn = 0;
}

bool NotesWriter::openCell(int rowSpan, int columnSpan, bool header, std::optional<QRgb> background)
{
    if (plain()) {
        // A row's cells share its line.
        if (mBlock && !mBlock->text.isEmpty() && !mPendingSpace) {
            mPendingSpace = true;
            mSpaceFormat = NotesFormat();
        }
        return true;
    }
    endBlock();
    if (isCut())
        return true;
    if (!mTable)
        openTable(false);
    if (mRow < 0) {
        openRow();
        if (isCut())
            return true;
    }
    // The cell takes the first slot of its row that no row span from above
    // has taken, as the HTML table model places it.
    const auto taken = [&](int c) { return mOccupiedUntil[static_cast<std::size_t>(c)] > mRow; };
    int column = mColumn;
    while (column < NotesLimits::kMaxColumns && taken(column))
        ++column;
    if (column + columnSpan > NotesLimits::kMaxColumns)
        return false;
    const int columns = std::max(mTable->columns, column + columnSpan);
    if (mTable->rows * columns > mCellsLeft) {
        cut();
        return true;
    }
    mTable->columns = columns;
    // Where its columns run into a row span from above, a browser draws the
    // two over each other; here the cell stops short of the other one.
    int covered = 1;
    while (covered < columnSpan && !taken(column + covered))
        ++covered;
    const int until = rowSpan == 0 ? std::numeric_limits<int>::max() : mRow + rowSpan;
    for (int c = column; c < column + covered; ++c)
        mOccupiedUntil[static_cast<std::size_t>(c)] = until;
    NotesCell cell;
    cell.row = mRow;
    cell.column = column;
    cell.rowSpan = rowSpan;
    cell.columnSpan = covered;
    cell.header = header;
    cell.background = background;
    mTable->cells.push_back(std::move(cell));
    mColumn = column + columnSpan;
    mInCell = true;
    return true;
}

void NotesWriter::closeCell()
{
    if (plain())
        return;
    endBlock();
    mInCell = false;
}

void NotesWriter::endRowGroup()
{
    if (plain() || !mTable)
        return;
    // A row span reaches no further than its row group, and 0 reaches to its end.
    for (auto cell = mTable->cells.begin() + static_cast<std::ptrdiff_t>(mGroupCells); cell != mTable->cells.end(); ++cell) {
        const int left = mTable->rows - cell->row;
        cell->rowSpan = cell->rowSpan == 0 ? left : std::min(cell->rowSpan, left);
    }
    mGroupCells = mTable->cells.size();
    std::fill(mOccupiedUntil.begin(), mOccupiedUntil.end(), 0);
}

void NotesWriter::closeTable()
{
    endBlock();
    if (plain() || !mTable)
        return;
    endRowGroup();
    NotesTable table = std::move(*mTable);
    mTable.reset();
    mInCell = false;
    if (table.rows == 0 || table.columns == 0)
        return;
    mCellsLeft -= table.rows * table.columns;
    mContent.items.emplace_back(std::move(table));
}

NotesContent NotesWriter::finish(const std::optional<QString>& baseTarget)
{
    endBlock();
    closeTable();
    for (std::size_t i = 0; i < mContent.links.size(); ++i)
        mContent.links[i].newWindow = asksForNewWindow(mTargets[i] ? *mTargets[i] : baseTarget.value_or(QString()));
    return std::move(mContent);
}

} // namespace Vane
