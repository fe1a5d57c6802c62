/*
 * Drives the registrar editor page through its widgets and checks what it shows as well as what
 * reaches the Registrars and Leave tables. As a rule a test inserts rows by SQL, opens the page so
 * that it reads them, acts through clicks, keys or signals, and then compares cells, fields and
 * stored values. The page, the database and the recorded dialogs are the shared state: answers to
 * confirmations are queued before the action that asks for them, and refused writes are provoked
 * with temporary triggers that abort. The last part writes a document through the plain SQLite
 * interface, has the page show its oversized texts, and compares the stored bytes after the page
 * and document are closed.
 */
#include "controls/CalendarChooserButton.h"
#include "controls/EditableListBox.h"
#include "controls/LongText.h"
#include "controls/ProgramComboBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextArea.h"
#include "controls/ProgramTextField.h"
#include "controls/win_DatePicker.h"
#include "editors/cc_Registrars.h"
#include "platform/Conventions.h"
#include "tests/editors/EditorTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using EditorTesting::count;
using EditorTesting::shown;
using EditorTesting::shownFullName;
using Page = cc_Registrars::cc_Registrars;
using Platform::DialogButton;

// Fixture with one page per test. The static helpers work on the database alone, while the others
// read or operate the widgets, so a test can compare the two sides independently.
class RegistrarsPage : public TestSupport::DocumentTest {
protected:
    void SetUp() override
    {
        // Runs first so that whatever the base class prepares is in place before the page is
        // constructed.
        DocumentTest::SetUp();
        page = std::make_unique<Page>();
        page->show();
    }
    void TearDown() override
    {
        // The reverse of the set-up order: the page goes while the base class's surroundings still
        // stand. Resetting an already empty pointer does nothing, which lets a test destroy the
        // page itself earlier.
        page.reset();
        DocumentTest::TearDown();
    }

    // Set-up only constructs and shows the page. Opening is a separate step so that a test can
    // first insert the rows it wants listed.
    void open() { page->Opened(); }

    // Passing nullptr stores NULL, which the tests keep apart from an empty string; notes are NULL
    // unless given. The result is the key of the new row.
    static long long addRegistrar(const SqlValue& last, const SqlValue& first, const SqlValue& level,
                                  const SqlValue& transition, const SqlValue& notes = nullptr)
    {
        Module_Database::db().ExecuteSQL(
            "INSERT INTO Registrars(LastName, FirstName, Level, Transition, Notes) VALUES(?, ?, ?, ?, ?)",
            {last, first, level, transition, notes});
        // Has to be read straight after the insert, because another insert on this connection
        // would replace the value.
        return Module_Database::db().LastRowID();
    }
    // The dates are bound as given and not checked here, so a test can store an empty start or an
    // end that lies before the start, which the new-leave form would refuse.
    static long long addLeave(long long reg, const SqlValue& start, const SqlValue& end, const QString& type)
    {
        Module_Database::db().ExecuteSQL("INSERT INTO Leave(Reg_fID, StartSQLDate, EndSQLDate, Type) VALUES(?, ?, ?, ?)",
                                         {reg, start, end, type});
        return Module_Database::db().LastRowID();
    }
    // The column is joined into the statement because SQL can bind values but not identifiers, so
    // callers pass plain column names. The row must exist, since the first result is taken without
    // a check. Numbers come back as text, so a level is compared with "5".
    static QString stored(long long key, const QString& column)
    {
        return Module_Database::db()
            .SelectSQL("SELECT " + column + " AS v FROM Registrars WHERE Reg_ID = ?", {key})[0]
            .text("v");
    }
    // Packs the whole table into one string, so a single comparison shows both changed levels and
    // removed rows. Keys 1 and 3 at levels 2 and 3 give "1:2 3:3", and the absent 2 means that
    // registrar is gone. The ORDER BY keeps the string stable.
    static QString levels()
    {
        QStringList out;
        for (const auto& row : Module_Database::db().SelectSQL("SELECT Reg_ID, Level FROM Registrars ORDER BY Reg_ID"))
            out << QString::number(row.integer("Reg_ID")) + ":" + QString::number(row.integer("Level"));
        return out.join(' ');
    }
    // Makes updates of Registrars fail with the text 'read only', while inserts and deletes still
    // work. A TEMP trigger belongs to the connection and is not written into the document. It
    // stays in force until dropped by its name, NoWrites.
    static void refuseWrites()
    {
        Module_Database::db().ExecuteSQL("CREATE TEMP TRIGGER NoWrites BEFORE UPDATE ON Registrars BEGIN "
                                         "SELECT RAISE(ABORT, 'read only'); END");
    }

    // The four text columns are name, level, transition and the notes mark. The trash button in
    // column 4 is left out.
    QStringList row(int r) const
    {
        QStringList out;
        for (int c = 0; c < 4; ++c)
            out << page->lb_Registrars()->cellText(r, c);
        return out;
    }
    // The columns are start, end, length in days and type, with the trash button again in column 4
    // and left out.
    QStringList leaveRow(int r) const
    {
        QStringList out;
        for (int c = 0; c < 4; ++c)
            out << page->lb_Leave()->cellText(r, c);
        return out;
    }
    // Computes "all enabled" and "any enabled" separately, because a false "all" alone would hide
    // a mixed state. With five controls on and one off, all is false and any is true, so the
    // expectation fails. The failure does not stop the test, and the caller still gets "all".
    bool fieldsEnabled() const
    {
        const bool all = page->tf_LastName()->isEnabled() && page->tf_FirstName()->isEnabled()
            && page->pum_level()->isEnabled() && page->pum_Transition()->isEnabled() && page->ta_Notes()->isEnabled()
            && page->btn_NewLeave()->isEnabled();
        const bool any = page->tf_LastName()->isEnabled() || page->tf_FirstName()->isEnabled()
            || page->pum_level()->isEnabled() || page->pum_Transition()->isEnabled() || page->ta_Notes()->isEnabled()
            || page->btn_NewLeave()->isEnabled();
        EXPECT_EQ(all, any) << "the record fields and the leave New button are switched together";
        return all;
    }
    // Counts the visible parts of the form: 0 and 7 are the two legal results, anything between is
    // reported. isVisible() is also false when a parent is hidden, so the answer depends on the
    // page having been shown in set-up.
    bool formShown() const
    {
        const QList<QWidget*> form{page->lbl_TitleNewLeave(), page->tf_StartDate(), page->tf_EndDate(),
                                   page->ccb_StartDate(), page->ccb_EndDate(), page->cb_Type(), page->btn_SaveLeave()};
        int shown = 0;
        for (QWidget* w : form)
            shown += w->isVisible() ? 1 : 0;
        EXPECT_TRUE(shown == 0 || shown == form.size()) << "the new-leave form is shown or hidden as a whole";
        return shown == form.size();
    }
    // The list reports cell rectangles in viewport coordinates, so the click must go to the
    // viewport and not to the list itself. Column 4, behind the four text columns, holds the
    // trash.
    void clickTrash(EditableListBox* list, int r)
    {
        EditorTesting::click(list->viewport(), list->cellRect(r, 4).center());
    }
    // Opens the chooser with a real click and then hands over the day directly, in place of a
    // choice made inside the picker. The click matters: a day is meant to count only as the answer
    // to a chooser opened for the current form.
    void pick(CalendarChooserButton* button, const QDate& d)
    {
        EditorTesting::click(button, button->rect().center());
        button->SendDate(d);
    }

