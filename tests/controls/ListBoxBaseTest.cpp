/*
 * Drives a list box both through its public calls and through mouse events sent to its viewport,
 * then checks selection, painting, hit testing and stored cell data. A subclass overrides the
 * hooks, counting or storing what they receive and answering from plain fields that a test sets
 * beforehand. The fixture shows five rows of 20 pixels in a 200 by 200 list, and the expected
 * coordinates and row numbers are worked out from those sizes. Width strings are checked without a
 * widget, as a table run against the free function that parses them.
 */
#include "platform/Conventions.h"
#include "platform/Services.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/ListBoxColumnWidths.h"
#include "tests/controls/ListBoxTestSupport.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace ListBoxTesting;
using Platform::ListBox;
using Platform::ListBoxPoint;

namespace {

struct WidthCase {
    const char* text;
    int columns;
    int width;
    std::vector<int> expected;
};

class ColumnWidthsText : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidthsText, GivesEachColumnItsWidth)
{
    const WidthCase& c = GetParam();
    EXPECT_EQ(Platform::columnWidthsFromText(QString::fromUtf8(c.text), c.columns, c.width), c.expected) << c.text;
}

// Fixed and percent entries are taken off first and the stars share the rest by weight: "50,*,20"
// in 200 leaves 200 - 50 - 20 = 130, and "2*,*" in 90 gives 60 and 30. When nothing is left the
// star gets 0 and the fixed widths stand, even past the total. Entries beyond the column count are
// dropped, as the last row shows.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnWidthsText,
    ::testing::Values(WidthCase{"50,*,20", 3, 200, {50, 130, 20}},
                      WidthCase{"*,*", 2, 101, {50, 51}},  // the odd pixel goes to the last share
                      WidthCase{"25%,*", 2, 200, {50, 150}},
                      WidthCase{"2*,*", 2, 90, {60, 30}},
                      WidthCase{"50", 3, 200, {50, 75, 75}},  // missing entries stretch
                      WidthCase{"", 2, 100, {50, 50}},
                      WidthCase{"wide, *", 2, 100, {50, 50}},  // unreadable entries stretch
                      WidthCase{"100,*,200", 3, 150, {100, 0, 200}},  // too narrow: never negative
                      WidthCase{"20,20,20,20", 2, 100, {20, 20}}));

// Records what the hooks see and answers as told.
class ProbeList : public ListBox {
public:
    using ListBox::ListBox;
    bool backgroundHandled = false;
    QColor backgroundFill;  // drawn by the hook when valid
    int changes = 0;
    int deepestBackgroundRow = -1;
    bool takePresses = false;
    std::vector<ListBoxPoint> drags;
    std::vector<ListBoxPoint> ups;
    bool throwInPaint = false;

protected:
    bool Event_CellBackgroundPaint(QPainter& g, int row, int, const QRect& cell) override
    {
        if (throwInPaint)
            throw NilObjectException(QStringLiteral("no shift"));
        deepestBackgroundRow = std::max(deepestBackgroundRow, row);
        if (backgroundFill.isValid())
            g.fillRect(cell, backgroundFill);
        // True tells the list that the background is done, which leaves out its own selection
        // fill; with false the fill is still drawn.
        return backgroundHandled;
    }
    void Event_Change() override { ++changes; }
    bool Event_MouseDown(const ListBoxPoint&) override { return takePresses; }
    void Event_MouseDrag(const ListBoxPoint& p) override { drags.push_back(p); }
    void Event_MouseUp(const ListBoxPoint& p) override { ups.push_back(p); }
};

class ListBoxBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a frame or scroll bars the viewport keeps the full 200 by 200 pixels, which the
        // expected widths and row positions depend on.
        list.setFrameShape(QFrame::NoFrame);
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setColumnCount(3);
        list.setColumnWidths("50,*,20");
        list.setDefaultRowHeight(20);
        list.resize(200, 200);
        for (int r = 0; r < 5; ++r)
            list.addRow({QString::number(r), "b", "c"});
        list.show();
    }
    QPoint centre(int row, int column) const { return list.cellRect(row, column).center(); }

    ProbeList list;
};

TEST_F(ListBoxBase, StretchColumnFollowsTheWidth)
{
    EXPECT_EQ(list.columnWidthAt(0), 50);
    EXPECT_EQ(list.columnWidthAt(1), 130);
    list.resize(300, 200);
    EXPECT_EQ(list.columnWidthAt(1), 230);
    EXPECT_EQ(list.columnWidthAt(2), 20);
}

