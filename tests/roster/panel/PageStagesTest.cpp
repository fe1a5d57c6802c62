/*
 * Takes the roster page through its stages and checks the screen, the roster model and the stored
 * Terms row against each other. Sound documents show how a roster is created, saved and loaded
 * again. Damaged rows, refused writes and odd rules show that a failure is told once, that the
 * page stays in a definite stage and that stored text is left as it was. Most expectations compare
 * exact JSON or message text, so a change of wording, key order or sort order shows up here.
 * Messages go to a recording dialog service, except in two tests that put up a real box.
 */
#include "tests/roster/panel/PageFixture.h"

#include "controls/EditableListBox.h"
#include "controls/ModifierKeyTimer.h"
#include "controls/ProgramCheckBox.h"
#include "controls/ProgramPopupMenu.h"
#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/widgets/QtServices.h"
#include "roster/headers/RosterHeaderDatesListBox.h"
#include "roster/headers/RosterHeaderListBox.h"
#include "roster/headers/RosterHeaderStatisticsListBox.h"
#include "roster/model/Roster.h"
#include "roster/panel/RosterCsvExport.h"
#include "roster/panel/ShiftBevelButton.h"
#include "tests/support/MessageBoxWait.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// A document as another program writes it: the tables by hand, rows by plain SQL.
void writeForeignDocument(const QString& path, const QStringList& inserts)
{
    sqlite3* db = nullptr;
    // A failed open leaves at once, since the statements below need the connection. A failing
    // statement is merely reported, so one run names each bad row.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QStringList sql = {
        "CREATE TABLE Registrars (Reg_ID INTEGER PRIMARY KEY, LastName TEXT, FirstName TEXT, Level INTEGER DEFAULT 1, "
        "Transition TEXT DEFAULT 'start', Notes TEXT)",
        "CREATE TABLE Shifts (Shift_ID INTEGER PRIMARY KEY, Name TEXT, ShortName TEXT, Type INTEGER, ShiftTime TEXT, "
        "BlockStartDay INTEGER, Duration INTEGER, BlockDaysPre INTEGER, BlockDaysPost INTEGER, Participants INTEGER)",
        "CREATE TABLE ShiftRules (Rule_ID INTEGER PRIMARY KEY, Type TEXT, Rule TEXT)",
        "CREATE TABLE Leave (Leave_ID INTEGER PRIMARY KEY, Reg_fID INTEGER, Type STRING, StartSQLDate TEXT, EndSQLDate TEXT)",
        "CREATE TABLE Terms (Term_ID INTEGER PRIMARY KEY, Year INTEGER, TermNo INTEGER, StartDate TEXT, EndDate TEXT, "
        "Participants TEXT, Shifts TEXT, ShiftRules TEXT, DailyRoster TEXT)",
        "CREATE TABLE PublicHolidays (PubHol_ID INTEGER PRIMARY KEY, SQLDate TEXT, Name TEXT)",
    };
    sql << inserts;
    for (const QString& statement : sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << statement.toStdString() << ": " << (error ? error : "");
        // SQLite allocates the error text and the caller must free it; freeing null after a
        // success does nothing.
        sqlite3_free(error);
    }
    // Closed before the caller opens the same file through the program's own database layer.
    sqlite3_close(db);
}

// The rows are out of order on purpose for the checks below: registrar IDs do not follow the
// levels, Weekend B comes before Weekend A, and Ward Day has the highest shift ID. Shift 5 has a
// type that does not reach the stored roster. Term 2 covers three days, Friday to Sunday.
const QStringList kForeignRows = {
    "INSERT INTO Registrars VALUES (1, 'Ng', 'Ana', 2, 'start', NULL)",
    "INSERT INTO Registrars VALUES (2, 'Bell', 'Cy', 1, 'start', 'nights only')",
    "INSERT INTO Registrars VALUES (3, 'Ames', 'Di', 5, 'mid', '')",
    "INSERT INTO Shifts VALUES (9, 'Ward Day', 'WD', 496, '08:00', 0, 1, 0, 0, 31)",
    "INSERT INTO Shifts VALUES (7, 'Weekend B', 'WB', 12, '', 0, 1, 0, 0, 31)",
    "INSERT INTO Shifts VALUES (3, 'Weekend A', 'WA', 12, '', 0, 1, 0, 0, 31)",
    "INSERT INTO Shifts VALUES (5, 'Odd kind', 'OK', 3, '', 0, 1, 0, 0, 31)",
    "INSERT INTO ShiftRules VALUES (1, 'MinSumLevel', NULL)",
    "INSERT INTO PublicHolidays VALUES (1, '2024-01-26', 'Australia Day')",
    "INSERT INTO Terms VALUES (1, 2023, 4, '2023-10-02', '2023-10-08', NULL, NULL, NULL, NULL)",
    "INSERT INTO Terms VALUES (2, 2024, 1, '2024-01-05', '2024-01-07', NULL, NULL, NULL, NULL)",
};

class RosterPageStages : public PageTest {};

