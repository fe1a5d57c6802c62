#pragma once

#include "controls/PageAnchors.h"
#include "roster/grid/RosterListBox.h"
#include "roster/model/Shift.h"
#include "roster/panel/RosterPageServices.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class EditableListBox;
class HeaderScrollLink;
class ModifierKeyTimer;
class ProgramCheckBox;
class ProgramPopupMenu;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QToolButton;
class RosterHeaderDatesListBox;
class RosterHeaderListBox;
class RosterHeaderStatisticsListBox;
class SegmentedButton;

namespace Roster {
class ShiftBevelButton;
class ShiftStatsCanvas;
} // namespace Roster

namespace cc_Rosters {

// The roster page: pick a term, choose its participants, create its roster,
// then edit it in the roster grid framed by its header grids, with the shift
// palette and its counters, the modifier-key modes, validation, reset, help,
// the CSV export and the Edit menu.
class cc_Rosters : public QWidget {
    Q_OBJECT
public:
    enum class Stages : std::int64_t { NoTerm = 0, CreateRoster = 1, ChooseParticipants = 2, EditRoster = 3, Validation = 4 };

    static constexpr int kPageWidth = 1100;
    static constexpr int kPageHeight = 550;
    static constexpr int kDefaultColumnWidth = 50;
    static const QString kNoShiftsText;

    // The shell's part; pages made afterwards use it.
    static void setServices(RosterPageServices services);
    static const RosterPageServices& services();

    explicit cc_Rosters(QWidget* parent = nullptr);
    ~cc_Rosters() override;

    // The main window's hooks: after embedding (fills the term list and
    // picks the latest term), before removal.
    void Opened();
    void Closing();

    Stages CurrentStage() const { return mCurrentStage; }
    bool PostValidation() const { return mPostValidation; }
    std::int64_t ShiftButtonUbound() const { return mShiftButtonUbound; }
    // The shift a click assigns; none before the first term load and for a
    // term without shifts.
    const std::optional<Roster::Shift>& ActiveShift() const { return mActiveShift; }
    void setActiveShift(std::optional<Roster::Shift> shift);

    // Asks, then clears the whole roster of the term shown.
    void ResetCurrentTerm();
    // Writes the term's roster as CSV, "reg" (by registrar) or "shift".
    void ExportRoster(const QString& kind);
    QString GetParticipantNumbers() const;
    // The page's help text, lines joined by the platform's line end.
    static QString HelpText(const QString& shortcutKey);
    // The report text of a validation's lines.
    static QString ValidationReportText(const QStringList& lines);

    // --- controls, by the names of their layout
    QLabel* lbl_RosterFor() const { return mRosterFor; }
    ProgramPopupMenu* pum_Term() const { return mTerm; }
    QToolButton* btn_Action() const { return mAction; }
    QToolButton* btn_Validate() const { return mValidate; }
    QStackedWidget* pp_Controls() const { return mControls; }
    QLabel* lbl_Participants() const { return mParticipantsLabel; }
    ProgramCheckBox* chk_SelectAll() const { return mSelectAll; }
    QLabel* lbl_SelectedNo() const { return mSelectedNo; }
    EditableListBox* lb_Participants() const { return mParticipants; }
    QLabel* lbl_AllocationType() const { return mAllocationTypeLabel; }
    SegmentedButton* sb_AllocationType() const { return mAllocationType; }
    QToolButton* bb_Help() const { return mHelp; }
    QLabel* lbl_RuleValidation() const { return mRuleValidationLabel; }
    SegmentedButton* sb_RuleValidation() const { return mRuleValidation; }
    QLabel* lbl_ShiftSelection() const { return mShiftSelectionLabel; }
    QScrollArea* paletteArea() const { return mPaletteArea; }
    QLabel* lbl_NoShifts() const { return mNoShifts; }
    // The palette's members; null for an index without one.
    Roster::ShiftBevelButton* bb_Shift(int index) const;
    Roster::ShiftStatsCanvas* sc_Shift(int index) const;
    int paletteCount() const { return static_cast<int>(mShiftButtons.size()); }
    QPushButton* btn_resetTerm() const { return mResetTerm; }
    QLabel* lbl_ColumnWidth() const { return mColumnWidthLabel; }
    QSlider* sl_ColumnWidth() const { return mColumnWidth; }
    QPushButton* btn_ExitValidation() const { return mExitValidation; }
    QLabel* lbl_TitleTerm() const { return mTitleTerm; }
    QLabel* lbl_ParticipantNumbers() const { return mParticipantNumbers; }
    QLabel* lbl_Mode() const { return mMode; }
    RosterHeaderListBox* lb_RegistrarFields() const { return mRegistrarFields; }
    RosterHeaderListBox* lb_Registrars() const { return mRegistrars; }
    RosterHeaderStatisticsListBox* lb_HeaderFields() const { return mHeaderFields; }
    RosterHeaderStatisticsListBox* lb_Header() const { return mHeader; }
    RosterHeaderDatesListBox* lb_Dates() const { return mDates; }
    RosterListBox* lb_Roster() const { return mRoster; }
    ModifierKeyTimer* RosterModifierKeyTimer() const { return mModifierTimer; }
    QMenu* exportMenu() const { return mExportMenu; }

