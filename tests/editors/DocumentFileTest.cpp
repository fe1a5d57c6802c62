/*
 * Drives the editor pages with simulated clicks and keys on a real SQLite file, then checks what
 * the widgets show, what the dialogs said and what the tables hold. A test makes the file, fills
 * it through SampleDocument and opens a page on it; a refusal is put in place before the write is
 * tried. Six tables are compared as text dumps, so a stray change in them shows up. The open
 * document belongs to the whole process, so the page and an outside lock must go before the
 * fixture's base cleans up.
 */
#include "controls/CalendarChooserButton.h"
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "editors/cc_PublicHolidays.h"
#include "editors/cc_Registrars.h"
#include "editors/cc_ShiftRules.h"
#include "editors/cc_Shifts.h"
#include "editors/cc_Terms.h"
#include "platform/Conventions.h"
#include "platform/widgets/QtServices.h"
#include "tests/editors/EditorTestSupport.h"
#include "tests/support/SampleDocument.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

// The editor pages on a document file, as the user meets it: one that refuses
// writes, and one made before keys were never handed out twice.
namespace {

using EditorTesting::count;
using Platform::DialogButton;

// The tables of a document made by an earlier version: plain INTEGER keys,
// which SQLite hands out again once the largest is deleted.
const QStringList kPlainKeySchema{
    "CREATE TABLE Registrars (Reg_ID INTEGER, LastName TEXT, FirstName TEXT, Level INTEGER DEFAULT 1, "
    "Transition TEXT DEFAULT 'start', Notes TEXT, PRIMARY KEY(Reg_ID))",
    "CREATE TABLE Shifts (Shift_ID INTEGER, Name TEXT DEFAULT 'New Shift', ShortName TEXT, Type INTEGER DEFAULT 496, "
    "ShiftTime TEXT, BlockStartDay INTEGER DEFAULT 0, Duration INTEGER DEFAULT 1, BlockDaysPre INTEGER DEFAULT 0, "
    "BlockDaysPost INTEGER DEFAULT 0, Participants INTEGER DEFAULT 0, PRIMARY KEY(Shift_ID))",
    "CREATE TABLE ShiftRules (Rule_ID INTEGER, Type TEXT DEFAULT 'MinSumLevel', Rule TEXT, PRIMARY KEY(Rule_ID))",
    "CREATE TABLE Leave (Leave_ID INTEGER, Reg_fID INTEGER, Type STRING, StartSQLDate TEXT, EndSQLDate TEXT, "
    "PRIMARY KEY(Leave_ID))",
    "CREATE TABLE Terms (Term_ID INTEGER, Year INTEGER, TermNo INTEGER, StartDate TEXT, EndDate TEXT, "
    "Participants TEXT, Shifts TEXT, ShiftRules TEXT, DailyRoster TEXT, PRIMARY KEY(Term_ID))",
    "CREATE TABLE PublicHolidays (PubHol_ID INTEGER, SQLDate TEXT, Name TEXT, PRIMARY KEY(PubHol_ID))",
};

// Makes one text of the six tables, a line for each row such as "Registrars: 1|Ng|...", so two
// states of the document compare as strings. ORDER BY 1 sorts by the first column, since SQLite
// promises no row order without it.
QString dump(SQLiteDatabase& db)
{
    QStringList out;
    for (const char* table : {"Registrars", "Leave", "Terms", "Shifts", "ShiftRules", "PublicHolidays"}) {
        for (const auto& row : db.SelectSQL(QStringLiteral("SELECT * FROM ") + table + " ORDER BY 1")) {
            QStringList cells;
            for (int c = 0; c < row.columnCount(); ++c)
                cells << row.at(c).toText();
            out << QString(table) + ": " + cells.join('|');
        }
    }
    return out.join('\n');
}

class DocumentFile : public TestSupport::DocumentTest {
protected:
    void TearDown() override
    {
        // The page goes first, while the document it works on is still open, and then the outside
        // lock, so neither is in the way of the base clean-up.
        page.reset();
        mLock.reset();
        DocumentTest::TearDown();
    }

    // A file document made with `schema`, open as the document.
    void makeDocument(const QStringList& schema)
    {
        path = temp.filePath("roster.kvdblite");
        {
            // The inner block ends this connection before the same file is opened as the document.
            SQLiteDatabase file(path);
            file.CreateDatabase();
            for (const QString& statement : schema)
                file.ExecuteSQL(statement);
        }
        ASSERT_TRUE(Module_Database::OpenMainDatabase(path));
    }

