/*
 * Checks which cells the grid marks under the pointer and for a selection: fills are read from
 * CellMarkerHighlightDict, outlines from CellMarkerBorderDict. The hover tests show the window,
 * choose a shift or a mode, move the pointer and read both; some then click, to compare the marks
 * with what is really placed. The selection cases set the anchor and end directly and call
 * SelectCells, so they need no mouse. Other tests load a shorter term or a shortened day, to see
 * that the marks keep to the cells and slots that exist.
 */
#include "tests/roster/grid/GridFixture.h"

#include "platform/Json.h"

#include <QTest>

using Roster::CellMarker;
using T = Roster::CellMarker::MarkerTypes;

namespace {

class GridHover : public GridTest {
protected:
    // The columns whose registrars are shown as able to take the chosen shift on that row, in
    // ascending order.
    std::vector<int> filledColumns(int r) const
    {
        std::vector<int> columns;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->CellMarkerHighlightDict().contains(r, c))
                columns.push_back(c);
        return columns;
    }
};

TEST_F(GridHover, MinimumSeniorityLeavesOutTheJuniorSum)
{
    show();
    // Bravo (level 1) holds the partner shift on Tuesday 03-05.
    choose("Partner");
    click(1, 1);
    choose("Senior");
    // With blocks off only the hovered day counts, so the result depends on Tuesday alone.
    grid->setAssignShiftBlocks(false);
    hover(1, 0);
    // Alpha 3 + 1 = 4 passes; Charlie 2 + 1 = 3 fails; Bravo's slot is taken; Delta 5.
    EXPECT_EQ(filledColumns(1), (std::vector<int>{0, 3}));

    // No new hover follows: the switch itself must refresh the fills. Charlie comes in without the
    // rule, while Bravo stays out because of the shift already held.
    grid->setValidateRules(false);
    EXPECT_EQ(filledColumns(1), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(GridHover, BlockOutlineFollowsTheModeAndTheColumn)
{
    show();
    choose("NightBlock");
    // Row 3, a Thursday in the middle of the block, so the outline has to reach back to Monday as
    // well as forward to Sunday.
    hover(row("2024-03-07"), 0);
    EXPECT_EQ(grid->FocusRows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // A reference, so each later check reads the grid's current outlines and not a copy from this
    // point.
    const auto& borders = grid->CellMarkerBorderDict();
    // One piece for each of the seven days: a top, five middles and a bottom.
    ASSERT_EQ(borders.count(), 7);
    EXPECT_EQ(borders.find(0, 0)->Type, T::ColumnTop);
    EXPECT_EQ(borders.find(3, 0)->Type, T::ColumnMiddle);
    EXPECT_EQ(borders.find(6, 0)->Type, T::ColumnBottom);
    EXPECT_EQ(borders.find(0, 0)->HighlightColor, RosterListBox::kOutlineEligibleColor);
    // Charlie's leave lies outside this week; everyone can take it.
    EXPECT_EQ(grid->CellMarkerHighlightDict().count(), 4 * 7);
    EXPECT_EQ(grid->CellMarkerHighlightDict().find(2, 1)->HighlightColor, shift("NightBlock").ShiftColor());

    struct Case {
        RosterListBox::Modes mode;
        int column;
        Platform::Color colour;
        T piece;
        int fills;
    };
    const Case cases[] = {
        {RosterListBox::Modes::Clear, 1, RosterListBox::kOutlineClearColor, T::Outline, 0},
        {RosterListBox::Modes::Leave, 2, RosterListBox::kOutlineLeaveColor, T::Outline, 0},
        {RosterListBox::Modes::Select, 2, 0, T::Outline, 0},
    };
    // NightBlock is still the chosen shift, yet outside Assign mode just the hovered cell is
    // outlined and nothing is filled.
    for (const Case& c : cases) {
        grid->setMode(c.mode);
        hover(row("2024-03-07"), c.column);
        EXPECT_EQ(grid->CellMarkerHighlightDict().count(), c.fills);
        // Hovering in Select mode draws nothing, so this row's colour and piece are not compared.
        if (c.mode == RosterListBox::Modes::Select) {
            EXPECT_TRUE(borders.isEmpty());
            continue;
        }
        ASSERT_EQ(borders.count(), 1);
        EXPECT_EQ(borders.find(3, c.column)->Type, c.piece);
        EXPECT_EQ(borders.find(3, c.column)->HighlightColor, c.colour);
    }

    // Assign again: a column whose registrar cannot take the block is outlined grey.
    grid->setMode(RosterListBox::Modes::Assign);
    choose("Night");
    hover(row("2024-03-20"), 1);
    // Only the column changes here, so the outline must be redrawn even though the focus row does
    // not move.
    hover(row("2024-03-20"), 2); // Charlie on leave, same focus row
    EXPECT_FALSE(grid->CellMarkerHighlightDict().contains(row("2024-03-20"), 2));
    EXPECT_EQ(borders.find(row("2024-03-20"), 2)->HighlightColor, RosterListBox::kOutlineColor);

    // Leaving the grid takes every hover mark off.
    QEvent leave(QEvent::Leave);
    // The event is sent to the viewport, the widget that the mouse helpers address too.
    QCoreApplication::sendEvent(grid->viewport(), &leave);
    EXPECT_TRUE(grid->CellMarkerHighlightDict().isEmpty());
    EXPECT_TRUE(borders.isEmpty());
    EXPECT_EQ(grid->HoverCellRow(), -1);
}

TEST_F(GridHover, PopulationDropsEverythingNamingOldCells)
{
    show();
    choose("NightBlock");
    // Row 20, column 3 will not exist in the next term, so any mark or step kept from here would
    // name a cell outside the new grid.
    hover(20, 3);
    click(20, 3);
    ASSERT_FALSE(grid->CellMarkerHighlightDict().isEmpty() && grid->CellMarkerBorderDict().isEmpty());
    ASSERT_FALSE(grid->RosterSnapshots().empty());

    // A shorter term with two registrars.
    const std::int64_t small = doc.addTerm(2024, 2, QStringLiteral("2024-04-01"), QStringLiteral("2024-04-05"));
    Roster::setCurrentTermID(small);
    ASSERT_EQ(Roster::InitializeTerm({regs[0], regs[1]}), Roster::InitializeTermResult::Created);
    Roster::LoadCurrentTerm();
    grid->InitializeDailyRoster();

    // Monday 04-01 to Friday 04-05, with only Alpha and Bravo.
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_TRUE(grid->CellMarkerHighlightDict().isEmpty());
    EXPECT_TRUE(grid->CellMarkerBorderDict().isEmpty());
    EXPECT_TRUE(grid->FocusRows().empty());
    EXPECT_EQ(grid->HoverCellRow(), -1);
    EXPECT_EQ(grid->CellSelectRowStart(), -1);
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    // The steps of the old term are gone, so there is nothing to undo; that still counts as
    // handled.
    EXPECT_TRUE(grid->EditUndoHandler());
    // Paints the whole grid once, so a leftover reference to an old cell would be met while
    // drawing.
    grid->grab();
    EXPECT_TRUE(reports.empty());
}

TEST_F(GridHover, HighlightsOnlyWhereAClickWouldPlaceTheShift)
{
    show();
    // Wednesday 03-13 and Sunday 03-17 are public holidays.
    struct Case {
        const char* name;
        const char* shift;
        bool blocks;
        const char* hovered;
        bool filled;
        int placed; // days the click writes in Alpha's column
    } cases[] = {
        {"weekday shift on a weekday holiday", "Weekday", false, "2024-03-13", false, 0},
        {"weekend shift on a weekend holiday", "Weekend", false, "2024-03-17", false, 0},
        {"weekday block hovered on its holiday", "Weekday", true, "2024-03-13", false, 0},
        {"weekday block around a holiday", "Weekday", true, "2024-03-12", true, 4},
        {"night shift on a holiday", "Night", false, "2024-03-13", true, 1},
    };
    for (const Case& c : cases) {
        choose(c.shift);
        grid->setAssignShiftBlocks(c.blocks);
        // Hover and click use the same cell, so the fill is a promise that the click has to keep.
        hover(row(c.hovered), 0);
        EXPECT_EQ(grid->CellMarkerHighlightDict().contains(row(c.hovered), 0), c.filled) << c.name;
        click(row(c.hovered), 0);
        int placed = 0;
        for (int r = 0; r < grid->rowCount(); ++r)
            placed += holderColumn(r, c.shift) == 0 ? 1 : 0;
        // The block hovered on 03-12 runs from 03-11 to 03-15; the holiday on 03-13 drops out,
        // which leaves 4 of 5 days.
        EXPECT_EQ(placed, c.placed) << c.name;
        // The refusal tooltip appears exactly when the click places nothing.
        EXPECT_EQ(grid->tooltips.empty(), c.placed > 0) << c.name;
        // Takes all placed days off again, so the next case counts from an empty column.
        while (!grid->RosterSnapshots().empty())
            grid->EditUndoHandler();
        grid->tooltips.clear();
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(GridHover, AStoredDayShorterThanTheShiftListIsReadWithinItsSlots)
{
    show();
    // Bravo holds the partner shift on Tuesday 03-05; Monday 03-04 keeps only
    // its first five slots, so the partner's slot (the sixth) is missing.
    choose("Partner");
    grid->setAssignShiftBlocks(false);
    click(1, 1);
    const auto& termShifts = Roster::CurrentTermShifts();
    // Pins the order of the list: the five slots kept below must include the senior shift, index
    // 4, and miss the partner shift, index 5.
    ASSERT_EQ(termShifts[4]->Shift_ID, shifts["Senior"]);
    ASSERT_EQ(termShifts[5]->Shift_ID, shifts["Partner"]);
    QStringList five;
    for (size_t i = 0; i < 5; ++i)
        five << QStringLiteral("{\"Shift_ID\":%1,\"AllocatedReg\":null}").arg(termShifts[i]->Shift_ID);
    // Only Monday is named in the JSON. Tuesday keeps its full day, with Bravo on the partner
    // shift.
    Roster::CurrentTermDailyRoster()->LoadDictionary(
        Platform::parseJson(QStringLiteral("{\"2024-03-04\":[%1]}").arg(five.join(QLatin1Char(',')))));

    choose("Senior");
    hover(0, 0);
    // Nobody holds the partner shift there: everyone may take the senior shift.
    EXPECT_EQ(filledColumns(0), (std::vector<int>{0, 1, 2, 3}));
    // On Tuesday the partner is known again, so the sum rule applies as before: Charlie fails with
    // 2 + 1 = 3 and Bravo already has a shift.
    hover(1, 0);
    EXPECT_EQ(filledColumns(1), (std::vector<int>{0, 3}));
    EXPECT_TRUE(reports.empty());
}

// One selection per row: anchor, end, then the pieces expected (row, column,
// type; -1 type for a fill alone) and the number of fills.
struct SelectionCase {
    const char* name;
    int rowStart, columnStart, rowEnd, columnEnd;
    std::vector<std::tuple<int, int, int>> pieces;
    int fills;
};

class GridSelection : public GridTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(GridSelection, MarksTheRectangle)
{
    const SelectionCase& c = GetParam();
    grid->setMode(RosterListBox::Modes::Select);
    // The setters only store the corners; SelectCells below works out the rectangle and draws it.
    grid->setCellSelectRowStart(c.rowStart);
    grid->setCellSelectColumnStart(c.columnStart);
    grid->setCellSelectRowEnd(c.rowEnd);
    grid->setCellSelectColumnEnd(c.columnEnd);
    grid->SelectCells();
    EXPECT_EQ(grid->CellMarkerHighlightDict().count(), c.fills);
    int outlined = 0;
    for (const auto& [r, col, type] : c.pieces) {
        EXPECT_TRUE(grid->CellMarkerHighlightDict().contains(r, col)) << r << "," << col;
        const CellMarker* piece = grid->CellMarkerBorderDict().find(r, col);
        // A cell inside the rectangle, such as (3, 1) in ThreeByThree, touches no edge: it is
        // filled but has no outline piece.
        if (type < 0) {
            EXPECT_EQ(piece, nullptr) << r << "," << col;
            continue;
        }
        ++outlined;
        ASSERT_NE(piece, nullptr) << r << "," << col;
        EXPECT_EQ(static_cast<int>(piece->Type), type) << r << "," << col;
        EXPECT_EQ(piece->HighlightColor, RosterListBox::kSelectionOutlineColor);
    }
    // Together with the checks above, this rules out outline pieces on cells the case does not
    // list.
    EXPECT_EQ(grid->CellMarkerBorderDict().count(), outlined);
    for (const CellMarker& m : grid->CellMarkerHighlightDict().markers())
        EXPECT_EQ(m.HighlightColor, RosterListBox::kSelectionFillColor);
}

// The corners may come in either order: ThreeByThree runs from (4, 2) up to (2, 0). An end outside
// the grid is clamped, so column 9 becomes 3, row 99 becomes 25 and row -1 becomes 0. A start of
// -1 is not clamped but means that no cell is selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridSelection,
    ::testing::Values(
        SelectionCase{"SingleCell", 4, 2, 4, 2, {{4, 2, 10}}, 1},
        SelectionCase{"OneRow", 5, 1, 5, 3, {{5, 1, 12}, {5, 2, 16}, {5, 3, 13}}, 3},
        SelectionCase{"OneColumn", 1, 3, 4, 3, {{1, 3, 11}, {2, 3, 15}, {3, 3, 15}, {4, 3, 14}}, 4},
        SelectionCase{"ThreeByThree", 4, 2, 2, 0,
                      {{2, 0, 2}, {2, 1, 3}, {2, 2, 4}, {3, 0, 5}, {3, 1, -1}, {3, 2, 6}, {4, 0, 7}, {4, 1, 8}, {4, 2, 9}},
                      9},
        SelectionCase{"ClampedToLastColumn", 0, 3, 1, 9, {{0, 3, 11}, {1, 3, 14}}, 2},
        SelectionCase{"PastTheLastRow", 24, 0, 99, 0, {{24, 0, 11}, {25, 0, 14}}, 2},
        SelectionCase{"EndAboveTheFirstRow", 2, 1, -1, 1, {{0, 1, 11}, {1, 1, 15}, {2, 1, 14}}, 3},
        SelectionCase{"NoCell", -1, -1, -1, -1, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridHover, SelectModePressAndDragSelect)
{
    show();
    choose("Night");
    hover(3, 1);
    ASSERT_FALSE(grid->CellMarkerBorderDict().isEmpty());
    // The change of mode alone must take off the hover outline, without the pointer moving.
    grid->setMode(RosterListBox::Modes::Select);
    EXPECT_TRUE(grid->CellMarkerBorderDict().isEmpty());
    EXPECT_FALSE(grid->CellsSelected());

    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(4, 2));
    EXPECT_TRUE(grid->CellsSelected());
    QTest::mouseMove(grid->viewport(), centre(2, 0));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(2, 0));
    // The anchor stays where the button went down and the end follows the pointer, even up and to
    // the left. The corners are stored as dragged, not sorted.
    EXPECT_EQ(grid->CellSelectRowStart(), 4);
    EXPECT_EQ(grid->CellSelectColumnStart(), 2);
    EXPECT_EQ(grid->CellSelectRowEnd(), 2);
    EXPECT_EQ(grid->CellSelectColumnEnd(), 0);
    // Rows 2 to 4 by columns 0 to 2.
    EXPECT_EQ(grid->CellMarkerHighlightDict().count(), 9);
    EXPECT_EQ(grid->CellMarkerBorderDict().find(2, 0)->Type, T::TopLeft);
    // Selecting changes no day, so there is nothing to undo.
    EXPECT_TRUE(grid->RosterSnapshots().empty());

    grid->setMode(RosterListBox::Modes::Assign);
    EXPECT_FALSE(grid->CellsSelected());
}

} // namespace
