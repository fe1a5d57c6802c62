#pragma once

#include "platform/Exceptions.h"
#include "platform/widgets/ListBoxModel.h"
#include "platform/widgets/ShownText.h"

#include <QPointer>
#include <QString>
#include <QTableView>

#include <exception>
#include <optional>

class QKeyEvent;
class QPainter;

namespace Platform {

// Runs paint code that must never throw; answers what failed, or nothing.
template <typename Fn>
std::optional<QString> paintFailure(Fn&& paint) noexcept
{
    try {
        paint();
        return std::nullopt;
    } catch (const RuntimeException& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

class ListBoxDelegate;

// A point of the list with the cell under it; row and column are -1 where
// there is none (row -1 also below the last row, column -1 right of the last
// column). Drag hooks get the row and column clamped instead (see ListBox).
struct ListBoxPoint {
    int x = 0;
    int y = 0;
    int row = -1;
    int column = -1;
};

// The program's list box: a table of text cells with tags, tooltips, check
// boxes and in-place editing, one selected row, hidden headers, uniform rows,
// and per-cell paint hooks. Subclasses (the roster grid, its header grids and
// the editable list) override the Event_ hooks; every hook runs inside the
// list's own guarded event handling, so an exception from one never crosses
// Qt's event loop.
//
// Painting: for every visible row position, the empty ones below the last row
// included, and every column, the list calls, with the painter's origin on the
// cell's top-left corner and clipped to it (cell = (0, 0, width, height)):
//   1. Event_CellBackgroundPaint; unless it answers true, a selected row gets
//      the selection highlight (the plain background is already there);
//   2. for existing rows only: the check box of a check-box column, then
//      Event_CellTextPaint with the proposed text position (x from the cell's
//      alignment, y the baseline); unless it answers true, the cell's text.
// cellRect() is the one place cell geometry is worked out; painting,
// hit-testing (rowFromY, columnFromX, pointAt) and invalidateCell all use it.
//
// Pointer: Event_MouseDown answers whether the list takes the press. A taken
// press skips the list's own handling (selection, editing, check boxes) and
// its moves and release go to Event_MouseDrag and Event_MouseUp. Event_MouseUp
// gets the raw cell under the release (-1 outside). Event_MouseDrag gets the
// row and column clamped to the existing cells: a pointer dragged below the
// last row reads as the last row, above the first as row 0, and likewise for
// columns, so a range being spanned never flips to the far end of the list.
// Moves with no button held go to Event_MouseMove, leaving the list to
// Event_MouseExit.
class ListBox : public QTableView {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    // Runs Event_Open once; the first show calls it when the holder has not.
    void Open();
    bool isOpen() const { return mOpened; }

    // --- rows and columns
    int rowCount() const { return mModel->rows(); }
    int columnCount() const { return mModel->columns(); }
    int lastRowIndex() const { return rowCount() - 1; }
    int lastColumnIndex() const { return columnCount() - 1; }
    void setColumnCount(int count);
    // Appends a row with the given cell texts; returns its index.
    int addRow(const QStringList& texts = {});
    // The same with texts that may read differently from how they are drawn.
    int addShownRow(const QList<ShownText>& texts);
    void insertRow(int row, const QStringList& texts = {});
    void removeRow(int row);
    void removeAllRows();
    // Adds or drops rows at the end in one step (new rows are empty).
    void setRowCount(int count);

    // --- cells; a cell outside the list throws OutOfBoundsException
    QString cellText(int row, int column) const;
    // A new text drops the accessible text the cell had.
    void setCellText(int row, int column, const QString& text);
    void setCellText(int row, int column, const ShownText& text);
    // What a screen reader reads for the cell: its own text (shortened), unless
    // it was given one of its own.
    QString cellAccessibleText(int row, int column) const;
    void setCellAccessibleText(int row, int column, const QString& text);
    QVariant cellTag(int row, int column) const;
    void setCellTag(int row, int column, const QVariant& tag);
    QVariant rowTag(int row) const;
    void setRowTag(int row, const QVariant& tag);
    QString cellToolTip(int row, int column) const;
    void setCellToolTip(int row, int column, const QString& text);
    // A tooltip with names in it: a screen reader reads them as stored.
    void setCellToolTip(int row, int column, const ShownText& text);
    bool cellCheck(int row, int column) const;
    void setCellCheck(int row, int column, bool checked);
    // The cell's own alignment, or its column's when it has none.
    Qt::Alignment cellAlignment(int row, int column) const;
    void setCellAlignment(int row, int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;
    void setColumnAlignment(int column, Qt::Alignment alignment);
    ListBoxColumnType columnType(int column) const;
    void setColumnType(int column, ListBoxColumnType type);
    bool isEditableColumn(int column) const;

    // --- geometry
    // "50,*,20": see columnWidthsFromText; applied again whenever the list resizes.
    QString columnWidths() const { return mColumnWidths; }
    void setColumnWidths(const QString& text);
    int columnWidthAt(int column) const;
    int defaultRowHeight() const { return mRowHeight; }
    void setDefaultRowHeight(int height);
    // The rectangle of a cell in viewport coordinates, also for row positions
    // below the last row. Null for a column outside the list.
    QRect cellRect(int row, int column) const;
    // Row and column under a viewport position: -1 where there is none.
    int rowFromY(int y) const;
    int columnFromX(int x) const;
    ListBoxPoint pointAt(const QPoint& viewportPos) const;
    // The same point with row and column clamped to the existing cells.
    ListBoxPoint clampedPointAt(const QPoint& viewportPos) const;
    // The text position proposed for a cell: x by alignment, y the baseline,
    // relative to the cell's top-left corner.
    QPoint textPosition(int row, int column, const QRect& cell) const;
    // The check box of a check-box cell, relative to the cell.
    QRect checkBoxRect(const QRect& cell) const;

    // --- scrolling: the first visible row and the horizontal offset in pixels
    int scrollPosition() const;
    void setScrollPosition(int row);
    int scrollPositionX() const;
    void setScrollPositionX(int pixels);

    // --- selection: one row or none (-1). Setting it by code, a user click or
    // removing the selected row calls Event_Change once, synchronously.
    int selectedRow() const { return mSelectedRow; }
    void setSelectedRow(int row);
    bool isRowSelected(int row) const { return row >= 0 && row == mSelectedRow; }

    // --- repainting
    void invalidateCell(int row, int column);
    void invalidateRow(int row);
    void invalidateAll();

    // --- in-place editing
    void editCell(int row, int column);
    bool isEditing() const { return !mEditor.isNull(); }
    int editingRow() const { return mEditRow; }
    int editingColumn() const { return mEditColumn; }
    QWidget* editorWidget() const { return mEditor.data(); }

    // Files dropped on the list are reported through filesDropped.
    void setAcceptFileDrops(bool accept);
    bool acceptsFileDrops() const { return mAcceptFileDrops; }

    // Paints one cell at `rect` (viewport coordinates) through the hooks.
    void paintCell(QPainter& painter, int row, int column, const QRect& rect);

    // No rectangle while the list is not on screen, so a screen reader finds
    // none of its cells showing.
    QRect visualRect(const QModelIndex& index) const override;

signals:
    void selectedRowChanged(int row);
    // A check box toggled or an edit that changed the text, by the user.
    void cellAction(int row, int column);
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);
    void filesDropped(const QStringList& paths);
    void scrollPositionChanged(int row, int pixelsX);

protected:
    // Hooks; see the class comment for when each runs.
    virtual void Event_Open() {}
    virtual bool Event_CellBackgroundPaint(QPainter& g, int row, int column, const QRect& cell);
    virtual bool Event_CellTextPaint(QPainter& g, int row, int column, const QRect& cell, int x, int y);
    // A key pressed in the editor of (row, column); true consumes it.
    virtual bool Event_CellKeyDown(int row, int column, const QKeyEvent& key);
    // A key pressed while no cell is edited; true consumes it.
    virtual bool Event_KeyDown(const QKeyEvent& key);
    // The selected row changed; the default emits selectedRowChanged.
    virtual void Event_Change();
    virtual bool Event_MouseDown(const ListBoxPoint& p);
    virtual void Event_MouseDrag(const ListBoxPoint& p);
    virtual void Event_MouseUp(const ListBoxPoint& p);
    virtual void Event_MouseMove(const ListBoxPoint& p);
    virtual void Event_MouseEnter() {}
    virtual void Event_MouseExit() {}
    // True stops the list's own scrolling.
    virtual bool Event_MouseWheel(const ListBoxPoint& p, int deltaX, int deltaY);
    // What a screen reader reads of an existing cell: its name
    // (Qt::AccessibleTextRole) or its description
    // (Qt::AccessibleDescriptionRole). Nothing leaves the cell's own: its
    // accessible text or text, and no description.
    virtual std::optional<QString> Event_CellAccessibleText(int row, int column, int role) const;

    ListBoxModel& model() const { return *mModel; }

    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class ListBoxDelegate;
    void checkCell(int row, int column) const;
    void checkColumn(int column) const;
    void changeSelectedRow(int row);
    void applyColumnWidths();
    void finishEditing();
    void editorOpened(QWidget* editor, int row, int column);
    void editorCommitted(int row, int column, const QString& text);
    bool editorKeyDown(const QKeyEvent& key);
    void reportPaintFailure(const RuntimeException& e);
    int rowTop(int row) const;

    ListBoxModel* mModel;
    ListBoxDelegate* mDelegate;
    QString mColumnWidths;
    int mRowHeight = 22;
    int mSelectedRow = -1;
    bool mOpened = false;
    bool mPressTaken = false;
    bool mAcceptFileDrops = false;
    bool mPaintFailureReported = false;
    QPointer<QWidget> mEditor;
    int mEditRow = -1;
    int mEditColumn = -1;
};

} // namespace Platform
