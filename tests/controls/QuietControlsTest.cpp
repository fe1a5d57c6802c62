/*
 * Checks four input controls that share one contract: a bool gate decides whether a value change
 * raises the control's own event, and a quiet set changes the value without raising it and leaves
 * the gate open. A table describes each control through function objects, and three parameterised
 * tests run the same steps on every entry. The fixture creates the control first and attaches the
 * counter last, so that the setup itself is not counted. The remaining tests cover what belongs to
 * single controls: choosing a row by tag, adding and removing rows, clearing text, setting from
 * inside a handler, and dates held next to the text.
 */
#include "controls/ProgramCheckBox.h"
#include "controls/ProgramComboBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "platform/Conventions.h"
#include "platform/Exceptions.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// One member of the family, described by what a test does to it.
struct QuietCase {
    const char* name;
    std::function<QWidget*(QWidget* holder)> make;
    // Returns a reference, so a test can both read the gate and close it.
    std::function<bool&(QWidget*)> gate;
    // Connects every event the control raises to the counter.
    std::function<void(QWidget*, int& raised)> listen;
    std::function<void(QWidget*)> quietSet;
    std::function<QString(QWidget*)> value;
    QString quietValue;
    std::function<void(QWidget*)> directSet;
    int directRaises;
    std::function<void(QWidget*)> userEdit;
    // A quiet set in which the assignment itself throws.
    std::function<void(QWidget*)> failingQuietSet;
};

// Throws once from the base control's own notification, inside the assignment.
template <typename Signal>
void throwOnceFrom(QWidget* w, Signal signal)
{
    // Held through a shared pointer because the lambda's own captures are const; a plain captured
    // bool could not be cleared.
    auto armed = std::make_shared<bool>(true);
    // The cast goes to the class that declares the signal, taken from the signal's type, as
    // QWidget does not have it. With w as context the connection ends with the widget.
    QObject::connect(static_cast<typename QtPrivate::FunctionPointer<Signal>::Object*>(w), signal, w, [armed] {
        // Disarmed before the throw, so edits made later in the same test go through normally.
        if (*armed) {
            *armed = false;
            throw RuntimeException(QStringLiteral("The base control failed."));
        }
    });
}

ProgramPopupMenu* filledPopup(QWidget* holder)
{
    auto* m = new ProgramPopupMenu(holder);
    for (int i = 0; i < 4; ++i)
        m->AddRow(QStringLiteral("Row %1").arg(i), i * 10);
    return m;
}