    // --- handlers, as the controls' events reach them
    void pum_Term_Open();
    void pum_Term_ChangeTriggered();
    void btn_Action_Action();
    void btn_Action_MenuSelected(const QString& itemText);
    void chk_SelectAll_Action();
    void bb_Shift_Action(Roster::ShiftBevelButton* pressed);
    void sb_AllocationType_Pressed(int index);
    void sb_RuleValidation_Pressed(int index);
    void btn_ExitValidation_Action();
    void bb_Help_Action();
    void lb_Participants_CellAction(int row, int column);
    void btn_resetTerm_Action();
    void sl_ColumnWidth_ValueChanged();
    void lb_Registrars_CellBackgroundPaint(QPainter* g, int row, int column);
    void lb_Roster_ShiftsChanged(const std::vector<std::int64_t>& shiftIDs);
    void RosterModifierKeyTimer_ShiftKeyDown();
    void RosterModifierKeyTimer_ShiftKeyUp();
    void RosterModifierKeyTimer_CtlCmdKeyDown();
    void btn_Validate_Action();
    // The page's own keys: arrows move the palette and switch rule
    // validation while a roster is edited, Escape leaves the validation
    // view. True when the key was used.
    bool Event_KeyDown(int key);

    // --- Edit menu: what each item does on this page, and its state
    struct EditState {
        bool undo = false;
        bool cut = false;
        bool copy = false;
        bool paste = false;
        bool operator==(const EditState&) const = default;
    };
    EditState editState() const;
    bool EditCopy_Action();
    bool EditCut_Action();
    bool EditPaste_Action();
    bool EditUndo_Action();
    // Sets the Edit items from editState(); Clear and Select All stay off.
    void Event_EnableMenuItems();

    // --- geometry
    // Stacks the header grids, fits the dates column and the grid to the
    // page's height and places the tools below the palette.
    void ResizeRosterControls();
    static void StackControls(QWidget* upper, QWidget* lower);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void createToolPanel();
    void createGrids();
    void connectControls();
    void watchKeys(QWidget* w);
    // Puts every control that takes the focus in the layout's Tab order.
    void orderTabs();
    void placeTitle();

    // Lays the page out for the stage; entering the editing stage after the
    // validation view keeps the roster shown.
    void setCurrentStage(Stages stage);
    QString termTitle() const;
    // Reads the term into the model whole, then fills every grid and the
    // palette from it; on a failure the model keeps the term it held.
    void loadTerm(std::int64_t termID);
    void LoadCurrentTerm();
    // Another writer changed or deleted the roster shown: the term is loaded
    // again as stored (the shift being placed stays chosen), or, when it is
    // gone or cannot be read now, the page starts again from its term list.
    void showStoredRoster();
    void InitializeTerm();
    void PopulateParticipantListbox();
    void PopulateShiftBButtons();
    void PopulateShiftCanvases();
    void RefreshModeLabel();
    void RefreshShiftStats(const std::vector<std::int64_t>& shiftIDs);
    void setGridMode(RosterListBox::Modes mode);
    void setColumnWidthsFromSlider();
    void movePalette(int step);
    // The grid forgets its selection, paste anchor and undo history.
    void forgetGridEdits();
    void showError(const QString& reason);
    // Once per term while the page lives: which of the shown term's shifts
    // hold block settings the Shifts page does not offer, and which stored
    // shift rules cannot be read, in one message.
    void tellStoredSettings();
    void showText(const QString& title, const QString& text);
    QAction* menuItem(const QString& name) const;

    PageAnchors mAnchors{QSize(kPageWidth, kPageHeight)};

    QLabel* mRosterFor = nullptr;
    ProgramPopupMenu* mTerm = nullptr;
    QToolButton* mAction = nullptr;
    QStackedWidget* mControls = nullptr;
    QLabel* mParticipantsLabel = nullptr;
    ProgramCheckBox* mSelectAll = nullptr;
    QLabel* mSelectedNo = nullptr;
    EditableListBox* mParticipants = nullptr;
    QLabel* mAllocationTypeLabel = nullptr;
    SegmentedButton* mAllocationType = nullptr;
    QToolButton* mHelp = nullptr;
    QLabel* mRuleValidationLabel = nullptr;
    SegmentedButton* mRuleValidation = nullptr;
    QLabel* mShiftSelectionLabel = nullptr;
    QScrollArea* mPaletteArea = nullptr;
    QWidget* mPalette = nullptr;
    QLabel* mNoShifts = nullptr;
    std::vector<Roster::ShiftBevelButton*> mShiftButtons;
    std::vector<Roster::ShiftStatsCanvas*> mShiftCanvases;
    QPushButton* mResetTerm = nullptr;
    QLabel* mColumnWidthLabel = nullptr;
    QSlider* mColumnWidth = nullptr;
    QPushButton* mExitValidation = nullptr;
    QLabel* mTitleTerm = nullptr;
    RosterHeaderListBox* mRegistrarFields = nullptr;
    RosterHeaderListBox* mRegistrars = nullptr;
    RosterListBox* mRoster = nullptr;
    RosterHeaderStatisticsListBox* mHeaderFields = nullptr;
    RosterHeaderStatisticsListBox* mHeader = nullptr;
    RosterHeaderDatesListBox* mDates = nullptr;
    QLabel* mParticipantNumbers = nullptr;
    QLabel* mMode = nullptr;
    ModifierKeyTimer* mModifierTimer = nullptr;
    QToolButton* mValidate = nullptr;
    QMenu* mExportMenu = nullptr;
    HeaderScrollLink* mScrollLink = nullptr;

    Stages mCurrentStage = Stages::NoTerm;
    bool mPostValidation = false;
    std::int64_t mShiftButtonUbound = 0;
    std::optional<Roster::Shift> mActiveShift;
    // The term-list row whose term the page shows; -1 for none.
    int mShownTermRow = -1;
    bool mTermsFilled = false;
    QSet<std::int64_t> mToldStoredSettings;
    bool mClosed = false;
};

} // namespace cc_Rosters
