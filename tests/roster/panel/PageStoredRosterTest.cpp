#include "tests/roster/panel/PageFixture.h"

#include "controls/ProgramPopupMenu.h"
#include "core/Module_Database.h"
#include "platform/Json.h"
#include "platform/SQLiteDatabase.h"
#include "platform/widgets/QtServices.h"
#include "roster/headers/RosterHeaderStatisticsListBox.h"
#include "roster/model/Roster.h"
#include "roster/panel/ShiftBevelButton.h"
#include "tests/roster/model/StoredRosterMessages.h"
#include "tests/support/MessageBoxWait.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using StoredRosterMessages::kChanged;
using StoredRosterMessages::kDeleted;

// The roster page on a document file that another program writes too: term
// Thursday 2024-02-01 to Saturday 2024-02-10, registrars Ng (column 0) and
// Zed (column 1), the day shift and the night shift on the palette.
class RosterPageTwoWriters : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ng = doc.addRegistrar("Ng", "Ana", 2);
        zed = doc.addRegistrar("Zed", "Bo", 3);
        dayShift = doc.addShift({"Ward Day", "WD", 496, 0, 1, 0, 0, 31, ""});
        night = doc.addShift({"Night", "Ni", 510, 0, 1, 0, 0, 31, ""});
        file = temp.filePath("shared.kvdblite");
        ASSERT_TRUE(Module_Database::ExportDatabase(file));
        ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    }
    void TearDown() override
    {
        page.reset();
        Roster::ResetModel();
        PageTest::TearDown();
    }

    // The other program's save of one night: its daily roster, read and written whole.
    void theyAssignNight(const char* sqlDate, std::int64_t regID)
    {
        SQLiteDatabase other(file);
        other.Connect();
        const RowSet rows = other.SelectSQL("SELECT DailyRoster FROM Terms WHERE Term_ID = ?", {static_cast<long long>(term)});
        Platform::Json roster = Platform::parseJson(rows[0].text("DailyRoster"));
        for (auto& slot : roster[sqlDate])
            if (slot["Shift_ID"] == night)
                slot["AllocatedReg"] = regID;
        other.ExecuteSQL("UPDATE Terms SET DailyRoster = ? WHERE Term_ID = ?",
                         {Platform::dumpJson(roster), static_cast<long long>(term)});
    }
    void start()
    {
        term = doc.addTerm(2024, 1, "2024-02-01", "2024-02-10");
        open();
        createRoster();
        // The night is the shift being placed.
        click(page->bb_Shift(1));
        ASSERT_EQ(page->ActiveShift()->Shift_ID(), night);
    }
    // Zed's count of nights in the statistics grid.
    QString zedNights() const { return page->lb_Header()->cellText(1, 1); }

    std::int64_t ng = 0, zed = 0, dayShift = 0, night = 0, term = 0;
    QString file;
};

// The reported case, through the page: the other program stores Zed's night
// on 3 February; this page, still showing the older roster, puts Ng on
// 9 February.
TEST_F(RosterPageTwoWriters, AClickOnAnOlderRosterIsRefusedAndThePageShowsTheStoredOne)
{
    start();
    theyAssignNight("2024-02-03", zed);
    const QString theirs = stored(term, "DailyRoster");
    const QString theirParticipants = stored(term, "Participants");

    clickCell(8, 0);
    EXPECT_EQ(services.dialogs->messages, QStringList{kChanged});
    EXPECT_EQ(stored(term, "DailyRoster"), theirs);
    EXPECT_EQ(stored(term, "Participants"), theirParticipants);
    // Every part of the page shows the roster as stored.
    RosterListBox* grid = page->lb_Roster();
    EXPECT_EQ(page->CurrentStage(), Stages::EditRoster);
    EXPECT_EQ(grid->cellText(2, 1), "Ni");
    EXPECT_EQ(grid->cellText(8, 0), "");
    EXPECT_EQ(zedNights(), "1");
    EXPECT_TRUE(grid->RosterSnapshots().empty());
    EXPECT_FALSE(enabled("EditUndo"));
    // The shift being placed stays the one chosen.
    EXPECT_EQ(page->ActiveShift()->Shift_ID(), night);
    EXPECT_TRUE(page->bb_Shift(1)->isChecked());
    EXPECT_FALSE(page->bb_Shift(0)->isChecked());
    EXPECT_EQ(grid->ActiveShift()->Shift_ID(), night);

    // The same click again goes through and keeps their night.
    clickCell(8, 0);
    EXPECT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_EQ(grid->cellText(8, 0), "Ni");
    EXPECT_TRUE(enabled("EditUndo"));
    EXPECT_EQ(stored(term, "DailyRoster"), Roster::CurrentTermDailyRoster()->ToJSON());
    const auto stillTheirs = Roster::CurrentTermDailyRoster()->ShiftAssignment(QDate(2024, 2, 3), Roster::Shift(night));
    ASSERT_NE(stillTheirs, nullptr);
    EXPECT_EQ(stillTheirs->Reg_ID(), zed);
    EXPECT_TRUE(unhandled->isEmpty()) << unhandled->join(" / ").toStdString();
}

