/*
 * Stores the grid behind a ListBox and answers the view's role queries from it. The per-cell
 * arrays run parallel to mText and share its index; an optional one is either empty, meaning
 * nothing of that kind was set, or exactly as long as mText. Structural changes therefore have to
 * touch each array between the begin and end calls that tell the views. Rows can be added or cut
 * in place, but a new column count moves cells and needs a full relayout. The plain cell and
 * column setters emit no signal, whereas setData and setHeaderData do.
 */
#include "platform/widgets/ListBoxModel.h"

#include "platform/Conventions.h"
#include "platform/widgets/ShownText.h"

#include <algorithm>

namespace Platform {

ListBoxModel::ListBoxModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListBoxModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mRows;
}

int ListBoxModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mColumns;
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const
{
    // The accessors used below index without a check, so a stale or foreign index has to be
    // stopped here.
    if (!index.isValid() || !isCell(index.row(), index.column()))
        return {};
    const int r = index.row();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: return shortenedName(text(r, c));
    case Qt::EditRole: return text(r, c);
    // Shortening comes first, so that the markup test and the joiners it inserts apply to the text
    // actually shown.
    case Qt::ToolTipRole: return toolTipText(shortenedName(toolTip(r, c)));
    case Qt::AccessibleTextRole: {
        if (mReading)
            if (const std::optional<QString> read = mReading(r, c, role))
                return *read;
        const QString own = accessibleText(r, c);
        // Null and empty differ here: an empty but non-null accessible text counts as set and is
        // returned as it is.
        return own.isNull() ? shortenedName(text(r, c)) : own;
    }
    case Qt::AccessibleDescriptionRole:
        if (mReading)
            if (const std::optional<QString> read = mReading(r, c, role))
                return *read;
        return {};
    case Qt::CheckStateRole:
        // A check stored in a column of another type stays in the array but is not reported, so
        // the view draws no box for it.
        if (columnType(c) == ListBoxColumnType::CheckBox)
            return static_cast<int>(check(r, c));
        return {};
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = cellAlignment(r, c);
        // An alignment of zero means that the cell has none of its own, so the column's is used.
        return static_cast<int>(a ? a : columnAlignment(c));
    }
    default: return {};
    }
}

QVariant ListBoxModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const bool captionRole = role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole;
    if (orientation == Qt::Horizontal && captionRole && section >= 0
        && static_cast<std::size_t>(section) < mColumnCaptions.size()) {
        const QVariant& caption = mColumnCaptions[static_cast<std::size_t>(section)];
        // An invalid caption, whether from a gap left by resizing or stored on purpose, falls
        // through to Qt's default.
        if (caption.isValid())
            return caption;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ListBoxModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    const bool captionRole = role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole;
    if (orientation != Qt::Horizontal || !captionRole || section < 0)
        return false;
    const auto at = static_cast<std::size_t>(section);
    // Captions grow on demand and are independent of mColumns: one may be set before its column
    // exists, and setColumns leaves them alone. Setting section 3 first creates invalid captions
    // for 0 to 2.
    if (at >= mColumnCaptions.size())
        mColumnCaptions.resize(at + 1);
    mColumnCaptions[at] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool ListBoxModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !isCell(index.row(), index.column()))
        return false;
    // Both text roles write the full stored text; through setText this also drops the cell's
    // accessible text.
    if (role == Qt::EditRole || role == Qt::DisplayRole)
        setText(index.row(), index.column(), value.toString());
    else if (role == Qt::CheckStateRole)
        setCheck(index.row(), index.column(), static_cast<Qt::CheckState>(value.toInt()));
    else
        return false;
    emit dataChanged(index, index, {role});
    return true;
}

// The column type alone decides whether a cell can be edited or checked; cells of a Default column
// can only be selected.
Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !isCell(index.row(), index.column()))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (columnType(index.column())) {
    case ListBoxColumnType::TextField:
    case ListBoxColumnType::TextArea: f |= Qt::ItemIsEditable; break;
    case ListBoxColumnType::CheckBox: f |= Qt::ItemIsUserCheckable; break;
    case ListBoxColumnType::Default: break;
    }
    return f;
}

// Inserts one row of default values. The position depends on mColumns but not on mRows, so row ==
// mRows appends: with 3 columns, row 2 starts at index 6. A lazy array that is still empty stays
// so, but mText must not be skipped, since the first row is inserted while it is empty.
template <typename T> void ListBoxModel::insertSlice(std::vector<T>& v, int row, bool lazy)
{
    if (lazy && v.empty())
        return;
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at(row, 0)), static_cast<std::size_t>(mColumns), T{});
}