    // Declared before the page, so it is constructed first and outlives it. Tests that provoke
    // errors expect it to stay empty, meaning the page reported the error itself.
    EditorTesting::UnhandledRecorder unhandled;
    std::unique_ptr<Page> page;
};

// ---------------------------------------------------------------- layout

TEST_F(RegistrarsPage, ControlsFollowTheEdgesTheyAreAnchoredTo)
{
    // The expected rectangles belong to this size. The right-hand controls end 20 short of the
    // edge, at 1280 (1200 + 80 for the Save button), and the bottom buttons end at 601 (581 + 20),
    // again 20 short of 621. Changing the size means recomputing the anchored coordinates and
    // extents.
    page->resize(1300, 621);
    struct Placed {
        QWidget* control;
        QRect rect;
    };
    const std::vector<Placed> cases{
        {page->lb_Registrars(), QRect(20, 74, 600, 495)},   {page->lbl_RegCount(), QRect(520, 52, 100, 20)},
        {page->btn_LevelUp(), QRect(20, 581, 80, 20)},      {page->btn_NewRegistrar(), QRect(540, 581, 80, 20)},
        {page->ta_Notes(), QRect(640, 241, 250, 328)},      {page->lb_Leave(), QRect(911, 74, 369, 305)},
        {page->btn_NewLeave(), QRect(1200, 391, 80, 20)},   {page->btn_SaveLeave(), QRect(1200, 581, 80, 20)},
        {page->lbl_TitleRegistrarList(), QRect(20, 20, 288, 20)},
    };
    for (const Placed& c : cases)
        EXPECT_EQ(c.control->geometry(), c.rect) << c.control->objectName().toStdString();
}

TEST_F(RegistrarsPage, NewLeaveFormIsBuiltWhenFirstShownAndStandsAnchored)
{
    addRegistrar("A", "A", 1, "start");
    open();
    // findChild searches only the children that already exist, so the check itself cannot create
    // the combo box.
    EXPECT_EQ(page->findChild<ProgramComboBox*>("cb_Type"), nullptr) << "the hidden form was built at opening";

    // Resized before the form exists, as the main window stretches every page.
    page->resize(1300, 621);
    // The New button for leave is enabled only while a registrar is selected, and click() on a
    // disabled button does nothing, so the selection has to come first.
    page->lb_Registrars()->setSelectedRow(0);
    page->btn_NewLeave()->click();
    auto* type = page->findChild<ProgramComboBox*>("cb_Type");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->isVisible());
    EXPECT_EQ(type->geometry(), QRect(906, 525, 155, 20));
    EXPECT_EQ(page->findChild<QPushButton*>("btn_SaveLeave")->geometry(), QRect(1200, 581, 80, 20));
    EXPECT_EQ(page->findChild<QLabel*>("lbl_TitleNewLeave")->geometry(), QRect(911, 403, 94, 20));

    // Tab goes from Level Up through the form to the leave list's New.
    const std::vector<QWidget*> chain{page->tf_StartDate(), page->tf_EndDate(), page->cb_Type(), page->btn_SaveLeave(),
                                      page->btn_NewLeave()};
    std::vector<QWidget*> met;
    // Qt's focus chain is a ring, so the walk ends on coming back to its starting point. Widgets
    // outside the expected five, such as inner parts of compound controls, are skipped; what is
    // compared is the relative order of the five.
    for (QWidget* w = page->btn_LevelUp()->nextInFocusChain(); w && w != page->btn_LevelUp(); w = w->nextInFocusChain())
        if (std::find(chain.begin(), chain.end(), w) != chain.end())
            met.push_back(w);
    EXPECT_EQ(met, chain);
}

// ---------------------------------------------------------------- list and fields

TEST_F(RegistrarsPage, EmptyDocumentOpensWithNothingSelected)
{
    EXPECT_EQ(page->lbl_RegCount()->text(), "Total: 0");
    open();
    EXPECT_EQ(page->lb_Registrars()->rowCount(), 0);
    EXPECT_EQ(page->lbl_RegCount()->text(), "Total: 0");
    EXPECT_EQ(page->lbl_TitleRegistrar()->text(), "No Selection");
    // -1 is the page's answer for "no registrar", the same value that deselects a list row.
    EXPECT_EQ(page->SelectedID(), -1);
    EXPECT_FALSE(fieldsEnabled());
    EXPECT_FALSE(formShown());
    EXPECT_EQ(page->toolTip(), "Move all registrars up one level");
    EXPECT_EQ(page->btn_LevelUp()->toolTip(), "");
}

TEST_F(RegistrarsPage, ListShowsEveryRowInKeyOrder)
{
    // The three rows cover the display rules. NULL names still show the separator ", ", a level of
    // 0 appears as stored, and a NULL transition gives an empty cell. The notes mark depends on
    // length, not on visible content: "" gives none, while a single blank gives "*".
    const long long a = addRegistrar("Ng", "Ada", 5, "start", "");
    const long long b = addRegistrar(nullptr, nullptr, 0, "mid", " ");
    const long long c = addRegistrar("Oh", "", 3, nullptr, "late");
    open();
    ASSERT_EQ(page->lb_Registrars()->rowCount(), 3);
    EXPECT_EQ(page->lbl_RegCount()->text(), "Total: 3");
    EXPECT_EQ(row(0), QStringList({shownFullName("Ng", "Ada"), "5", "start", ""}));
    EXPECT_EQ(row(1), QStringList({", ", "0", "mid", "*"}));
    EXPECT_EQ(row(2), QStringList({shownFullName("Oh", ""), "3", "", "*"}));
    // The tag carries the key, which ties a row to its record whatever position the row has.
    EXPECT_EQ(page->lb_Registrars()->rowTag(0).toLongLong(), a);
    EXPECT_EQ(page->lb_Registrars()->rowTag(1).toLongLong(), b);
    EXPECT_EQ(page->lb_Registrars()->rowTag(2).toLongLong(), c);
}

