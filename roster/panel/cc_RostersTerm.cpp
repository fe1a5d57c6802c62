// The roster page's stages: the term list, loading a term, the participant
// list, creating a term's roster and the export.
#include "roster/panel/cc_Rosters.h"

#include "controls/EditableListBox.h"
#include "controls/ModifierKeyTimer.h"
#include "controls/ProgramCheckBox.h"
#include "controls/ProgramPopupMenu.h"
#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "roster/headers/HeaderScrollLink.h"
#include "roster/headers/RosterHeaderDatesListBox.h"
#include "roster/headers/RosterHeaderListBox.h"
#include "roster/headers/RosterHeaderStatisticsListBox.h"
#include "roster/model/Dictionaries.h"
#include "roster/panel/RosterCsvExport.h"
#include "roster/panel/ShiftBevelButton.h"
#include "roster/panel/ShiftStatsCanvas.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

namespace cc_Rosters {

namespace {

// The trailing space matters: showError appends the reason directly, giving for instance "An error
// occurred. The term is no longer in the document."
const QString kErrorPrefix = QStringLiteral("An error occurred. ");
// The spoiled rules named one by one in the message shown with a term.
constexpr int kMostRulesNamed = 10;

} // namespace

// ---------------------------------------------------------------- life cycle

void cc_Rosters::Opened()
{
    // May run more than once for the same page. The menu handlers are registered on every call,
    // but the term list is filled only on the first, so coming back to the page keeps the term
    // that was chosen.
    Platform::guard([&] {
        const RosterPageServices& s = services();
        // Both hooks are optional function objects. Calling an empty one would throw, so a shell
        // that supplies neither simply gets no menu wiring.
        if (s.addMenuHandler) {
            s.addMenuHandler(QStringLiteral("EditCopy"), this, [this] { return EditCopy_Action(); });
            s.addMenuHandler(QStringLiteral("EditCut"), this, [this] { return EditCut_Action(); });
            s.addMenuHandler(QStringLiteral("EditPaste"), this, [this] { return EditPaste_Action(); });
            s.addMenuHandler(QStringLiteral("EditUndo"), this, [this] { return EditUndo_Action(); });
        }
        if (s.onMenusOpening)
            s.onMenusOpening(this, [this] { Platform::guard([&] { Event_EnableMenuItems(); }); });
        if (!mTermsFilled) {
            mTermsFilled = true;
            pum_Term_Open();
        }
        Event_EnableMenuItems();
    });
}

void cc_Rosters::Closing()
{
    // A second call must do nothing: it would drop the current term and switch the Edit items on
    // again after another page may have taken them over.
    if (mClosed)
        return;
    mClosed = true;
    mModifierTimer->stop();
    Roster::setCurrentTerm(nullptr);
    // The other pages have no use for these; they are the shell's defaults.
    for (const QString& name : {QStringLiteral("EditUndo"), QStringLiteral("EditCut"), QStringLiteral("EditCopy"),
                                QStringLiteral("EditPaste"), QStringLiteral("EditClear"), QStringLiteral("EditSelectAll")})
        if (QAction* item = menuItem(name))
            item->setEnabled(true);
}

// ---------------------------------------------------------------- stages

QString cc_Rosters::termTitle() const
{
    // The table is kept in a local because find returns a pointer into it; term is valid only
    // while terms lives. An ID without a row gives an empty title.
    const Roster::TermTable terms = Roster::TermDict();
    const Roster::TermRow* term = terms.find(Roster::CurrentTermID());
    if (!term)
        return {};
    // A date that cannot be parsed shows as nothing rather than as a wrong date, so a term without
    // dates reads "2024 Term 1 ( - )".
    auto shown = [](const QString& sqlDate) {
        const QDate d = Platform::fromSQLDate(sqlDate);
        return d.isValid() ? Platform::displayDate(d) : QString();
    };
    return QString::number(term->Year) + QStringLiteral(" Term ") + QString::number(term->TermNo) + QStringLiteral(" (")
        + shown(term->StartDate) + QStringLiteral(" - ") + shown(term->EndDate) + QLatin1Char(')');
}

// The switch only decides what the stage looks like; the code after it applies everything in one
// place, so no control keeps a setting from the stage before. Both roster stages read the title
// and the participant counts from the model, so the term has to be loaded before this is called.
// It shows and hides the grids but never fills them.
void cc_Rosters::setCurrentStage(Stages stage)
{
    mCurrentStage = stage;
    QString caption;
    bool actionShown = true;
    bool panelShown = true;
    // Page of the stacked panel: 0 holds the participant choice, 1 the editing tools, 2 the
    // validation view. In the two stages that hide the panel the index has no visible effect.
    int panelPage = 0;
    QString title;
    QString summary;
    bool rosterShown = false;
    switch (stage) {
    case Stages::NoTerm:
        actionShown = false;
        panelShown = false;
        break;
    case Stages::CreateRoster:
        caption = QStringLiteral("Create");
        panelShown = false;
        break;
    case Stages::ChooseParticipants:
        caption = QStringLiteral("Start");
        break;
    case Stages::EditRoster:
        caption = QStringLiteral("Export");
        panelPage = 1;
        rosterShown = true;
        title = termTitle();
        // Back from the validation view the roster stays as shown.
        mPostValidation = false;
        summary = GetParticipantNumbers();
        break;
    case Stages::Validation:
        caption = QStringLiteral("Export");
        panelPage = 2;
        rosterShown = true;
        title = termTitle();
        summary = GetParticipantNumbers();
        break;
    }
    mAction->setText(caption);
    mAction->setVisible(actionShown);
    mValidate->setVisible(rosterShown);
    mControls->setCurrentIndex(panelPage);
    mControls->setVisible(panelShown);
    mTitleTerm->setText(title);
    mParticipantNumbers->setText(summary);
    placeTitle();
    for (QWidget* w : std::initializer_list<QWidget*>{mMode, mTitleTerm, mParticipantNumbers, mRegistrarFields,
                                                      mRegistrars, mHeaderFields, mHeader, mDates, mRoster})
        w->setVisible(rosterShown);
    if (rosterShown) {
        // With InstantPopup a press opens the export menu and the button's own action does not
        // fire. The other stages must take the menu off again, or "Create" and "Start" would open
        // it instead of reaching btn_Action_Action.
        mAction->setMenu(mExportMenu);
        mAction->setPopupMode(QToolButton::InstantPopup);
        // Snapshots go on every entry into a roster stage, also when moving between editing and
        // validation, so none taken before the change of stage can be used after it.
        mRoster->RosterSnapshots().clear();
    } else {
        mAction->setMenu(nullptr);
        mAction->setPopupMode(QToolButton::DelayedPopup);
        forgetGridEdits();
    }
    Event_EnableMenuItems();
}

void cc_Rosters::pum_Term_Open()
{
    mTerm->RemoveAllRows();
    const RowSet rows =
        Module_Database::db().SelectSQL(QStringLiteral("SELECT Term_ID, Year, TermNo FROM Terms WHERE TRUE ORDER BY Year, TermNo"));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const RowSet::Row row = rows[i];
        mTerm->AddRow(QString::number(row.integer(QStringLiteral("Year"))) + QStringLiteral(" Term ")
                          + QString::number(row.integer(QStringLiteral("TermNo"))),
                      QVariant::fromValue<qlonglong>(row.integer(QStringLiteral("Term_ID"))));
    }
    if (mTerm->RowCount() == 0) {
        // An empty list raises no change: the page says "no term" itself.
        Roster::setCurrentTermID(-1);
        Roster::setCurrentTerm(nullptr);
        mShownTermRow = -1;
        setCurrentStage(Stages::NoTerm);
        return;
    }
    // The query sorts by year and term number, so the last row is the latest term. Choosing it
    // raises the list's change, which leads to pum_Term_ChangeTriggered and loads the term;
    // nothing needs loading here.
    mTerm->setCurrentIndex(mTerm->RowCount() - 1);
}

