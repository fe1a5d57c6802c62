/*
 * Exercises copy, cut, paste and undo on the roster grid, comparing the cell texts, the shift
 * holders in the current term's daily roster and the JSON stored in the Terms row. A test fills
 * cells through place and markOff, usually copies with copyAt, then calls settle, which saves both
 * columns, keeps them as the baseline and empties the event lists. After the edit it undoes and
 * calls expectSettledState to compare with that baseline. Setup done after settle would count as
 * part of the edit. Case tables cover clipping at the grid's edge, refused shifts and the state of
 * the menu items.
 */
#include "tests/roster/grid/GridFixture.h"

#include "core/Module_Database.h"

#include <QAction>
#include <QTest>

#include <functional>

using Roster::DailyAllocation;

namespace {

// The editing helpers are public because the lambdas in the case tables call them on a GridEdit&
// from outside the class.
class GridEdit : public GridTest {
public:
    void place(int r, int c, const char* shiftName)
    {
        // Goes straight to the model in a committed scope instead of through a click, so setup
        // leaves no undo step: tests that place shifts and then paste expect exactly one snapshot.
        Roster::ActionScope scope;
        grid->AppendShift(r, c, shift(shiftName), DailyAllocation::AllocationTypes::ByShiftType);
        scope.commit();
    }
    void markOff(int r, int c)
    {
        Roster::ActionScope scope;
        grid->AppendLeave(r, c, QStringLiteral("OFF"));
        scope.commit();
    }
    // Anchor at (r0, c0), far corner at (r1, c1), in Select mode.
    void select(int r0, int c0, int r1, int c1)
    {
        // The mode comes first because a change of mode drops the anchor, as the
        // ModeChangedAfterCopy case expects; set last, it could lose the selection just made.
        grid->setMode(RosterListBox::Modes::Select);
        grid->setCellSelectRowStart(r0);
        grid->setCellSelectColumnStart(c0);
        grid->setCellSelectRowEnd(r1);
        grid->setCellSelectColumnEnd(c1);
    }
    void copyAt(int r0, int c0, int r1, int c1)
    {
        select(r0, c0, r1, c1);
        // A fatal assertion ends only this helper. The calling test carries on with whatever the
        // buffer holds then.
        ASSERT_TRUE(grid->EditCopyHandler());
    }
    void pasteAt(int r, int c)
    {
        // One cell is enough as a target: the size of the pasted block comes from the buffer, not
        // from the selection.
        select(r, c, r, c);
        ASSERT_TRUE(grid->EditPasteHandler());
    }
protected:
    // Both columns written as they stand, so later comparisons see only the edit.
    void settle()
    {
        // Saving comes before reading, so the baseline holds what the model holds now. Neither the
        // copy buffer nor the undo steps are touched, which lets a test copy first and settle
        // afterwards.
        Roster::SaveRegistrarTermLeaveChanges();
        Roster::SaveDailyRosterChanges();
        rosterBefore = stored(QStringLiteral("DailyRoster"));
        participantsBefore = stored(QStringLiteral("Participants"));
        textsBefore = texts();
        // Events raised by the setup are dropped, so later size checks count only what the edit
        // raises.
        assigned.clear();
        cleared.clear();
    }
    std::vector<QString> texts() const
    {
        // Row by row, so cell (r, c) sits at index r * columnCount + c. GridPasteClip relies on
        // this order: with four columns, (25, 2) is entry 102.
        std::vector<QString> all;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                all.push_back(grid->cellText(r, c));
        return all;
    }
    void expectSettledState()
    {
        EXPECT_EQ(stored(QStringLiteral("DailyRoster")).toStdString(), rosterBefore.toStdString());
        EXPECT_EQ(stored(QStringLiteral("Participants")).toStdString(), participantsBefore.toStdString());
        // The model is held against the same baseline as the stored column: an undo that restored
        // memory without saving, or saved without restoring memory, fails one of the two checks.
        EXPECT_EQ(Roster::CurrentTermDailyRoster()->ToJSON().toStdString(), rosterBefore.toStdString());
        EXPECT_EQ(texts(), textsBefore);
    }

