/*
 * Drives the roster grid with mouse input and checks that an action leaves the same result
 * everywhere it is kept: the cell texts, the roster in memory, the stored texts, the undo steps
 * and the events collected in assigned and cleared. Most tests show the grid, choose a shift or
 * set a mode, click a cell, and often undo the step with EditUndoHandler. Stored texts are read
 * before the action so that a refusal or an undo can be compared with them. Tests that change the
 * shifts behind the grid call DropShiftDictAll before they use them.
 */
#include "tests/roster/grid/GridFixture.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"

#include <QTest>

using Roster::DailyAllocation;

namespace {

// A name as the roster shows it: isolated.
QString I(const char* name) { return Platform::isolatedName(QString::fromLatin1(name)); }

class GridClick : public GridTest {};

// Three clicks leave three undo steps, and the reset adds a fourth that holds all the days it
// emptied. One undo must therefore bring back the cell texts, the stored roster and the roster in
// memory together.
TEST_F(GridClick, ResetIsOneUndoStep)
{
    show();
    choose("NightBlock");
    click(row("2024-03-07"), 3);
    choose("Night");
    click(row("2024-03-20"), 0);
    grid->setMode(RosterListBox::Modes::Leave);
    click(row("2024-03-22"), 1);
    grid->setMode(RosterListBox::Modes::Assign);
    const QString roster = stored(QStringLiteral("DailyRoster"));
    std::vector<QString> texts;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            texts.push_back(grid->cellText(r, c));
    ASSERT_EQ(grid->RosterSnapshots().size(), 3u);

    grid->ResetRoster();
    EXPECT_EQ(grid->cellText(row("2024-03-07"), 3), QString());
    // Annual leave is not part of what a reset clears.
    EXPECT_EQ(grid->cellText(row("2024-03-20"), 2), QStringLiteral("Annual"));
    EXPECT_EQ(grid->RosterSnapshots().size(), 4u);
    // Only the days that held something: 7 + 2 days off, one night, one day off.
    EXPECT_EQ(grid->RosterSnapshots().back().CellSnapshotArray.size(), 11u);
    ASSERT_EQ(cleared.size(), 1u);
    // The reset raises one event with an empty list of shifts, whereas clearing a single day names
    // the shifts it freed.
    EXPECT_TRUE(cleared.back().empty());

    EXPECT_TRUE(grid->EditUndoHandler());
    std::vector<QString> after;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            after.push_back(grid->cellText(r, c));
    EXPECT_EQ(after, texts);
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), roster);
    EXPECT_EQ(Roster::CurrentTermDailyRoster()->ToJSON(), roster);
    EXPECT_EQ(grid->RosterSnapshots().size(), 3u);
    EXPECT_TRUE(reports.empty());
}

// The shift exists but is not listed in the term: hovering marks nothing, the click gives one
// tooltip with the reason, and no error report, undo step or write follows.
TEST_F(GridClick, AShiftThatIsNotOneOfTheTermsIsRefused)
{
    show();
    TestSupport::ShiftSpec late;
    late.name = QStringLiteral("Late");
    late.type = 510;
    const std::int64_t lateID = doc.addShift(late);
    Roster::DropShiftDictAll();
    const QString before = stored(QStringLiteral("DailyRoster"));
    grid->SetActiveShift(Roster::Shift(lateID));
    hover(2, 1);
    EXPECT_TRUE(grid->CellMarkerHighlightDict().isEmpty());
    click(2, 1);
    ASSERT_EQ(grid->tooltips.size(), 1u);
    EXPECT_EQ(grid->tooltips[0].second, (I("Late") + QStringLiteral(" is not a shift of this term")));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_EQ(grid->cellText(2, 1), QString());
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), before);
}