void cc_Rosters::pum_Term_ChangeTriggered()
{
    const int row = mTerm->currentIndex();
    // The cached term goes before anything is read, so nothing below can
    // answer with the term that was shown.
    Roster::setCurrentTerm(nullptr);
    // No row is chosen. The term ID, the shown row and the stage are reset together, since later
    // code relies on the three agreeing.
    if (row < 0) {
        Roster::setCurrentTermID(-1);
        mShownTermRow = -1;
        setCurrentStage(Stages::NoTerm);
        return;
    }
    const std::int64_t termID = mTerm->RowTag(row).toLongLong();
    try {
        // A stored roster that cannot be read is an error here, never an
        // empty roster: "Create" would overwrite it.
        const bool hasRoster = !Roster::TermRoster(termID).isEmpty();
        // A stored roster leads straight to editing; a term without one only becomes the current
        // ID and waits for "Create". In both branches mShownTermRow is set after the calls that
        // can throw, so the handler below still finds the row that was shown before.
        if (hasRoster) {
            loadTerm(termID);
            mShownTermRow = row;
            setCurrentStage(Stages::EditRoster);
            tellStoredSettings();
        } else {
            Roster::setCurrentTermID(termID);
            mShownTermRow = row;
            setCurrentStage(Stages::CreateRoster);
        }
    } catch (const RuntimeException& e) {
        Roster::setCurrentTerm(nullptr);
        if (mShownTermRow >= 0) {
            // The term shown before stays shown, and the list names it again.
            mTerm->SetListIndexOnly(mShownTermRow);
        } else {
            // Nothing was shown: the list goes on naming the chosen term, and
            // the page offers nothing that would need its roster; choosing
            // another term starts afresh.
            Roster::setCurrentTermID(-1);
            setCurrentStage(Stages::NoTerm);
        }
        showError(e.Message());
    }
}