    QString rosterBefore;
    QString participantsBefore;
    std::vector<QString> textsBefore;
};

TEST_F(GridEdit, CopiedBlockPastesOntoAnotherAnchorAndUndoesByteForByte)
{
    place(0, 0, "Night");
    place(0, 1, "Session");
    place(0, 1, "Senior");
    markOff(0, 2);
    place(1, 1, "Weekday");
    place(1, 2, "Partner");
    // Targets holding shifts of their own, which the paste clears first.
    place(2, 1, "Night");
    place(3, 3, "Senior");
    // Dragged from the bottom-right corner: the buffer still starts top-left.
    copyAt(1, 2, 0, 0);
    // These are upper bounds, not counts: two copied rows give 1 and three copied columns give 2.
    ASSERT_EQ(grid->CopiedRowUb(), 1);
    ASSERT_EQ(grid->CopiedColumnUb(), 2);
    settle();

    // Source (0, 0) goes to (2, 1), so the block covers rows 2 and 3, columns 1 to 3, and column 0
    // stays empty.
    pasteAt(2, 1);

    const std::vector<std::pair<QString, std::vector<QString>>> expected = {
        {QStringLiteral("row 2"), {QString(), QStringLiteral("Ni"), QStringLiteral("SS/Se"), QStringLiteral("OFF")}},
        {QStringLiteral("row 3"), {QString(), QString(), QStringLiteral("WD"), QStringLiteral("Pa")}},
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(grid->cellText(2 + r, c), expected[static_cast<size_t>(r)].second[static_cast<size_t>(c)])
                << expected[static_cast<size_t>(r)].first.toStdString() << " column " << c;
    EXPECT_EQ(holderColumn(2, "Night"), 1);
    EXPECT_EQ(holderColumn(2, "Session"), 2);
    EXPECT_EQ(holderColumn(2, "Senior"), 2);
    EXPECT_EQ(holderColumn(3, "Weekday"), 2);
    EXPECT_EQ(holderColumn(3, "Partner"), 3);
    // Delta's own senior shift at (3, 3) was cleared to make room for the partner shift, and
    // nobody else takes it that day.
    EXPECT_EQ(holderColumn(3, "Senior"), -1);
    // The source is untouched and the buffer can go again.
    EXPECT_EQ(grid->cellText(0, 0), QStringLiteral("Ni"));
    EXPECT_EQ(holderColumn(0, "Night"), 0);
    EXPECT_EQ(grid->CopiedRowUb(), 1);

    ASSERT_EQ(assigned.size(), 1u);
    // Cell by cell, what is cleared is listed before what is placed, and repeats are kept. At (2,
    // 1) the old night shift goes and the copied one comes, hence Night twice; at (3, 3) Senior
    // goes and Partner comes. The day off and the empty cell add no id.
    const std::vector<std::int64_t> ids = {shifts["Night"],   shifts["Night"],  shifts["Session"], shifts["Senior"],
                                           shifts["Weekday"], shifts["Senior"], shifts["Partner"]};
    EXPECT_EQ(assigned[0], ids);
    EXPECT_TRUE(cleared.empty());
    ASSERT_EQ(grid->RosterSnapshots().size(), 1u);
    // One step holds all 2 x 3 target cells, including (3, 1), which was empty before and after.
    EXPECT_EQ(grid->RosterSnapshots()[0].CellSnapshotArray.size(), 6u);
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), Roster::CurrentTermDailyRoster()->ToJSON());
    // Row 2 is 03-06, the date of the day off that landed at (2, 3). Days off are kept in
    // Participants, not in DailyRoster.
    EXPECT_TRUE(stored(QStringLiteral("Participants")).contains(QStringLiteral("2024-03-06")));