TEST_F(RegistrarsPage, LevelPopupOffersFiveTaggedLevels)
{
    open();
    const QStringList captions{"1 (BTY1)", "2 (BTY2)", "3 (AT1)", "4 (AT2)", "5 (PF)"};
    ASSERT_EQ(page->pum_level()->RowCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(page->pum_level()->itemText(i), captions[i]);
        // The stored level is the tag, not the row index: row 0 carries 1 and row 4 carries 5.
        // Mixing the two up would put every registrar off by one level.
        EXPECT_EQ(page->pum_level()->RowTag(i).toLongLong(), i + 1);
    }
    ASSERT_EQ(page->pum_Transition()->RowCount(), 2);
    EXPECT_EQ(page->pum_Transition()->itemText(0), "Start of year");
    EXPECT_EQ(page->pum_Transition()->RowTag(0).toString(), "start");
    EXPECT_EQ(page->pum_Transition()->itemText(1), "Middle of year");
    EXPECT_EQ(page->pum_Transition()->RowTag(1).toString(), "mid");
}

// One stored record and what selecting it must show. The two row fields are popup indexes counted
// from 0, and -1 means that no entry is chosen.
struct ShownCase {
    const char* name;
    SqlValue last, first, level, transition;
    QString title;
    int levelRow;
    int transitionRow;
};

class Shown : public RegistrarsPage, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(Shown, SelectionFillsTheFieldsAndWritesNothing)
{
    const ShownCase& c = GetParam();
    const long long key = addRegistrar(c.last, c.first, c.level, c.transition, "note");
    open();
    // Counts updates instead of comparing values, because writing a field back unchanged would
    // leave the row looking untouched. Filling a widget by program can emit the same change
    // signals as typing, and those must not be taken for edits. The log starts after opening, so
    // it measures selecting and deselecting only.
    Module_Database::db().ExecuteSQL("CREATE TABLE UpdateLog(n INTEGER)");
    Module_Database::db().ExecuteSQL(
        "CREATE TEMP TRIGGER LogUpdates AFTER UPDATE ON Registrars BEGIN INSERT INTO UpdateLog VALUES(1); END");

    page->lb_Registrars()->setSelectedRow(0);

    EXPECT_EQ(page->SelectedID(), key);
    EXPECT_TRUE(fieldsEnabled());
    EXPECT_EQ(page->lbl_TitleRegistrar()->text(), c.title);
    EXPECT_EQ(page->tf_LastName()->text(), c.last.toText()) << "the field edits the stored name";
    EXPECT_EQ(page->pum_level()->currentIndex(), c.levelRow);
    EXPECT_EQ(page->pum_Transition()->currentIndex(), c.transitionRow);
    EXPECT_EQ(page->ta_Notes()->toPlainText(), "note");
    EXPECT_EQ(count("SELECT count(*) FROM UpdateLog"), 0);
    EXPECT_TRUE(unhandled.messages().isEmpty());

    // Deselecting empties the fields, which is another change made by program. Taken for an edit,
    // it would blank the registrar that was just left, so the log is checked a second time below.
    page->lb_Registrars()->setSelectedRow(-1);
    EXPECT_EQ(page->SelectedID(), -1);
    EXPECT_FALSE(fieldsEnabled());
    EXPECT_EQ(page->lbl_TitleRegistrar()->text(), "No Selection");
    EXPECT_EQ(page->tf_LastName()->text(), "");
    EXPECT_EQ(page->pum_level()->currentIndex(), -1);
    EXPECT_EQ(count("SELECT count(*) FROM UpdateLog"), 0);
}

