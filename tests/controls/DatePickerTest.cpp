/*
 * Drives the calendar picker through the button that opens it. The fixture puts a chooser button
 * on a page in a real window, and open() has the button show a picker for a date. The tests read
 * the picker's 37 day buttons, lists and dates, or press its controls, and check what the button
 * passes on in received and clears. A closed picker is deleted by a deferred event, so a pointer
 * from open() can be used after the close only until such events run; the lifetime tests run them
 * by hand or inside a nested loop.
 */
#include "controls/CalendarChooserButton.h"
#include "controls/CalendarDateButton.h"
#include "controls/DayOfWeekLabel.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/win_DatePicker.h"
#include "platform/widgets/QtServices.h"
#include "tests/support/AccessibleWalk.h"
#include "tests/support/FakeServices.h"

#include <QAccessible>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Picker = win_DatePicker::win_DatePicker;

// A page in a window with a calendar button, as the editor pages hold one.
// Today is 2026-03-16, a Monday.
class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(300, 400, 500, 400);
        page = new QWidget(&window);
        page->setGeometry(10, 30, 480, 360);
        button = new CalendarChooserButton(page);
        button->setGeometry(250, 100, 25, 22);
        window.show();
        // These handlers are connected before a test adds its own. Qt calls directly connected
        // slots in the order of connection, so the date is recorded even when a later handler
        // deletes the page.
        QObject::connect(button, &CalendarChooserButton::ReceivedDate, [this](const QDate& d) { received << d; });
        QObject::connect(button, &CalendarChooserButton::ReceivedClear, [this] { ++clears; });
    }
    // An event loop normally runs these events. Sending them here removes pickers that were closed
    // during the test while the button and the fake services still exist.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The date chooses the month shown and the day marked; above places the picker over the button
    // instead of under it. The result belongs to the button's side, not to the caller, and dangles
    // once the picker has been deleted.
    Picker* open(const QDate& d, bool above = false)
    {
        button->SetupDatePicker(d, above);
        return button->DatePicker();
    }

    // The day numbers shown, -1 for a hidden button, and the highlighted index.
    static std::vector<int> days(Picker* p)
    {
        std::vector<int> out;
        // A month needs at most 37 buttons when weeks start on Monday: six blanks before a Sunday
        // the 1st, plus 31 days.
        for (int i = 0; i < 37; ++i) {
            auto* b = p->CalendarDateButton(i);
            out.push_back(b->isHidden() ? -1 : b->CaptionText().toInt());
        }
        return out;
    }
    // Returns indexes rather than day numbers, and a list rather than one value, so that no
    // highlight and two highlights both show up in a comparison.
    static std::vector<int> highlighted(Picker* p)
    {
        std::vector<int> out;
        for (int i = 0; i < 37; ++i)
            if (p->CalendarDateButton(i)->IsHighlighted())
                out.push_back(i);
        return out;
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared first, so the fakes are in place before the window is constructed and are destroyed
    // after it.
    TestSupport::ScopedFakeServices services;
    QWidget window;
    QWidget* page = nullptr;
    CalendarChooserButton* button = nullptr;
    QList<QDate> received;
    int clears = 0;
};

} // namespace

