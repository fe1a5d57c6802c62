/*
 * A table view that paints its own cells and keeps one selected row of its own in place of Qt's
 * selection. Cell contents live in ListBoxModel; the setters here check the indexes, write to the
 * model and repaint where the look changes. Input handlers run inside guard and offer presses,
 * wheel turns and keys to an Event_ hook first; the built-in behaviour follows when the hook
 * returns false. All rows share the height mRowHeight, so painting and hit testing turn pixels
 * into rows by plain division. A new selection goes through changeSelectedRow, which reports it,
 * while inserting or removing rows above it just shifts the number.
 */
#include "platform/widgets/ListBox.h"

#include "platform/Conventions.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ListBoxColumnWidths.h"
#include "platform/widgets/ListBoxDelegate.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

namespace Platform {

namespace {
// Pixels kept free between a cell's edge and its check box or text, and between the box and the
// text after it.
constexpr int kTextMargin = 4;
}

ListBox::ListBox(QWidget* parent)
    : QTableView(parent), mModel(new ListBoxModel(this)), mDelegate(new ListBoxDelegate(this))
{
    // Hidden before the model arrives: a shown header measures every
    // section's text for its size hint, which a hidden one never needs.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    installAccessibleInterfaces();
    setModel(mModel);
    setItemDelegate(mDelegate);
    // The function captures this list, which is why the destructor takes it away again.
    mModel->setReading([this](int row, int column, int role) { return Event_CellAccessibleText(row, column, role); });
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lets a column shrink to nothing; paintEvent skips columns without width.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The same floor as in setDefaultRowHeight. A larger minimum would make the header's rows
    // taller than mRowHeight, and the geometry computed here would no longer match Qt's scrolling.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(mRowHeight);
    setShowGrid(false);
    setWordWrap(false);
    // The list keeps its own one selected row; Qt's selection would fight it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(false);
    // Makes the vertical bar count rows, so scrollPosition() is a row number, while the horizontal
    // one counts pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, moves with no button held would not arrive and Event_MouseMove would stay
    // silent.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Either bar reports both positions, so a listener needs no second question.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { emit scrollPositionChanged(scrollPosition(), scrollPositionX()); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { emit scrollPositionChanged(scrollPosition(), scrollPositionX()); });
    applyColumnWidths();
}

ListBox::~ListBox()
{
    // The model outlives the list by a moment: it must not call back into it.
    mModel->setReading(nullptr);
}

void ListBox::Open()
{
    if (mOpened)
        return;
    // Set before the hook runs, so a hook that leads back here, by showing the list for instance,
    // does not open it twice.
    mOpened = true;
    Event_Open();
}

// ---------------------------------------------------------------- rows, columns

void ListBox::checkCell(int row, int column) const
{
    if (!mModel->isCell(row, column))
        throw OutOfBoundsException(QStringLiteral("Cell (%1, %2) is outside the list of %3 rows and %4 columns")
                                       .arg(row)
                                       .arg(column)
                                       .arg(rowCount())
                                       .arg(columnCount()));
}

void ListBox::checkColumn(int column) const
{
    if (column < 0 || column >= columnCount())
        throw OutOfBoundsException(
            QStringLiteral("Column %1 is outside the list of %2 columns").arg(column).arg(columnCount()));
}

void ListBox::setColumnCount(int count)
{
    // Done while the old columns still exist, so the typed text can go to the cell it was typed
    // in.
    finishEditing();
    mModel->setColumns(count);
    applyColumnWidths();
    viewport()->update();
}

int ListBox::addRow(const QStringList& texts)
{
    // A row added at the end moves no other row, so the selection needs no adjusting.
    mModel->insertRowAt(rowCount(), texts);
    return lastRowIndex();
}

int ListBox::addShownRow(const QList<ShownText>& texts)
{
    QStringList drawn;
    drawn.reserve(texts.size());
    for (const ShownText& t : texts)
        drawn << t.drawn();
    const int row = addRow(drawn);
    // Texts beyond the last column are passed over, and a read form is stored just where it
    // differs from the drawn one.
    for (int c = 0; c < texts.size() && c < columnCount(); ++c)
        if (texts[c].readsDifferently())
            mModel->setAccessibleText(row, c, texts[c].read());
    return row;
}

void ListBox::insertRow(int row, const QStringList& texts)
{
    // The row count itself is allowed and means the end of the list.
    if (row < 0 || row > rowCount())
        throw OutOfBoundsException(QStringLiteral("Row %1 is outside the list of %2 rows").arg(row).arg(rowCount()));
    mModel->insertRowAt(row, texts);
    // The selection stays with its record: with row 2 selected, a row inserted at 2 or above makes
    // it row 3. Nothing is reported, as the same record is still selected. No selection, -1, is
    // below each valid row and stays.
    if (mSelectedRow >= row)
        ++mSelectedRow;
}

void ListBox::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        throw OutOfBoundsException(QStringLiteral("Row %1 is outside the list of %2 rows").arg(row).arg(rowCount()));
    if (row == mEditRow)
        finishEditing();
    // The model loses the row before the selection is settled, so a handler of the change already
    // sees the shorter list.
    mModel->removeRowAt(row);
    // A row above the selected one moves the selection with its record, which
    // is no change of selection; only losing the selected row is.
    if (row < mSelectedRow)
        --mSelectedRow;
    else if (row == mSelectedRow)
        changeSelectedRow(-1);
}

