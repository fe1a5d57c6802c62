#pragma once

#include "controls/ProgramCheckBox.h"

namespace cc_Shifts {

// One box of the shift page's participant array: "All" (index 0) or one
// training level (index n = 1 to 5, bit n - 1 of the level set).
class chk_Participants : public ProgramCheckBox {
    Q_OBJECT
public:
    static constexpr int kCount = 6;
    static constexpr std::int64_t kAllLevels = 31;

    explicit chk_Participants(int index, QWidget* parent = nullptr);

    int index() const { return mIndex; }
    // 31 for "All", otherwise the level's bit.
    std::int64_t mask() const { return MaskOf(mIndex); }

    static std::int64_t MaskOf(int index);
    static QString CaptionOf(int index);

private:
    int mIndex;
};

} // namespace cc_Shifts
