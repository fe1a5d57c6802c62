/*
 * Checks what a screen reader and a keyboard user meet on the editor pages: the name of each
 * field, the relation to its label, names from the document read without the marks added for
 * drawing, trash cells, and the Tab order. Pages are made over a sample document whose rows go in
 * first, then shown and opened, and queried through Qt's accessible interfaces. Controls are
 * mostly found by object name, so renaming one on a page breaks the tables here. Two parameterised
 * suites run one check over a table of pages or lists.
 */
#include "controls/EditableListBox.h"
#include "controls/ProgramComboBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "editors/cc_PublicHolidays.h"
#include "editors/cc_Registrars.h"
#include "editors/cc_ShiftRules.h"
#include "editors/cc_Shifts.h"
#include "editors/cc_Terms.h"
#include "tests/editors/EditorTestSupport.h"
#include "tests/support/AccessibleWalk.h"
#include "tests/support/SampleDocument.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A missing interface is reported here with the object name, but null is still returned, so
// callers that go on have to test for it. The widget itself must not be null.
QAccessibleInterface* accessible(QWidget* w)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    EXPECT_NE(i, nullptr) << w->objectName().toStdString();
    return i;
}

// What a screen reader is told a control is called. On Linux a combo box's
// name is its current text, so a pop-up is read with nothing chosen; its label
// reaches the reader as a relation as well.
QString accessibleName(QWidget* w)
{
    // Both calls change the control and nothing puts the old choice back, so anything that depends
    // on the current value has to be read before.
    if (auto* menu = qobject_cast<ProgramPopupMenu*>(w))
        menu->SetListIndexOnly(-1);
    if (auto* combo = qobject_cast<ProgramComboBox*>(w))
        combo->SetTextOnly(QString());
    QAccessibleInterface* i = accessible(w);
    return i ? i->text(QAccessible::Name) : QString();
}

QString labelRelation(QWidget* w)
{
    QAccessibleInterface* i = accessible(w);
    if (!i)
        return {};
    // Only the first label is read. A widget without one gives an empty text, which fails against
    // an expected name and does not crash. Unlike accessibleName, this leaves the control as it
    // was.
    const auto labels = i->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.front().first->text(QAccessible::Name);
}