    // Opens the file again with SQLite's read-only flag, as the program would
    // have it on a file it may not write.
    void reopenReadOnly()
    {
        // mode=ro is a parameter of an SQLite URI file name, so the path has to be a file URL.
        // Full encoding keeps a '?' or '#' in the path from being read as the end of the file
        // name.
        auto db = std::make_shared<SQLiteDatabase>(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
                                                   + QStringLiteral("?mode=ro"));
        db->Connect();
        Module_Database::setMainDatabase(db, path);
    }

    // Another program holding the write lock.
    void lockFromOutside()
    {
        mLock = std::make_unique<SQLiteDatabase>(path);
        mLock->Connect();
        // Takes the write lock at once instead of at the first write. Other connections can still
        // read, so a page can load and fetch a stored value again, but their writes fail with
        // "database is locked".
        mLock->ExecuteSQL("BEGIN IMMEDIATE");
    }
    // Relies on SQLite rolling back a transaction that is still open when its connection closes.
    // Does nothing when no lock is held.
    void releaseLock() { mLock.reset(); }

    // Shows a new page, then calls Opened(), after which the tests find its lists filled. The
    // fixture owns the page; a second call destroys the one before, so references to that one must
    // not be used again.
    template <class Page>
    Page& show()
    {
        auto* p = new Page;
        page.reset(p);
        p->show();
        p->Opened();
        return *p;
    }

    static void clickTrash(EditableListBox* list, int row)
    {
        EditorTesting::click(list->viewport(), list->cellRect(row, list->lastColumnIndex()).center());
    }
    static void pick(CalendarChooserButton* button, const QDate& d)
    {
        // The button is really clicked, but the date is handed over directly, so no day has to be
        // found in a calendar.
        EditorTesting::click(button, button->rect().center());
        button->SendDate(d);
    }