void ListBox::removeAllRows()
{
    finishEditing();
    mModel->clearRows();
    // Reported only when a row was selected; clearing a list without a selection is silent.
    if (mSelectedRow != -1)
        changeSelectedRow(-1);
}

void ListBox::setRowCount(int count)
{
    finishEditing();
    mModel->setRows(count);
    // Shrinking from ten rows to five drops a selection at row 7 and keeps one at row 4. Without a
    // selection the -1 is below each count, so nothing is reported.
    if (mSelectedRow >= rowCount())
        changeSelectedRow(-1);
}

// ---------------------------------------------------------------- cells

QString ListBox::cellText(int row, int column) const
{
    checkCell(row, column);
    return mModel->text(row, column);
}

void ListBox::setCellText(int row, int column, const QString& text)
{
    checkCell(row, column);
    mModel->setText(row, column, text);
    invalidateCell(row, column);
}

void ListBox::setCellText(int row, int column, const ShownText& text)
{
    // The drawn text goes in first, with its bounds check and repaint; the read form is added when
    // it differs.
    setCellText(row, column, text.drawn());
    if (text.readsDifferently())
        mModel->setAccessibleText(row, column, text.read());
}

QString ListBox::cellAccessibleText(int row, int column) const
{
    checkCell(row, column);
    // Asked by role, the way Qt's accessible interfaces ask the model, so the answer is what a
    // screen reader gets.
    return mModel->data(mModel->index(row, column), Qt::AccessibleTextRole).toString();
}

void ListBox::setCellAccessibleText(int row, int column, const QString& text)
{
    checkCell(row, column);
    // No repaint: what is read out is not drawn.
    mModel->setAccessibleText(row, column, text);
}

QVariant ListBox::cellTag(int row, int column) const
{
    checkCell(row, column);
    return mModel->cellTag(row, column);
}

void ListBox::setCellTag(int row, int column, const QVariant& tag)
{
    checkCell(row, column);
    mModel->setCellTag(row, column, tag);
}

QVariant ListBox::rowTag(int row) const
{
    // Checked as the cell in column 0, so the exception for a bad row names that cell.
    checkCell(row, 0);
    return mModel->rowTag(row);
}

void ListBox::setRowTag(int row, const QVariant& tag)
{
    checkCell(row, 0);
    mModel->setRowTag(row, tag);
}

QString ListBox::cellToolTip(int row, int column) const
{
    checkCell(row, column);
    return mModel->toolTip(row, column);
}

void ListBox::setCellToolTip(int row, int column, const QString& text)
{
    checkCell(row, column);
    mModel->setToolTip(row, column, text);
}

