#include "app/App.h"
#include "core/Module_Database.h"
#include "platform/DocumentLock.h"
#include "platform/FileNames.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Sqlite3Shell.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// The program itself, started twice on one document, and killed: in windows
// of a virtual X server where there is one, as a user would see them.
namespace {

class TwoPrograms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        server = new QProcess;
        // -displayfd: the server picks a free display and names it on stdout.
        server->start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        QByteArray named;
        QDeadlineTimer deadline(10000);
        // A busy machine takes its time to start it.
        while (!named.contains('\n') && !deadline.hasExpired() && server->state() != QProcess::NotRunning) {
            server->waitForReadyRead(200);
            named += server->readAllStandardOutput();
        }
        if (named.trimmed().isEmpty())
            return TearDownTestSuite();
        display = QStringLiteral(":") + QString::fromLatin1(named.trimmed());
    }

    static void TearDownTestSuite()
    {
        if (server) {
            server->kill();
            server->waitForFinished(5000);
        }
        delete server;
        server = nullptr;
        display.clear();
    }

    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // Today's check done already, so no program asks the network anything.
        const QString prefs = temp.filePath("home/data/Kestrovane/Kestrovane.pref");
        QDir().mkpath(QFileInfo(prefs).path());
        TestSupport::writeFile(prefs, "{\"RecentFiles\": \"[]\", \"LastUpdateCheck\": \""
                                          + QDate::currentDate().toString(Qt::ISODate).toUtf8() + "\"}");
        QDir().mkpath(temp.filePath("home/runtime"));
        QFile::setPermissions(temp.filePath("home/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ExeOwner);
        document = temp.filePath("Roster.kvdblite");
        SQLiteDatabase file(document);
        file.CreateDatabase();
        ASSERT_TRUE(Module_Database::CreateMainDatabaseSchema(file));
        file.ExecuteSQL("INSERT INTO Registrars(LastName, FirstName) VALUES('Ng', 'Ada')");
    }

    void TearDown() override
    {
        for (const auto& program : programs) {
            program->kill();
            program->waitForFinished(10000);
        }
    }

    // The program on the document, its log of the document and its notices on.
    QProcess& start()
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (display.isEmpty()) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("DISPLAY", display);
            // libxkbcommon-x11 hands strndup a name without its end, which the
            // sanitizer's strict string checks stop; the program is not at fault.
            if (environment.contains("ASAN_OPTIONS"))
                environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":strict_string_checks=0");
        }
        environment.insert("HOME", temp.filePath("home"));
        environment.insert("XDG_DATA_HOME", temp.filePath("home/data"));
        environment.insert("XDG_CONFIG_HOME", temp.filePath("home/config"));
        environment.insert("XDG_RUNTIME_DIR", temp.filePath("home/runtime"));
        environment.insert("QT_LOGGING_RULES", "kestrovane.database.info=true\nkestrovane.app.info=true");
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->start(QStringLiteral(KV_PROGRAM), {document});
        EXPECT_TRUE(program->waitForStarted(10000));
        programs.push_back(std::move(program));
        return *programs.back();
    }

    // Waits until the program's log holds `text`; what it logged so far.
    QString awaitLog(QProcess& program, const QString& text)
    {
        QString log;
        QDeadlineTimer deadline(30000);
        while (!log.contains(text) && !deadline.hasExpired() && program.state() == QProcess::Running) {
            program.waitForReadyRead(200);
            log += QString::fromLocal8Bit(program.readAll());
        }
        EXPECT_TRUE(log.contains(text)) << "no \"" << text.toStdString() << "\" in:\n" << log.toStdString();
        return log;
    }

    static DocumentLock::Outcome lockOutcome(const QString& file) { return DocumentLock(file).outcome(); }

    // How each descriptor the process holds on `file` was opened (O_RDONLY, O_RDWR...).
    static std::vector<int> accessModes(qint64 pid, const QString& file)
    {
        std::vector<int> modes;
        const QString opened = Platform::linkedFile(file).path;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (Platform::linkedFile(fds.filePath(fd)).path != opened)
                continue;
            const QString info = QString::fromLatin1(
                TestSupport::readFile(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd)));
            for (const QString& line : info.split('\n'))
                if (line.startsWith("flags:"))
                    modes.push_back(line.section(':', 1).trimmed().toInt(nullptr, 8) & O_ACCMODE);
        }
        return modes;
    }

    // xdotool's answer, run on the virtual X server.
    static QString xdotool(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        tool.setProcessEnvironment(environment);
        tool.start(QStandardPaths::findExecutable("xdotool"), arguments);
        EXPECT_TRUE(tool.waitForFinished(30000)) << arguments.join(' ').toStdString();
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    // The program's windows on screen, once there are `count` of them.
    static QStringList awaitWindows(const QProcess& program, int count)
    {
        QStringList windows;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            windows = xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(program.processId()),
                               "--name", ""})
                          .split('\n', Qt::SkipEmptyParts);
            if (windows.size() == count)
                return windows;
            QThread::msleep(100);
        }
        ADD_FAILURE() << windows.size() << " windows on screen, not " << count;
        return windows;
    }

    static int area(const QString& window)
    {
        const QString shell = xdotool({"getwindowgeometry", "--shell", window});
        return shell.section("WIDTH=", 1).section('\n', 0, 0).toInt()
            * shell.section("HEIGHT=", 1).section('\n', 0, 0).toInt();
    }

    // Answers the message box over the main window with its default button.
    static void answerMessage(const QProcess& program, const QString& main)
    {
        const QStringList windows = awaitWindows(program, 2);
        for (const QString& window : windows) {
            if (window != main) {
                xdotool({"windowfocus", "--sync", window});
                xdotool({"key", "Return"});
            }
        }
        awaitWindows(program, 1);
    }

    // Types at the end of the first registrar's last name, where the
    // Registrars page puts the list and the field, and leaves the field.
    static void typeIntoLastName(const QString& main, const QString& text)
    {
        xdotool({"mousemove", "--window", main, "100", "153", "click", "1"});
        xdotool({"mousemove", "--window", main, "600", "132", "click", "1"});
        xdotool({"key", "End"});
        xdotool({"type", text});
        xdotool({"key", "Tab"});
    }

    static inline QProcess* server = nullptr;
    static inline QString display;
    QTemporaryDir temp;
    QString document;
    std::vector<std::unique_ptr<QProcess>> programs;
};

