/*
 * Derives a participant box's caption, object name and level mask from its index alone, and throws
 * for an index outside 0 to 5.
 */
#include "editors/ShiftParticipantCheckBox.h"

#include "platform/Exceptions.h"

namespace cc_Shifts {

chk_Participants::chk_Participants(int index, QWidget* parent) : ProgramCheckBox(CaptionOf(index), parent), mIndex(index)
{
    setObjectName(QStringLiteral("chk_Participants_%1").arg(index));
}

std::int64_t chk_Participants::MaskOf(int index)
{
    if (index < 0 || index >= kCount)
        throw OutOfBoundsException(QStringLiteral("No participant box %1.").arg(index));
    // Index 1 gives 1, index 3 gives 4 and index 5 gives 16; together the five bits make 31, the
    // mask of index 0.
    return index == 0 ? kAllLevels : std::int64_t(1) << (index - 1);
}

QString chk_Participants::CaptionOf(int index)
{
    if (index < 0 || index >= kCount)
        throw OutOfBoundsException(QStringLiteral("No participant box %1.").arg(index));
    return index == 0 ? QStringLiteral("All") : QStringLiteral("Reg %1").arg(index);
}

} // namespace cc_Shifts
