/*
 * Drives the roster page through its own widgets and checks what it shows, what it says and what
 * it stores. A test usually fills the document and lets makeTerm open the page and create the
 * roster; it then clicks cells, presses palette buttons, sends keys or holds modifiers. The
 * pressed palette button is the state many checks turn on, since the grid, the statistics, the
 * dates and the mode label must follow it. Other tests cover validation, reset, edit items, layout
 * and accessible names, and the last ones feed in overlong names and names with direction marks.
 */
#include "tests/roster/panel/PageFixture.h"

#include "controls/EditableListBox.h"
#include "controls/ModifierKeyTimer.h"
#include "controls/ProgramCheckBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/SegmentedButton.h"
#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/widgets/QtServices.h"
#include "roster/headers/RosterHeaderDatesListBox.h"
#include "roster/headers/RosterHeaderListBox.h"
#include "roster/headers/RosterHeaderStatisticsListBox.h"
#include "roster/model/Roster.h"
#include "roster/panel/RosterCsvExport.h"
#include "roster/panel/ShiftBevelButton.h"
#include "roster/panel/ShiftStatsCanvas.h"
#include "tests/support/TextOrder.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The mode label's assign text: the shift's name isolated.
QString assignText(const char* shift, const char* kind)
{
    // There is no space between the name and the bracket: shift Alpha with kind block gives
    // "Assign ", the isolated name, then "(block)". The isolate marks are part of the expected
    // text, so a plain "Assign Alpha(block)" would not match.
    return QStringLiteral("Assign ") + Platform::isolatedName(QString::fromLatin1(shift)) + QLatin1Char('(')
        + QString::fromLatin1(kind) + QLatin1Char(')');
}

using TestSupport::readsInOrder;

using Modes = RosterListBox::Modes;

// Four weekdays Monday 2024-01-01 to Thursday 2024-01-04; registrars Ng (2) and Oak (3).
class RosterPageTools : public PageTest {
protected:
    // The two registrars end up in columns 0 and 1 in this order. A test that adds a registrar of
    // level 1 must expect that one ahead of them, so these column numbers hold only for tests that
    // add nobody.
    void SetUp() override
    {
        PageTest::SetUp();
        ng = doc.addRegistrar("Ng", "Ana", 2);
        oak = doc.addRegistrar("Oak", "Bo", 3);
    }
    // The shifts go in before the term, and their IDs are kept in the order of the names, so
    // shiftIDs[i] belongs to palette button i. The list is appended to and not cleared, so a
    // second call in one test would break that match. The short name is the first two characters,
    // "Al" for Alpha.
    void makeTerm(const QStringList& shiftNames)
    {
        for (const QString& name : shiftNames)
            shiftIDs.push_back(doc.addShift({name, name.left(2), 496, 0, 1, 0, 0, 31, ""}));
        term = doc.addTerm(2024, 1, "2024-01-01", "2024-01-04");
        open();
        createRoster();
    }
    // The modifier state is set in the test's service and the page's timer is ticked by hand. The
    // mode has therefore changed when this returns, without waiting for the timer or for real
    // keys.
    void holdModifiers(Qt::KeyboardModifiers m)
    {
        services.modifiers->state = m;
        page->RosterModifierKeyTimer()->Tick();
    }
    // Gives the index of the button that is down, or -1 when none is. With two down the test is
    // marked as failed, but the scan goes on and returns the later one.
    int pressedButton() const
    {
        int pressed = -1;
        for (int i = 0; i < page->paletteCount(); ++i)
            if (page->bb_Shift(i)->isChecked()) {
                EXPECT_EQ(pressed, -1) << "one button down at a time";
                pressed = i;
            }
        return pressed;
    }

    std::int64_t ng = 0, oak = 0, term = 0;
    // Filled by makeTerm only; tests that add their shifts themselves leave it empty and must not
    // index it.
    std::vector<std::int64_t> shiftIDs;
};

