/*
 * Lays out and paints the header grids that stand around the roster. Filling goes columns first,
 * then rows, then the fitted height and a repaint, because names and row tags are written only
 * where a first column exists. The shift of each laid-out row is also kept in mRowShifts under the
 * row's index, and rowShift reads it back for subclasses. Painting a cell background goes through
 * the virtual paintHeaderBackground, after which the grey lines are drawn on top.
 */
#include "roster/headers/RosterHeaderListBox.h"

#include "platform/Conventions.h"
#include "platform/Log.h"

#include <QPainter>
#include <QPen>
#include <QStringList>

#include <exception>

namespace Roster {

// The comparison is by exact text, so this depends on the level row that PopulateRegistrars
// writes: level 5 arrives as "PF" and gives red, level 3 as "3" and gives blue, level 0 falls
// through to white.
Platform::Color RegistrarLevelColor(const QString& levelText)
{
    if (levelText == QLatin1String("1"))
        return 0xAA00FF00;
    if (levelText == QLatin1String("2") || levelText == QLatin1String("3") || levelText == QLatin1String("4"))
        return 0xAA0000FF;
    if (levelText == QLatin1String("PF"))
        return 0xAAFF0000;
    return 0x00FFFFFF;
}

} // namespace Roster

RosterHeaderListBox::RosterHeaderListBox(QWidget* parent) : Platform::ListBox(parent) {}

RosterHeaderListBox::~RosterHeaderListBox() = default;

// ---------------------------------------------------------------- painting

bool RosterHeaderListBox::Event_CellBackgroundPaint(QPainter& g, int row, int column, const QRect& cell)
{
    if (const auto failure = Platform::paintFailure([&] { paintHeaderBackground(g, row, column, cell); }))
        reportPaintFailureOnce(*failure);
    // The range check comes after the background call on purpose: cells past the last row still
    // raise the event but get no grey lines.
    if (row < 0 || row >= rowCount() || column < 0 || column > lastColumnIndex())
        return true;
    // A handler may have left its own pen or brush behind.
    g.setBrush(Qt::NoBrush);
    // A cell draws just its bottom and right edge, in coordinates that start at its own corner, so
    // neighbours never double a line. A cell 50 wide and 20 high gets them at x = 49 and y = 19.
    g.setPen(QPen(Platform::toQColor(kLineColor), 1));
    const int w = cell.width();
    const int h = cell.height();
    g.drawLine(0, h - 1, w, h - 1);
    g.drawLine(w - 1, 0, w - 1, h);
    return true;
}

void RosterHeaderListBox::paintHeaderBackground(QPainter& g, int row, int column, const QRect&)
{
    // The painter is lent for the length of the emit, so a slot must be connected directly; a
    // queued one would run after the painting is over.
    emit CellBackgroundPaint(&g, row, column);
}

bool RosterHeaderListBox::Event_CellTextPaint(QPainter& g, int row, int column, const QRect&, int x, int y)
{
    return Roster::PaintGridCellText(*this, g, row, column, x, y, mCellTextPaintHandler);
}

bool RosterHeaderListBox::Event_MouseWheel(const Platform::ListBoxPoint& p, int deltaX, int deltaY)
{
    // With no handler set, the answer is false and the grid scrolls by itself.
    return mMouseWheelHandler ? mMouseWheelHandler(p.x, p.y, deltaX, deltaY) : false;
}

void RosterHeaderListBox::Event_Open()
{
    emit Opened();
}

void RosterHeaderListBox::reportPaintFailureOnce(const QString& what)
{
    // Painting repeats many times a second: one line is enough.
    if (mPaintFailureReported)
        return;
    // Never reset, so a later and different failure in the same grid is not logged either.
    mPaintFailureReported = true;
    qCWarning(lcGrid) << "header cell painting failed:" << what;
}

// ---------------------------------------------------------------- height

int RosterHeaderListBox::fittedHeight() const
{
    // Three rows of 20 pixels in a one-pixel frame give 62; without rows just the frame is left.
    return rowCount() * defaultRowHeight() + 2 * frameWidth();
}

void RosterHeaderListBox::ResizeToFit()
{
    resize(width(), fittedHeight());
}

// ---------------------------------------------------------------- filling

