/*
 * Drives the shift editor page by key strokes, clicks and setter calls, then compares the Shifts
 * table, the list cells and the form controls. The fixture builds the page on the test document
 * and open() makes it load, so rows that loading should meet must be inserted before that call.
 * Temporary SQLite triggers serve two ends: one logs updated rows, the others refuse a statement
 * to bring about a failure. The parameterised suites derive from the fixture and run one body over
 * a table of cases. Participants is a bit mask throughout: stored bit n belongs to box n + 1, and
 * box 0 is ticked when the low five bits are all set.
 */
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "controls/CaptionHeaderView.h"
#include "editors/cc_Shifts.h"
#include "roster/model/Dictionaries.h"
#include "roster/model/Shift.h"
#include "roster/model/ShiftRules.h"
#include "tests/editors/EditorTestSupport.h"
#include "tests/support/SampleDocument.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using EditorTesting::count;
using EditorTesting::shown;
using EditorTesting::shownFullName;
using Page = cc_Shifts::cc_Shifts;

// One column value as SQLite holds it: type is the name typeof() gives, such as "integer" or
// "null". It is kept beside the text because a null and an empty string both read back as "".
struct Stored {
    QString type;
    QString text;
};

// The order is shared with addShift() and storedRow(), and the tests index their expected rows by
// it, so a column moved here must be moved in those lists too.
const QStringList kColumns{"Name",     "ShortName",    "Type",          "ShiftTime",   "BlockStartDay",
                           "Duration", "BlockDaysPre", "BlockDaysPost", "Participants"};

// Shared fixture: a fresh document and a fresh page for each test, with helpers that read the
// table directly so that a check does not depend on what the page itself reports.
class ShiftsPage : public TestSupport::DocumentTest {
protected:
    void SetUp() override
    {
        // The base goes first because the page is built on the document it prepares. The page is
        // shown here but not loaded; that waits for open().
        DocumentTest::SetUp();
        page = std::make_unique<Page>();
        page->show();
    }
    void TearDown() override
    {
        // Teardown mirrors SetUp(): the page is destroyed while the document is still there, and
        // only then does the base take its part down.
        page.reset();
        DocumentTest::TearDown();
    }

    // Kept apart from SetUp() so that a test can first insert shifts, or start counting updates,
    // and have the load itself covered.
    void open() { page->Opened(); }

    // Name, ShortName, Type, ShiftTime, BlockStartDay, Duration, BlockDaysPre, BlockDaysPost, Participants.
    static long long addShift(const SqlParams& values)
    {
        // The nine values bind by position, so a list in another order would be stored in the
        // wrong columns without an error. A nullptr entry is stored as SQL null.
        Module_Database::db().ExecuteSQL(
            "INSERT INTO Shifts(Name, ShortName, Type, ShiftTime, BlockStartDay, Duration, BlockDaysPre, "
            "BlockDaysPost, Participants) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
            values);
        return Module_Database::db().LastRowID();
    }
    // A Weekday shift that starts on Tuesday (3), lasts 2 days and blocks 1 day before and 2
    // after. Edit cases choose values that differ from these, so that each choice is a real
    // change.
    static long long addPlainShift(long long participants = 0)
    {
        return addShift({"Evening", "EV", 496, "16:00-22:00", 3, 2, 1, 2, participants});
    }

    static Stored stored(long long key, const QString& column)
    {
        // A column name cannot be bound as a parameter, so it is joined into the statement; the
        // callers pass names of Shifts columns. The row must exist, since rows[0] is read without
        // a check.
        const RowSet rows = Module_Database::db().SelectSQL(
            "SELECT typeof(" + column + ") AS t, " + column + " AS v FROM Shifts WHERE Shift_ID = ?", {key});
        return {rows[0].text("t"), rows[0].text("v")};
    }
    static QList<Stored> storedRow(long long key)
    {
        QList<Stored> all;
        for (const QString& c : kColumns)
            all << stored(key, c);
        return all;
    }

    // Must run before updates(), which reads the table made here. SQLite fires the trigger once
    // per updated row, so the log counts rows rather than statements, and a write of an unchanged
    // value counts as well.
    static void countUpdates()
    {
        Module_Database::db().ExecuteSQL("CREATE TABLE UpdateLog(n INTEGER)");
        Module_Database::db().ExecuteSQL(
            "CREATE TEMP TRIGGER LogUpdates AFTER UPDATE ON Shifts BEGIN INSERT INTO UpdateLog VALUES(1); END");
    }
    static long long updates() { return count("SELECT count(*) FROM UpdateLog"); }