TEST_F(ListBoxBase, SelectionChangeIsReportedOncePerChange)
{
    click(list.viewport(), centre(2, 0));
    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(list.changes, 1);
    click(list.viewport(), centre(2, 1));
    EXPECT_EQ(list.changes, 1) << "a click on the selected row changes nothing";

    list.setSelectedRow(4);
    EXPECT_EQ(list.changes, 2);
    list.setSelectedRow(4);
    EXPECT_EQ(list.changes, 2);

    // Selected row 4 becomes row 3 once row 0 is gone. The number differs but the row is the same,
    // so no change is reported.
    list.removeRow(0);
    EXPECT_EQ(list.selectedRow(), 3) << "the selection stays with its row";
    EXPECT_EQ(list.changes, 2);

    list.removeRow(3);
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(list.changes, 3);

    // Two changes, from 3 to 5: selecting row 1, then losing it when the list is emptied.
    list.setSelectedRow(1);
    list.removeAllRows();
    EXPECT_EQ(list.changes, 5);
    EXPECT_THROW(list.setSelectedRow(0), OutOfBoundsException);
    EXPECT_EQ(list.changes, 5);
}

TEST_F(ListBoxBase, ClickBelowTheLastRowSelectsNone)
{
    list.setSelectedRow(1);
    // Five rows of 20 end at y = 100, so 150 hits no row. The count is 2: one for the set above,
    // one for this click.
    click(list.viewport(), QPoint(10, 150));
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(list.changes, 2);
}

TEST_F(ListBoxBase, HandledBackgroundSuppressesTheSelectionFill)
{
    list.setSelectedRow(1);
    const QPoint probe = centre(1, 0) + QPoint(20, 0);
    // Which palette group is used depends on whether the window is active, so either colour is
    // accepted. The mask drops alpha to match rgbAt.
    const QRgb highlight = list.palette().color(QPalette::Inactive, QPalette::Highlight).rgb() & 0xFFFFFF;
    const QRgb highlightActive = list.palette().color(QPalette::Active, QPalette::Highlight).rgb() & 0xFFFFFF;

    QImage shot = list.grab().toImage();
    const QRgb unhandled = rgbAt(shot, probe);
    EXPECT_TRUE(unhandled == highlight || unhandled == highlightActive);

    list.backgroundHandled = true;
    shot = list.grab().toImage();
    EXPECT_EQ(rgbAt(shot, probe), list.palette().color(QPalette::Base).rgb() & 0xFFFFFF);

    list.backgroundFill = QColor(0x12, 0x34, 0x56);
    shot = list.grab().toImage();
    EXPECT_EQ(rgbAt(shot, probe), 0x123456u);
}

TEST_F(ListBoxBase, RowPositionsBelowTheLastRowArePaintedThroughTheHook)
{
    list.backgroundFill = QColor(0x12, 0x34, 0x56);
    const QImage shot = list.grab().toImage();
    // Only rows 0 to 4 hold data; position 9 covers y = 180 to 199, where the pixel below is
    // taken.
    EXPECT_GE(list.deepestBackgroundRow, 9) << "200 pixels hold ten rows of 20";
    EXPECT_EQ(rgbAt(shot, QPoint(10, 190)), 0x123456u);
}

TEST_F(ListBoxBase, HitTestingAgreesWithCellRectWhenScrolled)
{
    // Forty rows of 20 need 800 pixels, so the list can scroll to row 7; at that position rows 7
    // to 16 are in view.
    for (int r = 5; r < 40; ++r)
        list.addRow({QString::number(r)});
    QSignalSpy scrolled(&list, &ListBox::scrollPositionChanged);
    list.setScrollPosition(7);
    ASSERT_EQ(scrolled.count(), 1);
    EXPECT_EQ(scrolled.at(0).at(0).toInt(), 7);

    for (const auto& [row, column] : {std::pair{7, 0}, {10, 1}, {12, 2}}) {
        const ListBoxPoint p = list.pointAt(centre(row, column));
        EXPECT_EQ(p.row, row);
        EXPECT_EQ(p.column, column);
    }
    // With no star the columns end at 120: x = 110 falls in column 2 (100 to 119), while 150 lies
    // past them all.
    list.setColumnWidths("50,50,20");
    EXPECT_EQ(list.cellRect(7, 1), QRect(50, 0, 50, 20));
    EXPECT_EQ(list.pointAt(QPoint(110, 5)).column, 2);
    EXPECT_EQ(list.pointAt(QPoint(150, 5)).column, -1) << "right of the last column";
}

