#pragma once

#include "platform/widgets/ListBox.h"
#include "roster/grid/CellMarker.h"
#include "roster/grid/CellSnapshot.h"
#include "roster/grid/GridTextPainter.h"
#include "roster/model/Roster.h"

#include <QAction>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One undo step: the snapshots one action took, in the order it took them.
struct RosterSnapshotEntry {
    std::vector<Roster::CellSnapshot> CellSnapshotArray;
};

// The roster grid: one row per day of the current term, one column per
// participating registrar, each cell one registrar-day. It paints day colours
// and markers, shows under the pointer the block the active shift would take
// and who could take it, assigns, clears or marks days off on a click, keeps
// the selection rectangle and the undo history. Every change runs as one
// action of the roster model (one transaction, each column saved once).
class RosterListBox : public Platform::ListBox {
    Q_OBJECT
public:
    enum class Modes : std::int64_t { Assign = 0, Clear = 1, Select = 2, Validation = 3, Leave = 4 };

    static constexpr int kMaxUndoSteps = 10;
    static constexpr int kColumnWidth = 50;
    static constexpr Platform::Color kOutlineEligibleColor = 0x4400FF00;
    static constexpr Platform::Color kOutlineColor = 0xDD333333;
    static constexpr Platform::Color kOutlineClearColor = 0x44FF0000;
    static constexpr Platform::Color kOutlineLeaveColor = 0x00E6BEFF;
    static constexpr Platform::Color kWeekendHighlightColor = 0xDD333333;
    static constexpr Platform::Color kSelectionFillColor = 0xDD333333;
    static constexpr Platform::Color kSelectionOutlineColor = 0x330000FF;
    static constexpr Platform::Color kValidationErrorColor = 0x33FF0000;

    // The selection rectangle, ordered and clamped to the grid.
    struct CellRange {
        int top = 0;
        int bottom = -1;
        int left = 0;
        int right = -1;
        bool isEmpty() const { return top > bottom || left > right; }
    };

    explicit RosterListBox(QWidget* parent = nullptr);
    ~RosterListBox() override;

    // --- settings
    Modes Mode() const { return mMode; }
    // Drops the selection; except for Validation, re-runs hover focus and
    // removes the validation tooltips.
    void setMode(Modes mode);
    bool AssignShiftBlocks() const { return mAssignShiftBlocks; }
    void setAssignShiftBlocks(bool blocks);
    bool ValidateRules() const { return mValidateRules; }
    void setValidateRules(bool validate);
    const std::optional<Roster::Shift>& ActiveShift() const { return mActiveShift; }
    // Stores the shift only (no hover refresh); nullopt for none.
    void SetActiveShift(std::optional<Roster::Shift> shift);
    int HoverCellRow() const { return mHoverCellRow; }
    int HoverCellColumn() const { return mHoverCellColumn; }
    // The rows of the block hover focus covers, ascending.
    const std::vector<int>& FocusRows() const { return mFocusRows; }

    // --- population and cell writers
    // Rebuilds rows and columns from the current term and puts every stored
    // assignment back; markers, hover, selection and undo steps of the old
    // grid go with it.
    virtual void InitializeDailyRoster();
    // Clears every registrar-day shown as one undo step, then raises
    // ShiftsCleared({}).
    virtual void ResetRoster();
    // The registrar-day behind a cell: the registrar's own object for that
    // date, bound on first use. OutOfBoundsException outside the grid.
    virtual std::shared_ptr<Roster::DailyAllocation> ShiftAllocationAt(int row, int column);
    // Puts the shift into the day (the slot of its type; with no shift,
    // `slot` names the slot to empty), rewrites the cell text and, for a
    // shift, records the column's registrar in the daily roster.
    virtual void AppendShift(int row, int column, const std::optional<Roster::Shift>& shift,
                             Roster::DailyAllocation::AllocationTypes slot);
    // Marks the day as leave of that kind and rewrites the cell text.
    virtual void AppendLeave(int row, int column, const QString& leaveType);
    // Re-runs hover focus at the hover cell and removes the validation tooltips.
    virtual void RecalculateHighlights();
    // The row's day; invalid outside the grid.
    QDate rowDate(int row) const;
    // The registrar of a column; OutOfBoundsException outside the term's list.
    std::shared_ptr<Roster::Registrar> registrarAt(int column) const;
    bool isCell(int row, int column) const { return row >= 0 && row < rowCount() && column >= 0 && column < columnCount(); }

