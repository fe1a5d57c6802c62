// A small program of its own, built like the real one (no exported symbols),
// whose button handler fails: it answers "Report Error" and prints the report
// text to stdout. The reporter's tests run stripped copies of it.
#include "platform/Exceptions.h"
#include "platform/Services.h"
#include "reporter/Reporter.h"
#include "reporter/ZUR_winBugReporter.h"
#include "tests/reporter/ReporterTestSupport.h"
#include "tests/support/FakeServices.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>

namespace {

[[gnu::noinline]] void refuseTheAssignment()
{
    throw IOException(QStringLiteral("The roster could not be stored"));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestSupport::ScopedFakeServices services;
    services.dialogs->buttons = {Platform::DialogButton::Alternate};
    Platform::setUnhandledExceptionHandler(&Reporter::HandleUnhandledException);

    QPushButton button(QStringLiteral("Assign"));
    QObject::connect(&button, &QPushButton::clicked, [] { Platform::guard([] { refuseTheAssignment(); }); });

    QString report;
    ReporterTest::whenReportWindowShows([&](ZUR_winBugReporter::ZUR_winBugReporter& w) {
        report = w.ReportText(false);
        w.reject();
    });
    button.click();
    if (report.isEmpty())
        return 1;
    std::fputs(report.toUtf8().constData(), stdout);
    return 0;
}
