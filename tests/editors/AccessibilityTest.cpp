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
#include "tests/support/SampleDocument.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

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
    const auto labels = i->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.front().first->text(QAccessible::Name);
}

QString cellName(EditableListBox* list, int row, int column)
{
    QAccessibleInterface* table = accessible(list);
    if (!table || !table->tableInterface())
        return QStringLiteral("<no table>");
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

struct Field {
    const char* object;
    const char* name;
};

struct PageCase {
    const char* page;
    std::function<std::unique_ptr<QWidget>()> make;
    std::vector<Field> fields;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.page;
}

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

class PageFields : public TestSupport::DocumentTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageFields, EveryFieldIsNamedByItsLabel)
{
    const std::unique_ptr<QWidget> page = GetParam().make();
    for (const Field& f : GetParam().fields) {
        auto* w = page->findChild<QWidget*>(QString::fromLatin1(f.object));
        ASSERT_NE(w, nullptr) << f.object;
        EXPECT_EQ(accessibleName(w), QString::fromLatin1(f.name)) << f.object;
        // A field beside its label is linked to it.
        const QList<QLabel*> labels = page->findChildren<QLabel*>();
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
        if (!control.match(w->objectName()).hasMatch())
            continue;
        ++checked;
        EXPECT_FALSE(accessibleName(w).trimmed().isEmpty()) << w->objectName().toStdString();
    }
    EXPECT_GE(checked, static_cast<int>(GetParam().fields.size()));
}

INSTANTIATE_TEST_SUITE_P(Pages, PageFields, ::testing::ValuesIn(pageCases()),
                         [](const auto& info) { return std::string(info.param.page); });

// ---------------------------------------------------------------- names from the document

// Drawn, each name sits in isolate marks; read out, it is the name as stored.
class StoredNames : public TestSupport::DocumentTest {
protected:
    const QString last = QStringLiteral("Ab") + QChar(0x202E) + QStringLiteral("cd");
    const QString first = QStringLiteral("Jo") + QChar(0x2067) + QStringLiteral("e");
    TestSupport::SampleDocument doc;
};

TEST_F(StoredNames, RegistrarRowsTitlesAndLeaveTypesReadAsStored)
{
    const auto reg = doc.addRegistrar(last, first, 1);
    const QString type = QStringLiteral("Stu") + QChar(0x202E) + QStringLiteral("dy");
    doc.addLeave(reg, type, QStringLiteral("2024-02-01"), QStringLiteral("2024-02-02"));
    cc_Registrars::cc_Registrars page;
    page.show();
    page.Opened();
    page.lb_Registrars()->setSelectedRow(0);

    EXPECT_EQ(page.lb_Registrars()->cellText(0, 0), EditorTesting::shownFullName(last, first)) << "drawn isolated";
    EXPECT_EQ(cellName(page.lb_Registrars(), 0, 0), last + QStringLiteral(", ") + first);
    EXPECT_EQ(accessible(page.lbl_TitleRegistrar())->text(QAccessible::Name), last + QStringLiteral(", ") + first);
    EXPECT_EQ(cellName(page.lb_Leave(), 0, 3), type);

    // A name typed in is read as typed, in the list and in the title.
    page.tf_FirstName()->setFocus();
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
    const auto a = doc.addShift({last, first, 496, 0, 1, 0, 0, 31, first});
    const auto b = doc.addShift({QStringLiteral("Plain"), QStringLiteral("P"), 496, 0, 1, 0, 0, 31, QString()});
    doc.addAllowTogetherRule(a, b);
    doc.addHoliday(QStringLiteral("2024-01-26"), last);

    {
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
        kind->SelectRowTagValue(QStringLiteral("AllowTogether"));
        rules.RefreshListbox();
        ASSERT_EQ(rules.lb_List()->rowCount(), 1);
        EXPECT_EQ(cellName(rules.lb_List(), 0, 1), last);
        EXPECT_EQ(cellName(rules.lb_List(), 0, 2), QStringLiteral("Plain"));
        auto* shift1 = rules.findChild<ProgramPopupMenu*>(QStringLiteral("pum_Shift1"));
        ASSERT_NE(shift1, nullptr);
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
        year->SetListIndexOnly(year->findText(QStringLiteral("2024")));
        holidays.RefreshListbox();
        ASSERT_GE(holidays.lb_List()->rowCount(), 1);
        holidays.lb_List()->setSelectedRow(0);
        EXPECT_EQ(cellName(holidays.lb_List(), 0, 1), last);
        EXPECT_EQ(accessible(holidays.lbl_TitleSingle())->text(QAccessible::Name), last);
    }
}

} // namespace