    // The eight text fields and menus plus the six boxes, fourteen in all. A control added to the
    // form has to be added here to be covered by formEnabled().
    QList<QWidget*> fields() const
    {
        QList<QWidget*> all{page->tf_Name(),        page->tf_ShortName(),      page->tf_ShiftTime(),
                            page->pum_Type(),       page->pum_BlockStartDay(), page->pum_Duration(),
                            page->pum_BlockDaysPre(), page->pum_BlockDaysPost()};
        for (int i = 0; i < 6; ++i)
            all << page->chk_Participants(i);
        return all;
    }
    bool formEnabled() const
    {
        int on = 0;
        for (QWidget* w : fields())
            on += w->isEnabled() ? 1 : 0;
        // A mixed state is reported as a failure here and then counts as disabled, because the
        // result is true only when every control is on.
        EXPECT_TRUE(on == 0 || on == fields().size()) << "the field controls are switched together";
        return on == fields().size();
    }
    // Empty means no text, no menu row chosen (index -1) and no box ticked. A menu that stands on
    // its "0" or "N/A" row is therefore not empty.
    bool formEmpty() const
    {
        bool empty = page->tf_Name()->text().isEmpty() && page->tf_ShortName()->text().isEmpty()
            && page->tf_ShiftTime()->text().isEmpty();
        for (ProgramPopupMenu* m : {page->pum_Type(), page->pum_BlockStartDay(), page->pum_Duration(),
                                    page->pum_BlockDaysPre(), page->pum_BlockDaysPost()})
            empty = empty && m->currentIndex() == -1;
        return empty && checkedBoxes() == 0;
    }
    // Bit i set when box i is ticked.
    int checkedBoxes() const
    {
        // Box 0 takes part like the others, so the result is the stored mask shifted up by one
        // with the "all" state in bit 0: a stored 5 gives 0b001010, a stored 31 gives 0b111111.
        int bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= page->chk_Participants(i)->isChecked() ? 1 << i : 0;
        return bits;
    }

    QString cell(int row, int column) const { return page->lb_List()->cellText(row, column); }
    // Reads columns 0 to 7: type, name, short name, time, days blocked before, days blocked after,
    // start day and duration. Column 8 holds the trash and is left out.
    QStringList rowCells(int row) const
    {
        QStringList cells;
        for (int c = 0; c < 8; ++c)
            cells << cell(row, c);
        return cells;
    }
    void clickTrash(int row)
    {
        EditableListBox* list = page->lb_List();
        // The click goes to the viewport because cellRect() is given in its coordinates. A dialog
        // answer has to be set beforehand, as the confirmation is asked while the click is
        // handled.
        EditorTesting::click(list->viewport(), list->cellRect(row, 8).center());
    }

    // Declared before the page, so it is also destroyed after it. Tests end by checking that it
    // holds no messages, which shows that the page dealt with a failure itself.
    EditorTesting::UnhandledRecorder unhandled;
    std::unique_ptr<Page> page;
};

// ---------------------------------------------------------------- list and form

TEST_F(ShiftsPage, EmptyTableGivesAnEmptyListAndADisabledForm)
{
    open();
    EXPECT_EQ(page->lb_List()->rowCount(), 0);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "Shift");
    EXPECT_EQ(page->lbl_TitleList()->text(), "Shift Type List");
    EXPECT_FALSE(formEnabled());
    EXPECT_TRUE(page->btn_New()->isEnabled());
    EXPECT_EQ(page->listHeader()->caption(7), "Dur (days)");
    EXPECT_EQ(page->chk_Participants(0)->text(), "All");
    EXPECT_EQ(page->chk_Participants(5)->text(), "Reg 5");
    // Boxes exist for 0 to 5 only; an index on either side of that range gives a null pointer
    // instead of reading past the end.
    EXPECT_EQ(page->chk_Participants(6), nullptr);
    EXPECT_EQ(page->chk_Participants(-1), nullptr);
}

// The list's cells for stored texts: the name, abbreviation and times are the
// document's own, shown isolated.
QStringList shownTexts(QStringList cells)
{
    for (int column = 1; column <= 3; ++column)
        cells[column] = shown(cells[column]);
    return cells;
}