// The texts in angle brackets stand in for a missing table or cell, so that a failed comparison
// says which step found nothing.
QString cellName(EditableListBox* list, int row, int column)
{
    QAccessibleInterface* table = accessible(list);
    if (!table || !table->tableInterface())
        return QStringLiteral("<no table>");
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

// The object name a control is found by, and the name a screen reader is expected to hear for it.
struct Field {
    const char* object;
    const char* name;
};

// The page is made by a function, not held here: the cases are gathered when the tests are
// registered, and each test then builds a page of its own.
struct PageCase {
    const char* page;
    std::function<std::unique_ptr<QWidget>()> make;
    std::vector<Field> fields;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PageCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.page;
}

// Shows the page and then calls Opened, the order used throughout these tests. The page is handed
// back as a plain QWidget, so that pages of different classes fit one function type.
template <typename P> std::unique_ptr<QWidget> opened()
{
    auto page = std::make_unique<P>();
    page->show();
    page->Opened();
    return page;
}

std::unique_ptr<QWidget> registrarsWithLeaveForm()
{
    auto page = std::make_unique<cc_Registrars::cc_Registrars>();
    page->show();
    page->Opened();
    page->tf_StartDate(); // the form is built when first asked for
    return page;
}

const std::vector<PageCase>& pageCases()
{
    // Built on the first call and then kept, so it is ready whenever the registration of the tests
    // asks for it.
    static const std::vector<PageCase> cases{
        {"Registrars",
         &registrarsWithLeaveForm,
         {{"lb_Registrars", "Registrar List"},
          {"tf_LastName", "Last Name"},
          {"tf_FirstName", "First Name"},
          {"pum_level", "Year"},
          {"pum_Transition", "Transitions"},
          {"ta_Notes", "Notes"},
          {"lb_Leave", "Leave"},
          {"tf_StartDate", "Start Date"},
          {"ccb_StartDate", "Start Date calendar"},
          {"tf_EndDate", "End Date"},
          {"ccb_EndDate", "End Date calendar"},
          {"cb_Type", "Leave Type"}}},
        {"Terms",
         &opened<cc_Terms::cc_Terms>,
         {{"lb_List", "Term List"},
          {"pum_Year", "Year"},
          {"pum_TermNo", "Term No"},
          {"tf_StartDate", "Start Date"},
          {"ccb_StartDate", "Start Date calendar"},
          {"tf_EndDate", "End Date"},
          {"ccb_EndDate", "End Date calendar"}}},
        {"Shifts",
         &opened<cc_Shifts::cc_Shifts>,
         {{"lb_List", "Shift Type List"},
          {"pum_Type", "Type"},
          {"tf_Name", "Shift Name"},
          {"tf_ShortName", "Abbr. Name"},
          {"tf_ShiftTime", "Shift Times"},
          {"pum_BlockDaysPre", "Days Blocked Pre-Shift"},
          {"pum_BlockDaysPost", "Days Blocked Post-Shift"},
          {"pum_BlockStartDay", "Start Day"},
          {"pum_Duration", "Duration"}}},
        {"ShiftRules",
         &opened<cc_ShiftRules::cc_ShiftRules>,
         {{"lb_List", "Shift Rule List"},
          {"pum_Type", "Rule Type"},
          {"pum_Shift1", "Shift 1"},
          {"pum_Shift2", "Shift 2"},
          {"pum_Shift3", "Shift 3"},
          {"pum_MinSumLevel", "Minimum Combined Years"}}},
        {"PublicHolidays",
         &opened<cc_PublicHolidays::cc_PublicHolidays>,
         {{"lb_List", "Public Holiday List"},
          {"pum_Year", "Year"},
          {"tf_SQLDate", "Date"},
          {"ccb_PubHolDate", "Date calendar"},
          {"tf_Name", "Name"}}},
    };
    return cases;
}

// DocumentTest already brings in the GoogleTest base, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class PageFields : public TestSupport::DocumentTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageFields, EveryFieldIsNamedByItsLabel)
{
    const std::unique_ptr<QWidget> page = GetParam().make();
    for (const Field& f : GetParam().fields) {
        auto* w = page->findChild<QWidget*>(QString::fromLatin1(f.object));
        // Stops at a control that is not found, since the calls below use the pointer.
        ASSERT_NE(w, nullptr) << f.object;
        EXPECT_EQ(accessibleName(w), QString::fromLatin1(f.name)) << f.object;
        // A field beside its label is linked to it.
        const QList<QLabel*> labels = page->findChildren<QLabel*>();
        // A label with no buddy answers null and cannot match, as w is not null here. A field that
        // no label claims is held to its name alone.
        if (std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == w; })) {
            EXPECT_EQ(labelRelation(w), QString::fromLatin1(f.name)) << f.object;
        }
    }
}

TEST_P(PageFields, NoControlOfThePageIsLeftWithoutAName)
{
    // Every control the page names by kind: fields, pop-ups, lists, buttons,
    // calendar buttons, check boxes.
    static const QRegularExpression control(QStringLiteral("^(tf|ta|pum|cb|lb|ccb|btn|chk|sl|sb|bb)_"));
    const std::unique_ptr<QWidget> page = GetParam().make();
    int checked = 0;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // The underscore after the prefix matters: lb_List matches, while the title label
        // lbl_TitleSingle is passed over. Children without an object name are skipped as well.
        if (!control.match(w->objectName()).hasMatch())
            continue;
        ++checked;
        // A name made of blanks counts as none.
        EXPECT_FALSE(accessibleName(w).trimmed().isEmpty()) << w->objectName().toStdString();
    }
    // Guards against a pattern that matches nothing, with which the loop would pass unseen.
    // ShiftRules lists six fields, so at least six controls must have been checked there.
    EXPECT_GE(checked, static_cast<int>(GetParam().fields.size()));
}