void ListBox::setCellToolTip(int row, int column, const ShownText& text)
{
    setCellToolTip(row, column, text.drawn());
    if (text.readsDifferently())
        mModel->setToolTipRead(row, column, text.read());
}

bool ListBox::cellCheck(int row, int column) const
{
    checkCell(row, column);
    // A partly checked value counts as not checked.
    return mModel->check(row, column) == Qt::Checked;
}

void ListBox::setCellCheck(int row, int column, bool checked)
{
    checkCell(row, column);
    mModel->setCheck(row, column, checked ? Qt::Checked : Qt::Unchecked);
    invalidateCell(row, column);
}

Qt::Alignment ListBox::cellAlignment(int row, int column) const
{
    checkCell(row, column);
    // An empty alignment means that the cell has none of its own and follows its column.
    const Qt::Alignment own = mModel->cellAlignment(row, column);
    return own ? own : mModel->columnAlignment(column);
}

void ListBox::setCellAlignment(int row, int column, Qt::Alignment alignment)
{
    checkCell(row, column);
    mModel->setCellAlignment(row, column, alignment);
    invalidateCell(row, column);
}

Qt::Alignment ListBox::columnAlignment(int column) const
{
    checkColumn(column);
    return mModel->columnAlignment(column);
}

void ListBox::setColumnAlignment(int column, Qt::Alignment alignment)
{
    checkColumn(column);
    mModel->setColumnAlignment(column, alignment);
    viewport()->update();
}

ListBoxColumnType ListBox::columnType(int column) const
{
    checkColumn(column);
    return mModel->columnType(column);
}

void ListBox::setColumnType(int column, ListBoxColumnType type)
{
    checkColumn(column);
    mModel->setColumnType(column, type);
    viewport()->update();
}

bool ListBox::isEditableColumn(int column) const
{
    // Unlike columnType, a column outside the list gives a plain no instead of an exception.
    if (column < 0 || column >= columnCount())
        return false;
    const ListBoxColumnType t = mModel->columnType(column);
    return t == ListBoxColumnType::TextField || t == ListBoxColumnType::TextArea;
}

// ---------------------------------------------------------------- geometry

void ListBox::setColumnWidths(const QString& text)
{
    // Kept as text, because the widths are worked out again whenever the number of columns or the
    // width of the list changes.
    mColumnWidths = text;
    applyColumnWidths();
}

void ListBox::applyColumnWidths()
{
    // Widths depend on the viewport's width, not the widget's, so that frame and scroll bar are
    // left out.
    const std::vector<int> widths = columnWidthsFromText(mColumnWidths, columnCount(), viewport()->width());
    QHeaderView* h = horizontalHeader();
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        if (h->sectionSize(c) != widths[static_cast<std::size_t>(c)])
            h->resizeSection(c, widths[static_cast<std::size_t>(c)]);
    viewport()->update();
}

int ListBox::columnWidthAt(int column) const
{
    checkColumn(column);
    return horizontalHeader()->sectionSize(column);
}

void ListBox::setDefaultRowHeight(int height)
{
    // rowFromY, clampedPointAt and paintEvent divide by the row height, so it must not become
    // zero.
    mRowHeight = std::max(height, 1);
    verticalHeader()->setDefaultSectionSize(mRowHeight);
    viewport()->update();
}

int ListBox::rowTop(int row) const
{
    // In viewport coordinates: with rows 20 high and the list scrolled by 60 pixels, row 5 starts
    // at 40. The row is not checked, since painting also needs the places of rows below the last
    // one.
    return row * mRowHeight - verticalOffset();
}

QRect ListBox::cellRect(int row, int column) const
{
    // A row past the end still has a rectangle, for painting the empty space. A bad column or a
    // negative row gives a null one, which invalidateCell tests for.
    if (column < 0 || column >= columnCount() || row < 0)
        return {};
    const QHeaderView* h = horizontalHeader();
    return {h->sectionViewportPosition(column), rowTop(row), h->sectionSize(column), mRowHeight};
}

