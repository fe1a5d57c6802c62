#pragma once

#include "controls/PageAnchors.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CaptionHeaderView;
class CalendarChooserButton;
class EditableListBox;
class ProgramPopupMenu;
class ProgramTextField;
class QLabel;
class QPushButton;

namespace cc_PublicHolidays {

// The document's public holidays, one year at a time, with every undated
// holiday listed under each year. Every edit of the form is written at once,
// one column of the selected row.
class cc_PublicHolidays : public QWidget {
    Q_OBJECT
public:
    // "SQLDate" (stored text, NULL read as empty) and "Name" of a listed row.
    using Record = QVariantMap;
    using RecordDict = std::map<std::int64_t, Record>;
    // Runs the web download for the page; the page refreshes nothing itself.
    using SearchHandler = std::function<void(cc_PublicHolidays& page)>;

    static constexpr int kPageWidth = 1100;
    static constexpr int kPageHeight = 550;
    static constexpr int kFirstYear = 2020;
    // The years the date picker offers around this year.
    static constexpr int kPickerYearsBack = 1;
    static constexpr int kPickerYearsAhead = 4;

    explicit cc_PublicHolidays(QWidget* parent = nullptr);
    ~cc_PublicHolidays() override;

    // The main window's hooks: after embedding, before removal.
    void Opened();
    void Closing();

    // What "Check for Pub Hol" runs: the web download, unless a test puts
    // its own handler in; nullptr puts the download back.
    static void setSearchHandler(SearchHandler handler);

    QString TableName() const { return QStringLiteral("PublicHolidays"); }
    QString PrimaryKeyName() const { return QStringLiteral("PubHol_ID"); }
    const RecordDict& SourceDict() const { return mSourceDict; }
    std::optional<std::int64_t> SelectedKey() const;
    // The year whose holidays are listed; 0 while the year menu has no row.
    int ChosenYear() const;
    // The year menu's rows, ascending.
    std::vector<int> MenuYears() const;

    void AddNew();
    void RefreshListbox();
    void RefreshSingleSelection();
    void ToggleControls(bool enable, bool clear);
    // Writes one column ("SQLDate" or "Name") of the selected row and patches
    // the cached row. False when no row is selected or the database refused
    // it, in which case the form and the line show the stored value again and
    // the user has been told why; any other column throws.
    bool UpdateRecordInfo(const QString& column, const QString& value);
    void SearchForPublicHolidays();

    EditableListBox* lb_List() const { return mList; }
    CaptionHeaderView* listHeader() const { return mHeader; }
    QLabel* lbl_TitleList() const { return mTitleList; }
    QLabel* lbl_TitleSingle() const { return mTitleSingle; }
    QLabel* lbl_Field1() const { return mLabelField1; }
    ProgramTextField* tf_SQLDate() const { return mDate; }
    QLabel* lbl_Field2() const { return mLabelField2; }
    ProgramTextField* tf_Name() const { return mName; }
    CalendarChooserButton* ccb_PubHolDate() const { return mDateButton; }
    QPushButton* btn_New() const { return mNew; }
    ProgramPopupMenu* pum_Year() const { return mYear; }
    QPushButton* btn_SearchPubHol() const { return mSearch; }

protected:
    void resizeEvent(QResizeEvent* event) override;

    void lb_List_ChangeTriggered();
    void lb_List_MouseUp(int x, int y);
    void lb_List_ButtonPressed(const QString& name, int row, int column);
    void tf_SQLDate_TextChange();
    void tf_Name_TextChange();
    void ccb_PubHolDate_PostClick();
    void ccb_PubHolDate_ReceivedDate(const QDate& d);
    void ccb_PubHolDate_ReceivedClear();
    void btn_New_Action();
    void pum_Year_Open();
    void pum_Year_ChangeTriggered();
    void btn_SearchPubHol_Action();

private:
    std::optional<Record> SelectedRecord() const;
    // Puts the cached value of the column back into the form and the list line.
    void showStored(const QString& column);
    bool pickerBelongsToSelection() const;

    PageAnchors mAnchors{QSize(kPageWidth, kPageHeight)};
    RecordDict mSourceDict;
    EditableListBox* mList = nullptr;
    CaptionHeaderView* mHeader = nullptr;
    QLabel* mTitleList = nullptr;
    ProgramPopupMenu* mYear = nullptr;
    QLabel* mTitleSingle = nullptr;
    QLabel* mLabelField1 = nullptr;
    ProgramTextField* mDate = nullptr;
    CalendarChooserButton* mDateButton = nullptr;
    QLabel* mLabelField2 = nullptr;
    ProgramTextField* mName = nullptr;
    QPushButton* mSearch = nullptr;
    QPushButton* mNew = nullptr;

    bool mYearsFilled = false;
    // The row the open date picker was opened for.
    std::optional<std::int64_t> mPickerKey;
};

} // namespace cc_PublicHolidays