TEST_F(RosterPageStages, AForeignDocumentGetsItsRosterCreatedStoredExactlyAndShownAgainAfterReopening)
{
    const QString file = temp.filePath("foreign.kvdblite");
    writeForeignDocument(file, kForeignRows);
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    open();
    // The latest term by year and number, without a roster yet.
    EXPECT_EQ(page->pum_Term()->currentText(), "2024 Term 1");
    createRoster();

    // Participants are stored by level, 1, 2, 5, and not by ID, which would put Ng first, nor by
    // name, which would put Ames first. A NULL in Notes is written as an empty string.
    EXPECT_EQ(stored(2, "Participants"),
              R"([{"LastName":"Bell","FirstName":"Cy","Level":1,"Transition":"start","Notes":"nights only","Reg_ID":2,"TermLeave":{}},)"
              R"({"LastName":"Ng","FirstName":"Ana","Level":2,"Transition":"start","Notes":"","Reg_ID":1,"TermLeave":{}},)"
              R"({"LastName":"Ames","FirstName":"Di","Level":5,"Transition":"mid","Notes":"","Reg_ID":3,"TermLeave":{}}])");
    // Three of the four shifts are copied into the term; the one of type 3 is left out. Ward Day
    // leads in spite of its ID 9, and Weekend A comes before Weekend B although it was inserted
    // later.
    EXPECT_EQ(stored(2, "Shifts"),
              R"([{"Shift_ID":9,"Name":"Ward Day","ShortName":"WD","Type":496,"ShiftTime":"08:00","BlockStartDay":0,"Duration":1,"BlockDaysPre":0,"BlockDaysPost":0,"Participants":31},)"
              R"({"Shift_ID":3,"Name":"Weekend A","ShortName":"WA","Type":12,"ShiftTime":"","BlockStartDay":0,"Duration":1,"BlockDaysPre":0,"BlockDaysPost":0,"Participants":31},)"
              R"({"Shift_ID":7,"Name":"Weekend B","ShortName":"WB","Type":12,"ShiftTime":"","BlockStartDay":0,"Duration":1,"BlockDaysPre":0,"BlockDaysPost":0,"Participants":31}])");
    // Every day gets one slot for each stored shift, in the same order as the Shifts text. That
    // holds for the weekend shifts on the Friday too, so one string serves for all three days.
    const QString freeDay = R"([{"Shift_ID":9,"AllocatedReg":null},{"Shift_ID":3,"AllocatedReg":null},{"Shift_ID":7,"AllocatedReg":null}])";
    EXPECT_EQ(stored(2, "DailyRoster"),
              "{\"2024-01-05\":" + freeDay + ",\"2024-01-06\":" + freeDay + ",\"2024-01-07\":" + freeDay + "}");
    EXPECT_EQ(stored(1, "DailyRoster"), "") << "the other term is left alone";

    // The grid shows the term: one column per participant, one row per day.
    RosterListBox* grid = page->lb_Roster();
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_EQ(grid->columnCount(), 3);
    // Columns follow the stored participants, so Bell is first. Bell is also the registrar with
    // notes, and the expected cell has a star after the name.
    EXPECT_EQ(page->lb_Registrars()->cellText(0, 0), Platform::isolatedName("Bell") + "*");
    // Levels 1, 2 and 5 fall under first year, second year and PFs, which makes one each and three
    // in total.
    EXPECT_EQ(page->lbl_ParticipantNumbers()->text(),
              "1st Yrs: 1   2nd Yrs: 1   3rd Yrs: 0   4th Yrs: 0   PFs: 1   Total Regs: 3");
    EXPECT_EQ(page->lbl_TitleTerm()->text(), "2024 Term 1 (" + Platform::displayDate(QDate(2024, 1, 5)) + " - "
                                                 + Platform::displayDate(QDate(2024, 1, 7)) + ")");

    // Friday's ward day to Ng, saved into the term's row.
    clickCell(0, 1);
    // No shift button was pressed, so the click uses the shift that is active from the start, Ward
    // Day. Column 1 is Ng, whose Reg_ID is 1, and row 0 is the Friday.
    EXPECT_TRUE(stored(2, "DailyRoster").startsWith(R"({"2024-01-05":[{"Shift_ID":9,"AllocatedReg":1},)"));
    const QString shownText = grid->cellText(0, 1);
    EXPECT_FALSE(shownText.isEmpty());

    // The page is destroyed and the file opened again, so what is shown next has to come from the
    // stored row.
    page.reset();
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    open();
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
    ASSERT_EQ(page->lb_Roster()->rowCount(), 3);
    EXPECT_EQ(page->lb_Roster()->cellText(0, 1), shownText);
    EXPECT_EQ(page->lb_Dates()->rowCount(), 3);
    EXPECT_EQ(page->lb_HeaderFields()->cellText(0, 0), Platform::isolatedName("Ward Day"));
}

TEST_F(RosterPageStages, EachStageShowsItsOwnControls)
{
    doc.addRegistrar("Ng", "Ana", 2);
    doc.addShift({"Ward Day", "WD", 496, 0, 1, 0, 0, 31, ""});
    doc.addTerm(2024, 1, "2024-01-01", "2024-01-07");
    // Visibility is asked relative to the page, so the answer does not depend on the state of the
    // window itself.
    auto visible = [&](QWidget* w) { return w->isVisibleTo(page.get()); };
    // One flag, roster, stands for six widgets and for the menu on the action button, because they
    // are expected to appear and vanish together. panelPage is checked even while the panel is
    // hidden.
    struct Shown {
        bool action, panel, roster;
        int panelPage;
        QString caption;
    };
    auto expectStage = [&](const Shown& s) {
        EXPECT_EQ(visible(page->btn_Action()), s.action);
        EXPECT_EQ(visible(page->pp_Controls()), s.panel);
        EXPECT_EQ(page->pp_Controls()->currentIndex(), s.panelPage);
        EXPECT_EQ(page->btn_Action()->text(), s.caption);
        for (QWidget* w : std::initializer_list<QWidget*>{page->btn_Validate(), page->lbl_Mode(), page->lbl_TitleTerm(),
                                                          page->lb_Registrars(), page->lb_Dates(), page->lb_Roster()})
            EXPECT_EQ(visible(w), s.roster) << w->objectName().toStdString();
        // The action button has a menu exactly when it serves for export; in the stages before, a
        // click on it must act directly.
        EXPECT_EQ(page->btn_Action()->menu() != nullptr, s.roster);
    };

    open();
    expectStage({true, false, false, 0, "Create"});
    click(page->btn_Action());
    // Choosing participants uses the same panel page, 0, as the stage before. The difference is
    // that the panel is now visible.
    expectStage({true, true, false, 0, "Start"});
    EXPECT_EQ(page->lb_Participants()->rowCount(), 1);
    click(page->chk_SelectAll());
    EXPECT_EQ(page->lbl_SelectedNo()->text(), "1 Selected");
    click(page->btn_Action());
    expectStage({true, true, true, 1, "Export"});
    click(page->btn_Validate());
    expectStage({true, true, true, 2, "Export"});
    click(page->btn_ExitValidation());
    expectStage({true, true, true, 1, "Export"});

    // Without a single term there is no stage to work in: every flag is off, the panel is back on
    // page 0 and the caption is empty.
    Module_Database::db().ExecuteSQL("DELETE FROM Terms");
    open();
    expectStage({false, false, false, 0, ""});
}