void cc_Rosters::loadTerm(std::int64_t termID)
{
    // Noted before the load, because afterwards the model names the new term and there would be no
    // way back.
    const std::int64_t previous = Roster::HeldTermID();
    // Whole or not at all: on a failure the model keeps the term it held.
    Roster::LoadTerm(termID);
    try {
        LoadCurrentTerm();
    } catch (...) {
        // The grids may be half filled from the new term: show the old one again.
        if (previous >= 0 && previous != termID) {
            // A failure while going back is only logged. The caller still gets the first exception
            // from the throw below, so the user is told why the chosen term did not load.
            try {
                Roster::LoadTerm(previous);
                LoadCurrentTerm();
            } catch (const RuntimeException& e) {
                qCWarning(lcRoster) << "showing the previous term again:" << e.Message();
            }
        }
        throw;
    }
}

void cc_Rosters::showStoredRoster()
{
    // The term and the shift being placed are taken down as plain IDs first, since the next steps
    // drop the cached term and rebuild the palette from the stored data.
    const std::int64_t termID = Roster::HeldTermID();
    const std::optional<std::int64_t> placing =
        mActiveShift ? std::optional<std::int64_t>(mActiveShift->Shift_ID()) : std::nullopt;
    Roster::setCurrentTerm(nullptr);
    try {
        loadTerm(termID);
    } catch (const KeyNotFoundException&) {
        // Deleted meanwhile, as the user was just told: the list is read again.
        mShownTermRow = -1;
        // Reading the list again renumbers its rows, so the old index had to go first. The latest
        // remaining term is then chosen, or the page shows "no term" when none is left.
        pum_Term_Open();
        return;
    } catch (const RuntimeException& e) {
        // Nothing of what was shown may stay offered for editing.
        mShownTermRow = -1;
        Roster::setCurrentTermID(-1);
        setCurrentStage(Stages::NoTerm);
        showError(e.Message());
        return;
    }
    setCurrentStage(Stages::EditRoster);
    // A palette back on its first shift would have the next click place
    // another shift than the one the user was placing.
    for (Roster::ShiftBevelButton* button : mShiftButtons) {
        // The button goes through the same handler as a click, so the palette and the active shift
        // change together. If the shift has since been removed no button matches, and the choice
        // made by the load stands.
        if (placing && button->Shift_ID() == *placing) {
            bb_Shift_Action(button);
            break;
        }
    }
}

void cc_Rosters::LoadCurrentTerm()
{
    // Fills the view from the term the model already holds, so Roster::LoadTerm or
    // Roster::InitializeTerm must have succeeded first. The grids form two columns, registrars,
    // header and roster in one, and their field names and dates in the other. Each is sized before
    // the next is stacked beneath it, because the lower one's place depends on the upper one's
    // height.
    mRegistrars->InitializeRegistrars();
    StackControls(mRegistrars, mHeader);
    mRegistrarFields->ResizeToFit();
    StackControls(mRegistrarFields, mHeaderFields);
    mHeader->InitializeHeader();
    StackControls(mHeader, mRoster);
    mHeaderFields->InitializeHeaderFields(Roster::CurrentTermShifts());
    StackControls(mHeaderFields, mDates);
    mDates->InitializeDates();
    mRoster->InitializeDailyRoster();
    // The statistics come after the daily roster has been filled, as they describe its contents.
    mHeader->UpdateHeaderStatistics();
    PopulateShiftBButtons();
    PopulateShiftCanvases();
    // The columns take the slider's width, so the two agree after every load.
    setColumnWidthsFromSlider();
    mScrollLink->sync();
    ResizeRosterControls();
}

