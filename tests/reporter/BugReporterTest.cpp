/*
 * Drives the error reporter from an exception to the finished report text, with test services
 * answering the dialogs. A typical case queues the dialog button to press, registers an action for
 * the report window, and only then calls Report or HandleUnhandledException, because that call
 * runs the dialogs and the window to their end before it returns. The action is where the window
 * can be read, so it copies the text into locals that are checked afterwards. Other cases feed
 * hand-made stack frames to the stack cleaner and check which one is chosen as the location. The
 * application object and the exception handler are global state, which the fixture resets after a
 * test.
 */
#include "reporter/Reporter.h"
#include "reporter/ZUR_Debug.h"
#include "reporter/ZUR_StackCleaner.h"
#include "reporter/ZUR_clsBugReporter.h"
#include "reporter/ZUR_winBugReporter.h"

#include "core/AppClass.h"
#include "core/BuildSettings.h"
#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/SQLiteDatabase.h"
#include "tests/reporter/ReporterTestSupport.h"
#include "tests/support/Fixtures.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A kind of EndException declared by the program itself, so that the reporter's test for ending
// exceptions is tried on a derived class too and not just on the exact type.
KV_DECLARE_EXCEPTION(QuitNowException, EndException)

namespace kvreportertest {
// Must stay out of line: the tests look for this function's name in the cleaned stack, and an
// inlined body would have no frame of its own. It sits in a named namespace, so unlike the
// file-local helpers below it has external linkage.
[[gnu::noinline]] void assignShiftAndFail()
{
    throw IOException(QStringLiteral("disk gone"));
}
// Supplies the one sample exception whose message belongs in the report's "Other Messages" line;
// the IOException samples must produce no such line.
[[gnu::noinline]] void failAnAssertion()
{
    throw ZUR_Debug::ZUR_AssertFailedException(QStringLiteral("x must be 3"));
}
} // namespace kvreportertest

namespace {

// File-local, as a handler's helper usually is: no dynamic symbol names these.
[[gnu::noinline]] void refuseTheHandOver()
{
    throw IOException(QStringLiteral("The installer could not be started: /tmp/setup"));
}

// The exception is made inside the standard library's allocation templates.
[[gnu::noinline]] std::shared_ptr<RuntimeException> keepTheFailure()
{
    // Nothing is thrown here, yet the exception has a stack when it is examined later, so the
    // stack has to be taken while the object is constructed and not at a throw.
    return std::make_shared<IOException>(QStringLiteral("kept for later"));
}

using Platform::DialogButton;
using ReporterTest::whenReportWindowShows;
using Window = ZUR_winBugReporter::ZUR_winBugReporter;

const QString kCaution = QStringLiteral(
    "An error occurred that may cause the application to be unstable.  You may want to restart the application."
    "\n\nPlease help us fix this bug by reporting it.");

// Runs fn and hands back a copy of what it threw, as an object of the caught class. The specific
// handlers must come before the RuntimeException one, which would also match and cut the copy down
// to its base, losing the type name the report prints. Other kinds of exception pass through to
// the caller.
template <typename Fn>
std::unique_ptr<RuntimeException> caught(Fn&& fn)
{
    try {
        fn();
    } catch (const IOException& e) {
        // The copy has to carry the stack recorded by the original, since callers clean the stack
        // of this copy and expect to find the throwing function in it.
        return std::make_unique<IOException>(e);
    } catch (const ZUR_Debug::ZUR_AssertFailedException& e) {
        return std::make_unique<ZUR_Debug::ZUR_AssertFailedException>(e);
    } catch (const RuntimeException& e) {
        return std::make_unique<RuntimeException>(e);
    }
    // Reached when fn returns without throwing. Callers dereference the result unchecked, so pass
    // only functions that throw one of the handled types.
    return nullptr;
}

// Blank lines are kept as empty entries, so an index into the result is the line's position in the
// report.
QStringList lines(const QString& text)
{
    return text.split(Platform::kLineEnd);
}

// Builds on DocumentTest, from which the tests take the replaceable services, the temporary folder
// and an open database.
class BugReporterTest : public TestSupport::DocumentTest {
protected:
    void TearDown() override
    {
        // An action that did not get to run may still refer to locals of the finished test. It is
        // cancelled first, then the global application object and handler are cleared, and the
        // base class comes last.
        ReporterTest::cancelPendingActions();
        Module_Global::ActiveApp().reset();
        Platform::setUnhandledExceptionHandler({});
        DocumentTest::TearDown();
    }

