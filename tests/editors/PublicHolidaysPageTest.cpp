/*
 * Exercises the public holidays editor page through its real widgets against a real database. Each
 * test puts rows into the PublicHolidays table with plain SQL, opens the page, drives the list,
 * year menu, fields and date picker, and then compares three places: the stored row, the page's
 * SourceDict and what the widgets show. Opening comes after the rows and the clock are set up,
 * because the list and year menu are expected to reflect both. Parameterised suites share one
 * fixture and cover variations of the clock, stored dates, dialog answers, refused writes and ways
 * of leaving the page.
 */
#include "controls/CalendarChooserButton.h"
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "controls/win_DatePicker.h"
#include "controls/CaptionHeaderView.h"
#include "editors/cc_PublicHolidays.h"
#include "platform/Conventions.h"
#include "roster/model/Dictionaries.h"
#include "tests/editors/EditorTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using EditorTesting::count;
using EditorTesting::shown;
using EditorTesting::shownFullName;
using Page = cc_PublicHolidays::cc_PublicHolidays;

// One column value as the database holds it. The type is what SQL typeof() answers, so a date that
// was never set ("null") stays distinct from one that was cleared ("text" with an empty string).
struct Stored {
    QString type;
    QString text;
};

// Builds a fresh page for each test but does not open it, so a test can still add rows, move the
// clock or install triggers before calling open().
class HolidaysPage : public TestSupport::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        page = std::make_unique<Page>();
        page->show();
    }
    void TearDown() override
    {
        // The page goes before the base fixture tears down, so its destructor still runs with the
        // document in place. The search handler is static and would otherwise carry over into the
        // next test.
        page.reset();
        Page::setSearchHandler(nullptr);
        DocumentTest::TearDown();
    }

    void open() { page->Opened(); }

    // Inserts behind the page's back and returns the new row's key. Passing nullptr as the date
    // stores NULL, while "" stores empty text; the tests rely on both kinds of undated row.
    static long long addHoliday(const SqlValue& date, const QString& name)
    {
        Module_Database::db().ExecuteSQL("INSERT INTO PublicHolidays(SQLDate, Name) VALUES(?, ?)", {date, name});
        return Module_Database::db().LastRowID();
    }

    // The column name is joined into the SQL because a placeholder can bind a value but not an
    // identifier; callers pass literal names. The row must exist, since the first result is read
    // without a check.
    static Stored stored(long long key, const QString& column)
    {
        const RowSet rows = Module_Database::db().SelectSQL(
            "SELECT typeof(" + column + ") AS t, " + column + " AS v FROM PublicHolidays WHERE PubHol_ID = ?", {key});
        return {rows[0].text("t"), rows[0].text("v")};
    }

    // Logs one entry per updated row, even when the update writes the value already there, so a
    // needless write is noticed too. Call it once per test: a second CREATE TABLE would fail.
    static void countUpdates()
    {
        Module_Database::db().ExecuteSQL("CREATE TABLE UpdateLog(n INTEGER)");
        Module_Database::db().ExecuteSQL(
            "CREATE TEMP TRIGGER LogUpdates AFTER UPDATE ON PublicHolidays BEGIN INSERT INTO UpdateLog VALUES(1); END");
    }
    static long long updates() { return count("SELECT count(*) FROM UpdateLog"); }

    bool formEnabled() const
    {
        // Computing both "all" and "any" exposes a half-switched form: if one editor is enabled
        // and two are not, all is false, any is true, and the expectation fails.
        const bool all = page->tf_SQLDate()->isEnabled() && page->tf_Name()->isEnabled()
            && page->ccb_PubHolDate()->isEnabled();
        const bool any = page->tf_SQLDate()->isEnabled() || page->tf_Name()->isEnabled()
            || page->ccb_PubHolDate()->isEnabled();
        EXPECT_EQ(all, any) << "the three field editors are switched together";
        return all;
    }

    // Keys of the listed rows from top to bottom, so one comparison checks both which rows are
    // listed and their order.
    QStringList tags() const
    {
        QStringList out;
        for (int r = 0; r < page->lb_List()->rowCount(); ++r)
            out << QString::number(page->lb_List()->rowTag(r).toLongLong());
        return out;
    }

    QString cell(int row, int column) const { return page->lb_List()->cellText(row, column); }

    // Finds the line by key, so a test need not know the sort position. FAIL() returns from this
    // helper alone; the calling test carries on, already marked as failed.
    void selectLineOf(long long key)
    {
        for (int r = 0; r < page->lb_List()->rowCount(); ++r)
            if (page->lb_List()->rowTag(r).toLongLong() == key) {
                page->lb_List()->setSelectedRow(r);
                return;
            }
        FAIL() << "no line for " << key;
    }

    // Sends a real mouse click to the middle of column 2, so hit testing, selection and the
    // confirmation dialog all take part.
    void clickTrash(int row)
    {
        EditableListBox* list = page->lb_List();
        EditorTesting::click(list->viewport(), list->cellRect(row, 2).center());
    }

    // Part of the fixture itself, so it exists before SetUp builds the page and outlives it. Tests
    // check it to show that no error escaped to the unhandled path.
    EditorTesting::UnhandledRecorder unhandled;
    std::unique_ptr<Page> page;
};