// The page name becomes part of the test's name, so it has to be unique in the table and free of
// blanks: ShiftRules, not Shift Rules.
INSTANTIATE_TEST_SUITE_P(Pages, PageFields, ::testing::ValuesIn(pageCases()),
                         [](const auto& info) { return std::string(info.param.page); });

// ---------------------------------------------------------------- names from the document

// Drawn, each name sits in isolate marks; read out, it is the name as stored.
class StoredNames : public TestSupport::DocumentTest {
protected:
    // U+202E is the right-to-left override and U+2067 the right-to-left isolate. The second is an
    // isolate mark that belongs to the stored name, so a reader's text made by stripping such
    // marks from the drawn one would lose it.
    const QString last = QStringLiteral("Ab") + QChar(0x202E) + QStringLiteral("cd");
    const QString first = QStringLiteral("Jo") + QChar(0x2067) + QStringLiteral("e");
    TestSupport::SampleDocument doc;
};

TEST_F(StoredNames, RegistrarRowsTitlesAndLeaveTypesReadAsStored)
{
    const auto reg = doc.addRegistrar(last, first, 1);
    const QString type = QStringLiteral("Stu") + QChar(0x202E) + QStringLiteral("dy");
    // The rows go into the document before the page is opened, so that Opened finds them.
    doc.addLeave(reg, type, QStringLiteral("2024-02-01"), QStringLiteral("2024-02-02"));
    cc_Registrars::cc_Registrars page;
    page.show();
    page.Opened();
    // The title and the leave list belong to the selected registrar; without a selection the title
    // reads "No Selection", as the end of this test shows.
    page.lb_Registrars()->setSelectedRow(0);

    EXPECT_EQ(page.lb_Registrars()->cellText(0, 0), EditorTesting::shownFullName(last, first)) << "drawn isolated";
    EXPECT_EQ(cellName(page.lb_Registrars(), 0, 0), last + QStringLiteral(", ") + first);
    EXPECT_EQ(accessible(page.lbl_TitleRegistrar())->text(QAccessible::Name), last + QStringLiteral(", ") + first);
    EXPECT_EQ(cellName(page.lb_Leave(), 0, 3), type);

    // A name typed in is read as typed, in the list and in the title.
    page.tf_FirstName()->setFocus();
    // Moves the cursor to the end with nothing marked, so that the y is added to the name and does
    // not replace it.
    page.tf_FirstName()->end(false);
    QTest::keyClicks(page.tf_FirstName(), "y");
    EXPECT_EQ(cellName(page.lb_Registrars(), 0, 0), last + QStringLiteral(", ") + first + QStringLiteral("y"));
    EXPECT_EQ(accessible(page.lbl_TitleRegistrar())->text(QAccessible::Name),
              last + QStringLiteral(", ") + first + QStringLiteral("y"));

    page.lb_Registrars()->setSelectedRow(-1);
    EXPECT_EQ(accessible(page.lbl_TitleRegistrar())->text(QAccessible::Name), QStringLiteral("No Selection"));
}