TEST_F(GridClick, WholeBlockFillsTheWeekMarksRestDaysAndUndoesInOneStep)
{
    show();
    choose("NightBlock");
    // Any save writes the leave lists the load added: start from saved texts.
    Roster::SaveRegistrarTermLeaveChanges();
    const QString rosterBefore = stored(QStringLiteral("DailyRoster"));
    const QString participantsBefore = stored(QStringLiteral("Participants"));

    click(row("2024-03-07"), 3); // a Thursday; the block runs Monday to Sunday

    // Row 0 is Monday 4 March, so the clicked Thursday is row 3 and the block fills rows 0 to 6.
    // The two rest days take rows 7 and 8, which makes nine cell snapshots in a single step.
    for (int r = 0; r <= 6; ++r) {
        EXPECT_EQ(grid->cellText(r, 3), QStringLiteral("NB")) << r;
        EXPECT_EQ(holderColumn(r, "NightBlock"), 3) << r;
    }
    EXPECT_EQ(grid->cellText(7, 3), QStringLiteral("OFF"));
    EXPECT_EQ(grid->cellText(8, 3), QStringLiteral("OFF"));
    EXPECT_EQ(grid->cellText(9, 3), QString());
    EXPECT_EQ(grid->RosterSnapshots().size(), 1u);
    EXPECT_EQ(grid->RosterSnapshots()[0].CellSnapshotArray.size(), 9u);
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned[0], std::vector<std::int64_t>{shifts["NightBlock"]});
    EXPECT_NE(stored(QStringLiteral("DailyRoster")), rosterBefore);
    // The rest days are written to the participants' text; 2024-03-11 is row 7, the first of them.
    EXPECT_TRUE(stored(QStringLiteral("Participants")).contains(QStringLiteral("2024-03-11")));

    EXPECT_TRUE(grid->EditUndoHandler());
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), rosterBefore);
    EXPECT_EQ(stored(QStringLiteral("Participants")).toStdString(), participantsBefore.toStdString());
    for (int r = 0; r <= 8; ++r)
        EXPECT_EQ(grid->cellText(r, 3), QString()) << r;
    // The undo raises an assignment event of its own, after the one from the click.
    ASSERT_EQ(assigned.size(), 2u);
    EXPECT_TRUE(reports.empty());
}

struct BlockCase {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* name;
    const char* shiftName;
    const char* clicked;
    int column;
    std::vector<int> filled;  // rows that get the shift
    std::vector<int> off;     // rows marked "OFF"
    // rows that must stay empty, such as a skipped holiday or the day next to the block
    std::vector<int> untouched;
};

class GridBlock : public GridTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(GridBlock, PlacesTheDaysThatPass)
{
    const BlockCase& c = GetParam();
    show();
    choose(c.shiftName);
    click(row(c.clicked), c.column);
    for (int r : c.filled)
        EXPECT_EQ(grid->cellText(r, c.column), shift(c.shiftName).ShortName()) << r;
    for (int r : c.off)
        EXPECT_EQ(grid->cellText(r, c.column), QStringLiteral("OFF")) << r;
    for (int r : c.untouched)
        EXPECT_EQ(grid->cellText(r, c.column), QString()) << r;
    ASSERT_EQ(grid->RosterSnapshots().size(), 1u);
    // One snapshot is kept for each day written; skipped days add none.
    EXPECT_EQ(grid->RosterSnapshots()[0].CellSnapshotArray.size(), c.filled.size() + c.off.size());
    EXPECT_TRUE(reports.empty());
}

// With row 0 on 4 March, 12 March is row 8 and its working week is rows 7 to 11, less the holiday
// on row 9; row 12 is the Saturday. In the second case rows 21 to 25 are 25 to 29 March, and no
// rest days are expected because the term has ended.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridBlock,
    ::testing::Values(
        // Wednesday 03-13 is a holiday: the weekday shift skips it.
        BlockCase{"HolidaySkipped", "Weekday", "2024-03-12", 0, {7, 8, 10, 11}, {}, {9, 12}},
        // Monday 03-25 to Sunday 03-31, but the term ends on Friday 03-29.
        BlockCase{"CutAtTermEnd", "NightBlock", "2024-03-28", 0, {21, 22, 23, 24, 25}, {}, {20}},
        BlockCase{"OneDayShift", "Night", "2024-03-05", 1, {1}, {}, {0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program wrote block settings the Shifts page never offers: a hover
// and a click work within its ranges, and the stored numbers stay as they are.
TEST_F(GridClick, BlockSettingsBeyondTheShiftsPageStayWithinItsRanges)
{
    const auto id = static_cast<long long>(shifts["NightBlock"]);
    // The start day leaves a remainder of 2 when divided by 7, which is why it matches the stored
    // 2. It lies five below the largest 64-bit integer, so adding a week to it before reducing it
    // would overflow.
    Module_Database::db().ExecuteSQL(
        QStringLiteral("UPDATE Shifts SET Duration = 2000000000, BlockDaysPost = 200000, BlockStartDay = ? WHERE Shift_ID = ?"),
        // A start day that reads as Monday, as the stored 2 does, near the integer's end.
        {static_cast<long long>(9223372036854775802LL), id});
    // Comes after the update and before the shift is used, so that the checks below meet the
    // changed settings.
    Roster::DropShiftDictAll();
    const QString termShifts = stored(QStringLiteral("Shifts"));
    show();
    choose("NightBlock");
    EXPECT_EQ(shift("NightBlock").Duration(), 7);
    EXPECT_EQ(shift("NightBlock").BlockDaysPost(), 6);

    hover(row("2024-03-06"), 0);
    const std::vector<int> focus = grid->FocusRows();
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.size(), 7u);
    click(row("2024-03-06"), 0);
    ASSERT_EQ(grid->RosterSnapshots().size(), 1u);
    // Seven nights, six days off, and nothing after them.
    EXPECT_EQ(grid->RosterSnapshots().back().CellSnapshotArray.size(), 13u);
    int off = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        off += grid->cellText(r, 0) == QStringLiteral("OFF") ? 1 : 0;
    EXPECT_EQ(off, 6);
    // The focus covers rows 0 to 6 and the six rest days rows 7 to 12, so this is row 13, the
    // first day after them.
    EXPECT_EQ(grid->cellText(focus.back() + 7, 0), QString());

    // From here on this name means the query result and hides the helper that turns a date into a
    // row.
    const RowSet row = Module_Database::db().SelectSQL(
        QStringLiteral("SELECT Duration, BlockDaysPost FROM Shifts WHERE Shift_ID = ?"), {id});
    EXPECT_EQ(row[0].integer(QStringLiteral("Duration")), 2000000000);
    EXPECT_EQ(row[0].integer(QStringLiteral("BlockDaysPost")), 200000);
    EXPECT_EQ(stored(QStringLiteral("Shifts")), termShifts);
    EXPECT_TRUE(reports.empty());
}

TEST_F(GridClick, RefusalWithReasonShowsItAndWritesNothing)
{
    show();
    choose("Night");
    const QString before = stored(QStringLiteral("DailyRoster"));
    click(row("2024-03-20"), 2); // Charlie's annual leave

    ASSERT_EQ(grid->tooltips.size(), 1u);
    EXPECT_EQ(grid->tooltips[0].second, (I("Charlie") + QStringLiteral(" is on leave")));
    // The tooltip belongs 50 pixels left of the cell's centre and 15 below it, in screen
    // coordinates.
    const QPoint expected = grid->viewport()->mapToGlobal(centre(row("2024-03-20"), 2) + QPoint(-50, 15));
    EXPECT_EQ(grid->tooltips[0].first, expected);
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), before);
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_TRUE(assigned.empty());
}