    QString path;
    std::unique_ptr<QWidget> page;
    EditorTesting::UnhandledRecorder unhandled;

private:
    std::unique_ptr<SQLiteDatabase> mLock;
};

// ---------------------------------------------------------------- refused writes

TestSupport::ShiftSpec shift(const QString& name, std::int64_t type)
{
    TestSupport::ShiftSpec made;
    made.name = name;
    made.shortName = name.left(1);
    made.type = type;
    return made;
}

// Two registrars (the first with leave), a term, two shifts with a rule, a holiday.
void addSampleRows()
{
    // Keys count up from 1 in the fresh tables: Ng is registrar 1 and Oh 2, Day is shift 1 and
    // Night 2. The pages list them in that order, which the row numbers 0 and 1 in the tests rely
    // on.
    TestSupport::SampleDocument doc;
    const auto ng = doc.addRegistrar("Ng", "Ada", 2);
    doc.addRegistrar("Oh", "Bo", 3);
    doc.addLeave(ng, "Annual", "2026-03-02", "2026-03-06");
    doc.addTerm(2026, 1, "2026-01-05", "2026-04-05");
    const auto day = doc.addShift(shift("Day", 496));
    const auto night = doc.addShift(shift("Night", 510));
    doc.addMinSumLevelRule(day, night, 3);
    doc.addHoliday("2026-01-26", "Australia Day");
}

enum class Refusal { ReadOnly, Locked };

class RefusingFile;

// One edit on one page. The name becomes the end of a test name, so it must be unique among the
// cases and keep to letters and digits.
struct WriteCase {
    const char* name;
    // Acts on a fresh page and checks what it shows afterwards.
    std::function<void(RefusingFile&)> act;
};

// Runs one WriteCase under one kind of refusal. The cases are lambdas outside the class, so the
// protected helpers they call are made public here.
class RefusingFile : public DocumentFile, public ::testing::WithParamInterface<std::tuple<Refusal, WriteCase>> {
public:
    template <class Page>
    Page& open()
    {
        return show<Page>();
    }
    // Sets the reply the fake dialog service gives when a page asks a question. Call it before the
    // click, because the question is answered while the click is still being handled.
    void answer(DialogButton button) { services.dialogs->buttons = {button}; }
    using DocumentFile::clickTrash;
    using DocumentFile::pick;
};

// The case checks the widgets; this body checks the rest: one message with SQLite's own reason, no
// exception that reached the application, no transaction left open and unchanged tables.
TEST_P(RefusingFile, IsToldOnceWithTheReasonAndTheStoredValueIsShown)
{
    const auto& [refusal, c] = GetParam();
    makeDocument(Module_Database::SchemaStatements());
    addSampleRows();
    const QString before = dump(Module_Database::db());
    if (refusal == Refusal::ReadOnly)
        reopenReadOnly();
    else
        lockFromOutside();

    c.act(*this);

    const QString reason
        = refusal == Refusal::ReadOnly ? "attempt to write a readonly database" : "database is locked";
    // Comparing the whole list checks the count as well as the text, so a second message for the
    // same refusal fails here.
    EXPECT_EQ(services.dialogs->messages, QStringList({"An error occurred. " + reason}));
    EXPECT_TRUE(unhandled.messages().isEmpty());
    EXPECT_FALSE(Module_Database::db().inTransaction());
    releaseLock();
    EXPECT_EQ(dump(Module_Database::db()), before);
}

// Combine pairs the 2 refusals with the 9 cases, which makes 18 tests. Each lambda opens its page
// with the refusal already in force, so a page that wrote while loading would bring up a message
// too many.
INSTANTIATE_TEST_SUITE_P(
    Pages, RefusingFile,
    ::testing::Combine(
        ::testing::Values(Refusal::ReadOnly, Refusal::Locked),
        ::testing::Values(
            WriteCase{"RegistrarName",
                      [](RefusingFile& f) {
                          auto& p = f.open<cc_Registrars::cc_Registrars>();
                          p.lb_Registrars()->setSelectedRow(0);
                          // The key makes the field "Ngx" and starts a write at once; after the
                          // refusal the field and the list must both be back at "Ng".
                          QTest::keyClicks(p.tf_LastName(), "x");
                          EXPECT_EQ(p.tf_LastName()->text(), "Ng");
                          EXPECT_EQ(p.lb_Registrars()->cellText(0, 0), EditorTesting::shownFullName("Ng", "Ada"));
                      }},
            WriteCase{"RegistrarAdded",
                      [](RefusingFile& f) {
                          auto& p = f.open<cc_Registrars::cc_Registrars>();
                          // Row 1 rather than 0, so that a selection that jumps back to the first
                          // row is noticed.
                          p.lb_Registrars()->setSelectedRow(1);
                          p.btn_NewRegistrar()->click();
                          EXPECT_EQ(p.lb_Registrars()->rowCount(), 2);
                          EXPECT_EQ(p.lb_Registrars()->selectedRow(), 1);
                      }},
            WriteCase{"RegistrarDeleted",
                      [](RefusingFile& f) {
                          auto& p = f.open<cc_Registrars::cc_Registrars>();
                          // The deletion is confirmed, so the attempt gets as far as the database.
                          // Both registrars and Ng's one leave must still be listed.
                          f.answer(DialogButton::Action);
                          RefusingFile::clickTrash(p.lb_Registrars(), 0);
                          EXPECT_EQ(p.lb_Registrars()->rowCount(), 2);
                          EXPECT_EQ(p.lb_Leave()->rowCount(), 1);
                      }},
            WriteCase{"LeaveSaved",
                      [](RefusingFile& f) {
                          auto& p = f.open<cc_Registrars::cc_Registrars>();
                          p.lb_Registrars()->setSelectedRow(1);
                          p.btn_NewLeave()->click();
                          RefusingFile::pick(p.ccb_StartDate(), QDate(2026, 5, 4));
                          p.btn_SaveLeave()->click();
                          // Here nothing is put back, as no stored row exists to return to: the
                          // form stays open with the picked date. Oh has no leave, hence the 0
                          // rows.
                          EXPECT_TRUE(p.btn_SaveLeave()->isVisible()) << "the form keeps what was entered";
                          EXPECT_EQ(p.tf_StartDate()->DateValue(), QDate(2026, 5, 4));
                          EXPECT_EQ(p.lb_Leave()->rowCount(), 0);
                      }},
            WriteCase{"TermEndPicked",
                      [](RefusingFile& f) {
                          auto& p = f.open<cc_Terms::cc_Terms>();
                          p.lb_List()->setSelectedRow(0);
                          RefusingFile::pick(p.ccb_EndDate(), QDate(2026, 4, 12));
                          EXPECT_EQ(p.tf_EndDate()->DateValue(), QDate(2026, 4, 5));
                          // Column 3 holds the end date; the list must keep 5 April just as the
                          // field does.
                          EXPECT_EQ(p.lb_List()->cellText(0, 3), Platform::displayDate(QDate(2026, 4, 5)));
                      }},
            WriteCase{"ShiftName",
                      [](RefusingFile& f) {
                          auto& p = f.open<cc_Shifts::cc_Shifts>();
                          p.lb_List()->setSelectedRow(1);
                          QTest::keyClick(p.tf_Name(), Qt::Key_Backspace);
                          EXPECT_EQ(p.tf_Name()->text(), "Night");
                          // The list wraps names in isolating characters, which shown() adds to
                          // the expected text, while the edit field above holds the bare text.
                          EXPECT_EQ(p.lb_List()->cellText(1, 1), EditorTesting::shown("Night"));
                      }},
            WriteCase{"ShiftDeleted",
                      [](RefusingFile& f) {
                          auto& p = f.open<cc_Shifts::cc_Shifts>();
                          f.answer(DialogButton::Action);
                          RefusingFile::clickTrash(p.lb_List(), 0);
                          EXPECT_EQ(p.lb_List()->rowCount(), 2);
                      }},
            WriteCase{"RuleSaved",
                      [](RefusingFile& f) {
                          auto& p = f.open<cc_ShiftRules::cc_ShiftRules>();
                          // The stored rule asks for 3, so choosing 7 makes Save attempt a real
                          // change.
                          p.pum_MinSumLevel()->setCurrentIndex(p.pum_MinSumLevel()->findText("7"));
                          p.btn_Save()->click();
                          EXPECT_EQ(p.lb_List()->cellText(0, 3), "3");
                      }},
            WriteCase{"HolidayName",
                      [](RefusingFile& f) {
                          auto& p = f.open<cc_PublicHolidays::cc_PublicHolidays>();
                          // The year is chosen first, so that row 0 is the sample holiday of 2026.
                          p.pum_Year()->setCurrentIndex(p.pum_Year()->findText("2026"));
                          p.lb_List()->setSelectedRow(0);
                          QTest::keyClicks(p.tf_Name(), "!");
                          EXPECT_EQ(p.tf_Name()->text(), "Australia Day");
                          EXPECT_EQ(p.lb_List()->cellText(0, 1), EditorTesting::shown("Australia Day"));
                      }})),
    [](const auto& info) {
        // Gives names such as "ReadOnlyRegistrarName". The std::string is needed because + cannot
        // join two C strings.
        return std::string(std::get<0>(info.param) == Refusal::ReadOnly ? "ReadOnly" : "Locked")
            + std::get<1>(info.param).name;
    });

// ---------------------------------------------------------------- a schema from outside

TEST_F(DocumentFile, TriggersInTheDocumentRunNothingWhenThePagesWrite)
{
    makeDocument(Module_Database::SchemaStatements());
    addSampleRows();
    {
        // Written by another program, as found in the wild.
        SQLiteDatabase outside(path);
        // This connection is closed before the document is opened again, so the opening meets a
        // file that already has the triggers.
        outside.Connect();
        // Run by the term edit, this would remove registrar 2 and both shifts and add a holiday.
        // The next one, run by the name edit, would empty Leave and change the term.
        outside.ExecuteSQL("CREATE TRIGGER OnTerms AFTER UPDATE ON Terms BEGIN DELETE FROM Registrars WHERE Reg_ID > 1; "
                           "DELETE FROM Shifts; INSERT INTO PublicHolidays(SQLDate, Name) VALUES('2026-02-02', 'Planted'); "
                           "END");
        outside.ExecuteSQL("CREATE TRIGGER OnRegistrars AFTER UPDATE ON Registrars BEGIN DELETE FROM Leave; "
                           "UPDATE Terms SET DailyRoster = '[]', EndDate = '1999-01-03'; END");
    }
    ASSERT_TRUE(Module_Database::OpenMainDatabase(path));
    const QString before = dump(Module_Database::db());

    auto& registrars = show<cc_Registrars::cc_Registrars>();
    registrars.lb_Registrars()->setSelectedRow(0);
    QTest::keyClicks(registrars.tf_LastName(), "o");
    // Destroys the registrars page, so `registrars` must not be used from here on.
    auto& terms = show<cc_Terms::cc_Terms>();
    terms.lb_List()->setSelectedRow(0);
    pick(terms.ccb_EndDate(), QDate(2026, 4, 12));

    // The two fields written, and nothing else.
    QString expected = before;
    // The bars tie each pattern to a whole cell, and the date occurs only as the term's end. If
    // neither pattern matched, `expected` would equal `before`, which the ASSERT catches.
    expected.replace("Registrars: 1|Ng|", "Registrars: 1|Ngo|").replace("|2026-04-05|", "|2026-04-12|");
    ASSERT_NE(expected, before);
    // As std::string a difference is printed with its line breaks; PrintTo for QString would show
    // each as <U+000A>.
    EXPECT_EQ(dump(Module_Database::db()).toStdString(), expected.toStdString());
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// Closes the next modal message box from inside its own event loop, after
// `inspect` has looked at the box and the page behind it.
void answerNextMessageBox(const QString& button, std::function<void(QMessageBox&)> inspect)
{
    // Call this before the action that opens the box, because that action does not return until
    // the box is closed. The timer goes on firing inside the box's event loop, and that is where
    // the lambda runs. Locals that `inspect` refers to must live until then.
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, button, inspect] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // At 10 ms a tick, 500 misses are about 5 seconds; the 501st records a failure. A
            // modal window that is not a QMessageBox counts as a miss.
            if (++*tries > 500) {
                ADD_FAILURE() << "no message box came up";
                poll->deleteLater();
            }
            return;
        }
        // deleteLater takes effect only back in an event loop, so the timer is stopped first to
        // keep another tick from meeting the same box.
        poll->stop();
        poll->deleteLater();
        inspect(*box);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << button.toStdString();
        // Closes the box all the same, or its event loop would leave the test hanging.
        box->reject();
    });
    poll->start(10);
}

