#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class CalendarChooserButton;
class ProgramPopupMenu;
class QPushButton;

namespace win_DatePicker {

class CalendarDateButton;
class DayOfWeekLabel;

// The calendar popup of a CalendarChooserButton: one month at a time, Monday
// first, with month and year lists, "<", ">", "Today", "Clear" and "Cancel".
// It delivers a chosen day or a clear through its button and closes itself;
// losing activation, Escape or "Cancel" close it with no result. It belongs
// to its button and is deleted when it closes.
class win_DatePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 213;
    static constexpr int kHeight = 255;

    // Runs the opening step (years 1904 to 2039) before it returns.
    explicit win_DatePicker(CalendarChooserButton* parent);
    ~win_DatePicker() override;

    // The button the result goes to; null once that button is gone.
    CalendarChooserButton* ParentCalendarChooserButton() const;

    int StartYear() const { return mStartYear; }
    void SetStartYear(int year);
    int EndYear() const { return mEndYear; }
    void SetEndYear(int year);

    // Marks d, shows its month (its year kept within the year range) and shows the window.
    void GetDate(const QDate& d);

    QDate ActiveDate() const { return mActiveDate; }
    // The first day of the month on show.
    QDate SelectedDate() const { return mSelectedDate; }

    QWidget* CalPagePanel() const { return mCalPagePanel; }
    QPushButton* CancelButton() const { return mCancelButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    ::win_DatePicker::DayOfWeekLabel* DayOfWeekLabel(int index) const;
    QPushButton* CurrentMonthButton() const { return mCurrentMonthButton; }
    QPushButton* PreviousMonthButton() const { return mPreviousMonthButton; }
    QPushButton* NextMonthButton() const { return mNextMonthButton; }
    ::win_DatePicker::CalendarDateButton* CalendarDateButton(int index) const;
    ProgramPopupMenu* YearPopup() const { return mYearPopup; }
    ProgramPopupMenu* MonthPopup() const { return mMonthPopup; }

    // The handler of every day button.
    void CalendarDateButton_PostClick(::win_DatePicker::CalendarDateButton* button);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void CancelButton_Action();
    void ClearButton_Action();
    void CurrentMonthButton_Action();
    void PreviousMonthButton_Action();
    void NextMonthButton_Action();
    void YearPopup_ChangeTriggered();
    void MonthPopup_ChangeTriggered();
    void Event_Deactivate();
    void Event_Open();
    void LoadYearPopup();
    void Update();
    int selectedYear() const;
    // Hands a result to the owner button, then closes unless the handler
    // already did away with this window.
    void deliver(const std::function<void(CalendarChooserButton&)>& send);

    QPointer<CalendarChooserButton> mParentCalendarChooserButton;
    QDate mActiveDate;
    QDate mSelectedDate;
    int mStartYear = 0;
    int mEndYear = 0;

    QWidget* mCalPagePanel = nullptr;
    QPushButton* mCancelButton = nullptr;
    QPushButton* mClearButton = nullptr;
    std::array<::win_DatePicker::DayOfWeekLabel*, 7> mDayOfWeekLabels{};
    QPushButton* mCurrentMonthButton = nullptr;
    QPushButton* mPreviousMonthButton = nullptr;
    QPushButton* mNextMonthButton = nullptr;
    std::array<::win_DatePicker::CalendarDateButton*, 37> mCalendarDateButtons{};
    ProgramPopupMenu* mYearPopup = nullptr;
    ProgramPopupMenu* mMonthPopup = nullptr;
};

} // namespace win_DatePicker