TEST_F(RosterPageStages, CreationRefusesWithoutParticipantsWithoutDatesAndWithDatesReversed)
{
    doc.addRegistrar("Ng", "Ana", 2);
    // Each case breaks one condition and keeps the others sound: nobody ticked with good dates, an
    // empty start date, and a start one day after the end.
    struct Case {
        QString start, end;
        bool tick;
        QString message;
    } cases[] = {
        {"2024-01-01", "2024-01-07", false, "There are no registrars selected!"},
        {"", "2024-01-07", true, "This term has no start or end date. Enter both on the Terms page, then create its roster."},
        {"2024-01-08", "2024-01-07", true, "Error. Term start is after term end"},
    };
    for (const Case& c : cases) {
        // Every case starts from a single new term and a new page, so no tick or message of the
        // case before can count.
        Module_Database::db().ExecuteSQL("DELETE FROM Terms");
        const auto term = doc.addTerm(2024, 1, c.start, c.end);
        open();
        click(page->btn_Action());
        if (c.tick)
            click(page->chk_SelectAll());
        // Cleared just before the deciding click, so the list must hold the refusal and nothing
        // else.
        services.dialogs->messages.clear();
        click(page->btn_Action());
        EXPECT_EQ(services.dialogs->messages, QStringList{c.message});
        EXPECT_EQ(page->CurrentStage(), Stages::ChooseParticipants) << c.message.toStdString();
        // Both columns are checked, because a refusal that came after the participants were saved
        // would leave half a roster behind.
        EXPECT_EQ(stored(term, "DailyRoster"), "");
        EXPECT_EQ(stored(term, "Participants"), "");
    }
}

TEST_F(RosterPageStages, ARosterWrittenMeanwhileIsShownNotOverwritten)
{
    doc.addRegistrar("Ng", "Ana", 2);
    const auto shift = doc.addShift({"Ward Day", "WD", 496, 0, 1, 0, 0, 31, ""});
    // Start and end are the same day, so the roster written below needs a single date with a
    // single slot.
    const auto term = doc.addTerm(2024, 1, "2024-01-01", "2024-01-01");
    open();
    click(page->btn_Action());
    click(page->chk_SelectAll());
    // Another copy of the program creates the roster while this one is choosing.
    const QString participants = R"([{"Reg_ID":1,"LastName":"Ng","FirstName":"Ana","Level":2,"TermLeave":{}}])";
    const QString shifts = QString(R"([{"Shift_ID":%1,"Name":"Ward Day","Type":496,"Duration":1,"Participants":31}])").arg(shift);
    const QString roster = QString(R"({"2024-01-01":[{"Shift_ID":%1,"AllocatedReg":1}]})").arg(shift);
    // The row changes behind the page while it still shows the participants. The page has to
    // notice this when it saves, since its own view says that no roster exists.
    Module_Database::db().ExecuteSQL("UPDATE Terms SET Participants = ?, Shifts = ?, DailyRoster = ? WHERE Term_ID = ?",
                                     {participants, shifts, roster, static_cast<long long>(term)});
    click(page->btn_Action());
    EXPECT_EQ(services.dialogs->messages, QStringList{"This term already has a roster."}) << services.dialogs->messages.join(" / ").toStdString();
    // The text is compared whole, so even the same roster written again in another form would fail
    // here.
    EXPECT_EQ(stored(term, "DailyRoster"), roster);
    EXPECT_TRUE(unhandled->isEmpty()) << unhandled->join(" / ").toStdString();
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
    // The stored shift has no ShortName, yet the cell must read WD. Its presence also shows that
    // the other copy's allocation is on screen.
    EXPECT_EQ(page->lb_Roster()->cellText(0, 0), "WD");
}

