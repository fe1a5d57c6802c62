#pragma once

#include "platform/Conventions.h"

#include <QLabel>

namespace win_DatePicker {

// The letter over one column of the date picker, Monday (0) to Sunday (6).
class DayOfWeekLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kCount = 7;

    DayOfWeekLabel(int index, QWidget* parent);
    // A further element made from the set's design (where element 6 stands), with index 0.
    explicit DayOfWeekLabel(QWidget* parent);

    int Index() const { return mIndex; }
    static Platform::Color textColour(int index);

private:
    void applyDesign(int designIndex);

    int mIndex = 0;
};

} // namespace win_DatePicker