TEST_F(StoredNames, ShiftRuleAndHolidayNamesReadAsStored)
{
    // The first name also serves as the short name and as the last field, the shift times, so
    // columns 2 and 3 are both expected to read it.
    const auto a = doc.addShift({last, first, 496, 0, 1, 0, 0, 31, first});
    const auto b = doc.addShift({QStringLiteral("Plain"), QStringLiteral("P"), 496, 0, 1, 0, 0, 31, QString()});
    doc.addAllowTogetherRule(a, b);
    doc.addHoliday(QStringLiteral("2024-01-26"), last);

    {
        // Each page lives in its own block and is destroyed before the next one is opened.
        cc_Shifts::cc_Shifts shifts;
        shifts.show();
        shifts.Opened();
        shifts.lb_List()->setSelectedRow(0);
        EXPECT_EQ(cellName(shifts.lb_List(), 0, 1), last);
        EXPECT_EQ(cellName(shifts.lb_List(), 0, 2), first);
        EXPECT_EQ(cellName(shifts.lb_List(), 0, 3), first);
        EXPECT_EQ(accessible(shifts.lbl_TitleSingle())->text(QAccessible::Name), last);
    }
    {
        cc_ShiftRules::cc_ShiftRules rules;
        rules.show();
        rules.Opened();
        auto* kind = rules.findChild<ProgramPopupMenu*>(QStringLiteral("pum_Type"));
        ASSERT_NE(kind, nullptr);
        // The list shows rules of the chosen kind, so the kind is set and the list filled again
        // before its single row is read.
        kind->SelectRowTagValue(QStringLiteral("AllowTogether"));
        rules.RefreshListbox();
        ASSERT_EQ(rules.lb_List()->rowCount(), 1);
        EXPECT_EQ(cellName(rules.lb_List(), 0, 1), last);
        EXPECT_EQ(cellName(rules.lb_List(), 0, 2), QStringLiteral("Plain"));
        auto* shift1 = rules.findChild<ProgramPopupMenu*>(QStringLiteral("pum_Shift1"));
        ASSERT_NE(shift1, nullptr);
        // The row is found by the value addShift returned, not by its text, because the text is
        // what is being checked. findData answers -1 when no row holds the value.
        const int row = shift1->findData(QVariant::fromValue<qint64>(a));
        ASSERT_GE(row, 0);
        EXPECT_EQ(shift1->itemData(row, Qt::AccessibleTextRole).toString(), last) << "the pop-up's row";
    }
    {
        cc_PublicHolidays::cc_PublicHolidays holidays;
        holidays.show();
        holidays.Opened();
        auto* year = holidays.findChild<ProgramPopupMenu*>(QStringLiteral("pum_Year"));
        ASSERT_NE(year, nullptr);
        // The holiday falls in 2024, so that year is chosen and the list filled again before row 0
        // is read.
        year->SetListIndexOnly(year->findText(QStringLiteral("2024")));
        holidays.RefreshListbox();
        ASSERT_GE(holidays.lb_List()->rowCount(), 1);
        holidays.lb_List()->setSelectedRow(0);
        EXPECT_EQ(cellName(holidays.lb_List(), 0, 1), last);
        EXPECT_EQ(accessible(holidays.lbl_TitleSingle())->text(QAccessible::Name), last);
    }
}

// ---------------------------------------------------------------- every page, walked

// A document whose names carry a right-to-left override, each page opened
// on its first row as a user leaves it: what a screen reader meets there.
class PageWalk : public TestSupport::DocumentTest {
public:
    // Has to stay above the strings below: members are initialised in the order of their
    // declaration, and each of those strings takes the mark from here.
    const QChar rlo{0x202E};
    const QString last = QStringLiteral("Ray") + rlo;
    const QString duty = QStringLiteral("Day ") + rlo + QStringLiteral("Duty");
    const QString holiday = QStringLiteral("Labour ") + rlo + QStringLiteral("Day");
    const QString leaveType = QStringLiteral("Stu") + rlo + QStringLiteral("dy");

    void SetUp() override
    {
        // This override replaces the base's SetUp, which therefore has to be called by hand,
        // before any row is added.
        TestSupport::DocumentTest::SetUp();
        // One registrar, leave, rule, holiday and term are enough, as the tests read row 0; the
        // rule needs the two shifts. The dates lie in 2026, the year the holiday page is expected
        // to open on.
        const auto reg = doc.addRegistrar(last, QStringLiteral("Cy"), 2, QStringLiteral("start"),
                                          QStringLiteral("mind ") + rlo + QStringLiteral("the gap"));
        doc.addLeave(reg, leaveType, QStringLiteral("2026-03-03"), QStringLiteral("2026-03-04"));
        const auto a = doc.addShift({duty, QStringLiteral("D") + rlo, 496, 0, 1, 0, 0, 31, QStringLiteral("8-5")});
        const auto b = doc.addShift({QStringLiteral("Clinic"), QStringLiteral("CL"), 497, 0, 1, 0, 0, 31, QString()});
        doc.addMinSumLevelRule(a, b, 4);
        doc.addHoliday(QStringLiteral("2026-03-09"), holiday);
        doc.addTerm(2026, 1, QStringLiteral("2026-03-02"), QStringLiteral("2026-03-15"));
    }