    // --- markers (fill, outline pieces, validation tooltips)
    const Roster::CellMarkerLayer& CellMarkerHighlightDict() const { return mHighlights; }
    const Roster::CellMarkerLayer& CellMarkerBorderDict() const { return mBorders; }
    const std::vector<Roster::CellMarker>& CellMarkerTooltips() const { return mTooltips; }

    // --- selection
    int CellSelectRowStart() const { return mCellSelectRowStart; }
    int CellSelectColumnStart() const { return mCellSelectColumnStart; }
    int CellSelectRowEnd() const { return mCellSelectRowEnd; }
    int CellSelectColumnEnd() const { return mCellSelectColumnEnd; }
    bool CellsSelected() const;
    CellRange SelectionRect() const;
    bool CanPaste() const;

    // --- copy buffer, cut and paste
    // Select mode only: copies the selected registrar-days into the buffer
    // (OFF marks and both shifts; other leave is not carried). True always.
    virtual bool EditCopyHandler();
    // Select mode only (false otherwise, nothing done): copies, then clears the
    // selected days in one action and one undo step; raises ShiftsCleared.
    virtual bool EditCutHandler();
    // Writes the buffer with its top-left cell at the selection anchor,
    // clipped to the grid, in one action and one undo step; a shift the cell
    // cannot take that day is dropped. Raises ShiftsAssigned. True always.
    virtual bool EditPasteHandler();
    int CopiedRowUb() const { return CopiedCellsRowUb; }
    int CopiedColumnUb() const { return CopiedCellsColumnUb; }
    // Buffer cell (row offset, column offset); null outside the buffer.
    std::shared_ptr<const Roster::DailyAllocation> CopiedCell(int rowOffset, int columnOffset) const;

    // --- Edit menu. The menu handlers run their operation through the
    // guard; a failure is reported and counts as handled.
    bool EditCopy_Action();
    bool EditCut_Action();
    bool EditPaste_Action();
    bool EditUndo_Action();
    struct EditMenuState {
        bool undo = false;
        bool copy = false;
        bool paste = false;
        bool operator==(const EditMenuState&) const = default;
    };
    EditMenuState editMenuState() const;
    // The menu bar's items the grid enables (Cut follows its holder's rule).
    void setEditActions(QAction* undo, QAction* copy, QAction* paste);
    // Sets Undo, Copy and Paste enabled or disabled from editMenuState().
    // Runs when the grid takes the focus and after its own edits while it
    // has it; the holder also calls it before a menu opens.
    virtual void Event_EnableMenuItems();

    // --- validation
    // Checks every active slot of the daily roster (allocated, level takes
    // part, minimum seniority with each rule partner), marks each offending
    // registrar-day red with the issue as its tooltip, replacing every marker
    // shown, and returns one line per issue in the order found. Changes and
    // saves nothing. NilObjectException when no daily roster is loaded.
    virtual QStringList ValidateRoster();

    // Empties the selection (the paste anchor with it) and the undo history,
    // for a holder leaving the roster: a later paste or undo then does nothing.
    // The copy buffer stays.
    void DropEditState();

    // Stored conflicts found by population: a fill and a tooltip on each cell
    // whose day hides a second stored shift of the same kind. A conflict goes
    // once an edit of its cell frees the hidden shift.
    const Roster::CellMarkerLayer& CellMarkerConflicts() const { return mConflicts; }

    // --- undo: oldest first, at most kMaxUndoSteps. The holder empties it
    // when the grid's contents change meaning (another stage, another term).
    std::vector<RosterSnapshotEntry>& RosterSnapshots() { return mRosterSnapshots; }
    const std::vector<RosterSnapshotEntry>& RosterSnapshots() const { return mRosterSnapshots; }
    // Restores the newest step (newest snapshot first) in one action and
    // raises ShiftsAssigned with every id touched. True always.
    virtual bool EditUndoHandler();