TEST_F(RosterPageTools, ThePaletteFollowsTheTermAndOnePressedButtonMakesTheActiveShift)
{
    makeTerm({"Alpha", "Bravo", "Charlie"});
    ASSERT_EQ(page->paletteCount(), 3);
    // This is the highest index rather than the count, so three buttons give 2.
    EXPECT_EQ(page->ShiftButtonUbound(), 2);
    for (int i = 0; i < 3; ++i) {
        // Buttons stand 27 pixels apart from the top of the palette, here at 0, 27 and 54, and
        // each counter must sit level with its button.
        EXPECT_EQ(page->bb_Shift(i)->y(), 27 * i);
        EXPECT_EQ(page->sc_Shift(i)->y(), page->bb_Shift(i)->y());
        EXPECT_EQ(page->bb_Shift(i)->Shift_ID(), shiftIDs[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(pressedButton(), 0);
    EXPECT_EQ(page->lbl_Mode()->text(), assignText("Alpha", "block"));

    click(page->bb_Shift(2));
    EXPECT_EQ(pressedButton(), 2);
    // The grid, the statistics header and the dates list each report an active shift of their own,
    // so all three are asked. One that was not told of the press would go on working with Alpha.
    EXPECT_EQ(page->lb_Roster()->ActiveShift()->Shift_ID(), shiftIDs[2]);
    EXPECT_EQ(page->lb_Header()->ActiveShiftId(), shiftIDs[2]);
    EXPECT_EQ(page->lb_Dates()->ActiveShift()->Shift_ID(), shiftIDs[2]);
    EXPECT_EQ(page->lbl_Mode()->text(), assignText("Charlie", "block"));
    click(page->bb_Shift(2));
    EXPECT_EQ(pressedButton(), 2) << "pressing the pressed button keeps it down";

    // A click assigns the pressed shift and its counter follows.
    EXPECT_EQ(page->sc_Shift(2)->text(), "0/4");
    // Charlie has one slot on each of the four days, hence the 4 after the stroke. This click
    // fills the first day; the loop below fills the other three for the second registrar, which
    // takes the counter from 1/4 to 4/4 and changes its colour.
    clickCell(0, 0);
    EXPECT_EQ(page->sc_Shift(2)->text(), "1/4");
    EXPECT_EQ(page->sc_Shift(2)->textColor(), Roster::ShiftStatsCanvas::kIncompleteColor);
    // The statistics have a row for each shift and a column for each registrar: row 2 is Charlie,
    // column 0 is Ng.
    EXPECT_EQ(page->lb_Header()->cellText(2, 0), "1");
    for (int r = 1; r < 4; ++r)
        clickCell(r, 1);
    EXPECT_EQ(page->sc_Shift(2)->text(), "4/4");
    EXPECT_EQ(page->sc_Shift(2)->textColor(), Roster::ShiftStatsCanvas::kCompleteColor);
    EXPECT_EQ(page->sc_Shift(0)->text(), "0/4");

    // Another term with fewer shifts: the palette shrinks, its first shift is active.
    Module_Database::db().ExecuteSQL("DELETE FROM Shifts WHERE Shift_ID <> ?", {static_cast<long long>(shiftIDs[1])});
    doc.addTerm(2024, 2, "2024-02-05", "2024-02-06");
    open();
    createRoster();
    EXPECT_EQ(page->paletteCount(), 1);
    EXPECT_EQ(pressedButton(), 0);
    // Bravo is the one shift left, so button 0 now carries shiftIDs[1]. From here on the index
    // into shiftIDs no longer equals the button's index.
    EXPECT_EQ(page->ActiveShift()->Shift_ID(), shiftIDs[1]);
}

TEST_F(RosterPageTools, ArrowKeysMoveThePaletteAndSwitchRulesEvenWhenTheGridHasTheFocus)
{
    makeTerm({"Alpha", "Bravo", "Charlie"});
    RosterListBox* grid = page->lb_Roster();
    grid->setFocus();
    // The steps build on each other, each starting from the state the last one left. Up and Down
    // stop at the ends instead of wrapping: Up on button 0 stays at 0 and a third Down stays at 2.
    // Right switches the rules off, Left switches them on, and repeating either changes nothing.
    struct Step {
        int key;
        int pressed;
        bool rules;
    } steps[] = {
        {Qt::Key_Up, 0, true},    {Qt::Key_Down, 1, true}, {Qt::Key_Down, 2, true}, {Qt::Key_Down, 2, true},
        {Qt::Key_Up, 1, true},    {Qt::Key_Right, 1, false}, {Qt::Key_Right, 1, false}, {Qt::Key_Left, 1, true},
        {Qt::Key_Left, 1, true},
    };
    for (const Step& s : steps) {
        key(grid, s.key);
        EXPECT_EQ(pressedButton(), s.pressed) << s.key;
        EXPECT_EQ(page->ActiveShift()->Shift_ID(), shiftIDs[static_cast<size_t>(s.pressed)]) << s.key;
        EXPECT_EQ(grid->ValidateRules(), s.rules) << s.key;
        // Segment 0 is On and segment 1 is Off, so the index runs opposite to the boolean.
        EXPECT_EQ(page->sb_RuleValidation()->selectedIndex(), s.rules ? 0 : 1) << s.key;
        EXPECT_EQ(grid->selectedRow(), -1) << "the grid did not take the arrow";
    }
    EXPECT_EQ(page->lbl_Mode()->text(), assignText("Bravo", "block"));

    // Outside the editing stage the keys are the controls' own.
    click(page->btn_Validate());
    // In the validation view the same key must leave button 1 pressed, although there is still a
    // button below it to move to.
    key(grid, Qt::Key_Down);
    EXPECT_EQ(pressedButton(), 1);
    // Escape leaves the validation view, wherever the focus is.
    key(grid, Qt::Key_Escape);
    EXPECT_EQ(page->CurrentStage(), Stages::EditRoster);
    EXPECT_EQ(grid->Mode(), Modes::Assign);
}

TEST_F(RosterPageTools, ModifierKeysSetTheModeOnlyWhileEditing)
{
    makeTerm({"Alpha"});
    RosterListBox* grid = page->lb_Roster();
    // The order matters because the mode depends on what was held before. Shift pressed from
    // nothing gives Leave, but Shift still down after Shift and Control were held together gives
    // Assign. Letting go of the two keys one after the other therefore does not pass through
    // Leave.
    struct Step {
        Qt::KeyboardModifiers held;
        Modes mode;
        QString label;
    } steps[] = {
        {Qt::ShiftModifier, Modes::Leave, "Assign Leave"},
        {Qt::ShiftModifier | Qt::ControlModifier, Modes::Select, "Select shifts"},
        {Qt::ShiftModifier, Modes::Assign, assignText("Alpha", "block")},
        {Qt::NoModifier, Modes::Assign, assignText("Alpha", "block")},
    };
    for (const Step& s : steps) {
        holdModifiers(s.held);
        EXPECT_EQ(grid->Mode(), s.mode) << s.label.toStdString();
        EXPECT_EQ(page->lbl_Mode()->text(), s.label);
    }
    // Segment 1 is single and segment 0 is block. The label's bracket and the grid's own flag must
    // change together, since the flag is what the grid reports and the label is what the user
    // reads.
    page->sb_AllocationType_Pressed(1);
    EXPECT_EQ(page->lbl_Mode()->text(), assignText("Alpha", "single"));
    EXPECT_FALSE(grid->AssignShiftBlocks());
    page->sb_AllocationType_Pressed(0);
    EXPECT_EQ(page->lbl_Mode()->text(), assignText("Alpha", "block"));

    click(page->btn_Validate());
    // Ticks still arrive during validation. None of these three may replace the Validation mode or
    // rewrite the label, including the last one, which while editing would lead back to Assign.
    holdModifiers(Qt::ShiftModifier);
    holdModifiers(Qt::ControlModifier);
    holdModifiers(Qt::NoModifier);
    EXPECT_EQ(grid->Mode(), Modes::Validation);
    EXPECT_EQ(page->lbl_Mode()->text(), assignText("Alpha", "block"));
}

TEST_F(RosterPageTools, ValidationShowsItsReportAndExitKeepsTheRosterShown)
{
    // The report starts with a count sentence, then an empty line, then one issue per line with no
    // line end after the last. The wording is the same for one issue as for several, and an empty
    // list gives a sentence of its own.
    EXPECT_EQ(Page::ValidationReportText({}), "No issues found :)");
    const QString eol = Platform::kLineEnd;
    EXPECT_EQ(Page::ValidationReportText({"one"}), "1 issues found." + eol + eol + "one");
    EXPECT_EQ(Page::ValidationReportText({"a", "b", "c"}), "3 issues found." + eol + eol + "a" + eol + "b" + eol + "c");

    makeTerm({"Alpha"});
    clickCell(0, 0);
    EXPECT_TRUE(enabled("EditUndo"));
    // The daily roster held now is compared with the one held after the exit. A check of the cell
    // text alone would also pass if the same roster had been loaded again.
    const auto held = Roster::CurrentTermDailyRoster();
    click(page->btn_Validate());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].title, "Validation Report");
    // One of the four slots was filled above, which leaves three to report.
    EXPECT_TRUE(texts[0].text.startsWith("3 issues found.")) << texts[0].text.toStdString();
    EXPECT_EQ(texts[0].width, 600);
    EXPECT_EQ(texts[0].height, 600);
    EXPECT_FALSE(enabled("EditUndo"));
    const QString cell = page->lb_Roster()->cellText(0, 0);

    click(page->btn_ExitValidation());
    EXPECT_EQ(page->CurrentStage(), Stages::EditRoster);
    EXPECT_FALSE(page->PostValidation());
    EXPECT_EQ(page->lb_Roster()->cellText(0, 0), cell);
    EXPECT_EQ(Roster::CurrentTermDailyRoster(), held) << "not read again";
    // Entering validation switched Undo off, and leaving it does not bring the earlier step back.
    EXPECT_FALSE(enabled("EditUndo"));
}

TEST_F(RosterPageTools, HelpNamesTheShortcutKeyInItsTwentySevenLines)
{
    makeTerm({"Alpha"});
    click(page->bb_Help());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].title, "Help");
    EXPECT_EQ(texts[0].width, 600);
    const QStringList lines = texts[0].text.split(Platform::kLineEnd);
    ASSERT_EQ(lines.size(), 27);
    EXPECT_EQ(lines[0], "MODES");
    EXPECT_EQ(lines[2], QString::fromUtf8("\u2022 Use \u2191/\u2193 keys to select the shift type to be assigned"));
    EXPECT_EQ(lines[11], QString::fromUtf8("\u2022 Press and hold ctl"));
    EXPECT_EQ(lines[13], QString::fromUtf8("\u2022 ctl+X to cut shifts"));
    EXPECT_EQ(lines[26], QString::fromUtf8("\u2022 Finally, assign all the single shifts"));
    EXPECT_TRUE(lines[5].isEmpty());
}