    // Answers the page's own type, so that tests can call its accessors. The list is the first one
    // findChild meets, and an empty list is left without a selection. The window is activated
    // last, since keyboard focus needs an active window.
    template <typename P> std::unique_ptr<P> openOnFirstRow()
    {
        auto page = std::make_unique<P>();
        page->show();
        page->Opened();
        auto* list = page->template findChild<EditableListBox*>();
        if (list && list->rowCount() > 0)
            list->setSelectedRow(0);
        page->activateWindow();
        return page;
    }

    TestSupport::SampleDocument doc;
};

TEST_F(PageWalk, NoPageOffersAScreenReaderAnIsolateMarkAnUnnamedControlOrAnUnlabelledBox)
{
    auto registrars = openOnFirstRow<cc_Registrars::cc_Registrars>();
    // Opens the leave form, so that its boxes are on screen and part of the walk; the next line
    // makes sure of it.
    registrars->btn_NewLeave()->click();
    ASSERT_TRUE(registrars->cb_Type()->isVisible());
    // The faults come back as text, so comparing with an empty one prints them when the check
    // fails.
    EXPECT_EQ(TestSupport::faultsOf(registrars.get()), "") << "Registrars";
    // The page is destroyed before the next is opened, so that one page at a time is on screen.
    registrars.reset();

    auto terms = openOnFirstRow<cc_Terms::cc_Terms>();
    EXPECT_EQ(TestSupport::faultsOf(terms.get()), "") << "Terms";
    terms.reset();

    auto holidays = openOnFirstRow<cc_PublicHolidays::cc_PublicHolidays>();
    EXPECT_EQ(TestSupport::faultsOf(holidays.get()), "") << "Public Holidays";
    holidays.reset();

    auto shifts = openOnFirstRow<cc_Shifts::cc_Shifts>();
    EXPECT_EQ(TestSupport::faultsOf(shifts.get()), "") << "Shifts";
    shifts.reset();

    // The rule's shifts are chosen in its pop-ups, named as stored.
    auto rules = openOnFirstRow<cc_ShiftRules::cc_ShiftRules>();
    auto* shift1 = rules->findChild<ProgramPopupMenu*>(QStringLiteral("pum_Shift1"));
    ASSERT_NE(shift1, nullptr);
    // Selecting the rule's row has to bring its first shift into the pop-up. With nothing chosen
    // there would be no stored name to read.
    ASSERT_GE(shift1->currentIndex(), 0);
    EXPECT_EQ(accessible(shift1)->text(QAccessible::Name), duty);
    EXPECT_EQ(accessible(shift1)->text(QAccessible::Value), duty);
    EXPECT_EQ(TestSupport::faultsOf(rules.get()), "") << "Shift Rules";
}

TEST_F(PageWalk, AComboBoxWithoutALabelOnScreenIsStillReadByOne)
{
    auto holidays = openOnFirstRow<cc_PublicHolidays::cc_PublicHolidays>();
    auto* year = holidays->findChild<ProgramPopupMenu*>(QStringLiteral("pum_Year"));
    ASSERT_NE(year, nullptr);
    ASSERT_EQ(year->currentText(), QStringLiteral("2026"));
    // Read directly, because accessibleName would first clear the choice and with it the text
    // expected here.
    EXPECT_EQ(accessible(year)->text(QAccessible::Name), QStringLiteral("2026")) << "named by its value, as Qt does";
    EXPECT_EQ(labelRelation(year), QStringLiteral("Year"));
    holidays.reset();

    auto rules = openOnFirstRow<cc_ShiftRules::cc_ShiftRules>();
    // Opening the page on a row is enough: the relation does not depend on which kind of rule is
    // chosen.
    EXPECT_EQ(labelRelation(rules->findChild<ProgramPopupMenu*>(QStringLiteral("pum_Type"))), QStringLiteral("Rule Type"));
    // The label is for the reader only: nothing new shows on the page.
    for (QLabel* label : rules->findChildren<QLabel*>()) {
        if (label->buddy() == rules->findChild<ProgramPopupMenu*>(QStringLiteral("pum_Type"))) {
            // The label is recognised by its buddy, the same link the relation is checked by
            // above.
            EXPECT_FALSE(label->isVisible());
        }
    }
}