int ListBox::rowFromY(int y) const
{
    const int pos = y + verticalOffset();
    // Tested before dividing: integer division rounds towards zero, so -5 / 20 would pass for row
    // 0.
    if (pos < 0)
        return -1;
    // With rows 20 high and an offset of 60, y = 45 is pixel 105 and so row 5.
    const int row = pos / mRowHeight;
    return row < rowCount() ? row : -1;
}

int ListBox::columnFromX(int x) const
{
    const int c = horizontalHeader()->logicalIndexAt(x);
    return c >= 0 && c < columnCount() ? c : -1;
}

ListBoxPoint ListBox::pointAt(const QPoint& pos) const
{
    return {pos.x(), pos.y(), rowFromY(pos.y()), columnFromX(pos.x())};
}

ListBoxPoint ListBox::clampedPointAt(const QPoint& pos) const
{
    // The coordinates stay as they came, even outside the viewport; row and column alone are
    // pulled to the nearest cell. In an empty list they stay -1.
    ListBoxPoint p{pos.x(), pos.y(), -1, -1};
    if (rowCount() > 0) {
        const int pixel = pos.y() + verticalOffset();
        // In ten rows of 20 pixels, unscrolled, y = 500 would be row 25 and becomes row 9; y = -5
        // becomes row 0.
        p.row = pixel < 0 ? 0 : std::min(pixel / mRowHeight, lastRowIndex());
    }
    if (columnCount() > 0) {
        p.column = columnFromX(pos.x());
        if (p.column < 0) {
            const QHeaderView* h = horizontalHeader();
            // No column was hit: left of the first one counts as the first, and otherwise the
            // point is to the right of the last.
            p.column = pos.x() < h->sectionViewportPosition(0) ? 0 : lastColumnIndex();
        }
    }
    return p;
}

QRect ListBox::checkBoxRect(const QRect& cell) const
{
    // Relative to the cell, not the viewport. A cell 20 high gets a box of 14 starting at 3; in a
    // cell lower than 4 the side would be negative, so the size is held at 0.
    const int side = std::min(cell.height() - 4, 14);
    return {kTextMargin, (cell.height() - side) / 2, std::max(side, 0), std::max(side, 0)};
}

QPoint ListBox::textPosition(int row, int column, const QRect& cell) const
{
    const QFontMetrics fm = fontMetrics();
    // Painting asks about rows past the end as well, for which cellAlignment would throw.
    const Qt::Alignment a = mModel->isCell(row, column) ? cellAlignment(row, column) : Qt::AlignLeft;
    int left = kTextMargin;
    // right() is the last pixel inside the box, hence the 1: a box of 14 at 4 ends at 17, and the
    // text starts at 22.
    if (mModel->isCell(row, column) && mModel->columnType(column) == ListBoxColumnType::CheckBox)
        left = checkBoxRect(cell).right() + 1 + kTextMargin;
    int x = left;
    if (a & (Qt::AlignHCenter | Qt::AlignRight)) {
        const int w = fm.horizontalAdvance(mModel->isCell(row, column) ? mModel->text(row, column) : QString());
        // In a cell 100 wide a text of 40 starts at 30 when centred and at 56 when right-aligned.
        x = (a & Qt::AlignHCenter) ? (cell.width() - w) / 2 : cell.width() - w - kTextMargin;
    }
    // This is the baseline that drawText expects, not the top of the text: height 20, ascent 12
    // and descent 3 give 14, which centres the line.
    const int y = (cell.height() + fm.ascent() - fm.descent()) / 2;
    return {x, y};
}

// ---------------------------------------------------------------- scrolling

int ListBox::scrollPosition() const
{
    return verticalScrollBar()->value();
}

void ListBox::setScrollPosition(int row)
{
    // Rows added since the last event-loop turn are not in the scroll range yet.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(row);
}

int ListBox::scrollPositionX() const
{
    return horizontalScrollBar()->value();
}

void ListBox::setScrollPositionX(int pixels)
{
    // As in setScrollPosition, a pending layout is done first, or the bar would cut the value to
    // its old range.
    executeDelayedItemsLayout();
    horizontalScrollBar()->setValue(pixels);
}