// Puts the real Qt dialog service in place of the fake one, so message boxes do open and must be
// answered through answerNextMessageBox. The fake's message list tells nothing in these tests.
class RealDialogs : public DocumentFile {
protected:
    void SetUp() override
    {
        DocumentFile::SetUp();
        // The call hands back the service it replaces, which TearDown restores before the base
        // class cleans up.
        mFake = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    }
    void TearDown() override
    {
        Platform::setDialogService(mFake);
        DocumentFile::TearDown();
    }

private:
    std::shared_ptr<Platform::DialogService> mFake;
};

TEST_F(RealDialogs, TheStoredValueIsBackWhileTheMessageIsOpen)
{
    makeDocument(Module_Database::SchemaStatements());
    addSampleRows();
    auto& p = show<cc_Registrars::cc_Registrars>();
    p.lb_Registrars()->setSelectedRow(0);
    // Locked only once the page is filled and the row selected, so the typed letter is the first
    // write to be refused.
    lockFromOutside();

    QString text;
    QString shown;
    // Both texts are read while the box is still open, since later the field would no longer tell
    // what stood behind the message.
    answerNextMessageBox("OK", [&](QMessageBox& box) {
        text = box.text();
        shown = p.tf_LastName()->text();
    });
    QTest::keyClicks(p.tf_LastName(), "x");

    EXPECT_EQ(text, "An error occurred. database is locked");
    EXPECT_EQ(shown, "Ng") << "the field no longer shows the refused text behind the message";
    EXPECT_EQ(p.tf_LastName()->text(), "Ng");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The lock gone, typing goes on from the stored name.
    releaseLock();
    // "Ng" and "o" give "Ngo"; a refused letter that lingered would make it "Ngxo".
    QTest::keyClicks(p.tf_LastName(), "o");
    EXPECT_EQ(Module_Database::db().SelectSQL("SELECT LastName FROM Registrars WHERE Reg_ID = 1")[0].text("LastName"),
              "Ngo");
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

TEST_F(RealDialogs, TheShiftDeleteQuestionSaysTheRulesGoToo)
{
    makeDocument(Module_Database::SchemaStatements());
    addSampleRows();
    auto& p = show<cc_Shifts::cc_Shifts>();

    QString explanation;
    answerNextMessageBox("Proceed", [&](QMessageBox& box) { explanation = box.informativeText(); });
    clickTrash(p.lb_List(), 0);

    EXPECT_EQ(explanation, cc_Shifts::cc_Shifts::kDeleteExplanation);
    // The one sample rule names both Day and Night. Deleting Day takes it along, which leaves 1
    // shift and no rule.
    EXPECT_EQ(count("SELECT count(*) FROM Shifts"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM ShiftRules"), 0);
    EXPECT_EQ(p.lb_List()->rowCount(), 1);
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

// ---------------------------------------------------------------- documents with plain keys

class PlainKeyDocument : public DocumentFile {
protected:
    // The base SetUp comes first because makeDocument uses the fixture's temporary folder. With a
    // plain INTEGER PRIMARY KEY the next key is the largest one plus 1, so deleting the last row
    // frees its key.
    void SetUp() override
    {
        DocumentFile::SetUp();
        makeDocument(kPlainKeySchema);
    }
};

TEST_F(PlainKeyDocument, ARegistrarGivenADeletedKeyStartsWithoutLeave)
{
    TestSupport::SampleDocument doc;
    doc.addRegistrar("Ng", "Ada", 1);
    const auto oh = doc.addRegistrar("Oh", "Bo", 2);
    doc.addLeave(oh, "Annual", "2026-03-02", "2026-03-06");
    // Left behind by an earlier version, which deleted registrar 3 alone.
    doc.addLeave(oh + 1, "Study", "2026-05-04", "2026-05-08");
    auto& p = show<cc_Registrars::cc_Registrars>();
    services.dialogs->buttons = {DialogButton::Action};

    // Deletes Oh, key 2, with its leave. Ng's key 1 is then the largest, so the next two
    // registrars get 2 and 3.
    clickTrash(p.lb_Registrars(), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Leave WHERE Reg_fID = " + QString::number(oh)), 0);

    // Key 2 lost its leave with the deletion above, but key 3 still has the leftover "Study" row
    // until it is handed out. Both registrars must start empty.
    for (const long long reused : {oh, oh + 1}) {
        p.btn_NewRegistrar()->click();
        // The premise of the test: with a fresh key the checks below would prove nothing.
        ASSERT_EQ(p.SelectedID(), reused) << "this document hands the key out again";
        EXPECT_EQ(p.lb_Leave()->rowCount(), 0);
        EXPECT_EQ(count("SELECT count(*) FROM Leave WHERE Reg_fID = " + QString::number(reused)), 0);
    }
    // The registrar added last is still the selected one, so the typing goes to key 3.
    QTest::keyClicks(p.tf_LastName(), "Pe");
    EXPECT_EQ(Module_Database::db()
                  .SelectSQL("SELECT LastName FROM Registrars WHERE Reg_ID = ?", {oh + 1})[0]
                  .text("LastName"),
              "Pe");
    EXPECT_EQ(count("SELECT count(*) FROM Registrars"), 3);
    EXPECT_TRUE(services.dialogs->messages.isEmpty());
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

TEST_F(PlainKeyDocument, AShiftGivenADeletedKeyIsNamedByNoRule)
{
    TestSupport::SampleDocument doc;
    const auto day = doc.addShift(shift("Day", 496));
    const auto night = doc.addShift(shift("Night", 510));
    doc.addAllowTogetherRule(day, night);
    // Names neither key 2 nor key 3, so it has to survive both the deletion and the reuse.
    const auto kept = doc.addEquivalentShiftsRule(day, 0);
    // Left behind by an earlier version, which deleted shift 3 alone.
    doc.addMinSumLevelRule(day, night + 1, 4);
    auto& p = show<cc_Shifts::cc_Shifts>();
    services.dialogs->buttons = {DialogButton::Action};

    clickTrash(p.lb_List(), 1);
    // Deleting Night frees key 2, so keys 2 and 3 come next. The leftover rule names 3 and must be
    // gone by the time a new shift has that key, or it would apply to the new shift.
    for (const long long reused : {night, night + 1}) {
        p.btn_New()->click();
        ASSERT_EQ(p.SelectedKey(), reused) << "this document hands the key out again";
    }

    const RowSet rules = Module_Database::db().SelectSQL("SELECT Rule_ID FROM ShiftRules");
    ASSERT_EQ(rules.rowCount(), 1);
    EXPECT_EQ(rules[0].integer("Rule_ID"), kept);
    // The column's default is 'New Shift', yet the stored name must be the typed text alone.
    QTest::keyClicks(p.tf_Name(), "Evening");
    EXPECT_EQ(Module_Database::db()
                  .SelectSQL("SELECT Name FROM Shifts WHERE Shift_ID = ?", {night + 1})[0]
                  .text("Name"),
              "Evening");
    EXPECT_TRUE(unhandled.messages().isEmpty());
}

} // namespace
