/*
 * Starts the program again and again against a loopback manifest server and checks when its
 * start-up update check goes out. The fixture serves one signed manifest and points the app at it.
 * The tests then shut the app down, arrange the preference file, the address or the publisher key,
 * and start it again, because these have to be in place before startWith(). The outcome is read
 * from two sides: the checker held by the main window and the list of requests the server
 * received.
 */
#include "tests/app/ShellTest.h"

#include "app/MainWindow.h"
#include "core/Module_Preferences.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"
#include "tests/update/engine/ManifestSigner.h"
#include "update/engine/UpdateChecker.h"

#include <QDir>
#include <QFileInfo>

namespace {

using Result = Vane::UpdateResult;

// The real start-up against a loopback manifest server.
class AutomaticUpdateCheck : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(server.isListening());
        TestSupport::HttpResponse answer;
        answer.body = TestSupport::ManifestSigner::instance().packet(
            "[" + TestSupport::manifestEntry("1.2.0") + "]");
        server.route(QStringLiteral("/manifest"), answer);
        app->setUpdateManifestUrl(server.url(QStringLiteral("/manifest")).toString());
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        // Drops the address given in SetUp, since the server behind it is a member and goes away
        // with the fixture.
        app->setUpdateManifestUrl(std::nullopt);
    }

    // The value is pasted in raw, so a caller brings its own quotes for text and can pass a bare
    // number, such as 20260316, to store a value of the wrong type.
    void storeLastCheck(const QByteArray& json)
    {
        QDir().mkpath(QFileInfo(prefFile()).path());
        TestSupport::writeFile(prefFile(), "{\"RecentFiles\": \"[]\", \"LastUpdateCheck\": " + json + "}");
    }
    // Looked up anew on each call because a restart replaces the window. It is null while there is
    // no window, hence the assertion after each start.
    Vane::UpdateChecker* checker() const
    {
        MainWindow* window = MainWindow::Existing();
        return window ? window->Checker.get() : nullptr;
    }

    // Declared before the server, so it is built first and destroyed last.
    TestSupport::TrustTestCa trust;
    TestSupport::TlsTestServer server;
};

TEST_F(AutomaticUpdateCheck, RunsAtStartupOnceADay)
{
    TestSupport::UseTestPublisherKey key;
    struct Case {
        const char* what;
        QByteArray stored; // empty: no preference file
        bool due;
    };
    const Case cases[] = {
        {"first start", {}, true},
        {"checked today", "\"2026-03-16\"", false},
        {"checked yesterday", "\"2026-03-15\"", true},
        // The clock was set back: a date to come must not silence the check until then.
        {"a date after today", "\"2026-12-01\"", true},
        {"not a date", "\"soon\"", true},
        {"not text", "20260316", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->Shutdown();
        // Removed after Shutdown, so that nothing the closing program saves is carried into the
        // next case.
        QFile::remove(prefFile());
        if (!c.stored.isEmpty())
            storeLastCheck(c.stored);
        // The server's list grows over all the cases, so each case counts from here.
        const qsizetype before = server.requests().size();

        ASSERT_TRUE(startWith());
        ASSERT_NE(checker(), nullptr);
        // The day is taken at once; the request waits until the first frame is on screen.
        EXPECT_EQ(Module_Preferences::Preferences()->GetString(QStringLiteral("LastUpdateCheck")), "2026-03-16");
        EXPECT_FALSE(MainWindow::Existing()->FirstFrameShown());
        EXPECT_EQ(checker()->Result(), Result::NotYetChecked);
        EXPECT_EQ(server.requests().size(), before);
        if (c.due) {
            // CheckInProgress must be waited out too, or the wait would end before the answer has
            // arrived.
            ASSERT_TRUE(TestSupport::waitUntil([&] {
                return checker()->Result() != Result::NotYetChecked && checker()->Result() != Result::CheckInProgress;
            }));
            EXPECT_TRUE(MainWindow::Existing()->FirstFrameShown());
            EXPECT_EQ(checker()->Result(), Result::UpdateAvailable);
            ASSERT_EQ(checker()->Updates().size(), 1u);
            EXPECT_EQ(checker()->Updates().front()->Version, "1.2.0");
            EXPECT_EQ(server.requests().size() - before, 1);
        } else {
            // The condition is never true, so this waits out its whole limit and gives an unwanted
            // request time to show up.
            TestSupport::waitUntil([] { return false; }, 300);
            EXPECT_EQ(checker()->Result(), Result::NotYetChecked);
            EXPECT_EQ(server.requests().size(), before);
        }
        EXPECT_EQ(Module_Preferences::Preferences()->GetString(QStringLiteral("LastUpdateCheck")), "2026-03-16");
        EXPECT_TRUE(services.dialogs->dialogs.isEmpty());
        EXPECT_TRUE(services.dialogs->messages.isEmpty());
    }
    app->Shutdown();
    // Read after Shutdown, so this looks at the saved file and not at the preferences in memory.
    EXPECT_TRUE(TestSupport::readFile(prefFile()).contains("\"LastUpdateCheck\": \"2026-03-16\""));
}

TEST_F(AutomaticUpdateCheck, MissingSettingsSkipTheCheckQuietly)
{
    struct Case {
        const char* what;
        QString address;
        bool withKey;
    };
    // Each case lacks one thing only: the first has a key but no usable address, the second a good
    // address but no key.
    const Case cases[] = {
        {"a blank manifest address", QStringLiteral(" "), true},
        {"a build without a public key", server.url(QStringLiteral("/manifest")).toString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one pass of the loop, so a key installed for one case is gone before the next.
        std::optional<TestSupport::UseTestPublisherKey> key;
        if (c.withKey)
            key.emplace();
        app->setUpdateManifestUrl(c.address);
        app->Shutdown();
        QFile::remove(prefFile());

        ASSERT_TRUE(startWith());
        TestSupport::waitUntil([] { return false; }, 300);
        ASSERT_NE(checker(), nullptr);
        EXPECT_EQ(checker()->Result(), Result::NotYetChecked);
        EXPECT_TRUE(server.requests().isEmpty());
        // Nothing reached the error reporter.
        EXPECT_TRUE(services.dialogs->dialogs.isEmpty());
        EXPECT_TRUE(services.dialogs->messages.isEmpty());
    }
}

} // namespace