    // A reporter with fixed names and a fixed time, so the expected line is known in advance: 15
    // March 2026 at 22:05:09 has to appear as "DateTime: 2026-03-15 22:05:09". Tests that go
    // through HandleUnhandledException do not use it.
    ZUR_clsBugReporter reporter() const
    {
        ZUR_clsBugReporter r;
        r.sCompanyName = QStringLiteral("Acme Rostering");
        r.sProductName = QStringLiteral("Kestrovane");
        r.sEmailAddress = QStringLiteral("support@example.com");
        r.dtOccurred = std::make_shared<QDateTime>(QDate(2026, 3, 15), QTime(22, 5, 9));
        return r;
    }
};

TEST_F(BugReporterTest, EndingExceptionsAreNeverReported)
{
    const std::vector<std::shared_ptr<RuntimeException>> endings{
        std::make_shared<EndException>(), std::make_shared<ThreadEndException>(), std::make_shared<QuitNowException>()};
    for (const auto& e : endings) {
        ZUR_clsBugReporter r = reporter();
        // No button is queued, because an ending exception must make Report return before it gets
        // as far as the caution dialog.
        r.Report(*e, QString(), QString());
        EXPECT_TRUE(services.dialogs->dialogs.isEmpty()) << e->className().toStdString();
    }
}

TEST_F(BugReporterTest, OkEndsTheReportAfterTheCautionDialog)
{
    bool windowShown = false;
    // Should the window open by mistake, this closes it again, so the test fails on windowShown
    // and does not wait for a user.
    whenReportWindowShows([&](Window& w) {
        windowShown = true;
        w.reject();
    });
    const auto e = caught(kvreportertest::assignShiftAndFail);
    services.dialogs->buttons = {DialogButton::Action};
    reporter().Report(*e, QString(), QStringLiteral("ignored"));

    ASSERT_EQ(services.dialogs->dialogs.size(), 1);
    const Platform::MessageDialogSpec& caution = services.dialogs->dialogs.constFirst();
    EXPECT_EQ(caution.icon, Platform::DialogIcon::Caution);
    EXPECT_EQ(caution.message, "An Error Occurred");
    EXPECT_EQ(caution.explanation, kCaution);
    // Guards the exact wording, double space included: 106 characters for the first paragraph, 2
    // line feeds and 44 characters for the request make 152.
    EXPECT_EQ(kCaution.size(), 152);
    EXPECT_EQ(caution.actionCaption, "OK");
    EXPECT_FALSE(caution.cancelVisible);
    EXPECT_TRUE(caution.alternateVisible);
    EXPECT_EQ(caution.alternateCaption, "Report Error");
    EXPECT_FALSE(windowShown);
}

TEST_F(BugReporterTest, ReportErrorOpensTheWindowWithTheFourTexts)
{
    const auto io = caught(kvreportertest::assignShiftAndFail);
    const auto assertion = caught(kvreportertest::failAnAssertion);
    const struct {
        const RuntimeException* exception;
        QString location;
        const char* title;
        const char* expectedLocation; // nullptr: the first cleaned frame
        // An empty string means that the report must have no "Other Messages" line at all, not one
        // with nothing after it.
        const char* otherMessages;
    } cases[] = {
        {io.get(), QString(), "RuntimeException: IOException", nullptr, ""},
        {io.get(), QStringLiteral("Caller.Place"), "RuntimeException: IOException", "Caller.Place", ""},
        {assertion.get(), QString(), "RuntimeException: ZUR_Debug.ZUR_AssertFailedException", nullptr, "x must be 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ZUR_clsBugReporter r = reporter();
        services.dialogs->buttons = {DialogButton::Alternate};
        QString report;
        const QDateTime* shownTime = nullptr;
        whenReportWindowShows([&](Window& w) {
            // Passing false gives the text as it is mailed, without the request line that heads a
            // saved file.
            report = w.ReportText(false);
            shownTime = w.dtOccured.get();
            w.reject();
        });
        // The third argument must not turn up as "Other Messages": the IOException cases expect no
        // such line, and the assertion case expects the exception's own message. A location given
        // by the caller, as in the second case, replaces the one found from the stack.
        r.Report(*c.exception, c.location, QStringLiteral("ignored"));

        const QStringList frames = ZUR_StackCleaner::CleanStack(*c.exception);
        const QString location = c.expectedLocation ? QString(c.expectedLocation) : ZUR_clsBugReporter::LocationOf(frames);
        const QStringList got = lines(report);
        // Stops the test here if the report is too short, before the fixed indexes below would
        // read past the end of the list.
        ASSERT_GE(got.size(), 10) << report.toStdString();
        EXPECT_EQ(got[0], c.title);
        EXPECT_EQ(got[1], "DateTime: 2026-03-15 22:05:09");
        EXPECT_EQ(got[2], "Location: " + location);
        EXPECT_TRUE(report.contains(Platform::kLineEnd + "Stack: " + Platform::kLineEnd + frames.join(Platform::kLineEnd)
                                    + Platform::kLineEnd));
        EXPECT_EQ(report.contains("Other Messages: "), *c.otherMessages != '\0');
        if (*c.otherMessages) {
            // Comparing with the last entry also shows that no line end follows the message, as
            // splitting would then leave an empty entry at the end.
            EXPECT_EQ(got.constLast(), QString("Other Messages: ") + c.otherMessages);
        }
        // Compares addresses, not times: the window has to share the reporter's QDateTime object.
        // The address is still valid here because r holds a reference to it.
        EXPECT_EQ(shownTime, r.dtOccurred.get());
    }
    EXPECT_TRUE(ZUR_clsBugReporter::LocationOf(ZUR_StackCleaner::CleanStack(*io)).contains("assignShiftAndFail"));
}

// With plain text lines the first entry decides and later ones are disregarded. Only a leading
// "Sub " is removed; "Function " and "Event " stay, and an empty list gives an empty location.
TEST_F(BugReporterTest, TheLocationIsTheFirstFrameWithoutItsSubWord)
{
    const struct {
        QStringList frames;
        const char* location;
    } cases[] = {
        {{"Sub RosterListBox.SetActiveShift( assigns Roster.Shift )", "Sub Other()"},
         "RosterListBox.SetActiveShift( assigns Roster.Shift )"},
        {{"Function App.Event_UnhandledException( RuntimeException ) as boolean"},
         "Function App.Event_UnhandledException( RuntimeException ) as boolean"},
        {{"Event MainWindow.Open()"}, "Event MainWindow.Open()"},
        {{"Roster::Registrar::CanStartShift(QDate const&, int)"}, "Roster::Registrar::CanStartShift(QDate const&, int)"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZUR_clsBugReporter::LocationOf(c.frames), c.location);
}

TEST_F(BugReporterTest, TheLocationIsTheFirstFrameOfTheProgramsOwnCode)
{
    using Frame = Platform::StackFrame;
    // The own flag also selects the file name, and "kestrovane" is what the line about unnamed
    // frames quotes. An offset left at 0 is printed as +0x0.
    const auto frame = [](const char* function, bool own, quintptr offset = 0) {
        return Frame{function, own ? QStringLiteral("kestrovane") : QStringLiteral("libQt6Core.so.6"), 0, offset, own};
    };
    // Expected when the program has frames in the stack but none with a name. An entirely empty
    // stack gives an empty string instead.
    const QString unnamed = ZUR_clsBugReporter::kUnnamedLocation;
    // In the third case the own frames at 0x10, 0x2a0 and 0x3c4 become one line reading "3
    // frames", since the nameless toolkit frame between them is dropped and does not split the
    // run. The named clicked() frame does, so 0x51c22 gets a line to itself. The exception's
    // constructor, main and _start disappear from the result.
    const struct {
        std::vector<Frame> frames;
        QStringList cleaned;
        QString location;
    } cases[] = {
        // Made inside a library template the program called; one frame of its
        // own has no name, the frame that called it has.
        {{frame("IOException::RuntimeException(QString, int)", true), frame("std::construct_at<IOException>()", false),
          frame("", true, 0x4f2a1), frame("Roster::Registrar::Save()", true), frame("QWidget::event(QEvent*)", false)},
         {"std::construct_at<IOException>()",
          "1 frame of kestrovane left unnamed, as the program's symbols are missing (+0x4f2a1)",
          "Roster::Registrar::Save()", "QWidget::event(QEvent*)"},
         "Roster::Registrar::Save()"},
        {{frame("Sub RosterListBox.SetActiveShift( assigns Roster.Shift )", true), frame("main", true)},
         {"Sub RosterListBox.SetActiveShift( assigns Roster.Shift )"},
         "RosterListBox.SetActiveShift( assigns Roster.Shift )"},
        // None of the program's own frames could be named: no toolkit frame
        // stands in for where the error happened.
        {{frame("", true, 0x10), frame("", true, 0x2a0), frame("", false), frame("", true, 0x3c4),
          frame("QAbstractButton::clicked(bool)", false), frame("", true, 0x51c22), frame("main", true)},
         {"3 frames of kestrovane left unnamed, as the program's symbols are missing (+0x10, +0x2a0, +0x3c4)",
          "QAbstractButton::clicked(bool)",
          "1 frame of kestrovane left unnamed, as the program's symbols are missing (+0x51c22)"},
         unnamed},
        {{frame("", true), frame("_start", true)},
         {"1 frame of kestrovane left unnamed, as the program's symbols are missing (+0x0)"}, unnamed},
        // Frames that say nothing of their file are nobody's own.
        {{frame("", false), frame("QAbstractButton::clicked(bool)", false)}, {"QAbstractButton::clicked(bool)"},
         "QAbstractButton::clicked(bool)"},
        {{}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        const ZUR_StackCleaner::CleanedStack cleaned = ZUR_StackCleaner::CleanStackFrames(c.frames);
        // Joined into single strings so that a mismatch prints both stacks whole.
        EXPECT_EQ(cleaned.frames.join(" | ").toStdString(), c.cleaned.join(" | ").toStdString());
        // This overload takes the cleaned stack and not just its lines, because the choice depends
        // on which frames are the program's own. In the first case the standard library frame
        // leads the list, yet Save() is the location.
        EXPECT_EQ(ZUR_clsBugReporter::LocationOf(cleaned).toStdString(), c.location.toStdString());
    }

    // The same with the program's real stack: the exception made by std::make_shared.
    const std::shared_ptr<RuntimeException> kept = keepTheFailure();
    // The frames of std::make_shared lie between the constructor and the helper, and they must be
    // passed over to reach the helper's name.
    EXPECT_EQ(ZUR_clsBugReporter::LocationOf(ZUR_StackCleaner::CleanStackFrames(*kept)).toStdString(),
              "(anonymous namespace)::keepTheFailure()")
        << kept->Stack().join("\n").toStdString();
}

TEST_F(BugReporterTest, AHandlersFileLocalHelperIsTheLocationBelowTheToolkitFrames)
{
    Platform::setUnhandledExceptionHandler(&Reporter::HandleUnhandledException);
    QPushButton button(QStringLiteral("Install and Relaunch"));
    // The guard stands inside the slot because Qt does not support exceptions that travel through
    // its signal delivery. It catches the failure and passes it to the handler installed above.
    QObject::connect(&button, &QPushButton::clicked, [] { Platform::guard([] { refuseTheHandOver(); }); });
    button.show();

    services.dialogs->buttons = {DialogButton::Alternate};
    QString report;
    whenReportWindowShows([&](Window& w) {
        report = w.ReportText(false);
        w.reject();
    });
    // The click runs the slot, the handler, the caution dialog and the window action before it
    // returns, so report is complete on the next line.
    QTest::mouseClick(&button, Qt::LeftButton);

    const QStringList got = lines(report);
    ASSERT_GE(got.size(), 12) << report.toStdString();
    EXPECT_EQ(got[2].toStdString(), "Location: (anonymous namespace)::refuseTheHandOver()") << report.toStdString();
    const qsizetype stack = got.indexOf("Stack: ");
    ASSERT_GE(stack, 0);
    EXPECT_EQ(got.value(stack + 1).toStdString(), "(anonymous namespace)::refuseTheHandOver()");
    // The toolkit's frames that called the handler stay in the stack, below it.
    EXPECT_GT(got.indexOf("QAbstractButton::clicked(bool)"), stack + 1) << report.toStdString();
    // Covers every line from the first frame to the end of the report: the exception classes' own
    // frames must have been removed, wherever they stood.
    for (const QString& line : got.mid(stack + 1))
        EXPECT_FALSE(line.contains("Exception::")) << line.toStdString();
}

TEST_F(BugReporterTest, AssertionsCheckNothingAndTheirExceptionKeepsItsMessage)
{
    // Assert must return quietly even for a false condition; code that wants the exception has to
    // throw it itself.
    EXPECT_NO_THROW(ZUR_Debug::Assert(false, QStringLiteral("never shown")));
    EXPECT_EQ(ZUR_Debug::ZUR_AssertFailedException(QStringLiteral("x must be 3")).Message(), "x must be 3");
    EXPECT_EQ(ZUR_Debug::ZUR_AssertFailedException(QString()).Message(), "");
    EXPECT_EQ(ZUR_Debug::ZUR_AssertFailedException(QStringLiteral("m"), 7).ErrorNumber(), 7);
    EXPECT_EQ(ZUR_clsBugReporter::TypeOfException(nullptr), "");
}

TEST_F(BugReporterTest, TheEntryFillsTheReporterFromTheAppAndTheClock)
{
    // Without an application object the reporter falls back to the built-in product name and the
    // support address from the build settings. With one, it takes that object's name and
    // SupportEmail.
    const struct {
        bool appSet;
        QString product;
        QString address;
    } cases[] = {
        {false, QStringLiteral("Kestrovane"), QString::fromUtf8(BuildSettings::kSupportEmail)},
        {true, QStringLiteral("Kestrovane Test"), QStringLiteral("help@example.org")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appSet);
        Module_Global::ActiveApp().reset();
        if (c.appSet) {
            Module_Global::ActiveApp() = std::make_shared<AppClass>(c.product, QStringLiteral("x.kvdblite"));
            Module_Global::ActiveApp()->SupportEmail = c.address;
        }
        services.dialogs->buttons = {DialogButton::Alternate};
        QString message, saved;
        whenReportWindowShows([&](Window& w) {
            message = w.stMessage()->text();
            saved = w.ReportText(true);
            w.reject();
        });
        // The true result tells the caller that the exception was dealt with.
        EXPECT_TRUE(Reporter::HandleUnhandledException(*caught(kvreportertest::assignShiftAndFail)));
        EXPECT_TRUE(message.startsWith(c.product + " has encountered a serious error.  Please e-mail "
                                       + QString::fromUtf8(BuildSettings::kCompanyName) + " with details"))
            << message.toStdString();
        EXPECT_TRUE(saved.startsWith("Please email this file to " + c.address + ".  Thanks!"));
        // This time comes from the test's clock, not from the fixed value in reporter(), which
        // this path does not use.
        EXPECT_TRUE(saved.contains("DateTime: 2026-03-16 09:30:00"));
    }
}

TEST_F(BugReporterTest, AFailureWhileReportingFallsBackToAPlainMessage)
{
    // The first is the caution dialog, the second the empty-description question.
    for (const int failingDialog : {1, 2}) {
        SCOPED_TRACE(failingDialog);
        // In the first pass the caution dialog throws and the window does not open, so its action
        // is still waiting. It has to go before the second pass registers another.
        ReporterTest::cancelPendingActions();
        services.dialogs->dialogs.clear();
        services.dialogs->messages.clear();
        services.dialogs->buttons = {DialogButton::Alternate};
        // The dialog being shown is already counted in the list when this runs. A value of 1
        // therefore fails on the caution dialog; 2 lets that one pass and fails on the question
        // which pressing Save without a description brings up.
        services.dialogs->onDialog = [&](const Platform::MessageDialogSpec&) {
            if (services.dialogs->dialogs.size() == failingDialog)
                throw IOException(QStringLiteral("display lost"));
        };
        whenReportWindowShows([](Window& w) { QTest::mouseClick(w.btnSave(), Qt::LeftButton); });
        EXPECT_TRUE(Reporter::HandleUnhandledException(*caught(kvreportertest::assignShiftAndFail)));
        // The plain message quotes the error that was being reported, "disk gone", not the
        // "display lost" that interrupted the report.
        EXPECT_EQ(services.dialogs->messages, QStringList{"An error occurred. disk gone"});
        EXPECT_EQ(ReporterTest::shownReportWindow(), nullptr);
        EXPECT_TRUE(services.dialogs->saveRequests.isEmpty());
    }
}

TEST_F(BugReporterTest, AnExceptionWhileAReportIsUpDoesNotOpenAnother)
{
    Platform::setUnhandledExceptionHandler(&Reporter::HandleUnhandledException);
    services.dialogs->onDialog = [](const Platform::MessageDialogSpec&) {
        // Raises a second exception while the first caution dialog is still up. If it were
        // reported too, its dialog would run this action again, and so on without end.
        Platform::guard([] { throw IOException(QStringLiteral("again")); });
    };
    services.dialogs->buttons = {DialogButton::Action};
    EXPECT_TRUE(Reporter::HandleUnhandledException(*caught(kvreportertest::assignShiftAndFail)));
    EXPECT_EQ(services.dialogs->dialogs.size(), 1);

    // The block has to lift when the first report ends: a later, separate exception gets its own
    // dialog.
    services.dialogs->onDialog = nullptr;
    services.dialogs->dialogs.clear();
    EXPECT_TRUE(Reporter::HandleUnhandledException(*caught(kvreportertest::assignShiftAndFail)));
    EXPECT_EQ(services.dialogs->dialogs.size(), 1);
}

TEST_F(BugReporterTest, AThrowingClickHandlerEndsInASavedReportAndTheProgramGoesOn)
{
    Module_Database::db().ExecuteSQL("CREATE TABLE Unsaved (x TEXT)");
    // Data that exists only in the open document, used at the end to show that the document
    // survived the failure and the report.
    Module_Database::db().ExecuteSQL("INSERT INTO Unsaved (x) VALUES (?)", {"kept"});
    const auto document = Module_Database::MainDatabase();
    Platform::setUnhandledExceptionHandler(&Reporter::HandleUnhandledException);

    QPushButton button(QStringLiteral("Assign"));
    int clicks = 0;
    bool fail = true;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        Platform::guard([&] {
            // Counted before the throw, so the failing click is included in the total of 2 checked
            // below.
            ++clicks;
            if (fail)
                kvreportertest::assignShiftAndFail();
        });
    });
    button.show();

    const QString path = temp.filePath("Error Report.txt");
    services.dialogs->buttons = {DialogButton::Alternate};
    services.dialogs->saveAnswers = {path};
    // Typing a description avoids the question about an empty one, which is why just one dialog is
    // expected afterwards.
    whenReportWindowShows([](Window& w) {
        QTest::keyClicks(w.userDescription(), "Clicked Assign");
        QTest::mouseClick(w.btnSave(), Qt::LeftButton);
    });
    QTest::mouseClick(&button, Qt::LeftButton);

    ASSERT_EQ(services.dialogs->dialogs.size(), 1);
    EXPECT_EQ(services.dialogs->dialogs.constFirst().message, "An Error Occurred");
    ASSERT_EQ(services.dialogs->saveRequests.size(), 1);
    // Keeps a copy of the report for viewing when KV_GRAB_DIR is set. QFile::copy does not
    // overwrite, so a file left by an earlier run stays as it was.
    if (const QByteArray dir = qgetenv("KV_GRAB_DIR"); !dir.isEmpty())
        QFile::copy(path, QString::fromLocal8Bit(dir) + "/error-report.txt");
    const QStringList report = lines(QString::fromUtf8(TestSupport::readFile(path)));
    ASSERT_GE(report.size(), 12);
    // The request line and the blank line after it push the report down by two compared with the
    // mailed text: the title moves from index 0 to 2 and the location from 2 to 4.
    EXPECT_EQ(report[0], "Please email this file to " + QString::fromUtf8(BuildSettings::kSupportEmail) + ".  Thanks!");
    EXPECT_EQ(report[2], "RuntimeException: IOException");
    EXPECT_TRUE(report[4].startsWith("Location: ") && report[4].contains("assignShiftAndFail")) << report[4].toStdString();
    EXPECT_TRUE(report.contains("User description: Clicked Assign"));

    // The same button is clicked again without the failure, to show that its handler still runs
    // and no further dialog appears.
    fail = false;
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(services.dialogs->dialogs.size(), 1);
    EXPECT_EQ(Module_Database::MainDatabase(), document);
    EXPECT_EQ(Module_Database::db().SelectSQL("SELECT x FROM Unsaved").row(0).text("x"), "kept");
}

} // namespace
