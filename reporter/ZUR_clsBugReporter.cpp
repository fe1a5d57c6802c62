/*
 * Takes a failure from the first caution dialog to the report window. Both forms of Report ask the
 * user first and go on only when the answer is 3; they then fill a local window with the
 * properties set by the caller and let it run. For an exception the stack is cleaned once, and
 * both the stack text and the location come from that result.
 */
#include "reporter/ZUR_clsBugReporter.h"

#include "core/modAlerts.h"
#include "platform/Conventions.h"
#include "platform/Exceptions.h"
#include "reporter/ZUR_Debug.h"
#include "reporter/ZUR_StackCleaner.h"
#include "reporter/ZUR_winBugReporter.h"

void ZUR_clsBugReporter::Report(const RuntimeException& exception, const QString& location, const QString&)
{
    ZUR_Debug::Assert(!sCompanyName.isEmpty(), QString());
    ZUR_Debug::Assert(!sEmailAddress.isEmpty(), QString());
    ZUR_Debug::Assert(!sProductName.isEmpty(), QString());

    // Tested before anything is shown, and by dynamic_cast, so classes derived from these two end
    // here silently too.
    if (dynamic_cast<const EndException*>(&exception) || dynamic_cast<const ThreadEndException*>(&exception))
        return;

    const ZUR_StackCleaner::CleanedStack cleaned = ZUR_StackCleaner::CleanStackFrames(exception);
    const QString stack = cleaned.frames.join(Platform::kLineEnd);
    const QString where = location.isEmpty() ? LocationOf(cleaned) : location;

    const int choice = ErrorMessage(
        QStringLiteral("An Error Occurred"),
        QStringLiteral("An error occurred that may cause the application to be unstable.  You may want to restart "
                       "the application.\n\nPlease help us fix this bug by reporting it."));

    QString otherMessages;
    if (const auto* failed = dynamic_cast<const ZUR_Debug::ZUR_AssertFailedException*>(&exception))
        otherMessages = failed->Message();

    if (choice != 3)
        return;

    ZUR_winBugReporter::ZUR_winBugReporter window;
    window.sCompanyName = sCompanyName;
    window.sProductName = sProductName;
    window.sEmailAddress = sEmailAddress;
    window.dtOccured = dtOccurred;
    window.askToSend(QStringLiteral("RuntimeException: ") + TypeOfException(&exception), where, otherMessages, stack);
}

void ZUR_clsBugReporter::Report(const QString& message, const QString& explanation, const QString& extra)
{
    ZUR_Debug::Assert(!sCompanyName.isEmpty(), QString());
    ZUR_Debug::Assert(!sEmailAddress.isEmpty(), QString());
    ZUR_Debug::Assert(!sProductName.isEmpty(), QString());

    if (ErrorMessage(message, explanation) != 3)
        return;
    ZUR_winBugReporter::ZUR_winBugReporter window;
    window.sCompanyName = sCompanyName;
    window.sProductName = sProductName;
    window.sEmailAddress = sEmailAddress;
    // The three-argument form takes title, location and stack, so the explanation is printed after
    // "Location: " and the extra text under "Stack: ".
    window.askToSend(message, explanation, extra);
}

QString ZUR_clsBugReporter::LocationOf(const QStringList& frames)
{
    if (frames.isEmpty())
        return {};
    QString where = frames.constFirst();
    // "Sub Window.Open()" becomes "Window.Open()"; a Function keeps its word.
    const qsizetype sub = where.indexOf(QLatin1String("Sub "));
    if (sub >= 0)
        where.remove(sub, 4);
    return where;
}

const QString ZUR_clsBugReporter::kUnnamedLocation =
    QStringLiteral("unknown, as the program's own frames could not be named (its symbols are missing)");

QString ZUR_clsBugReporter::LocationOf(const ZUR_StackCleaner::CleanedStack& stack)
{
    // One named frame of the program is enough for a real location, even if unnamed ones come
    // before it.
    if (stack.firstOwn < 0 && stack.unnamedOwn > 0)
        return kUnnamedLocation;
    // With firstOwn at 2 the two frames before it are cut off; 0 and -1 both use the list as it
    // is.
    return LocationOf(stack.firstOwn > 0 ? stack.frames.mid(stack.firstOwn) : stack.frames);
}

QString ZUR_clsBugReporter::TypeOfException(const RuntimeException* exception)
{
    return exception ? exception->className() : QString();
}

int ZUR_clsBugReporter::ErrorMessage(const QString& message, const QString& explanation)
{
    // Answers follow the position of the captions. "Report Error" must stay third, as both forms
    // of Report test for 3.
    return modAlerts::Alert(modAlerts::AlertTypes::Caution, message, explanation, QStringLiteral("OK"), QString(),
                            QStringLiteral("Report Error"));
}
