/*
 * Implements the exception that pairs a message with the raising method's name, plus three message
 * texts looked up through LocalizedText with their English wording as the fallback.
 */
#include "update/engine/VaneException.h"

#include "update/engine/VaneLocale.h"

namespace Vane {

VaneException::VaneException(const QString& message, const QString& methodName)
    : RuntimeException(message, 0), mMethodName(methodName)
{
}

QStringList VaneException::StackWithMethod() const
{
    // A local copy: appending to it leaves the exception's own stack unchanged, so repeated calls
    // do not add the method name twice.
    QStringList stack = Stack();
    stack.append(mMethodName);
    return stack;
}

QString VaneException::kErrorCantFindLibsFolder(const QString& language)
{
    return LocalizedText("VaneException.kErrorCantFindLibsFolder",
                         QStringLiteral("Can\u2019t locate this applications Libs folder."), language);
}

QString VaneException::kErrorImproperFunction(const QString& language)
{
    return LocalizedText("VaneException.kErrorImproperFunction",
                         QStringLiteral("This function cannot be used on this platform."), language);
}

QString VaneException::kErrorMissingUpdateURL(const QString& language)
{
    return LocalizedText("VaneException.kErrorMissingUpdateURL",
                         QStringLiteral("The update URL is missing."), language);
}

} // namespace Vane
