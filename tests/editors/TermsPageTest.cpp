/*
 * Drives the terms editor page through real widgets against a database and checks that the Terms
 * table, the page's in-memory records, the list and the form agree after an action. The fixture
 * builds and shows the page, then a test inserts rows, calls open() to load them, selects a row
 * and clicks or picks something. Rows have to be inserted before open() to appear in the list.
 * Triggers are added to the table to count updates or to refuse them, while dialog messages and
 * unhandled errors are collected by recorders. Parameterized suites run one test body over a table
 * of lambdas with their expected results.
 */
#include "controls/CalendarChooserButton.h"
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "controls/win_DatePicker.h"
#include "controls/CaptionHeaderView.h"
#include "editors/cc_Terms.h"
#include "platform/Conventions.h"
#include "tests/editors/EditorTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using EditorTesting::count;
using Page = cc_Terms::cc_Terms;

// A column value together with its SQLite storage class. The class is needed because NULL and the
// empty text both read back as an empty string, and several tests depend on telling "null" from
// "text".
struct Stored {
    QString type;
    QString text;
};

class TermsPage : public TestSupport::DocumentTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because it prepares the database and services that the page
        // and the helpers below rely on.
        DocumentTest::SetUp();
        page = std::make_unique<Page>();
        page->show();
    }
    void TearDown() override
    {
        // The page is destroyed while the base fixture is still up, so its destructor can't reach
        // services that have already been torn down.
        page.reset();
        DocumentTest::TearDown();
    }

    // The page as the main window leaves it: embedded, then opened.
    void open() { page->Opened(); }

    // Inserts directly through SQL, bypassing the page, so that tests can store values the form
    // would not produce, such as NULL or "2026-13-45". Returns the new row's key, which stays
    // valid for lookups whatever the list order is.
    static long long addTerm(const SqlValue& year, const SqlValue& term, const SqlValue& start, const SqlValue& end)
    {
        Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo, StartDate, EndDate) VALUES(?, ?, ?, ?)",
                                         {year, term, start, end});
        return Module_Database::db().LastRowID();
    }

    // The column name is joined into the SQL because a placeholder can bind a value but not an
    // identifier, so pass literal column names only. The row must exist, since the first result
    // row is read without a check.
    static Stored stored(long long key, const QString& column)
    {
        const RowSet rows = Module_Database::db().SelectSQL(
            "SELECT typeof(" + column + ") AS t, " + column + " AS v FROM Terms WHERE Term_ID = ?", {key});
        return {rows[0].text("t"), rows[0].text("v")};
    }

    // Counts every later UPDATE of the table.
    static void countUpdates()
    {
        // The log is an ordinary table filled by a row-level trigger, so one UPDATE touching two
        // rows would count as two. Call this once per test and before updates(), which otherwise
        // has no table to read. Inserts and deletes are not counted.
        Module_Database::db().ExecuteSQL("CREATE TABLE UpdateLog(n INTEGER)");
        Module_Database::db().ExecuteSQL(
            "CREATE TEMP TRIGGER LogUpdates AFTER UPDATE ON Terms BEGIN INSERT INTO UpdateLog VALUES(1); END");
    }
    static long long updates() { return count("SELECT count(*) FROM UpdateLog"); }

    // Returns true only if all six editors are enabled. Comparing "all" with "any" catches a
    // half-switched form: with five enabled and one disabled, all is false and any is true, so the
    // expectation fails instead of the form merely passing as disabled.
    bool formEnabled() const
    {
        const bool all = page->pum_Year()->isEnabled() && page->pum_TermNo()->isEnabled()
            && page->tf_StartDate()->isEnabled() && page->tf_EndDate()->isEnabled()
            && page->ccb_StartDate()->isEnabled() && page->ccb_EndDate()->isEnabled();
        const bool any = page->pum_Year()->isEnabled() || page->pum_TermNo()->isEnabled()
            || page->tf_StartDate()->isEnabled() || page->tf_EndDate()->isEnabled()
            || page->ccb_StartDate()->isEnabled() || page->ccb_EndDate()->isEnabled();
        EXPECT_EQ(all, any) << "the six field editors are switched together";
        return all;
    }

    QString cell(int row, int column) const { return page->lb_List()->cellText(row, column); }

    void clickButton(QWidget* button) { EditorTesting::click(button, button->rect().center()); }

    // Column 5 is the trash cell, right after the five text columns 0 to 4. The click goes to the
    // viewport because cell rectangles are in viewport coordinates, which exclude the header
    // strip.
    void clickTrash(int row)
    {
        EditableListBox* list = page->lb_List();
        EditorTesting::click(list->viewport(), list->cellRect(row, 5).center());
    }

    EditorTesting::UnhandledRecorder unhandled;
    std::unique_ptr<Page> page;
};