TEST_F(RosterPageStages, AFailedTermSwitchKeepsThePreviousTermShownAndItsRowTheOnlyOneWritten)
{
    const auto reg = doc.addRegistrar("Ng", "Ana", 2);
    const auto other = doc.addRegistrar("Zed", "Bo", 3);
    doc.addShift({"Ward Day", "WD", 496, 0, 1, 0, 0, 31, ""});
    const auto good = doc.addTerm(2024, 1, "2024-01-01", "2024-01-07");
    open();
    click(page->btn_Action());
    // Zed stays out of the good term and appears only in a broken one, so a mixture of two terms
    // in the model can be recognised by name.
    page->lb_Participants()->setCellCheck(0, 0, true); // Ng only
    click(page->btn_Action());
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
    // Kept to compare after each failed switch: the good term's participants must still be the
    // same text.
    const QString participants = stored(good, "Participants");
    const QString day = QString(R"([{"Shift_ID":1,"AllocatedReg":null}])");
    // Each case fails at a different place. In the first the participants are readable and name
    // Zed but the shifts break off, in the second the daily roster breaks off, and in the third
    // the participants are an object where a list belongs.
    struct Case {
        const char* what;
        QString participants, shifts, dailyRoster;
    } cases[] = {
        {"corrupt shifts", QString(R"([{"Reg_ID":%1,"LastName":"Zed","FirstName":"Bo","Level":3,"TermLeave":{}}])").arg(other),
         R"([{"Shift_ID":)", "{\"2024-02-05\":" + day + "}"},
        {"corrupt daily roster", "[]", "[]", R"({"2024-02-05":[)"},
        {"participants not a list", R"({"Reg_ID":1})", "[]", "{\"2024-02-05\":" + day + "}"},
    };
    // Each case clicks a day of its own, rows 0, 1 and 2, because the good term keeps the
    // allocations made by the cases before.
    int row = 0;
    for (const Case& c : cases) {
        Module_Database::db().ExecuteSQL("DELETE FROM Terms WHERE Term_ID <> ?", {static_cast<long long>(good)});
        Module_Database::db().ExecuteSQL(
            "INSERT INTO Terms(Year, TermNo, StartDate, EndDate, Participants, Shifts, DailyRoster) VALUES(2024, 2, "
            "'2024-02-05', '2024-02-05', ?, ?, ?)",
            {c.participants, c.shifts, c.dailyRoster});
        // Read straight after the insert, before another statement can change what the last row ID
        // refers to.
        const auto bad = Module_Database::db().LastRowID();
        open();
        // The latest term is the broken one: the page starts on nothing it can show.
        page->pum_Term()->SetListIndexOnly(-1);
        // Row 0 is the good term. It has to be on show before the failing switch, or there would
        // be nothing for the page to fall back to.
        chooseTerm(0);
        ASSERT_EQ(page->CurrentStage(), Stages::EditRoster) << c.what;
        const QString before = stored(bad, "DailyRoster");
        services.dialogs->messages.clear();

        chooseTerm(1);
        ASSERT_EQ(services.dialogs->messages.size(), 1) << c.what;
        EXPECT_TRUE(services.dialogs->messages[0].startsWith("An error occurred. ")) << c.what;
        EXPECT_EQ(page->CurrentStage(), Stages::EditRoster) << c.what;
        // The list has to go back to row 0 as well; otherwise it would name one term while the
        // grid shows another.
        EXPECT_EQ(page->pum_Term()->currentIndex(), 0) << c.what;
        EXPECT_EQ(Roster::CurrentTermID(), good) << c.what;
        // Seven rows are the good term's week. The broken term covers one day, so a grid rebuilt
        // for it would have another size.
        EXPECT_EQ(page->lb_Roster()->rowCount(), 7) << c.what;
        EXPECT_EQ(page->lb_Registrars()->cellText(0, 0), Platform::isolatedName("Ng")) << c.what;
        // The model holds the shown term whole: its participants and shifts.
        ASSERT_EQ(Roster::CurrentTermRegistrars().size(), 1u) << c.what;
        // In the first case Zed's list was readable, so this fails if the model took over the
        // participants before the rest had been loaded.
        EXPECT_EQ(Roster::CurrentTermRegistrars()[0]->LastName(), "Ng") << c.what;
        ASSERT_EQ(Roster::CurrentTermShifts().size(), 1u) << c.what;
        EXPECT_EQ(Roster::Reg("index", 0)->Reg_ID(), reg) << c.what;

        // The next click lands in the shown term's row, never in the broken one.
        clickCell(row, 0);
        // The date is built from the row: row 1 gives 2024-01-02. It must hold Ng's ID in the good
        // term's text.
        EXPECT_TRUE(stored(good, "DailyRoster")
                        .contains(QString(R"("2024-01-0%1":[{"Shift_ID":1,"AllocatedReg":%2}])").arg(row + 1).arg(reg)))
            << c.what << ": " << stored(good, "DailyRoster").toStdString();
        // All three columns of the broken row are compared, so neither a repair nor a partial save
        // of it passes.
        EXPECT_EQ(stored(bad, "DailyRoster"), before) << c.what;
        EXPECT_EQ(stored(bad, "Shifts"), c.shifts) << c.what;
        EXPECT_EQ(stored(bad, "Participants"), c.participants) << c.what;
        EXPECT_EQ(stored(good, "Participants"), participants) << c.what;
        ++row;
    }
}