// Checks that each stored row reaches the right list cells and controls, including values that
// have no menu row, and that moving through the list is not taken for editing.
TEST_F(ShiftsPage, ListsEveryShiftByKeyAndLoadsTheSelectedOneWithoutWriting)
{
    struct Row {
        // The values go in by kColumns order while the cells follow the list's column order, so
        // the same shift reads differently in the two. An index of -1 means that no menu row
        // carries the stored value.
        SqlParams values;
        QStringList cells;
        int typeIndex, startIndex, durationIndex, preIndex, postIndex;
        int boxes;
    };
    // The odd rows matter most. A start day of 8 has no menu row, so its cell is empty and its
    // index -1. In "All kinds" a null duration shows as 0 in the list but selects nothing, as that
    // menu begins at 1, whereas a null count of days before selects its 0 row. Its 9 days after
    // appear in the list yet match no menu row. Its 47 is 32 + 15, so boxes 1 to 4 are ticked and
    // the bit above the five levels ticks nothing.
    const QList<Row> rows{
        {{"Day", "D", 496, "08:00-16:00", 1, 7, 0, 6, 31},
         {"WD", "Day", "D", "08:00-16:00", "0", "6", "Sunday", "7"}, 0, 7, 6, 0, 6, 0b111111},
        {{"Sat", nullptr, 12, nullptr, 7, 1, 6, 0, 15},
         {"WE", "Sat", "", "", "6", "0", "Saturday", "1"}, 1, 6, 0, 6, 0, 0b011110},
        {{"Hol", "", 2, "", 0, 3, 2, 3, 16}, {"PH", "Hol", "", "", "2", "3", "", "3"}, 2, 0, 2, 2, 3, 0b100000},
        {{"Night", "N", 510, "22:00", 8, 2, 1, 1, 21}, {"NS", "Night", "N", "22:00", "1", "1", "", "2"}, 3, -1, 1, 1, 1,
         0b101010},
        {{"Clinic", "C", 497, "", 2, 1, 0, 0, 0}, {"Non-OT", "Clinic", "C", "", "0", "0", "Monday", "1"}, 4, 1, 0, 0, 0,
         0},
        {{"All kinds", "", 511, "", nullptr, nullptr, nullptr, 9, 47},
         {"", "All kinds", "", "", "0", "9", "", "0"}, -1, 0, -1, 0, -1, 0b011110},
        {{"None", "", 0, "", 0, 1, 0, 0, 0}, {"", "None", "", "", "0", "0", "", "1"}, -1, 0, 0, 0, 0, 0},
    };
    QList<long long> keys;
    for (const Row& r : rows)
        keys << addShift(r.values);
    // Installed before the page opens, so that a write made while loading would be counted too.
    countUpdates();
    open();

    ASSERT_EQ(page->lb_List()->rowCount(), rows.size());
    EXPECT_EQ(page->lb_List()->selectedRow(), -1);
    for (int r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(page->lb_List()->rowTag(r).toLongLong(), keys[r]);
        EXPECT_EQ(rowCells(r), shownTexts(rows[r].cells));
        EXPECT_EQ(cell(r, 8), "");
    }
    // Visits every row out of order and returns to the first, so that a value left over from the
    // row before shows up, for example a menu that fails to go back to -1.
    for (int r : {0, 3, 1, 5, 2, 6, 4, 0}) {
        SCOPED_TRACE(r);
        page->lb_List()->setSelectedRow(r);
        EXPECT_TRUE(formEnabled());
        EXPECT_EQ(page->lbl_TitleSingle()->text(), rows[r].values[0].isNull() ? QString() : shown(rows[r].cells[1]));
        EXPECT_EQ(page->tf_Name()->text(), rows[r].cells[1]);
        EXPECT_EQ(page->tf_ShortName()->text(), rows[r].cells[2]);
        EXPECT_EQ(page->tf_ShiftTime()->text(), rows[r].cells[3]);
        EXPECT_EQ(page->pum_Type()->currentIndex(), rows[r].typeIndex);
        EXPECT_EQ(page->pum_BlockStartDay()->currentIndex(), rows[r].startIndex);
        EXPECT_EQ(page->pum_Duration()->currentIndex(), rows[r].durationIndex);
        EXPECT_EQ(page->pum_BlockDaysPre()->currentIndex(), rows[r].preIndex);
        EXPECT_EQ(page->pum_BlockDaysPost()->currentIndex(), rows[r].postIndex);
        EXPECT_EQ(checkedBoxes(), rows[r].boxes);
    }
    page->lb_List()->setSelectedRow(-1);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), "No Selection");
    EXPECT_FALSE(formEnabled());
    EXPECT_TRUE(formEmpty());
    // Filling and clearing the controls changes their values just as a user would; none of that
    // may be written back to the table.
    EXPECT_EQ(updates(), 0);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// Texts with direction controls are wrapped for display in the list and the title, while the
// fields and the table keep the raw characters. Putting the wrapped form in a field would store
// the wrapping with the next key stroke.
TEST_F(ShiftsPage, StoredTextsAreShownInTheirOwnRunsAndEditedAsStored)
{
    // An override and a stray isolate end of the names' own.
    const QString name = QString("Late") + QChar(0x202E) + "ab" + QChar(0x2069);
    const QString shortName = QString(QChar(0x202E)) + "LT";
    const long long key = addShift({name, shortName, 496, "22:00" + QString(QChar(0x202E)), 0, 1, 0, 0, 0});
    open();
    EXPECT_EQ(rowCells(0).mid(1, 3), QStringList({shown(name), shown(shortName), shown("22:00" + QString(QChar(0x202E)))}));
    page->lb_List()->setSelectedRow(0);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), shown(name));
    EXPECT_EQ(page->tf_Name()->text(), name) << "the field edits the stored name";
    EXPECT_EQ(page->tf_ShortName()->text(), shortName);

    page->tf_Name()->setFocus();
    // Puts the cursor at the end with nothing selected, so that the key typed next is appended and
    // does not replace the name.
    page->tf_Name()->end(false);
    QTest::keyClicks(page->tf_Name(), "z");
    EXPECT_EQ(stored(key, "Name").text, name + "z");
    EXPECT_EQ(cell(0, 1), shown(name + "z"));
    QTest::keyClicks(page->tf_ShortName(), "2");
    EXPECT_EQ(stored(key, "ShortName").text, shortName + "2");
    // The name is read again after the short name was edited, to show that the second write left
    // the first column alone.
    EXPECT_EQ(stored(key, "Name").text, name + "z");
}

// The tag is what gets stored, and it is not the row index: Sunday stands last, at index 7, but is
// stored as 1, and the first duration row is stored as 1 as well.
TEST_F(ShiftsPage, PopUpsOfferTheirRowsWithTheStoredValuesAsTags)
{
    open();
    auto rowsOf = [](ProgramPopupMenu* m) {
        QStringList out;
        for (int i = 0; i < m->RowCount(); ++i)
            out << m->itemText(i) + "=" + QString::number(m->RowTag(i).toLongLong());
        return out;
    };
    EXPECT_EQ(rowsOf(page->pum_Type()), QStringList({"Weekday=496", "Weekend=12", "Public Holiday=2",
                                                    "Night Shift=510", "Day Session (non-OT)=497"}));
    EXPECT_EQ(rowsOf(page->pum_BlockStartDay()),
              QStringList({"N/A=0", "Monday=2", "Tuesday=3", "Wednesday=4", "Thursday=5", "Friday=6", "Saturday=7",
                           "Sunday=1"}));
    EXPECT_EQ(rowsOf(page->pum_Duration()), QStringList({"1=1", "2=2", "3=3", "4=4", "5=5", "6=6", "7=7"}));
    const QStringList blocked{"0=0", "1=1", "2=2", "3=3", "4=4", "5=5", "6=6"};
    EXPECT_EQ(rowsOf(page->pum_BlockDaysPre()), blocked);
    EXPECT_EQ(rowsOf(page->pum_BlockDaysPost()), blocked);
    // Opening again adds nothing.
    page->Opened();
    EXPECT_EQ(page->pum_Type()->RowCount(), 5);
}

