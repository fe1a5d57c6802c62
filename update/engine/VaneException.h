#pragma once

#include "platform/Exceptions.h"

#include <QString>
#include <QStringList>

namespace Vane {

// The update engine's one failure type: a message for people and the method that raised it.
class VaneException : public RuntimeException {
public:
    VaneException(const QString& message, const QString& methodName);

    QString className() const override { return QStringLiteral("Vane.VaneException"); }

    const QString& MethodName() const { return mMethodName; }
    // The recorded call stack with the raising method as its last line.
    QStringList StackWithMethod() const;

    static QString kErrorCantFindLibsFolder(const QString& language = QString());
    static QString kErrorImproperFunction(const QString& language = QString());
    static QString kErrorMissingUpdateURL(const QString& language = QString());

private:
    QString mMethodName;
};

} // namespace Vane
