/*
 * Checks what assistive technology gets from the roster page: names, descriptions, visibility,
 * focus and tab order. The fixture fills a document with names that carry a text direction mark,
 * then opens the page on a term without a roster. From there the tests move through the stages by
 * real clicks and read the accessible interfaces of the widgets on the way. The order counts,
 * because the grids, the shift buttons and the export menu come into use when the roster has been
 * created.
 */
#include "tests/roster/panel/PageFixture.h"

#include "controls/EditableListBox.h"
#include "controls/ProgramCheckBox.h"
#include "controls/ProgramPopupMenu.h"
#include "platform/Conventions.h"
#include "roster/headers/RosterHeaderDatesListBox.h"
#include "roster/headers/RosterHeaderListBox.h"
#include "roster/headers/RosterHeaderStatisticsListBox.h"
#include "roster/panel/ShiftBevelButton.h"
#include "tests/support/AccessibleWalk.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QAccessibleInterface* accessible(QObject* o)
{
    return QAccessible::queryAccessibleInterface(o);
}

// Null means that the list has no accessible interface or that its interface is not a table. Row
// and column count from zero.
QAccessibleInterface* cellOf(Platform::ListBox* list, int row, int column)
{
    QAccessibleInterface* table = accessible(list);
    return table && table->tableInterface() ? table->tableInterface()->cellAt(row, column) : nullptr;
}

// Monday 2024-01-01 to Sunday 2024-01-07, a holiday on the Tuesday; names
// with a right-to-left override, one shift's name too long for its button.
class RosterPageReading : public PageTest {
protected:
    // U+202E is the right-to-left override. Text wrapped for drawing differs from the stored text,
    // so a name that carries this mark shows which of the two a reader is given.
    const QChar rlo{0x202E};
    const QString holiday = QStringLiteral("New ") + rlo + QStringLiteral("Year");
    const QString longShift = QStringLiteral("A weekday duty whose name is far too long ") + rlo + QStringLiteral("x");

    void SetUp() override
    {
        PageTest::SetUp();
        doc.addRegistrar(QStringLiteral("Ray") + rlo, QStringLiteral("Cy"), 2, QStringLiteral("start"),
                         QStringLiteral("mind ") + rlo + QStringLiteral("the gap"));
        doc.addRegistrar(QStringLiteral("Ng"), QStringLiteral("Ana"), 3);
        doc.addShift({longShift, QStringLiteral("LD"), 496, 0, 1, 0, 0, 31, QString()});
        doc.addShift({QStringLiteral("Clinic ") + rlo, QStringLiteral("CL"), 497, 0, 1, 0, 0, 31, QString()});
        doc.addHoliday(QStringLiteral("2024-01-02"), holiday);
        doc.addTerm(2024, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-01-07"));
        open();
        // Keyboard focus needs an active window. Activation is a request to the window system and
        // may come later, so the test that depends on it waits for the window.
        page->activateWindow();
    }
};

TEST_F(RosterPageReading, EveryStageIsReadAsStoredAndLeavesNoFocusableControlUnnamed)
{
    // The term from SetUp has no roster, so the page starts in the first stage. The same scan for
    // faults then runs again after each change of stage, because different controls are on show.
    ASSERT_EQ(page->CurrentStage(), Stages::CreateRoster);
    EXPECT_EQ(TestSupport::faultsOf(page.get()), "") << "a term without a roster";
    EXPECT_EQ(accessible(page.get())->text(QAccessible::Name), QStringLiteral("Rosters"));

    click(page->btn_Action());
    ASSERT_EQ(page->CurrentStage(), Stages::ChooseParticipants);
    EXPECT_EQ(TestSupport::faultsOf(page.get()), "") << "choosing participants";

    click(page->chk_SelectAll());
    click(page->btn_Action());
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
    // The long shift name has to be cut on its button, or the scan below would not cover a caption
    // that differs from the full name.
    ASSERT_TRUE(page->bb_Shift(0)->isCaptionElided());
    EXPECT_EQ(TestSupport::faultsOf(page.get()), "") << "editing";

    click(page->btn_Validate());
    ASSERT_EQ(page->CurrentStage(), Stages::Validation);
    EXPECT_EQ(TestSupport::faultsOf(page.get()), "") << "the validation view";
}

// The grids of a term without a roster are hidden, and so are their cells.
TEST_F(RosterPageReading, HiddenGridsReportNoCellShowing)
{
    createRoster();
    // A second term, still without a roster, becomes the one on show.
    const std::int64_t second = doc.addTerm(2024, 2, QStringLiteral("2024-02-05"), QStringLiteral("2024-02-11"));
    page->pum_Term_Open();
    // The row's tag is compared with the new term's ID, which proves that the list moved to the
    // second term and did not stay on the first.
    ASSERT_EQ(page->pum_Term()->RowTag(page->pum_Term()->currentIndex()).toLongLong(), second);
    ASSERT_EQ(page->CurrentStage(), Stages::CreateRoster);

    int cells = 0;
    for (Platform::ListBox* grid : std::initializer_list<Platform::ListBox*>{
             page->lb_RegistrarFields(), page->lb_Registrars(), page->lb_HeaderFields(), page->lb_Header(),
             page->lb_Dates(), page->lb_Roster()}) {
        ASSERT_FALSE(grid->isVisible()) << grid->objectName().toStdString();
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c) {
                // The interfaces are asked for although the grid is hidden: a cell must still
                // exist for a reader and say itself that it is invisible.
                QAccessibleInterface* cell = cellOf(grid, r, c);
                ASSERT_NE(cell, nullptr);
                ++cells;
                EXPECT_TRUE(cell->state().invisible) << grid->objectName().toStdString() << " " << r << "," << c;
            }
    }
    // Grids without rows would pass the loops above with nothing checked, so at least one cell
    // must have been seen.
    EXPECT_GT(cells, 0) << "the hidden grids keep cells";