// ---------------------------------------------------------------- selection

void ListBox::setSelectedRow(int row)
{
    // -1 is accepted and clears the selection.
    if (row < -1 || row >= rowCount())
        throw OutOfBoundsException(
            QStringLiteral("Row %1 cannot be selected in a list of %2 rows").arg(row).arg(rowCount()));
    if (row != mSelectedRow)
        changeSelectedRow(row);
}

void ListBox::changeSelectedRow(int row)
{
    const int old = mSelectedRow;
    // Set before repainting and reporting, so that handlers asking for the selected row get the
    // new one.
    mSelectedRow = row;
    if (old >= 0)
        invalidateRow(old);
    if (row >= 0) {
        invalidateRow(row);
        // Qt's current index follows the row, in the column it was in or the first, so that Qt's
        // editing keys act on the selected row. NoUpdate keeps Qt's own selection out of it.
        selectionModel()->setCurrentIndex(mModel->index(row, std::max(currentIndex().column(), 0)),
                                          QItemSelectionModel::NoUpdate);
    }
    Event_Change();
}

void ListBox::Event_Change()
{
    // The signal is sent from the hook's base version, so an override that does not call it also
    // silences selectedRowChanged.
    emit selectedRowChanged(mSelectedRow);
}

// ---------------------------------------------------------------- repainting

void ListBox::invalidateCell(int row, int column)
{
    const QRect r = cellRect(row, column);
    if (!r.isNull())
        viewport()->update(r);
}

void ListBox::invalidateRow(int row)
{
    if (row >= 0)
        viewport()->update(QRect(0, rowTop(row), viewport()->width(), mRowHeight));
}

void ListBox::invalidateAll()
{
    viewport()->update();
}

void ListBox::reportPaintFailure(const RuntimeException& e)
{
    // A fault in a paint hook would repeat on every paint: report it once.
    if (mPaintFailureReported) {
        qCDebug(lcControls) << "paint failed again:" << e.Message();
        return;
    }
    mPaintFailureReported = true;
    reportUnhandled(e);
}

void ListBox::paintCell(QPainter& painter, int row, int column, const QRect& rect)
{
    try {
        painter.save();
        // From here on the cell's corner is (0, 0): the hooks, checkBoxRect and textPosition all
        // work in these coordinates.
        painter.translate(rect.topLeft());
        const QRect cell(0, 0, rect.width(), rect.height());
        // Intersecting keeps the clip that Qt set for this paint and adds the cell's bounds, so
        // long text cannot run into the neighbour.
        painter.setClipRect(cell, Qt::IntersectClip);
        const bool exists = mModel->isCell(row, column);
        // The hook comes first in the condition because it must run for places without a cell too,
        // such as the space below the last row. When it returns true the background is its own,
        // and the selection colour is left out.
        if (!Event_CellBackgroundPaint(painter, row, column, cell) && exists && isRowSelected(row))
            painter.fillRect(cell, palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive,
                                                   QPalette::Highlight));
        if (exists) {
            // Drawn before the text hook is asked, so a hook that draws the text itself still gets
            // the check box.
            if (mModel->columnType(column) == ListBoxColumnType::CheckBox) {
                QStyleOptionButton opt;
                opt.initFrom(this);
                opt.rect = checkBoxRect(cell);
                opt.state |= mModel->check(row, column) == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
                style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &painter, this);
            }
            const QPoint at = textPosition(row, column, cell);
            painter.setFont(font());
            if (!Event_CellTextPaint(painter, row, column, cell, at.x(), at.y())) {
                const bool highlighted = isRowSelected(row);
                painter.setPen(palette().color(highlighted ? QPalette::HighlightedText : QPalette::Text));
                painter.drawText(at, shortenedName(mModel->text(row, column)));
            }
        }
        painter.restore();
    } catch (const RuntimeException& e) {
        // The exception jumped over the restore() above; without this one the shift and clip would
        // carry over to the next cell. It ends here because Qt does not support exceptions passing
        // through its event handling, and the other cells are still painted.
        painter.restore();
        reportPaintFailure(e);
    } catch (const std::exception& e) {
        painter.restore();
        reportPaintFailure(fromStdException(e));
    } catch (...) {
        painter.restore();
        reportPaintFailure(RuntimeException(QStringLiteral("Unknown exception while painting a cell")));
    }
}