TEST_F(ShiftsPage, NewAddsADefaultShiftAtTheEndAndSelectsIt)
{
    addPlainShift();
    open();
    page->activateWindow();

    page->btn_New()->click();

    ASSERT_EQ(page->lb_List()->rowCount(), 2);
    // The key is taken from the list's row tag, since the page made the insert and the test has no
    // other handle on the new row.
    const long long key = page->lb_List()->rowTag(1).toLongLong();
    // In kColumns order. Short name and time start as null rather than as empty text, a difference
    // that only the type check below can see.
    const QList<Stored> want{{"text", "New Shift"}, {"null", ""},    {"integer", "496"},
                             {"null", ""},          {"integer", "0"}, {"integer", "1"},
                             {"integer", "0"},      {"integer", "0"}, {"integer", "0"}};
    const QList<Stored> now = storedRow(key);
    for (int i = 0; i < kColumns.size(); ++i) {
        SCOPED_TRACE(kColumns[i].toStdString());
        EXPECT_EQ(now[i].type, want[i].type);
        EXPECT_EQ(now[i].text, want[i].text);
    }
    EXPECT_EQ(rowCells(1), QStringList({"WD", shown("New Shift"), "", "", "0", "0", "", "1"}));
    EXPECT_EQ(page->lb_List()->selectedRow(), 1);
    EXPECT_TRUE(formEnabled());
    EXPECT_EQ(page->lbl_TitleSingle()->text(), shown("New Shift"));
    EXPECT_EQ(page->pum_Type()->currentText(), "Weekday");
    EXPECT_EQ(page->tf_Name()->text(), "New Shift");
    EXPECT_EQ(page->tf_ShortName()->text(), "");
    EXPECT_EQ(page->pum_BlockDaysPre()->currentText(), "0");
    EXPECT_EQ(page->pum_BlockDaysPost()->currentText(), "0");
    EXPECT_EQ(page->pum_BlockStartDay()->currentText(), "N/A");
    EXPECT_EQ(page->pum_Duration()->currentText(), "1");
    EXPECT_EQ(checkedBoxes(), 0);
    EXPECT_EQ(page->focusWidget(), page->tf_Name());
    EXPECT_TRUE(unhandled.messages().isEmpty());

    // The default name is selected, so what is typed replaces it.
    QTest::keyClicks(page->tf_Name(), "Night");
    EXPECT_EQ(stored(key, "Name").text, "Night");
    EXPECT_EQ(cell(1, 1), shown("Night"));
}

// ---------------------------------------------------------------- field edits

struct EditCase {
    const char* name;
    std::function<void(Page&)> act;
    QString column;
    Stored expected;
    int listColumn;
    QString expectedCell;
    // Number of rows written by the whole act: typing "xy" gives 2, one for each key, while
    // setting a text in one call gives 1.
    int updates;
};

class FieldEdit : public ShiftsPage, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEdit, WritesOneColumnAndItsListCell)
{
    const EditCase& c = GetParam();
    // A second shift with other values stands in row 0, so an update that reached the wrong row
    // would show up in the comparison at the end.
    const long long other = addShift({"Other", "O", 12, "x", 5, 3, 2, 2, 7});
    const long long key = addPlainShift(5);
    countUpdates();
    open();
    page->lb_List()->setSelectedRow(1);
    const QList<Stored> before = storedRow(key);
    const QList<Stored> otherBefore = storedRow(other);
    const QStringList cellsBefore = rowCells(1);

    c.act(*page);

