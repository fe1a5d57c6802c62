/*
 * Formats a caught exception, or a message with an optional one, as one unquoted line in the
 * lcDatabase category.
 */
#include "core/Module_ErrorHandling.h"

#include "platform/Log.h"

namespace Module_ErrorHandling {

void LogReport(const RuntimeException& e, const QString& location)
{
    qCDebug(lcDatabase).noquote() << location << e.className() << e.ErrorNumber() << e.Message();
}

void LogDebugError(const QString& message, bool flag, const RuntimeException* e)
{
    // A null e is allowed and logs an empty string.
    qCDebug(lcDatabase).noquote() << message << flag << (e ? e->Message() : QString());
}

} // namespace Module_ErrorHandling
