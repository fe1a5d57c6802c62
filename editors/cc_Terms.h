/*
 * Declares the page for the Terms table: overrides that plug into RecordEditorPage, and handlers
 * for two pop-ups and two dates. Each pair shares its logic, the pop-ups through popupChosen and
 * the dates through methods that take a DateField. Opened has to fill the pop-ups before a record
 * is shown, because a row number stands for a value. The date handlers also share state: the key
 * noted at the button click and the result of the last write.
 */
#pragma once

#include "editors/RecordEditorPage.h"

#include <QDate>

class CalendarChooserButton;
class ProgramPopupMenu;
class ProgramTextField;

namespace cc_Terms {

// The training terms: year, term number within the year, first and last day.
// Dates are chosen only through the calendar buttons; the fields beside them
// stay read-only and keep the chosen day as data.
class cc_Terms : public RecordEditorPage {
    Q_OBJECT
public:
    explicit cc_Terms(QWidget* parent = nullptr);
    ~cc_Terms() override;

    void Opened() override;

    // Joined into the SQL of InsertNewRecord as it stands, so it must remain a plain table name.
    QString TableName() const override { return QStringLiteral("Terms"); }
    QString PrimaryKeyName() const override { return QStringLiteral("Term_ID"); }
    std::vector<Column> RecordColumns() const override;
    void ToggleControls(bool enable) override;

    QLabel* lbl_Field1() const { return mLabelField1; }
    ProgramTextField* tf_StartDate() const { return mStartDate; }
    QLabel* lbl_Field2() const { return mLabelField2; }
    ProgramTextField* tf_EndDate() const { return mEndDate; }
    QLabel* lbl_pum1() const { return mLabelPum1; }
    ProgramPopupMenu* pum_Year() const { return mYear; }
    QLabel* lbl_pum2() const { return mLabelPum2; }
    ProgramPopupMenu* pum_TermNo() const { return mTermNo; }
    CalendarChooserButton* ccb_StartDate() const { return mStartButton; }
    CalendarChooserButton* ccb_EndDate() const { return mEndButton; }

    // The year in row 0 of the year pop-up, used for filling it and for converting both ways. A
    // stored year below it shows as no selection.
    static constexpr int kFirstYear = 2020;
    static const QString kStartAdvisory;
    static const QString kEndAdvisory;

protected:
    QList<Platform::ShownText> ListRowTexts(const Record& record) const override;
    void InsertNewRecord() override;
    Platform::ShownText RecordTitle(const Record& record) const override;
    void ShowRecord(const Record& record) override;
    void ShowNoSelection() override;
    void ShowStored(const QString& column) override;
    QWidget* NewRecordFocus() const override;

    void pum_Year_Open();
    void pum_TermNo_Open();
    void pum_Year_ChangeTriggered();
    void pum_TermNo_ChangeTriggered();
    void tf_StartDate_TextChange();
    void tf_EndDate_TextChange();
    // The button is passed in because both calendar buttons use this handler.
    void ccb_PostClick(CalendarChooserButton* button);
    void ccb_StartDate_ReceivedDate(const QDate& d);
    void ccb_EndDate_ReceivedDate(const QDate& d);
    void ccb_StartDate_ReceivedClear();
    void ccb_EndDate_ReceivedClear();

private:
    // The three members must describe the same date: the value read from field is written to
    // column, and its text goes to listColumn. The pointer is borrowed from the page.
    struct DateField {
        ProgramTextField* field;
        QString column;
        int listColumn;
    };
    void popupChosen(ProgramPopupMenu* menu, const QString& column, int listColumn, int firstValue);
    void dateTextChanged(const DateField& f);
    void dateCleared(const DateField& f);
    // wantedWeekday counts from Sunday as 1, not from Monday as Qt's dayOfWeek does.
    void dateReceived(const DateField& f, const QDate& d, int wantedWeekday, const QString& advisory);
    void selectPopupValue(ProgramPopupMenu* menu, std::int64_t value, int firstValue) const;
    bool pickerBelongsToSelection() const;
    DateField startField() const;
    DateField endField() const;

    QLabel* mLabelField1 = nullptr;
    ProgramTextField* mStartDate = nullptr;
    QLabel* mLabelField2 = nullptr;
    ProgramTextField* mEndDate = nullptr;
    QLabel* mLabelPum1 = nullptr;
    ProgramPopupMenu* mYear = nullptr;
    QLabel* mLabelPum2 = nullptr;
    ProgramPopupMenu* mTermNo = nullptr;
    CalendarChooserButton* mStartButton = nullptr;
    CalendarChooserButton* mEndButton = nullptr;

    // Stays true once set, so reopening the page adds no second set of rows.
    bool mPopupsFilled = false;
    // Set by dateTextChanged and read by dateReceived straight after it sets a day; at other times
    // it only reflects some earlier change.
    bool mLastDateWritten = false;
    // The row the open date picker was opened for.
    std::optional<std::int64_t> mPickerKey;
};

} // namespace cc_Terms