bool ListBox::Event_CellBackgroundPaint(QPainter&, int, int, const QRect&)
{
    // False asks for the standard look; an override returns true when it has painted the part
    // itself.
    return false;
}

bool ListBox::Event_CellTextPaint(QPainter&, int, int, const QRect&, int, int)
{
    return false;
}

void ListBox::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    const QRect area = e->rect();
    if (columnCount() == 0)
        return;
    // An update area from 30 to 69, with an offset of 60 and rows 20 high, covers pixels 90 to 129
    // and so rows 4 to 6.
    const int firstPixel = std::max(area.top() + verticalOffset(), 0);
    const int firstRow = firstPixel / mRowHeight;
    // Not limited to the last row, so that Event_CellBackgroundPaint can also fill the empty space
    // below.
    const int lastRow = (area.bottom() + verticalOffset()) / mRowHeight;
    const QHeaderView* h = horizontalHeader();
    int firstColumn = h->logicalIndexAt(area.left());
    if (firstColumn < 0)
        firstColumn = 0;
    int lastColumn = h->logicalIndexAt(area.right());
    // The area reaches past the last column.
    if (lastColumn < 0)
        lastColumn = lastColumnIndex();
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const QRect rect = cellRect(r, c);
            if (rect.width() > 0 && rect.intersects(area))
                paintCell(painter, r, c, rect);
        }
}

// ---------------------------------------------------------------- editing