TEST_F(TwoPrograms, AKilledProgramLeavesNoLockBehind)
{
    QProcess& program = start();
    awaitLog(program, "for writing");
    EXPECT_EQ(lockOutcome(document), DocumentLock::Outcome::HeldElsewhere);

    program.kill(); // SIGKILL: nothing of the program runs after it
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(lockOutcome(document), DocumentLock::Outcome::Held);
}

TEST_F(TwoPrograms, TheSecondOnADocumentOnlyReadsItAndSaysSo)
{
    QProcess& first = start();
    awaitLog(first, "for writing");
    const QByteArray before = TestSupport::readFile(document);

    QProcess& second = start();
    const QString log = awaitLog(second, App::kOpenElsewhereNotice);
    EXPECT_TRUE(log.contains("read-only: another program has it open")) << log.toStdString();

    // The second cannot store anything: every descriptor it has on the file only reads.
    const std::vector<int> secondModes = accessModes(second.processId(), document);
    EXPECT_FALSE(secondModes.empty());
    for (const int mode : secondModes)
        EXPECT_EQ(mode, O_RDONLY);
    const std::vector<int> firstModes = accessModes(first.processId(), document);
    EXPECT_NE(std::find(firstModes.begin(), firstModes.end(), O_RDWR), firstModes.end());
    EXPECT_EQ(TestSupport::readFile(document), before);

    // With the first gone, the second still holds nothing.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_EQ(lockOutcome(document), DocumentLock::Outcome::Held);
}

// Once the first program has ended, nothing in the second blames another
// window: an edit says the document was opened read-only here and how to
// make it writable, and opening it again does.
TEST_F(TwoPrograms, AfterTheFirstIsKilledTheSecondBlamesNoOtherWindowAndOpensItForWritingAgain)
{
    if (display.isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "clicking in the program needs Xvfb and xdotool";
    QProcess& first = start();
    awaitLog(first, "for writing");
    QProcess& second = start();
    awaitLog(second, App::kOpenElsewhereNotice);
    first.kill(); // SIGKILL
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_EQ(lockOutcome(document), DocumentLock::Outcome::Held) << "no program holds the document";

    const QStringList windows = awaitWindows(second, 2); // the main window and its notice
    ASSERT_EQ(windows.size(), 2);
    const QString main = area(windows[0]) > area(windows[1]) ? windows[0] : windows[1];
    answerMessage(second, main);
    typeIntoLastName(main, "x");
    QString log = awaitLog(second, "Write refused:");
    while (!log.section("Write refused: ", 1).contains('\n') && second.waitForReadyRead(10000))
        log += QString::fromLocal8Bit(second.readAll());
    const QString refusal = log.section("Write refused: ", 1).section('\n', 0, 0);
    EXPECT_EQ(refusal.toStdString(),
              "An error occurred. This window opened the document read-only, so no change made in it is saved; open "
              "the document again from the File menu to make it writable.");
    EXPECT_FALSE(refusal.contains("another window"));
    answerMessage(second, main);

    // File > Open Recent > the document.
    xdotool({"mousemove", "--window", main, "19", "8", "click", "1"});
    awaitWindows(second, 2);
    xdotool({"mousemove", "--window", main, "72", "51"});
    awaitWindows(second, 3);
    xdotool({"mousemove", "--window", main, "230", "51", "click", "1"});
    awaitLog(second, "for writing");
    EXPECT_EQ(lockOutcome(document), DocumentLock::Outcome::HeldElsewhere);

    typeIntoLastName(main, "x");
    QString stored;
    QDeadlineTimer deadline(30000);
    while (stored != "Ngx" && !deadline.hasExpired()) {
        QThread::msleep(100);
        stored = TestSupport::Sqlite3Shell::output(document, "SELECT LastName FROM Registrars;");
    }
    EXPECT_EQ(stored.toStdString(), "Ngx");
}

} // namespace
