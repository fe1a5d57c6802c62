#include "reporter/Reporter.h"

#include "core/AppClass.h"
#include "core/BuildSettings.h"
#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "reporter/ZUR_clsBugReporter.h"

namespace Reporter {
namespace {

bool gReporting = false;

void plainMessage(const RuntimeException& exception)
{
    try {
        Platform::dialogs().messageBox(QStringLiteral("An error occurred. ") + exception.Message());
    } catch (...) {
        qCCritical(lcReporter) << "could not tell the user about" << exception.className() << exception.Message();
    }
}

} // namespace

bool HandleUnhandledException(const RuntimeException& exception) noexcept
{
    // An exception raised while a report is up (a window that throws on every
    // repaint) would otherwise open report inside report without end.
    if (gReporting) {
        qCWarning(lcReporter) << "while reporting:" << exception.className() << exception.Message();
        return true;
    }
    gReporting = true;
    try {
        ZUR_clsBugReporter reporter;
        reporter.sCompanyName = QString::fromUtf8(BuildSettings::kCompanyName);
        const std::shared_ptr<AppClass> app = Module_Global::ActiveApp();
        reporter.sProductName = app ? app->Name : QStringLiteral("Kestrovane");
        reporter.sEmailAddress = app ? app->SupportEmail : QString::fromUtf8(BuildSettings::kSupportEmail);
        reporter.dtOccurred = std::make_shared<QDateTime>(Platform::clock().now());
        reporter.Report(exception, QString(), QString());
    } catch (const std::exception& failure) {
        // Leaving the event now would end the program and lose an unsaved document.
        qCWarning(lcReporter) << "the error report failed:" << failure.what();
        plainMessage(exception);
    } catch (...) {
        qCWarning(lcReporter) << "the error report failed";
        plainMessage(exception);
    }
    gReporting = false;
    return true;
}

} // namespace Reporter