TEST_F(PageWalk, TheLeaveTypeBoxAndItsTextPartAreNamedByTheirLabel)
{
    auto page = openOnFirstRow<cc_Registrars::cc_Registrars>();
    page->btn_NewLeave()->click();
    // An editable combo box holds a line edit, which is an accessible object of its own and needs
    // the name too. lineEdit() answers null for a box that cannot be edited.
    QLineEdit* text = page->cb_Type()->lineEdit();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(accessible(text)->text(QAccessible::Name), QStringLiteral("Leave Type"));
    EXPECT_EQ(labelRelation(page->cb_Type()), QStringLiteral("Leave Type"));
    // The form for a new leave starts with this type filled in.
    EXPECT_EQ(accessible(page->cb_Type())->text(QAccessible::Value), QStringLiteral("Annual"));
}

// One list with a trash column. Opening the page and naming the row both take the running test,
// because the document and the expected names are members of the fixture and do not exist when the
// table is built. The list is given by name, as the Registrars page has two.
struct TrashCase {
    const char* page;
    std::function<std::unique_ptr<QWidget>(PageWalk&)> open;
    const char* list;
    int column;
    std::function<QString(const PageWalk&)> rowName;
};

// The parameter is an index into cases(), which is static so that the registration of the tests
// can call it without a fixture object.
class TrashCells : public PageWalk, public ::testing::WithParamInterface<int> {
public:
    static const std::vector<TrashCase>& cases();
};

const std::vector<TrashCase>& TrashCells::cases()
{
    static const std::vector<TrashCase> all{
        {"Registrars", [](PageWalk& t) -> std::unique_ptr<QWidget> { return t.openOnFirstRow<cc_Registrars::cc_Registrars>(); },
         "lb_Registrars", 4, [](const PageWalk& t) { return t.last + QStringLiteral(", Cy"); }},
        {"Leave", [](PageWalk& t) -> std::unique_ptr<QWidget> { return t.openOnFirstRow<cc_Registrars::cc_Registrars>(); },
         "lb_Leave", 4,
         [](const PageWalk& t) {
             // A leave has no name of its own, so it is read as its type and dates, in the form
             // "type, start to end". The dates go through displayDate here too, so the expected
             // text follows the format of the program.
             return t.leaveType + QStringLiteral(", ") + Platform::displayDate(QDate(2026, 3, 3)) + QStringLiteral(" to ")
                 + Platform::displayDate(QDate(2026, 3, 4));
         }},
        {"Terms", [](PageWalk& t) -> std::unique_ptr<QWidget> { return t.openOnFirstRow<cc_Terms::cc_Terms>(); },
         "lb_List", 5, [](const PageWalk&) { return QStringLiteral("2026 Term 1"); }},
        {"PublicHolidays",
         [](PageWalk& t) -> std::unique_ptr<QWidget> { return t.openOnFirstRow<cc_PublicHolidays::cc_PublicHolidays>(); },
         "lb_List", 2, [](const PageWalk& t) { return t.holiday; }},
        {"Shifts", [](PageWalk& t) -> std::unique_ptr<QWidget> { return t.openOnFirstRow<cc_Shifts::cc_Shifts>(); },
         "lb_List", 8, [](const PageWalk& t) { return t.duty; }},
        {"ShiftRules", [](PageWalk& t) -> std::unique_ptr<QWidget> { return t.openOnFirstRow<cc_ShiftRules::cc_ShiftRules>(); },
         "lb_List", 4, [](const PageWalk&) { return QStringLiteral("Rule 1"); }},
    };
    return all;
}