void cc_Rosters::btn_Action_Action()
{
    // Only the two stages before a roster exists have an action of their own. In the roster stages
    // the button opens the export menu, and without a term it is hidden.
    switch (mCurrentStage) {
    case Stages::CreateRoster:
        PopulateParticipantListbox();
        setCurrentStage(Stages::ChooseParticipants);
        break;
    case Stages::ChooseParticipants:
        InitializeTerm();
        break;
    case Stages::NoTerm:
    case Stages::EditRoster:
    case Stages::Validation:
        break;
    }
}

void cc_Rosters::btn_Action_MenuSelected(const QString& itemText)
{
    // Matched by the visible text, so renaming a menu item means changing it here too; an unknown
    // text exports nothing.
    if (itemText == QLatin1String("By Registrar"))
        ExportRoster(QStringLiteral("reg"));
    else if (itemText == QLatin1String("By Shift"))
        ExportRoster(QStringLiteral("shift"));
}

void cc_Rosters::ExportRoster(const QString& kind)
{
    // The export reads the roster grid, which belongs to the shown term only in these two stages.
    if (mCurrentStage != Stages::EditRoster && mCurrentStage != Stages::Validation)
        return;
    RosterCsv::exportRoster(kind, *mRoster);
}

// ---------------------------------------------------------------- participants

void cc_Rosters::PopulateParticipantListbox()
{
    mParticipants->removeAllRows();
    const RowSet rows = Module_Database::db().SelectSQL(QStringLiteral("SELECT Reg_ID, LastName, FirstName, Level ")
                                                        + QStringLiteral("FROM Registrars WHERE TRUE ")
                                                        + QStringLiteral("ORDER BY Level, LastName, FirstName"));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const RowSet::Row r = rows[i];
        const int row = mParticipants->addRow();
        // Each part isolated: a direction mark in one name cannot move the other.
        mParticipants->setCellText(row, 1, Platform::ShownText::name(r.text(QStringLiteral("LastName")))
                                              + QStringLiteral(", ")
                                              + Platform::ShownText::name(r.text(QStringLiteral("FirstName"))));
        mParticipants->setCellText(row, 2, QString::number(r.integer(QStringLiteral("Level"))));
        // The tag carries the registrar's ID, which InitializeTerm reads back for the ticked rows.
        // The shown name would not do, as two registrars can share one.
        mParticipants->setRowTag(row, QVariant::fromValue<qlonglong>(r.integer(QStringLiteral("Reg_ID"))));
    }
    mSelectedNo->setText(QStringLiteral("0 Selected"));
}

void cc_Rosters::lb_Participants_CellAction(int row, int)
{
    if (row < 0 || row >= mParticipants->rowCount())
        return;
    // Counts all ticks afresh instead of adding or taking one, so the figure is right whatever the
    // cell action changed.
    int ticked = 0;
    for (int r = 0; r < mParticipants->rowCount(); ++r)
        if (mParticipants->cellCheck(r, 0))
            ++ticked;
    mSelectedNo->setText(QString::number(ticked) + QStringLiteral(" Selected"));
}

void cc_Rosters::chk_SelectAll_Action()
{
    const bool all = mSelectAll->isChecked();
    for (int r = 0; r < mParticipants->rowCount(); ++r)
        mParticipants->setCellCheck(r, 0, all);
    // Each row was just given the same state, so the count is either all rows or none and needs no
    // second pass.
    const int n = all ? mParticipants->rowCount() : 0;
    mSelectedNo->setText(QString::number(n) + QStringLiteral(" Selected"));
}