    EXPECT_EQ(updates(), c.updates);
    const QList<Stored> now = storedRow(key);
    for (int i = 0; i < kColumns.size(); ++i) {
        SCOPED_TRACE(kColumns[i].toStdString());
        // Just the edited column takes the expected value; the other eight must equal what was
        // read before the edit, in type as well as in text.
        const Stored want = kColumns[i] == c.column ? c.expected : before[i];
        EXPECT_EQ(now[i].type, want.type);
        EXPECT_EQ(now[i].text, want.text);
    }
    const QList<Stored> otherNow = storedRow(other);
    for (int i = 0; i < kColumns.size(); ++i)
        EXPECT_EQ(otherNow[i].text, otherBefore[i].text);
    QStringList cellsWant = cellsBefore;
    cellsWant[c.listColumn] = c.expectedCell;
    EXPECT_EQ(rowCells(1), cellsWant);
    // The page's copy in memory must follow the table, because it would otherwise hold the old
    // value after the edit.
    EXPECT_EQ(page->SourceDict().at(key).value(c.column).toString(), c.expected.text);
    EXPECT_EQ(page->lbl_TitleSingle()->text(), shown("Evening")) << "the title keeps the loaded name";
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// Picks a menu row by its caption. It returns void because the ASSERT macros need that, and a
// failed ASSERT leaves only this helper: the calling test runs on with the menu unchanged.
void choose(ProgramPopupMenu* m, const QString& text)
{
    const int i = m->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    m->setCurrentIndex(i);
}

// Where a text is expected it is the raw one: "  7-3 " is stored with its spaces. The menu cases
// expect the row's tag as an integer in the table and a short form or the caption in the list,
// such as 12 and "WE" for Weekend.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldEdit,
    ::testing::Values(
        EditCase{"NameTyped", [](Page& p) { QTest::keyClicks(p.tf_Name(), "xy"); }, "Name", {"text", "Eveningxy"}, 1,
                 shown("Eveningxy"), 2},
        EditCase{"ShortNameEmptied", [](Page& p) { p.tf_ShortName()->clear(); }, "ShortName", {"text", ""}, 2, "", 1},
        EditCase{"ShiftTimeSet", [](Page& p) { p.tf_ShiftTime()->setText("  7-3 "); }, "ShiftTime",
                 {"text", "  7-3 "}, 3, shown("  7-3 "), 1},
        EditCase{"TypeWeekend", [](Page& p) { choose(p.pum_Type(), "Weekend"); }, "Type", {"integer", "12"}, 0, "WE",
                 1},
        EditCase{"TypePublicHoliday", [](Page& p) { choose(p.pum_Type(), "Public Holiday"); }, "Type",
                 {"integer", "2"}, 0, "PH", 1},
        EditCase{"TypeNight", [](Page& p) { choose(p.pum_Type(), "Night Shift"); }, "Type", {"integer", "510"}, 0,
                 "NS", 1},
        EditCase{"TypeNonOT", [](Page& p) { choose(p.pum_Type(), "Day Session (non-OT)"); }, "Type",
                 {"integer", "497"}, 0, "Non-OT", 1},
        EditCase{"TypeBackToWeekday",
                 [](Page& p) {
                     // The plain shift is already a Weekday, so the case has to move away first;
                     // choosing Weekday at once would change nothing. That makes two writes.
                     choose(p.pum_Type(), "Weekend");
                     choose(p.pum_Type(), "Weekday");
                 },
                 "Type", {"integer", "496"}, 0, "WD", 2},
        EditCase{"StartSunday", [](Page& p) { choose(p.pum_BlockStartDay(), "Sunday"); }, "BlockStartDay",
                 {"integer", "1"}, 6, "Sunday", 1},
        EditCase{"StartMonday", [](Page& p) { choose(p.pum_BlockStartDay(), "Monday"); }, "BlockStartDay",
                 {"integer", "2"}, 6, "Monday", 1},
        EditCase{"StartSaturday", [](Page& p) { choose(p.pum_BlockStartDay(), "Saturday"); }, "BlockStartDay",
                 {"integer", "7"}, 6, "Saturday", 1},
        EditCase{"StartNone", [](Page& p) { choose(p.pum_BlockStartDay(), "N/A"); }, "BlockStartDay",
                 {"integer", "0"}, 6, "N/A", 1},
        EditCase{"Duration", [](Page& p) { choose(p.pum_Duration(), "7"); }, "Duration", {"integer", "7"}, 7, "7", 1},
        EditCase{"BlockedPre", [](Page& p) { choose(p.pum_BlockDaysPre(), "6"); }, "BlockDaysPre", {"integer", "6"}, 4,
                 "6", 1},
        EditCase{"BlockedPost", [](Page& p) { choose(p.pum_BlockDaysPost(), "0"); }, "BlockDaysPost",
                 {"integer", "0"}, 5, "0", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Right after the choice the cell repeats the menu caption, but a refresh builds it from the
// stored 0, which the list shows as an empty cell. Both states are expected.
TEST_F(ShiftsPage, NoneAsStartDayShowsEmptyAfterTheNextRefresh)
{
    addPlainShift();
    open();
    page->lb_List()->setSelectedRow(0);
    choose(page->pum_BlockStartDay(), "N/A");
    EXPECT_EQ(cell(0, 6), "N/A");
    page->RefreshListbox();
    EXPECT_EQ(cell(0, 6), "");
}

// Moving to the other row and back forces a reload, which is when the title takes up the new name;
// the edit alone leaves the title as it was.
TEST_F(ShiftsPage, ATypedNameIsShownWhenTheRowIsLoadedAgain)
{
    addPlainShift();
    addPlainShift();
    open();
    page->lb_List()->setSelectedRow(0);
    page->tf_Name()->setText("Late");
    page->lb_List()->setSelectedRow(1);
    page->lb_List()->setSelectedRow(0);
    EXPECT_EQ(page->tf_Name()->text(), "Late");
    EXPECT_EQ(page->lbl_TitleSingle()->text(), shown("Late"));
}

// ---------------------------------------------------------------- participants

struct LevelCase {
    const char* name;
    // The Participants mask stored before the click. Box b from 1 to 5 toggles the value 1 << (b -
    // 1), and box 0 sets or clears all five at once.
    long long start;
    int box;
    long long expected;
    int boxes; // bit i: box i ticked afterwards
};

// Runs the click cases on a single shift whose mask is the case's start value.
class ParticipantClick : public ShiftsPage, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ParticipantClick, StoresTheNewLevelSetOnceAndSquaresAll)
{
    const LevelCase& c = GetParam();
    const long long key = addPlainShift(c.start);
    countUpdates();
    open();
    page->lb_List()->setSelectedRow(0);
    int actions = 0;
    // Every box is watched, since one click can make the page tick or untick others. Those
    // follow-up changes must not raise an action, or each would lead to a write of its own.
    for (int i = 0; i < 6; ++i)
        QObject::connect(page->chk_Participants(i), &ProgramCheckBox::Action, [&] { ++actions; });

    page->chk_Participants(c.box)->click();

    EXPECT_EQ(updates(), 1);
    EXPECT_EQ(actions, 1) << "only the clicked box raises its action";
    EXPECT_EQ(stored(key, "Participants").text, QString::number(c.expected));
    EXPECT_EQ(page->SourceDict().at(key).value("Participants").toLongLong(), c.expected);
    EXPECT_EQ(checkedBoxes(), c.boxes);
}

// Worked cases: 15 with box 5 ticked adds 16 and gives 31, so box 0 becomes ticked too. From 31,
// unticking box 3 takes away 4 and leaves 27, and box 0 goes out with it. From 34, unticking box 2
// takes away 2 and leaves 32, a bit without a box that has to survive the edit.
INSTANTIATE_TEST_SUITE_P(Table, ParticipantClick,
                         ::testing::Values(LevelCase{"FirstLevel", 0, 1, 1, 0b000010},
                                           LevelCase{"LastMissingLevel", 15, 5, 31, 0b111111},
                                           LevelCase{"UncheckOneOfAll", 31, 3, 27, 0b110110},
                                           LevelCase{"UncheckOneOfSome", 21, 1, 20, 0b101000},
                                           LevelCase{"AllWithSome", 5, 0, 31, 0b111111},
                                           LevelCase{"UnAll", 31, 0, 0, 0},
                                           LevelCase{"HighBitsKept", 32 + 2, 2, 32, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShiftsPage, AfterARefusedLevelWriteTheBoxesShowTheStoredSetAndTheNextClickIsRight)
{
    const long long key = addPlainShift(0);
    open();
    page->lb_List()->setSelectedRow(0);
    // RAISE(ABORT) makes the update fail with the given text as its error and leaves the row as it
    // was.
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER Refuse BEFORE UPDATE ON Shifts BEGIN SELECT RAISE(ABORT, 'shifts are locked'); END");
    page->chk_Participants(1)->click();
    // The click itself had ticked the box, so the page must put it back. If it stayed ticked, the
    // next click would untick it and the level would not be set.
    EXPECT_EQ(checkedBoxes(), 0);
    Module_Database::db().ExecuteSQL("DROP TRIGGER Refuse");
    // The box now reads unticked, so ticking it again sets the level.
    page->chk_Participants(1)->click();
    EXPECT_EQ(stored(key, "Participants").text, "1");
    EXPECT_EQ(checkedBoxes(), 0b10);
}

// ---------------------------------------------------------------- toggling

TEST_F(ShiftsPage, ToggleControlsEnablesAndClearsAsAsked)
{
    addShift({"Day", "D", 12, "9-5", 2, 3, 1, 1, 31});
    countUpdates();
    open();
    page->lb_List()->setSelectedRow(0);

    page->ToggleControls(false, false);
    EXPECT_FALSE(formEnabled());
    EXPECT_EQ(page->tf_Name()->text(), "Day");
    EXPECT_EQ(page->pum_Type()->currentText(), "Weekend");
    EXPECT_EQ(checkedBoxes(), 0b111111);

    page->ToggleControls(true, true);
    EXPECT_TRUE(formEnabled());
    EXPECT_TRUE(formEmpty());
    // The row is still selected while the form is emptied, so a clear that was taken for an edit
    // would overwrite the stored shift.
    EXPECT_EQ(updates(), 0);
}

// ---------------------------------------------------------------- trash

struct TrashCase {
    const char* name;
    Platform::DialogButton answer;
    bool deleted;
};

// Asks for a delete on row 1 while row 0 is selected, once for each answer to the confirmation.
class Trash : public ShiftsPage, public ::testing::WithParamInterface<TrashCase> {};

TEST_P(Trash, DeletesTheClickedRowOnlyAfterProceed)
{
    const TrashCase& c = GetParam();
    const long long keep = addShift({"Keep", "K", 496, "", 0, 1, 0, 0, 0});
    const long long gone = addShift({"Gone", "G", 12, "", 0, 1, 0, 0, 0});
    open();
    page->lb_List()->setSelectedRow(0);
    // Set before the click, because the dialog is answered from this list while the click is still
    // being handled.
    services.dialogs->buttons = {c.answer};

    clickTrash(1);

    ASSERT_EQ(services.dialogs->dialogs.size(), 1);
    EXPECT_EQ(services.dialogs->dialogs[0].message, EditableListBox::kTrashConfirmation);
    EXPECT_EQ(services.dialogs->dialogs[0].explanation, "The shift rules that name this shift are deleted with it.");
    EXPECT_EQ(services.dialogs->dialogs[0].actionCaption, "Proceed");
    EXPECT_TRUE(services.dialogs->dialogs[0].cancelVisible);
    EXPECT_EQ(count("SELECT count(*) FROM Shifts WHERE Shift_ID = " + QString::number(gone)), c.deleted ? 0 : 1);
    EXPECT_EQ(count("SELECT count(*) FROM Shifts WHERE Shift_ID = " + QString::number(keep)), 1);
    if (c.deleted) {
        ASSERT_EQ(page->lb_List()->rowCount(), 1);
        EXPECT_EQ(page->lb_List()->selectedRow(), -1);
        EXPECT_EQ(page->lbl_TitleSingle()->text(), "No Selection");
        EXPECT_FALSE(formEnabled());
        EXPECT_TRUE(formEmpty());
        EXPECT_EQ(page->SourceDict().count(gone), 0u);
    } else {
        EXPECT_EQ(page->lb_List()->rowCount(), 2);
        // The click on the trash also selects its row, so after a cancel the form shows "Gone" and
        // not the row that was selected before.
        EXPECT_EQ(page->lb_List()->selectedRow(), 1);
        EXPECT_EQ(page->lbl_TitleSingle()->text(), shown("Gone"));
        EXPECT_TRUE(formEnabled());
    }
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, Trash,
                         ::testing::Values(TrashCase{"Proceed", Platform::DialogButton::Action, true},
                                           TrashCase{"Cancel", Platform::DialogButton::Cancel, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers rules that name the shift in first, second and last place. The rules to keep include one
// whose content is not JSON and one without content: neither may be deleted, and neither may stop
// the delete.
TEST_F(ShiftsPage, DeletingAShiftDeletesTheRulesThatNameIt)
{
    TestSupport::SampleDocument doc;
    const long long gone = addShift({"Gone", "G", 496, "", 0, 1, 0, 0, 31});
    const long long keep = addShift({"Keep", "K", 496, "", 0, 1, 0, 0, 31});
    const long long weekend = addShift({"Weekend", "WE", 12, "", 0, 1, 0, 0, 31});
    struct Rule {
        long long id;
        bool namesGone;
    };
    const std::vector<Rule> rules{
        {doc.addMinSumLevelRule(gone, keep, 4), true},
        {doc.addMinSumLevelRule(keep, gone, 3), true},
        {doc.addAllowTogetherRule(keep, gone), true},
        {doc.addEquivalentShiftsRule(keep, weekend, gone), true},
        {doc.addEquivalentShiftsRule(keep, weekend), false},
        {doc.addMinSumLevelRule(keep, weekend, 2), false},
        {doc.addRule("Custom", "not json"), false},
        {doc.addRule("MinSumLevel", QString()), false},
    };
    // Reads the rules once before the delete, so that the same question at the end would still get
    // the old answer if a dictionary built here were kept.
    ASSERT_TRUE(Roster::MinSumLevelDict()->HasShift(gone));
    open();
    services.dialogs->buttons = {Platform::DialogButton::Action};

    clickTrash(0);

    EXPECT_EQ(count("SELECT count(*) FROM Shifts WHERE Shift_ID = " + QString::number(gone)), 0);
    for (const Rule& r : rules)
        EXPECT_EQ(count("SELECT count(*) FROM ShiftRules WHERE Rule_ID = " + QString::number(r.id)),
                  r.namesGone ? 0 : 1)
            << "rule " << r.id;
    EXPECT_FALSE(Roster::MinSumLevelDict()->HasShift(gone)) << "the roster checks read the rules afresh";
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// The shift and its rules have to go together or not at all, so a refused shift delete must leave
// the rule in place.
TEST_F(ShiftsPage, ARefusedShiftDeleteKeepsItsRules)
{
    TestSupport::SampleDocument doc;
    const long long gone = addPlainShift();
    const long long other = addPlainShift();
    doc.addAllowTogetherRule(other, gone);
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER Refuse BEFORE DELETE ON Shifts BEGIN SELECT RAISE(ABORT, 'shifts are kept'); END");
    open();
    services.dialogs->buttons = {Platform::DialogButton::Action};

    clickTrash(0);

    EXPECT_EQ(services.dialogs->messages, QStringList({"An error occurred. shifts are kept"}));
    EXPECT_EQ(count("SELECT count(*) FROM Shifts"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM ShiftRules"), 1) << "the rules go only with their shift";
    // A transaction left open by the failure would take in whatever is written next, so the page
    // has to end it before it reports the error.
    EXPECT_FALSE(Module_Database::db().inTransaction());
    EXPECT_EQ(page->lb_List()->rowCount(), 2);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// ---------------------------------------------------------------- failures

struct FailCase {
    const char* name;
    std::function<void(Page&)> act;
};

class RefusedWrite : public ShiftsPage, public ::testing::WithParamInterface<FailCase> {};

// After a refused write the edited control must return to the stored value, and setting it back
// must not count as another edit, which would bring a second message.
TEST_P(RefusedWrite, IsLoggedAndTheFormShowsWhatIsStored)
{
    const long long key = addShift({"Day", "D", 12, "9-5", 2, 3, 1, 4, 5});
    open();
    page->lb_List()->setSelectedRow(0);
    const QList<Stored> before = storedRow(key);
    const QStringList cellsBefore = rowCells(0);
    // Created after the shift is stored and loaded, so that the edit under test is what it meets.
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER Refuse BEFORE UPDATE ON Shifts BEGIN SELECT RAISE(ABORT, 'shifts are locked'); END");
    // Starts recording only now, so that the first line belongs to the refused write and not to
    // the setup.
    EditorTesting::DatabaseLogRecorder log;

    GetParam().act(*page);

    const QList<Stored> now = storedRow(key);
    for (int i = 0; i < kColumns.size(); ++i)
        EXPECT_EQ(now[i].text, before[i].text) << kColumns[i].toStdString();
    EXPECT_EQ(rowCells(0), cellsBefore);
    EXPECT_EQ(page->tf_Name()->text(), "Day");
    EXPECT_EQ(page->tf_ShortName()->text(), "D");
    EXPECT_EQ(page->tf_ShiftTime()->text(), "9-5");
    EXPECT_EQ(page->pum_Type()->currentText(), "Weekend");
    EXPECT_EQ(page->pum_BlockStartDay()->currentText(), "Monday");
    EXPECT_EQ(page->pum_Duration()->currentText(), "3");
    EXPECT_EQ(page->pum_BlockDaysPre()->currentText(), "1");
    EXPECT_EQ(page->pum_BlockDaysPost()->currentText(), "4");
    // The stored 5 is 1 + 4, which ticks boxes 1 and 3. The "Level" and "All" cases click other
    // boxes, so either would leave a different mask if it were not undone.
    EXPECT_EQ(checkedBoxes(), 0b001010);
    EXPECT_EQ(page->SourceDict().at(key).value("Participants").toLongLong(), 5);
    ASSERT_GE(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains("shifts are locked"));
    EXPECT_EQ(services.dialogs->messages, QStringList({"An error occurred. shifts are locked"}));
    EXPECT_TRUE(unhandled.messages().isEmpty());
    EXPECT_TRUE(formEnabled());
}

// Each act differs from the stored shift, so there is something to refuse. The name case presses
// one key only, since every key stroke is a write and would be refused with its own message.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedWrite,
    ::testing::Values(FailCase{"Name", [](Page& p) { QTest::keyClick(p.tf_Name(), Qt::Key_Backspace); }},
                      FailCase{"ShortName", [](Page& p) { p.tf_ShortName()->setText("X"); }},
                      FailCase{"ShiftTime", [](Page& p) { p.tf_ShiftTime()->setText("10-6"); }},
                      FailCase{"Type", [](Page& p) { choose(p.pum_Type(), "Night Shift"); }},
                      FailCase{"StartDay", [](Page& p) { choose(p.pum_BlockStartDay(), "N/A"); }},
                      FailCase{"Duration", [](Page& p) { choose(p.pum_Duration(), "1"); }},
                      FailCase{"BlockedPre", [](Page& p) { choose(p.pum_BlockDaysPre(), "0"); }},
                      FailCase{"BlockedPost", [](Page& p) { choose(p.pum_BlockDaysPost(), "6"); }},
                      FailCase{"Level", [](Page& p) { p.chk_Participants(2)->click(); }},
                      FailCase{"All", [](Page& p) { p.chk_Participants(0)->click(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShiftsPage, AFailedAddIsToldAndKeepsTheList)
{
    addPlainShift();
    open();
    // Comes after addPlainShift(), whose insert it would otherwise refuse as well.
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER Refuse BEFORE INSERT ON Shifts BEGIN SELECT RAISE(ABORT, 'no more shifts'); END");
    page->btn_New()->click();
    EXPECT_EQ(services.dialogs->messages, QStringList({"An error occurred. no more shifts"}));
    EXPECT_TRUE(unhandled.messages().isEmpty());
    EXPECT_EQ(page->lb_List()->rowCount(), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Shifts"), 1);
}

// ---------------------------------------------------------------- closing

TEST_F(ShiftsPage, ClosingDropsTheAllShiftsCache)
{
    addPlainShift();
    const auto cached = Roster::ShiftDict(Roster::Shift::Types::All);
    // Establishes that two reads in a row give the same object; without this the difference
    // checked after closing would prove nothing.
    EXPECT_EQ(Roster::ShiftDict(Roster::Shift::Types::All), cached);
    open();
    page->btn_New()->click();
    EXPECT_EQ(Roster::ShiftDict(Roster::Shift::Types::All), cached);

    page->Closing();

    const auto fresh = Roster::ShiftDict(Roster::Shift::Types::All);
    EXPECT_NE(fresh, cached);
    // The plain shift and the one added by the button, which shows that the new dictionary was
    // read from the table again.
    EXPECT_EQ(fresh->Count(), 2);
}

// ---------------------------------------------------------------- painting

TEST_F(ShiftsPage, RendersTheListAndTheForm)
{
    addShift({"Day", "D", 496, "08:00-16:00", 2, 5, 0, 1, 31});
    addShift({"Night", "N", 510, "22:00-08:00", 0, 1, 1, 2, 12});
    open();
    page->lb_List()->setSelectedRow(1);
    const QImage image = page->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The picture is written to disk only when this variable holds a path; the checks below run
    // either way.
    if (const QByteArray path = qgetenv("KV_SHIFTS_PAGE_PNG"); !path.isEmpty())
        image.save(QString::fromLocal8Bit(path));
    // The selected row is painted in the highlight colour.
    const QRect row = page->lb_List()->cellRect(1, 1);
    // cellRect() is relative to the list's viewport while the image covers the whole page, so the
    // point is mapped first. It lies 3 pixels in from the right edge of the name cell, away from
    // the start of the text.
    const QPoint probe = page->lb_List()->viewport()->mapTo(page.get(), QPoint(row.left() + row.width() - 3, row.center().y()));
    // Compares with another point of the page instead of a fixed colour, so the test does not
    // depend on the palette in use.
    EXPECT_NE(image.pixelColor(probe), image.pixelColor(QPoint(5, 540)));
}

} // namespace