void ListBox::editCell(int row, int column)
{
    checkCell(row, column);
    // Comes after the check, so a bad index leaves an open editor as it is, and before the new
    // editor, as one cell is edited at a time.
    finishEditing();
    const QModelIndex index = mModel->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // AllEditTriggers makes Qt open the editor whatever the list's own triggers are, provided the
    // model lets the cell be edited.
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void ListBox::finishEditing()
{
    if (QWidget* editor = mEditor.data()) {
        // Committing comes first, because closing with NoHint saves nothing by itself.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ListBox::editorOpened(QWidget* editor, int row, int column)
{
    mEditor = editor;
    mEditRow = row;
    mEditColumn = column;
}

void ListBox::editorCommitted(int row, int column, const QString& text)
{
    // A cell that has gone meanwhile is ignored, and an unchanged text is no action, so cellAction
    // is not sent for it.
    if (!mModel->isCell(row, column) || mModel->text(row, column) == text)
        return;
    mModel->setText(row, column, text);
    invalidateCell(row, column);
    emit cellAction(row, column);
}

bool ListBox::editorKeyDown(const QKeyEvent& key)
{
    // With no editor open both numbers are -1, which is no cell, and the hook is not asked.
    if (!mModel->isCell(mEditRow, mEditColumn))
        return false;
    return Event_CellKeyDown(mEditRow, mEditColumn, key);
}

void ListBox::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Qt closes editors by itself too, on Escape for example, so the bookkeeping is cleared here
    // and not in finishEditing. It is cleared before the base call, so that code run while closing
    // finds no editor left to finish.
    if (editor == mEditor.data()) {
        mEditor.clear();
        mEditRow = -1;
        mEditColumn = -1;
    }
    QTableView::closeEditor(editor, hint);
}

bool ListBox::Event_CellKeyDown(int, int, const QKeyEvent&)
{
    return false;
}

bool ListBox::Event_KeyDown(const QKeyEvent&)
{
    return false;
}

// ---------------------------------------------------------------- pointer

bool ListBox::Event_MouseDown(const ListBoxPoint&)
{
    // An override that returns true takes the press: drags and the release then go to its hooks,
    // and the list neither selects nor edits.
    return false;
}

void ListBox::Event_MouseDrag(const ListBoxPoint&) {}
void ListBox::Event_MouseUp(const ListBoxPoint&) {}
void ListBox::Event_MouseMove(const ListBoxPoint&) {}

bool ListBox::Event_MouseWheel(const ListBoxPoint&, int, int)
{
    return false;
}

std::optional<QString> ListBox::Event_CellAccessibleText(int, int, int) const
{
    return std::nullopt;
}

QRect ListBox::visualRect(const QModelIndex& index) const
{
    // A hidden list has no cell on screen, so the answer is empty without asking Qt for its
    // geometry.
    if (!isVisible())
        return {};
    return QTableView::visualRect(index);
}

void ListBox::mousePressEvent(QMouseEvent* e)
{
    guard([&] {
        // Done before the hit test, so the press acts on a list that already holds the typed text.
        finishEditing();
        const ListBoxPoint p = pointAt(e->position().toPoint());
        // The hook is asked for the left button alone; a press of another button also ends a taken
        // one.
        mPressTaken = e->button() == Qt::LeftButton && Event_MouseDown(p);
        if (mPressTaken || e->button() != Qt::LeftButton)
            return;
        // Remembered before the selection moves: the first click on a row selects it, and a
        // further one on an editable cell opens the editor.
        const bool wasSelected = p.row >= 0 && p.row == mSelectedRow;
        // A click below the last row has row -1 and clears the selection.
        if (p.row != mSelectedRow)
            changeSelectedRow(p.row);
        if (p.row < 0 || p.column < 0)
            return;
        const ListBoxColumnType type = mModel->columnType(p.column);
        if (type == ListBoxColumnType::CheckBox) {
            const QRect cell = cellRect(p.row, p.column);
            // The box is measured from the cell's corner, so the click is moved there too: for a
            // cell at (100, 40) a click at (110, 48) becomes (10, 8).
            if (checkBoxRect(QRect(QPoint(0, 0), cell.size())).contains(QPoint(p.x, p.y) - cell.topLeft())) {
                const bool on = mModel->check(p.row, p.column) == Qt::Checked;
                mModel->setCheck(p.row, p.column, on ? Qt::Unchecked : Qt::Checked);
                invalidateCell(p.row, p.column);
                emit cellAction(p.row, p.column);
            }
        } else if (wasSelected && isEditableColumn(p.column)) {
            editCell(p.row, p.column);
        }
        // Comes last, after a cellAction for the same click, and also when the click missed the
        // check box.
        emit cellClicked(p.row, p.column);
    });
}

void ListBox::mouseMoveEvent(QMouseEvent* e)
{
    guard([&] {
        const QPoint pos = e->position().toPoint();
        // While a press is taken its hook gets clamped points, so a drag beyond the edge still
        // names the nearest cell. Event_MouseMove is for moves with no button held.
        if (mPressTaken) {
            if (e->buttons() & Qt::LeftButton)
                Event_MouseDrag(clampedPointAt(pos));
            return;
        }
        if (e->buttons() == Qt::NoButton)
            Event_MouseMove(pointAt(pos));
    });
}

void ListBox::mouseReleaseEvent(QMouseEvent* e)
{
    guard([&] {
        if (!mPressTaken || e->button() != Qt::LeftButton)
            return;
        // Cleared before the hook runs, so moves that arrive while it is still busy are no longer
        // drags.
        mPressTaken = false;
        // Not clamped, unlike a drag: released outside the cells, row or column is -1.
        Event_MouseUp(pointAt(e->position().toPoint()));
    });
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    guard([&] {
        const ListBoxPoint p = pointAt(e->position().toPoint());
        // Qt sends this event in place of the second press, so what mousePressEvent would do for
        // it has to happen here.
        if (e->button() != Qt::LeftButton || p.row < 0 || p.column < 0)
            return;
        if (Event_MouseDown(p)) {
            // The second press of a double click on a taken cell is a press like the first.
            mPressTaken = true;
            return;
        }
        emit cellDoubleClicked(p.row, p.column);
        if (isEditableColumn(p.column))
            editCell(p.row, p.column);
    });
}

void ListBox::wheelEvent(QWheelEvent* e)
{
    // Starts as false, so the list scrolls as usual unless the hook took the turn.
    bool taken = false;
    guard([&] {
        const QPoint delta = e->angleDelta();
        taken = Event_MouseWheel(pointAt(e->position().toPoint()), delta.x(), delta.y());
    });
    if (taken)
        e->accept();
    else
        QTableView::wheelEvent(e);
}

bool ListBox::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    // Entering and leaving are reported to the hooks and then still handled by Qt, whereas the
    // tool tip case returns at once.
    case QEvent::Enter: guard([&] { Event_MouseEnter(); }); break;
    case QEvent::Leave: guard([&] { Event_MouseExit(); }); break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(e);
        guard([&] {
            const ListBoxPoint p = pointAt(help->pos());
            const bool cell = mModel->isCell(p.row, p.column);
            const QString tip = cell ? mModel->toolTip(p.row, p.column) : QString();
            if (tip.isEmpty()) {
                // Takes away the tip of the cell the pointer was on before.
                QToolTip::hideText();
            } else {
                // A null read form means that none was stored, and the drawn tip is read instead;
                // an empty but not null one is kept.
                const QString read = mModel->toolTipRead(p.row, p.column);
                showToolTip(help->globalPos(), ShownText(shortenedName(tip), shortenedName(read.isNull() ? tip : read)),
                            viewport(), cellRect(p.row, p.column));
            }
        });
        return true;
    }
    default: break;
    }
    return QTableView::viewportEvent(e);
}

