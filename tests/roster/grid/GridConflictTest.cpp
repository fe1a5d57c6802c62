#include "tests/roster/grid/GridFixture.h"

#include "core/Module_Database.h"
#include "platform/Conventions.h"

#include <QImage>

using Roster::DailyAllocation;

namespace {

// A name as the roster shows it: isolated.
QString I(const char* name) { return Platform::isolatedName(QString::fromLatin1(name)); }

// Alpha holds the night shift and the day session on Tuesday 03-05; then the
// session's kind is changed to a night shift, so both want the overtime slot.
class GridConflict : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        {
            Roster::ActionScope scope;
            grid->AppendShift(1, 0, shift("Night"), DailyAllocation::AllocationTypes::ByShiftType);
            grid->AppendShift(1, 0, shift("Session"), DailyAllocation::AllocationTypes::ByShiftType);
            scope.commit();
        }
        Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE Shifts SET Type = 510 WHERE Shift_ID = ?"),
                                         {static_cast<long long>(shifts["Session"])});
        Roster::DropShiftDictAll();
        storedBefore = stored(QStringLiteral("DailyRoster"));
        Roster::LoadTerm(term);
        grid->InitializeDailyRoster();
        show();
    }
    QColor pixel(int r, int c)
    {
        QImage image(grid->viewport()->size(), QImage::Format_RGB32);
        grid->viewport()->render(&image);
        return QColor(image.pixel(grid->cellRect(r, c).topLeft() + QPoint(3, 3)));
    }
    QString storedBefore;
};

TEST_F(GridConflict, OpeningTheTermKeepsTheStoredRosterAndMarksTheDay)
{
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), storedBefore);
    EXPECT_EQ(Roster::CurrentTermDailyRoster()->ToJSON(), storedBefore);
    EXPECT_EQ(holderColumn(1, "Night"), 0);
    EXPECT_EQ(holderColumn(1, "Session"), 0);
    // The first in the term's order shows; the cell is red with the reason.
    EXPECT_EQ(grid->cellText(1, 0), QStringLiteral("Ni"));
    const Roster::CellMarker* conflict = grid->CellMarkerConflicts().find(1, 0);
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(conflict->Tooltip, QStringLiteral("Allocation conflict") + Platform::kLineEnd
                                     + (I("Night") + QStringLiteral(" and ") + I("Session") + QStringLiteral(" take the same slot; clear the day to free both")));
    EXPECT_EQ(grid->cellToolTip(1, 0), conflict->Tooltip);
    EXPECT_EQ(grid->CellMarkerConflicts().count(), 1);
    const QColor red = pixel(1, 0);
    EXPECT_GT(red.red(), 240);
    EXPECT_LT(red.green(), 100);

    // Hover marks come and go over it; the conflict stays.
    choose("Night");
    hover(1, 0);
    hover(10, 2);
    EXPECT_EQ(grid->cellToolTip(1, 0), conflict->Tooltip);
    EXPECT_LT(pixel(1, 0).green(), 100);
    EXPECT_TRUE(reports.empty());
}

TEST_F(GridConflict, ClearingTheDayFreesBothShifts)
{
    grid->setMode(RosterListBox::Modes::Clear);
    click(1, 0);
    EXPECT_EQ(holderColumn(1, "Night"), -1);
    EXPECT_EQ(holderColumn(1, "Session"), -1);
    EXPECT_EQ(grid->cellText(1, 0), QString());
    EXPECT_TRUE(grid->CellMarkerConflicts().isEmpty());
    EXPECT_EQ(grid->cellToolTip(1, 0), QString());
    EXPECT_EQ(stored(QStringLiteral("DailyRoster")), Roster::CurrentTermDailyRoster()->ToJSON());
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0], (std::vector<std::int64_t>{shifts["Night"], shifts["Session"]}));

    // Someone else may take the freed session now.
    grid->setMode(RosterListBox::Modes::Assign);
    choose("Session");
    click(1, 3);
    EXPECT_EQ(holderColumn(1, "Session"), 3);
    EXPECT_TRUE(reports.empty());
}

} // namespace
