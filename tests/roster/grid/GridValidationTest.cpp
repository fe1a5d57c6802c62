/*
 * Validates a small three-day roster and checks the three things a run leaves behind: the report
 * lines, the tooltip markers and the red cell fills. SetUp builds the document, the term, the
 * model and then the grid on top of them, and TearDown takes them down in reverse. Tests put
 * shifts in cells through place(); three start from the faults that seed() plants, the last from a
 * roster with none. Each then calls ValidateRoster and compares text and cells, where rows are
 * days and columns registrars.
 */
#include "tests/roster/grid/GridFixture.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"

using Roster::CellMarker;
using Roster::DailyAllocation;

namespace {

// A name as the roster shows it: isolated.
QString I(const char* name) { return Platform::isolatedName(QString::fromLatin1(name)); }

// Friday 2024-03-08 to Sunday 03-10. "Day" (ordinary hours, weekdays) takes
// levels 2-5 only; "Night" and "Backup" run daily and together need a level
// sum of 5. Columns: Adams (level 1), Brown (3), Cole (2).
class GridValidation : public TestSupport::DocumentTest {
protected:
    // The order matters: InitializeTerm takes no term id and works on the current one, so
    // setCurrentTermID comes first, and the grid is filled from the term that LoadCurrentTerm has
    // read. The order of regs fixes the columns that the tests address by number.
    void SetUp() override
    {
        DocumentTest::SetUp();
        const std::vector<std::int64_t> regs = {
            doc.addRegistrar(QStringLiteral("Adams"), QStringLiteral("Amy"), 1),
            doc.addRegistrar(QStringLiteral("Brown"), QStringLiteral("Ben"), 3),
            doc.addRegistrar(QStringLiteral("Cole"), QStringLiteral("Cat"), 2),
        };
        auto add = [&](const char* name, std::int64_t type, std::int64_t participants) {
            TestSupport::ShiftSpec s;
            s.name = QString::fromLatin1(name);
            s.shortName = s.name.left(2);
            s.type = type;
            s.participants = participants;
            shifts[name] = doc.addShift(s);
        };
        // 30 is 2 + 4 + 8 + 16, one bit for each of levels 2 to 5; the 31 of the other two shifts
        // adds the bit for level 1.
        add("Day", 497, 30);
        add("Night", 510, 31);
        add("Backup", 510, 31);
        doc.addMinSumLevelRule(shifts["Night"], shifts["Backup"], 5);
        const std::int64_t term = doc.addTerm(2024, 1, QStringLiteral("2024-03-08"), QStringLiteral("2024-03-10"));
        Roster::setCurrentTermID(term);
        ASSERT_EQ(Roster::InitializeTerm(regs), Roster::InitializeTermResult::Created);
        Roster::LoadCurrentTerm();
        grid = std::make_unique<TestGrid>();
        grid->InitializeDailyRoster();
    }
    void TearDown() override
    {
        // The grid goes before the model it shows, and the model before the document.
        grid.reset();
        Roster::ResetModel();
        DocumentTest::TearDown();
    }
    // Adds to what the cell already holds instead of replacing it, so one registrar can have Day
    // and Night on the same date. A test that wants a shift moved has to clear the old holder
    // first.
    void place(int r, int c, const char* name)
    {
        Roster::ActionScope scope;
        grid->AppendShift(r, c, Roster::Shift(shifts[name]), DailyAllocation::AllocationTypes::ByShiftType);
        scope.commit();
    }
    // Yields four report lines: one for participation, two for the Saturday conflict (one from
    // each shift's side) and one for the unallocated Sunday night. Only the first three belong to
    // a cell.
    void seed()
    {
        place(0, 0, "Day");    // level 1 does not take part
        place(0, 1, "Night");  // 3 + 2 = 5: no conflict
        place(0, 2, "Backup");
        place(1, 1, "Day");    // Saturday: the slot does not apply
        place(1, 0, "Night");  // 1 + 2 < 5, from both sides
        place(1, 2, "Backup");
        place(2, 1, "Backup"); // Night unallocated, so no partner to pair with
    }
    // Copies the markers into tuples, so that one comparison covers their number, order, cells and
    // texts.
    std::vector<std::tuple<int, int, QString>> tooltipMarkers() const
    {
        std::vector<std::tuple<int, int, QString>> all;
        for (const CellMarker& m : grid->CellMarkerTooltips())
            all.emplace_back(m.Row, m.Column, m.Tooltip);
        return all;
    }

