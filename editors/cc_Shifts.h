/*
 * Declares the page that edits rows of the Shifts table. The overrides tell RecordEditorPage the
 * table, key and columns and how to show, insert and delete a record. Each control has its own
 * change handler, except the participant boxes, which share one. The private helpers take a
 * control together with a database column and a list column, so an edit can be followed from the
 * control to the record and to its list row.
 */
#pragma once

#include "editors/RecordEditorPage.h"
#include "editors/ShiftParticipantCheckBox.h"

#include <array>

// Declaring the names is enough here because the header holds only pointers to them.
// ParticipantBox needs its full header, since its kCount sizes an array below.
class ProgramPopupMenu;
class ProgramTextField;

namespace cc_Shifts {

using ParticipantBox = chk_Participants;

// The document's shifts: kind of day, names, working hours, block shape and
// the training levels that may work each one. Every change is written at once.
class cc_Shifts : public RecordEditorPage {
    Q_OBJECT
public:
    explicit cc_Shifts(QWidget* parent = nullptr);
    ~cc_Shifts() override;

    void Opened() override;
    // The next roster check reads the edited shifts afresh.
    void Closing() override;

    QString TableName() const override { return QStringLiteral("Shifts"); }
    QString PrimaryKeyName() const override { return QStringLiteral("Shift_ID"); }
    std::vector<Column> RecordColumns() const override;
    void ToggleControls(bool enable) override;
    // With no default for clear, a call with one argument picks the override above and never this
    // overload.
    void ToggleControls(bool enable, bool clear);
    void ToggleParticipantCheckboxes(bool value);

    static QString ShiftTypeToShortName(std::int64_t type);
    // Added to the delete question: the rules go with the shift.
    static const QString kDeleteExplanation;

    // The position in mLabels does not follow the number in the name: lbl_Field5 is entry 3 and
    // lbl_Field6 is entry 6. Whatever fills the array must keep to the positions used here.
    QLabel* lbl_Field1() const { return mLabels[0]; }
    ProgramTextField* tf_Name() const { return mName; }
    QLabel* lbl_Field2() const { return mLabels[1]; }
    ProgramTextField* tf_ShortName() const { return mShortName; }
    QLabel* lbl_Field3() const { return mLabels[2]; }
    QLabel* lbl_Field5() const { return mLabels[3]; }
    ProgramTextField* tf_ShiftTime() const { return mShiftTime; }
    ProgramPopupMenu* pum_Type() const { return mType; }
    QLabel* lbl_StartDay() const { return mLabels[4]; }
    QLabel* lbl_Duration() const { return mLabels[5]; }
    ProgramPopupMenu* pum_BlockStartDay() const { return mBlockStartDay; }
    ProgramPopupMenu* pum_Duration() const { return mDuration; }
    QLabel* lbl_Field6() const { return mLabels[6]; }
    QLabel* lbl_Field7() const { return mLabels[7]; }
    ProgramPopupMenu* pum_BlockDaysPre() const { return mBlockDaysPre; }
    ProgramPopupMenu* pum_BlockDaysPost() const { return mBlockDaysPost; }
    QLabel* lbl_TitleParticipants() const { return mTitleParticipants; }
    // Box 0 is "All", boxes 1 to 5 the levels; null outside 0 to 5.
    ParticipantBox* chk_Participants(int index) const;

protected:
    QList<Platform::ShownText> ListRowTexts(const Record& record) const override;
    void InsertNewRecord() override;
    Platform::ShownText RecordTitle(const Record& record) const override;
    void ShowRecord(const Record& record) override;
    void ShowNoSelection() override;
    void ShowStored(const QString& column) override;
    QWidget* NewRecordFocus() const override;
    void DeleteRecord(std::int64_t key) override;
    bool ConfirmDelete() override;

    void tf_Name_TextChange();
    void tf_ShortName_TextChange();
    void tf_ShiftTime_TextChange();
    void pum_Type_Open();
    void pum_BlockStartDay_Open();
    void pum_Duration_Open();
    // Takes the menu as a parameter, unlike the three openers above, so that mBlockDaysPre and
    // mBlockDaysPost can share it.
    void pum_BlockDays_Open(ProgramPopupMenu* menu);
    void pum_Type_ChangeTriggered();
    void pum_BlockStartDay_ChangeTriggered();
    void pum_Duration_ChangeTriggered();
    void pum_BlockDaysPre_ChangeTriggered();
    void pum_BlockDaysPost_ChangeTriggered();
    // The sender tells the boxes apart, as there is no handler per box.
    void chk_Participants_Action(ParticipantBox* sender);

private:
    void textChanged(ProgramTextField* field, const QString& column, int listColumn);
    void popupChosen(ProgramPopupMenu* menu, const QString& column, int listColumn);
    // The levels travel as one integer, not as a list of boxes.
    void showParticipants(std::int64_t set);
    // Deletes the shift rules that name the shift; the number deleted.
    static int deleteRulesNaming(std::int64_t shiftID);

    // Entries are null until labels are put in, and the accessors above return them unchecked.
    std::array<QLabel*, 8> mLabels{};
    ProgramTextField* mName = nullptr;
    ProgramTextField* mShortName = nullptr;
    ProgramTextField* mShiftTime = nullptr;
    ProgramPopupMenu* mType = nullptr;
    ProgramPopupMenu* mBlockStartDay = nullptr;
    ProgramPopupMenu* mDuration = nullptr;
    ProgramPopupMenu* mBlockDaysPre = nullptr;
    ProgramPopupMenu* mBlockDaysPost = nullptr;
    QLabel* mTitleParticipants = nullptr;
    std::array<ParticipantBox*, ParticipantBox::kCount> mBoxes{};
    // Belongs to the page object, so each new page starts with its pop-ups counted as unfilled.
    bool mPopupsFilled = false;
};

} // namespace cc_Shifts
