#pragma once

#include "reporter/ZUR_StackCleaner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class RuntimeException;

// Turns one unhandled exception into a caution dialog and, when the user asks,
// the report window. Fill in the four properties first; one object per report.
class ZUR_clsBugReporter {
public:
    // Shared with the report window, so both show the same moment.
    std::shared_ptr<QDateTime> dtOccurred;
    QString sCompanyName;
    QString sEmailAddress;
    QString sProductName;

    // An empty location is taken from the first readable frame of the stack.
    // End-of-program and end-of-thread exceptions are not reported.
    void Report(const RuntimeException& exception, const QString& location, const QString& extra);
    // A report without an exception: message and explanation go to the caution dialog.
    void Report(const QString& message, const QString& explanation, const QString& extra);

    // The exception's class as the report names it, "IOException", "ZUR_Debug.ZUR_AssertFailedException".
    static QString TypeOfException(const RuntimeException* exception);

    // The first cleaned frame, without the word "Sub " of a method that has no result.
    static QString LocationOf(const QStringList& frames);
    // The same for the first frame of the program's own code. When the program's
    // frames could not be named, says so rather than show a toolkit frame; when
    // the stack knows of no frame of the program's, the first readable frame.
    static QString LocationOf(const ZUR_StackCleaner::CleanedStack& stack);
    static const QString kUnnamedLocation;

private:
    // 1 "OK", 3 "Report Error", 2 cancel, 0 anything else.
    int ErrorMessage(const QString& message, const QString& explanation);
};
