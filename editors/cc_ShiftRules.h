#pragma once

#include "controls/PageAnchors.h"
#include "editors/ShiftRuleRecord.h"
#include "platform/SQLiteDatabase.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

class CaptionHeaderView;
class EditableListBox;
class ProgramPopupMenu;
class QLabel;
class QPushButton;

namespace Platform {
class ShownText;
}

namespace cc_ShiftRules {

// The shift rules, one kind at a time. Unlike the other record pages the form
// writes nothing while the user picks: "Save" writes the whole rule at once.
class cc_ShiftRules : public QWidget {
    Q_OBJECT
public:
    // A listed rule as the form reads it.
    struct RuleEntry {
        QString Type;
        ShiftRuleRecord::Values values;
    };
    using RuleDict = std::map<std::int64_t, RuleEntry>;

    static constexpr int kPageWidth = 1100;
    static constexpr int kPageHeight = 550;

    explicit cc_ShiftRules(QWidget* parent = nullptr);
    ~cc_ShiftRules() override;

    // The main window's hooks: after embedding, before removal.
    void Opened();
    void Closing();

    QString TableName() const { return QStringLiteral("ShiftRules"); }
    QString PrimaryKeyName() const { return QStringLiteral("Rule_ID"); }

    std::int64_t SelectedID() const { return mSelectedID; }
    const RuleDict& SourceDict() const { return mSourceDict; }

    void AddNew();
    void PopulateShiftPUM(int popup, std::int64_t types);
    void RefreshListbox();
    void RefreshSingleSelection();
    void SaveRecord();
    void ToggleControls(bool enable, bool clear);

    EditableListBox* lb_List() const { return mList; }
    CaptionHeaderView* listHeader() const { return mHeader; }
    QLabel* lbl_TitleList() const { return mTitleList; }
    QLabel* lbl_TitleSingle() const { return mTitleSingle; }
    QLabel* lbl_Shift1() const { return mLabelShift1; }
    QLabel* lbl_MinSumLevel() const { return mLabelMinSumLevel; }
    QPushButton* btn_New() const { return mNew; }
    ProgramPopupMenu* pum_Type() const { return mType; }
    QLabel* lbl_Shift2() const { return mLabelShift2; }
    ProgramPopupMenu* pum_Shift1() const { return mShift1; }
    ProgramPopupMenu* pum_Shift2() const { return mShift2; }
    ProgramPopupMenu* pum_MinSumLevel() const { return mMinSumLevel; }
    QPushButton* btn_Save() const { return mSave; }
    QLabel* lbl_RuleExplanation() const { return mExplanation; }
    QLabel* lbl_Shift3() const { return mLabelShift3; }
    ProgramPopupMenu* pum_Shift3() const { return mShift3; }

    static const QString kFillAllFields;
    static const QString kSelectTwoFields;
    // Shown in the list for a stored rule the page cannot read.
    static const QString kUnreadableRule;
    // Shown in place of the name of a shift the document no longer holds.
    static const QString kMissingShift;
    // Shown for one value of a stored rule the page cannot read.
    static const QString kUnreadableValue;

protected:
    void resizeEvent(QResizeEvent* event) override;

    void lb_List_ChangeTriggered();
    void lb_List_ButtonPressed(const QString& name, int row, int column);
    void btn_New_Action();
    void pum_Type_Open();
    void pum_Type_ChangeTriggered();
    void pum_MinSumLevel_Open();
    void btn_Save_Action();

private:
    QString shownKind() const;
    // The stored rows of the kind, in key order.
    std::vector<RowSet::Row> storedRows(ShiftRuleRecord::Kind kind) const;
    Platform::ShownText shiftName(std::int64_t id) const;

    PageAnchors mAnchors{QSize(kPageWidth, kPageHeight)};
    std::int64_t mSelectedID = -1;
    RuleDict mSourceDict;

    EditableListBox* mList = nullptr;
    CaptionHeaderView* mHeader = nullptr;
    QLabel* mTitleList = nullptr;
    QLabel* mTitleSingle = nullptr;
    QLabel* mLabelShift1 = nullptr;
    QLabel* mLabelMinSumLevel = nullptr;
    QPushButton* mNew = nullptr;
    ProgramPopupMenu* mType = nullptr;
    QLabel* mLabelShift2 = nullptr;
    ProgramPopupMenu* mShift1 = nullptr;
    ProgramPopupMenu* mShift2 = nullptr;
    ProgramPopupMenu* mMinSumLevel = nullptr;
    QPushButton* mSave = nullptr;
    QLabel* mExplanation = nullptr;
    QLabel* mLabelShift3 = nullptr;
    ProgramPopupMenu* mShift3 = nullptr;
};

} // namespace cc_ShiftRules