TEST_F(RosterPageTools, ResetAsksInARealDialogAndUndoAfterwardsBringsBackNoFragment)
{
    makeTerm({"Alpha"});
    clickCell(0, 0);
    clickCell(1, 1);
    // A leave day over an assignment: its undo step holds the assignment.
    holdModifiers(Qt::ShiftModifier);
    clickCell(0, 0);
    holdModifiers(Qt::NoModifier);
    // The row is compared as text, so the order of dates and fields counts, and so does Shift_ID
    // 1, which the document's first shift gets. Each day holds one slot with nobody allocated.
    const QString free = R"({"2024-01-01":[{"Shift_ID":1,"AllocatedReg":null}],"2024-01-02":[{"Shift_ID":1,"AllocatedReg":null}],)"
                         R"("2024-01-03":[{"Shift_ID":1,"AllocatedReg":null}],"2024-01-04":[{"Shift_ID":1,"AllocatedReg":null}]})";
    const QString before = stored(term, "DailyRoster");
    // Without something to clear, the check after the reset would pass even if the reset did
    // nothing.
    ASSERT_NE(before, free);

    // The real question, answered from inside its own event loop.
    auto previous = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    // This must be called before the click that opens the box, because that click does not return
    // until the box is closed. The zero timer fires inside the box's own event loop and presses
    // the button with this caption. The caption is captured by copy, as the timer runs after this
    // call has ended. If no message box is up, the assertion ends the timer's function and nothing
    // is pressed.
    auto answer = [](const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Do you really want to clear the roster?");
            EXPECT_EQ(box->informativeText(), "The current term will be reset to blank.");
            for (QAbstractButton* b : box->buttons())
                if (b->text() == caption)
                    b->click();
        });
    };
    // Cancel comes first, while there is still a roster to lose: the stored text must stay exactly
    // the same.
    answer("Cancel");
    click(page->btn_resetTerm());
    EXPECT_EQ(stored(term, "DailyRoster"), before);
    answer("Proceed");
    click(page->btn_resetTerm());
    Platform::setDialogService(previous);
    EXPECT_EQ(stored(term, "DailyRoster"), free);
    EXPECT_EQ(page->sc_Shift(0)->text(), "0/4");
    EXPECT_EQ(page->lb_Roster()->cellText(0, 0), "");

    // Undo either takes the whole reset back or has nothing to undo.
    shortcut("EditUndo");
    const QString after = stored(term, "DailyRoster");
    // Both whole states are accepted. What must not appear is a mixture, such as the assignment
    // from under the leave day returning alone to a roster that is otherwise blank.
    EXPECT_TRUE(after == before || after == free) << after.toStdString();
}