    EXPECT_TRUE(grid->EditUndoHandler());
    expectSettledState();
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_TRUE(reports.empty());
}

// The entries in landed are row, column and expected text. Their number is also the number of
// cells the undo step must hold, so a cell listed here without being pasted, or the reverse,
// fails.
struct ClipCase {
    const char* name;
    int row;
    int column;
    std::vector<std::tuple<int, int, const char*>> landed;
};

class GridPasteClip : public GridEdit, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(GridPasteClip, TouchesOnlyCellsInsideTheGrid)
{
    const ClipCase& k = GetParam();
    place(0, 0, "Night");
    place(0, 1, "Senior");
    place(0, 2, "Partner");
    markOff(1, 0);
    place(1, 1, "Session");
    place(1, 2, "Night");
    copyAt(0, 0, 1, 2);
    settle();

    pasteAt(k.row, k.column);

    // Starts from the whole grid before the paste and changes only the landed cells, so a stray
    // write anywhere else shows up.
    std::vector<QString> want = textsBefore;
    for (const auto& [r, c, text] : k.landed)
        want[static_cast<size_t>(r * grid->columnCount() + c)] = QString::fromLatin1(text);
    EXPECT_EQ(texts(), want);
    ASSERT_EQ(grid->RosterSnapshots().size(), 1u);
    EXPECT_EQ(grid->RosterSnapshots()[0].CellSnapshotArray.size(), k.landed.size());
    EXPECT_TRUE(grid->EditUndoHandler());
    expectSettledState();
}

