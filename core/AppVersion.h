#pragma once

#include <cstdint>

// The application's version data, fixed when the program is built.
namespace AppVersion {
inline constexpr std::int64_t MajorVersion = 1;
inline constexpr std::int64_t MinorVersion = 1;
inline constexpr std::int64_t BugVersion = 3;
inline constexpr std::int64_t NonReleaseVersion = 0;
// 0 development, 1 alpha, 2 beta, 3 final.
inline constexpr std::int64_t StageCode = 3;
inline constexpr const char* ShortVersion = "1.1.3";
} // namespace AppVersion
