/*
 * Checks what a screen reader is told about pop-up menus, editable boxes, labelled fields and
 * tooltips, by asking Qt's accessibility interfaces directly. Each test puts its controls on the
 * fixture's page, shows it and compares the reading with the text on screen. The two differ on
 * purpose: names are drawn between isolate marks but must be read as they are stored.
 */
#include "controls/ProgramComboBox.h"
#include "controls/ProgramPopupMenu.h"
#include "platform/Conventions.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ShownText.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Qt keeps and owns the interface, so callers must not delete it. It can be null, so the tests
// assert on it before relying on it.
QAccessibleInterface* accessible(QObject* o)
{
    return QAccessible::queryAccessibleInterface(o);
}

// Takes the first label only. An empty result means either no label or a label without text.
QString labelOf(QAccessibleInterface* i)
{
    const auto labels = i->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.front().first->text(QAccessible::Name);
}

// U+202E reverses the display of what follows it, so this is a name that needs isolating. It is
// also a mark of its own that must survive when the isolate marks are removed.
const QString kName = QStringLiteral("Day ") + QChar(0x202E) + QStringLiteral("Duty");

class AccessibleControls : public ::testing::Test {
protected:
    void SetUp() override { page.resize(300, 200); }
    // Parent of the controls that the tests create with new, and so the one that deletes them.
    QWidget page;
};

// A pop-up row drawn with the name isolated is read as the name is stored,
// as the box's value and (on Linux, where Qt names a box by its value) its
// name; the box keeps Qt's shape: its list, its actions, its label.
TEST_F(AccessibleControls, APopUpIsReadByItsRowAsStoredAndByItsLabel)
{
    auto* label = new QLabel(QStringLiteral("Shift 1"), &page);
    auto* menu = new ProgramPopupMenu(&page);
    // The buddy link is what the label relation and the name are expected to come from.
    label->setBuddy(menu);
    menu->AddRow(Platform::ShownText::name(kName), 1);
    menu->AddRow(QStringLiteral("Clinic"), 2);
    page.show();

    QAccessibleInterface* box = accessible(menu);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_EQ(labelOf(box), QStringLiteral("Shift 1"));
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Shift 1")) << "nothing chosen: read by its label";

    menu->SetListIndexOnly(0);
    // Proves that the marks really are in the drawn text. Without this, the reading below could
    // match simply because nothing had been added.
    ASSERT_EQ(menu->currentText(), Platform::isolatedName(kName)) << "drawn isolated";
    EXPECT_EQ(box->text(QAccessible::Value), kName);
#ifdef Q_OS_UNIX
    EXPECT_EQ(box->text(QAccessible::Name), kName);
#endif
    menu->SetListIndexOnly(1);
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("Clinic"));

    ASSERT_EQ(box->childCount(), 1);
    EXPECT_EQ(box->child(0)->object(), menu->view());
    // child() and indexOfChild() must agree, because a screen reader walks the tree in both
    // directions.
    EXPECT_EQ(box->indexOfChild(box->child(0)), 0);
    EXPECT_EQ(box->child(0)->childCount(), 2);
    EXPECT_EQ(box->child(0)->child(0)->text(QAccessible::Name), kName) << "the list's row";
    ASSERT_NE(box->actionInterface(), nullptr);
    EXPECT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
}

TEST_F(AccessibleControls, AnEditableBoxIsReadByItsTextAndItsTextPartByTheLabel)
{
    auto* label = new QLabel(QStringLiteral("Leave Type"), &page);
    auto* box = new ProgramComboBox(&page);
    Platform::labelField(label, box);
    box->AddRow(QStringLiteral("Annual"));
    box->SetTextOnly(QStringLiteral("typed"));
    page.show();

    QAccessibleInterface* read = accessible(box);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(labelOf(read), QStringLiteral("Leave Type"));
    EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("typed"));
    // The text field is an extra child, at index 1, which the pop-up above does not have. It must
    // carry the label as well, because it is the part reported as having the focus.
    ASSERT_EQ(read->childCount(), 2);
    EXPECT_EQ(read->child(1)->object(), box->lineEdit());
    EXPECT_EQ(read->child(1)->text(QAccessible::Name), QStringLiteral("Leave Type"));
    EXPECT_EQ(read->focusChild()->object(), box->lineEdit());
}

TEST_F(AccessibleControls, AnUnseenLabelNamesAFieldForAScreenReaderOnly)
{
    auto* menu = new ProgramPopupMenu(&page);
    menu->setObjectName(QStringLiteral("pum_Year"));
    menu->AddRow(QStringLiteral("2026"));
    menu->SetListIndexOnly(0);
    QLabel* label = Platform::addUnseenLabel(menu, QStringLiteral("Year"));
    page.show();
    // Asked only after the page is shown, since on a hidden page any label would count as not
    // visible.
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(label->buddy(), menu);
    EXPECT_EQ(labelOf(accessible(menu)), QStringLiteral("Year"));
}

// Finds the tooltip among all top-level widgets by the object name Qt gives it, skipping hidden
// ones. Returns null if none appears before the wait runs out.
QWidget* shownTip()
{
    QWidget* tip = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                tip = w;
        return tip != nullptr;
    });
    return tip;
}

// A tooltip shows names isolated; read out, it has them as stored, and a
// tooltip shown by Qt itself is read without the isolate marks.
TEST_F(AccessibleControls, AShownTooltipIsReadWithoutTheIsolateMarks)
{
    page.show();
    const Platform::ShownText tip = Platform::ShownText(QStringLiteral("Holiday: ")) + Platform::ShownText::name(kName);
    // Tooltip positions are in screen coordinates, hence the mapping from the page.
    Platform::showToolTip(page.mapToGlobal(QPoint(10, 10)), tip, &page);
    QWidget* label = shownTip();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(static_cast<QLabel*>(label)->text(), tip.drawn());
    EXPECT_EQ(accessible(label)->text(QAccessible::Name), QStringLiteral("Holiday: ") + kName);
    EXPECT_EQ(accessible(label)->role(), QAccessible::ToolTip);

    // This one goes straight to Qt, past showToolTip, so there is no ShownText to take the stored
    // name from and the marks must come off the drawn text.
    QToolTip::showText(page.mapToGlobal(QPoint(20, 20)), QStringLiteral("Not ") + Platform::isolatedName(kName), &page);
    // Looked up again, as Qt may reuse the old label or make a new one.
    label = shownTip();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(accessible(label)->text(QAccessible::Name), QStringLiteral("Not ") + kName);
    // The search in shownTip covers the whole application, so a tip left open could be found by a
    // later test.
    QToolTip::hideText();
}

} // namespace