// Level 2 sits in popup row 1, and levels outside 1 to 5, here 0 and 7, choose nothing. For the
// transition only "start" gives row 0; "mid", an empty string and NULL all give row 1. A NULL
// first name makes the title the surname alone, without the separator.
INSTANTIATE_TEST_SUITE_P(
    Registrars, Shown,
    ::testing::Values(ShownCase{"BothNames", "Ng", "Ada", 2, "start", shownFullName("Ng", "Ada"), 1, 0},
                      ShownCase{"SurnameOnly", "Ng", nullptr, 5, "mid", shown("Ng"), 4, 1},
                      ShownCase{"LevelZero", "Ng", "Ada", 0, "", shownFullName("Ng", "Ada"), -1, 1},
                      ShownCase{"LevelAboveTheLast", "Ng", "Ada", 7, nullptr, shownFullName("Ng", "Ada"), -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrarsPage, NewInsertsADefaultRowAndSelectsIt)
{
    addRegistrar("Ng", "Ada", 3, "mid");
    open();
    page->btn_NewRegistrar()->click();

    ASSERT_EQ(count("SELECT count(*) FROM Registrars"), 2);
    // The highest key belongs to the row just inserted, since it comes after the one added at the
    // start.
    const long long key = Module_Database::db().SelectSQL("SELECT max(Reg_ID) AS k FROM Registrars")[0].integer("k");
    EXPECT_EQ(stored(key, "Level"), "1");
    EXPECT_EQ(stored(key, "Transition"), "start");
    EXPECT_EQ(count("SELECT count(*) FROM Registrars WHERE LastName IS NULL AND FirstName IS NULL AND Notes IS NULL"), 1);
    // The list is in key order, so the new registrar, with the higher key, stands second.
    EXPECT_EQ(page->lb_Registrars()->selectedRow(), 1);
    EXPECT_EQ(page->SelectedID(), key);
    EXPECT_EQ(row(1), QStringList({", ", "1", "start", ""}));
    // Empty, not "No Selection": a registrar is selected, but both its names are NULL. The list
    // cell shows ", " for the same record, so title and cell do not follow one rule here.
    EXPECT_EQ(page->lbl_TitleRegistrar()->text(), "");
    EXPECT_EQ(page->lbl_RegCount()->text(), "Total: 2");
    EXPECT_EQ(page->pum_level()->currentText(), "1 (BTY1)");
    EXPECT_EQ(page->pum_Transition()->currentText(), "Start of year");
    // focusWidget() on the page names the child that last took focus within it, so the check does
    // not need the window to be the active one.
    EXPECT_EQ(page->focusWidget(), page->tf_LastName());
}

// How far two drawings of text differ: the share of their dark pixels that
// only one of them has (0 alike; antialiasing alone stays far below 0.1).
double inkDifference(const QImage& a, const QImage& b)
{
    // Pictures of different size cannot be matched pixel by pixel, so they count as wholly
    // different. This also keeps the reads from the second image within its bounds.
    if (a.size() != b.size())
        return 1;
    int differing = 0, inked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Pixels darker than the middle of the grey scale count as ink. If 100 pixels are dark
            // in at least one picture and 8 of them in only one, the result is 0.08, which the
            // callers' limit of 0.1 accepts.
            const bool inA = qGray(a.pixel(x, y)) < 128;
            const bool inB = qGray(b.pixel(x, y)) < 128;
            differing += inA != inB;
            inked += inA || inB;
        }
    // Two blank pictures give 1 and not 0. Otherwise a cell that drew no text at all would pass as
    // a perfect match, and the division would be by zero.
    return inked == 0 ? 1 : double(differing) / inked;
}

TEST_F(RegistrarsPage, ADirectionOverrideInANameMovesNothingAroundIt)
{
    // An override turns "WWWW" into itself, so a name kept in its own run
    // draws exactly like the plain one; let loose it would turn ", ii" around
    // and put the first name at the other end of the cell.
    const QChar rlo(0x202E);
    addRegistrar(QString(rlo) + "WWWW", "ii", 1, "start");
    addRegistrar("WWWW", "ii", 1, "start");
    open();
    EditableListBox* list = page->lb_Registrars();
    // Both cells are cut from one picture, taken before the test selects a row, so a selection
    // highlight cannot account for a difference between them.
    const QImage drawn = list->viewport()->grab().toImage();
    auto cell = [&](int r) { return drawn.copy(list->cellRect(r, 0)); };
    EXPECT_LT(inkDifference(cell(0), cell(1)), 0.1);

    // Selecting the row is what fills the title label. The same label is grabbed for both rows, so
    // the pictures can be compared pixel by pixel.
    auto title = [&](int r) {
        list->setSelectedRow(r);
        return page->lbl_TitleRegistrar()->grab().toImage();
    };
    EXPECT_LT(inkDifference(title(0), title(1)), 0.1);
}

TEST_F(RegistrarsPage, NamesAreEditedAndStoredExactlyAsTheyAre)
{
    // Names with direction controls and isolates of their own.
    const QString last = QString("Ab") + QChar(0x202E) + "cd" + QChar(0x2068) + "e";
    // U+2069 closes an isolate although none has been opened in this name, while the last name
    // opens one with U+2068 and never closes it. The edit fields must hold such characters as
    // stored, even where the list and title show the names in a prepared form.
    const QString first = QString(QChar(0x2069)) + "Jo";
    const long long key = addRegistrar(last, first, 1, "start");
    open();
    page->lb_Registrars()->setSelectedRow(0);
    EXPECT_EQ(page->tf_LastName()->text(), last);
    EXPECT_EQ(page->tf_FirstName()->text(), first);

    page->tf_LastName()->setFocus();
    // Puts the cursor behind the last character without marking text, so the typed key is appended
    // and replaces nothing.
    page->tf_LastName()->end(false);
    QTest::keyClicks(page->tf_LastName(), "z");
    EXPECT_EQ(stored(key, "LastName"), last + "z");
    EXPECT_EQ(stored(key, "FirstName"), first) << "nothing is written back from what is shown";
    EXPECT_EQ(row(0)[0], shownFullName(last + "z", first));

    // Starts again from rows read out of the database. Had the prepared display form been stored
    // by the first edit, it would turn up in the field now.
    page->RefreshRegistrarListbox();
    page->lb_Registrars()->setSelectedRow(0);
    EXPECT_EQ(page->tf_LastName()->text(), last + "z");
    QTest::keyClicks(page->tf_FirstName(), "y");
    EXPECT_EQ(stored(key, "FirstName"), first + "y");
    EXPECT_EQ(stored(key, "LastName"), last + "z");
}

TEST_F(RegistrarsPage, EveryFieldIsWrittenAsItChanges)
{
    const long long key = addRegistrar(nullptr, nullptr, 1, "start");
    // A bystander that is never selected. An update that reached more than the selected row would
    // change it, which the checks on this key further down would show.
    const long long other = addRegistrar("Keep", "Me", 2, "start", "x");
    open();
    page->lb_Registrars()->setSelectedRow(0);

    // The keys arrive one at a time, and the value is expected in the database right after the
    // last one, without leaving the field or pressing any save button.
    QTest::keyClicks(page->tf_LastName(), "Smith");
    EXPECT_EQ(stored(key, "LastName"), "Smith");
    EXPECT_EQ(row(0)[0], shownFullName("Smith", ""));
    EXPECT_EQ(page->lbl_TitleRegistrar()->text(), shownFullName("Smith", ""));

    QTest::keyClicks(page->tf_FirstName(), "Jo");
    EXPECT_EQ(stored(key, "FirstName"), "Jo");
    EXPECT_EQ(row(0)[0], shownFullName("Smith", "Jo"));
    EXPECT_EQ(page->lbl_TitleRegistrar()->text(), shownFullName("Smith", "Jo"));

    // Popup row 4 means level 5: the table receives 5 while the list cell takes "PF". Row 2 gives
    // 3 in both places. The cell text of an edited row is therefore no reliable source for the
    // number.
    page->pum_level()->setCurrentIndex(4);
    EXPECT_EQ(stored(key, "Level"), "5");
    EXPECT_EQ(row(0)[1], "PF");
    page->pum_level()->setCurrentIndex(2);
    EXPECT_EQ(stored(key, "Level"), "3");
    EXPECT_EQ(row(0)[1], "3");

    page->pum_Transition()->setCurrentIndex(1);
    EXPECT_EQ(stored(key, "Transition"), "mid");
    EXPECT_EQ(row(0)[2], "mid");

    // Two blanks are a note like any other: stored unchanged and marked with "*". Clearing the
    // area stores an empty string and removes the mark.
    page->ta_Notes()->setPlainText("  ");
    EXPECT_EQ(stored(key, "Notes"), "  ");
    EXPECT_EQ(row(0)[3], "*");
    page->ta_Notes()->clear();
    EXPECT_EQ(stored(key, "Notes"), "");
    EXPECT_EQ(row(0)[3], "");

    EXPECT_EQ(stored(other, "LastName"), "Keep");
    EXPECT_EQ(stored(other, "Level"), "2");
    EXPECT_EQ(stored(other, "Notes"), "x");

    // A fresh read shows the level as a number again.
    page->pum_level()->setCurrentIndex(4);
    page->RefreshRegistrarListbox();
    EXPECT_EQ(row(0)[1], "5");
    page->lb_Registrars()->setSelectedRow(0);
    EXPECT_EQ(page->lbl_TitleRegistrar()->text(), shownFullName("Smith", "Jo"));
}

TEST_F(RegistrarsPage, EachRefusedWriteIsToldOnceAndTheFieldShowsTheStoredValue)
{
    const long long key = addRegistrar("Ng", "Ada", 2, "start", "kept");
    open();
    page->lb_Registrars()->setSelectedRow(0);
    // Comes after the selection, so the fields already hold the stored values they must fall back
    // to.
    refuseWrites();

    QTest::keyClicks(page->tf_LastName(), "x");
    EXPECT_EQ(page->tf_LastName()->text(), "Ng");
    QTest::keyClicks(page->tf_FirstName(), "y");
    EXPECT_EQ(page->tf_FirstName()->text(), "Ada");
    page->pum_level()->setCurrentIndex(4);
    // Level 2 belongs to popup row 1, so the refused choice of row 4 must return there, just as
    // the transition returns to row 0.
    EXPECT_EQ(page->pum_level()->currentIndex(), 1);
    page->pum_Transition()->setCurrentIndex(1);
    EXPECT_EQ(page->pum_Transition()->currentIndex(), 0);
    QTest::keyClicks(page->ta_Notes(), "n");
    EXPECT_EQ(page->ta_Notes()->toPlainText(), "kept");

    // Five refused edits, five messages. Putting the old value back changes the widget once more,
    // and if that counted as an edit it would cause another refused write and another message.
    EXPECT_EQ(services.dialogs->messages, QStringList(5, "An error occurred. read only"));
    EXPECT_EQ(stored(key, "LastName"), "Ng");
    EXPECT_EQ(stored(key, "Notes"), "kept");
    EXPECT_EQ(row(0), QStringList({shownFullName("Ng", "Ada"), "2", "start", "*"}));
    EXPECT_EQ(page->lbl_TitleRegistrar()->text(), shownFullName("Ng", "Ada"));
    EXPECT_TRUE(unhandled.messages().isEmpty());

    // Once the document takes writes again, the next keystroke is stored whole.
    Module_Database::db().ExecuteSQL("DROP TRIGGER NoWrites");
    // The result is "Ngo" and not "Ngxo": the refused "x" has left the field, and the new key
    // lands behind the restored text.
    QTest::keyClicks(page->tf_LastName(), "o");
    EXPECT_EQ(stored(key, "LastName"), "Ngo");
}

TEST_F(RegistrarsPage, TrashDeletesTheRegistrarWithItsLeave)
{
    const long long gone = addRegistrar("Gone", "A", 1, "start");
    const long long kept = addRegistrar("Kept", "B", 1, "start");
    addLeave(gone, "2026-01-01", "2026-01-02", "ADO");
    addLeave(gone, "2026-02-01", "2026-02-02", "Study");
    const long long keptLeave = addLeave(kept, "2026-03-01", "2026-03-02", "ADO");
    open();
    // The answers are used in order, so the first press on the trash is cancelled and the second
    // confirmed.
    services.dialogs->buttons = {DialogButton::Cancel, DialogButton::Action};

    clickTrash(page->lb_Registrars(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Registrars"), 2) << "Cancel deletes nothing";
    EXPECT_EQ(count("SELECT count(*) FROM Leave"), 3);

    clickTrash(page->lb_Registrars(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Registrars WHERE Reg_ID = " + QString::number(gone)), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Registrars WHERE Reg_ID = " + QString::number(kept)), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Leave WHERE Reg_fID = " + QString::number(gone)), 0);
    // count() merely returns the single number a query yields, so it serves for a key as well.
    // Finding the very key of the kept leave shows that the right row survived, not just one row.
    EXPECT_EQ(count("SELECT max(Leave_ID) FROM Leave WHERE Reg_fID = " + QString::number(kept)), keptLeave);
    EXPECT_EQ(count("SELECT count(*) FROM Leave"), 1);
    EXPECT_EQ(page->lbl_RegCount()->text(), "Total: 1");
    EXPECT_EQ(page->lbl_TitleRegistrar()->text(), "No Selection");
    EXPECT_EQ(page->SelectedID(), -1);
    EXPECT_FALSE(fieldsEnabled());
    EXPECT_EQ(page->lb_Leave()->rowCount(), 0);

    page->btn_NewRegistrar()->click();
    // The deleted registrar had the lower key, so the next key lies above the kept one and the
    // deleted key is not handed out again.
    EXPECT_GT(page->SelectedID(), kept);
    EXPECT_EQ(page->lb_Leave()->rowCount(), 0) << "a new registrar starts without leave";
}

TEST_F(RegistrarsPage, ARefusedDeleteKeepsTheRegistrarAndTheLeave)
{
    const long long key = addRegistrar("Kept", "A", 1, "start");
    addLeave(key, "2026-01-01", "2026-01-02", "ADO");
    // Only deletes from Registrars are refused; those from Leave would go through by themselves.
    // The leave row can therefore show whether the two deletions stand or fall together.
    Module_Database::db().ExecuteSQL("CREATE TEMP TRIGGER NoDeletes BEFORE DELETE ON Registrars BEGIN "
                                     "SELECT RAISE(ABORT, 'deletes refused'); END");
    open();
    services.dialogs->buttons = {DialogButton::Action};

    clickTrash(page->lb_Registrars(), 0);

    EXPECT_EQ(services.dialogs->messages, QStringList({"An error occurred. deletes refused"}));
    EXPECT_EQ(count("SELECT count(*) FROM Registrars"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Leave"), 1) << "the leave goes only with its registrar";
    // A transaction left open would take in later writes, which would then hang on a commit nobody
    // makes.
    EXPECT_FALSE(Module_Database::db().inTransaction());
    EXPECT_EQ(page->lb_Registrars()->rowCount(), 1);
    EXPECT_EQ(page->lb_Leave()->rowCount(), 1);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// ---------------------------------------------------------------- leave

TEST_F(RegistrarsPage, LeaveListFollowsTheSelectionWithItsLength)
{
    const long long a = addRegistrar("A", "A", 1, "start");
    const long long b = addRegistrar("B", "B", 1, "start");
    // Inserted first but expected in row 3, because the list is ordered by start date. The tag
    // check below shows that the key moved along with its row.
    const long long late = addLeave(a, "2026-05-01", "2026-05-10", "Annual");
    addLeave(a, "2026-04-05", "2026-04-05", "ADO");       // one day
    addLeave(a, "2026-04-06", "2026-04-07", "Study");     // across the end of daylight saving
    addLeave(a, "2026-06-02", "2026-06-01", "Other");     // end before start
    addLeave(a, "2026-07-10", "2026-07-01", "");          // further back
    addLeave(a, "", "2026-08-01", "Other");               // never entered
    addLeave(b, "2026-01-01", "2026-01-01", "ADO");
    open();

    page->lb_Registrars()->setSelectedRow(0);
    ASSERT_EQ(page->lb_Leave()->rowCount(), 6);
    using Platform::displayDate;
    // An empty start sorts before any date and gives the length 0. Otherwise the length is end
    // minus start plus one, both days counted: 1 to 10 May is 10, 2 June back to 1 June is 0, and
    // 10 July back to 1 July is -9 + 1 = -8. Such stored periods are shown as they are.
    EXPECT_EQ(leaveRow(0), QStringList({"", displayDate(QDate(2026, 8, 1)), "0", shown("Other")}));
    EXPECT_EQ(leaveRow(1), QStringList({displayDate(QDate(2026, 4, 5)), displayDate(QDate(2026, 4, 5)), "1", shown("ADO")}));
    EXPECT_EQ(leaveRow(2)[2], "2");
    EXPECT_EQ(leaveRow(3), QStringList({displayDate(QDate(2026, 5, 1)), displayDate(QDate(2026, 5, 10)), "10", shown("Annual")}));
    EXPECT_EQ(page->lb_Leave()->rowTag(3).toLongLong(), late);
    EXPECT_EQ(leaveRow(4)[2], "0");
    EXPECT_EQ(leaveRow(5)[2], "-8");

    page->lb_Registrars()->setSelectedRow(1);
    ASSERT_EQ(page->lb_Leave()->rowCount(), 1);
    EXPECT_EQ(leaveRow(0)[3], shown("ADO"));

    page->lb_Registrars()->setSelectedRow(-1);
    EXPECT_EQ(page->lb_Leave()->rowCount(), 0);
    EXPECT_FALSE(page->btn_NewLeave()->isEnabled());
}

TEST_F(RegistrarsPage, NewLeaveIsSavedFromTheCalendarChoosers)
{
    const long long key = addRegistrar("A", "A", 1, "start");
    open();
    page->lb_Registrars()->setSelectedRow(0);
    EXPECT_FALSE(formShown());
    page->btn_NewLeave()->click();
    ASSERT_TRUE(formShown());
    EXPECT_EQ(page->cb_Type()->currentText(), "Annual");
    ASSERT_EQ(page->cb_Type()->count(), 4);
    EXPECT_EQ(page->cb_Type()->itemText(0), "ADO");

    // The start picker also fills an empty end; a later start leaves the end alone.
    pick(page->ccb_StartDate(), QDate(2026, 3, 2));
    EXPECT_EQ(page->tf_EndDate()->text(), Platform::displayDate(QDate(2026, 3, 2)));
    pick(page->ccb_EndDate(), QDate(2026, 3, 6));
    pick(page->ccb_StartDate(), QDate(2026, 3, 3));
    EXPECT_EQ(page->tf_StartDate()->text(), Platform::displayDate(QDate(2026, 3, 3)));
    EXPECT_EQ(page->tf_EndDate()->text(), Platform::displayDate(QDate(2026, 3, 6)));
    // The end picker opens on the month its field holds.
    EditorTesting::click(page->ccb_EndDate(), page->ccb_EndDate()->rect().center());
    // Stops the test here if no picker was opened, since the next line goes through the pointer.
    ASSERT_NE(page->ccb_EndDate()->DatePicker(), nullptr);
    EXPECT_EQ(page->ccb_EndDate()->DatePicker()->ActiveDate().month(), 3);
    // Sets the text of the editable box without choosing an entry, and this text is what has to
    // reach the Type column.
    page->cb_Type()->setEditText("Conference");

    page->btn_SaveLeave()->click();

    const RowSet rows = Module_Database::db().SelectSQL("SELECT Reg_fID, StartSQLDate, EndSQLDate, Type FROM Leave");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows[0].integer("Reg_fID"), key);
    // The table keeps dates as year-month-day text, whatever format the fields use for display.
    // That form sorts by date as plain text.
    EXPECT_EQ(rows[0].text("StartSQLDate"), "2026-03-03");
    EXPECT_EQ(rows[0].text("EndSQLDate"), "2026-03-06");
    EXPECT_EQ(rows[0].text("Type"), "Conference");
    EXPECT_FALSE(formShown());
    EXPECT_EQ(page->tf_StartDate()->text(), "");
    ASSERT_EQ(page->lb_Leave()->rowCount(), 1);
    // 3 to 6 March, both days counted, makes 4.
    EXPECT_EQ(leaveRow(0)[2], "4");
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

TEST_F(RegistrarsPage, SavingWithoutBothDatesAsksForThem)
{
    addRegistrar("A", "A", 1, "start");
    open();
    page->lb_Registrars()->setSelectedRow(0);
    page->btn_NewLeave()->click();
    page->btn_SaveLeave()->click();
    pick(page->ccb_StartDate(), QDate(2026, 3, 2));
    // Needed because picking the start has just filled the empty end as well. Without clearing it
    // both dates would be there, and the second attempt would be saved instead of refused.
    page->ccb_EndDate()->SendClear();
    page->btn_SaveLeave()->click();

    EXPECT_EQ(services.dialogs->messages, QStringList({"Please fill in all fields", "Please fill in all fields"}));
    EXPECT_EQ(count("SELECT count(*) FROM Leave"), 0);
    EXPECT_TRUE(formShown());
    EXPECT_EQ(page->tf_StartDate()->text(), Platform::displayDate(QDate(2026, 3, 2)));
}

TEST_F(RegistrarsPage, LeaveEndingBeforeItStartsIsRefused)
{
    const long long key = addRegistrar("A", "A", 1, "start");
    open();
    page->lb_Registrars()->setSelectedRow(0);
    page->btn_NewLeave()->click();
    // This also sets the end to 10 March; the next line replaces it with the day before, which
    // makes the period run backwards.
    pick(page->ccb_StartDate(), QDate(2026, 3, 10));
    pick(page->ccb_EndDate(), QDate(2026, 3, 9));

    page->btn_SaveLeave()->click();

    EXPECT_EQ(services.dialogs->messages, QStringList({"The end date cannot be before the start date."}));
    EXPECT_EQ(count("SELECT count(*) FROM Leave"), 0);
    EXPECT_TRUE(formShown()) << "the entered period stays to be mended";
    EXPECT_EQ(page->tf_EndDate()->DateValue(), QDate(2026, 3, 9));

    // One day, start and end the same, is a period.
    pick(page->ccb_EndDate(), QDate(2026, 3, 10));
    page->btn_SaveLeave()->click();
    EXPECT_EQ(count("SELECT count(*) FROM Leave WHERE Reg_fID = " + QString::number(key)), 1);
    ASSERT_EQ(page->lb_Leave()->rowCount(), 1);
    EXPECT_EQ(leaveRow(0)[2], "1");
}

TEST_F(RegistrarsPage, SelectionChangeDropsTheOpenFormAndLateDays)
{
    addRegistrar("A", "A", 1, "start");
    addRegistrar("B", "B", 1, "start");
    open();
    page->lb_Registrars()->setSelectedRow(0);
    page->btn_NewLeave()->click();
    pick(page->ccb_StartDate(), QDate(2026, 3, 2));
    // Opens the end picker and leaves it unanswered, unlike pick(), so that its answer can arrive
    // after the selection has changed.
    EditorTesting::click(page->ccb_EndDate(), page->ccb_EndDate()->rect().center());

    page->lb_Registrars()->setSelectedRow(1);
    EXPECT_FALSE(formShown());
    // The picker stayed open; its answer must not land in the next new period.
    page->ccb_EndDate()->SendDate(QDate(2026, 4, 1));
    // A second form, now for the other registrar. Both fields must be empty: the start because the
    // earlier entry was dropped with its form, the end because the late day was ignored.
    page->btn_NewLeave()->click();
    EXPECT_EQ(page->tf_StartDate()->text(), "");
    EXPECT_EQ(page->tf_EndDate()->text(), "");
}

TEST_F(RegistrarsPage, TrashDeletesOneLeavePeriod)
{
    const long long key = addRegistrar("A", "A", 1, "start");
    addLeave(key, "2026-01-01", "2026-01-02", "ADO");
    const long long kept = addLeave(key, "2026-02-01", "2026-02-02", "ADO");
    open();
    page->lb_Registrars()->setSelectedRow(0);
    // Opened only so that the deletion can be seen to close the form.
    page->btn_NewLeave()->click();
    services.dialogs->buttons = {DialogButton::Action};

    clickTrash(page->lb_Leave(), 0);

    EXPECT_EQ(count("SELECT count(*) FROM Leave"), 1);
    ASSERT_EQ(page->lb_Leave()->rowCount(), 1);
    EXPECT_EQ(page->lb_Leave()->rowTag(0).toLongLong(), kept);
    EXPECT_EQ(page->lb_Leave()->selectedRow(), -1);
    EXPECT_FALSE(formShown());

    // A press reported for no row names no period.
    emit page->lb_Leave()->ButtonPressed("trash", -1, 4);
    EXPECT_EQ(count("SELECT count(*) FROM Leave"), 1);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// ---------------------------------------------------------------- level advance

struct LevelUpCase {
    const char* name;
    std::vector<DialogButton> answers; // the confirmation first, then one per 'mid' registrar
    const char* levels;                // Reg_ID:Level after the advance
    // Counts the confirmation too: 1 when it is cancelled, otherwise 1 plus the two 'mid'
    // registrars, which makes 3.
    int questions;
    const char* leaveOf;               // the Reg_fID of every leave row left
};

class LevelUp : public RegistrarsPage, public ::testing::WithParamInterface<LevelUpCase> {};

TEST_P(LevelUp, AdvancesEveryoneAndRemovesPastTheLastLevel)
{
    const LevelUpCase& c = GetParam();
    // The numbers behind the rows are their keys, which the leave rows and expected strings use
    // directly, so the order of these inserts matters. The rows cover 'start' and 'mid', each
    // below and at the last level, and a transition that is neither; that one is expected to keep
    // its level and to raise no question.
    addRegistrar("S1", "A", 1, "start");  // 1
    addRegistrar("S5", "B", 5, "start");  // 2
    addRegistrar("M2", "C", 2, "mid");    // 3
    addRegistrar("M5", "", 5, "mid");     // 4
    addRegistrar("X3", "D", 3, "other");  // 5
    addLeave(1, "2026-01-01", "2026-01-01", "ADO");
    addLeave(2, "2026-01-01", "2026-01-01", "ADO");
    addLeave(4, "2026-01-01", "2026-01-01", "ADO");
    open();
    // The answers are taken from the front, so their order must match the questions: the
    // confirmation, then M2, then M5.
    services.dialogs->buttons = std::deque<DialogButton>(c.answers.begin(), c.answers.end());

    page->btn_LevelUp()->click();

    EXPECT_EQ(levels(), c.levels);
    ASSERT_EQ(services.dialogs->dialogs.size(), c.questions);
    EXPECT_EQ(services.dialogs->dialogs[0].message, "Do you want to advance all registrars by a year?");
    EXPECT_EQ(services.dialogs->dialogs[0].explanation, "Current PFs will be removed.");
    EXPECT_EQ(services.dialogs->dialogs[0].actionCaption, "Proceed");
    EXPECT_TRUE(services.dialogs->dialogs[0].cancelVisible);
    if (c.questions == 3) {
        // The year named is the present level plus one: 2 becomes Year 3, and for the registrar at
        // 5 the question says Year 6, where a yes means removal. An empty first name leaves two
        // blanks in a row in the second question.
        EXPECT_EQ(services.dialogs->dialogs[1].message, "Do you want to advance " + shown("C") + " " + shown("M2") + " to Year 3?");
        EXPECT_EQ(services.dialogs->dialogs[1].explanation, "(marked as transition mid year)");
        EXPECT_EQ(services.dialogs->dialogs[1].actionCaption, "Yes");
        EXPECT_EQ(services.dialogs->dialogs[2].message, "Do you want to advance  " + shown("M5") + " to Year 6?");
    }
    QStringList leaveOf;
    for (const auto& row : Module_Database::db().SelectSQL("SELECT Reg_fID FROM Leave ORDER BY Reg_fID"))
        leaveOf << row.text("Reg_fID");
    EXPECT_EQ(leaveOf.join(' '), c.leaveOf) << "the removed registrars' leave goes with them";
    EXPECT_EQ(page->lb_Registrars()->rowCount(), count("SELECT count(*) FROM Registrars"));
}

// With yes to both, S1 goes from 1 to 2 and M2 from 2 to 3, S5 and M5 are removed, X3 stays at 3,
// and only the leave of key 1 is left. With no to both, M2 stays at 2 and M5 at 5 with its leave,
// while S5 is still removed because 'start' registrars are not asked about.
INSTANTIATE_TEST_SUITE_P(
    Registrars, LevelUp,
    ::testing::Values(
        LevelUpCase{"Cancelled", {DialogButton::Cancel}, "1:1 2:5 3:2 4:5 5:3", 1, "1 2 4"},
        LevelUpCase{"MidYearAnsweredYes", {DialogButton::Action, DialogButton::Action, DialogButton::Action},
                    "1:2 3:3 5:3", 3, "1"},
        LevelUpCase{"MidYearAnsweredNo", {DialogButton::Action, DialogButton::Cancel, DialogButton::Cancel},
                    "1:2 3:2 4:5 5:3", 3, "1 4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrarsPage, FailedLevelUpIsRolledBackWithItsMessage)
{
    addRegistrar("S1", "A", 1, "start");
    addRegistrar("M2", "C", 2, "mid");
    addRegistrar("S5", "B", 5, "start");
    addLeave(3, "2026-01-01", "2026-01-01", "ADO");
    // The advance would raise S1 and M2 and delete S5 with its leave. Refusing just the last of
    // these shows whether changes that succeeded by themselves are undone too.
    Module_Database::db().ExecuteSQL("CREATE TEMP TRIGGER NoDeletes BEFORE DELETE ON Registrars BEGIN "
                                     "SELECT RAISE(ABORT, 'deletes refused'); END");
    open();
    page->lb_Registrars()->setSelectedRow(0);
    // One answer for the confirmation and one for M2, the only 'mid' registrar here.
    services.dialogs->buttons = {DialogButton::Action, DialogButton::Action};

    page->btn_LevelUp()->click();

    EXPECT_EQ(levels(), "1:1 2:2 3:5");
    EXPECT_EQ(count("SELECT count(*) FROM Leave"), 1) << "the leave delete is undone with the rest";
    // The questions are recorded apart from the messages, so only the error notice is counted.
    ASSERT_EQ(services.dialogs->messages.size(), 1);
    EXPECT_TRUE(services.dialogs->messages[0].startsWith("An error occurred. "));
    EXPECT_TRUE(services.dialogs->messages[0].contains("deletes refused"));
    EXPECT_FALSE(Module_Database::db().inTransaction());
    EXPECT_EQ(page->lb_Registrars()->selectedRow(), 0) << "the list is not rebuilt";
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

} // namespace

// ---------------------------------------------------------------- long texts from outside

namespace {

// A document written by another program: the six tables, two registrars, the
// first holding `notes` and `lastName` as its texts.
void writeForeignDocument(const QString& file, const QByteArray& lastName, const QByteArray& notes)
{
    sqlite3* db = nullptr;
    // ASSERT_ macros need a function returning void, and they leave only this function: a failure
    // is recorded, but the calling test runs on.
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // Uses the program's own schema statements, so the tables match what the page expects although
    // the rows are written past its database layer.
    for (const QString& statement : Module_Database::SchemaStatements())
        ASSERT_EQ(sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO Registrars(LastName, FirstName, Level, Transition, Notes) "
                                 "VALUES(?, 'Ada', 2, 'start', ?)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    // SQLITE_STATIC makes SQLite use the caller's bytes without copying them, so both arrays must
    // stay alive and unchanged until the statement has run. That holds here, as they are
    // references to the caller's data.
    sqlite3_bind_text(insert, 1, lastName.constData(), static_cast<int>(lastName.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, notes.constData(), static_cast<int>(notes.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    // Inserted second, so it gets key 2, which the test later uses directly. Level and transition
    // are left to the schema.
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO Registrars(LastName, FirstName, Notes) VALUES('Bo', 'Cy', 'short')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// The first registrar's column as bytes, read by another connection.
QByteArray storedBytes(const QString& file, const char* column)
{
    sqlite3* db = nullptr;
    // Opened read-only, so that looking at the file cannot alter it.
    EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The cast yields the stored bytes without any conversion to text, so even a small change in
    // the content would show. The column name is joined in because it cannot be bound.
    const QByteArray sql = QByteArray("SELECT CAST(") + column + " AS BLOB) FROM Registrars ORDER BY Reg_ID LIMIT 1";
    sqlite3_stmt* select = nullptr;
    QByteArray bytes;
    // SQLite owns the blob memory only until the statement moves on or is finalized, so the bytes
    // are copied into the array first. If either step fails the result stays empty and the
    // caller's comparison fails.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr) == SQLITE_OK && sqlite3_step(select) == SQLITE_ROW)
        bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(select, 0)), sqlite3_column_bytes(select, 0));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return bytes;
}

// No spaces: a text area lays out an unbroken run in time growing with the
// square of its length, the worst case there is.
QByteArray longText(qsizetype bytes, char first)
{
    // Each 61st byte becomes one of seven letters, the rest stay 'x'. As 61 leaves 5 when divided
    // by 7, the offsets run 0, 5, 3, 1 and so on: starting from 'a' the letters are a, f, d, b.
    // The text is plain ASCII, so its byte count equals its character count, which the expected
    // notice relies on.
    QByteArray text(bytes, 'x');
    for (qsizetype i = 0; i < bytes; i += 61)
        text[i] = static_cast<char>(first + i % 7);
    return text;
}

} // namespace

TEST_F(RegistrarsPage, TextsTooLongForTheirFieldsAreShownCutAndNeverWrittenBack)
{
    const QString file = temp.filePath("foreign.kvdblite");
    const QByteArray notes = longText(50 * 1024 * 1024, 'a');
    const QByteArray lastName = longText(40000, 'A');
    writeForeignDocument(file, lastName, notes);
    ASSERT_TRUE(Module_Database::OpenMainDatabase(file));
    // The page from set-up was made for the previous document, so a new one takes its place. The
    // new page is complete before the assignment destroys the old one, so both exist for a moment.
    page = std::make_unique<Page>();
    page->show();
    open();
    EXPECT_EQ(row(0)[3], "*");

    page->lb_Registrars()->setSelectedRow(0);
    // What the widgets were given is bounded, whatever the document holds.
    EXPECT_LE(page->ta_Notes()->toPlainText().size(), LongText::kFieldLength);
    EXPECT_LE(page->tf_LastName()->text().size(), LongText::kFieldLength);
    // Cell and title join two names, hence twice the limit for one.
    EXPECT_LE(row(0)[0].size(), 2 * Platform::kShownNameLength);
    EXPECT_LE(page->lbl_TitleRegistrar()->text().size(), 2 * Platform::kShownNameLength);
    // The notice comes first, then the text's beginning.
    EXPECT_TRUE(page->ta_Notes()->ShowsBeginningOnly());
    EXPECT_TRUE(page->ta_Notes()->toPlainText().startsWith(LongText::notice(notes.size()) + "\n\n"
                                                           + QString::fromLatin1(notes.left(100))));
    EXPECT_TRUE(page->tf_LastName()->text().startsWith(LongText::notice(lastName.size())));
    EXPECT_TRUE(page->ta_Notes()->isReadOnly());
    EXPECT_TRUE(page->tf_LastName()->isReadOnly());
    EXPECT_FALSE(page->tf_FirstName()->isReadOnly()) << "a name that fits stays editable";

    // The user's keys and pastes change nothing there: the notice says so.
    page->ta_Notes()->setFocus();
    QTest::keyClicks(page->ta_Notes(), "zz");
    QTest::keyClick(page->ta_Notes(), Qt::Key_Backspace);
    page->tf_LastName()->setFocus();
    QTest::keyClicks(page->tf_LastName(), "zz");
    QTest::keyClick(page->tf_LastName(), Qt::Key_Backspace);
    // This text does not arrive as a key event, so it tests another way into the field. The byte
    // comparison at the end is what shows that nothing of it was stored.
    page->tf_LastName()->insert("pasted");

    // Moving on gives the fields back to the next registrar.
    page->lb_Registrars()->setSelectedRow(1);
    EXPECT_FALSE(page->ta_Notes()->isReadOnly());
    EXPECT_FALSE(page->tf_LastName()->isReadOnly());
    EXPECT_EQ(page->ta_Notes()->toPlainText(), "short");
    // Typing into the second registrar proves that the field really writes again, beyond having
    // lost its read-only flag.
    QTest::keyClicks(page->ta_Notes(), "!");
    EXPECT_EQ(stored(2, "Notes"), "short!");

    page->lb_Registrars()->setSelectedRow(0);
    // The page goes before the document it works on, and the document is closed before the file is
    // read through another connection. Anything the page might write on leaving is then already in
    // the file being compared.
    page.reset();
    Module_Database::setMainDatabase(nullptr);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both values on failure, here 50
    // MiB each.
    EXPECT_TRUE(storedBytes(file, "Notes") == notes) << "the stored notes are byte for byte the same";
    EXPECT_TRUE(storedBytes(file, "LastName") == lastName);
}