// Picks a day for the selected row. The click comes first because it opens the picker while that
// row is selected; a date sent after the selection has changed is expected to be dropped.
void pick(Page& p, const QDate& d)
{
    EditorTesting::click(p.ccb_PubHolDate(), p.ccb_PubHolDate()->rect().center());
    p.ccb_PubHolDate()->SendDate(d);
}

void pickClear(Page& p)
{
    EditorTesting::click(p.ccb_PubHolDate(), p.ccb_PubHolDate()->rect().center());
    // Stops this helper before a null picker is dereferenced. ASSERT macros need a void function,
    // which is why nothing is returned here.
    ASSERT_NE(p.ccb_PubHolDate()->DatePicker(), nullptr);
    p.ccb_PubHolDate()->DatePicker()->ClearButton()->click();
}

QString key(long long k)
{
    return QString::number(k);
}

// ---------------------------------------------------------------- list and form

TEST_F(HolidaysPage, ListsTheChosenYearAfterEveryUndatedRowAndLoadsRowsWithoutWriting)
{
    // Inserted in shuffled order, so the expected listing cannot come from insertion order. The
    // 2025-12-31 and 2027-01-01 rows sit one day outside 2026 on either side.
    const long long lastDay = addHoliday("2026-12-31", "Last day");
    const long long nextYear = addHoliday("2027-01-01", "New Year 2027");
    const long long cleared = addHoliday("", "Cleared");
    const long long firstDay = addHoliday("2026-01-01", "New Year");
    const long long never = addHoliday(nullptr, "Never dated");
    const long long bad = addHoliday("2026-13-45", "Bad date");
    const long long lastYear = addHoliday("2025-12-31", "Eve 2025");
    countUpdates();
    open();

    EXPECT_EQ(page->pum_Year()->currentText(), "2026");
    // NULL comes before empty text, then the dates follow in text order. "2026-13-45" is no real
    // day but still belongs to 2026, and as text it sorts after "2026-12-31", so it is last.
    EXPECT_EQ(tags(), QStringList({key(never), key(cleared), key(firstDay), key(lastDay), key(bad)}));
    EXPECT_EQ(page->lb_List()->selectedRow(), -1);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "Public Holiday");
    EXPECT_FALSE(formEnabled());
    EXPECT_EQ(page->listHeader()->caption(0), "Date");
    EXPECT_EQ(page->listHeader()->caption(1), "Name");

    // Display text by line. The impossible date shows as blank, just like the two undated rows.
    const QStringList dates{"", "", Platform::displayDate(QDate(2026, 1, 1)), Platform::displayDate(QDate(2026, 12, 31)),
                            ""};
    const QStringList names{"Never dated", "Cleared", "New Year", "Last day", "Bad date"};
    for (int r : {0, 1, 2, 3, 4, 2}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cell(r, 0), dates[r]);
        EXPECT_EQ(cell(r, 1), shown(names[r]));
        page->lb_List()->setSelectedRow(r);
        EXPECT_TRUE(formEnabled());
        EXPECT_EQ(page->lbl_TitleSingle()->text(), shown(names[r]));
        EXPECT_EQ(page->tf_SQLDate()->text(), dates[r]);
        EXPECT_EQ(page->tf_Name()->text(), names[r]);
    }
    // Showing a blank must not lose the stored text: the dictionary still holds the unreadable
    // date as it was, and a NULL date reads as an empty string.
    EXPECT_EQ(page->SourceDict().at(bad).value("SQLDate").toString(), "2026-13-45");
    EXPECT_EQ(page->SourceDict().at(never).value("SQLDate").toString(), "");

    // Another year: the selection goes, the undated rows stay.
    page->pum_Year()->setCurrentIndex(page->pum_Year()->findText("2025"));
    EXPECT_EQ(tags(), QStringList({key(never), key(cleared), key(lastYear)}));
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "No Selection");
    EXPECT_FALSE(formEnabled());
    EXPECT_EQ(page->tf_Name()->text(), "");
    page->pum_Year()->setCurrentIndex(page->pum_Year()->findText("2027"));
    EXPECT_EQ(tags(), QStringList({key(never), key(cleared), key(nextYear)}));

    // Setting the name field's text can trigger a write, as the refused-write case does with
    // setText. Loading rows into the form therefore has to leave this count at zero.
    EXPECT_EQ(updates(), 0);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// Year labels from first to last, both ends included: years(2020, 2030) gives eleven entries.
