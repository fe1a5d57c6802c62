/*
 * Declares an editor page built on RecordEditorPage, which supplies the list, titles and New
 * button that the getters here pass on under registrar names. The page's own part is the
 * overrides, which say which table and key it works on, how a record reads in the list and how it
 * is put on show. Next to the record fields it keeps a second list, for leave, with a form of its
 * own that is created on demand. The selected key is kept in mSelectedID and can be read from
 * outside through SelectedID(), while the controls are handed out as plain pointers.
 */
#pragma once

#include "editors/RecordEditorPage.h"

#include <QDate>

// EditableListBox, CaptionHeaderView, QLabel and QPushButton are used below without a declaration
// here, so they have to arrive through RecordEditorPage.h. Code that calls members of the classes
// named here needs their own headers.
class CalendarChooserButton;
class ProgramComboBox;
class ProgramPopupMenu;
class ProgramTextArea;
class ProgramTextField;

namespace cc_Registrars {

// The registrars: name, training level, when in the year the level changes,
// notes; beside them the selected registrar's leave periods and a form for a
// new one. "Level Up" moves everyone on by a training year.
class cc_Registrars : public RecordEditorPage {
    Q_OBJECT
public:
    explicit cc_Registrars(QWidget* parent = nullptr);
    ~cc_Registrars() override;

    void Opened() override;

    QString TableName() const override { return QStringLiteral("Registrars"); }
    QString PrimaryKeyName() const override { return QStringLiteral("Reg_ID"); }
    std::vector<Column> RecordColumns() const override;
    void ToggleControls(bool enable) override;

    // -1 while no registrar is selected.
    std::int64_t SelectedID() const { return mSelectedID; }

    // These two add no behaviour: they forward to the base page, so a change to how the list is
    // rebuilt or a record is added belongs in the base or its overrides.
    void RefreshRegistrarListbox() { RefreshListbox(); }
    void AddNewRegistrar() { AddNew(); }
    void LevelUp();
    void RefreshLeaveListbox();
    void ToggleNewLeaveControls(bool show, bool clear);
    void AddNewLeave();
    void InsertNewLeave();

    // The same widgets as lb_List(), lbl_TitleSingle(), lbl_TitleList() and btn_New() of the base,
    // under a second name; changing one through either name changes both.
    EditableListBox* lb_Registrars() const { return lb_List(); }
    QLabel* lbl_TitleRegistrar() const { return lbl_TitleSingle(); }
    QLabel* lbl_TitleRegistrarList() const { return lbl_TitleList(); }
    QPushButton* btn_NewRegistrar() const { return btn_New(); }
    QLabel* lbl_RegCount() const { return mRegCount; }
    ProgramTextField* tf_LastName() const { return mLastName; }
    ProgramTextField* tf_FirstName() const { return mFirstName; }
    ProgramPopupMenu* pum_level() const { return mLevel; }
    ProgramPopupMenu* pum_Transition() const { return mTransition; }
    ProgramTextArea* ta_Notes() const { return mNotes; }
    QPushButton* btn_LevelUp() const { return mLevelUp; }

    EditableListBox* lb_Leave() const { return mLeave; }
    CaptionHeaderView* leaveHeader() const { return mLeaveHeader; }
    QPushButton* btn_NewLeave() const { return mNewLeave; }
    // The new-leave form is built the first time it is shown or asked for:
    // the page opens with it hidden.
    QLabel* lbl_TitleNewLeave() const { ensureLeaveForm(); return mTitleNewLeave; }
    // Asking for one of these pointers can create widgets, since ensureLeaveForm() runs first.
    // Code that must not trigger the build should not go through these getters.
    ProgramTextField* tf_StartDate() const { ensureLeaveForm(); return mStartDate; }
    ProgramTextField* tf_EndDate() const { ensureLeaveForm(); return mEndDate; }
    CalendarChooserButton* ccb_StartDate() const { ensureLeaveForm(); return mStartButton; }
    CalendarChooserButton* ccb_EndDate() const { ensureLeaveForm(); return mEndButton; }
    ProgramComboBox* cb_Type() const { ensureLeaveForm(); return mType; }
    QPushButton* btn_SaveLeave() const { ensureLeaveForm(); return mSaveLeave; }

    static const QString kLevelUpTip;

protected:
    QList<Platform::ShownText> ListRowTexts(const Record& record) const override;
    void InsertNewRecord() override;
    Platform::ShownText RecordTitle(const Record& record) const override;
    void ShowRecord(const Record& record) override;
    void ShowNoSelection() override;
    void ShowStored(const QString& column) override;
    QWidget* NewRecordFocus() const override;
    void DeleteRecord(std::int64_t key) override;

    void tf_LastName_TextChange();
    void tf_FirstName_TextChange();
    void ta_Notes_TextChange();
    void pum_level_Open();
    void pum_level_ChangeTriggered();
    void pum_Transition_Open();
    void pum_Transition_ChangeTriggered();
    void btn_LevelUp_Action();
    void lb_Leave_ButtonPressed(const QString& name, int row, int column);
    // Takes the button together with its field, so the same handler can serve the start date and
    // the end date.
    void ccb_PostClick(CalendarChooserButton* button, ProgramTextField* field);
    void ccb_StartDate_ReceivedDate(const QDate& d);
    void ccb_EndDate_ReceivedDate(const QDate& d);
    void cb_Type_Open();

private:
    void nameChanged(const QString& column);
    void showLevel(std::int64_t level);
    void showTransition(const QString& transition);
    bool formShown() const;
    // Const because the const getters above call it, while buildLeaveForm() is not const.
    void ensureLeaveForm() const;
    void buildLeaveForm();

    std::int64_t mSelectedID = -1;
    bool mOpened = false;

    QLabel* mRegCount = nullptr;
    QLabel* mLabelLastName = nullptr;
    ProgramTextField* mLastName = nullptr;
    QLabel* mLabelTransition = nullptr;
    QLabel* mLabelNotes = nullptr;
    ProgramTextField* mFirstName = nullptr;
    ProgramPopupMenu* mLevel = nullptr;
    ProgramPopupMenu* mTransition = nullptr;
    ProgramTextArea* mNotes = nullptr;
    QLabel* mLabelLevel = nullptr;
    QLabel* mLabelFirstName = nullptr;
    QPushButton* mLevelUp = nullptr;
    QLabel* mTitleLeave = nullptr;
    EditableListBox* mLeave = nullptr;
    CaptionHeaderView* mLeaveHeader = nullptr;
    // The pointers of the leave form stay null until it is built, so code inside the class must
    // call ensureLeaveForm(), or test for null, before it uses one directly.
    QLabel* mLabelStartDate = nullptr;
    QLabel* mLabelEndDate = nullptr;
    ProgramTextField* mStartDate = nullptr;
    CalendarChooserButton* mStartButton = nullptr;
    CalendarChooserButton* mEndButton = nullptr;
    ProgramTextField* mEndDate = nullptr;
    ProgramComboBox* mType = nullptr;
    QLabel* mLabelType = nullptr;
    QPushButton* mSaveLeave = nullptr;
    // Not part of the form built on demand: btn_NewLeave() returns it without calling
    // ensureLeaveForm().
    QPushButton* mNewLeave = nullptr;
    QLabel* mTitleNewLeave = nullptr;
};

} // namespace cc_Registrars