TEST_F(RosterPageTools, EditItemsFollowEveryChangeAndClearAndSelectAllStayOff)
{
    makeTerm({"Alpha"});
    // The order is Undo, Cut, Copy, Paste, Clear, Select All; the vectors below are read by these
    // positions.
    auto states = [&] {
        return std::vector<bool>{enabled("EditUndo"), enabled("EditCut"), enabled("EditCopy"), enabled("EditPaste"),
                                 enabled("EditClear"), enabled("EditSelectAll")};
    };
    using V = std::vector<bool>;
    EXPECT_EQ(states(), (V{false, false, false, false, false, false}));
    clickCell(0, 0);
    EXPECT_EQ(states(), (V{true, false, false, false, false, false}));
    EXPECT_TRUE(shortcut("EditUndo"));
    EXPECT_EQ(states(), (V{false, false, false, false, false, false}));
    EXPECT_EQ(page->lb_Roster()->cellText(0, 0), "");

    // The mode comes from the timer's reading and the click carries its own modifier, so the key
    // is given in both places.
    holdModifiers(Qt::ControlModifier);
    clickCell(0, 0, Qt::ControlModifier);
    // Selecting a shift offers Cut and Copy but files no undo step. Paste joins them once
    // something has been copied, and all of them go off again when the key is released, even
    // though the copy was made.
    EXPECT_EQ(states(), (V{false, true, true, false, false, false}));
    EXPECT_TRUE(shortcut("EditCopy"));
    EXPECT_EQ(states(), (V{false, true, true, true, false, false}));
    holdModifiers(Qt::NoModifier); // the selection goes with the mode
    EXPECT_EQ(states(), (V{false, false, false, false, false, false}));
    EXPECT_EQ(menusOpeningHooks, 1);
}