// The buffer is two rows by three columns and the grid ends at row 25, column 3. From (25, 2) its
// second row would fall on row 26 and its third column on column 4, so only Ni and Se land. From
// (24, 3) only its first column fits, which is Ni above OFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridPasteClip,
    ::testing::Values(ClipCase{"LastRow", 25, 2, {{25, 2, "Ni"}, {25, 3, "Se"}}},
                      ClipCase{"LastColumn", 24, 3, {{24, 3, "Ni"}, {25, 3, "OFF"}}},
                      ClipCase{"Corner", 25, 3, {{25, 3, "Ni"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridEdit, PasteWithEveryCellOutsideTheGridChangesNothing)
{
    place(0, 0, "Night");
    copyAt(0, 0, 0, 0);
    settle();
    // Row 26 is the first row below the grid. The column anchor is still 0 from copyAt, so only
    // the row puts the paste outside.
    grid->setCellSelectRowStart(26);
    EXPECT_TRUE(grid->EditPasteHandler());
    expectSettledState();
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    // The event is raised even so, once and with no ids, while no undo step is added.
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_TRUE(assigned[0].empty());
}

// The holder is a column index, or -1 when nobody has the shift on the target day. The check is on
// the roster, because an empty cell text alone would not show that another registrar kept the
// shift.
struct RefusalCase {
    const char* name;
    std::function<void(GridEdit&)> source; // fills (0, 0), which is copied
    std::function<void(GridEdit&)> target; // prepares the day around the target
    int row;
    int column;
    const char* text;
    const char* shiftName; // whose holder on the target day is checked
    int holder;
};

class GridPasteRefusal : public GridEdit, public ::testing::WithParamInterface<RefusalCase> {};

// The target day is cleared all the same; only the refused shift is dropped.
TEST_P(GridPasteRefusal, DropsTheShiftAndKeepsTheClearedDay)
{
    const RefusalCase& k = GetParam();
    k.source(*this);
    copyAt(0, 0, 0, 0);
    // Runs after the copy, so the buffer holds only what source put in (0, 0).
    k.target(*this);
    settle();

    pasteAt(k.row, k.column);

    EXPECT_EQ(grid->cellText(k.row, k.column), QString::fromLatin1(k.text));
    EXPECT_EQ(holderColumn(k.row, k.shiftName), k.holder);
    // A step is recorded even when nothing lands, as with the leave cases, and undoing it must
    // bring back the baseline.
    EXPECT_EQ(grid->RosterSnapshots().size(), 1u);
    // A refused shift is an ordinary outcome of a paste, not an exception.
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(grid->EditUndoHandler());
    expectSettledState();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridPasteRefusal,
    ::testing::Values(
        // Saturday 03-09: a weekday shift does not apply.
        RefusalCase{"NotActiveThatDay", [](GridEdit& t) { t.place(0, 0, "Weekday"); },
                    [](GridEdit& t) { t.place(5, 1, "Night"); }, 5, 1, "", "Night", -1},
        RefusalCase{"HeldByAnotherRegistrar", [](GridEdit& t) { t.place(0, 0, "Night"); },
                    [](GridEdit& t) {
                        // Alpha has the night shift on the target day, so the copied one is
                        // refused for Bravo and the holder stays column 0.
                        t.place(2, 0, "Night");
                        // Gives Bravo something to lose: the expected empty text shows that the
                        // day was cleared although the night shift did not land.
                        t.place(2, 1, "Senior");
                    },
                    2, 1, "", "Night", 0},
        // Charlie's annual leave on 03-20 stays; no shift, no "OFF" over it.
        RefusalCase{"OnLeave", [](GridEdit& t) { t.place(0, 0, "Night"); }, [](GridEdit&) {}, 16, 2, "Annual",
                    "Night", -1},
        RefusalCase{"OffOntoLeave", [](GridEdit& t) { t.markOff(0, 0); }, [](GridEdit&) {}, 16, 2, "Annual",
                    "Night", -1},
        // An empty buffer cell empties the day, its "OFF" mark included.
        RefusalCase{"EmptyCellClears", [](GridEdit&) {},
                    [](GridEdit& t) {
                        // The day off and the shift are kept in different columns, so the clearing
                        // has to reach both.
                        t.markOff(3, 1);
                        t.place(3, 1, "Night");
                    },
                    3, 1, "", "Night", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridEdit, OffDayHoldingShiftsPastesAsADayOffAloneAndUndoesToTheTarget)
{
    // Rules off: a rest day can carry shifts too, and a document can hold it so.
    markOff(0, 0);
    place(0, 0, "Session");
    place(0, 0, "Night");
    ASSERT_EQ(grid->cellText(0, 0), QStringLiteral("OFF/SS/Ni"));
    // The target, a week later, works a shift of its own.
    place(7, 0, "Senior");
    copyAt(0, 0, 0, 0);
    settle();

    // Row 7 is 03-11. The buffer cell carries a day off and two shifts; the day off wins, and
    // Session and Night are not placed although both are free that day.
    pasteAt(7, 0);

    EXPECT_EQ(grid->cellText(7, 0), QStringLiteral("OFF"));
    for (const char* name : {"Session", "Night", "Senior"})
        EXPECT_EQ(holderColumn(7, name), -1) << name;
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), Roster::CurrentTermDailyRoster()->ToJSON());
    EXPECT_TRUE(stored(QStringLiteral("Participants")).contains(QStringLiteral("\"2024-03-11\":\"OFF\"")));
    // Only the target's own shift changed.
    ASSERT_EQ(assigned.size(), 1u);
    // The one id is that of the shift cleared from the target. Session and Night were never
    // placed, so they are not reported.
    EXPECT_EQ(assigned[0], std::vector<std::int64_t>{shifts["Senior"]});
    // The source keeps its day as it was.
    EXPECT_EQ(grid->cellText(0, 0), QStringLiteral("OFF/SS/Ni"));
    EXPECT_EQ(holderColumn(0, "Night"), 0);

    EXPECT_TRUE(grid->EditUndoHandler());
    expectSettledState();
    EXPECT_EQ(holderColumn(7, "Senior"), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(GridEdit, CutCopiesClearsAndUndoesInOneStep)
{
    place(0, 0, "Night");
    place(0, 1, "Session");
    place(0, 1, "Senior");
    markOff(1, 0);
    settle();

    select(0, 0, 1, 1);
    EXPECT_TRUE(grid->EditCutHandler());

    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(grid->cellText(r, c), QString()) << r << "," << c;
    EXPECT_EQ(holderColumn(0, "Night"), -1);
    EXPECT_EQ(holderColumn(0, "Senior"), -1);
    EXPECT_EQ(holderColumn(0, "Session"), -1);
    ASSERT_EQ(cleared.size(), 1u);
    // Ids follow the cells row by row, and the day off at (1, 0) has none to add.
    EXPECT_EQ(cleared[0], (std::vector<std::int64_t>{shifts["Night"], shifts["Session"], shifts["Senior"]}));
    EXPECT_TRUE(assigned.empty());
    ASSERT_EQ(grid->RosterSnapshots().size(), 1u);
    // All four selected cells are in the step, the empty (1, 1) among them.
    EXPECT_EQ(grid->RosterSnapshots()[0].CellSnapshotArray.size(), 4u);
    ASSERT_EQ(grid->CopiedRowUb(), 1);
    ASSERT_EQ(grid->CopiedColumnUb(), 1);
    // The buffer must be filled before the cells are cleared, or these would be empty.
    EXPECT_EQ(grid->CopiedCell(0, 0)->ToString(), QStringLiteral("Ni"));
    EXPECT_EQ(grid->CopiedCell(0, 1)->ToString(), QStringLiteral("SS/Se"));
    EXPECT_EQ(grid->CopiedCell(1, 0)->ToString(), QStringLiteral("OFF"));
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), Roster::CurrentTermDailyRoster()->ToJSON());
    EXPECT_NE(stored(QStringLiteral("Participants")), participantsBefore);

    EXPECT_TRUE(grid->EditUndoHandler());
    expectSettledState();
    // The undo puts shifts back and so reports through ShiftsAssigned, which was empty after the
    // cut. The one entry in cleared is still that of the cut.
    EXPECT_EQ(assigned.size(), 1u);
    EXPECT_EQ(cleared.size(), 1u);

    // Cut again, then the same dates on other registrars: the freed shifts land.
    select(0, 0, 1, 1);
    ASSERT_TRUE(grid->EditCutHandler());
    // While Alpha and Bravo still held these shifts the paste would be refused, as in
    // HeldByAnotherRegistrar. The cut has freed them, so they move two columns to the right.
    pasteAt(0, 2);
    EXPECT_EQ(grid->cellText(0, 2), QStringLiteral("Ni"));
    EXPECT_EQ(grid->cellText(0, 3), QStringLiteral("SS/Se"));
    EXPECT_EQ(grid->cellText(1, 2), QStringLiteral("OFF"));
    EXPECT_EQ(holderColumn(0, "Senior"), 3);
}

TEST_F(GridEdit, CopyAndCutOutsideSelectModeLeaveEverythingAlone)
{
    place(0, 0, "Night");
    copyAt(0, 0, 0, 0);
    // Fills the cell that the loop anchors on, so a cut that ran in the wrong mode would change
    // the roster and fail expectSettledState.
    place(1, 0, "Night");
    settle();
    for (const auto mode : {RosterListBox::Modes::Assign, RosterListBox::Modes::Clear, RosterListBox::Modes::Leave,
                            RosterListBox::Modes::Validation}) {
        grid->setMode(mode);
        // Set again in each round, after the mode, so that the mode and not a lost anchor is what
        // stops the copy and the cut.
        grid->setCellSelectRowStart(1);
        grid->setCellSelectColumnStart(0);
        EXPECT_TRUE(grid->EditCopy_Action());
        EXPECT_FALSE(grid->EditCut_Action());
        // The earlier copy outlives the mode changes: one row, upper bound 0, still holding Ni.
        EXPECT_EQ(grid->CopiedRowUb(), 0);
        EXPECT_EQ(grid->CopiedCell(0, 0)->ToString(), QStringLiteral("Ni"));
    }
    expectSettledState();
    EXPECT_TRUE(cleared.empty());
    EXPECT_TRUE(grid->RosterSnapshots().empty());
}

// What a holder leaving the roster calls: afterwards paste and undo find
// nothing to do, whatever the buffer holds.
TEST_F(GridEdit, DroppedEditStateLeavesNothingToPasteOrUndo)
{
    place(0, 0, "Night");
    place(1, 1, "Senior");
    copyAt(0, 0, 1, 1);
    settle();
    pasteAt(4, 0);
    ASSERT_EQ(grid->RosterSnapshots().size(), 1u);
    // Makes the pasted state the new baseline. The undo step stays in the grid, so an undo that
    // still found it would take the paste back and fail the last comparison.
    settle();

    grid->DropEditState();
    EXPECT_FALSE(grid->CellsSelected());
    EXPECT_FALSE(grid->CanPaste());
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_TRUE(grid->CellMarkerHighlightDict().isEmpty());
    // The buffer itself is kept. CanPaste is false because the anchor is gone.
    EXPECT_EQ(grid->CopiedRowUb(), 1);
    EXPECT_EQ(grid->editMenuState(), RosterListBox::EditMenuState{});

    // With no anchor the two-row buffer must not slide up into row 0.
    EXPECT_TRUE(grid->EditPaste_Action());
    EXPECT_TRUE(grid->EditUndo_Action());
    expectSettledState();
    EXPECT_TRUE(assigned.empty());
    EXPECT_TRUE(reports.empty());
}

// A failing save rolls the document back: the cells go back with it, the
// user is told once, and no step or event claims a paste that is not there.
TEST_F(GridEdit, FailedPastePutsTheCellsBack)
{
    place(0, 0, "Night");
    place(2, 1, "Senior");
    // Night and an empty cell. Pasted at (2, 0), the first places a shift and the second clears
    // Bravo's senior shift, so the rollback has both kinds of change to take back.
    copyAt(0, 0, 0, 1);
    settle();
    // Makes each UPDATE on Terms fail with the text "disk full", so the save breaks the paste. A
    // temporary trigger belongs to this connection only.
    Module_Database::db().ExecuteSQL(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON Terms BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    select(2, 0, 2, 0);
    // Goes through the action, not pasteAt, which calls the handler. The action turns the failure
    // into a message and still returns true.
    EXPECT_TRUE(grid->EditPaste_Action());

    // The error goes to the dialog and must not reach the unhandled exception handler too, or the
    // user would hear of it twice.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(services.dialogs->messages, QStringList{QStringLiteral("An error occurred. disk full")});
    EXPECT_EQ(texts(), textsBefore);
    EXPECT_EQ(holderColumn(2, "Night"), -1);
    // Cleared by the empty buffer cell during the paste, and back again after the rollback.
    EXPECT_EQ(holderColumn(2, "Senior"), 1);
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_TRUE(assigned.empty());

    // The trigger has to go first, or the saves below would fail as well. Saving from memory again
    // then shows that the model, and not just the stored text, is back to the baseline.
    Module_Database::db().ExecuteSQL(QStringLiteral("DROP TRIGGER refuse"));
    Roster::SaveDailyRosterChanges();
    Roster::SaveRegistrarTermLeaveChanges();
    expectSettledState();
}

// The steps get the grid as a second argument because it is a protected member of the fixture, out
// of reach of a lambda in the table. The three expected flags are undo, copy and paste.
struct MenuCase {
    const char* name;
    std::function<void(GridEdit&, TestGrid&)> steps;
    RosterListBox::EditMenuState expected;
};

class GridEditMenu : public GridEdit, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(GridEditMenu, EnablesUndoCopyAndPasteFromTheGridState)
{
    const MenuCase& k = GetParam();
    QAction undo, copy, paste, cut;
    // The opposite of what is expected, so every item must be set.
    undo.setEnabled(!k.expected.undo);
    copy.setEnabled(!k.expected.copy);
    paste.setEnabled(!k.expected.paste);
    cut.setEnabled(false);
    // The cut item is not handed over, so it must keep the disabled state it was given above.
    grid->setEditActions(&undo, &copy, &paste);
    k.steps(*this, *grid);

    EXPECT_EQ(grid->editMenuState(), k.expected);
    // Called directly, so the test needs neither a window nor the focus.
    grid->Event_EnableMenuItems();
    EXPECT_EQ(undo.isEnabled(), k.expected.undo);
    EXPECT_EQ(copy.isEnabled(), k.expected.copy);
    EXPECT_EQ(paste.isEnabled(), k.expected.paste);
    EXPECT_FALSE(cut.isEnabled());
    EXPECT_EQ(grid->CellsSelected(), k.expected.copy);
    EXPECT_EQ(grid->CanPaste(), k.expected.paste);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridEditMenu,
    ::testing::Values(
        MenuCase{"Nothing", [](GridEdit&, TestGrid&) {}, {false, false, false}},
        MenuCase{"PressedNoBuffer", [](GridEdit& t, TestGrid&) { t.select(4, 2, 4, 2); }, {false, true, false}},
        MenuCase{"PressedWithBuffer", [](GridEdit& t, TestGrid&) { t.copyAt(4, 2, 5, 3); }, {false, true, true}},
        MenuCase{"DragEndOffTheGrid",
                 [](GridEdit& t, TestGrid& g) {
                     t.copyAt(4, 2, 4, 2);
                     // The end is off the grid but the anchor stays. Copy needs the whole
                     // selection and goes off; paste needs only the anchor and a buffer and stays
                     // on.
                     g.setCellSelectRowEnd(-1);
                 },
                 {false, false, true}},
        MenuCase{"ModeChangedAfterCopy",
                 [](GridEdit& t, TestGrid& g) {
                     t.copyAt(4, 2, 4, 2);
                     g.setMode(RosterListBox::Modes::Assign);
                     // Coming back to Select does not bring the anchor back, so paste stays off
                     // although a copy was made.
                     g.setMode(RosterListBox::Modes::Select);
                 },
                 {false, false, false}},
        MenuCase{"OneStep",
                 [](GridEdit& t, TestGrid& g) {
                     t.select(0, 0, 0, 0);
                     // Cutting an empty cell still records a step. The mode change after it drops
                     // the selection but not the step, which leaves undo as the only item on.
                     g.EditCutHandler();
                     g.setMode(RosterListBox::Modes::Assign);
                 },
                 {true, false, false}},
        MenuCase{"OnlyStepUndone",
                 [](GridEdit& t, TestGrid& g) {
                     t.select(0, 0, 0, 0);
                     g.EditCutHandler();
                     // The undo takes the step away but leaves the selection and the buffer filled
                     // by the cut, so copy and paste stay on.
                     EXPECT_TRUE(g.EditUndo_Action());
                 },
                 {false, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// With the focus, the grid brings the items up to date itself after a press.
TEST_F(GridEdit, FocusedGridUpdatesItsItemsAfterAPress)
{
    QAction undo, copy, paste;
    grid->setEditActions(&undo, &copy, &paste);
    show();
    grid->activateWindow();
    grid->setFocus();
    // The grid updates the items itself only while it has the focus, and an inactive window gives
    // it none, so the press must wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    // A new QAction starts enabled, so the grid has already set this one before any press.
    EXPECT_FALSE(copy.isEnabled());
    grid->setMode(RosterListBox::Modes::Select);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(3, 1));
    EXPECT_TRUE(copy.isEnabled());
    // The press gives an anchor, but nothing has been copied yet.
    EXPECT_FALSE(paste.isEnabled());
    EXPECT_FALSE(undo.isEnabled());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(3, 1));
}

} // namespace