    TestSupport::SampleDocument doc;
    // Shift name to document id, filled in SetUp. Looking up an unknown name with [] would add it
    // with id 0, so place() needs one of the three names used there.
    std::map<std::string, std::int64_t> shifts;
    std::unique_ptr<TestGrid> grid;
};

TEST_F(GridValidation, ReportsEveryIssueInOrderAndMarksItsCell)
{
    seed();
    // A selection on screen goes when the report's markers come.
    grid->setMode(RosterListBox::Modes::Select);
    grid->setCellSelectRowStart(2);
    grid->setCellSelectColumnStart(1);
    grid->SelectCells();
    // Makes sure there is a border to lose; otherwise the empty check after the run would prove
    // nothing.
    ASSERT_FALSE(grid->CellMarkerBorderDict().isEmpty());
    Roster::SaveDailyRosterChanges();
    Roster::SaveRegistrarTermLeaveChanges();
    // Compared again at the end: validating must leave the roster itself as it was.
    const QString before = Roster::CurrentTermDailyRoster()->ToJSON();
    grid->setMode(RosterListBox::Modes::Validation);

    const QStringList lines = grid->ValidateRoster();

    // Friday's Night and Backup reach exactly 5 and give no line, so the minimum is inclusive.
    // Saturday's 1 + 2 = 3 falls short and is told once per shift.
    EXPECT_EQ(lines, QStringList({
                         (QStringLiteral("8/3/2024 ") + I("Adams") + QStringLiteral(", ") + I("Amy") + QStringLiteral(": Year 1 Regs do not participate in ") + I("Day") + QStringLiteral(" shifts")),
                         (QStringLiteral("9/3/2024 Minimum seniority conflict: ") + I("Night") + QStringLiteral(" and ") + I("Backup") + QStringLiteral(", minimum is 5")),
                         (QStringLiteral("9/3/2024 Minimum seniority conflict: ") + I("Backup") + QStringLiteral(" and ") + I("Night") + QStringLiteral(", minimum is 5")),
                         (QStringLiteral("10/3/2024 ") + I("Night") + QStringLiteral(" shift unallocated")),
                     }));
    // The tooltip drops the date and has a line break where the report line has a colon.
    const QString nightFirst = QStringLiteral("Minimum seniority conflict") + Platform::kLineEnd
        + (I("Night") + QStringLiteral(" and ") + I("Backup") + QStringLiteral(", minimum is 5"));
    const QString backupFirst = QStringLiteral("Minimum seniority conflict") + Platform::kLineEnd
        + (I("Backup") + QStringLiteral(" and ") + I("Night") + QStringLiteral(", minimum is 5"));
    const QString participation = (QStringLiteral("Year 1 Regs do not participate in ") + I("Day") + QStringLiteral(" shifts"));
    // Three markers for four lines: an unallocated shift has no registrar, so there is no cell to
    // mark.
    EXPECT_EQ(tooltipMarkers(), (std::vector<std::tuple<int, int, QString>>{
                                    {0, 0, participation}, {1, 0, nightFirst}, {1, 2, backupFirst}}));
    const auto& fills = grid->CellMarkerHighlightDict();
    EXPECT_EQ(fills.count(), 3);
    for (const auto& [r, c] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 2}}) {
        ASSERT_TRUE(fills.contains(r, c)) << r << "," << c;
        EXPECT_EQ(fills.find(r, c)->Type, CellMarker::MarkerTypes::Fill);
        // Alpha 0x33 is 51 of 255, a red at one fifth strength.
        EXPECT_EQ(fills.find(r, c)->HighlightColor, 0x33FF0000u);
    }
    EXPECT_TRUE(grid->CellMarkerBorderDict().isEmpty());
    EXPECT_EQ(grid->cellToolTip(1, 2), backupFirst);
    EXPECT_EQ(grid->cellToolTip(2, 1), QString());
    EXPECT_EQ(Roster::CurrentTermDailyRoster()->ToJSON(), before);
}

// One cell with a seniority conflict and, in a later slot of the day, a
// participation issue: red once, its tooltip the last message. The second run
// replaces the first.
TEST_F(GridValidation, LaterIssueOfACellShowsAndASecondRunReplacesTheFirst)
{
    seed();
    {
        // Adams also on the Friday night, with Cole on backup: 1 + 2 < 5.
        Roster::ActionScope scope;
        // Frees the Friday night held by column 1 so that column 0 can take it. The scope closes
        // before place() opens its own.
        grid->registrarAt(1)->ClearAllocations(QDate(2024, 3, 8));
        scope.commit();
    }
    place(0, 0, "Night");
    grid->setMode(RosterListBox::Modes::Validation);
    const QStringList first = grid->ValidateRoster();
    // The term's slots run Night, Backup, Day.
    ASSERT_EQ(first.size(), 6);
    EXPECT_EQ(first[0], (QStringLiteral("8/3/2024 Minimum seniority conflict: ") + I("Night") + QStringLiteral(" and ") + I("Backup") + QStringLiteral(", minimum is 5")));
    EXPECT_EQ(first[1], (QStringLiteral("8/3/2024 Minimum seniority conflict: ") + I("Backup") + QStringLiteral(" and ") + I("Night") + QStringLiteral(", minimum is 5")));
    EXPECT_EQ(first[2], (QStringLiteral("8/3/2024 ") + I("Adams") + QStringLiteral(", ") + I("Amy") + QStringLiteral(": Year 1 Regs do not participate in ") + I("Day") + QStringLiteral(" shifts")));
    // Friday gives three lines, Saturday two and Sunday one. The five that belong to a cell each
    // leave a tooltip marker, but cell (0, 0) has two of them and is filled once, so there are
    // four fills.
    EXPECT_EQ(grid->CellMarkerHighlightDict().count(), 4);
    EXPECT_EQ(grid->CellMarkerTooltips().size(), 5u);
    EXPECT_EQ(grid->cellToolTip(0, 0), (QStringLiteral("Year 1 Regs do not participate in ") + I("Day") + QStringLiteral(" shifts")));

    // Brown takes the Saturday night: 3 + 2 meets the minimum.
    {
        Roster::ActionScope scope;
        // Takes the level 1 registrar off the Saturday night, which removes both conflict lines of
        // that day.
        grid->registrarAt(0)->ClearAllocations(QDate(2024, 3, 9));
        scope.commit();
    }
    place(1, 1, "Night");
    const QStringList second = grid->ValidateRoster();
    // Friday's three lines and Sunday's one remain. Markers added to those of the first run would
    // give more than the three expected next.
    EXPECT_EQ(second.size(), 4);
    EXPECT_EQ(tooltipMarkers().size(), 3u);
    EXPECT_FALSE(grid->CellMarkerHighlightDict().contains(1, 0));
    EXPECT_EQ(grid->cellToolTip(1, 0), QString());
}