// The other program deleted the term shown, or stored a roster this page
// cannot read: the page says so and offers nothing of the old roster; a
// deleted term leaves the term list, which is read again.
TEST_F(RosterPageTwoWriters, AClickOnATermDeletedOrMadeUnreadableMeanwhileLeavesNothingOfTheOldRoster)
{
    struct Case {
        const char* what;
        const char* sql;
        QStringList messages;
        int terms;
        const char* shownTerm;
        Stages stage;
    } cases[] = {
        {"deleted", "DELETE FROM Terms WHERE Term_ID = ?", {kDeleted}, 1, "2023 Term 4", Stages::CreateRoster},
        {"unreadable", "UPDATE Terms SET DailyRoster = '{' WHERE Term_ID = ?",
         {kChanged, "An error occurred. The stored daily roster of this term is not readable: the text is not valid JSON "
                    "at line 1, column 2."},
         2, "2024 Term 1", Stages::NoTerm},
    };
    for (const Case& c : cases) {
        Module_Database::db().ExecuteSQL("DELETE FROM Terms");
        doc.addTerm(2023, 4, "2023-11-01", "2023-11-30");
        start();
        services.dialogs->messages.clear();
        {
            SQLiteDatabase other(file);
            other.Connect();
            other.ExecuteSQL(QString::fromLatin1(c.sql), {static_cast<long long>(term)});
        }
        const QString left = stored(term, "DailyRoster");
        clickCell(8, 0);
        EXPECT_EQ(services.dialogs->messages, c.messages) << c.what << ": " << services.dialogs->messages.join(" / ").toStdString();
        EXPECT_EQ(page->pum_Term()->count(), c.terms) << c.what;
        EXPECT_EQ(page->pum_Term()->currentText(), c.shownTerm) << c.what;
        EXPECT_EQ(page->CurrentStage(), c.stage) << c.what;
        EXPECT_FALSE(page->lb_Roster()->isVisibleTo(page.get())) << c.what;
        EXPECT_FALSE(enabled("EditUndo")) << c.what;
        EXPECT_EQ(stored(term, "DailyRoster"), left) << c.what;
        EXPECT_TRUE(unhandled->isEmpty()) << c.what << ": " << unhandled->join(" / ").toStdString();
    }
}

// The message is a real modal box: while its own event loop runs, the page
// stands as it was before the click (no step filed, nothing half loaded),
// pointer moves and paints are safe; once it is closed the stored roster shows.
TEST_F(RosterPageTwoWriters, TheRefusalIsToldInARealMessageBoxOverAPageInOrder)
{
    start();
    theyAssignNight("2024-02-03", zed);
    const QString theirs = stored(term, "DailyRoster");
    const auto previous = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    RosterListBox* grid = page->lb_Roster();
    QString shown;
    QStringList cellsWhileShown;
    bool stepWhileShown = true;
    const auto answering = TestSupport::whenMessageBoxShows([&](QMessageBox* box) {
        shown = box->text();
        cellsWhileShown << grid->cellText(2, 1) << grid->cellText(8, 0);
        stepWhileShown = !grid->RosterSnapshots().empty();
        QTest::mouseMove(grid->viewport(), grid->cellRect(5, 1).center());
        page->grab();
        box->accept();
    });
    clickCell(8, 0);
    Platform::setDialogService(previous);

    EXPECT_EQ(shown, kChanged);
    EXPECT_EQ(cellsWhileShown, (QStringList{"", ""}));
    EXPECT_FALSE(stepWhileShown);
    EXPECT_EQ(grid->cellText(2, 1), "Ni");
    EXPECT_EQ(grid->cellText(8, 0), "");
    EXPECT_EQ(zedNights(), "1");
    EXPECT_EQ(stored(term, "DailyRoster"), theirs);
    EXPECT_EQ(page->ActiveShift()->Shift_ID(), night);
    EXPECT_TRUE(unhandled->isEmpty()) << unhandled->join(" / ").toStdString();
}

} // namespace
