#pragma once

#include "platform/Conventions.h"
#include "roster/model/Shift.h"

#include <QWidget>

#include <cstdint>
#include <optional>

namespace Roster {

// The counter beside a palette button: on how many of the term's days the
// shift applies, and on how many of those someone holds it ("7/13"), green
// once every day is taken. Painting only shows the last count.
class ShiftStatsCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr Platform::Color kCompleteColor = 0x003CB44B;
    static constexpr Platform::Color kIncompleteColor = 0x00AAAAAA;

    explicit ShiftStatsCanvas(QWidget* parent = nullptr);

    // Binds the canvas to that shift and counts at once.
    void Initialize(std::int64_t shiftID);
    // Counts again over the current term's daily roster; nothing when unbound.
    // A failure of the model leaves the previous counts.
    void UpdateStats();

    const std::optional<Shift>& SourceShift() const { return mSourceShift; }
    std::int64_t AllocatedShifts() const { return mAllocatedShifts; }
    std::int64_t TotalShifts() const { return mTotalShifts; }
    QString text() const;
    Platform::Color textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setAllocatedShifts(std::int64_t n);

    std::optional<Shift> mSourceShift;
    std::int64_t mAllocatedShifts = 0;
    std::int64_t mTotalShifts = 0;
};

} // namespace Roster
