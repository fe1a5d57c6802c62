#pragma once

#include "platform/Conventions.h"
#include "roster/model/Records.h"

#include <QAbstractButton>

#include <cstdint>

namespace Roster {

// One button of the shift palette: the shift's name beside a dot in the
// colour of its kind. The holder sets the down state (checked) itself; a
// name too long for the button is elided and shown whole as the tooltip.
class ShiftBevelButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kIconSize = 32;

    explicit ShiftBevelButton(QWidget* parent = nullptr);

    // Takes id, name and kind from the shift; caption and dot follow.
    void Initialize(const ShiftRecord& shift);

    Platform::Color ShiftColor() const { return mShiftColor; }
    QString ShiftName() const { return mShiftName; }
    std::int64_t Shift_ID() const { return mShiftID; }
    std::int64_t Type() const { return mType; }

    // The dot's colour of a shift kind; black for any other number.
    static Platform::Color ColorForType(std::int64_t type);
    // Whether the caption is cut short at the button's present width.
    bool isCaptionElided() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect captionRect() const;
    void refreshToolTip();

    Platform::Color mShiftColor = 0;
    QString mShiftName;
    std::int64_t mShiftID = 0;
    std::int64_t mType = 0;
};

} // namespace Roster
