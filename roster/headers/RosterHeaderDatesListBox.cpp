#include "roster/headers/RosterHeaderDatesListBox.h"

#include "core/Module_Global.h"
#include "platform/Conventions.h"
#include "platform/Log.h"
#include "platform/widgets/ShownText.h"
#include "roster/grid/GridPainting.h"
#include "roster/model/Dictionaries.h"

#include <QPainter>

namespace {

const QString kTick = QStringLiteral("\u2714");
const QString kCross = QStringLiteral("\u2718");

} // namespace

RosterHeaderDatesListBox::RosterHeaderDatesListBox(QWidget* parent) : RosterHeaderListBox(parent)
{
    // Set up at once too, so rows filled before the first show have their column.
    setUpColumn();
}

void RosterHeaderDatesListBox::setUpColumn()
{
    setColumnCount(1);
    setColumnWidths(QStringLiteral("*"));
    setColumnAlignment(0, Qt::AlignRight);
}

void RosterHeaderDatesListBox::Event_Open()
{
    setUpColumn();
    RosterHeaderListBox::Event_Open();
}

void RosterHeaderDatesListBox::InitializeDates()
{
    PopulateDates();
}

void RosterHeaderDatesListBox::PopulateDates()
{
    removeAllRows();
    if (columnCount() != 1)
        setUpColumn();
    const auto roster = Roster::CurrentTermDailyRoster();
    if (!roster) {
        invalidateAll();
        throw NilObjectException(QStringLiteral("The current term has no daily roster"));
    }
    for (int i = 0; i < roster->Count(); ++i) {
        const QDate day = roster->entry(i).DateTimeValue();
        const int row = addRow({Platform::displayDate(day)});
        setRowTag(row, day);
    }
    invalidateAll();
}

void RosterHeaderDatesListBox::SetActiveShift(std::optional<Roster::Shift> shift)
{
    mActiveShift = std::move(shift);
    invalidateAll();
}

QDate RosterHeaderDatesListBox::rowDate(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return rowTag(row).toDate();
}

RosterHeaderDatesListBox::Mark RosterHeaderDatesListBox::markFor(int row) const
{
    const QDate day = rowDate(row);
    if (!day.isValid() || !mActiveShift || !mActiveShift->hasData() || !mActiveShift->IsActiveOnDate(day))
        return Mark::None;
    const auto roster = Roster::CurrentTermDailyRoster();
    // A day the loaded roster does not have (another term was loaded since
    // this column was filled) has nobody to show.
    if (!roster || !roster->HasDay(day))
        return Mark::None;
    return roster->ShiftAssignment(day, *mActiveShift) ? Mark::Tick : Mark::Cross;
}

std::optional<QString> RosterHeaderDatesListBox::Event_CellAccessibleText(int row, int, int role) const
{
    if (role != Qt::AccessibleDescriptionRole)
        return std::nullopt;
    const QDate day = rowDate(row);
    if (!day.isValid())
        return QString();
    QStringList said;
    try {
        if (const QString* name = Roster::PublicHolidayDict()->find(Platform::toSQLDate(day)))
            said << (name->isEmpty() ? QStringLiteral("Public Holiday") : Platform::shortenedName(*name));
    } catch (const RuntimeException& e) {
        // A screen reader's question must not fail; the day is read without it.
        qCWarning(lcGrid) << "reading the holidays for the dates column:" << e.Message();
    } catch (const std::exception& e) {
        qCWarning(lcGrid) << "reading the holidays for the dates column:" << e.what();
    }
    const int weekday = Platform::weekdayNumber(day);
    if (weekday == 1 || weekday == 7)
        said << QStringLiteral("Weekend");
    return said.join(QStringLiteral(", "));
}

void RosterHeaderDatesListBox::paintHeaderBackground(QPainter& g, int row, int column, const QRect& cell)
{
    emit CellBackgroundPaint(&g, row, column);
    if (row < 0 || row >= rowCount() || column < 0 || column > lastColumnIndex())
        return;
    const QDate day = rowDate(row);
    g.fillRect(QRect(0, 0, cell.width(), cell.height()), Platform::toQColor(Roster::DayBackgroundColor(day)));

    Platform::ShownText holiday;
    if (day.isValid()) {
        // A holiday without a name has nothing to say: no tooltip, not an empty one.
        const QString* name = Roster::PublicHolidayDict()->find(Platform::toSQLDate(day));
        if (name && !name->isEmpty())
            holiday = Platform::ShownText::name(*name);
    }
    // Only on a change: a new tooltip repaints the cell.
    if (cellToolTip(row, column) != holiday.drawn())
        setCellToolTip(row, column, holiday);

    const Mark mark = markFor(row);
    if (mark == Mark::None)
        return;
    using Module_Global::DistinctColorEnum;
    g.setPen(Platform::toQColor(Module_Global::DIstinctColor(mark == Mark::Tick ? DistinctColorEnum::Green
                                                                                : DistinctColorEnum::Red)));
    g.setFont(font());
    // On the date's baseline, so the mark is neither clipped nor above the date.
    g.drawText(kMarkX, textPosition(row, column, cell).y(), mark == Mark::Tick ? kTick : kCross);
}