TEST_F(GridClick, SilentRefusalShowsNothing)
{
    show();
    choose("Night");
    click(2, 0);
    // Emptied so that the checks at the end see only the second click. The undo step of the first
    // click remains, hence the one snapshot expected there.
    grid->tooltips.clear();
    assigned.clear();
    const QString before = stored(QStringLiteral("DailyRoster"));
    // Alpha's overtime slot is taken that day: refused without a reason.
    choose("Senior");
    click(2, 0);

    EXPECT_TRUE(grid->tooltips.empty());
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), before);
    EXPECT_EQ(grid->RosterSnapshots().size(), 1u);
}

TEST_F(GridClick, ClearAndLeaveClicks)
{
    show();
    grid->setMode(RosterListBox::Modes::Clear);
    click(4, 1); // an empty day
    // Clearing an empty day still adds an undo step, though it raises no event.
    EXPECT_EQ(grid->RosterSnapshots().size(), 1u);
    EXPECT_TRUE(cleared.empty());

    grid->setMode(RosterListBox::Modes::Assign);
    choose("Night");
    click(5, 1);
    ASSERT_EQ(holderColumn(5, "Night"), 1);
    grid->setMode(RosterListBox::Modes::Leave);
    click(5, 1);
    EXPECT_EQ(grid->cellText(5, 1), QStringLiteral("OFF"));
    // Marking the day off also takes the shift out of the roster; -1 means that no column holds
    // it.
    EXPECT_EQ(holderColumn(5, "Night"), -1);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0], std::vector<std::int64_t>{shifts["Night"]});
    // One step each for the clear of the empty day, the assignment and the leave click.
    EXPECT_EQ(grid->RosterSnapshots().size(), 3u);

    // Undo of the leave click puts the shift back in the grid and the roster.
    grid->EditUndoHandler();
    EXPECT_EQ(grid->cellText(5, 1), QStringLiteral("Ni"));
    EXPECT_EQ(holderColumn(5, "Night"), 1);
    EXPECT_EQ(assigned.back(), std::vector<std::int64_t>{shifts["Night"]});
}

TEST_F(GridClick, ReleaseOffTheGridOrWithoutShiftDoesNothing)
{
    show();
    const QString before = stored(QStringLiteral("DailyRoster"));
    // No active shift: hovering and clicking change nothing.
    hover(2, 2);
    click(2, 2);
    EXPECT_TRUE(grid->CellMarkerHighlightDict().isEmpty());
    EXPECT_TRUE(grid->CellMarkerBorderDict().isEmpty());

    // A press on a cell, released right of the last column.
    choose("Night");
    // Only the horizontal position leaves the grid: the point keeps the height of row 2 and lies
    // 20 pixels past the last column.
    const QPoint outside(grid->cellRect(2, 3).right() + 20, centre(2, 3).y());
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(2, 3));
    QTest::mouseMove(grid->viewport(), outside);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, outside);

    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), before);
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_TRUE(assigned.empty());
    // The message is evaluated only when the check fails, and then the list has a first entry to
    // read.
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
}

