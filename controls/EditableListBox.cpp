/*
 * Adds editable columns, cells that act as buttons, Tab movement and striped rows to a list box.
 * Event_Open turns the comma-separated column strings into text field columns and the built-in
 * button array; painting, accessibility and mouse handling then look cells up in that array, so
 * they agree on what is a button. A mouse press records its cell, and the release raises
 * ButtonPressed only for that same cell. ChangeTriggered depends on mChangeEventEnabled, the flag
 * that EmptyAllRows and SetListIndexOnly hand to a QuietGate.
 */
#include "controls/EditableListBox.h"
#include "controls/QuietGate.h"

#include "core/Module_Global.h"
#include "core/Pictures.h"
#include "core/modAlerts.h"
#include "platform/Conventions.h"
#include "platform/Services.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using Platform::ListBoxPoint;
using Platform::toQColor;

const QString EditableListBox::kTrashConfirmation = QStringLiteral("Are you sure you want to delete this record?");

namespace {
constexpr Platform::Color kStripeEven = 0xF3F6FA;
constexpr Platform::Color kStripeOdd = 0xFFFFFF;
constexpr Platform::Color kPopupMarker = 0x999999;
}

EditableListBox::EditableListBox(QWidget* parent) : Platform::ListBox(parent) {}

// ---------------------------------------------------------------- column lists

