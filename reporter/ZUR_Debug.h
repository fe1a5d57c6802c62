#pragma once

#include "platform/Exceptions.h"

#include <QString>

namespace ZUR_Debug {

// Kept for callers that state their expectations; checks nothing in this program.
void Assert(bool condition, const QString& message);

// A failed assertion. The reporter shows its message under "Other Messages".
class ZUR_AssertFailedException : public RuntimeException {
public:
    ZUR_AssertFailedException() = default;
    ZUR_AssertFailedException(const QString& message, int errorNumber) : RuntimeException(message, errorNumber) {}
    // An empty message leaves the exception's message as it is.
    explicit ZUR_AssertFailedException(const QString& message)
    {
        if (!message.isEmpty())
            setMessage(message);
    }
    QString className() const override { return QStringLiteral("ZUR_Debug.ZUR_AssertFailedException"); }
};

} // namespace ZUR_Debug