// Erases the mColumns cells of one row; the later rows close up, which keeps the row-major index
// valid.
template <typename T> void ListBoxModel::removeSlice(std::vector<T>& v, int row, bool lazy)
{
    if (lazy && v.empty())
        return;
    const auto first = v.begin() + static_cast<std::ptrdiff_t>(at(row, 0));
    v.erase(first, first + mColumns);
}

// Moves the cells into a new array of mRows * newColumns. Going from 2 to 3 columns, cell (1, 0)
// moves from index 2 to index 3. Added columns get default values, and cells in dropped columns
// are lost.
template <typename T> void ListBoxModel::relayout(std::vector<T>& v, int newColumns, bool lazy)
{
    if (lazy && v.empty())
        return;
    std::vector<T> next(static_cast<std::size_t>(mRows) * static_cast<std::size_t>(newColumns));
    const int keep = std::min(mColumns, newColumns);
    for (int r = 0; r < mRows; ++r)
        for (int c = 0; c < keep; ++c)
            next[static_cast<std::size_t>(r) * static_cast<std::size_t>(newColumns) + static_cast<std::size_t>(c)]
                = std::move(v[at(r, c)]);
    v = std::move(next);
}

void ListBoxModel::setColumns(int count)
{
    count = std::max(count, 0);
    // An unchanged count skips the reset, which would make attached views discard their selection
    // and current cell.
    if (count == mColumns)
        return;
    beginResetModel();
    relayout(mText, count, false);
    relayout(mCellTags, count, true);
    relayout(mToolTips, count, true);
    relayout(mAccessibleTexts, count, true);
    relayout(mToolTipReads, count, true);
    relayout(mChecks, count, true);
    relayout(mCellAlign, count, true);
    mColumnTypes.resize(static_cast<std::size_t>(count), ListBoxColumnType::Default);
    mColumnAlign.resize(static_cast<std::size_t>(count), Qt::AlignLeft);
    // This must follow the relayouts, because at() finds the old cells with the old column count.
    mColumns = count;
    endResetModel();
}

void ListBoxModel::insertRowAt(int row, const QStringList& texts)
{
    // Any row is accepted: with 4 rows, 10 appends at row 4 and -1 inserts at row 0.
    row = std::clamp(row, 0, mRows);
    beginInsertRows(QModelIndex(), row, row);
    insertSlice(mText, row, false);
    insertSlice(mCellTags, row, true);
    insertSlice(mToolTips, row, true);
    insertSlice(mAccessibleTexts, row, true);
    insertSlice(mToolTipReads, row, true);
    insertSlice(mChecks, row, true);
    insertSlice(mCellAlign, row, true);
    mRowTags.insert(mRowTags.begin() + row, QVariant());
    // Surplus texts are ignored, and columns without a text stay empty.
    for (int c = 0; c < mColumns && c < texts.size(); ++c)
        mText[at(row, c)] = texts[c];
    ++mRows;
    endInsertRows();
}

// Unlike insertRowAt, this does not clamp: the row must exist, or the erase calls run outside the
// arrays.
void ListBoxModel::removeRowAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    removeSlice(mText, row, false);
    removeSlice(mCellTags, row, true);
    removeSlice(mToolTips, row, true);
    removeSlice(mAccessibleTexts, row, true);
    removeSlice(mToolTipReads, row, true);
    removeSlice(mChecks, row, true);
    removeSlice(mCellAlign, row, true);
    mRowTags.erase(mRowTags.begin() + row);
    --mRows;
    endRemoveRows();
}

void ListBoxModel::setRows(int count)
{
    count = std::max(count, 0);
    if (count == mRows)
        return;
    beginResetModel();
    const std::size_t cells = static_cast<std::size_t>(count) * static_cast<std::size_t>(mColumns);
    // In row-major order a new row count only changes the tail, so the remaining rows keep their
    // indexes and no relayout is needed.
    mText.resize(cells);
    // An empty array must stay empty, as that marks it as unused. Shrinking to 0 rows empties the
    // optional arrays too, which returns them to that state.
    if (!mCellTags.empty())
        mCellTags.resize(cells);
    if (!mToolTips.empty())
        mToolTips.resize(cells);
    if (!mAccessibleTexts.empty())
        mAccessibleTexts.resize(cells);
    if (!mToolTipReads.empty())
        mToolTipReads.resize(cells);
    if (!mChecks.empty())
        mChecks.resize(cells, 0);
    if (!mCellAlign.empty())
        mCellAlign.resize(cells, 0);
    mRowTags.resize(static_cast<std::size_t>(count));
    mRows = count;
    endResetModel();
}