TEST_F(RosterPageTools, GeometryStaysInsideThePageWithManyShiftsAndAShortPage)
{
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names << QString("Shift %1").arg(i);
    makeTerm(names);
    // Twenty shifts overflow the palette at each of these sizes: button 19 alone starts at 27 * 19
    // = 513 pixels. The last size is too low for the tools below the palette as well.
    for (const QSize size : {QSize(1100, 550), QSize(1100, 300), QSize(700, 120)}) {
        page->resize(size);
        QWidget* tools = page->btn_resetTerm()->parentWidget();
        const int panelBottom = page->pp_Controls()->height();
        EXPECT_GE(page->lb_Roster()->height(), 0);
        EXPECT_GE(page->lb_Dates()->height(), 0);
        EXPECT_EQ(page->lb_Dates()->height(), page->lb_Roster()->height());
        EXPECT_EQ(page->lb_Dates()->y(), page->lb_Roster()->y());
        EXPECT_EQ(page->lb_Roster()->y(), page->lb_Header()->y() + page->lb_Header()->height());
        // The grid ends at least 20 pixels above the page's bottom, at 530 for a page 550 high. On
        // a page so low that the grid's top already lies beyond that limit, the top itself is the
        // limit, which allows a grid of height 0 but not a negative one.
        EXPECT_LE(page->lb_Roster()->y() + page->lb_Roster()->height(), std::max(size.height() - 20, page->lb_Roster()->y()));
        QScrollArea* palette = page->paletteArea();
        EXPECT_LT(palette->height(), page->bb_Shift(19)->y() + page->bb_Shift(19)->height()) << "the palette scrolls";
        // The tools hang below the palette in a chain: the reset button 10 pixels under it, the
        // slider 20 pixels under the button. Changing the palette's height therefore moves both.
        EXPECT_EQ(page->btn_resetTerm()->y(), palette->y() + palette->height() + 10);
        EXPECT_EQ(page->sl_ColumnWidth()->y(), page->btn_resetTerm()->y() + page->btn_resetTerm()->height() + 20);
        // The slider has to fit in the panel from a height of 300 upwards; at 120 this is not
        // asked for.
        if (size.height() >= 300) {
            EXPECT_LE(page->sl_ColumnWidth()->y() + page->sl_ColumnWidth()->height(), panelBottom) << size.height();
        }
        Q_UNUSED(tools);
    }
    // The last shift can be reached from the keyboard and is scrolled into sight.
    page->resize(1100, 550);
    // Button 0 is pressed at the start, so 19 steps down reach the twentieth button.
    for (int i = 0; i < 19; ++i)
        key(page->lb_Roster(), Qt::Key_Down);
    EXPECT_EQ(pressedButton(), 19);
    EXPECT_GT(page->paletteArea()->verticalScrollBar()->value(), 0);
}

TEST_F(RosterPageTools, TheSliderAndTheColumnsAgreeAfterEveryLoad)
{
    makeTerm({"Alpha"});
    // One slider value becomes a list with one width per registrar, "65,65" for two. The dates
    // list has a single column that takes the space there is, so the slider leaves it at "*".
    page->sl_ColumnWidth()->setValue(65);
    for (Platform::ListBox* grid : std::initializer_list<Platform::ListBox*>{page->lb_Registrars(), page->lb_Header(),
                                                                              page->lb_Roster()})
        EXPECT_EQ(grid->columnWidths(), "65,65");
    EXPECT_EQ(page->lb_Dates()->columnWidths(), "*");
    doc.addTerm(2024, 2, "2024-02-05", "2024-02-06");
    page->pum_Term_Open(); // picks the new, latest term
    // The second term is taken through the stages on the same page: this press leads to the choice
    // of participants, and the press after the loop creates the roster. The slider is not touched
    // again, so the widths checked below must have been applied by the load.
    click(page->btn_Action());
    for (int r = 0; r < page->lb_Participants()->rowCount(); ++r)
        page->lb_Participants()->setCellCheck(r, 0, true);
    click(page->btn_Action());
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
    EXPECT_EQ(page->lb_Roster()->columnWidths(), "65,65");
    EXPECT_EQ(page->lb_Roster()->columnWidthAt(1), 65);
    EXPECT_EQ(page->lb_Registrars()->columnWidthAt(1), 65);
}