// The lambdas cast without a check, so each entry's functions must only get the widget its own
// make returned.
const QuietCase kCases[] = {
    {"ProgramTextField",
     [](QWidget* h) -> QWidget* { return new ProgramTextField(h); },
     [](QWidget* w) -> bool& { return static_cast<ProgramTextField*>(w)->TriggerTextChangeEvent; },
     [](QWidget* w, int& n) { QObject::connect(static_cast<ProgramTextField*>(w), &ProgramTextField::TextChange, [&n] { ++n; }); },
     [](QWidget* w) { static_cast<ProgramTextField*>(w)->SetValueOnly(QStringLiteral("Quiet")); },
     [](QWidget* w) { return static_cast<ProgramTextField*>(w)->text(); },
     QStringLiteral("Quiet"),
     [](QWidget* w) { static_cast<ProgramTextField*>(w)->setText(QStringLiteral("Direct")); },
     1,
     [](QWidget* w) { QTest::keyClicks(w, QStringLiteral("ab")); },
     [](QWidget* w) {
         // QLineEdit emits textChanged while its text is being set, so the exception leaves
         // through the middle of the quiet set.
         throwOnceFrom(w, &QLineEdit::textChanged);
         static_cast<ProgramTextField*>(w)->SetValueOnly(QStringLiteral("Fails"));
     }},
    {"ProgramCheckBox",
     [](QWidget* h) -> QWidget* { return new ProgramCheckBox(QStringLiteral("Box"), h); },
     [](QWidget* w) -> bool& { return static_cast<ProgramCheckBox*>(w)->ActionEnabled; },
     [](QWidget* w, int& n) { QObject::connect(static_cast<ProgramCheckBox*>(w), &ProgramCheckBox::Action, [&n] { ++n; }); },
     [](QWidget* w) { static_cast<ProgramCheckBox*>(w)->SetValueOnly(true); },
     [](QWidget* w) { return QString::number(static_cast<ProgramCheckBox*>(w)->isChecked()); },
     QStringLiteral("1"),
     [](QWidget* w) { static_cast<ProgramCheckBox*>(w)->setChecked(true); },
     1,
     [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); },
     [](QWidget* w) {
         throwOnceFrom(w, &QCheckBox::toggled);
         static_cast<ProgramCheckBox*>(w)->SetValueOnly(true);
     }},
    {"ProgramPopupMenu",
     [](QWidget* h) -> QWidget* { return filledPopup(h); },
     [](QWidget* w) -> bool& { return static_cast<ProgramPopupMenu*>(w)->TriggerChangeEvent; },
     [](QWidget* w, int& n) {
         QObject::connect(static_cast<ProgramPopupMenu*>(w), &ProgramPopupMenu::ChangeTriggered, [&n] { ++n; });
     },
     [](QWidget* w) { static_cast<ProgramPopupMenu*>(w)->SetListIndexOnly(2); },
     [](QWidget* w) { return QString::number(static_cast<ProgramPopupMenu*>(w)->currentIndex()); },
     QStringLiteral("2"),
     [](QWidget* w) { static_cast<ProgramPopupMenu*>(w)->setCurrentIndex(1); },
     1,
     [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); },
     // A row that does not exist is refused by the menu itself.
     [](QWidget* w) { static_cast<ProgramPopupMenu*>(w)->SetListIndexOnly(99); }},
    {"ProgramComboBox",
     [](QWidget* h) -> QWidget* {
         auto* c = new ProgramComboBox(h);
         c->AddRow(QStringLiteral("Annual"));
         c->AddRow(QStringLiteral("Sick"));
         return c;
     },
     [](QWidget* w) -> bool& { return static_cast<ProgramComboBox*>(w)->EnableChangeEvent; },
     [](QWidget* w, int& n) {
         auto* c = static_cast<ProgramComboBox*>(w);
         QObject::connect(c, &ProgramComboBox::Change, [&n] { ++n; });
         QObject::connect(c, &ProgramComboBox::TextChanged, [&n] { ++n; });
     },
     [](QWidget* w) { static_cast<ProgramComboBox*>(w)->SetTextOnly(QStringLiteral("Study")); },
     [](QWidget* w) { return static_cast<ProgramComboBox*>(w)->currentText(); },
     QStringLiteral("Study"),
     // A row choice changes the selection and the text: both events.
     [](QWidget* w) { static_cast<ProgramComboBox*>(w)->setCurrentIndex(1); },
     2,
     [](QWidget* w) { QTest::keyClicks(static_cast<ProgramComboBox*>(w)->lineEdit(), QStringLiteral("x")); },
     [](QWidget* w) {
         throwOnceFrom(w, &QComboBox::editTextChanged);
         static_cast<ProgramComboBox*>(w)->SetTextOnly(QStringLiteral("Fails"));
     }},
};

void PrintTo(const QuietCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuietControlTest : public ::testing::TestWithParam<QuietCase> {
protected:
    void SetUp() override
    {
        holder.resize(300, 100);
        control = GetParam().make(&holder);
        control->setGeometry(10, 10, 200, 24);
        holder.show();
        GetParam().listen(control, raised);
    }
    // Parent and owner of the control, which is why nothing deletes control.
    QWidget holder;
    QWidget* control = nullptr;
    int raised = 0;
};

} // namespace

TEST_P(QuietControlTest, QuietSetRaisesNothingAndLeavesTheGateOpen)
{
    const QuietCase& c = GetParam();
    EXPECT_TRUE(c.gate(control));
    c.gate(control) = false; // closed by hand: the quiet set opens it again
    c.quietSet(control);
    EXPECT_EQ(c.value(control), c.quietValue);
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(c.gate(control));
}

TEST_P(QuietControlTest, DirectAssignmentAndUserEditsRaiseWhileOpenOnly)
{
    const QuietCase& c = GetParam();
    c.directSet(control);
    EXPECT_EQ(raised, c.directRaises);

    raised = 0;
    c.userEdit(control);
    // A lower bound, since one edit may raise several times: typing "ab" changes the text twice.
    EXPECT_GE(raised, 1);

    raised = 0;
    c.gate(control) = false;
    c.userEdit(control);
    EXPECT_EQ(raised, 0);
}

TEST_P(QuietControlTest, FailedQuietSetStillReopensTheGateForUserEdits)
{
    const QuietCase& c = GetParam();
    // The exception must reach the caller, yet the gate has to be open afterwards; otherwise the
    // control would ignore the user from then on. The last edit shows that events really flow
    // again.
    EXPECT_THROW(c.failingQuietSet(control), RuntimeException);
    EXPECT_TRUE(c.gate(control));
    EXPECT_EQ(raised, 0);
    c.userEdit(control);
    EXPECT_GE(raised, 1);
}

// Test names come from the case names, which GoogleTest requires to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Family, QuietControlTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