    // Shown again, the cells in view are showing.
    page->pum_Term()->setCurrentIndex(0);
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
    EXPECT_FALSE(cellOf(page->lb_Roster(), 0, 0)->state().invisible);
    EXPECT_FALSE(cellOf(page->lb_RegistrarFields(), 0, 0)->state().invisible);
}

TEST_F(RosterPageReading, TabWalksTheToolPanelInTheOrderOfTheLayout)
{
    // The action button takes no focus, which is why it is missing from the chains below even in
    // the stages where it is clicked.
    EXPECT_EQ(page->btn_Action()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(TestSupport::tabChain(page->pum_Term()), QStringList()) << "a term without a roster";

    click(page->btn_Action());
    EXPECT_EQ(TestSupport::tabChain(page->pum_Term()), QStringList({"chk_SelectAll", "lb_Participants"}));

    click(page->chk_SelectAll());
    click(page->btn_Action());
    // The palette has one button for each of the two shifts, so bb_Shift stands twice at the head
    // of the next chain.
    ASSERT_EQ(page->paletteCount(), 2);
    EXPECT_EQ(TestSupport::tabChain(page->pum_Term()),
              QStringList({"bb_Shift", "bb_Shift", "sb_AllocationType", "sb_RuleValidation", "bb_Help", "btn_resetTerm",
                           "sl_ColumnWidth", "lb_Roster", "btn_Validate"}));

    click(page->btn_Validate());
    ASSERT_EQ(page->CurrentStage(), Stages::Validation);
    // In the validation view the shift buttons and settings drop out of the chain and the exit
    // button takes their place, while the grid and the validate button stay.
    EXPECT_EQ(TestSupport::tabChain(page->pum_Term()), QStringList({"btn_ExitValidation", "lb_Roster", "btn_Validate"}));
}

TEST_F(RosterPageReading, NoGridCellSaysItHasTheFocusOnceTheFocusLeftTheGrid)
{
    createRoster();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->lb_Roster()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(page->lb_Roster()->hasFocus());
    // Counts over the whole grid, so a second cell that claims the focus, or one left behind with
    // it, changes the number.
    const auto focusedCells = [&] {
        int n = 0;
        for (int r = 0; r < page->lb_Roster()->rowCount(); ++r)
            for (int c = 0; c < page->lb_Roster()->columnCount(); ++c)
                n += cellOf(page->lb_Roster(), r, c)->state().focused ? 1 : 0;
        return n;
    };
    EXPECT_EQ(focusedCells(), 1) << "the grid's own cell, while it has the focus";

    QTest::keyClick(page->lb_Roster(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page->btn_Validate());
    EXPECT_EQ(focusedCells(), 0);
    // The first part left the grid by the Tab key. Here a click makes a cell current and the focus
    // is then moved by code, so both ways out are covered.
    clickCell(1, 0);
    page->btn_Validate()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(focusedCells(), 0) << "after a click too";
}

TEST_F(RosterPageReading, TheDatesColumnSaysWhatItsTintShowsAndItsTooltipReadsTheHolidayAsStored)
{
    createRoster();
    RosterHeaderDatesListBox* dates = page->lb_Dates();
    ASSERT_EQ(dates->rowCount(), 7);
    // Rows are days from Monday, 1 January: row 1 is the holiday, row 4 a plain Friday, rows 5 and
    // 6 the weekend. A plain day must have an empty description.
    const struct {
        int row;
        QString description;
    } days[] = {{0, QString()}, {1, holiday}, {4, QString()}, {5, QStringLiteral("Weekend")}, {6, QStringLiteral("Weekend")}};
    for (const auto& d : days) {
        QAccessibleInterface* cell = cellOf(dates, d.row, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), dates->cellText(d.row, 0)) << d.row;
        EXPECT_EQ(cell->text(QAccessible::Description), d.description) << d.row;
    }

    // The tooltip is set as the column paints; shown, it reads the name as stored.
    dates->grab();
    // The stored tooltip is the isolated form, with marks around the name. The accessible name
    // checked further down must be the holiday without them.
    ASSERT_EQ(dates->cellToolTip(1, 0), Platform::isolatedName(holiday));
    const QPoint at = dates->cellRect(1, 0).center();
    QHelpEvent help(QEvent::ToolTip, at, dates->viewport()->mapToGlobal(at));
    QApplication::sendEvent(dates->viewport(), &help);
    QWidget* tip = nullptr;
    // Qt shows a tooltip in a top-level label of its own with this object name, so it is searched
    // for among the application's windows until it is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                tip = w;
        return tip != nullptr;
    }));
    EXPECT_EQ(static_cast<QLabel*>(tip)->text(), Platform::isolatedName(holiday)) << "drawn isolated";
    EXPECT_EQ(accessible(tip)->text(QAccessible::Name), holiday);
    // The label belongs to the application and not to the page, so it is hidden here and does not
    // stay on show for a later test.
    tip->hide();
}