// ---------------------------------------------------------------- list and form

TEST_F(TermsPage, EmptyTableKeepsTheLayoutState)
{
    // With nothing to select, the title keeps "Term" rather than the "No Selection" seen after a
    // deletion, and only the form is disabled: the list and the New button have to stay usable so
    // that a first term can be added.
    open();
    EXPECT_EQ(page->lb_List()->rowCount(), 0);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "Term");
    EXPECT_FALSE(formEnabled());
    EXPECT_TRUE(page->lb_List()->isEnabled());
    EXPECT_TRUE(page->btn_New()->isEnabled());
    EXPECT_TRUE(page->tf_StartDate()->isReadOnly());
    EXPECT_EQ(page->listHeader()->caption(4), "Weeks");
}

TEST_F(TermsPage, ListsEveryRowByKeyAndLoadsTheSelectedOneWithoutWriting)
{
    // The four rows cover a complete term, missing dates as NULL and as empty text, unreadable
    // values, and numbers outside the pop-ups. Loading must accept them all without repairing the
    // stored data.
    const long long a = addTerm(2026, 1, "2026-02-02", "2026-05-03");
    const long long b = addTerm(2024, 3, nullptr, "");
    const long long c = addTerm(nullptr, 0, "not a date", "2026-13-45");
    const long long d = addTerm(2040, 7, nullptr, nullptr);
    countUpdates();
    open();

    struct Expect {
        long long key;
        QStringList cells;
        QString title;
        int yearIndex;
        int termIndex;
    };
    // Year indexes count from 2020, so 2026 gives 6 and 2024 gives 4, while term indexes are the
    // number less one. Values that a pop-up does not offer, such as year 2040 or term 7, give -1
    // but still appear in the list and title. A NULL year is listed as 0 and titled "New Term",
    // and unreadable dates are shown blank.
    const QList<Expect> rows{
        {a,
         {"2026", "1", Platform::displayDate(QDate(2026, 2, 2)), Platform::displayDate(QDate(2026, 5, 3)), ""},
         "2026 Term 1", 6, 0},
        {b, {"2024", "3", "", "", ""}, "2024 Term 3", 4, 2},
        {c, {"0", "0", "", "", ""}, "New Term", -1, -1},
        {d, {"2040", "7", "", "", ""}, "2040 Term 7", -1, -1},
    };
    ASSERT_EQ(page->lb_List()->rowCount(), rows.size());
    EXPECT_EQ(page->lb_List()->selectedRow(), -1);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "Term");
    for (int r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(page->lb_List()->rowTag(r).toLongLong(), rows[r].key);
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(cell(r, col), rows[r].cells[col]) << "column " << col;
    }
    // The order alternates filled and blank rows, so a value left over from the previous selection
    // would show up. It ends on row 0 again because the date check after the loop expects that
    // row's start date.
    for (int r : {0, 2, 1, 3, 0}) {
        SCOPED_TRACE(r);
        page->lb_List()->setSelectedRow(r);
        EXPECT_TRUE(formEnabled());
        EXPECT_EQ(page->lbl_TitleSingle()->text(), rows[r].title);
        EXPECT_EQ(page->pum_Year()->currentIndex(), rows[r].yearIndex);
        EXPECT_EQ(page->pum_TermNo()->currentIndex(), rows[r].termIndex);
        EXPECT_EQ(page->tf_StartDate()->text(), rows[r].cells[2]);
        EXPECT_EQ(page->tf_EndDate()->text(), rows[r].cells[3]);
    }
    EXPECT_EQ(page->tf_StartDate()->DateValue(), QDate(2026, 2, 2));
    // Filling the pop-ups and fields during selection must not be mistaken for a user edit; a
    // change signal that wrote back would be counted here.
    EXPECT_EQ(updates(), 0);
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