TEST_F(DatePickerTest, WindowHasItsFixedShapeAndControls)
{
    Picker* p = open(QDate(2026, 3, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size(), QSize(213, 255));
    EXPECT_TRUE(p->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(p->isWindow());
    // The two day buttons fix the whole grid: columns are 27 pixels apart from x = 13 and rows 24
    // apart from y = 56. Index 36 is row 5, column 1, which gives 13 + 27 = 40 and 56 + 120 = 176.
    EXPECT_EQ(p->CalendarDateButton(36)->geometry(), QRect(40, 176, 24, 22));
    EXPECT_EQ(p->CalendarDateButton(10)->geometry(), QRect(94, 80, 24, 22));
    EXPECT_EQ(p->DayOfWeekLabel(6)->geometry(), QRect(175, 36, 24, 16));
    // The mask drops the alpha byte that rgb() includes. The two weekend labels have slightly
    // different reds, so they are compared separately.
    EXPECT_EQ(p->DayOfWeekLabel(5)->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(p->DayOfWeekLabel(6)->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, 0xFF0002u);
    EXPECT_EQ(p->MonthPopup()->count(), 12);
    EXPECT_EQ(p->MonthPopup()->itemText(11), QStringLiteral("December"));
    EXPECT_EQ(p->CurrentMonthButton()->text(), QStringLiteral("Today"));
}

TEST_F(DatePickerTest, LaysMonthsOutFromMondayWithOneHighlight)
{
    struct Case {
        QDate date;
        // Counted from Monday as 0. Day d then sits at firstIndex + d - 1: 1 March 2026 is a
        // Sunday, index 6, so the 16th is at 21 and the 31st at 36.
        int firstIndex; // button of day 1
        int days;
    };
    const Case cases[] = {
        {QDate(2024, 2, 15), 3, 29}, // leap February from a Thursday
        {QDate(2026, 3, 16), 6, 31}, // Sunday start fills the last button
        {QDate(2021, 2, 1), 0, 28},  // Monday start, 28 days
        {QDate(2000, 2, 29), 1, 29}, // divisible by 400: leap
        {QDate(1900, 2, 10), 3, 28}, // divisible by 100 only: not leap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        Picker* p = open(c.date);
        // Buttons before day 1 and after the last day keep -1, so the comparison also proves that
        // they are hidden.
        std::vector<int> expected(37, -1);
        for (int day = 1; day <= c.days; ++day)
            expected[static_cast<std::size_t>(c.firstIndex + day - 1)] = day;
        EXPECT_EQ(days(p), expected);
        EXPECT_EQ(highlighted(p), std::vector<int>{c.firstIndex + c.date.day() - 1});
        EXPECT_EQ(p->MonthPopup()->currentIndex(), c.date.month() - 1);
        EXPECT_EQ(p->YearPopup()->currentText().toInt(), c.date.year());

        p->NextMonthButton()->click();
        EXPECT_TRUE(highlighted(p).empty()) << "the marked day belongs to its own month only";
        // Going back must bring the mark back, which shows that changing the month leaves the
        // marked date itself alone.
        p->PreviousMonthButton()->click();
        EXPECT_EQ(highlighted(p), std::vector<int>{c.firstIndex + c.date.day() - 1});
        p->close();
    }
}

// With today in 2026 the list runs from 2025 to 2030. An earlier date moves the start back to its
// own year, as 2016 does, but a later one does not move the end: 2032 is shown as 2030.
TEST_F(DatePickerTest, YearRangeFollowsTodayAndTheDateShown)
{
    struct Case {
        QDate date;
        int startYear;
        int shownYear;
        bool highlight;
    };
    const Case cases[] = {
        {QDate(2016, 5, 9), 2016, 2016, true},
        {QDate(2026, 5, 9), 2025, 2026, true},
        {QDate(2028, 5, 9), 2025, 2028, true},
        {QDate(2032, 5, 9), 2025, 2030, false}, // shown in the last year offered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        Picker* p = open(c.date);
        EXPECT_EQ(p->StartYear(), c.startYear);
        EXPECT_EQ(p->EndYear(), 2030);
        EXPECT_EQ(p->YearPopup()->count(), 2030 - c.startYear + 1);
        EXPECT_EQ(p->YearPopup()->itemText(0).toInt(), c.startYear);
        // SelectedDate stands for the month on show and is its first day, whatever day the picker
        // was opened with.
        EXPECT_EQ(p->SelectedDate(), QDate(c.shownYear, 5, 1));
        EXPECT_EQ(p->YearPopup()->currentText().toInt(), c.shownYear);
        // For 2032 nothing is marked, because 9 May 2032 does not lie in the May 2030 on show.
        EXPECT_EQ(highlighted(p).size(), c.highlight ? 1u : 0u);
        p->close();
    }
}

// In the middle of the range a step past December or January carries into the neighbouring year.
// At either end the click leaves the month as it was instead of wrapping round.
TEST_F(DatePickerTest, PreviousAndNextStopAtTheEndsOfTheYearRange)
{
    struct Case {
        QDate opened;
        bool next;
        QDate shown;
    };
    const Case cases[] = {
        {QDate(2025, 1, 10), false, QDate(2025, 1, 1)},  // January of the first year
        {QDate(2030, 12, 5), true, QDate(2030, 12, 1)},  // December of the last year
        {QDate(2026, 12, 5), true, QDate(2027, 1, 1)},
        {QDate(2027, 1, 5), false, QDate(2026, 12, 1)},
        {QDate(2026, 6, 5), true, QDate(2026, 7, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened.toString(Qt::ISODate).toStdString());
        Picker* p = open(c.opened);
        (c.next ? p->NextMonthButton() : p->PreviousMonthButton())->click();
        EXPECT_EQ(p->SelectedDate(), c.shown);
        EXPECT_EQ(p->MonthPopup()->currentIndex(), c.shown.month() - 1);
        // The year list starts at StartYear, so its index is an offset: 2027 in a list from 2025
        // is index 2.
        EXPECT_EQ(p->YearPopup()->currentIndex(), c.shown.year() - p->StartYear());
        p->close();
    }
}

TEST_F(DatePickerTest, TodayShowsAndMarksTodayWithoutTellingTheOwner)
{
    Picker* p = open(QDate(2025, 7, 20));
    p->CurrentMonthButton()->click();
    // Today changes both dates: SelectedDate becomes the first of the current month and ActiveDate
    // the marked day. The mark is at 21 because March 2026 starts at index 6, and 6 + 16 - 1 = 21.
    EXPECT_EQ(p->SelectedDate(), QDate(2026, 3, 1));
    EXPECT_EQ(p->ActiveDate(), QDate(2026, 3, 16));
    EXPECT_EQ(highlighted(p), std::vector<int>{21});
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(clears, 0);
}

TEST_F(DatePickerTest, UserChoiceInTheListsKeepsTheOtherPart)
{
    Picker* p = open(QDate(2026, 3, 16));
    // Real key presses go through the lists' user-input path. Down moves March to April within
    // 2026, then 2026 to 2027 while April stays.
    QTest::keyClick(p->MonthPopup(), Qt::Key_Down);
    EXPECT_EQ(p->SelectedDate(), QDate(2026, 4, 1));
    QTest::keyClick(p->YearPopup(), Qt::Key_Down);
    EXPECT_EQ(p->SelectedDate(), QDate(2027, 4, 1));
    EXPECT_EQ(days(p)[3], 1); // 1 April 2027 is a Thursday
}

TEST_F(DatePickerTest, DayClickSendsTheShownMonthWithThatDayOnceAndCloses)
{
    Picker* p = open(QDate(2026, 3, 16));
    p->NextMonthButton()->click(); // April 2026 starts on a Wednesday
    // Day 1 is at index 2, so the 9th is 8 further on. The caption check below guards this
    // arithmetic before the click depends on it.
    auto* day9 = p->CalendarDateButton(2 + 8);
    ASSERT_EQ(day9->CaptionText(), QStringLiteral("9"));
    QTest::mouseClick(day9, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(received, QList<QDate>{QDate(2026, 4, 9)});
    EXPECT_EQ(clears, 0);
    // The close is immediate but the deletion is deferred, so the picker can still be asked here.
    // After flushDeletes the button's own pointer must read null.
    EXPECT_FALSE(p->isVisible());
    flushDeletes();
    EXPECT_EQ(button->DatePicker(), nullptr);
}

// Read out, each day button is its date, pressed as a click presses it; Tab
// passes the day buttons, as they take no focus, and the calendar button too.
TEST_F(DatePickerTest, IsReadOutDayByDayAndTabPassesTheDays)
{
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    Picker* p = open(QDate(2026, 4, 9));
    // The picker has to be the active window before its focus order and accessible states are
    // examined.
    ASSERT_TRUE(QTest::qWaitForWindowActive(p));
    for (int i = 0; i < 37; ++i) {
        auto* day = p->CalendarDateButton(i);
        EXPECT_EQ(day->focusPolicy(), Qt::NoFocus);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(day);
        ASSERT_NE(read, nullptr);
        // A hidden button still has an accessible interface, so it must report itself invisible or
        // a reader would offer a cell without a date.
        if (day->isHidden()) {
            EXPECT_TRUE(read->state().invisible) << i;
            continue;
        }
        EXPECT_EQ(read->role(), QAccessible::Button);
        EXPECT_EQ(read->text(QAccessible::Name),
                  QLocale().toString(QDate(2026, 4, day->CaptionText().toInt()), QLocale::LongFormat));
    }
    EXPECT_EQ(TestSupport::faultsOf(p), "");
    // The chain is followed from the Cancel button. A day button appearing in it would mean that
    // Tab stops at up to 31 extra places.
    EXPECT_EQ(TestSupport::tabChain(p->CancelButton()),
              QStringList({"ClearButton", "CurrentMonthButton", "PreviousMonthButton", "NextMonthButton", "YearPopup",
                           "MonthPopup"}));

    auto* day9 = p->CalendarDateButton(2 + 8);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(day9);
    ASSERT_NE(read->actionInterface(), nullptr);
    // An assistive tool presses through this interface and not through mouse events, yet the date
    // must arrive once, just as with a click.
    read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(received, QList<QDate>{QDate(2026, 4, 9)});
}

TEST_F(DatePickerTest, ClearIsSentOnceAndCancellingSendsNothing)
{
    Picker* p = open(QDate(2026, 3, 16));
    // Clear reports through its own signal, so received stays empty while clears goes to 1. The
    // three dismissals below must leave both as they are.
    p->ClearButton()->click();
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(p->isVisible());

    using Dismiss = void (*)(Picker*);
    const Dismiss dismissals[] = {
        [](Picker* q) { q->CancelButton()->click(); },
        [](Picker* q) { QTest::keyClick(q, Qt::Key_Escape); },
        [](Picker* q) {
            // Sending the event directly tests the reaction to losing activation without needing
            // another window to take it.
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(q, &deactivate);
        },
    };
    for (Dismiss dismiss : dismissals) {
        Picker* q = open(QDate(2026, 3, 16));
        dismiss(q);
        EXPECT_FALSE(q->isVisible());
    }
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(received.isEmpty());
}

// The picker's right edge lines up with the button's. With the button's corner at (560, 530), both
// pickers start at x = 560 + 25 - 213 = 372; the lower one starts at y = 530 + 22 = 552 and the
// upper one at 530 - 255 = 275.
TEST_F(DatePickerTest, OpensAgainstTheButtonBelowOrAbove)
{
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    ASSERT_EQ(corner, window.geometry().topLeft() + QPoint(10 + 250, 30 + 100));
    Picker* below = open(QDate(2026, 3, 16), false);
    EXPECT_EQ(below->geometry(), QRect(corner.x() + 25 - 213, corner.y() + 22, 213, 255));
    // The first picker is left open on purpose; opening the second must close it. Both pointers
    // stay usable because no deferred deletion has run yet.
    Picker* above = open(QDate(2026, 3, 16), true);
    EXPECT_EQ(above->geometry(), QRect(corner.x() + 25 - 213, corner.y() - 255, 213, 255));
    EXPECT_FALSE(below->isVisible()) << "only the newest picker stays open";
    EXPECT_TRUE(above->isVisible());
}

TEST_F(DatePickerTest, PickerOutlivingItsButtonDeliversNothingAndGoesAway)
{
    Picker* p = open(QDate(2026, 3, 16));
    QPointer<Picker> watch(p);
    // A page that closes on the date it receives takes its button with it.
    QObject::connect(button, &CalendarChooserButton::ReceivedDate, [this] { delete page; });
    // Index 6 + 4 is 5 March. The button is destroyed while its signal is still being handled, so
    // page and button dangle from here on. Deleting the page also takes it out of the window's
    // children, so the window does not delete it again.
    QTest::mouseClick(p->CalendarDateButton(6 + 4), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(received, QList<QDate>{QDate(2026, 3, 5)});
    flushDeletes();
    EXPECT_TRUE(watch.isNull());

    // The other order: the button goes while its picker is still open and nothing has been chosen.
    // The picker must not stay behind without an owner.
    auto* other = new CalendarChooserButton(&window);
    QPointer<Picker> orphan;
    other->SetupDatePicker(QDate(2026, 3, 16), false);
    orphan = other->DatePicker();
    delete other;
    flushDeletes();
    EXPECT_TRUE(orphan.isNull());
}

namespace {

// Closes the real message box once `gone` is null (the picker was deleted
// inside the box's own loop) or after a while.
void closeMessageBoxWhenGone(const QPointer<Picker>& gone)
{
    // The timer lives on the heap because it must go on after this function returns, and it
    // deletes itself when done. The lambda copies the QPointer, so it keeps tracking the picker,
    // and it holds the count through a shared pointer because a lambda that is not mutable cannot
    // change its own copies.
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, gone, tries] {
        if (!gone.isNull() && ++*tries < 200)
            return;
        // Also reached on the 200th tick if the picker is still there. The box is then closed
        // anyway, so the test fails on its expectations instead of hanging in the modal loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->accept();
        poll->deleteLater();
    });
    poll->start(1);
}

} // namespace

TEST_F(DatePickerTest, ResultHandlerWhoseModalLoopDeletesThePickerIsSafe)
{
    // As the term page's advisory does: the handler shows a real modal box;
    // the box takes the activation, so the picker closes and is deleted
    // while the box is up.
    Platform::QtDialogService realDialogs;
    QList<QDate> afterBox;
    int clearsAfterBox = 0;
    bool deletedInsideTheBox = false;
    // Plays the part of a page's handler. The zero timer is set before the box opens and fires
    // inside the box's own loop; there it deactivates the picker, so the deferred deletion is
    // posted and carried out within that loop, before messageBox returns.
    auto showBox = [&] {
        QPointer<Picker> picker = button->DatePicker();
        QTimer::singleShot(0, [picker] {
            QEvent deactivate(QEvent::WindowDeactivate);
            if (picker)
                QApplication::sendEvent(picker.data(), &deactivate);
            closeMessageBoxWhenGone(picker);
        });
        realDialogs.messageBox(QStringLiteral("Advisory: Selected start date is not a Monday"));
        // Read as soon as the box returns, while the handler is still running inside the picker's
        // click. True means that the rest of that call unwinds through a picker that no longer
        // exists.
        deletedInsideTheBox = picker.isNull();
    };
    QObject::connect(button, &CalendarChooserButton::ReceivedDate, [&](const QDate& d) {
        showBox();
        afterBox << d; // the date must outlive the picker that sent it
    });
    QObject::connect(button, &CalendarChooserButton::ReceivedClear, [&] {
        showBox();
        ++clearsAfterBox;
    });

    using Press = QWidget* (*)(Picker*);
    const Press presses[] = {
        [](Picker* p) -> QWidget* { return p->CalendarDateButton(6 + 9); }, // 10 March 2026, a Tuesday
        [](Picker* p) -> QWidget* { return p->ClearButton(); },
    };
    for (Press press : presses) {
        // Reset for each press, so the Clear case cannot pass on the result of the day case.
        deletedInsideTheBox = false;
        Picker* p = open(QDate(2026, 3, 16));
        QTest::mouseClick(press(p), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(deletedInsideTheBox);
        // No flushDeletes is needed here, because the box's loop has already run the deletion.
        EXPECT_EQ(button->DatePicker(), nullptr);
    }
    // The day press yields one date and the Clear press one clear. afterBox is filled after the
    // picker is gone and received before the box opens, so equal values show that the date
    // survived.
    EXPECT_EQ(afterBox, QList<QDate>{QDate(2026, 3, 10)});
    EXPECT_EQ(received, QList<QDate>{QDate(2026, 3, 10)});
    EXPECT_EQ(clearsAfterBox, 1);
    EXPECT_EQ(clears, 1);
    // The chooser still opens pickers afterwards.
    ASSERT_NE(open(QDate(2026, 3, 16)), nullptr);
    EXPECT_TRUE(button->DatePicker()->isVisible());
}

TEST_F(DatePickerTest, FurtherDayButtonTakesTheLastCellAndReportsToTheWindow)
{
    Picker* p = open(QDate(2026, 3, 16));
    auto* extra = new win_DatePicker::CalendarDateButton(p);
    // The extra button keeps index 0 although it takes the place of index 36, while SetCount rises
    // from the picker's 37 to 38.
    EXPECT_EQ(extra->Index(), 0);
    EXPECT_EQ(extra->geometry(), QRect(40, 176, 24, 22));
    EXPECT_EQ(extra->objectName(), QStringLiteral("CalendarDateButton"));
    EXPECT_EQ(extra->SetCount(), 38);
    extra->show();
    QTest::mouseClick(extra, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(received.isEmpty()) << "a button without a day number chooses nothing";
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->SelectedDate(), QDate(2026, 3, 1));
    // The caption supplies the day and the month on show supplies the rest, so "20" becomes 20
    // March 2026.
    extra->SetCaptionText(QStringLiteral("20"));
    QTest::mouseClick(extra, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(received, QList<QDate>{QDate(2026, 3, 20)});
}
