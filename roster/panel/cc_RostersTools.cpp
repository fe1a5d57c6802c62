// The roster page's editing tools: the shift palette and its counters, the
// modes and keys, validation, reset, help, the Edit menu and the column width.
#include "roster/panel/cc_Rosters.h"

#include "controls/SegmentedButton.h"
#include "platform/Conventions.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "roster/headers/RosterHeaderDatesListBox.h"
#include "roster/headers/RosterHeaderListBox.h"
#include "roster/headers/RosterHeaderStatisticsListBox.h"
#include "roster/panel/ShiftBevelButton.h"
#include "roster/panel/ShiftStatsCanvas.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStringList>

#include <algorithm>

namespace cc_Rosters {

// ---------------------------------------------------------------- palette

Roster::ShiftBevelButton* cc_Rosters::bb_Shift(int index) const
{
    return index >= 0 && index < paletteCount() ? mShiftButtons[static_cast<size_t>(index)] : nullptr;
}

// Bounded by the canvas list itself rather than by paletteCount(), because buttons and canvases
// are rebuilt by separate methods and the two lists can differ in length in between. An index
// outside the list gives null.
Roster::ShiftStatsCanvas* cc_Rosters::sc_Shift(int index) const
{
    return index >= 0 && index < static_cast<int>(mShiftCanvases.size()) ? mShiftCanvases[static_cast<size_t>(index)]
                                                                          : nullptr;
}

// Rebuilds the palette for the current term around the template button. Going from five buttons to
// a term of three shifts deletes four, creates two and initialises all three, so button i stands
// for shift i. Both the button and the canvas list must already hold their member 0, since front()
// is used on each. Ends by making the first shift active, or none.
void cc_Rosters::PopulateShiftBButtons()
{
    const auto& shifts = Roster::CurrentTermShifts();
    // Member 0 is the template and stays; the others go, highest first.
    while (mShiftButtons.size() > 1) {
        // The list holds plain pointers, so the widget is deleted before its entry is dropped;
        // pop_back() alone would leave the button on the palette.
        delete mShiftButtons.back();
        mShiftButtons.pop_back();
    }
    // With no shifts the loop does not run and the template keeps its former data, which is why it
    // is hidden further down.
    for (size_t i = 0; i < shifts.size(); ++i) {
        if (i > 0) {
            auto* button = new Roster::ShiftBevelButton(mPalette);
            button->setObjectName(QStringLiteral("bb_Shift"));
            button->setFont(mShiftButtons.front()->font());
            // The button is captured by value, so the handler knows which one was clicked. The
            // connection ends when the button is deleted at the next rebuild.
            connect(button, &QAbstractButton::clicked, this,
                    [this, button] { Platform::guard([&] { bb_Shift_Action(button); }); });
            watchKeys(button);
            mShiftButtons.push_back(button);
            button->show();
        }
        mShiftButtons[i]->Initialize(*shifts[i]);
    }
    // Highest valid index, not a count: three shifts give 2, no shifts give -1. movePalette()
    // treats 0 and below as nothing to move to.
    mShiftButtonUbound = static_cast<std::int64_t>(shifts.size()) - 1;
    orderTabs();
    // A term without shifts has nothing to assign: the palette says so, and
    // no shift of another term becomes active.
    const bool empty = shifts.empty();
    mNoShifts->setVisible(empty);
    mShiftButtons.front()->setVisible(!empty);
    mShiftCanvases.front()->setVisible(!empty);
    for (auto* button : mShiftButtons)
        button->setChecked(false);
    if (empty) {
        setActiveShift(std::nullopt);
        return;
    }
    // Checking the button and setting the active shift are separate steps, and both are needed to
    // keep palette and grid in agreement.
    mShiftButtons.front()->setChecked(true);
    setActiveShift(Roster::Shift(mShiftButtons.front()->Shift_ID()));
}

// Follows the same scheme as the buttons: member 0 is kept and reused, the rest are deleted and
// created anew, and canvas i belongs to shift i. Whether the template canvas is visible is decided
// in PopulateShiftBButtons().
void cc_Rosters::PopulateShiftCanvases()
{
    const auto& shifts = Roster::CurrentTermShifts();
    while (mShiftCanvases.size() > 1) {
        delete mShiftCanvases.back();
        mShiftCanvases.pop_back();
    }
    for (size_t i = 0; i < shifts.size(); ++i) {
        if (i > 0) {
            auto* canvas = new Roster::ShiftStatsCanvas(mPalette);
            canvas->setObjectName(QStringLiteral("sc_Shift"));
            mShiftCanvases.push_back(canvas);
            canvas->show();
        }
        mShiftCanvases[i]->Initialize(shifts[i]->Shift_ID);
    }
}

// Unchecks every button, the pressed one included, and then checks the pressed one. Clicking the
// button that is already active therefore leaves it checked.
void cc_Rosters::bb_Shift_Action(Roster::ShiftBevelButton* pressed)
{
    for (auto it = mShiftButtons.rbegin(); it != mShiftButtons.rend(); ++it)
        (*it)->setChecked(false);
    pressed->setChecked(true);
    setActiveShift(Roster::Shift(pressed->Shift_ID()));
}

// Hands the active shift, or none, to the grid, the dates and both headers, so that they agree
// with mActiveShift. The palette buttons are not touched; callers set their checked state
// themselves.
void cc_Rosters::setActiveShift(std::optional<Roster::Shift> shift)
{
    mActiveShift = std::move(shift);
    mRoster->SetActiveShift(mActiveShift);
    mDates->SetActiveShift(mActiveShift);
    mHeader->SetActiveShift(mActiveShift);
    mHeaderFields->SetActiveShift(mActiveShift);
    mHeader->invalidateAll();
    // Must follow the assignment to mActiveShift, because the label takes the shift's name from
    // there.
    RefreshModeLabel();
}

// An empty list means every canvas is updated. Otherwise a canvas is updated only if its source
// shift is in the list: with IDs 4 and 7, a canvas for shift 5 is left alone, and so is one
// without a source shift.
void cc_Rosters::RefreshShiftStats(const std::vector<std::int64_t>& shiftIDs)
{
    for (auto* canvas : mShiftCanvases) {
        const auto& source = canvas->SourceShift();
        if (shiftIDs.empty()
            || (source && std::find(shiftIDs.begin(), shiftIDs.end(), source->Shift_ID()) != shiftIDs.end()))
            canvas->UpdateStats();
    }
}

// Brings everything derived from the assignments up to date after the grid changes. An empty list
// passes through to RefreshShiftStats() and so refreshes all counters.
void cc_Rosters::lb_Roster_ShiftsChanged(const std::vector<std::int64_t>& shiftIDs)
{
    mHeader->UpdateHeaderStatistics();
    mDates->invalidateAll();
    RefreshShiftStats(shiftIDs);
    Event_EnableMenuItems();
}

// ---------------------------------------------------------------- modes

void cc_Rosters::RefreshModeLabel()
{
    // Isolated: a direction mark in the shift's name must not turn the label around.
    // A screen reader reads the name as stored.
    const Platform::ShownText name = mActiveShift && mActiveShift->hasData()
        ? Platform::ShownText::name(mActiveShift->Name())
        : Platform::ShownText();
    const QString kind = mRoster->AssignShiftBlocks() ? QStringLiteral("block") : QStringLiteral("single");
    Platform::ShownText text;
    // A shift named Night reads "Assign Night(block)" or "Assign Night(single)". Validation adds
    // no text, so the label goes blank in that mode.
    switch (mRoster->Mode()) {
    case RosterListBox::Modes::Assign:
        text = mActiveShift ? Platform::ShownText(QStringLiteral("Assign ")) + name + (QLatin1Char('(') + kind + QLatin1Char(')'))
                            : Platform::ShownText(kNoShiftsText);
        break;
    case RosterListBox::Modes::Clear: text = QStringLiteral("Clear shifts"); break;
    case RosterListBox::Modes::Select: text = QStringLiteral("Select shifts"); break;
    case RosterListBox::Modes::Leave: text = QStringLiteral("Assign Leave"); break;
    case RosterListBox::Modes::Validation: break;
    }
    Platform::showOn(mMode, text);
}

// The menu is re-evaluated with the mode, but RefreshModeLabel() is not called here; the modifier
// key handlers call it themselves afterwards.
void cc_Rosters::setGridMode(RosterListBox::Modes mode)
{
    mRoster->setMode(mode);
    Event_EnableMenuItems();
}

void cc_Rosters::sb_AllocationType_Pressed(int index)
{
    // Segment 0 is block allocation, any other segment is single. The label shows the kind, so it
    // is refreshed too.
    mRoster->setAssignShiftBlocks(index == 0);
    RefreshModeLabel();
}

void cc_Rosters::sb_RuleValidation_Pressed(int index)
{
    // Segment 0 switches rule validation on, any other segment off. Event_KeyDown() relies on the
    // same order.
    mRoster->setValidateRules(index == 0);
}

void cc_Rosters::RosterModifierKeyTimer_ShiftKeyDown()
{
    // Without this check, holding the key during validation would take the grid out of its
    // Validation mode.
    if (mCurrentStage != Stages::EditRoster)
        return;
    setGridMode(RosterListBox::Modes::Leave);
    RefreshModeLabel();
}

void cc_Rosters::RosterModifierKeyTimer_ShiftKeyUp()
{
    if (mCurrentStage != Stages::EditRoster)
        return;
    // Returns to Assign whatever mode came before; the earlier mode is not remembered.
    setGridMode(RosterListBox::Modes::Assign);
    RefreshModeLabel();
}

void cc_Rosters::RosterModifierKeyTimer_CtlCmdKeyDown()
{
    if (mCurrentStage != Stages::EditRoster)
        return;
    setGridMode(RosterListBox::Modes::Select);
    RefreshModeLabel();
}

// Moves the active shift one way through the palette and stops at the ends instead of wrapping:
// with three shifts and the last one checked, a step of 1 gives index 3 and nothing changes.
void cc_Rosters::movePalette(int step)
{
    // Takes the smaller of the two bounds so that the indexing below stays inside the button list.
    // Zero means a single shift and -1 none; neither leaves anywhere to go.
    const int last = static_cast<int>(std::min<std::int64_t>(mShiftButtonUbound, paletteCount() - 1));
    if (last <= 0)
        return;
    // If no button is checked, the move starts from the first one.
    int pressed = 0;
    for (int i = 0; i <= last; ++i) {
        if (mShiftButtons[static_cast<size_t>(i)]->isChecked()) {
            pressed = i;
            break;
        }
    }
    const int next = pressed + step;
    if (next < 0 || next > last)
        return;
    // setChecked() does not emit clicked(), so bb_Shift_Action() does not run and the active shift
    // has to be set here.
    mShiftButtons[static_cast<size_t>(pressed)]->setChecked(false);
    auto* button = mShiftButtons[static_cast<size_t>(next)];
    button->setChecked(true);
    setActiveShift(Roster::Shift(button->Shift_ID()));
    mRoster->RecalculateHighlights();
    // The pressed button stays in sight in a palette that scrolls.
    if (mPaletteArea)
        mPaletteArea->ensureWidgetVisible(button, 0, 0);
}

// Returns true when the key is used up. In the editing stage that includes an arrow that changes
// nothing, such as Up on the first shift.
bool cc_Rosters::Event_KeyDown(int key)
{
    // Escape goes through the button's own click, so the key and the mouse leave validation by the
    // same route, and only while that button is visible.
    if (mCurrentStage == Stages::Validation && key == Qt::Key_Escape && mExitValidation->isVisible()) {
        mExitValidation->click();
        return true;
    }
    if (mCurrentStage != Stages::EditRoster)
        return false;
    switch (key) {
    case Qt::Key_Up:
        movePalette(-1);
        return true;
    case Qt::Key_Down:
        movePalette(1);
        return true;
    // Left switches validation on and Right switches it off. The index test skips the call when
    // the setting already holds, and the grid is told directly after the segment is changed.
    case Qt::Key_Left:
        if (mRuleValidation->selectedIndex() == 1) {
            mRuleValidation->setSelectedIndex(0);
            mRoster->setValidateRules(true);
        }
        return true;
    case Qt::Key_Right:
        if (mRuleValidation->selectedIndex() == 0) {
            mRuleValidation->setSelectedIndex(1);
            mRoster->setValidateRules(false);
        }
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- validation, help, reset

QString cc_Rosters::ValidationReportText(const QStringList& lines)
{
    if (lines.isEmpty())
        return QStringLiteral("No issues found :)");
    // The count is the number of report lines. Two line ends put an empty line between the count
    // and the first issue.
    return QString::number(lines.size()) + QStringLiteral(" issues found.") + Platform::kLineEnd + Platform::kLineEnd
        + lines.join(Platform::kLineEnd);
}

// The stage is set first because setGridMode() refreshes the Edit menu, and editState() reads the
// stage: from here copying stays possible, while cut, paste and undo do not.
void cc_Rosters::btn_Validate_Action()
{
    setCurrentStage(Stages::Validation);
    setGridMode(RosterListBox::Modes::Validation);
    const QStringList lines = mRoster->ValidateRoster();
    showText(QStringLiteral("Validation Report"), ValidationReportText(lines));
}

void cc_Rosters::btn_ExitValidation_Action()
{
    mPostValidation = true;
    // Again the stage goes before the mode, so that the menu refresh inside setGridMode() already
    // sees the editing stage.
    setCurrentStage(Stages::EditRoster);
    setGridMode(RosterListBox::Modes::Assign);
    setFocus(Qt::OtherFocusReason);
}

// The key name is inserted into the Select Mode lines: "ctl" gives "ctl+X to cut shifts". The
// empty strings become blank lines between the sections.
QString cc_Rosters::HelpText(const QString& key)
{
    const QString bullet = QStringLiteral("\u2022 ");
    const QStringList lines = {
        QStringLiteral("MODES"),
        QStringLiteral("Assign Mode"),
        bullet + QStringLiteral("Use \u2191/\u2193 keys to select the shift type to be assigned"),
        bullet + QStringLiteral("Click mouse to assign the active shift"),
        bullet + QStringLiteral("Switch to Single shift allocation if you need to break up a block of shifts"),
        QString(),
        QStringLiteral("Leave Mode"),
        bullet + QStringLiteral("Press and hold shift key"),
        bullet + QStringLiteral("Click to clear a single day and assign as 'OFF'"),
        QString(),
        QStringLiteral("Select Mode"),
        bullet + QStringLiteral("Press and hold ") + key,
        bullet + QStringLiteral("Click mouse and drag to select cells"),
        bullet + key + QStringLiteral("+X to cut shifts"),
        bullet + key + QStringLiteral("+C to copy shifts"),
        bullet + key + QStringLiteral("+V to paste shifts"),
        QString(),
        QStringLiteral("RULE VALIDATION"),
        bullet + QStringLiteral("While on, you are unable to assign a shift that will conflict with one of the set rules"),
        bullet + QStringLiteral("If you need to deviate from the rules, temporarily switch rule validation off"),
        bullet + QStringLiteral("Use \u2190/\u2192 keys to toggle rule validation"),
        QString(),
        QStringLiteral("SUGGESTED WORKFLOW"),
        bullet + QStringLiteral("First allocate blocks of shifts, eg nights, that overlap with the previous and following "
                                "terms to appropriate registrars"),
        bullet + QStringLiteral("Assign block shifts first, before single shifts - nights, PM blocks, etc"),
        bullet + QStringLiteral("For shifts that have a minimum seniority rule, assign the senior role for the dates where "
                                "a 1st Year is in the junior role"),
        bullet + QStringLiteral("Finally, assign all the single shifts"),
    };
    return lines.join(Platform::kLineEnd);
}

void cc_Rosters::bb_Help_Action()
{
    const auto& keyName = services().menuShortcutKey;
    // The key name comes from an optional service function; "ctl" stands in when none is set.
    showText(QStringLiteral("Help"), HelpText(keyName ? keyName() : QStringLiteral("ctl")));
}

void cc_Rosters::showText(const QString& title, const QString& text)
{
    // The service is optional; without it, help and the validation report are simply not
    // displayed.
    if (const auto& show = services().showText)
        show(title, text, 600, 600);
}

void cc_Rosters::btn_resetTerm_Action()
{
    ResetCurrentTerm();
}

// Clears the term only in the editing stage and only after the user chooses Proceed. Any other
// answer leaves the roster as it is.
void cc_Rosters::ResetCurrentTerm()
{
    if (mCurrentStage != Stages::EditRoster)
        return;
    Platform::MessageDialogSpec ask;
    ask.icon = Platform::DialogIcon::Caution;
    ask.message = QStringLiteral("Do you really want to clear the roster?");
    ask.explanation = QStringLiteral("The current term will be reset to blank.");
    ask.actionCaption = QStringLiteral("Proceed");
    ask.cancelVisible = true;
    ask.parent = this;
    if (Platform::dialogs().showMessageDialog(ask) != Platform::DialogButton::Action)
        return;
    // The page may have changed while the question was open.
    if (mCurrentStage != Stages::EditRoster)
        return;
    mRoster->ResetRoster();
    // Selection, paste and undo availability may differ after the reset, so the menu is evaluated
    // again.
    Event_EnableMenuItems();
}

// ---------------------------------------------------------------- Edit menu

QAction* cc_Rosters::menuItem(const QString& name) const
{
    // Gives null when no lookup is set, and passes on a null from the lookup, so callers must test
    // the result.
    const auto& find = services().menuItem;
    return find ? find(name) : nullptr;
}

// The one place that decides which edit commands are available. The menu and the four actions
// below both use it, so a command refuses under the same conditions that disable its item.
cc_Rosters::EditState cc_Rosters::editState() const
{
    EditState s;
    const bool editing = mCurrentStage == Stages::EditRoster;
    const bool shown = editing || mCurrentStage == Stages::Validation;
    // Copying changes nothing in the roster, so it is also allowed during validation; the other
    // three need the editing stage.
    s.copy = shown && mRoster->CellsSelected();
    s.cut = editing && mRoster->CellsSelected();
    s.paste = editing && mRoster->CanPaste();
    s.undo = editing && !mRoster->RosterSnapshots().empty();
    return s;
}

void cc_Rosters::Event_EnableMenuItems()
{
    // The items are found through the services and are not the page's own, so a closed page no
    // longer changes them.
    if (mClosed)
        return;
    const EditState s = editState();
    // Clear and Select All are listed with false so that they are switched off on this page.
    const std::pair<const char*, bool> items[] = {{"EditUndo", s.undo}, {"EditCut", s.cut},       {"EditCopy", s.copy},
                                                  {"EditPaste", s.paste}, {"EditClear", false}, {"EditSelectAll", false}};
    for (const auto& [name, enabled] : items)
        if (QAction* item = menuItem(QString::fromLatin1(name)))
            item->setEnabled(enabled);
}

// Returns false when there is nothing to copy, leaving the command unhandled. The state is checked
// again here, so the method does not depend on the menu item being up to date.
bool cc_Rosters::EditCopy_Action()
{
    if (!editState().copy)
        return false;
    Platform::guard([&] { mRoster->EditCopyHandler(); });
    Event_EnableMenuItems();
    return true;
}

bool cc_Rosters::EditCut_Action()
{
    if (!editState().cut)
        return false;
    Platform::guard([&] { mRoster->EditCutHandler(); });
    // A cut can alter both the selection and the snapshots, on which the menu depends.
    Event_EnableMenuItems();
    return true;
}

bool cc_Rosters::EditPaste_Action()
{
    if (!editState().paste)
        return false;
    Platform::guard([&] { mRoster->EditPasteHandler(); });
    Event_EnableMenuItems();
    return true;
}

bool cc_Rosters::EditUndo_Action()
{
    if (!editState().undo)
        return false;
    Platform::guard([&] { mRoster->EditUndoHandler(); });
    Event_EnableMenuItems();
    return true;
}

void cc_Rosters::forgetGridEdits()
{
    mRoster->DropEditState();
}

// ---------------------------------------------------------------- columns

void cc_Rosters::setColumnWidthsFromSlider()
{
    // Builds one width per grid column, all equal: a slider value of 40 with three columns gives
    // "40,40,40". The same text goes to the names, the header and the grid, so their columns stay
    // aligned.
    QStringList widths;
    const QString w = QString::number(mColumnWidth->value());
    for (int c = 0; c < mRoster->columnCount(); ++c)
        widths << w;
    const QString text = widths.join(QLatin1Char(','));
    mRegistrars->setColumnWidths(text);
    mHeader->setColumnWidths(text);
    mRoster->setColumnWidths(text);
}

void cc_Rosters::sl_ColumnWidth_ValueChanged()
{
    setColumnWidthsFromSlider();
}

// Fills a cell with the colour of its column's level. The row argument is ignored, so all rows of
// a column get the same colour.
void cc_Rosters::lb_Registrars_CellBackgroundPaint(QPainter* g, int, int column)
{
    // The level is read from row 2, so the list needs at least three rows before the lookup makes
    // sense.
    if (!g || column < 0 || column >= mRegistrars->columnCount() || mRegistrars->rowCount() < 3)
        return;
    const Platform::Color colour = Roster::RegistrarLevelColor(mRegistrars->cellText(2, column));
    g->fillRect(QRect(0, 0, mRegistrars->columnWidthAt(column), mRegistrars->defaultRowHeight()),
                Platform::toQColor(colour));
}

} // namespace cc_Rosters