TEST_F(RosterPageTools, TheRegistrarHeaderIsTintedByLevel)
{
    makeTerm({"Alpha"});
    RosterHeaderListBox* header = page->lb_Registrars();
    QImage image(header->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    header->render(&image);
    // Ng (level 2) in column 0: blue at 0xAA transparency over white.
    const QColor pixel = image.pixelColor(header->cellRect(1, 0).center() + header->viewport()->pos() + QPoint(20, 0));
    // The margin of 40 tests that blue clearly leads without fixing the exact shade.
    EXPECT_GT(pixel.blue(), pixel.red() + 40);
    EXPECT_GT(pixel.blue(), pixel.green() + 40);
}

TEST_F(RosterPageTools, PaletteButtonsAndSegmentsCarryTheirCaptionsForAssistiveTools)
{
    makeTerm({"A rather long shift name that cannot fit", "Short"});
    Roster::ShiftBevelButton* longOne = page->bb_Shift(0);
    EXPECT_TRUE(longOne->isCaptionElided());
    // The tooltip is there to show what the button cuts off, so the short caption below has none.
    // The accessible name is the full name without isolate marks, as a screen reader has no use
    // for them.
    EXPECT_EQ(longOne->toolTip(), Platform::isolatedName("A rather long shift name that cannot fit"));
    EXPECT_EQ(page->bb_Shift(1)->toolTip(), "");
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(longOne);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), "A rather long shift name that cannot fit");
    EXPECT_TRUE(button->state().checked);

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(page->sb_RuleValidation());
    ASSERT_NE(bar, nullptr);
    // The segments have to be reachable as children of the bar, each with a caption and a checked
    // state; otherwise the bar would be read out as one control with no hint of which choice is
    // on.
    ASSERT_EQ(bar->childCount(), 2);
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name), "On");
    EXPECT_EQ(bar->child(1)->text(QAccessible::Name), "Off");
    EXPECT_TRUE(bar->child(0)->state().checked);
    EXPECT_EQ(bar->indexOfChild(bar->child(1)), 1);
}

// Read out, the grids say what they show and every name is read as stored,
// without the isolate marks it is drawn in.
TEST_F(RosterPageTools, GridsAreNamedAndNamesAreReadAsStored)
{
    const QChar rlo(0x202E);
    const QString surname = QStringLiteral("Ray") + rlo;
    const QString given = QStringLiteral("C") + rlo + QStringLiteral("y");
    const QString duty = QStringLiteral("Duty ") + rlo;
    doc.addRegistrar(surname, given, 1, "start", "a note");
    doc.addShift({duty, QStringLiteral("D"), 496, 0, 1, 0, 0, 31, ""});
    term = doc.addTerm(2024, 1, "2024-01-01", "2024-01-04");
    open();
    auto name = [](QWidget* w) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        return i ? i->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    auto cell = [](Platform::ListBox* list, int row, int column) {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        QAccessibleInterface* c = table && table->tableInterface() ? table->tableInterface()->cellAt(row, column) : nullptr;
        return c ? c->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    const struct {
        QWidget* grid;
        const char* name;
    } grids[] = {{page->lb_RegistrarFields(), "Registrar fields"}, {page->lb_Registrars(), "Registrars"},
                 {page->lb_Roster(), "Roster"},                    {page->lb_HeaderFields(), "Shifts"},
                 {page->lb_Header(), "Shift statistics"},          {page->lb_Dates(), "Dates"},
                 {page->lb_Participants(), "Participants"},        {page->pum_Term(), "Roster For"}};
    for (const auto& g : grids) {
        if (auto* menu = qobject_cast<ProgramPopupMenu*>(g.grid))
            menu->SetListIndexOnly(-1); // on Linux a pop-up's name is its current text
        EXPECT_EQ(name(g.grid), g.name) << g.grid->objectName().toStdString();
    }
    // Nor is any other control of the page left without a name.
    static const QRegularExpression control(QStringLiteral("^(tf|ta|pum|cb|lb|ccb|btn|chk|sl|sb|bb)_"));
    // Controls are recognised by the prefix of their object name, so a new control with one of
    // these prefixes is checked without being added to the table above.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (control.match(w->objectName()).hasMatch()) {
            EXPECT_FALSE(name(w).isEmpty()) << w->objectName().toStdString();
        }
    }
    EXPECT_EQ(name(page->sb_AllocationType()), "Shift Allocation");
    // The loop above set the term menu to no entry, so a term has to be chosen again before the
    // page can go on.
    chooseTerm(0);

    click(page->btn_Action());
    ASSERT_EQ(page->CurrentStage(), Stages::ChooseParticipants);
    int listed = -1;
    // The row is searched for because the place depends on the sorting, and by "Ray" alone because
    // the drawn text has marks around the name.
    for (int r = 0; r < page->lb_Participants()->rowCount(); ++r)
        if (page->lb_Participants()->cellText(r, 1).contains(QStringLiteral("Ray")))
            listed = r;
    ASSERT_GE(listed, 0);
    EXPECT_EQ(cell(page->lb_Participants(), listed, 1), surname + QStringLiteral(", ") + given);
    click(page->chk_SelectAll());
    click(page->btn_Action());
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);

    int column = -1;
    for (int c = 0; c < page->lb_Registrars()->columnCount(); ++c)
        if (page->lb_Registrars()->cellText(0, c).contains(QStringLiteral("Ray")))
            column = c;
    ASSERT_GE(column, 0);
    // Drawn, the surname is isolated and the note's star stands outside the marks. Read out, the
    // same cell has the star but no marks.
    EXPECT_EQ(page->lb_Registrars()->cellText(0, column), Platform::isolatedName(surname) + QStringLiteral("*"));
    EXPECT_EQ(cell(page->lb_Registrars(), 0, column), surname + QStringLiteral("*"));
    EXPECT_EQ(cell(page->lb_Registrars(), 1, column), given);
    EXPECT_EQ(cell(page->lb_HeaderFields(), 0, 0), duty);
    EXPECT_EQ(name(page->bb_Shift(0)), duty);
    EXPECT_EQ(name(page->lbl_Mode()), QStringLiteral("Assign ") + duty + QStringLiteral("(block)"));
}