QStringList EditableListBox::SplitColumnList(const QString& text)
{
    // Splitting an empty string would give one empty entry, not an empty list.
    if (text.isEmpty())
        return {};
    // Empty parts are kept because an entry's position is its column in the built-in list:
    // "trash,,add" puts the add button in column 2.
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

std::int64_t EditableListBox::EditableColumnIndex(const QString& entry)
{
    // Reads the number at the start and ignores what follows: " 2.9x" gives 2 and "1e1" gives 10.
    // Text without a leading number gives 0, which is the first column.
    static const QRegularExpression leadingNumber(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = leadingNumber.match(entry);
    if (!m.hasMatch())
        return 0;
    const double value = std::trunc(m.captured(1).toDouble());
    // A number too large for a double, such as 1e999, arrives as infinity and gives 0.
    if (!std::isfinite(value))
        return 0;
    constexpr double limit = static_cast<double>(std::numeric_limits<int>::max());
    // Converting an out-of-range double to an integer is undefined, so it is clamped first: 1e12
    // becomes 2147483647.
    return static_cast<std::int64_t>(std::clamp(value, -limit, limit));
}

bool EditableListBox::IsButtonColumn(const QString& buttonColumns, int column)
{
    // Whole entries are compared as text, so column 2 is not found in "12", and " 2" with a space
    // does not match either.
    return column >= 0 && SplitColumnList(buttonColumns).contains(QString::number(column));
}

EditableListBox::ButtonKind EditableListBox::KindOf(const QString& entry)
{
    if (entry.isEmpty())
        return ButtonKind::None;
    const auto is = [&](const char* name) { return entry.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("trash"))
        return ButtonKind::Trash;
    if (is("add"))
        return ButtonKind::Add;
    if (is("remove"))
        return ButtonKind::Remove;
    if (is("collection"))
        return ButtonKind::Collection;
    if (is("popup"))
        return ButtonKind::Popup;
    // Text that is none of the known words makes a button with that text as its caption.
    return ButtonKind::Caption;
}

QString EditableListBox::entryAt(int column) const
{
    // A column past the last entry gives an empty string, which KindOf reads as None, so it is an
    // ordinary cell.
    return column >= 0 && column < mBuiltInButtonArray.size() ? mBuiltInButtonArray[column] : QString();
}

EditableListBox::ButtonKind EditableListBox::ButtonKindAt(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return ButtonKind::None;
    return KindOf(entryAt(column));
}

QString EditableListBox::ButtonName(ButtonKind kind, const QString& entry)
{
    switch (kind) {
    case ButtonKind::Trash: return QStringLiteral("Delete");
    case ButtonKind::Add: return QStringLiteral("Add");
    case ButtonKind::Remove: return QStringLiteral("Remove");
    case ButtonKind::Collection: return QStringLiteral("Collection");
    case ButtonKind::Caption: return entry;
    case ButtonKind::None:
    case ButtonKind::Popup: break;
    }
    return {};
}

std::optional<QString> EditableListBox::Event_CellAccessibleText(int row, int column, int role) const
{
    // A button cell draws a picture, not its text: it is read as the button
    // and the row it acts on. A pop-up cell shows its text.
    const ButtonKind kind = ButtonKindAt(row, column);
    if (kind == ButtonKind::None || kind == ButtonKind::Popup)
        return std::nullopt;
    if (role == Qt::AccessibleTextRole)
        return ButtonName(kind, entryAt(column));
    if (role != Qt::AccessibleDescriptionRole)
        return std::nullopt;
    // RowName has the first say. Without it, the first cell with text that is not a button or
    // pop-up describes the row, so a row of trash, empty and "Invoice" is described by its third
    // cell.
    if (RowName)
        return RowName(row);
    for (int c = 0; c < columnCount(); ++c)
        if (ButtonKindAt(row, c) == ButtonKind::None && !cellText(row, c).isEmpty())
            return cellAccessibleText(row, c);
    return QString();
}

// ---------------------------------------------------------------- operations

void EditableListBox::ChangeEventEnabled(bool enabled)
{
    mChangeEventEnabled = enabled;
}

void EditableListBox::EmptyAllRows()
{
    QuietGate quiet(mChangeEventEnabled);
    removeAllRows();
}

void EditableListBox::SetListIndexOnly(int index)
{
    QuietGate quiet(mChangeEventEnabled);
    setSelectedRow(index);
}

void EditableListBox::SetBuiltInButtons()
{
    const QStringList entries = SplitColumnList(BuiltInButtonColumns);
    // An empty list leaves the earlier buttons in place, so clearing the string does not remove
    // them.
    if (entries.isEmpty())
        return;
    mBuiltInButtonArray = entries;
}

void EditableListBox::SetBuiltInButtons(const QString& text)
{
    // Empty text keeps the stored columns and just applies them again.
    if (!text.isEmpty())
        BuiltInButtonColumns = text;
    SetBuiltInButtons();
}

void EditableListBox::Event_Open()
{
    for (const QString& entry : SplitColumnList(EditableColumns)) {
        const std::int64_t column = EditableColumnIndex(entry);
        // A column the list does not have is left alone.
        if (column >= 0 && column < columnCount())
            setColumnType(static_cast<int>(column), Platform::ListBoxColumnType::TextField);
    }
    SetBuiltInButtons();
    if (DropFileEnabled)
        setAcceptFileDrops(true);
    // Raised last, so a slot finds the column types and buttons already set.
    emit PostOpen();
}

void EditableListBox::Event_Change()
{
    if (mChangeEventEnabled)
        emit ChangeTriggered();
}

// ---------------------------------------------------------------- keys

bool EditableListBox::Event_CellKeyDown(int row, int column, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab)
        return false;
    // The direction comes from the Shift state alone, not from which of the two Tab codes arrived.
    const bool shift = Platform::modifiers().current().testFlag(Qt::ShiftModifier);
    const int last = lastColumnIndex();
    // Opens the first editable cell from a starting column in the given direction. A start outside
    // the columns, as when moving right from the last one, ends the loop at once and gives false.
    const auto editFirstFrom = [&](int r, int from, int step) {
        for (int c = from; c >= 0 && c <= last; c += step)
            if (isEditableColumn(c)) {
                editCell(r, c);
                return true;
            }
        return false;
    };
    if (!shift) {
        // With columns 1 and 3 editable, Tab goes from row 2, column 3 to row 3, column 1. One
        // further row is enough to try, because being editable depends on the column and not on
        // the row.
        if (editFirstFrom(row, column + 1, 1))
            return true;
        if (row + 1 < rowCount())
            return editFirstFrom(row + 1, 0, 1);
        // The last row: back to its own first editable cell.
        return editFirstFrom(row, 0, 1);
    }
    if (editFirstFrom(row, column - 1, -1))
        return true;
    // Shift+Tab does not wrap: in the first row, with nothing editable to the left, the answer is
    // false.
    if (row - 1 >= 0)
        return editFirstFrom(row - 1, last, -1);
    return false;
}

// ---------------------------------------------------------------- painting

bool EditableListBox::Event_CellBackgroundPaint(QPainter& g, int row, int column, const QRect& cell)
{
    // The stripe is laid down first, since icons and captions leave parts of the cell uncovered.
    g.fillRect(cell, toQColor(row % 2 == 0 ? kStripeEven : kStripeOdd));
    const ButtonKind kind = ButtonKindAt(row, column);
    // A hook that is not set counts as false.
    if (kind == ButtonKind::None)
        return PostCellBackgroundPaint && PostCellBackgroundPaint(g, row, column, cell);

    const bool hovered = row == mHoverRow && column == mHoverColumn;
    switch (kind) {
    case ButtonKind::Popup:
        // The marker is drawn with the text: the selection highlight, which
        // this answer lets through, would otherwise paint over it.
        return false;
    case ButtonKind::Caption: paintCaptionButton(g, entryAt(column), cell, hovered); return true;
    default: paintIcon(g, kind, cell, hovered); return true;
    }
}

void EditableListBox::paintIcon(QPainter& g, ButtonKind kind, const QRect& cell, bool hovered) const
{
    const QImage* picture = nullptr;
    Platform::Color hoverColour = 0xFF0000;
    switch (kind) {
    case ButtonKind::Trash: picture = Pictures::icontrashcan(); break;
    case ButtonKind::Remove: picture = Pictures::iconremove(); break;
    case ButtonKind::Add:
        picture = Pictures::iconadd();
        hoverColour = 0x0000FF;
        break;
    case ButtonKind::Collection:
        picture = Pictures::iconcollection();
        hoverColour = 0x0000FF;
        break;
    default: return;
    }
    // Two units stay free above and below: a cell 20 high and 50 wide gets an icon of 16 at x 17.
    const int side = cell.height() - 4;
    if (!picture || picture->isNull() || side <= 0)
        return;
    // Tint where the icon is drawn: the icon's own pixels act as the mask.
    const qreal ratio = devicePixelRatioF();
    // Rounded up so that the last partial pixel is covered: 15 at ratio 1.25 is 18.75, which
    // becomes 19.
    const int pixels = static_cast<int>(std::ceil(side * ratio));
    QImage tint(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    tint.setDevicePixelRatio(ratio);
    tint.fill(toQColor(hovered ? hoverColour : 0x000000));
    {
        QPainter mask(&tint);
        mask.setRenderHint(QPainter::SmoothPixmapTransform);
        // Only the picture's alpha counts here; its own colours are dropped in favour of the tint.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(QRectF(0, 0, side, side), *picture, QRectF(picture->rect()));
    }
    // The position uses the cell's width but not its x, so the painter's origin must be the cell's
    // top left corner.
    g.drawImage(QPointF((cell.width() - side) / 2.0, 2.0), tint);
}

void EditableListBox::paintCaptionButton(QPainter& g, const QString& caption, const QRect& cell,
                                         bool hovered) const
{
    using Module_Global::GenericButtonEnum;
    const GenericButtonEnum state = hovered ? GenericButtonEnum::Hover : GenericButtonEnum::Normal;
    const qreal w = cell.width();
    const qreal h = cell.height();
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(toQColor(Module_Global::GenericButtonColor(GenericButtonEnum::Border, state)), 1));
    g.setBrush(toQColor(Module_Global::GenericButtonColor(GenericButtonEnum::Fill, state)));
    // The half units centre the one-unit pen on whole pixels at ratio 1. In a cell 60 wide the
    // frame runs from 3.5 to 56.5.
    g.drawRoundedRect(QRectF(3.5, 1.5, w - 7, h - 3), 2, 2);
    QFont f = font();
    f.setPixelSize(10);
    g.setFont(f);
    const QFontMetricsF fm(f);
    g.setPen(toQColor(Module_Global::GenericButtonColor(GenericButtonEnum::Caption, state)));
    // The baseline is counted from the top, whatever the cell's height. A caption wider than the
    // cell starts left of it and runs over equally on both sides.
    g.drawText(QPointF((w - fm.horizontalAdvance(caption)) / 2, 12 - fm.descent()), caption);
    g.restore();
}

bool EditableListBox::Event_CellTextPaint(QPainter& g, int row, int column, const QRect& cell, int x, int y)
{
    // The marker does not affect the result, which is the hook's own answer.
    if (ButtonKindAt(row, column) == ButtonKind::Popup)
        paintPopupMarker(g, cell);
    return PreCellTextPaint && PreCellTextPaint(g, row, column, cell, x, y);
}

void EditableListBox::paintPopupMarker(QPainter& g, const QRect& cell) const
{
    const int w = cell.width();
    // A triangle pointing down in the top right corner: in a cell 40 wide it spans 30 to 40, with
    // its tip at 35, 10.
    const QPoint corners[3] = {QPoint(w - 10, 2), QPoint(w, 2), QPoint(w - 5, 10)};
    g.save();
    g.setPen(Qt::NoPen);
    g.setBrush(toQColor(kPopupMarker));
    g.drawPolygon(corners, 3);
    g.restore();
}

// ---------------------------------------------------------------- pointer

void EditableListBox::Event_MouseMove(const ListBoxPoint& p)
{
    // Raised for every move, even within one cell, so it comes before the early return.
    emit PreMouseMove(p.x, p.y);
    if (p.row == mHoverRow && p.column == mHoverColumn)
        return;
    const int oldRow = mHoverRow;
    const int oldColumn = mHoverColumn;
    mHoverColumn = p.column;
    mHoverRow = p.row;
    // Both cells are invalidated after the fields change, so the repaint sees the new hover cell:
    // the old one loses its hover colour and the new one gains it.
    invalidateCell(oldRow, oldColumn);
    invalidateCell(mHoverRow, mHoverColumn);
}

void EditableListBox::Event_MouseExit()
{
    const int oldRow = mHoverRow;
    const int oldColumn = mHoverColumn;
    mHoverRow = -1;
    mHoverColumn = -1;
    invalidateCell(oldRow, oldColumn);
}

bool EditableListBox::Event_MouseDown(const ListBoxPoint& p)
{
    // A column counts as a button if it is listed in ButtonColumns or has a built-in entry; other
    // presses are not recorded.
    if (!IsButtonColumn(ButtonColumns, p.column) && ButtonKindAt(p.row, p.column) == ButtonKind::None)
        return false;
    mPressRow = p.row;
    mPressColumn = p.column;
    // Selected before the release, so the page shows the record the button acts on.
    setSelectedRow(p.row);
    return true;
}

void EditableListBox::Event_MouseUp(const ListBoxPoint& p)
{
    // The press is copied and cleared before anything else, so no early return, question or slot
    // can leave an old press for the next release.
    const int pressRow = mPressRow;
    const int pressColumn = mPressColumn;
    mPressRow = -1;
    mPressColumn = -1;
    if (p.column < 0 || p.column > BuiltInButtonUbound())
        return;
    const QString entry = entryAt(p.column);
    // A column within the built-in list but without an entry raises a plain MouseUp: with
    // "trash,,add" that is column 1.
    if (entry.isEmpty()) {
        emit MouseUp(p.x, p.y);
        return;
    }
    if (p.row < 0 || p.row >= rowCount())
        return;
    // Only the cell that was pressed is reported: a press on one row's trash
    // released over another row must not act on a record nobody confirmed.
    if (p.row != pressRow || p.column != pressColumn)
        return;
    // The question comes after the cell checks, so a stray release asks nothing. A refusal raises
    // no signal.
    if (ConfirmTrash && KindOf(entry) == ButtonKind::Trash && !confirmTrash())
        return;
    emit ButtonPressed(entry, p.row, p.column);
}

// Any answer other than 1 counts as a refusal.
bool EditableListBox::confirmTrash()
{
    // No parent: the question blocks the whole application, not just this window.
    return modAlerts::Alert(modAlerts::AlertTypes::Caution, kTrashConfirmation, QString(), QStringLiteral("Proceed"),
                            QStringLiteral("Cancel"), QString(), nullptr)
        == 1;
}
