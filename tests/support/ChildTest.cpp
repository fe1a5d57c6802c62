/*
 * Runs the current gtest test again in a child process and turns the child's outcome into failures
 * of the parent's test. rerunThisTest gathers the exit code and output, expectChildPassed judges
 * them, and ranAsNobody chains the two under another user. The marker variable keeps the child
 * from starting a child of its own.
 */
#include "tests/support/ChildTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace TestSupport {

ChildRun rerunThisTest(const QString& launcher, const QStringList& arguments, const char* marker, int timeoutMs)
{
    // Null outside a running test, so this must be called from within one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(launcher, arguments + QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    ChildRun run;
    if (!child.waitForStarted(10000)) {
        ADD_FAILURE() << launcher.toStdString() << " did not start";
        return run;
    }
    // On a timeout the child is still running; QProcess kills it when `child` goes out of scope.
    run.finished = child.waitForFinished(timeoutMs);
    EXPECT_TRUE(run.finished) << "the child did not finish";
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

void expectChildPassed(const ChildRun& run)
{
    // rerunThisTest has already added a failure for this case.
    if (!run.finished)
        return;
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Exit code 0 is not enough: a skipped test gives 0 too, but is not counted as passed.
    EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test."))) << run.output.toStdString();
}

bool ranAsNobody(const char* marker, int timeoutMs)
{
    if (geteuid() != 0 || qEnvironmentVariable(marker) == QLatin1String("1"))
        return false;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        ADD_FAILURE() << "there is no user nobody to run as";
        // True all the same, so that the test does not go on as root.
        return true;
    }
    expectChildPassed(rerunThisTest(QStringLiteral("setpriv"),
                                    {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                     QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                                     QStringLiteral("--")},
                                    marker, timeoutMs));
    return true;
}

} // namespace TestSupport