// A shift named by a text of megabytes from outside: the palette button, its
// tooltip and its name are given no more of it than a name ever shows.
TEST_F(RosterPageTools, AVeryLongShiftNameIsShortenedOnThePalette)
{
    const QString huge(4 * 1024 * 1024, QLatin1Char('w'));
    makeTerm({huge});
    Roster::ShiftBevelButton* button = page->bb_Shift(0);
    EXPECT_EQ(button->ShiftName(), huge) << "kept as stored";
    EXPECT_TRUE(button->isCaptionElided());
    // ShiftName keeps all 4,194,304 characters while the drawn text is shortened. Handing the
    // whole name to the button's text, tooltip or accessible name would make each layout or query
    // work through megabytes.
    EXPECT_EQ(button->text(), Platform::isolatedName(huge));
    EXPECT_LE(button->text().size(), Platform::kShownNameLength + 4);
    EXPECT_LE(button->toolTip().size(), Platform::kShownNameLength + 4);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), Platform::shortenedName(huge));
    // The label adds "Assign " and "(block)", 14 characters, to the shortened name and its marks,
    // which fits in the allowance of 40.
    EXPECT_LE(page->lbl_Mode()->text().size(), Platform::kShownNameLength + 40);
    // Painting the button once runs its drawing code with this name too.
    button->grab();
}

} // namespace

