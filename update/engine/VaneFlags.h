#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The flags with which the installer relaunches the program after an update.
namespace Vane {

// Bitness of the build that performed the update, from the suffix after its version.
enum class BitTypes : std::int64_t { Unspecified = 0, Is32bit = 1, Is64bit = 2 };

// The process's arguments, program path first.
QStringList ProcessArguments();

// True when an argument after the program path is "--vane-success" (or
// "--vane-success=<version>"); `version` and `bits` then receive its value:
// the arguments after it up to the next flag, joined by single spaces, so a
// version holding a blank arrives whole. Left untouched when the flag is absent.
bool DidLastUpdateSucceed(QString& version, BitTypes& bits);
bool DidLastUpdateSucceed(const QStringList& arguments, QString& version, BitTypes& bits);

// True when an argument after the program path is exactly "--vane-fail".
bool DidLastUpdateFail();
bool DidLastUpdateFail(const QStringList& arguments);

} // namespace Vane