QStringList years(int first, int last)
{
    QStringList out;
    for (int y = first; y <= last; ++y)
        out << QString::number(y);
    return out;
}

// One clock date plus stored dates, with the whole menu expected in order and the year expected to
// be chosen on opening.
struct YearMenuCase {
    const char* name;
    QDate today;
    std::vector<QString> dates; // stored besides an undated row
    QStringList rows;
    QString selected;
};

class YearMenu : public HolidaysPage, public ::testing::WithParamInterface<YearMenuCase> {};

TEST_P(YearMenu, OffersEveryYearThePickerOffersAndEveryYearWithAHoliday)
{
    const YearMenuCase& c = GetParam();
    // The page object already exists from SetUp, so the expected menu depends on the clock being
    // read when the page opens, not when it is constructed.
    services.clock->time = QDateTime(c.today, QTime(9, 0));
    addHoliday(nullptr, "Undated");
    for (const QString& d : c.dates)
        addHoliday(d, "Dated " + d);
    open();

    QStringList rows;
    for (int i = 0; i < page->pum_Year()->RowCount(); ++i)
        rows << page->pum_Year()->itemText(i);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(page->pum_Year()->currentText(), c.selected);

    // Every year the picker can date a holiday in is one the menu lists.
    page->lb_List()->setSelectedRow(0);
    EditorTesting::click(page->ccb_PubHolDate(), page->ccb_PubHolDate()->rect().center());
    const win_DatePicker::win_DatePicker* picker = page->ccb_PubHolDate()->DatePicker();
    ASSERT_NE(picker, nullptr);
    for (int y = picker->StartYear(); y <= picker->EndYear(); ++y)
        EXPECT_TRUE(rows.contains(QString::number(y))) << y;
}

