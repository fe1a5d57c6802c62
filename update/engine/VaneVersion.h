#pragma once

#include <QString>

#include <cstdint>

namespace Vane {

// A number that orders version texts ("1.2", "1.2b4", "1.3.4 (232)"), greater
// meaning newer. Empty text gives 0; of several lines, the first line of a
// version form is read; text without one raises VaneException.
double VersionToDouble(const QString& version);

// Version text from its parts; stage 0 development, 1 alpha, 2 beta, 3 final.
QString VersionStringFor(std::int64_t major, std::int64_t minor, std::int64_t bug,
                         std::int64_t stage, std::int64_t nonRelease);

// The running program's version text.
QString AppVersionString();

} // namespace Vane