TEST_F(RosterPageStages, ADamagedRosterOnTheFirstTermShownLeavesOneStageAndAnotherTermCanBeChosen)
{
    const auto reg = doc.addRegistrar("Ng", "Ana", 2);
    const auto shift = doc.addShift({"Ward Day", "WD", 496, 0, 1, 0, 0, 31, ""});
    doc.addTerm(2024, 1, "2024-01-01", "2024-01-03");
    const QString participants =
        QString(R"([{"Reg_ID":%1,"LastName":"Ng","FirstName":"Ana","Level":2,"TermLeave":{}}])").arg(reg);
    const QString shifts = QString(R"([{"Shift_ID":%1,"Name":"Ward Day","Type":496,"Duration":1,"Participants":31}])").arg(shift);
    // Builds one slot around a piece of raw JSON: null gives a free slot, 99 an ID that no
    // participant has, and "abc" with its quotes a string where a number belongs.
    auto slot = [&](const QString& holder) { return QString(R"({"Shift_ID":%1,"AllocatedReg":%2})").arg(shift).arg(holder); };
    const QString free = "[" + slot("null") + "]";
    const QString prefix = "An error occurred. The stored daily roster of this term ";
    // The damage ranges from text that cannot be parsed to valid JSON of the wrong shape. The term
    // has three days; the first case holds the 5th and the 7th without the 6th. In the case that
    // is not JSON the text is 14 characters long, so the parser meets its end at column 15.
    struct Case {
        const char* what;
        QString dailyRoster;
        QString message; // empty: only the prefix is checked
    } cases[] = {
        {"a day missing from the middle", R"({"2024-02-05":)" + free + R"(,"2024-02-07":)" + free + "}", ""},
        {"not JSON", R"({"2024-02-05":)",
         prefix + "is not readable: the text is not valid JSON at line 1, column 15."},
        {"an unknown registrar", R"({"2024-02-05":[)" + slot("99") + "]}", ""},
        {"an unknown shift", QString(R"({"2024-02-05":[{"Shift_ID":77,"AllocatedReg":null}]})"), ""},
        {"an extra slot", R"({"2024-02-05":[)" + slot("null") + "," + slot("null") + "]}", ""},
        {"a list", "[]", ""},
        {"null", "null", ""},
        {"empty text", "", prefix + "is not readable: the text is empty."},
        {"a key that is not a date", R"({"5 Feb":)" + free + "}", ""},
        {"a holder that is text", R"({"2024-02-05":[)" + slot(R"("abc")") + "]}",
         prefix + "cannot be read: slot 1 of " + Platform::isolatedName("2024-02-05") + " holds "
             + Platform::isolatedName(R"("abc")") + " where a registrar's number or null belongs."},
    };
    auto visible = [&](QWidget* w) { return w->isVisibleTo(page.get()); };
    for (const Case& c : cases) {
        // Only the damaged term is replaced in each round; the first term stays, to be used for
        // the recovery at the end.
        Module_Database::db().ExecuteSQL("DELETE FROM Terms WHERE Year = 2024 AND TermNo = 2");
        Module_Database::db().ExecuteSQL(
            "INSERT INTO Terms(Year, TermNo, StartDate, EndDate, Participants, Shifts, DailyRoster) VALUES(2024, 2, "
            "'2024-02-05', '2024-02-07', ?, ?, ?)",
            {participants, shifts, c.dailyRoster});
        const auto bad = Module_Database::db().LastRowID();
        services.dialogs->messages.clear();
        unhandled->clear();
        // The model may still hold the term of the round before. Emptying it makes the damaged
        // term the first one shown, with no earlier term to return to.
        Roster::ResetModel();
        open();

        ASSERT_EQ(services.dialogs->messages.size(), 1) << c.what;
        const QString told = services.dialogs->messages[0];
        if (c.message.isEmpty())
            EXPECT_TRUE(told.startsWith(prefix)) << c.what << ": " << told.toStdString();
        else
            EXPECT_EQ(told.toStdString(), c.message.toStdString()) << c.what;
        // The JSON library starts its exception texts with this word; the user must get the
        // program's own sentence and not the library's.
        EXPECT_FALSE(told.contains("json.exception")) << c.what;
        EXPECT_TRUE(unhandled->isEmpty()) << c.what << ": " << unhandled->join(" / ").toStdString();
        // One stage: the list names the chosen term, nothing that needs its roster is offered.
        EXPECT_EQ(page->pum_Term()->currentText(), "2024 Term 2") << c.what;
        // The list names the damaged term, but the stage is the one for no term at all, so no
        // button can act on a roster that was not loaded.
        EXPECT_EQ(page->CurrentStage(), Stages::NoTerm) << c.what;
        for (QWidget* w : std::initializer_list<QWidget*>{page->btn_Action(), page->btn_Validate(), page->pp_Controls(),
                                                          page->lb_Participants(), page->lbl_TitleTerm(),
                                                          page->lbl_ParticipantNumbers(), page->lbl_Mode(),
                                                          page->lb_RegistrarFields(), page->lb_Roster()})
            EXPECT_FALSE(visible(w)) << c.what << ": " << w->objectName().toStdString();
        // An empty or unreadable roster must not be replaced by a new one just because the term
        // was shown.
        EXPECT_EQ(stored(bad, "DailyRoster"), c.dailyRoster) << c.what;

        // Another term works from here.
        chooseTerm(0);
        ASSERT_EQ(page->CurrentStage(), Stages::CreateRoster) << c.what;
        EXPECT_EQ(page->btn_Action()->text(), "Create");
        createRoster();
        EXPECT_EQ(page->lb_Roster()->rowCount(), 3) << c.what;
        // Still one: the message came from the damaged term, and neither the switch nor the
        // creation may add to it.
        EXPECT_EQ(services.dialogs->messages.size(), 1) << c.what;
        EXPECT_TRUE(unhandled->isEmpty()) << c.what;
        EXPECT_EQ(stored(bad, "DailyRoster"), c.dailyRoster) << c.what;
        // Takes the first term back to having no roster, because the next round expects to find it
        // in the stage before creation.
        Module_Database::db().ExecuteSQL("UPDATE Terms SET Participants = NULL, Shifts = NULL, DailyRoster = NULL "
                                         "WHERE Year = 2024 AND TermNo = 1");
    }
}

// The message a damaged roster gets is a real modal box: while its own event
// loop runs, the page already stands in its one stage, and after it the other
// term can be chosen.
TEST_F(RosterPageStages, ADamagedFirstTermIsToldInARealMessageBoxOverADefiniteStage)
{
    const auto reg = doc.addRegistrar("Ng", "Ana", 2);
    const auto shift = doc.addShift({"Ward Day", "WD", 496, 0, 1, 0, 0, 31, ""});
    doc.addTerm(2024, 1, "2024-01-01", "2024-01-03");
    Module_Database::db().ExecuteSQL(
        "INSERT INTO Terms(Year, TermNo, StartDate, EndDate, Participants, Shifts, DailyRoster) VALUES(2024, 2, "
        "'2024-02-05', '2024-02-07', ?, ?, ?)",
        {QString(R"([{"Reg_ID":%1,"LastName":"Ng","FirstName":"Ana","Level":2,"TermLeave":{}}])").arg(reg),
         QString(R"([{"Shift_ID":%1,"Name":"Ward Day","Type":496,"Duration":1,"Participants":31}])").arg(shift),
         QStringLiteral(R"({"2024-02-05":)")});

    // The recording service returns at once and has no event loop. The real one blocks inside the
    // box, which is the state this test needs to look into.
    auto previous = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    bool seen = false;
    // Queued before open is called, because open does not return while the box is up. The timer
    // fires in the box's own event loop and finds it as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_TRUE(box->text().startsWith("An error occurred. The stored daily roster of this term is not readable"))
            << box->text().toStdString();
        EXPECT_EQ(page->CurrentStage(), Stages::NoTerm);
        EXPECT_EQ(page->pum_Term()->currentText(), "2024 Term 2");
        EXPECT_FALSE(page->btn_Action()->isVisibleTo(page.get()));
        // Ends the box's event loop. Without this click open would go on waiting.
        box->buttons().constFirst()->click();
    });
    open();
    // The recording service is put back at once, so that later messages do not stop the test at a
    // box.
    Platform::setDialogService(previous);

    // The checks in the timer's lambda count for something only if it ran and found the box; this
    // flag proves that it did.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(unhandled->isEmpty()) << unhandled->join(" / ").toStdString();
    chooseTerm(0);
    EXPECT_EQ(page->CurrentStage(), Stages::CreateRoster);
}