// A trash cell draws a picture: read out, it is "Delete" and the row it deletes.
TEST_P(TrashCells, AreReadAsDeleteAndTheRowsName)
{
    const TrashCase& c = cases()[static_cast<std::size_t>(GetParam())];
    const std::unique_ptr<QWidget> page = c.open(*this);
    auto* list = page->findChild<EditableListBox*>(QString::fromLatin1(c.list));
    ASSERT_NE(list, nullptr);
    // The cell is taken from row 0, so an empty list has to stop the test here.
    ASSERT_GT(list->rowCount(), 0);
    QAccessibleInterface* table = accessible(list);
    ASSERT_TRUE(table && table->tableInterface());
    QAccessibleInterface* cell = table->tableInterface()->cellAt(0, c.column);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Delete"));
    // The name says what the cell does, the description which row it does it to; a bare "Delete"
    // would sound the same on each row.
    EXPECT_EQ(cell->text(QAccessible::Description), c.rowName(*this));
    // The cells that show text keep it, with no description.
    QAccessibleInterface* first = table->tableInterface()->cellAt(0, 0);
    // Column 0 is no trash column in any of the cases, so it stands for the ordinary cells.
    EXPECT_EQ(first->text(QAccessible::Name), list->cellAccessibleText(0, 0));
    EXPECT_EQ(first->text(QAccessible::Description), QString());
}

// The range has to match the length of the table: with six entries the indexes run from 0 to 5. A
// seventh entry would not be run until the 6 is raised, and a larger range than the table would
// read past its end.
INSTANTIATE_TEST_SUITE_P(Lists, TrashCells, ::testing::Range(0, 6),
                         [](const auto& info) { return std::string(TrashCells::cases()[info.param].page); });

// Tab from the list walks the page in the order of its layout; the calendar
// buttons are passed over, the lists are not (a keyboard user reaches their rows).
TEST_F(PageWalk, TabWalksEachPageInTheOrderOfItsLayout)
{
    // The walk starts at the named control, which is not itself part of the expected chain.
    const auto chainOf = [](QWidget* page, const char* from) {
        return TestSupport::tabChain(page->findChild<QWidget*>(QString::fromLatin1(from)));
    };
    {
        auto page = openOnFirstRow<cc_Registrars::cc_Registrars>();
        // Opens the leave form, whose fields and save button then take their place between
        // btn_LevelUp and btn_NewLeave.
        page->btn_NewLeave()->click();
        EXPECT_EQ(chainOf(page.get(), "lb_Registrars"),
                  QStringList({"btn_NewRegistrar", "tf_LastName", "tf_FirstName", "pum_level", "ta_Notes",
                               "pum_Transition", "btn_LevelUp", "tf_StartDate", "tf_EndDate", "cb_Type", "btn_SaveLeave",
                               "btn_NewLeave", "lb_Leave"}));
    }
    {
        auto page = openOnFirstRow<cc_Terms::cc_Terms>();
        EXPECT_EQ(chainOf(page.get(), "lb_List"),
                  QStringList({"tf_StartDate", "tf_EndDate", "pum_Year", "pum_TermNo", "btn_New"}));
    }
    {
        // The year pop-up comes after btn_New here, whereas on the Terms page it comes before.
        auto page = openOnFirstRow<cc_PublicHolidays::cc_PublicHolidays>();
        EXPECT_EQ(chainOf(page.get(), "lb_List"),
                  QStringList({"tf_SQLDate", "tf_Name", "btn_New", "pum_Year", "btn_SearchPubHol"}));
    }
    {
        auto page = openOnFirstRow<cc_Shifts::cc_Shifts>();
        QStringList expected{"pum_Type", "tf_Name", "tf_ShortName", "tf_ShiftTime", "pum_BlockDaysPre",
                             "pum_BlockDaysPost", "pum_BlockStartDay", "pum_Duration"};
        // The six check boxes are asked for their object names, so the test depends on their order
        // and not on how they are called.
        for (int i = 0; i < 6; ++i)
            expected << page->chk_Participants(i)->objectName();
        expected << "btn_New";
        EXPECT_EQ(chainOf(page.get(), "lb_List"), expected);
    }
    {
        // The sample rule combines two shifts, and pum_Shift3 is not among the stops expected for
        // it.
        auto page = openOnFirstRow<cc_ShiftRules::cc_ShiftRules>();
        EXPECT_EQ(chainOf(page.get(), "lb_List"),
                  QStringList({"btn_New", "pum_Type", "pum_Shift1", "pum_Shift2", "pum_MinSumLevel", "btn_Save"}));
    }
}

} // namespace