TEST_F(RosterPageReading, TheExportMenuIsReachedFromItsButtonWhileItIsOpen)
{
    // The same interface is used before and after the roster is created: its child count must go
    // from 0 to 1 as the menu is attached to the button.
    QAccessibleInterface* button = accessible(page->btn_Action());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Create"));
    EXPECT_EQ(button->childCount(), 0) << "no menu before the roster exists";

    createRoster();
    QMenu* menu = page->exportMenu();
    ASSERT_EQ(page->btn_Action()->menu(), menu);
    ASSERT_EQ(button->childCount(), 1);
    ASSERT_EQ(button->child(0)->object(), menu);
    EXPECT_TRUE(button->child(0)->state().invisible) << "closed";

    // popup returns at once, where exec would block the test until the menu closed.
    menu->popup(page->btn_Action()->mapToGlobal(QPoint(0, page->btn_Action()->height())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    QAccessibleInterface* open = button->child(0);
    EXPECT_FALSE(open->state().invisible);
    EXPECT_EQ(open->text(QAccessible::Name), QStringLiteral("Export"));
    // The entries are read through the button's own child, the path a reader takes, and not from
    // the menu's actions.
    QStringList items;
    for (int i = 0; i < open->childCount(); ++i)
        items << open->child(i)->text(QAccessible::Name);
    EXPECT_EQ(items, QStringList({"By Registrar", "By Shift"}));
    EXPECT_EQ(TestSupport::faultsOf(page.get()), "");
    menu->hide();
}

} // namespace