QString cc_Rosters::GetParticipantNumbers() const
{
    // Indexed by level, with slot 0 unused. A missing registrar counts as level 0 and is left out,
    // as is any level outside 1 to 5, also from the total. Levels 1, 1, 3, 5 and 7 give two 1st
    // years, one 3rd year, one PF and a total of 4.
    std::int64_t counts[6] = {0, 0, 0, 0, 0, 0};
    for (const auto& participant : Roster::CurrentTermRegistrars()) {
        const std::int64_t level = participant ? participant->Level() : 0;
        if (level >= 1 && level <= 5)
            ++counts[level];
    }
    const std::int64_t total = counts[1] + counts[2] + counts[3] + counts[4] + counts[5];
    const QString gap = QStringLiteral("   ");
    return QStringLiteral("1st Yrs: ") + QString::number(counts[1]) + gap + QStringLiteral("2nd Yrs: ")
        + QString::number(counts[2]) + gap + QStringLiteral("3rd Yrs: ") + QString::number(counts[3]) + gap
        + QStringLiteral("4th Yrs: ") + QString::number(counts[4]) + gap + QStringLiteral("PFs: ")
        + QString::number(counts[5]) + gap + QStringLiteral("Total Regs: ") + QString::number(total);
}

// ---------------------------------------------------------------- creation

void cc_Rosters::InitializeTerm()
{
    // Collects the ticked registrars in list order, by level and then name. Each early return
    // below leaves the stage as it is, so the ticks stay and the user can correct the choice and
    // press "Start" again.
    std::vector<std::int64_t> regIDs;
    for (int r = 0; r < mParticipants->rowCount(); ++r)
        if (mParticipants->cellCheck(r, 0))
            regIDs.push_back(mParticipants->rowTag(r).toLongLong());
    if (regIDs.empty()) {
        Platform::dialogs().messageBox(Roster::InitializeTermMessage(Roster::InitializeTermResult::NoRegistrarsSelected),
                                       this);
        return;
    }
    const std::int64_t termID = Roster::CurrentTermID();
    try {
        // Looked up again at this point, because the term may have been deleted or its dates
        // changed since it was chosen from the list.
        const Roster::TermTable terms = Roster::TermDict();
        const Roster::TermRow* term = terms.find(termID);
        if (!term) {
            showError(QStringLiteral("The term is no longer in the document."));
            return;
        }
        // Checked before creation so the user is told where to enter the dates; a single
        // unreadable date is enough to stop.
        if (!Platform::fromSQLDate(term->StartDate).isValid() || !Platform::fromSQLDate(term->EndDate).isValid()) {
            Platform::dialogs().messageBox(
                QStringLiteral("This term has no start or end date. Enter both on the Terms page, then create its roster."),
                this);
            return;
        }
        const Roster::InitializeTermResult result = Roster::InitializeTerm(regIDs);
        switch (result) {
        case Roster::InitializeTermResult::Created:
            // The model holds the new roster already: only the grids are filled.
            LoadCurrentTerm();
            break;
        case Roster::InitializeTermResult::TermHasRoster:
            // Made meanwhile (another copy of the program): shown, never overwritten.
            Platform::dialogs().messageBox(Roster::InitializeTermMessage(result), this);
            // Here the model does not yet hold the stored roster, so the full loadTerm is needed,
            // unlike the case above where filling the grids is enough.
            loadTerm(termID);
            break;
        case Roster::InitializeTermResult::NoRegistrarsSelected:
        case Roster::InitializeTermResult::StartAfterEnd:
            Platform::dialogs().messageBox(Roster::InitializeTermMessage(result), this);
            // Nothing was created, so the page must not go on to the editing stage after the
            // switch.
            return;
        }
    } catch (const RuntimeException& e) {
        showError(e.Message());
        return;
    }
    setCurrentStage(Stages::EditRoster);
    tellStoredSettings();
}

// ---------------------------------------------------------------- messages

void cc_Rosters::tellStoredSettings()
{
    const std::int64_t held = Roster::HeldTermID();
    if (held < 0 || mToldStoredSettings.contains(held))
        return;
    // Marked before anything is looked up, so a term with nothing to report is not examined again
    // either. The set belongs to the page, so a new page tells once more.
    mToldStoredSettings.insert(held);
    QStringList notice;
    if (const QString ranges = Roster::TermShiftRangeNotice(); !ranges.isEmpty())
        notice << ranges;
    // A message box taller than the screen hides its own button.
    notice << Roster::SpoiledRuleNotice(kMostRulesNamed);
    if (!notice.isEmpty())
        Platform::dialogs().messageBox(notice.join(Platform::kLineEnd), this);
}

void cc_Rosters::showError(const QString& reason)
{
    Platform::dialogs().messageBox(kErrorPrefix + reason, this);
}

} // namespace cc_Rosters