std::optional<Roster::Shift> RosterHeaderListBox::rowShift(int row) const
{
    // Both sizes are checked because rows can change through the base grid without mRowShifts
    // following: with 8 shifts stored and 5 rows left, row 6 gives nullopt.
    if (row < 0 || row >= static_cast<int>(mRowShifts.size()) || row >= rowCount())
        return std::nullopt;
    return mRowShifts[static_cast<size_t>(row)];
}

void RosterHeaderListBox::layOutRegistrarColumns(int columns)
{
    setColumnCount(columns);
    QStringList widths;
    for (int c = 0; c < columns; ++c) {
        setColumnAlignment(c, Qt::AlignCenter);
        widths << QString::number(kColumnWidth);
    }
    // The widths travel as one comma-separated text, "50,50,50" for three columns.
    setColumnWidths(widths.join(QLatin1Char(',')));
}

void RosterHeaderListBox::layOutShiftRows(const std::vector<std::shared_ptr<const Roster::ShiftRecord>>& shifts,
                                          bool withNames)
{
    removeAllRows();
    // Cleared together with the rows, so that index i in mRowShifts is again row i.
    mRowShifts.clear();
    mRowShifts.reserve(shifts.size());
    for (const auto& record : shifts) {
        // A null record ends the fill here: the rows before it stay, and the caller's height
        // fitting and repaint are not reached.
        if (!record)
            throw NilObjectException(QStringLiteral("A term shift has no data"));
        // Shown alone in its cell, the name is still isolated: its direction
        // marks must not carry into the cell's alignment or its neighbours.
        const int row = addRow();
        if (withNames && columnCount() > 0)
            setCellText(row, 0, Platform::ShownText::name(record->Name));
        mRowShifts.emplace_back(record->Shift_ID);
        // Row tags live in the first column: a grid without columns keeps
        // the shift in mRowShifts only.
        if (columnCount() > 0)
            setRowTag(row, QVariant::fromValue<qlonglong>(record->Shift_ID));
    }
}

void RosterHeaderListBox::InitializeHeader()
{
    PopulateHeader();
}

void RosterHeaderListBox::InitializeHeaderFields(const std::vector<std::shared_ptr<const Roster::ShiftRecord>>& shifts)
{
    PopulateHeaderFields(shifts);
}

void RosterHeaderListBox::InitializeRegistrars()
{
    PopulateRegistrars();
}

void RosterHeaderListBox::PopulateHeader()
{
    // Columns must come before rows, or the rows would be added without their tags.
    layOutRegistrarColumns(static_cast<int>(Roster::CurrentTermRegistrars().size()));
    layOutShiftRows(Roster::CurrentTermShifts(), false);
    ResizeToFit();
    invalidateAll();
}

void RosterHeaderListBox::PopulateHeaderFields(const std::vector<std::shared_ptr<const Roster::ShiftRecord>>& shifts)
{
    // Existing columns are kept; one is added only where there is none, since the names need
    // column 0.
    if (columnCount() < 1)
        setColumnCount(1);
    setColumnAlignment(0, Qt::AlignRight);
    layOutShiftRows(shifts, true);
    ResizeToFit();
    invalidateAll();
}

void RosterHeaderListBox::PopulateRegistrars()
{
    const auto& registrars = Roster::CurrentTermRegistrars();
    const int columns = static_cast<int>(registrars.size());
    setColumnCount(columns);
    // The old rows go first because a tooltip is set below only for a registrar with notes, and an
    // earlier one must not linger.
    removeAllRows();
    setRowCount(3);
    layOutRegistrarColumns(columns);
    for (int i = 0; i < columns; ++i) {
        const auto& reg = registrars[static_cast<size_t>(i)];
        if (!reg)
            throw NilObjectException(QStringLiteral("A term registrar has no data"));
        const QString notes = reg->Notes();
        QString mark;
        if (!notes.isEmpty()) {
            setCellToolTip(0, i, Platform::ShownText::name(notes));
            // Appended after the name has been isolated, so the name's direction marks cannot move
            // the star.
            mark = QStringLiteral("*");
        }
        const std::int64_t level = reg->Level();
        // Display only: the names go on being read from the participant.
        setCellText(0, i, Platform::ShownText::name(reg->LastName()) + mark);
        setCellText(1, i, Platform::ShownText::name(reg->FirstName()));
        setCellText(2, i, level == 5 ? QStringLiteral("PF") : QString::number(level));
    }
    ResizeToFit();
    invalidateAll();
}
