#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The flags with which the installer relaunches the program after an update.
namespace Vane {

// Bitness of the build that performed the update, from the suffix after its version.
enum class BitTypes : std::int64_t { Unspecified = 0, Is32bit = 1, Is64bit = 2 };

// The process's whole command line as one text: the arguments joined by single spaces.
QByteArray ProcessCommandLine();

// True when the command line holds "--vane-success"; `version` and `bits` then
// receive what follows the flag. Left untouched when the flag is absent.
bool DidLastUpdateSucceed(QString& version, BitTypes& bits);
bool DidLastUpdateSucceed(const QByteArray& commandLine, QString& version, BitTypes& bits);

// True when the command line holds "--vane-fail" anywhere.
bool DidLastUpdateFail();
bool DidLastUpdateFail(const QByteArray& commandLine);

} // namespace Vane
