/*
 * Checks what the header grids hold after they are filled: texts, tooltips, widths, alignments,
 * heights, and the shift, registrar or date kept with a row or cell. The grids are local to a test
 * and read the current term that the fixture has loaded, so a fill call must come after the term
 * is loaded. Filling the statistics grid gives it blank cells; counts appear after assignments are
 * recorded and UpdateHeaderStatistics is called. The failure tests pin down what stays in a grid
 * when an update or a fill throws halfway.
 */
#include "tests/roster/headers/HeaderFixture.h"

#include "platform/Conventions.h"

#include <QSignalSpy>

#include <array>

namespace {

// The expected texts of one registrar column. An empty tooltip means the registrar has no note;
// the loop reads its first character, so the pointer must not be null.
struct RegistrarCell {
    int column;
    const char* surname;
    const char* firstName;
    const char* level;
    const char* tooltip;
};

} // namespace

TEST_F(HeaderTest, RegistrarHeaderShowsNamesLevelsAndNotes)
{
    RosterHeaderListBox header;
    header.InitializeRegistrars();
    ASSERT_EQ(header.columnCount(), 4);
    ASSERT_EQ(header.rowCount(), 3);
    EXPECT_EQ(header.columnWidths(), QStringLiteral("50,50,50,50"));
    // The fixture adds Delta with level 5, which the header shows as "PF". Alpha alone was given a
    // note, so column 0 alone expects the mark and a tooltip.
    const RegistrarCell cases[] = {
        {0, "Alpha", "Ann", "3", "Part-time"},
        {1, "Bravo", "Ben", "1", ""},
        {2, "Charlie", "Cat", "2", ""},
        {3, "Delta", "Dan", "PF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surname);
        // Shown isolated; a note marks the surname with "*", outside the isolate.
        const QString mark = *c.tooltip ? QStringLiteral("*") : QString();
        EXPECT_EQ(header.cellText(0, c.column), Platform::isolatedName(QString::fromLatin1(c.surname)) + mark);
        EXPECT_EQ(header.cellText(1, c.column), Platform::isolatedName(QString::fromLatin1(c.firstName)));
        EXPECT_EQ(header.cellText(2, c.column), QString::fromLatin1(c.level));
        EXPECT_EQ(header.cellToolTip(0, c.column),
                  *c.tooltip ? Platform::isolatedName(QString::fromLatin1(c.tooltip)) : QString());
        // The note belongs to the surname row; the first name and level cells stay without a
        // tooltip even in Alpha's column.
        EXPECT_TRUE(header.cellToolTip(1, c.column).isEmpty());
        EXPECT_TRUE(header.cellToolTip(2, c.column).isEmpty());
        EXPECT_EQ(header.columnAlignment(c.column), Qt::AlignCenter);
    }
}

TEST_F(HeaderTest, LevelTextChoosesTheColumnFill)
{
    // The function is given the text shown in the header, not the stored level. Level 5 is
    // therefore matched as "PF", while a literal "5" gets the same colour as the unknown "7" and
    // the empty text.
    const std::pair<const char*, Platform::Color> cases[] = {
        {"1", 0xAA00FF00}, {"2", 0xAA0000FF}, {"3", 0xAA0000FF}, {"4", 0xAA0000FF},
        {"PF", 0xAAFF0000}, {"5", 0x00FFFFFF}, {"7", 0x00FFFFFF}, {"", 0x00FFFFFF},
    };
    for (const auto& [text, colour] : cases)
        EXPECT_EQ(Roster::RegistrarLevelColor(QString::fromLatin1(text)), colour) << text;
}

TEST_F(HeaderTest, StatisticsAndShiftNameRowsFaceEachOther)
{
    RosterHeaderStatisticsListBox stats;
    RosterHeaderStatisticsListBox names;
    stats.InitializeHeader();
    // The name grid takes the shift list as an argument and gets one column, while
    // InitializeHeader makes one column per registrar of the term. Both use the term's shift
    // order, so row r means the same shift in each.
    names.InitializeHeaderFields(Roster::CurrentTermShifts());

    ASSERT_EQ(stats.rowCount(), 4);
    ASSERT_EQ(names.rowCount(), 4);
    EXPECT_EQ(stats.columnCount(), 4);
    EXPECT_EQ(stats.columnWidths(), QStringLiteral("50,50,50,50"));
    EXPECT_EQ(names.columnCount(), 1);
    EXPECT_EQ(names.columnAlignment(0), Qt::AlignRight);
    for (const char* name : {"Night", "Weekend", "Weekday", "Senior"}) {
        SCOPED_TRACE(name);
        const int r = shiftRow(name);
        // shiftRow gives -1 for a shift the term does not have, so this must stop the test before
        // r is used as a row.
        ASSERT_GE(r, 0);
        EXPECT_EQ(names.cellText(r, 0), Platform::isolatedName(QString::fromLatin1(name)));
        ASSERT_TRUE(stats.rowShift(r) && names.rowShift(r));
        EXPECT_EQ(stats.rowShift(r)->Shift_ID(), shifts[name]);
        EXPECT_EQ(names.rowShift(r)->Shift_ID(), shifts[name]);
        EXPECT_EQ(stats.rowTag(r).toLongLong(), shifts[name]);
        for (int c = 0; c < 4; ++c) {
            // Filling writes neither counts nor registrars; both come with UpdateHeaderStatistics.
            EXPECT_TRUE(stats.cellText(r, c).isEmpty());
            EXPECT_EQ(stats.cellRegistrar(r, c), nullptr);
        }
    }
}

TEST_F(HeaderTest, HeightFitsTheRows)
{
    RosterHeaderListBox empty;
    RosterHeaderListBox registrars;
    RosterHeaderStatisticsListBox stats;
    // Needs an explicit call because this grid is never filled. The two below are filled and must
    // have the right height without one.
    empty.ResizeToFit();
    registrars.InitializeRegistrars();
    stats.InitializeHeader();
    const int r = registrars.defaultRowHeight();
    ASSERT_EQ(registrars.frameWidth(), 1);
    // With no rows the frame remains, one pixel above and one below. The same 2 is added to the
    // row heights of the filled grids.
    EXPECT_EQ(empty.height(), 2);
    EXPECT_EQ(registrars.height(), 3 * r + 2);
    EXPECT_EQ(stats.height(), 4 * r + 2);

    // Position and width stay; a taller row height is followed.
    stats.setGeometry(321, 98, 300, 10);
    stats.setDefaultRowHeight(30);
    stats.ResizeToFit();
    // The height of 10 set above gives way to 4 * 30 + 2 = 122.
    EXPECT_EQ(stats.geometry(), QRect(321, 98, 300, 4 * 30 + 2));
}

TEST_F(HeaderTest, RefillingForAnotherTermLeavesNothingOfTheOldOne)
{
    RosterHeaderListBox header;
    RosterHeaderStatisticsListBox stats;
    header.InitializeRegistrars();
    stats.InitializeHeader();
    // Gives the old term a count and a registrar in the first column, so that the blank cell
    // expected after the refill proves something was cleared.
    assign(0, 0, "Night");
    stats.UpdateHeaderStatistics();
    ASSERT_EQ(stats.cellText(shiftRow("Night"), 0), QStringLiteral("1"));

    // A second term: only Bravo, no shifts.
    const std::int64_t second = doc.addTerm(2024, 2, QStringLiteral("2024-04-01"), QStringLiteral("2024-04-03"));
    // The new term must be made current, then initialized, then loaded, before the grids are
    // filled again, because they read the loaded term.
    Roster::setCurrentTermID(second);
    ASSERT_EQ(Roster::InitializeTerm({regs[1]}), Roster::InitializeTermResult::Created);
    Roster::LoadCurrentTerm();
    ASSERT_TRUE(Roster::CurrentTermShifts().size() == 4); // every shift of the document again
    header.InitializeRegistrars();
    stats.InitializeHeader();
    ASSERT_EQ(header.columnCount(), 1);
    EXPECT_EQ(header.cellText(0, 0), Platform::isolatedName(QStringLiteral("Bravo")));
    // Column 0 belonged to Alpha, whose surname cell had a tooltip. Bravo has no note, so a
    // tooltip here would be left over from the first fill.
    EXPECT_TRUE(header.cellToolTip(0, 0).isEmpty());
    EXPECT_EQ(stats.columnCount(), 1);
    EXPECT_TRUE(stats.cellText(0, 0).isEmpty());
    EXPECT_EQ(stats.cellRegistrar(0, 0), nullptr);
}

TEST_F(HeaderTest, StatisticsCountTheDaysEachRegistrarHolds)
{
    RosterHeaderStatisticsListBox stats;
    stats.InitializeHeader();
    QSignalSpy updated(&stats, &RosterHeaderStatisticsListBox::StatisticsUpdated);
    // Rows are days and columns are registrars: Bravo gets Night on the first three days, which
    // makes the 3 expected below.
    assign(0, 1, "Night");
    assign(1, 1, "Night");
    assign(2, 1, "Night");
    assign(3, 0, "Night");
    assign(5, 2, "Weekend"); // Saturday and Sunday
    assign(6, 2, "Weekend");
    assign(0, 3, "Senior");
    stats.UpdateHeaderStatistics();
    EXPECT_EQ(updated.count(), 1);

    // A registrar with no day in a shift gets an empty text, not "0". The two Weekend days count
    // as 2 although they belong to one block.
    const std::pair<const char*, std::array<const char*, 4>> expected[] = {
        {"Night", {"1", "3", "", ""}},
        {"Weekend", {"", "", "2", ""}},
        {"Weekday", {"", "", "", ""}},
        {"Senior", {"", "", "", "1"}},
    };
    for (const auto& [name, counts] : expected)
        for (int c = 0; c < 4; ++c) {
            const int r = shiftRow(name);
            EXPECT_EQ(stats.cellText(r, c), QString::fromLatin1(counts[static_cast<size_t>(c)])) << name << "," << c;
            // The registrar is stored in every cell, including those whose count is blank, and it
            // is the same object the model hands out for that column.
            EXPECT_EQ(stats.cellRegistrar(r, c), Roster::Reg(QStringLiteral("index"), c));
        }

    // Clearing a day counts down again.
    {
        Roster::ActionScope scope;
        // Takes away Bravo's Night on row 2, so the count goes from 3 to 2. The grid shows this
        // after the next update.
        Roster::Reg(QStringLiteral("index"), 1)->ClearAllocations(day(2));
        scope.commit();
    }
    stats.UpdateHeaderStatistics();
    EXPECT_EQ(stats.cellText(shiftRow("Night"), 1), QStringLiteral("2"));
    EXPECT_EQ(updated.count(), 2);
}

TEST_F(HeaderTest, StatisticsUpdateOnEmptyGridsAndFailures)
{
    RosterHeaderStatisticsListBox empty;
    QSignalSpy emptyUpdated(&empty, &RosterHeaderStatisticsListBox::StatisticsUpdated);
    // A grid with no rows or columns has nothing to count but still announces the update, once.
    empty.UpdateHeaderStatistics();
    EXPECT_EQ(emptyUpdated.count(), 1);

    // A column the term has no registrar for stops the update before its signal.
    RosterHeaderStatisticsListBox stats;
    stats.InitializeHeader();
    // The term's registrars fill columns 0 to 3. The update goes along row 0, throws at column 4
    // and so never reaches row 1.
    stats.setColumnCount(5);
    QSignalSpy updated(&stats, &RosterHeaderStatisticsListBox::StatisticsUpdated);
    assign(0, 0, "Night");
    EXPECT_THROW(stats.UpdateHeaderStatistics(), OutOfBoundsException);
    EXPECT_EQ(updated.count(), 0);
    // The cells before the failing one are written, the rows after it not.
    EXPECT_NE(stats.cellRegistrar(0, 3), nullptr);
    EXPECT_EQ(stats.cellRegistrar(1, 0), nullptr);
}

TEST_F(HeaderTest, DatesListTheTermDaysInRosterOrder)
{
    RosterHeaderDatesListBox dates;
    // Starts from a different column layout, so the single "*" column checked below has to come
    // from Open and InitializeDates.
    dates.setColumnCount(2);
    dates.setColumnWidths(QStringLiteral("20,*"));
    dates.Open();
    dates.InitializeDates();
    EXPECT_EQ(dates.columnCount(), 1);
    EXPECT_EQ(dates.columnWidths(), QStringLiteral("*"));
    EXPECT_EQ(dates.columnAlignment(0), Qt::AlignRight);
    ASSERT_EQ(dates.rowCount(), 14);
    // The dates must have as many rows as the roster grid, with the same day in each, since the
    // two are shown side by side.
    ASSERT_EQ(dates.rowCount(), grid->rowCount());
    for (int r = 0; r < 14; ++r) {
        EXPECT_EQ(dates.rowDate(r), grid->rowDate(r));
        EXPECT_EQ(dates.rowTag(r).toDate(), day(r));
        EXPECT_EQ(dates.cellText(r, 0), Platform::displayDate(day(r)));
    }
    // The loop compares against displayDate itself; this literal fixes the format: day before
    // month, no leading zeros, for 4 March.
    EXPECT_EQ(dates.cellText(0, 0), QStringLiteral("4/3/2024"));

    // Filling again replaces the rows.
    dates.InitializeDates();
    EXPECT_EQ(dates.rowCount(), 14);
}

TEST_F(HeaderTest, DatesWithoutADailyRosterFail)
{
    RosterHeaderDatesListBox dates;
    // Fills the grid first, so the zero rows at the end show that the failing call dropped the old
    // fourteen.
    dates.InitializeDates();
    Roster::ResetModel();
    EXPECT_THROW(dates.InitializeDates(), NilObjectException);
    EXPECT_EQ(dates.rowCount(), 0);
}