// Rules stored in shapes the program never writes: named first, left out of
// the check (a minimum of "9" raises no conflict), the sound rule still
// applied and its cells marked as before.
TEST_F(GridValidation, SpoiledRulesAreNamedFirstAndLeftOutOfTheCheck)
{
    seed();
    // The quotes make the minimum a text instead of a number. Were it applied as 9, Friday's sum
    // of 5 would fail too and add lines.
    doc.addRule(QStringLiteral("MinSumLevel"),
                QStringLiteral(R"({"Shift1":%1,"Shift2":%2,"MinSumLevel":"9"})").arg(shifts["Night"]).arg(shifts["Backup"]));
    // JSON cut off in the middle, so not even the shifts can be read from it.
    doc.addRule(QStringLiteral("AllowTogether"), QStringLiteral("{\"Shift1\":"));
    // Drops the rules the model has cached, so that the check reads the ones just stored.
    Roster::setMinSumLevelDict(nullptr);
    grid->setMode(RosterListBox::Modes::Validation);

    const QStringList lines = grid->ValidateRoster();

    const QString tail = QStringLiteral(" cannot be read, so the roster works without it until it is corrected or "
                                        "deleted on the Shift Rules page.");
    // Two lines for the rules, then the four from seed(), which puts the first Saturday conflict
    // at index 3.
    ASSERT_EQ(lines.size(), 6);
    // No 2 because SetUp stored a sound rule of this kind first. Its shift ids are readable, so
    // the message can name the shifts; the other rule gets only its number.
    EXPECT_EQ(lines[0], QStringLiteral("The Minimum Seniority rule No 2 (") + I("Night") + QStringLiteral(" and ")
                            + I("Backup") + QStringLiteral(")") + tail);
    EXPECT_EQ(lines[1], QStringLiteral("The Allow Together rule No 1") + tail);
    EXPECT_EQ(lines[3], (QStringLiteral("9/3/2024 Minimum seniority conflict: ") + I("Night") + QStringLiteral(" and ")
                         + I("Backup") + QStringLiteral(", minimum is 5")));
    // A spoiled rule belongs to no cell, so the marks are those of the seeded roster alone.
    EXPECT_EQ(grid->CellMarkerHighlightDict().count(), 3);
    EXPECT_EQ(grid->CellMarkerTooltips().size(), 3u);
}

TEST_F(GridValidation, FullyStaffedRosterGivesNoLinesAndClearsTheMarkers)
{
    // Friday is the one weekday of the term and so the only date that needs Day. Level 3 takes it
    // along with the night, and 3 + 2 meets the minimum on each date.
    place(0, 1, "Day");
    place(0, 1, "Night");
    place(0, 2, "Backup");
    for (int r = 1; r < 3; ++r) {
        place(r, 1, "Night");
        place(r, 2, "Backup");
    }
    // Puts a selection on screen, so that the empty border dictionary below shows that a run
    // without issues clears it as well. The mode stays Select: the call does not depend on
    // Validation mode being set.
    grid->setMode(RosterListBox::Modes::Select);
    grid->setCellSelectRowStart(0);
    grid->setCellSelectColumnStart(0);
    grid->SelectCells();
    EXPECT_TRUE(grid->ValidateRoster().isEmpty());
    EXPECT_TRUE(grid->CellMarkerHighlightDict().isEmpty());
    EXPECT_TRUE(grid->CellMarkerBorderDict().isEmpty());
    EXPECT_TRUE(grid->CellMarkerTooltips().empty());
}

} // namespace