TEST_F(GridClick, ElevenActionsKeepTenUndoSteps)
{
    show();
    // With blocks off, each click fills just its own day, so eleven clicks make eleven separate
    // steps.
    grid->setAssignShiftBlocks(false);
    choose("Night");
    for (int r = 0; r < 11; ++r)
        click(r, 0);
    EXPECT_EQ(grid->RosterSnapshots().size(), 10u);
    // The first click's step was pushed out by the eleventh, so ten undos empty rows 10 down to 1
    // and the shift on row 0 can no longer be undone.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(grid->EditUndoHandler());
    EXPECT_EQ(grid->cellText(0, 0), QStringLiteral("Ni"));
    EXPECT_EQ(holderColumn(0, "Night"), 0);
    for (int r = 1; r < 11; ++r) {
        EXPECT_EQ(grid->cellText(r, 0), QString()) << r;
        EXPECT_EQ(holderColumn(r, "Night"), -1) << r;
    }
    const size_t events = assigned.size();
    // With no steps left the call still returns true, but it raises no event and changes no cell.
    EXPECT_TRUE(grid->EditUndoHandler());
    EXPECT_EQ(assigned.size(), events);
    EXPECT_EQ(grid->cellText(0, 0), QStringLiteral("Ni"));
}

TEST_F(GridClick, UndoRestoresOffAndTheShiftOfOneDay)
{
    show();
    choose("Night");
    click(row("2024-03-11"), 0); // Monday: the shift on a future rest day
    grid->setValidateRules(false);
    choose("NightBlock");
    click(row("2024-03-07"), 0); // rest days Monday and Tuesday are marked whatever they hold
    // Row 7 is 11 March, the first rest day after the block on rows 0 to 6, so the cell shows the
    // day off and the night shift together. Undo has to restore both.
    ASSERT_EQ(grid->cellText(7, 0), QStringLiteral("OFF/Ni"));
    const QString rosterBefore = stored(QStringLiteral("DailyRoster"));
    const QString participantsBefore = stored(QStringLiteral("Participants"));

    grid->setMode(RosterListBox::Modes::Clear);
    click(7, 0);
    ASSERT_EQ(grid->cellText(7, 0), QString());
    grid->EditUndoHandler();

    EXPECT_EQ(grid->cellText(7, 0), QStringLiteral("OFF/Ni"));
    EXPECT_EQ(holderColumn(7, "Night"), 0);
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), rosterBefore);
    // The day is marked off again (term leave keeps marking order, so it moves to the end).
    EXPECT_TRUE(participantsBefore.contains(QStringLiteral("\"2024-03-11\":\"OFF\"")));
    EXPECT_TRUE(stored(QStringLiteral("Participants")).contains(QStringLiteral("\"2024-03-11\":\"OFF\"")));
}

TEST_F(GridClick, UndoOfAShiftMovedWithinADayRestoresNewestFirst)
{
    // One step in which a shift left Alpha's day and went to Bravo's, as a
    // paste does it: Alpha's snapshot first, then Bravo's.
    choose("Night");
    grid->AppendShift(3, 0, shift("Night"), DailyAllocation::AllocationTypes::ByShiftType);
    const QString before = stored(QStringLiteral("DailyRoster"));
    std::vector<Roster::CellSnapshot> step;
    {
        Roster::ActionScope scope;
        // Each snapshot is taken before its own cell changes, since it must hold the state to go
        // back to.
        step.push_back(grid->snapshotOf(3, 0));
        registrar(0)->ClearAllocations(day(3));
        grid->setCellText(3, 0, QString());
        step.push_back(grid->snapshotOf(3, 1));
        grid->AppendShift(3, 1, shift("Night"), DailyAllocation::AllocationTypes::ByShiftType);
        scope.commit();
    }
    grid->AppendToRosterSnapshots(step);
    // Undoing Bravo's snapshot first frees the night shift, and Alpha's can then take it back. In
    // the other order Alpha would be given a shift that Bravo still holds.
    grid->EditUndoHandler();

    EXPECT_EQ(grid->cellText(3, 0), QStringLiteral("Ni"));
    EXPECT_EQ(grid->cellText(3, 1), QString());
    EXPECT_EQ(holderColumn(3, "Night"), 0);
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), before);
}

} // namespace