// ---------------------------------------------------------------- keys, drops, life

void ListBox::keyPressEvent(QKeyEvent* e)
{
    bool taken = false;
    guard([&] {
        taken = Event_KeyDown(*e);
        if (taken || rowCount() == 0)
            return;
        if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
            // Without a selection either arrow key picks row 0; otherwise the row moves by one and
            // stops at the ends: in five rows, Down on row 4 stays there.
            int next = mSelectedRow < 0 ? 0 : mSelectedRow + (e->key() == Qt::Key_Up ? -1 : 1);
            next = std::clamp(next, 0, lastRowIndex());
            if (next != mSelectedRow)
                changeSelectedRow(next);
            // Also done when the row did not change, which brings a selected row that was scrolled
            // away back into view.
            scrollTo(mModel->index(next, std::max(currentIndex().column(), 0)));
            // Keeps the key from Qt, whose own handling would move the current index once more.
            taken = true;
        }
    });
    if (taken)
        e->accept();
    else
        QTableView::keyPressEvent(e);
}

void ListBox::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    // After the base call, when the viewport has its new width.
    guard([&] { applyColumnWidths(); });
}

void ListBox::showEvent(QShowEvent* e)
{
    // Runs before Qt shows the list, so what Event_Open fills in is there for the first paint.
    guard([&] { Open(); });
    QTableView::showEvent(e);
}

void ListBox::setAcceptFileDrops(bool accept)
{
    mAcceptFileDrops = accept;
    setAcceptDrops(accept);
    // The pointer is over the viewport during a drag, so it has to accept drops as well as the
    // list.
    viewport()->setAcceptDrops(accept);
}

void ListBox::dragEnterEvent(QDragEnterEvent* e)
{
    // Web addresses are let in here too; dropEvent sorts out the local files.
    if (mAcceptFileDrops && e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

void ListBox::dragMoveEvent(QDragMoveEvent* e)
{
    // Qt asks again on each move, and its item view would judge by what the model accepts, not by
    // the file setting.
    if (mAcceptFileDrops && e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

void ListBox::dropEvent(QDropEvent* e)
{
    guard([&] {
        if (!mAcceptFileDrops || !e->mimeData()->hasUrls()) {
            e->ignore();
            return;
        }
        QStringList paths;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        e->acceptProposedAction();
        // A drop without a local file is accepted but reported to no one, so receivers can count
        // on at least one path.
        if (!paths.isEmpty())
            emit filesDropped(paths);
    });
}

} // namespace Platform