// With the clock in 2026 the menu runs from 2020 to 2030, and a holiday in 2020 adds no second
// entry. In the last case 2012 and 2041 join at either end, 2041 appears once despite two
// holidays, and "not a date" contributes no year.
INSTANTIATE_TEST_SUITE_P(
    Table, YearMenu,
    ::testing::Values(YearMenuCase{"March2026", QDate(2026, 3, 16), {"2020-01-01"}, years(2020, 2030), "2026"},
                      YearMenuCase{"Year2019", QDate(2019, 6, 1), {}, years(2018, 2023), "2019"},
                      YearMenuCase{"HolidaysOutsideTheRange", QDate(2026, 3, 16),
                                   {"2012-12-25", "2041-01-01", "2041-04-25", "not a date"},
                                   QStringList{"2012"} + years(2020, 2030) + QStringList{"2041"}, "2026"}),
    [](const auto& info) { return std::string(info.param.name); });

// A holiday dated 2030 while the page shows 2026 must remain reachable: the menu has to offer
// 2030, and the trash has to work on the row found there.
TEST_F(HolidaysPage, AHolidayDatedYearsAheadCanBeFoundAndDeletedAgain)
{
    services.clock->time = QDateTime(QDate(2026, 3, 16), QTime(9, 0));
    open();
    page->btn_New()->click();
    const long long k = *page->SelectedKey();
    pick(*page, QDate(2030, 1, 1));
    ASSERT_EQ(stored(k, "SQLDate").text, "2030-01-01");

    page->pum_Year()->setCurrentIndex(page->pum_Year()->findText("2030"));
    ASSERT_EQ(tags(), QStringList({key(k)}));
    // The dialog's answer has to be queued before the click, because the confirmation is asked
    // while the click is being handled.
    services.dialogs->buttons = {Platform::DialogButton::Action};
    clickTrash(0);
    EXPECT_EQ(count("SELECT count(*) FROM PublicHolidays"), 0);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// Chooses whether an undated row already exists. Undated rows look alike by date, so this shows
// that the new row is found by its key.
struct NewCase {
    const char* name;
    bool olderUndated;
};

class NewHoliday : public HolidaysPage, public ::testing::WithParamInterface<NewCase> {};

TEST_P(NewHoliday, InsertsOneUndatedRowAndSelectsThatRow)
{
    addHoliday("2026-04-03", "Good Friday");
    // Zero stands for "no older row" and is tested again at the end of the test.
    const long long older = GetParam().olderUndated ? addHoliday(nullptr, "Older") : 0;
    open();
    page->activateWindow();

    page->btn_New()->click();

    // Read straight after the click, while the page's own insert is still the latest one on this
    // connection.
    const long long added = Module_Database::db().LastRowID();
    EXPECT_EQ(count("SELECT count(*) FROM PublicHolidays"), GetParam().olderUndated ? 3 : 2);
    EXPECT_EQ(stored(added, "Name").text, "New Holiday");
    EXPECT_EQ(stored(added, "SQLDate").type, "null");
    ASSERT_GE(page->lb_List()->selectedRow(), 0);
    // The selected line is the new row even beside an older undated one.
    EXPECT_EQ(page->SelectedKey(), added);
    EXPECT_EQ(page->lb_List()->selectedRow(), GetParam().olderUndated ? 1 : 0);
    EXPECT_EQ(cell(page->lb_List()->selectedRow(), 0), "");
    EXPECT_EQ(cell(page->lb_List()->selectedRow(), 1), shown("New Holiday"));
    EXPECT_EQ(page->lbl_TitleSingle()->text(), shown("New Holiday"));
    EXPECT_EQ(page->tf_Name()->text(), "New Holiday");
    EXPECT_EQ(page->tf_SQLDate()->text(), "");
    EXPECT_EQ(page->focusWidget(), page->tf_Name());
    // The default name is selected, so what is typed replaces it.
    QTest::keyClicks(page->tf_Name(), "Show Day");
    EXPECT_EQ(stored(added, "Name").text, "Show Day");
    if (older) {
        EXPECT_EQ(stored(older, "Name").text, "Older");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NewHoliday,
                         ::testing::Values(NewCase{"Alone", false}, NewCase{"BesideAnOlderUndatedRow", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- editing

TEST_F(HolidaysPage, ANameIsShownInItsOwnRunAndEditedAsStored)
{
    // U+202E reverses the direction of the text after it, and U+2068 opens an isolate that is not
    // closed here. The list and title must show such a name through shown(), while the field has
    // to keep the raw characters so that editing does not alter them.
    const QString name = QString("Anzac") + QChar(0x202E) + " Day" + QChar(0x2068);
    const long long k = addHoliday("2026-04-25", name);
    open();
    EXPECT_EQ(cell(0, 1), shown(name));
    selectLineOf(k);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), shown(name));
    EXPECT_EQ(page->tf_Name()->text(), name) << "the field edits the stored name";

    page->tf_Name()->setFocus();
    // Moves the caret to the end without selecting, so the "!" is appended instead of replacing
    // the name.
    page->tf_Name()->end(false);
    QTest::keyClicks(page->tf_Name(), "!");
    EXPECT_EQ(stored(k, "Name").text, name + "!");
    EXPECT_EQ(cell(0, 1), shown(name + "!"));
    // Rebuilding the list and selecting the row again makes the last check rest on reloaded data,
    // not on text left in the field.
    page->RefreshListbox();
    selectLineOf(k);
    EXPECT_EQ(page->tf_Name()->text(), name + "!");
}

TEST_F(HolidaysPage, TypingWritesTheNameOnEveryKeystrokeAndKeepsTheTitle)
{
    const long long other = addHoliday("2026-01-26", "Australia Day");
    const long long k = addHoliday("2026-04-25", "Anzac");
    open();
    selectLineOf(k);
    page->tf_Name()->setFocus();
    page->tf_Name()->selectAll();

    // The selected "Anzac" is replaced by "O", then "Ok", and Backspace leaves "O". Each stage is
    // expected in the database without leaving the field or pressing Enter.
    QTest::keyClicks(page->tf_Name(), "Ok");
    EXPECT_EQ(stored(k, "Name").text, "Ok");
    QTest::keyClick(page->tf_Name(), Qt::Key_Backspace);
    EXPECT_EQ(stored(k, "Name").text, "O");

    EXPECT_EQ(cell(1, 1), shown("O"));
    EXPECT_EQ(page->SourceDict().at(k).value("Name").toString(), "O");
    EXPECT_EQ(page->lbl_TitleSingle()->text(), shown("Anzac"));
    EXPECT_EQ(stored(other, "Name").text, "Australia Day");
    EXPECT_EQ(stored(k, "SQLDate").text, "2026-04-25");
}

// Starts from a stored date (nullptr for NULL), runs act on the selected row, and gives both the
// stored value and the display text expected afterwards.
struct DateCase {
    const char* name;
    SqlValue start;
    std::function<void(Page&)> act;
    Stored expected;
    QString shown;
};

class DateEdit : public HolidaysPage, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateEdit, StoresTheSqlDateAndShowsItInFieldAndLine)
{
    const DateCase& c = GetParam();
    // A second, unselected row whose date must still be NULL at the end, which would reveal an
    // update that reached more than the selected key.
    const long long other = addHoliday(nullptr, "Other");
    const long long k = addHoliday(c.start, "Holiday");
    open();
    selectLineOf(k);
    // Remembered because the new date may sort elsewhere or belong to another year, yet the line
    // is expected to keep its place.
    const int line = page->lb_List()->selectedRow();

    c.act(*page);

    EXPECT_EQ(stored(k, "SQLDate").type, c.expected.type);
    EXPECT_EQ(stored(k, "SQLDate").text, c.expected.text);
    EXPECT_EQ(page->SourceDict().at(k).value("SQLDate").toString(), c.expected.text);
    EXPECT_EQ(page->tf_SQLDate()->text(), c.shown);
    // The line stays where it was until the next refresh.
    EXPECT_EQ(page->lb_List()->selectedRow(), line);
    EXPECT_EQ(cell(line, 0), c.shown);
    EXPECT_EQ(stored(other, "SQLDate").type, "null");
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// Clearing stores empty text, so a row that held NULL changes from type "null" to "text". A pick
// for 2029 stays visible in the 2026 list, and the row with "2026-02-30" can still be selected and
// given a real date.
INSTANTIATE_TEST_SUITE_P(
    Table, DateEdit,
    ::testing::Values(
        DateCase{"PickOnUndated", nullptr, [](Page& p) { pick(p, QDate(2026, 6, 8)); }, {"text", "2026-06-08"},
                 Platform::displayDate(QDate(2026, 6, 8))},
        DateCase{"PickIntoAnotherYear", "2026-03-09", [](Page& p) { pick(p, QDate(2029, 1, 1)); },
                 {"text", "2029-01-01"}, Platform::displayDate(QDate(2029, 1, 1))},
        DateCase{"PickOverABadDate", "2026-02-30", [](Page& p) { pick(p, QDate(2026, 2, 28)); },
                 {"text", "2026-02-28"}, Platform::displayDate(QDate(2026, 2, 28))},
        DateCase{"ClearDated", "2026-03-09", [](Page& p) { pickClear(p); }, {"text", ""}, ""},
        DateCase{"ClearNeverDated", nullptr, [](Page& p) { pickClear(p); }, {"text", ""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The row is dated November 2026, but the picker is expected to open on March 2026, the month of
// the test clock.
TEST_F(HolidaysPage, PickerOpensOnTheCurrentMonthWhateverTheRowHolds)
{
    addHoliday("2026-11-03", "Cup Day");
    open();
    page->lb_List()->setSelectedRow(0);
    EditorTesting::click(page->ccb_PubHolDate(), page->ccb_PubHolDate()->rect().center());
    win_DatePicker::win_DatePicker* picker = page->ccb_PubHolDate()->DatePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->ActiveDate().year(), 2026);
    EXPECT_EQ(picker->ActiveDate().month(), 3);
}

TEST_F(HolidaysPage, DayPickedAfterTheSelectionMovedOnWritesNothing)
{
    const long long first = addHoliday(nullptr, "First");
    const long long second = addHoliday(nullptr, "Second");
    open();
    selectLineOf(first);
    // The picker is opened for the first row and the selection then moves to the second, so the
    // date and the clear that follow belong to neither. The type is checked because a stray clear
    // would store empty text, which the field shows exactly like NULL.
    EditorTesting::click(page->ccb_PubHolDate(), page->ccb_PubHolDate()->rect().center());
    selectLineOf(second);
    page->ccb_PubHolDate()->SendDate(QDate(2026, 3, 18));
    page->ccb_PubHolDate()->SendClear();
    EXPECT_EQ(stored(first, "SQLDate").type, "null");
    EXPECT_EQ(stored(second, "SQLDate").type, "null");
    EXPECT_EQ(page->tf_SQLDate()->text(), "");
}

TEST_F(HolidaysPage, WithNoSelectionNothingIsWritten)
{
    addHoliday("2026-01-01", "New Year");
    countUpdates();
    open();
    // With no row selected the update reports false and writes nothing.
    EXPECT_FALSE(page->UpdateRecordInfo("Name", "x"));
    page->ccb_PubHolDate()->SendDate(QDate(2026, 5, 5));
    page->ccb_PubHolDate()->SendClear();
    EXPECT_EQ(updates(), 0);
    EXPECT_EQ(cell(0, 1), shown("New Year"));
    // The column name is checked ahead of the selection: an unknown one throws even though no row
    // is selected, where a known one merely returns false.
    EXPECT_THROW(page->UpdateRecordInfo("PubHol_ID = 1; --", "x"), UnsupportedOperationException);
}

// ---------------------------------------------------------------- trash

struct TrashCase {
    const char* name;
    Platform::DialogButton answer;
    bool deleted;
};

class Trash : public HolidaysPage, public ::testing::WithParamInterface<TrashCase> {};

TEST_P(Trash, DeletesTheClickedRowOnlyAfterProceed)
{
    const TrashCase& c = GetParam();
    const long long keep = addHoliday("2026-01-01", "New Year");
    const long long gone = addHoliday("2026-04-25", "Anzac Day");
    // Same name as the row being deleted but in another year, so a delete that matched by name
    // would be noticed.
    const long long elsewhere = addHoliday("2025-04-25", "Anzac Day");
    open();
    services.dialogs->buttons = {c.answer};

    clickTrash(1);

    ASSERT_EQ(services.dialogs->dialogs.size(), 1);
    EXPECT_EQ(services.dialogs->dialogs[0].message, EditableListBox::kTrashConfirmation);
    EXPECT_EQ(count("SELECT count(*) FROM PublicHolidays WHERE PubHol_ID = " + key(gone)), c.deleted ? 0 : 1);
    EXPECT_EQ(count("SELECT count(*) FROM PublicHolidays WHERE PubHol_ID IN (" + key(keep) + ", " + key(elsewhere) + ")"),
              2);
    if (c.deleted) {
        EXPECT_EQ(tags(), QStringList({key(keep)}));
        EXPECT_EQ(page->lb_List()->selectedRow(), -1);
        EXPECT_EQ(page->lbl_TitleSingle()->text(), "No Selection");
        EXPECT_FALSE(formEnabled());
        EXPECT_EQ(page->tf_Name()->text(), "");
        EXPECT_EQ(page->SourceDict().count(gone), 0u);
    } else {
        EXPECT_EQ(tags(), QStringList({key(keep), key(gone)}));
        // Nothing was selected before, so this shows that clicking the trash also selects its
        // line, and that cancelling keeps the selection and the loaded form.
        EXPECT_EQ(page->lb_List()->selectedRow(), 1);
        EXPECT_EQ(page->lbl_TitleSingle()->text(), shown("Anzac Day"));
        EXPECT_TRUE(formEnabled());
    }
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, Trash,
                         ::testing::Values(TrashCase{"Proceed", Platform::DialogButton::Action, true},
                                           TrashCase{"Cancel", Platform::DialogButton::Cancel, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- failures

struct FailCase {
    const char* name;
    std::function<void(Page&)> act;
};

class RefusedWrite : public HolidaysPage, public ::testing::WithParamInterface<FailCase> {};

TEST_P(RefusedWrite, IsLoggedAndTheFormAndLineShowWhatIsStored)
{
    const long long k = addHoliday("2026-10-05", "Labour Day");
    open();
    page->lb_List()->setSelectedRow(0);
    // ABORT undoes the update and passes its message on as the error. Reads still work, so the
    // page can show the stored values again.
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER Refuse BEFORE UPDATE ON PublicHolidays BEGIN SELECT RAISE(ABORT, 'holidays are locked'); END");
    // Created just before the edit, so the first recorded line belongs to the refused write.
    EditorTesting::DatabaseLogRecorder log;

    GetParam().act(*page);

    EXPECT_EQ(stored(k, "SQLDate").text, "2026-10-05");
    EXPECT_EQ(stored(k, "Name").text, "Labour Day");
    EXPECT_EQ(page->SourceDict().at(k).value("SQLDate").toString(), "2026-10-05");
    EXPECT_EQ(page->SourceDict().at(k).value("Name").toString(), "Labour Day");
    // This local hides the shown() function brought in at the top, hence the qualified call for
    // the name below.
    const QString shown = Platform::displayDate(QDate(2026, 10, 5));
    EXPECT_EQ(page->tf_SQLDate()->text(), shown);
    // The field's date value has to return to the stored day as well; matching text alone would
    // not prove that.
    EXPECT_EQ(page->tf_SQLDate()->DateValue(), QDate(2026, 10, 5));
    EXPECT_EQ(page->tf_Name()->text(), "Labour Day");
    EXPECT_EQ(cell(0, 0), shown);
    EXPECT_EQ(cell(0, 1), EditorTesting::shown("Labour Day"));
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines()[0].contains("holidays are locked"));
    EXPECT_TRUE(unhandled.messages().isEmpty());
    // The refusal is reported to the user in exactly one dialog and does not count as unhandled.
    EXPECT_EQ(services.dialogs->messages, QStringList({"An error occurred. holidays are locked"}));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedWrite,
                         ::testing::Values(FailCase{"Name", [](Page& p) { p.tf_Name()->setText("Renamed"); }},
                                           FailCase{"PickedDate", [](Page& p) { pick(p, QDate(2026, 10, 6)); }},
                                           FailCase{"Clear", [](Page& p) { pickClear(p); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HolidaysPage, FailedListQueryReachesTheUnhandledPathAndLeavesThePageUsable)
{
    addHoliday("2026-01-01", "New Year");
    // Renaming the table makes the list query fail as the page opens, and renaming it back
    // restores the same row.
    Module_Database::db().ExecuteSQL("ALTER TABLE PublicHolidays RENAME TO Gone");
    open();
    EXPECT_EQ(unhandled.messages().size(), 1);
    EXPECT_EQ(page->lb_List()->rowCount(), 0);
    Module_Database::db().ExecuteSQL("ALTER TABLE Gone RENAME TO PublicHolidays");
    // Going through 2025 makes the return to 2026 a real change of index, which causes the list to
    // be queried again.
    page->pum_Year()->setCurrentIndex(page->pum_Year()->findText("2025"));
    page->pum_Year()->setCurrentIndex(page->pum_Year()->findText("2026"));
    EXPECT_EQ(page->lb_List()->rowCount(), 1);
}

// ---------------------------------------------------------------- lifecycle

struct LeaveCase {
    const char* name;
    bool closeFirst;
};

class Leaving : public HolidaysPage, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, DropsTheHolidayCacheSoTheModelReadsTheEdits)
{
    addHoliday("2026-01-01", "New Year");
    // Besides checking the count, this loads the holiday cache before any edit. Otherwise the
    // later lookup could read the new row directly and prove nothing about dropping the cache.
    ASSERT_EQ(Roster::PublicHolidayDict()->Count(), 1);
    open();
    page->btn_New()->click();
    pick(*page, QDate(2026, 6, 8));
    // Edits alone leave the cache alone.
    EXPECT_FALSE(Roster::isPublicHoliday(QDate(2026, 6, 8)));

    if (GetParam().closeFirst)
        page->Closing();
    else
        page.reset();

    EXPECT_TRUE(Roster::isPublicHoliday(QDate(2026, 6, 8)));
    // New Year plus the row added through the page.
    EXPECT_EQ(Roster::PublicHolidayDict()->Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, Leaving,
                         ::testing::Values(LeaveCase{"Closing", true}, LeaveCase{"Destroyed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HolidaysPage, SearchButtonRunsTheSearchHandler)
{
    // The fixture's page was built with no handler set, and its button is still expected to be
    // enabled.
    EXPECT_TRUE(page->btn_SearchPubHol()->isEnabled());
    EXPECT_EQ(page->btn_SearchPubHol()->toolTip(), "Search online for public holiday list");

    QStringList seen;
    // The handler refers to the local list, so it must not run after this test body; TearDown
    // removes it. It is set before the second page is built, and it receives the page whose button
    // was clicked.
    Page::setSearchHandler([&seen](Page& p) { seen << QString::number(p.ChosenYear()); });
    Page withHandler;
    withHandler.Opened();
    ASSERT_TRUE(withHandler.btn_SearchPubHol()->isEnabled());
    withHandler.btn_SearchPubHol()->click();
    EXPECT_EQ(seen, QStringList({"2026"}));
}

} // namespace
