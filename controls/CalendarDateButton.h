#pragma once

#include "controls/DatePickerNavButton.h"

namespace win_DatePicker {

class win_DatePicker;

// One of the 37 day buttons of the date picker; Index is its grid cell,
// seven to a row from Monday.
class CalendarDateButton : public DatePickerNavButton {
    Q_OBJECT
public:
    static constexpr int kCount = 37;

    // Element `index` of the window's set, placed in its cell.
    CalendarDateButton(int index, QWidget* parent);
    // A further element made from the set's design (where element 36 stands),
    // with index 0, sending its clicks to the window's day handler.
    explicit CalendarDateButton(win_DatePicker* window);

    int Index() const { return mIndex; }

    static QRect cellGeometry(int index);

private:
    int mIndex = 0;
};

} // namespace win_DatePicker