namespace {

// Names from the document carry a right-to-left override: the page's own text
// around each one keeps its order, and the CSV keeps the names as stored.
TEST_F(RosterPageTools, NamesWithDirectionMarksReorderNothingAroundThem)
{
    const QChar rlo(0x202E);
    const QString duty = QStringLiteral("Duty ") + rlo;
    const QString clinicShort = QStringLiteral("C") + rlo + QStringLiteral("l");
    const QString ray = QStringLiteral("Ray") + rlo;
    doc.addRegistrar(ray, "Cy", 1, "start", "mind the gap");
    const auto dutyID = doc.addShift({duty, QStringLiteral("D"), 496, 0, 1, 0, 0, 31, ""});
    const auto clinicID = doc.addShift({QStringLiteral("Clinic"), clinicShort, 497, 0, 1, 0, 0, 31, ""});
    // Without this rule the two shifts could not be counted on to share one cell, which the "/"
    // checks below depend on.
    doc.addAllowTogetherRule(dutyID, clinicID);
    term = doc.addTerm(2024, 1, "2024-01-01", "2024-01-04");
    open();
    createRoster();

    // "Assign Duty (block)", never "Assign Duty )kcolb(".
    const QString mode = page->lbl_Mode()->text();
    // The numbers are caret positions in the text, and they must lie from left to right on screen:
    // the start, the opening bracket, and the place just after the closing one.
    EXPECT_TRUE(readsInOrder(mode, {0, int(mode.indexOf('(')), int(mode.lastIndexOf(')')) + 1})) << mode.toStdString();

    // The participant list: last name, comma, first name, left to right.
    const QString listed = page->lb_Participants()->cellText(0, 1);
    ASSERT_TRUE(listed.contains(QStringLiteral("Cy")));
    // Carets just after a character: at a run's edge a caret sits on either side.
    EXPECT_TRUE(readsInOrder(listed, {1, int(listed.indexOf(',')) + 1, int(listed.indexOf(QStringLiteral("Cy"))) + 1}))
        << listed.toStdString();

    // The header grid: the note's mark stays behind the surname.
    const QString surname = page->lb_Registrars()->cellText(0, 0);
    EXPECT_EQ(surname, Platform::isolatedName(ray) + QStringLiteral("*"));
    EXPECT_EQ(page->lb_Registrars()->cellToolTip(0, 0), Platform::isolatedName(QStringLiteral("mind the gap")));
    EXPECT_EQ(page->bb_Shift(0)->text(), Platform::isolatedName(duty));
    EXPECT_EQ(page->bb_Shift(0)->ShiftName(), duty);

    // A cell with both shifts: "Cl/D" on screen, the stored names in the CSV.
    clickCell(0, 0);
    click(page->bb_Shift(1));
    clickCell(0, 0);
    RosterListBox* grid = page->lb_Roster();
    // Clinic's short name stands first although Duty was assigned first. cellText has no isolate
    // marks; DisplayText is the form meant for drawing, and its order on screen is what the next
    // check looks at.
    EXPECT_EQ(grid->cellText(0, 0), clinicShort + QStringLiteral("/D"));
    const QString shown = grid->ShiftAllocationAt(0, 0)->DisplayText();
    EXPECT_TRUE(readsInOrder(shown, {0, int(shown.indexOf('/')), int(shown.indexOf('D'))})) << shown.toStdString();
    // What the grid paints is that text: its pixels match a drawing of it.
    {
        const QRect cell = grid->cellRect(0, 0);
        QImage painted(grid->viewport()->size(), QImage::Format_ARGB32);
        painted.fill(Qt::white);
        grid->viewport()->render(&painted);
        // Lists the columns, counted from the left of the rectangle, that hold at least one dark
        // pixel. Comparing these lists compares where the glyphs stand across the cell, and leaves
        // pale backgrounds out of it.
        auto ink = [&](const QImage& img, const QRect& r) {
            QList<int> columns;
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    if (qGray(img.pixel(x, y)) < 100) {
                        columns << x - r.left();
                        break;
                    }
            return columns;
        };
        QImage expected(painted.size(), QImage::Format_ARGB32);
        expected.fill(Qt::white);
        {
            QPainter g(&expected);
            g.setFont(grid->font());
            g.setPen(Qt::black);
            g.translate(cell.topLeft());
            // The painter is already moved to the cell's corner, so the position is asked for in a
            // rectangle starting at 0, 0. Passing the cell's own rectangle would add the offset
            // twice.
            const QPoint at = grid->textPosition(0, 0, QRect(QPoint(0, 0), cell.size()));
            g.drawText(at, shown);
        }
        const QList<int> drawn = ink(expected, cell.adjusted(2, 2, -2, -2));
        // Two blank pictures would give two equal empty lists, so the reference drawing must have
        // ink before the comparison means anything. The rectangles are taken in by 2 pixels to
        // leave out the cell's edge.
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_EQ(ink(painted, cell.adjusted(2, 2, -2, -2)), drawn);
    }

    // The validation report quotes the names isolated.
    click(page->btn_Validate());
    ASSERT_FALSE(texts.empty());
    const QStringList report = texts.back().text.split(Platform::kLineEnd);
    const auto unallocated = std::find_if(report.begin(), report.end(),
                                          [&](const QString& l) { return l.contains(QStringLiteral(" shift unallocated")); });
    ASSERT_NE(unallocated, report.end()) << texts.back().text.toStdString();
    const QString line = *unallocated;
    // The last position is the end of the line. If the override in the shift's name reached past
    // it, the words after the name would run backwards and the carets would be out of order.
    EXPECT_TRUE(readsInOrder(line, {int(line.indexOf(QStringLiteral("Duty"))), int(line.indexOf(QStringLiteral(" shift"))),
                                    int(line.size())}))
        << line.toStdString();

    for (const char* kind : {"reg", "shift"}) {
        const QString csv = QString::fromUtf8(RosterCsv::buildCsv(QString::fromLatin1(kind), *grid));
        // U+2068 and U+2069 are the marks that open and close an isolate. They belong to the
        // screen only; the override inside a name is the document's own data and stays in the
        // export.
        EXPECT_FALSE(csv.contains(QChar(0x2068)) || csv.contains(QChar(0x2069))) << kind;
        EXPECT_TRUE(csv.contains(ray + QStringLiteral(", Cy"))) << kind;
    }
    // The sheet by registrar carries the short names of a cell, the sheet by shift the full name,
    // so each is checked for its own form.
    EXPECT_TRUE(QString::fromUtf8(RosterCsv::buildCsv("reg", *grid)).contains(clinicShort + QStringLiteral("/D")));
    EXPECT_TRUE(QString::fromUtf8(RosterCsv::buildCsv("shift", *grid)).contains(duty));
    // Nothing isolated is stored.
    EXPECT_FALSE(stored(term, "Participants").contains(QChar(0x2068)));
    EXPECT_FALSE(stored(term, "DailyRoster").contains(QChar(0x2068)));
    EXPECT_TRUE(unhandled->isEmpty()) << unhandled->join(" / ").toStdString();
}

} // namespace