TEST_F(RosterPageStages, BlockSettingsBeyondTheShiftsPageAreToldOnceWhenTheTermLoads)
{
    doc.addRegistrar("Ng", "Ana", 2);
    // The block length of 2000000000 and the 200000 days after it lie far outside the ranges named
    // in the message. Worked through as they stand, they would reach beyond the 28 days of the
    // term.
    doc.addShift({"Long Night", "LN", 510, 2, 2000000000, 0, 200000, 31, ""});
    doc.addShift({"Ward Day", "WD", 496, 0, 1, 0, 0, 31, ""});
    const auto first = doc.addTerm(2024, 1, "2024-01-01", "2024-01-28");
    doc.addTerm(2024, 2, "2024-02-05", "2024-02-11");
    open();
    chooseTerm(0);
    // Opening showed the later term first; whatever was told until now is dropped, so the count
    // below belongs to the creation alone.
    services.dialogs->messages.clear();
    createRoster();
    const QString name = Platform::isolatedName("Long Night");
    // Two settings of one shift are out of range, and both are told in a single message, one line
    // for each: the length is brought to 7 and the days after to 6.
    const QString told = "The shift " + name
        + " holds 2000000000 days as its block length, where the Shifts page offers 1 to 7; the roster works with 7 "
          "until the shift is corrected there."
        + Platform::kLineEnd + "The shift " + name
        + " holds 200000 days blocked after a block, where the Shifts page offers 0 to 6; the roster works with 6 "
          "until the shift is corrected there.";
    ASSERT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_EQ(services.dialogs->messages[0].toStdString(), told.toStdString());
    // Nothing stored is rewritten.
    EXPECT_TRUE(stored(first, "Shifts").contains(R"("Duration":2000000000)"));
    EXPECT_TRUE(stored(first, "Shifts").contains(R"("BlockDaysPost":200000)"));

    // Once: another term and back again tell nothing more.
    chooseTerm(1);
    chooseTerm(0);
    // The term now has a roster, so it is loaded from its stored text, where the large numbers
    // still stand. The count must stay at one all the same.
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
    EXPECT_EQ(services.dialogs->messages.size(), 1);

    // A click places a week of nights from Monday and six days off.
    ASSERT_EQ(page->bb_Shift(1)->ShiftName(), "Long Night");
    click(page->bb_Shift(1));
    clickCell(0, 0);
    QStringList column;
    for (int r = 0; r < page->lb_Roster()->rowCount(); ++r)
        column << page->lb_Roster()->cellText(r, 0);
    // Fourteen days from the Monday: 7 nights, 6 days off and then an empty cell, which shows
    // where the blocked days end.
    EXPECT_EQ(column.mid(0, 14), QStringList({"LN", "LN", "LN", "LN", "LN", "LN", "LN", "OFF", "OFF", "OFF", "OFF", "OFF",
                                              "OFF", ""}));
    // Counted over all 28 rows, so a blocked day further down the term would be found as well.
    EXPECT_EQ(column.count("OFF"), 6);
    EXPECT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_TRUE(unhandled->isEmpty()) << unhandled->join(" / ").toStdString();
}