// Columns survive with their types, alignments and captions; only what belongs to rows is dropped.
void ListBoxModel::clearRows()
{
    beginResetModel();
    mText.clear();
    mCellTags.clear();
    mToolTips.clear();
    mAccessibleTexts.clear();
    mToolTipReads.clear();
    mChecks.clear();
    mCellAlign.clear();
    mRowTags.clear();
    mRows = 0;
    endResetModel();
}

QVariant ListBoxModel::cellTag(int row, int column) const
{
    return mCellTags.empty() ? QVariant() : mCellTags[at(row, column)];
}

void ListBoxModel::setCellTag(int row, int column, const QVariant& tag)
{
    if (mCellTags.empty()) {
        // Clearing a tag that was never set would otherwise allocate the whole array for nothing.
        // The other optional setters follow the same pattern.
        if (!tag.isValid())
            return;
        // mText has one element per cell, so its size is the length the parallel array must have.
        mCellTags.resize(mText.size());
    }
    mCellTags[at(row, column)] = tag;
}

QString ListBoxModel::toolTip(int row, int column) const
{
    return mToolTips.empty() ? QString() : mToolTips[at(row, column)];
}

void ListBoxModel::setToolTip(int row, int column, const QString& text)
{
    if (mToolTips.empty()) {
        if (text.isEmpty())
            return;
        mToolTips.resize(mText.size());
    }
    mToolTips[at(row, column)] = text;
    if (!mToolTipReads.empty())
        mToolTipReads[at(row, column)] = QString();
}

QString ListBoxModel::toolTipRead(int row, int column) const
{
    return mToolTipReads.empty() ? QString() : mToolTipReads[at(row, column)];
}

void ListBoxModel::setToolTipRead(int row, int column, const QString& text)
{
    if (mToolTipReads.empty()) {
        // The test is for null, not empty: an empty read form is a value of its own and has to be
        // stored.
        if (text.isNull())
            return;
        mToolTipReads.resize(mText.size());
    }
    mToolTipReads[at(row, column)] = text;
}

void ListBoxModel::setText(int row, int column, const QString& text)
{
    const std::size_t cell = at(row, column);
    mText[cell] = text;
    if (!mAccessibleTexts.empty())
        mAccessibleTexts[cell] = QString();
}

QString ListBoxModel::accessibleText(int row, int column) const
{
    return mAccessibleTexts.empty() ? QString() : mAccessibleTexts[at(row, column)];
}

void ListBoxModel::setAccessibleText(int row, int column, const QString& text)
{
    if (mAccessibleTexts.empty()) {
        if (text.isNull())
            return;
        mAccessibleTexts.resize(mText.size());
    }
    mAccessibleTexts[at(row, column)] = text;
}

Qt::CheckState ListBoxModel::check(int row, int column) const
{
    return mChecks.empty() ? Qt::Unchecked : static_cast<Qt::CheckState>(mChecks[at(row, column)]);
}

void ListBoxModel::setCheck(int row, int column, Qt::CheckState state)
{
    if (mChecks.empty()) {
        if (state == Qt::Unchecked)
            return;
        // Zero is Qt::Unchecked, so the untouched cells read the same as before the array existed.
        mChecks.resize(mText.size(), 0);
    }
    mChecks[at(row, column)] = static_cast<std::int8_t>(state);
}

Qt::Alignment ListBoxModel::cellAlignment(int row, int column) const
{
    return mCellAlign.empty() ? Qt::Alignment() : Qt::Alignment(mCellAlign[at(row, column)]);
}

void ListBoxModel::setCellAlignment(int row, int column, Qt::Alignment alignment)
{
    if (mCellAlign.empty()) {
        if (!alignment)
            return;
        mCellAlign.resize(mText.size(), 0);
    }
    // Qt's alignment flags fit in 16 bits, which keeps the array small.
    mCellAlign[at(row, column)] = static_cast<std::uint16_t>(alignment.toInt());
}

// The column must be below mColumns; neither this nor setColumnAlignment checks it or grows its
// vector.
void ListBoxModel::setColumnType(int column, ListBoxColumnType type)
{
    mColumnTypes[static_cast<std::size_t>(column)] = type;
}

void ListBoxModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    mColumnAlign[static_cast<std::size_t>(column)] = alignment;
}

} // namespace Platform
