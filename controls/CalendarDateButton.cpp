/*
 * Places day buttons on the picker's seven-column grid and can wire a button's click to its
 * window's handler.
 */
#include "controls/CalendarDateButton.h"

#include "controls/win_DatePicker.h"
#include "platform/Exceptions.h"
#include "platform/Services.h"

namespace win_DatePicker {

CalendarDateButton::CalendarDateButton(int index, QWidget* parent) : DatePickerNavButton(parent), mIndex(index)
{
    setObjectName(QStringLiteral("CalendarDateButton"));
    setGeometry(cellGeometry(index));
    SetID(QStringLiteral("0"));
}

CalendarDateButton::CalendarDateButton(win_DatePicker* window)
    : CalendarDateButton(kCount - 1, window ? window->CalPagePanel() : nullptr)
{
    // The delegated constructor runs before this test, which is why it is handed a null parent
    // instead of dereferencing the window.
    if (!window)
        throw NilObjectException(QStringLiteral("A day button needs its date picker."));
    mIndex = 0;
    connect(this, &CanvasButton::PostClick, window,
            [window, this] { Platform::guard([&] { window->CalendarDateButton_PostClick(this); }); });
}

QRect CalendarDateButton::cellGeometry(int index)
{
    // Cell 36 is column 1 of row 5, at x 40 and y 176.
    return QRect(13 + 27 * (index % 7), 56 + 24 * (index / 7), 24, 22);
}

} // namespace win_DatePicker