// Rules another program stored in shapes this program never writes. Each is
// named once when the term shows, in a real message box over a page that is
// already whole; the placements go on without it while the sound rule still
// refuses, the report names them first, and nothing stored is rewritten.
TEST_F(RosterPageStages, SpoiledRulesAreNamedWhenTheTermShowsAndThePlacementsGoOnWithoutThem)
{
    const QString file = temp.filePath("rules.kvdblite");
    // Rule 1 is sound and asks for a joint level of 4 between Ward Day and Night. Rule 2 is not
    // JSON, and rule 3 has a text where a shift's number belongs, though its first shift can still
    // be read.
    writeForeignDocument(file, {
        "INSERT INTO Registrars VALUES (1, 'Ng', 'Ana', 1, 'start', NULL)",
        "INSERT INTO Registrars VALUES (2, 'Zed', 'Bo', 2, 'start', NULL)",
        "INSERT INTO Shifts VALUES (4, 'Ward Day', 'WD', 496, '', 0, 1, 0, 0, 31)",
        "INSERT INTO Shifts VALUES (6, 'Night', 'Ni', 510, '', 0, 1, 0, 0, 31)",
        R"(INSERT INTO ShiftRules VALUES (1, 'MinSumLevel', '{"Shift1":4,"Shift2":6,"MinSumLevel":4}'))",
        "INSERT INTO ShiftRules VALUES (2, 'AllowTogether', 'not json')",
        R"(INSERT INTO ShiftRules VALUES (3, 'MinSumLevel', '{"Shift1":6,"Shift2":"x","MinSumLevel":3}'))",
        "INSERT INTO Terms VALUES (1, 2024, 1, '2024-02-05', '2024-02-11', NULL, NULL, NULL, NULL)",
    });
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    // Joins ID, type and text of the rules into one string, so a single comparison at the end
    // finds a changed, added or lost rule.
    const QString rulesSql = "SELECT group_concat(Rule_ID || '|' || Type || '|' || Rule, '/') AS r FROM ShiftRules";
    auto rules = [&] { return Module_Database::db().SelectSQL(rulesSql)[0].text("r"); };
    const QString storedRules = rules();
    const QString tail = " cannot be read, so the roster works without it until it is corrected or deleted on the "
                         "Shift Rules page.";
    // The numbers count within a type and are not the rule IDs: rule 2 is the first Allow Together
    // rule, rule 3 the second Minimum Seniority rule. The second line can name Night because
    // Shift1 of that rule is readable.
    const QStringList told = {"The Allow Together rule No 1" + tail,
                              "The Minimum Seniority rule No 2 (" + Platform::isolatedName("Night") + ")" + tail};

    open();
    // Changed after open and before the creation, since the rules are first named when the roster
    // comes on show.
    const auto previous = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    QString shown;
    QStringList cellsWhileShown;
    const auto answering = TestSupport::whenMessageBoxShows([&](QMessageBox* box) {
        shown = box->text();
        // Behind the box the roster is whole, and the pointer over it reads the rules.
        RosterListBox* grid = page->lb_Roster();
        cellsWhileShown << QString::number(grid->rowCount()) << QString::number(grid->columnCount());
        // Moving the pointer and painting make the page work with the spoiled rules while the box
        // is still up. An exception from this would appear in the unhandled list checked below.
        QTest::mouseMove(grid->viewport(), grid->cellRect(2, 1).center());
        page->grab();
        box->accept();
    });
    createRoster();
    Platform::setDialogService(previous);
    EXPECT_EQ(shown.toStdString(), told.join(Platform::kLineEnd).toStdString());
    // Seven days and two registrars: the grid had its full size before the box was answered.
    EXPECT_EQ(cellsWhileShown, (QStringList{"7", "2"}));

    ASSERT_EQ(page->bb_Shift(0)->ShiftName(), "Ward Day");
    ASSERT_EQ(page->bb_Shift(1)->ShiftName(), "Night");
    RosterListBox* grid = page->lb_Roster();
    // Ward Day is the active shift without a button being pressed. This puts Ng, level 1, on the
    // first day, which the next placement depends on.
    clickCell(0, 0);
    EXPECT_EQ(grid->cellText(0, 0), "WD");
    // Ng's level 1 and Zed's level 2 fall short of the sound rule's 4.
    click(page->bb_Shift(1));
    clickCell(0, 1);
    // Ng and Zed together reach 1 + 2 = 3, below the 4 that rule 1 asks for, so the cell stays
    // empty.
    EXPECT_EQ(grid->cellText(0, 1), "");
    // On the second day nobody holds Ward Day, so the rule has no pair to add up and the same
    // shift is accepted.
    clickCell(1, 1);
    EXPECT_EQ(grid->cellText(1, 1), "Ni");

    click(page->btn_Validate());
    ASSERT_FALSE(texts.empty());
    const QStringList report = texts.back().text.split(Platform::kLineEnd);
    ASSERT_GE(report.size(), 4);
    // The report has two lines before them, so the two spoiled rules stand at index 2 and 3, in
    // the same order and wording as in the box.
    EXPECT_EQ(report.mid(2, 2), told);
    EXPECT_TRUE(services.dialogs->messages.isEmpty()) << services.dialogs->messages.join(" / ").toStdString();
    EXPECT_TRUE(unhandled->isEmpty()) << unhandled->join(" / ").toStdString();
    EXPECT_EQ(rules(), storedRules) << "showing a rule never rewrites it";

    // Deleted by other means: the next showing of the term names nothing.
    Module_Database::db().ExecuteSQL("DELETE FROM ShiftRules WHERE Rule_ID <> 1");
    open();
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
    EXPECT_TRUE(services.dialogs->messages.isEmpty()) << services.dialogs->messages.join(" / ").toStdString();
    EXPECT_TRUE(unhandled->isEmpty()) << unhandled->join(" / ").toStdString();
}

TEST_F(RosterPageStages, AFailedSaveIsToldOnceAndLeavesThePageFreeToMoveOn)
{
    const auto reg = doc.addRegistrar("Ng", "Ana", 2);
    doc.addShift({"Ward Day", "WD", 496, 0, 1, 0, 0, 31, ""});
    const auto shown = doc.addTerm(2024, 1, "2024-01-01", "2024-01-07");
    doc.addTerm(2024, 2, "2024-02-05", "2024-02-11");
    open();
    // Opening shows the latest term, so the first one is chosen before its roster is made.
    chooseTerm(0);
    createRoster();
    // Taken while writes still work; the refused click must leave exactly this text.
    const QString before = stored(shown, "DailyRoster");
    // The document refuses every write, as a full disk or a read-only file would.
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER Refuse BEFORE UPDATE ON Terms BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    services.dialogs->messages.clear();
    unhandled->clear();

    clickCell(0, 0);
    // The failure may arrive as a dialog or as an unhandled exception. Both lists are joined so
    // that the total is one, whichever way it takes.
    const QStringList told = services.dialogs->messages + *unhandled;
    ASSERT_EQ(told.size(), 1) << told.join(" | ").toStdString();
    EXPECT_TRUE(told[0].contains("disk is full")) << told[0].toStdString();
    EXPECT_EQ(stored(shown, "DailyRoster"), before);
    EXPECT_EQ(page->lb_Roster()->cellText(0, 0), "") << "the change that was not saved is not shown as made";

    // Another term, back again, and leaving: nothing more is thrown at the user.
    chooseTerm(1);
    // The switch has to succeed while writes are still refused; a second attempt to save the lost
    // change on the way out would raise another message.
    EXPECT_EQ(page->CurrentStage(), Stages::CreateRoster);
    chooseTerm(0);
    EXPECT_EQ(page->CurrentStage(), Stages::EditRoster);
    EXPECT_EQ(services.dialogs->messages.size() + unhandled->size(), 1);

    Module_Database::db().ExecuteSQL("DROP TRIGGER Refuse");
    // The same click as before now reaches the file, which shows that the failed save left neither
    // the cell nor the page locked.
    clickCell(0, 0);
    EXPECT_TRUE(stored(shown, "DailyRoster").startsWith(QString(R"({"2024-01-01":[{"Shift_ID":1,"AllocatedReg":%1}])").arg(reg)));
    // Destroying the page must not report or save anything late, so the count is checked once more
    // after it.
    page.reset();
    EXPECT_EQ(services.dialogs->messages.size() + unhandled->size(), 1);
}

