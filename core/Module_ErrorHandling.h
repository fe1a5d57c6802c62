#pragma once

#include "platform/Exceptions.h"

#include <QString>

// Hooks for caught failures the program does not otherwise report. They show
// nothing; their text goes to the debug log, which is off unless enabled.
namespace Module_ErrorHandling {
void LogReport(const RuntimeException& e, const QString& location);
void LogDebugError(const QString& message, bool flag, const RuntimeException* e);
} // namespace Module_ErrorHandling