struct ClockCase {
    const char* name;
    QDate today;
};

class NewTerm : public TermsPage, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(NewTerm, AddsTodaysYearAsTermOneAtTheEndAndSelectsIt)
{
    // The clock is set before open() and the click, but after the fixture has constructed the
    // page, so the year range checked below must not be fixed at construction.
    services.clock->time = QDateTime(GetParam().today, QTime(8, 0));
    const int year = GetParam().today.year();
    addTerm(2021, 4, "2021-10-04", "2021-12-19");
    open();
    page->activateWindow();

    page->btn_New()->click();

    // This has to be fatal, because the new row's key is read from row 1 on the next line.
    ASSERT_EQ(page->lb_List()->rowCount(), 2);
    const long long key = page->lb_List()->rowTag(1).toLongLong();
    EXPECT_EQ(stored(key, "Year").type, "integer");
    EXPECT_EQ(stored(key, "Year").text, QString::number(year));
    EXPECT_EQ(stored(key, "TermNo").text, "1");
    // A new term leaves its dates as NULL, unlike a cleared date, which is stored as empty text.
    EXPECT_EQ(stored(key, "StartDate").type, "null");
    EXPECT_EQ(stored(key, "EndDate").type, "null");
    EXPECT_EQ(page->lb_List()->selectedRow(), 1);
    EXPECT_EQ(cell(1, 0), QString::number(year));
    EXPECT_EQ(cell(1, 1), "1");
    EXPECT_EQ(cell(1, 2), "");
    EXPECT_EQ(page->lbl_TitleSingle()->text(), QString::number(year) + " Term 1");
    EXPECT_EQ(page->pum_Year()->currentText(), QString::number(year));
    EXPECT_EQ(page->pum_TermNo()->currentText(), "1");
    EXPECT_EQ(page->tf_StartDate()->text(), "");
    EXPECT_EQ(page->focusWidget(), page->pum_Year());
    // The year pop-up offers 2020 up to four years ahead.
    ASSERT_EQ(page->pum_Year()->RowCount(), year + 4 - 2020 + 1);
    EXPECT_EQ(page->pum_Year()->itemText(0), "2020");
    // For 2026 the count is 2026 + 4 - 2020 + 1 = 11, so index 10 holds 2030. For 2031 it is 16
    // and the last entry is 2035.
    EXPECT_EQ(page->pum_Year()->itemText(page->pum_Year()->RowCount() - 1), QString::number(year + 4));
    EXPECT_EQ(page->pum_TermNo()->RowCount(), 4);
}

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores, and must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Table, NewTerm,
                         ::testing::Values(ClockCase{"March2026", QDate(2026, 3, 16)},
                                           ClockCase{"LastDayOf2031", QDate(2031, 12, 31)}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- field edits

struct EditCase {
    const char* name;
    // Performs the user action on an opened page whose second row is selected.
    std::function<void(Page&)> act;
    QString column;
    Stored expected;
    int listColumn;
    QString expectedCell;
    // Dialog messages expected in order. An empty list means that the edit must pass silently.
    QStringList messages;
};

class FieldEdit : public TermsPage, public ::testing::WithParamInterface<EditCase> {};

// The click opens the picker for the currently selected row, and SendDate() then delivers a day as
// the picker would. Keep that order: a day delivered after the selection has moved on is dropped,
// as a later test shows.
void pickStart(Page& p, const QDate& d)
{
    EditorTesting::click(p.ccb_StartDate(), p.ccb_StartDate()->rect().center());
    p.ccb_StartDate()->SendDate(d);
}

void pickEnd(Page& p, const QDate& d)
{
    EditorTesting::click(p.ccb_EndDate(), p.ccb_EndDate()->rect().center());
    p.ccb_EndDate()->SendDate(d);
}

void clearWith(CalendarChooserButton* button)
{
    EditorTesting::click(button, button->rect().center());
    // A fatal assertion leaves only this helper, so the calling test still runs its remaining
    // checks after a failure here.
    ASSERT_NE(button->DatePicker(), nullptr);
    button->DatePicker()->ClearButton()->click();
}

TEST_P(FieldEdit, WritesOneColumnAndItsListCell)
{
    const EditCase& c = GetParam();
    // This row is the control: an update without a proper key condition would change it too. It
    // also puts the edited term at list row 1, so code that always used row 0 would fail.
    const long long other = addTerm(2022, 1, "2022-01-03", "2022-04-03");
    const long long key = addTerm(2025, 2, "2026-01-05", "2026-04-05");
    countUpdates();
    open();
    page->lb_List()->setSelectedRow(1);
    const QStringList columns{"Year", "TermNo", "StartDate", "EndDate"};
    // The snapshot is taken just before the action, so the three columns that were not edited can
    // be compared in both value and storage class.
    QList<Stored> before;
    for (const QString& col : columns)
        before << stored(key, col);

    c.act(*page);

    // Exactly one row update is allowed. Writing the whole record column by column, or writing
    // again when the field is refreshed, would raise the count.
    EXPECT_EQ(updates(), 1);
    for (int i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(columns[i].toStdString());
        const Stored now = stored(key, columns[i]);
        const Stored want = columns[i] == c.column ? c.expected : before[i];
        EXPECT_EQ(now.type, want.type);
        EXPECT_EQ(now.text, want.text);
    }
    EXPECT_EQ(stored(other, "StartDate").text, "2022-01-03");
    EXPECT_EQ(cell(1, c.listColumn), c.expectedCell);
    EXPECT_EQ(cell(1, 4), "");
    // The page's cached record has to follow the database, because later selections and edits work
    // from it.
    EXPECT_EQ(page->SourceDict().at(key).value(c.column).toString(), c.expected.text);
    // The title is not rebuilt by a field edit: after YearChosen the list says 2024 while the
    // title still says 2025.
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "2025 Term 2");
    EXPECT_EQ(services.dialogs->messages, c.messages);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// Pop-up cases pick by index, so index 4 means 2024 and index 2 means term 3. A start that is not
// a Monday or an end that is not a Sunday is still stored, with an advisory. The start on
// 2026-04-05 equals the stored end and is a Sunday, so it brings the weekday advisory and nothing
// about the order. Clearing stores empty text, not NULL.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldEdit,
    ::testing::Values(
        EditCase{"YearChosen", [](Page& p) { p.pum_Year()->setCurrentIndex(4); }, "Year", {"integer", "2024"}, 0,
                 "2024", {}},
        EditCase{"TermChosen", [](Page& p) { p.pum_TermNo()->setCurrentIndex(2); }, "TermNo", {"integer", "3"}, 1, "3",
                 {}},
        EditCase{"StartOnMonday", [](Page& p) { pickStart(p, QDate(2026, 3, 16)); }, "StartDate",
                 {"text", "2026-03-16"}, 2, Platform::displayDate(QDate(2026, 3, 16)), {}},
        EditCase{"StartOnWednesday", [](Page& p) { pickStart(p, QDate(2026, 3, 18)); }, "StartDate",
                 {"text", "2026-03-18"}, 2, Platform::displayDate(QDate(2026, 3, 18)),
                 {cc_Terms::cc_Terms::kStartAdvisory}},
        EditCase{"EndOnSunday", [](Page& p) { pickEnd(p, QDate(2026, 6, 14)); }, "EndDate", {"text", "2026-06-14"}, 3,
                 Platform::displayDate(QDate(2026, 6, 14)), {}},
        EditCase{"EndOnMonday", [](Page& p) { pickEnd(p, QDate(2026, 6, 15)); }, "EndDate", {"text", "2026-06-15"}, 3,
                 Platform::displayDate(QDate(2026, 6, 15)), {cc_Terms::cc_Terms::kEndAdvisory}},
        EditCase{"StartOnTheLastDay", [](Page& p) { pickStart(p, QDate(2026, 4, 5)); }, "StartDate",
                 {"text", "2026-04-05"}, 2, Platform::displayDate(QDate(2026, 4, 5)),
                 {cc_Terms::cc_Terms::kStartAdvisory}},
        EditCase{"StartCleared", [](Page& p) { clearWith(p.ccb_StartDate()); }, "StartDate", {"text", ""}, 2, "", {}},
        EditCase{"EndCleared", [](Page& p) { clearWith(p.ccb_EndDate()); }, "EndDate", {"text", ""}, 3, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OrderCase {
    const char* name;
    std::function<void(Page&)> act;
    // Number of row updates expected, one for each day picked.
    long long picks;
    QString start, end;
    QStringList messages;
};

class DateOrder : public TermsPage, public ::testing::WithParamInterface<OrderCase> {};

// Moving a term picks one end first, which may lie beyond the other for a
// while; the roster page refuses to build a roster for a term out of order.
TEST_P(DateOrder, APickedDayIsStoredWhereverTheOtherEndLies)
{
    const OrderCase& c = GetParam();
    const long long key = addTerm(2026, 1, "2026-01-05", "2026-04-05");
    open();
    page->lb_List()->setSelectedRow(0);
    countUpdates();

    c.act(*page);

    EXPECT_EQ(updates(), c.picks);
    EXPECT_EQ(stored(key, "StartDate").text, c.start);
    EXPECT_EQ(stored(key, "EndDate").text, c.end);
    // Going back from the stored text to a date lets the field value and the displayed cell be
    // checked against the same source.
    const QDate start = Platform::fromSQLDate(c.start);
    const QDate end = Platform::fromSQLDate(c.end);
    EXPECT_EQ(page->tf_StartDate()->DateValue(), start);
    EXPECT_EQ(page->tf_EndDate()->DateValue(), end);
    EXPECT_EQ(cell(0, 2), Platform::displayDate(start));
    EXPECT_EQ(cell(0, 3), Platform::displayDate(end));
    EXPECT_EQ(services.dialogs->messages, c.messages);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// In the first case the new start, 2027-01-04, lies after the stored end, 2026-04-05, until the
// second pick arrives. Both picks must be written without a message, since they fall on a Monday
// and a Sunday. The last two cases end out of order and bring only the weekday advisory.
INSTANTIATE_TEST_SUITE_P(
    Table, DateOrder,
    ::testing::Values(
        OrderCase{"MovedAYearOnStartFirst",
                  [](Page& p) {
                      pickStart(p, QDate(2027, 1, 4));
                      pickEnd(p, QDate(2027, 4, 4));
                  },
                  2, "2027-01-04", "2027-04-04", {}},
        OrderCase{"MovedAYearBackEndFirst",
                  [](Page& p) {
                      pickEnd(p, QDate(2025, 4, 6));
                      pickStart(p, QDate(2025, 1, 6));
                  },
                  2, "2025-01-06", "2025-04-06", {}},
        OrderCase{"StartAfterTheEndOnAWednesday", [](Page& p) { pickStart(p, QDate(2026, 4, 8)); }, 1, "2026-04-08",
                  "2026-04-05", {cc_Terms::cc_Terms::kStartAdvisory}},
        OrderCase{"EndBeforeTheStartOnAMonday", [](Page& p) { pickEnd(p, QDate(2025, 12, 29)); }, 1, "2026-01-05",
                  "2025-12-29", {cc_Terms::cc_Terms::kEndAdvisory}}),
    [](const auto& info) { return std::string(info.param.name); });

// Clearing a field that already looks empty is not skipped as "no change": the stored value goes
// from NULL to empty text, while the untouched end date stays NULL.
TEST_F(TermsPage, ClearOfAnEmptyDateStillStoresTheEmptyText)
{
    const long long key = addTerm(2026, 1, nullptr, nullptr);
    open();
    page->lb_List()->setSelectedRow(0);
    clearWith(page->ccb_StartDate());
    EXPECT_EQ(stored(key, "StartDate").type, "text");
    EXPECT_EQ(stored(key, "StartDate").text, "");
    EXPECT_EQ(stored(key, "EndDate").type, "null");
}

TEST_F(TermsPage, PickerOpensOnTheCurrentMonthWhateverTheFieldHolds)
{
    // The start date is in May 2030, far from the expected month, so a picker that opened on the
    // field's value would be noticed. No clock is set here, so March 2026 depends on the time the
    // base fixture supplies.
    addTerm(2026, 1, "2030-05-06", nullptr);
    open();
    page->lb_List()->setSelectedRow(0);
    clickButton(page->ccb_StartDate());
    win_DatePicker::win_DatePicker* picker = page->ccb_StartDate()->DatePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->ActiveDate().year(), 2026);
    EXPECT_EQ(picker->ActiveDate().month(), 3);
    EXPECT_EQ(picker->StartYear(), 2025);
    EXPECT_EQ(picker->EndYear(), 2030);
}

TEST_F(TermsPage, DayPickedAfterTheSelectionMovedOnWritesNothing)
{
    const long long first = addTerm(2026, 1, nullptr, nullptr);
    const long long second = addTerm(2026, 2, nullptr, nullptr);
    open();
    page->lb_List()->setSelectedRow(0);
    clickButton(page->ccb_StartDate());
    // The picker was opened for the first row, so a day arriving now belongs to neither row. Both
    // dates start as NULL, so even a clear would be visible as a change to text. The day is a
    // Wednesday, so an advisory would also show that it had been handled.
    page->lb_List()->setSelectedRow(1);
    page->ccb_StartDate()->SendDate(QDate(2026, 3, 18));
    page->ccb_StartDate()->SendClear();
    EXPECT_EQ(stored(first, "StartDate").type, "null");
    EXPECT_EQ(stored(second, "StartDate").type, "null");
    EXPECT_EQ(page->tf_StartDate()->text(), "");
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
}

// ---------------------------------------------------------------- trash

struct TrashCase {
    const char* name;
    Platform::DialogButton answer;
    bool deleted;
};

class Trash : public TermsPage, public ::testing::WithParamInterface<TrashCase> {};

TEST_P(Trash, DeletesTheClickedRowOnlyAfterProceed)
{
    const TrashCase& c = GetParam();
    const long long keep1 = addTerm(2025, 1, nullptr, nullptr);
    const long long gone = addTerm(2025, 2, "2025-04-07", nullptr);
    const long long keep2 = addTerm(2025, 3, nullptr, nullptr);
    // Removing the first term before the page opens means that list row 0 holds the second key
    // inserted, so the trash click must find its record by the row's tag rather than by position.
    Module_Database::db().ExecuteSQL("DELETE FROM Terms WHERE Term_ID = ?", {keep1});
    const long long keep3 = addTerm(2025, 4, nullptr, nullptr);
    open();
    ASSERT_EQ(page->lb_List()->rowTag(0).toLongLong(), gone);
    // The answer is queued before the click because the confirmation is asked and answered while
    // the click is being handled.
    services.dialogs->buttons = {c.answer};

    clickTrash(0);

    ASSERT_EQ(services.dialogs->dialogs.size(), 1);
    EXPECT_EQ(services.dialogs->dialogs[0].message, EditableListBox::kTrashConfirmation);
    EXPECT_EQ(count("SELECT count(*) FROM Terms WHERE Term_ID = " + QString::number(gone)), c.deleted ? 0 : 1);
    EXPECT_EQ(count("SELECT count(*) FROM Terms WHERE Term_ID IN (" + QString::number(keep2) + ", "
                    + QString::number(keep3) + ")"),
              2);
    if (c.deleted) {
        ASSERT_EQ(page->lb_List()->rowCount(), 2);
        EXPECT_EQ(page->lb_List()->rowTag(0).toLongLong(), keep2);
        // The next row moves up into position 0 but must not inherit the selection, or the form
        // would edit a term that nobody chose.
        EXPECT_EQ(page->lb_List()->selectedRow(), -1);
        EXPECT_EQ(page->lbl_TitleSingle()->text(), "No Selection");
        EXPECT_FALSE(formEnabled());
        EXPECT_EQ(page->tf_StartDate()->text(), "");
        EXPECT_EQ(page->pum_TermNo()->currentIndex(), -1);
        EXPECT_EQ(page->SourceDict().count(gone), 0u);
    } else {
        EXPECT_EQ(page->lb_List()->rowCount(), 3);
        // Clicking the trash cell also selects its row, so after a cancel the term is loaded in
        // the form and ready for editing.
        EXPECT_EQ(page->lb_List()->selectedRow(), 0);
        EXPECT_EQ(page->lbl_TitleSingle()->text(), "2025 Term 2");
        EXPECT_TRUE(formEnabled());
    }
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, Trash,
                         ::testing::Values(TrashCase{"Proceed", Platform::DialogButton::Action, true},
                                           TrashCase{"Cancel", Platform::DialogButton::Cancel, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TermsPage, DeletingTheOnlyRowLeavesAnEmptyListWithNoSelection)
{
    addTerm(2025, 1, nullptr, nullptr);
    open();
    // No answer is queued, so this relies on the dialog support confirming by default.
    clickTrash(0);
    EXPECT_EQ(count("SELECT count(*) FROM Terms"), 0);
    EXPECT_EQ(page->lb_List()->rowCount(), 0);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "No Selection");
}

// ---------------------------------------------------------------- failures

struct FailCase {
    const char* name;
    std::function<void(Page&)> act;
    QString column;
};

class RefusedWrite : public TermsPage, public ::testing::WithParamInterface<FailCase> {};

TEST_P(RefusedWrite, IsLoggedAndTheFormShowsWhatIsStored)
{
    const FailCase& c = GetParam();
    const long long key = addTerm(2025, 2, "2026-01-05", "2026-04-05");
    open();
    page->lb_List()->setSelectedRow(0);
    // The trigger aborts each UPDATE with a known text, which lets the test follow that text into
    // the log and the dialog. It is created after the page has loaded, and the recorder starts
    // after it, so the single log line expected below comes from the refused edit.
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER Refuse BEFORE UPDATE ON Terms BEGIN SELECT RAISE(ABORT, 'terms are locked'); END");
    EditorTesting::DatabaseLogRecorder log;

    c.act(*page);

    EXPECT_EQ(stored(key, "Year").text, "2025");
    EXPECT_EQ(stored(key, "TermNo").text, "2");
    EXPECT_EQ(stored(key, "StartDate").text, "2026-01-05");
    EXPECT_EQ(stored(key, "EndDate").text, "2026-04-05");
    // The cached record must not keep the refused value, or selecting the row again would show
    // data that was never stored.
    EXPECT_EQ(page->SourceDict().at(key).value("Year").toLongLong(), 2025);
    EXPECT_EQ(page->SourceDict().at(key).value("TermNo").toLongLong(), 2);
    EXPECT_EQ(page->SourceDict().at(key).value("StartDate").toString(), "2026-01-05");
    EXPECT_EQ(page->SourceDict().at(key).value("EndDate").toString(), "2026-04-05");
    // The form and the list show the stored record, not the refused value.
    EXPECT_EQ(page->pum_Year()->currentText(), "2025");
    EXPECT_EQ(page->pum_TermNo()->currentText(), "2");
    EXPECT_EQ(page->tf_StartDate()->text(), Platform::displayDate(QDate(2026, 1, 5)));
    EXPECT_EQ(page->tf_EndDate()->text(), Platform::displayDate(QDate(2026, 4, 5)));
    EXPECT_EQ(page->tf_StartDate()->DateValue(), QDate(2026, 1, 5));
    const QStringList cells{"2025", "2", Platform::displayDate(QDate(2026, 1, 5)),
                            Platform::displayDate(QDate(2026, 4, 5))};
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(cell(0, col), cells[col]);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains("terms are locked"));
    EXPECT_TRUE(unhandled.messages().isEmpty());
    // One message with the reason, and no advisory for a day that was not stored.
    EXPECT_EQ(services.dialogs->messages, QStringList({"An error occurred. terms are locked"}));
    // A refused write leaves the row selected and the form enabled, so the user can try again.
    EXPECT_TRUE(formEnabled());
}

// Each case picks something different from the stored value, for example index 1 for 2021 and
// index 3 for term 4, so a form that was not restored would be caught. The start date is a
// Wednesday, which would bring an advisory if it were stored.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedWrite,
    ::testing::Values(FailCase{"Year", [](Page& p) { p.pum_Year()->setCurrentIndex(1); }, "Year"},
                      FailCase{"TermNo", [](Page& p) { p.pum_TermNo()->setCurrentIndex(3); }, "TermNo"},
                      FailCase{"StartDate", [](Page& p) { pickStart(p, QDate(2026, 3, 18)); }, "StartDate"},
                      FailCase{"EndDateCleared", [](Page& p) { clearWith(p.ccb_EndDate()); }, "EndDate"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TermsPage, OnlyThePagesOwnColumnsCanBeWritten)
{
    const long long key = addTerm(2025, 2, nullptr, nullptr);
    countUpdates();
    open();
    // Without a selected row there is no record to write to, and the call reports false instead of
    // throwing.
    EXPECT_FALSE(page->UpdateRecordInfo("Year", 2030)) << "no row selected";
    page->lb_List()->setSelectedRow(0);
    // The three refusals are a column the page does not edit, an SQL fragment passed as a column
    // name, and text for a numeric column. They must be raised before any UPDATE runs, which the
    // zero count confirms; the integer 2030 is then accepted for the same column.
    EXPECT_THROW(page->UpdateRecordInfo("DailyRoster", QString("{}")), UnsupportedOperationException);
    EXPECT_THROW(page->UpdateRecordInfo("Year = 1, TermNo", 1), UnsupportedOperationException);
    EXPECT_THROW(page->UpdateRecordInfo("Year", QString("2030")), UnsupportedOperationException);
    EXPECT_EQ(updates(), 0);
    EXPECT_TRUE(page->UpdateRecordInfo("Year", 2030));
    EXPECT_EQ(stored(key, "Year").text, "2030");
}

TEST_F(TermsPage, AFailedInsertIsToldAndLeavesTheListAsItWas)
{
    addTerm(2025, 2, nullptr, nullptr);
    open();
    page->lb_List()->setSelectedRow(0);
    // Renaming the table behind the open page makes the next INSERT fail while the list still
    // holds its loaded row.
    Module_Database::db().ExecuteSQL("ALTER TABLE Terms RENAME TO OldTerms");
    page->btn_New()->click();
    EXPECT_EQ(services.dialogs->messages, QStringList({"An error occurred. no such table: Terms"}));
    EXPECT_TRUE(unhandled.messages().isEmpty());
    EXPECT_EQ(page->lb_List()->rowCount(), 1) << "a failed insert leaves the list as it was";
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "2025 Term 2");
}

// ---------------------------------------------------------------- painting

TEST_F(TermsPage, RendersTheListWithItsHeaderRow)
{
    addTerm(2026, 1, "2026-02-02", "2026-05-03");
    addTerm(2026, 2, "2026-05-18", "2026-08-16");
    addTerm(2026, 3, nullptr, nullptr);
    open();
    page->lb_List()->setSelectedRow(1);
    const QImage image = page->grab().toImage();
    image.save("/tmp/kestrovane_terms_page.png");

    const QRect list = page->lb_List()->geometry();
    const QPoint headerPoint = list.topLeft() + QPoint(30, 5);
    // The mask drops the alpha byte, so an opaque pixel 0xFFF0F0F0 compares equal to the plain
    // header grey.
    EXPECT_EQ(image.pixel(headerPoint) & 0xFFFFFF, 0xF0F0F0u);
    // Rows start below the header strip.
    const QPoint firstRow = page->lb_List()->viewport()->mapTo(page.get(), page->lb_List()->cellRect(0, 0).topLeft());
    // mapTo() turns the viewport position into page coordinates, so it can be compared with the
    // list's top edge. If the header strip overlapped the viewport, row 0 would start less than
    // kHeight below that edge.
    EXPECT_GE(firstRow.y(), list.top() + CaptionHeaderView::kHeight);
}

} // namespace