    // --- holder hooks with an answer
    void setCellTextPaintHandler(Roster::CellTextPaintHandler handler) { mCellTextPaintHandler = std::move(handler); }
    // x, y, horizontal and vertical delta; true stops the list's scrolling.
    using MouseWheelHandler = std::function<bool(int x, int y, int deltaX, int deltaY)>;
    void setMouseWheelHandler(MouseWheelHandler handler) { mMouseWheelHandler = std::move(handler); }
    // Shows the held term again as the document stores it, once the user has
    // been told that an action was refused because another writer changed
    // (or deleted) the stored roster. Without one the grid loads the model's
    // term again and fills itself from it.
    void setStoredRosterReloader(std::function<void()> reloader) { mStoredRosterReloader = std::move(reloader); }

signals:
    // After every cell background, also for the area past the last row.
    void CellBackgroundPaint(QPainter* g, int row, int column);
    void MouseDrag(int x, int y);
    void MouseUp(int x, int y);
    // The Shift_IDs whose allocations changed; empty means any shift.
    void ShiftsAssigned(const std::vector<std::int64_t>& shiftIDs);
    void ShiftsCleared(const std::vector<std::int64_t>& shiftIDs);

protected:
    bool Event_CellBackgroundPaint(QPainter& g, int row, int column, const QRect& cell) override;
    bool Event_CellTextPaint(QPainter& g, int row, int column, const QRect& cell, int x, int y) override;
    bool Event_MouseDown(const Platform::ListBoxPoint& p) override;
    void Event_MouseDrag(const Platform::ListBoxPoint& p) override;
    void Event_MouseUp(const Platform::ListBoxPoint& p) override;
    void Event_MouseMove(const Platform::ListBoxPoint& p) override;
    void Event_MouseExit() override;
    bool Event_MouseWheel(const Platform::ListBoxPoint& p, int deltaX, int deltaY) override;
    void focusInEvent(QFocusEvent* e) override;
    // The grid keeps no focused cell once the focus is elsewhere.
    void focusOutEvent(QFocusEvent* e) override;

    // Shows a refused assignment's reason near the pointer (global position).
    virtual void showRefusalTooltip(const QPoint& globalPos, const QString& text);

    // --- selection writers; each Start setter moves its End along.
    void setCellSelectRowStart(int row);
    void setCellSelectColumnStart(int column);
    void setCellSelectRowEnd(int row) { mCellSelectRowEnd = row; }
    void setCellSelectColumnEnd(int column) { mCellSelectColumnEnd = column; }
    // Redraws the selection: a fill on every selected cell, pieces on its border.
    void SelectCells();

    // --- undo producers
    // The CloneShifts copy of the cell's day, taken before a change.
    Roster::CellSnapshot snapshotOf(int row, int column);
    // Files one step (nothing for an empty list), dropping the oldest beyond ten.
    void AppendToRosterSnapshots(std::vector<Roster::CellSnapshot> snapshots);

    // --- markers: storing one shows it, emptying a holder takes its marks off.
    enum class MarkerHolder { Highlights, Borders };
    void putMarker(MarkerHolder holder, int row, int column, Roster::CellMarker::MarkerTypes type,
                   Platform::Color color);
    void addTooltipMarker(int row, int column, const QString& text);
    void clearMarkers(MarkerHolder holder);
    void clearTooltipMarkers();

    // --- hover focus
    void SetRowFocus(int row, int column);
    void CreateCellActiveBlock(const std::vector<int>& rows, int column);
    void CreateCellHighlightBlock(const std::vector<int>& rows, int column);

    // The copy buffer (copy, cut and paste).
    std::vector<std::vector<std::shared_ptr<Roster::DailyAllocation>>> CopiedCells;
    int CopiedCellsRowUb = -1;
    int CopiedCellsColumnUb = -1;

private:
    struct ValidationError {
        QDate DateTime;
        int Row = -1;
        std::shared_ptr<Roster::Registrar> Registrar;
        int Column = -1;
        QString ErrorMessage;
    };
    using CopyBuffer = std::vector<std::vector<std::shared_ptr<Roster::DailyAllocation>>>;

