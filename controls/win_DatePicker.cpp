/*
 * Builds a small calendar window and turns a click in it into a date or a clear for the button
 * that opened it. Two dates drive it: mSelectedDate tells which month is on show, mActiveDate
 * which day is highlighted. The month buttons, "Today" and the two pop-ups change these dates and
 * then call Update, which rewrites the pop-ups and day buttons from them. Until GetDate or "Today"
 * has set a valid month, Update returns at once. A day click or "Clear" goes through deliver,
 * which calls the owner first and closes the window after; the other exits only close it.
 */
#include "controls/win_DatePicker.h"

#include "core/GlobalWidgets.h"
#include "core/Module_Global.h"
#include "controls/CalendarChooserButton.h"
#include "controls/CalendarDateButton.h"
#include "controls/DayOfWeekLabel.h"
#include "controls/ProgramPopupMenu.h"
#include "platform/Conventions.h"
#include "platform/Services.h"
#include "platform/widgets/Accessibility.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

namespace win_DatePicker {

namespace {

QFont namedFont(const char* family, double size)
{
    QFont font{QLatin1String(family)};
    font.setPointSizeF(size);
    return font;
}

QPushButton* makeButton(QWidget* parent, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Freezes the panel's painting and repaints it once on the way out.
class FrozenRedraw {
public:
    explicit FrozenRedraw(QWidget* panel) : mPanel(panel) { Module_Global::AllowRedraw(mPanel, false); }
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    // AllowRedraw can throw, hence the guard.
    ~FrozenRedraw() { Platform::guard([&] { Module_Global::AllowRedraw(mPanel, true); }); }
    FrozenRedraw(const FrozenRedraw&) = delete;
    FrozenRedraw& operator=(const FrozenRedraw&) = delete;

private:
    // Borrowed, not owned; the panel must outlive this object.
    QWidget* mPanel;
};

} // namespace

win_DatePicker::win_DatePicker(CalendarChooserButton* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("win_DatePicker"));
    // close() also schedules the window's deletion, so it must be created with new, and a pointer
    // kept across a close must be able to notice the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Choose a Date"));
    setFixedSize(kWidth, kHeight);
    // Must run before Event_Open, which fills the year pop-up made here.
    CreateControls();
    Event_Open();
    mParentCalendarChooserButton = parent;
}

win_DatePicker::~win_DatePicker() = default;

CalendarChooserButton* win_DatePicker::ParentCalendarChooserButton() const
{
    return mParentCalendarChooserButton.data();
}

void win_DatePicker::CreateControls()
{
    mCalPagePanel = new QWidget(this);
    mCalPagePanel->setObjectName(QStringLiteral("CalPagePanel"));
    mCalPagePanel->setGeometry(0, 0, kWidth, kHeight);

    // Connects a button's click to a member function, run inside Platform::guard. With `this` as
    // the context object, the connection ends with the window.
    auto wire = [this](QPushButton* button, void (win_DatePicker::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { Platform::guard([&] { (this->*handler)(); }); });
    };

    mCancelButton = makeButton(mCalPagePanel, QStringLiteral("Cancel"), QRect(119, 226, 80, 20));
    mCancelButton->setObjectName(QStringLiteral("CancelButton"));
    wire(mCancelButton, &win_DatePicker::CancelButton_Action);

    mClearButton = makeButton(mCalPagePanel, QStringLiteral("Clear"), QRect(14, 226, 80, 20));
    mClearButton->setObjectName(QStringLiteral("ClearButton"));
    wire(mClearButton, &win_DatePicker::ClearButton_Action);

    // Created from the last index down, yet each is stored under its own index. Creation order
    // sets the default tab order and the stacking, so turning the loop round would change both.
    for (int i = ::win_DatePicker::DayOfWeekLabel::kCount - 1; i >= 0; --i)
        mDayOfWeekLabels[static_cast<std::size_t>(i)] = new ::win_DatePicker::DayOfWeekLabel(i, mCalPagePanel);

    mCurrentMonthButton = makeButton(mCalPagePanel, QStringLiteral("Today"), QRect(74, 205, 66, 16));
    mCurrentMonthButton->setObjectName(QStringLiteral("CurrentMonthButton"));
    mCurrentMonthButton->setFont(namedFont("Geneva", 10));
    mCurrentMonthButton->setToolTip(QStringLiteral("Today"));
    wire(mCurrentMonthButton, &win_DatePicker::CurrentMonthButton_Action);

    mPreviousMonthButton = makeButton(mCalPagePanel, QStringLiteral("<"), QRect(41, 205, 26, 16));
    mPreviousMonthButton->setObjectName(QStringLiteral("PreviousMonthButton"));
    mPreviousMonthButton->setFont(namedFont("System", 10));
    mPreviousMonthButton->setToolTip(QStringLiteral("Previous Month"));
    mPreviousMonthButton->setAccessibleName(mPreviousMonthButton->toolTip());
    wire(mPreviousMonthButton, &win_DatePicker::PreviousMonthButton_Action);

    mNextMonthButton = makeButton(mCalPagePanel, QStringLiteral(">"), QRect(147, 205, 26, 16));
    mNextMonthButton->setObjectName(QStringLiteral("NextMonthButton"));
    mNextMonthButton->setFont(namedFont("System", 10));
    mNextMonthButton->setToolTip(QStringLiteral("Next Month"));
    mNextMonthButton->setAccessibleName(mNextMonthButton->toolTip());
    wire(mNextMonthButton, &win_DatePicker::NextMonthButton_Action);

    // The array's 37 slots cover the longest layout: in a 31-day month starting on a Sunday, day 1
    // sits at index 6 and day 31 at index 36.
    for (int i = ::win_DatePicker::CalendarDateButton::kCount - 1; i >= 0; --i) {
        auto* button = new ::win_DatePicker::CalendarDateButton(i, mCalPagePanel);
        mCalendarDateButtons[static_cast<std::size_t>(i)] = button;
        connect(button, &CanvasButton::PostClick, this,
                [this, button] { Platform::guard([&] { CalendarDateButton_PostClick(button); }); });
    }

    mYearPopup = new ProgramPopupMenu(mCalPagePanel);
    mYearPopup->setObjectName(QStringLiteral("YearPopup"));
    mYearPopup->setGeometry(119, 9, 79, 20);
    mYearPopup->setFont(namedFont("Geneva", 10));
    connect(mYearPopup, &ProgramPopupMenu::ChangeTriggered, this,
            [this] { Platform::guard([&] { YearPopup_ChangeTriggered(); }); });

    mMonthPopup = new ProgramPopupMenu(mCalPagePanel);
    mMonthPopup->setObjectName(QStringLiteral("MonthPopup"));
    mMonthPopup->setGeometry(14, 9, 102, 20);
    mMonthPopup->setFont(namedFont("Geneva", 10));
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // Rows follow the calendar, so the row index plus one is the month number; Update and the
    // handlers count on this.
    for (const char* month : kMonths)
        mMonthPopup->AddRow(QLatin1String(month));
    mMonthPopup->SetListIndexOnly(0);
    connect(mMonthPopup, &ProgramPopupMenu::ChangeTriggered, this,
            [this] { Platform::guard([&] { MonthPopup_ChangeTriggered(); }); });
    // Neither pop-up has a label on screen.
    Platform::addUnseenLabel(mMonthPopup, QStringLiteral("Month"));
    Platform::addUnseenLabel(mYearPopup, QStringLiteral("Year"));
}

::win_DatePicker::DayOfWeekLabel* win_DatePicker::DayOfWeekLabel(int index) const
{
    // at() throws std::out_of_range for a bad index. A negative one turns into a huge unsigned
    // value and is caught the same way.
    return mDayOfWeekLabels.at(static_cast<std::size_t>(index));
}

::win_DatePicker::CalendarDateButton* win_DatePicker::CalendarDateButton(int index) const
{
    return mCalendarDateButtons.at(static_cast<std::size_t>(index));
}

// Rebuilding the list leaves no year chosen; the shown month is not adjusted to the new range
// until the next Update.
void win_DatePicker::SetStartYear(int year)
{
    mStartYear = year;
    LoadYearPopup();
}

void win_DatePicker::SetEndYear(int year)
{
    mEndYear = year;
    LoadYearPopup();
}

// During the first call mEndYear is still 0, so the list stays empty; once the end year is set it
// holds 136 rows, 1904 to 2039.
void win_DatePicker::Event_Open()
{
    SetStartYear(1904);
    SetEndYear(2039);
    LoadYearPopup();
}

// Fills one row per year without gaps, so a year's row is the year minus mStartYear: with a start
// of 1904, 2024 is row 120. An end year before the start year gives an empty list.
void win_DatePicker::LoadYearPopup()
{
    mYearPopup->RemoveAllRows();
    for (int y = mStartYear; y <= mEndYear; ++y)
        mYearPopup->AddRow(QString::number(y), y);
    mYearPopup->SetListIndexOnly(-1);
}

void win_DatePicker::GetDate(const QDate& d)
{
    mActiveDate = d;
    // Day 1 exists in every month, so later changes of month or year cannot land on a missing day
    // such as 31 February. An invalid d gives an invalid date here; Update then changes nothing,
    // but the window still appears.
    mSelectedDate = QDate(d.year(), d.month(), 1);
    Update();
    show();
    raise();
    activateWindow();
}

// Returns 0 while no year row is chosen, as after LoadYearPopup.
int win_DatePicker::selectedYear() const
{
    return mYearPopup->currentIndex() < 0 ? 0 : mYearPopup->currentText().toInt();
}

void win_DatePicker::Update()
{
    if (!mSelectedDate.isValid())
        return;
    const int month = mSelectedDate.month();
    mMonthPopup->SetListIndexOnly(month - 1);
    // A year outside the range is pulled to its nearest end: March 1890 is shown as March 1904.
    // The result is stored back so that navigation goes on from the month on show, while
    // mActiveDate keeps its own year and is then not highlighted.
    int year = std::max(mSelectedDate.year(), mStartYear);
    year = std::min(year, mEndYear);
    if (year != mSelectedDate.year() && QDate(year, month, 1).isValid())
        mSelectedDate = QDate(year, month, 1);
    const int row = mSelectedDate.year() - mStartYear;
    mYearPopup->SetListIndexOnly(row >= 0 && row < mYearPopup->RowCount() ? row : -1);

    const int days = mSelectedDate.daysInMonth();
    const int weekday = Platform::weekdayNumber(mSelectedDate);
    const int firstColumn = weekday == 1 ? 7 : weekday - 1; // Monday 1 ... Sunday 7
    // Without comparing year and month, the same day number would be highlighted in every month.
    const bool activeShown =
        mActiveDate.year() == mSelectedDate.year() && mActiveDate.month() == mSelectedDate.month();

    // Lives to the end of the function, so all the button changes below appear in one repaint.
    FrozenRedraw frozen(mCalPagePanel);
    for (int i = 0; i < ::win_DatePicker::CalendarDateButton::kCount; ++i) {
        auto* button = mCalendarDateButtons[static_cast<std::size_t>(i)];
        // Index 0 is the Monday of the first row. If the month starts on a Wednesday, firstColumn
        // is 3: index 2 gives day 1, while indexes 0 and 1 give -1 and 0 and are hidden.
        const int day = i - firstColumn + 2;
        if (day >= 1 && day <= days) {
            button->SetCaptionText(QString::number(day));
            // Read out as the whole date, not the day's number alone.
            button->setAccessibleName(
                QLocale().toString(QDate(mSelectedDate.year(), mSelectedDate.month(), day), QLocale::LongFormat));
            button->setVisible(true);
        } else {
            button->setAccessibleName(QString());
            button->setVisible(false);
        }
        button->SetIsHighlighted(activeShown && day == mActiveDate.day());
    }
}

// Steps back from what the pop-ups show. January has its own branch because only there does the
// year change and the range matter: January 2024 goes to December 2023, but January of the start
// year stays.
void win_DatePicker::PreviousMonthButton_Action()
{
    const int m = mMonthPopup->currentIndex() + 1;
    const int y = selectedYear();
    if (m == 1 && y > mStartYear)
        mSelectedDate = QDate(mSelectedDate.year() - 1, 12, 1);
    else if (m > 1)
        mSelectedDate = mSelectedDate.addMonths(-1);
    Update();
}

// The mirror of the step back: December moves to January of the next year unless the end year is
// reached. With no month row chosen m is 0 and neither branch applies.
void win_DatePicker::NextMonthButton_Action()
{
    const int m = mMonthPopup->currentIndex() + 1;
    const int y = selectedYear();
    if (m == 12 && y < mEndYear)
        mSelectedDate = QDate(mSelectedDate.year() + 1, 1, 1);
    else if (m >= 1 && m < 12)
        mSelectedDate = mSelectedDate.addMonths(1);
    Update();
}

// Moves both the highlight and the shown month to today but delivers nothing; the user still has
// to click a day.
void win_DatePicker::CurrentMonthButton_Action()
{
    mActiveDate = Module_Global::TodaysDate();
    mSelectedDate = QDate(mActiveDate.year(), mActiveDate.month(), 1);
    Update();
}

void win_DatePicker::YearPopup_ChangeTriggered()
{
    // No chosen row means there is no year to read, and without a valid date there is no month to
    // keep.
    if (mYearPopup->currentIndex() < 0 || !mSelectedDate.isValid())
        return;
    mSelectedDate = QDate(mYearPopup->currentText().toInt(), mSelectedDate.month(), 1);
    Update();
}

void win_DatePicker::MonthPopup_ChangeTriggered()
{
    if (mMonthPopup->currentIndex() < 0 || !mSelectedDate.isValid())
        return;
    mSelectedDate = QDate(mSelectedDate.year(), mMonthPopup->currentIndex() + 1, 1);
    Update();
}

void win_DatePicker::CalendarDateButton_PostClick(::win_DatePicker::CalendarDateButton* button)
{
    if (!button || !mSelectedDate.isValid())
        return;
    // A button that carries no day of the shown month chooses nothing: the
    // page must only ever receive a real date.
    const QDate chosen(mSelectedDate.year(), mSelectedDate.month(), button->CaptionText().toInt());
    // Text that is not a number converts to 0, and no month has a day 0, so it stops here.
    if (!chosen.isValid())
        return;
    mSelectedDate = chosen;
    // The date is captured by value, so the call needs no member of this window, which may be
    // deleted while the owner handles it.
    deliver([chosen](CalendarChooserButton& owner) { owner.SendDate(chosen); });
}

void win_DatePicker::ClearButton_Action()
{
    deliver([](CalendarChooserButton& owner) { owner.SendClear(); });
}

void win_DatePicker::deliver(const std::function<void(CalendarChooserButton&)>& send)
{
    // The owner's handler may show a modal dialog, in whose loop this window
    // loses activation, closes and is deleted; or it may delete the window.
    const QPointer<win_DatePicker> self(this);
    // The button may be gone by now (its page closed); then the result has nowhere to go.
    if (CalendarChooserButton* owner = mParentCalendarChooserButton.data())
        send(*owner);
    // No member may be touched between the call and this check.
    if (self)
        close();
}

void win_DatePicker::CancelButton_Action()
{
    close();
}

void win_DatePicker::Event_Deactivate()
{
    // Hiding the window can itself deactivate it; the check avoids closing it a second time.
    if (isVisible())
        close();
}

bool win_DatePicker::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        Platform::guard([&] { Event_Deactivate(); });
    // Still valid after a close above, because Qt defers the deletion to the event loop.
    return QWidget::event(event);
}

void win_DatePicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Escape takes the same path as a click on "Cancel".
        mCancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace win_DatePicker