TEST_F(ListBoxBase, DragIsClampedToTheCellsAndReleaseIsNot)
{
    list.setColumnWidths("50,50,20");
    list.takePresses = true;
    press(list.viewport(), centre(1, 1));
    EXPECT_EQ(list.selectedRow(), -1) << "a taken press skips the list's own selection";
    // With rows ending at y = 100 and columns at x = 120, these three points become cells (4, 1),
    // (0, 0) and (1, 2).
    drag(list.viewport(), QPoint(60, 170));  // below the last row
    drag(list.viewport(), QPoint(-30, -40));  // above and left of the list
    drag(list.viewport(), QPoint(150, 30));  // right of the last column
    release(list.viewport(), QPoint(60, 170));

    ASSERT_EQ(list.drags.size(), 3u);
    EXPECT_EQ(list.drags[0].row, 4);
    EXPECT_EQ(list.drags[0].column, 1);
    EXPECT_EQ(list.drags[1].row, 0);
    EXPECT_EQ(list.drags[1].column, 0);
    EXPECT_EQ(list.drags[2].row, 1);
    EXPECT_EQ(list.drags[2].column, 2);
    ASSERT_EQ(list.ups.size(), 1u);
    // The release uses the same point as the first drag but keeps row -1, so a hook can tell that
    // it happened outside the rows. Its column is still found from x = 60.
    EXPECT_EQ(list.ups[0].row, -1);
    EXPECT_EQ(list.ups[0].column, 1);
}

TEST_F(ListBoxBase, FailingPaintHookIsReportedOnceAndPaintingGoesOn)
{
    int reports = 0;
    Platform::setUnhandledExceptionHandler([&](const RuntimeException&) {
        ++reports;
        return true;
    });
    list.throwInPaint = true;
    // The hook throws whenever it is called, yet a single report is expected across both grabs.
    list.grab();
    list.grab();
    // The handler captures a local by reference, so it is removed before the test returns.
    Platform::setUnhandledExceptionHandler(nullptr);
    EXPECT_EQ(reports, 1);
}

TEST_F(ListBoxBase, CheckBoxCellTogglesAndReportsItsAction)
{
    list.setColumnType(0, Platform::ListBoxColumnType::CheckBox);
    QSignalSpy actions(&list, &ListBox::cellAction);
    const QRect cell = list.cellRect(2, 0);
    // checkBoxRect is given a cell at the origin, so its centre is an offset; adding the cell's
    // corner gives the viewport point.
    const QPoint box = cell.topLeft() + list.checkBoxRect(QRect(QPoint(0, 0), cell.size())).center();
    click(list.viewport(), box);
    EXPECT_TRUE(list.cellCheck(2, 0));
    click(list.viewport(), box);
    EXPECT_FALSE(list.cellCheck(2, 0));
    EXPECT_EQ(actions.count(), 2);
    click(list.viewport(), cell.topLeft() + QPoint(40, 10));  // beside the box
    EXPECT_EQ(actions.count(), 2);
}

TEST_F(ListBoxBase, AScreenReaderReadsACellAsStoredAndNoLongerThanItIsShown)
{
    ListBox& l = list;
    // U+202E is the right-to-left override, which can reorder the text shown after it. The cell
    // stores the isolated form for display, while the accessible text gives back the name as
    // passed in.
    const QString name = QStringLiteral("Ng") + QChar(0x202E);
    const int row = l.addShownRow({Platform::ShownText::name(name), QStringLiteral("plain")});
    EXPECT_EQ(l.cellText(row, 0), Platform::isolatedName(name));
    EXPECT_EQ(l.cellAccessibleText(row, 0), name);
    EXPECT_EQ(l.cellAccessibleText(row, 1), "plain");
    // A new text drops what was read for the old one.
    l.setCellText(row, 0, QStringLiteral("other"));
    EXPECT_EQ(l.cellAccessibleText(row, 0), "other");

    // A long text is kept whole, and handed out shortened wherever it is laid out.
    const QString longText(100000, 'x');
    l.setCellText(row, 1, longText);
    l.setCellToolTip(row, 1, longText);
    EXPECT_EQ(l.cellText(row, 1), longText);
    const QAbstractItemModel* model = static_cast<QAbstractItemView&>(l).model();
    const QModelIndex cell = model->index(row, 1);
    EXPECT_EQ(model->data(cell, Qt::EditRole).toString(), longText);
    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)})
        EXPECT_EQ(model->data(cell, role).toString(), Platform::shortenedName(longText)) << role;
}

TEST_F(ListBoxBase, CellsOutsideTheListThrow)
{
    // Valid rows are 0 to 4 and columns 0 to 2, so 5 and 3 are each one past the end.
    EXPECT_THROW(list.cellText(5, 0), OutOfBoundsException);
    EXPECT_THROW(list.setCellTag(0, 3, 1), OutOfBoundsException);
    EXPECT_THROW(list.removeRow(-1), OutOfBoundsException);
    list.setCellTag(4, 2, 42);
    list.insertRow(0, {"new"});
    EXPECT_EQ(list.cellTag(5, 2).toInt(), 42) << "tags move with their row";
    EXPECT_EQ(list.cellText(0, 0), "new");
}

} // namespace
