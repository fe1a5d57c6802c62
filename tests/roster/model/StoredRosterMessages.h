#pragma once

#include <QString>

// What the user is told when a save finds the term's stored roster changed
// or gone since it was read.
namespace StoredRosterMessages {

inline const QString kChanged = QStringLiteral(
    "Another window or program changed this term's roster after it was shown here, so this change was not saved and "
    "the roster is shown again as it is stored.");
inline const QString kDeleted =
    QStringLiteral("Another window or program deleted this term after it was shown here, so this change was not saved.");

} // namespace StoredRosterMessages