TEST_F(RosterPageStages, ATermWithoutShiftsOrWithoutParticipantsLoadsAndExports)
{
    doc.addRegistrar("Ng", "Ana", 2);
    doc.addTerm(2024, 1, "2024-01-01", "2024-01-03");
    open();
    createRoster();
    EXPECT_EQ(stored(1, "Shifts"), "[]");
    // Days are written even when there is nothing to fill: each of the three dates has an empty
    // list of slots.
    EXPECT_EQ(stored(1, "DailyRoster"), R"({"2024-01-01":[],"2024-01-02":[],"2024-01-03":[]})");
    EXPECT_TRUE(page->lbl_NoShifts()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->bb_Shift(0)->isVisibleTo(page.get()));
    EXPECT_FALSE(page->ActiveShift().has_value());
    // The highest button index is -1 when there are no shifts, so a loop from 0 up to it does not
    // run.
    EXPECT_EQ(page->ShiftButtonUbound(), -1);
    EXPECT_EQ(page->lb_Header()->rowCount(), 0);
    EXPECT_EQ(page->lb_Roster()->rowCount(), 3);
    EXPECT_EQ(page->lbl_Mode()->text(), Page::kNoShiftsText);
    clickCell(0, 0); // nothing to assign: no error, nothing written
    EXPECT_EQ(stored(1, "DailyRoster"), R"({"2024-01-01":[],"2024-01-02":[],"2024-01-03":[]})");
    const QList<QByteArray> lines = RosterCsv::buildCsv("shift", *page->lb_Roster()).split('\n');
    // One header line and three days. The text is split at LF, which leaves the CR on the header,
    // and four parts rather than five mean that no line end follows the last record.
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "\"Date\"\r");

    // The opposite case: a shift with a free slot but an empty list of participants. It is the
    // later term, so opening the page again shows it.
    Module_Database::db().ExecuteSQL(
        R"(INSERT INTO Terms(Year, TermNo, StartDate, EndDate, Participants, Shifts, DailyRoster) VALUES(2024, 2, '2024-02-01', '2024-02-01', '[]', )"
        R"('[{"Shift_ID":4,"Name":"Ward Day","Type":496,"Duration":1,"Participants":31}]', '{"2024-02-01":[{"Shift_ID":4,"AllocatedReg":null}]}'))");
    open();
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
    // No participants means no columns, while the shift still gives one header row and the export
    // still has its line for the day.
    EXPECT_EQ(page->lb_Roster()->columnCount(), 0);
    EXPECT_EQ(page->lb_HeaderFields()->rowCount(), 1);
    EXPECT_EQ(page->lbl_ParticipantNumbers()->text(),
              "1st Yrs: 0   2nd Yrs: 0   3rd Yrs: 0   4th Yrs: 0   PFs: 0   Total Regs: 0");
    EXPECT_EQ(RosterCsv::buildCsv("reg", *page->lb_Roster()), QByteArray("\"Date\"\r\n\"")
                                                                   + Platform::displayDate(QDate(2024, 2, 1)).toUtf8() + "\"");
}

TEST_F(RosterPageStages, CopiedCellsCannotBePastedOrCutOnceTheGridIsLeft)
{
    doc.addRegistrar("Ng", "Ana", 2);
    doc.addRegistrar("Oak", "Bo", 3);
    doc.addShift({"Ward Day", "WD", 496, 0, 1, 0, 0, 31, ""});
    const auto shown = doc.addTerm(2024, 1, "2024-01-01", "2024-01-07");
    doc.addTerm(2024, 2, "2024-02-05", "2024-02-11");
    open();
    chooseTerm(0);
    createRoster();
    // Gives the cell a shift, so that there is content to copy afterwards.
    clickCell(0, 0);
    // Ctrl held: select mode; a drag over a day, then copy.
    services.modifiers->state = Qt::ControlModifier;
    // The grid's mode follows the modifier keys when this timer ticks. The test ticks it by hand
    // and does not wait for it.
    page->RosterModifierKeyTimer()->Tick();
    ASSERT_EQ(page->lb_Roster()->Mode(), RosterListBox::Modes::Select);
    clickCell(0, 0, Qt::ControlModifier);
    EXPECT_TRUE(enabled("EditCopy"));
    EXPECT_TRUE(enabled("EditCut"));
    // Copying has to succeed first: it fills the clipboard that makes Paste available, and the
    // rest of the test shows this being withdrawn.
    EXPECT_TRUE(shortcut("EditCopy"));
    EXPECT_TRUE(enabled("EditPaste"));
    const QString before = stored(shown, "DailyRoster");

    chooseTerm(1); // no roster: stage 1
    ASSERT_EQ(page->CurrentStage(), Stages::CreateRoster);
    // The first pass looks at the stage before creation, and the click at its end leads to the
    // choice of participants for the second pass. The click that ends the second pass finds nobody
    // ticked, so it must not create a roster.
    for (int stage = 1; stage <= 2; ++stage) {
        for (const char* item : {"EditPaste", "EditCut", "EditUndo", "EditCopy"}) {
            EXPECT_FALSE(enabled(item)) << item << " in stage " << stage;
            // The handler is called directly, past the check for an enabled item that shortcut
            // makes. It has to refuse by itself, by returning false.
            EXPECT_FALSE(handlers[item]()) << item << " in stage " << stage;
        }
        EXPECT_FALSE(page->lb_Roster()->CanPaste());
        EXPECT_FALSE(page->lb_Roster()->CellsSelected());
        click(page->btn_Action());
    }
    // Neither term may have changed: the first keeps its roster although its cells had been
    // copied, and the second still has none.
    EXPECT_EQ(stored(shown, "DailyRoster"), before);
    EXPECT_EQ(stored(2, "DailyRoster"), "");
}

} // namespace