TEST(ProgramPopupMenuTest, SelectRowTagValueTakesTheFirstEqualTagOrNone)
{
    struct Row {
        QVariant value;
        int selectedBefore;
        int expected;
    };
    // Expected numbers are positions in the tag list 1, 4, 7, 3, 9, 7 added below: 9 sits at 4 and
    // qint64(4) at 1. A start of -1 means nothing selected.
    const Row rows[] = {
        {7, -1, 2},             // rows 2 and 5 both carry 7
        {9, 0, 4},
        {qint64(4), 0, 1},      // integers of another width compare equal
        {8, 3, -1},             // no such tag: an existing selection becomes none
        {QVariant(), 3, -1},
    };
    for (const Row& r : rows) {
        ProgramPopupMenu menu;
        for (int tag : {1, 4, 7, 3, 9, 7})
            menu.AddRow(QString::number(tag), tag);
        menu.SetListIndexOnly(r.selectedBefore);
        int raised = 0;
        QObject::connect(&menu, &ProgramPopupMenu::ChangeTriggered, [&] { ++raised; });
        menu.SelectRowTagValue(r.value);
        EXPECT_EQ(menu.currentIndex(), r.expected) << r.value.toString().toStdString();
        EXPECT_EQ(raised, 0);
        EXPECT_TRUE(menu.TriggerChangeEvent);
    }

    ProgramPopupMenu empty;
    // An empty menu has no tag to match and stays at -1.
    empty.SelectRowTagValue(7);
    EXPECT_EQ(empty.currentIndex(), -1);
}

TEST(ProgramPopupMenuTest, AddingRowsSelectsNothingAndRaisesNothing)
{
    ProgramPopupMenu menu;
    int raised = 0;
    QObject::connect(&menu, &ProgramPopupMenu::ChangeTriggered, [&] { ++raised; });
    menu.AddRow(QStringLiteral("2025"), 2025);
    menu.AddRow(QStringLiteral("2026"), 2026);
    // A plain QComboBox makes the first row added to an empty box current; this menu stays at -1.
    EXPECT_EQ(menu.currentIndex(), -1);
    // Gives the menu a selection to lose, so removing the rows would show up if it raised.
    menu.SetListIndexOnly(1);
    menu.RemoveAllRows();
    EXPECT_EQ(menu.RowCount(), 0);
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(menu.TriggerChangeEvent);
}

TEST(ProgramComboBoxTest, SetTextOnlyClearsTheTextQuietly)
{
    ProgramComboBox box;
    box.AddRow(QStringLiteral("Annual"));
    box.setEditText(QStringLiteral("Conference"));
    int raised = 0;
    QObject::connect(&box, &ProgramComboBox::Change, [&] { ++raised; });
    QObject::connect(&box, &ProgramComboBox::TextChanged, [&] { ++raised; });
    box.SetTextOnly(QString());
    EXPECT_EQ(box.currentText(), QString());
    EXPECT_EQ(raised, 0);
    // A row added later neither takes over the text nor raises.
    box.SetTextOnly(QStringLiteral("Typed"));
    box.AddRow(QStringLiteral("Sick"));
    EXPECT_EQ(box.currentText(), QStringLiteral("Typed"));
    EXPECT_EQ(raised, 0);
}

TEST(ProgramCheckBoxTest, QuietSetInsideItsOwnHandlerDoesNotReenter)
{
    QWidget holder;
    auto* box = new ProgramCheckBox(QStringLiteral("All levels"), &holder);
    box->setGeometry(0, 0, 120, 24);
    holder.show();
    int calls = 0;
    QObject::connect(box, &ProgramCheckBox::Action, [&] {
        ++calls;
        // The click has just checked the box, so this really changes the value back. Without the
        // closed gate it would raise Action again from inside the handler and calls would pass 1.
        box->SetValueOnly(false);
    });
    // The indicator sits at the left edge; y = 12 is the middle of the 24-pixel height.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 12));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->ActionEnabled);
}

TEST(ProgramTextFieldTest, DateFieldKeepsItsDateAsDataUntilTheUserTypes)
{
    ProgramTextField field;
    int raised = 0;
    QObject::connect(&field, &ProgramTextField::TextChange, [&] { ++raised; });

    const QDate d(2026, 3, 16);
    field.SetDateValue(d); // as a picked date: the page's handler saves it
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(field.DateValue(), d);
    EXPECT_EQ(field.text(), Platform::displayDate(d));

    field.SetDateValueOnly(QDate(1999, 12, 31));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(field.DateValue(), QDate(1999, 12, 31));

    // One key is enough: the stored date is dropped as soon as the user edits the text.
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_FALSE(field.DateValue().isValid());

    // A date is set again so that there is one to lose; replacing the text in code drops it too.
    field.SetDateValueOnly(d);
    field.SetValueOnly(QString());
    EXPECT_FALSE(field.DateValue().isValid());
    EXPECT_EQ(field.text(), QString());
}