    bool CanPasteShift(const std::optional<Roster::Shift>& shift, int row, int column);
    void CreateCellValidationHighlights(const std::vector<ValidationError>& errors);
    void takeCopy(const CellRange& r, CopyBuffer& buffer);
    void storeCopy(CopyBuffer buffer, const CellRange& r);
    // A refused action: the message for the user, and whether the stored
    // roster was found changed or gone, so that it must be shown again.
    struct ActionFailure {
        QString message;
        bool storedRosterChanged = false;
    };
    // Runs one edit in one action scope. When it fails, the cells it took
    // snapshots of are put back, so the grid and the model match the document
    // the failed action rolled back, and no undo step may be filed. A save
    // that failed (a read-only, locked or full document; a stored roster
    // another writer changed or deleted) answers why; any other failure goes on.
    std::optional<ActionFailure> runAction(std::vector<Roster::CellSnapshot>& snapshots, const std::function<void()>& body);
    // Newest first; writes nothing.
    void revertCells(const std::vector<Roster::CellSnapshot>& snapshots) noexcept;
    // Tells the user once, in a modal message box; after a stored roster
    // found changed, then shows it as stored (the undo steps go with it).
    void tellFailure(const ActionFailure& failure);
    void showStoredRoster();
    void addConflictMarker(int row, int column, const QString& text);
    // Drops the conflicts of the changed cells that no longer hide a shift.
    void refreshConflicts(const std::vector<Roster::CellSnapshot>& changed);
    // Whether the daily roster names the cell's registrar that day for a shift
    // the cell does not show.
    bool hidesAssignment(int row, int column);
    void refreshEditMenu();

    void PopulateDailyRoster();
    // The rules hover focus judges by, read once per term load so a hover
    // reads nothing from the document (another program may hold it locked).
    // False when they could not be read; the next hover tries again.
    bool readHoverRules() noexcept;
    void markerShown(const Roster::CellMarker& m);
    void markerEnded(const Roster::CellMarker& m);
    void setHoverValues(int row, int column);
    void followHover(int previousColumn);
    void assignClick(int row, int column, const Platform::ListBoxPoint& p);
    void clearClick(int row, int column, bool markOff);
    bool followsHover() const { return mMode == Modes::Assign || mMode == Modes::Clear || mMode == Modes::Leave; }
    void writeCellText(int row, int column);
    void reportPaintFailureOnce(const QString& what);
    Roster::CellMarkerLayer& layer(MarkerHolder holder) { return holder == MarkerHolder::Highlights ? mHighlights : mBorders; }

    Modes mMode = Modes::Assign;
    bool mAssignShiftBlocks = true;
    bool mValidateRules = true;
    std::optional<Roster::Shift> mActiveShift;
    int mHoverCellRow = -1;
    int mHoverCellColumn = -1;
    std::vector<int> mFocusRows;
    // The row hover focus was last computed for, -1 for none.
    int mFocusAnchorRow = -1;

    Roster::CellMarkerLayer mHighlights;
    Roster::CellMarkerLayer mBorders;
    Roster::CellMarkerLayer mConflicts;
    std::vector<Roster::CellMarker> mTooltips;

    int mCellSelectRowStart = -1;
    int mCellSelectColumnStart = -1;
    int mCellSelectRowEnd = -1;
    int mCellSelectColumnEnd = -1;

    std::vector<RosterSnapshotEntry> mRosterSnapshots;

    // The day of each row (the row tags need a column to live in) and the
    // bound registrar-day of each cell, row-major.
    std::vector<QDate> mRowDates;
    std::vector<std::shared_ptr<Roster::DailyAllocation>> mCellAllocations;

    QPointer<QAction> mEditUndoAction;
    QPointer<QAction> mEditCopyAction;
    QPointer<QAction> mEditPasteAction;

    // Shift_ID -> the shifts an allow-together rule pairs it with, and the
    // minimum-seniority rules; empty until readHoverRules succeeds.
    std::optional<QHash<std::int64_t, QSet<std::int64_t>>> mHoverAllowTogether;
    std::shared_ptr<const Roster::MinSumLevelMap> mHoverMinSumLevel;

    Roster::CellTextPaintHandler mCellTextPaintHandler;
    MouseWheelHandler mMouseWheelHandler;
    std::function<void()> mStoredRosterReloader;
    bool mPaintFailureReported = false;
};
