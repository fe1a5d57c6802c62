/*
 * Drives whole update checks, from the address through fetch, signature and manifest parsing to
 * the result, the presenter and the completion signal. The fixture supplies a trusted local TLS
 * server, fake platform services, a temporary preferences folder and a presenter that records what
 * it is shown. A typical test sets a route, builds a checker, runs it to its end and then compares
 * result, error, requests and completion count. Asynchronous checks have to report one completion;
 * the blocking call reports none. Globals a test replaces, such as the presenter or the message
 * handler, are put back afterwards.
 */
#include "update/engine/UpdateChecker.h"

#include "platform/Log.h"
#include "platform/widgets/QtServices.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"
#include "tests/update/engine/ManifestSigner.h"
#include "update/engine/UpdatePresenter.h"
#include "update/engine/VaneException.h"
#include "update/engine/VaneLocale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestSupport::HttpResponse;
using TestSupport::ManifestSigner;
using TestSupport::manifestEntry;
using Vane::UpdateChecker;
using Result = Vane::UpdateResult;

// Joins ready-made JSON objects into an array, with a comma before each entry but the first. No
// entries give an empty array with blank lines inside.
QByteArray manifest(const QList<QByteArray>& entries)
{
    QByteArray text = "[\n";
    for (qsizetype i = 0; i < entries.size(); ++i)
        text += (i ? ",\n" : "") + entries[i];
    return text + "\n]\n";
}

// Signs the payload exactly as given, even when it is malformed. That lets a test get past the
// signature check and reach the parser behind it.
HttpResponse signedAnswer(const QByteArray& payload)
{
    HttpResponse r;
    r.body = ManifestSigner::instance().packet(payload);
    return r;
}

// Keeps the order of the updates, so comparisons also cover the order in which they are offered.
QStringList versions(const std::vector<std::shared_ptr<Vane::UpdateInformation>>& updates)
{
    QStringList list;
    for (const auto& u : updates)
        list << u->Version;
    return list;
}

// Takes the place of the update window: it notes each offer and returns at once. windowOpen is set
// by a test to pretend that a window is already showing.
class RecordingPresenter final : public Vane::UpdatePresenter {
public:
    bool UpdateWindowIsOpen() const override { return windowOpen; }
    void ChooseUpdate(const std::shared_ptr<UpdateChecker>& checker,
                      const std::vector<std::shared_ptr<Vane::UpdateInformation>>& updates) override
    {
        shownBy = checker;
        shown << versions(updates);
        // Copied at the moment of the call, to show that the result is already final when the
        // window would open.
        resultWhenShown = checker->Result();
    }
    bool windowOpen = false;
    // Weak, so that recording an offer does not keep the checker alive.
    std::weak_ptr<UpdateChecker> shownBy;
    QList<QStringList> shown;
    Result resultWhenShown = Result::NotYetChecked;
};

// Shared setup for the checker tests. The presenter is a global, so the previous one is kept in
// SetUp and restored in TearDown, even for a test that sets it to null.
class CheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefs.isValid());
        ASSERT_TRUE(server.isListening());
        mPreviousPresenter = Vane::setUpdatePresenter(presenter);
    }
    void TearDown() override { Vane::setUpdatePresenter(mPreviousPresenter); }

    // Builds a checker that is ready to run; tests then take away or change single settings. Error
    // dialogs are not allowed by default, so failures end the check without a question. Checkers
    // made in one test share the preferences folder, and what one saves the next one reads.
    // Completions of all of them add to the same counter.
    std::shared_ptr<UpdateChecker> makeChecker(const QString& url)
    {
        auto checker = std::make_shared<UpdateChecker>(prefs.path(), QStringLiteral("Vane_Preferences"));
        checker->UpdateURL = url;
        checker->AllowRedirection = true;
        checker->ServerPublicRSAKey = ManifestSigner::instance().publicKeyHex();
        checker->AllowedInteraction = UpdateChecker::kAllowUpdateWindow;
        QObject::connect(checker.get(), &UpdateChecker::ExecuteAsyncComplete, checker.get(),
                         [this](UpdateChecker*) { ++completions; });
        return checker;
    }

    // Starts a check and waits for its end, then a little longer for a stray second end.
    bool runToEnd(UpdateChecker& checker)
    {
        // Reset before the start, so that completions of an earlier run cannot end the wait below.
        completions = 0;
        // A refused start returns false at once, without waiting for a completion that would not
        // come.
        if (!checker.ExecuteAsync())
            return false;
        // The limit of 20 seconds is far above the delays used here; it just keeps a hung check
        // from blocking the run.
        const bool ended = TestSupport::waitUntil([this] { return completions > 0; }, 20000);
        TestSupport::waitUntil([] { return false; }, 100);
        return ended;
    }

    TestSupport::TrustTestCa trust;
    TestSupport::ScopedFakeServices services;
    QTemporaryDir prefs;
    TestSupport::TlsTestServer server;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    int completions = 0;

private:
    std::shared_ptr<Vane::UpdatePresenter> mPreviousPresenter;
};

// One table for the answers a server can give. Each row gets a new checker and replaces the same
// route, then result, offered versions, presenter calls and error text are compared together.
TEST_F(CheckerTest, EveryAnswerEndsTheCheckWithOneResult)
{
    const QByteArray newer = manifest({manifestEntry("1.2.0")});
    QByteArray duplicated = newer;
    // Puts a second Version key into the same object before signing. The signature is therefore
    // valid, and the parser has to reject the entry instead of picking 1.2.0 or 9.0.
    duplicated.replace("\"AppName\"", "\"Version\": \"9.0\", \"AppName\"");
    // 200000 arrays inside each other, also signed later. A parser that recursed without a depth
    // limit could exhaust the stack here.
    QByteArray deep = "[{\"Version\": \"1.2.0\", \"Security Token\": " + QByteArray(200000, '[')
        + QByteArray(200000, ']') + "}]";
    struct Case {
        const char* what;
        HttpResponse answer;
        Result result;
        QStringList offered;
        QString error; // part of LastError's message
    };
    HttpResponse notFound;
    notFound.status = 404;
    HttpResponse serverError;
    serverError.status = 500;
    serverError.body = "<html><body>Internal error</body></html>";
    HttpResponse tampered = signedAnswer(newer);
    // Changed after signing and with text of equal length, so the packet keeps its size and the
    // signature is what no longer fits.
    tampered.body.replace("1.2.0", "9.9.9");
    HttpResponse oversized;
    // 2 MiB of line breaks, which have to be stopped by the size cap: the expected message is
    // about size, not about a missing packet marker.
    oversized.body = QByteArray(2 * 1024 * 1024, '\n');
    // The second argument of manifestEntry turns an offer into a required one: 1.2.0 with "1.2"
    // gives RequiredUpdateAvailable, and without it UpdateAvailable. An empty error text means
    // that LastError has to be null.
    const QList<Case> cases = {
        {"an update found", signedAnswer(newer), Result::UpdateAvailable, {"1.2.0"}, {}},
        {"nothing newer", signedAnswer(manifest({manifestEntry("1.1.3"), manifestEntry("1.0")})), Result::NoUpdate, {}, {}},
        {"an empty manifest", signedAnswer("[]"), Result::NoUpdate, {}, {}},
        {"a required version", signedAnswer(manifest({manifestEntry("1.2.0", "1.2")})),
         Result::RequiredUpdateAvailable, {"1.2.0"}, {}},
        {"two updates in manifest order", signedAnswer(manifest({manifestEntry("1.3"), manifestEntry("1.2")})),
         Result::UpdateAvailable, {"1.3", "1.2"}, {}},
        {"no manifest", notFound, Result::ManifestNotFound, {}, {}},
        {"an error page", serverError, Result::Error, {}, VaneLocale::kErrorIncorrectPacketMarker()},
        {"a tampered payload", tampered, Result::Error, {}, VaneLocale::kErrorIncorrectPacketSignature()},
        {"a repeated key in the signed payload", signedAnswer(duplicated), Result::Error, {},
         QStringLiteral("\"Version\" appears twice")},
        {"a signed payload nested without end", signedAnswer(deep), Result::Error, {}, QStringLiteral("nested")},
        {"an oversized body", oversized, Result::Error, {}, QStringLiteral("larger than")},
        // Qt takes these for whole answers; the signature shows they are not.
        {"chunked, a chunk size that is no number", signedAnswer(newer).chunked(256).withBadChunkSize("zz"),
         Result::Error, {}, VaneLocale::kErrorIncorrectPacketSignature()},
        {"without a length, cut short", signedAnswer(newer).unannounced().cut(), Result::Error, {},
         VaneLocale::kErrorIncorrectPacketSignature()},
        // Past Qt's limit of header lines its coded bytes would be the answer.
        {"too many header lines", HttpResponse::gzipped(signedAnswer(newer).body).withHeaderLines(150),
         Result::Error, {}, QStringLiteral("header lines cannot be read")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.route(QStringLiteral("/manifest"), c.answer);
        // The presenter outlives the loop's checkers, so offers of the previous row have to go
        // first.
        presenter->shown.clear();
        const auto checker = makeChecker(server.url(QStringLiteral("/manifest")).toString());

        ASSERT_TRUE(runToEnd(*checker));
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(checker->Result(), c.result);
        EXPECT_EQ(versions(checker->Updates()), c.offered);
        // Either one call with the whole list or no call at all; a second showing of the same
        // updates would fail here.
        EXPECT_EQ(presenter->shown, c.offered.isEmpty() ? QList<QStringList>{} : QList<QStringList>{c.offered});
        if (!c.offered.isEmpty()) {
            EXPECT_EQ(presenter->shownBy.lock(), checker);
            EXPECT_EQ(presenter->resultWhenShown, c.result);
        }
        if (c.error.isEmpty()) {
            EXPECT_EQ(checker->LastError(), nullptr);
        } else {
            ASSERT_NE(checker->LastError(), nullptr);
            EXPECT_TRUE(checker->LastError()->Message().contains(c.error)) << checker->LastError()->Message().toStdString();
        }
        EXPECT_TRUE(services.dialogs->dialogs.isEmpty());
    }
    // The headers are looked at once, on the request of the first row.
    const auto& first = server.requests().first();
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.header("Cache-Control"), "private, no-cache, max-age=0");
    EXPECT_EQ(first.header("Pragma"), "no-cache");
    EXPECT_FALSE(first.hasHeader("Authorization"));
}

// Failures below the manifest level: refused addresses, TLS, timeouts and redirects. The request
// count tells whether a check was stopped before or after it contacted the server.
TEST_F(CheckerTest, TransportFailuresEndTheCheckWithAnError)
{
    TestSupport::TlsTestServer foreign(true);
    server.route(QStringLiteral("/stall"), HttpResponse{200, {}, {}, 0, true, false, false});
    server.route(QStringLiteral("/loop"), HttpResponse::redirect(302, "/loop"));
    server.route(QStringLiteral("/to-plain"),
                 HttpResponse::redirect(302, "http://127.0.0.1:" + QByteArray::number(server.port()) + "/manifest"));
    server.route(QStringLiteral("/manifest"), signedAnswer(manifest({manifestEntry("1.2.0")})));
    const QString plain = server.url(QStringLiteral("/manifest")).toString().replace("https://", "http://");
    struct Case {
        const char* what;
        QString url;
        // -1 leaves the number unchecked; the row then just asks for an error with a message.
        int errorNumber;
        int requestsSeen; // by our server
    };
    // The loop row counts 6 requests: the first one and five followed redirects, after which the
    // next is refused. The redirect to http counts 1, because its target is not requested.
    const QList<Case> cases = {
        {"a plain http address", plain, Platform::UrlErrorNotSecure, 0},
        {"a plain http address with credentials", QString(plain).replace("http://", "http://user:secret@"),
         Platform::UrlErrorNotSecure, 0},
        {"a certificate of a foreign CA", foreign.url(QStringLiteral("/manifest")).toString(), -1, 0},
        {"a server that never answers", server.url(QStringLiteral("/stall")).toString(), Platform::UrlErrorTimeout, 1},
        {"a redirect loop", server.url(QStringLiteral("/loop")).toString(), Platform::UrlErrorRedirect, 6},
        {"a redirect to http", server.url(QStringLiteral("/to-plain")).toString(), Platform::UrlErrorRedirect, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server is shared by the rows, so requests are counted as a difference.
        const qsizetype before = server.requests().size();
        const auto checker = makeChecker(c.url);
        // Shortened so that the stalled answer times out after 400 ms, well within the wait of
        // runToEnd.
        checker->FetchLimits.transferTimeoutMs = 400;

        ASSERT_TRUE(runToEnd(*checker));
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(checker->Result(), Result::Error);
        ASSERT_NE(checker->LastError(), nullptr);
        if (c.errorNumber >= 0) {
            EXPECT_EQ(checker->LastError()->ErrorNumber(), c.errorNumber);
        }
        EXPECT_FALSE(checker->LastError()->Message().isEmpty());
        // Error messages may be shown or logged, so the password from the address must not appear
        // in them.
        EXPECT_FALSE(checker->LastError()->Message().contains("secret"));
        EXPECT_EQ(server.requests().size() - before, c.requestsSeen);
    }
    // Shows that the foreign server was really reached and that the TLS handshake is what failed,
    // not the connection.
    EXPECT_GE(foreign.handshakeFailures(), 1);
}

// Follows the credentials through a check: into the header, out of the log, and not on to another
// server after a redirect.
TEST_F(CheckerTest, CredentialsGoInTheHeaderOnlyAndNeverToTheLog)
{
    server.route(QStringLiteral("/manifest"), signedAnswer(manifest({manifestEntry("1.2.0")})));
    // Static because a message handler is a plain function pointer, and its lambda can capture
    // nothing. It is cleared because a static keeps its lines when the test is repeated in one
    // process.
    static QStringList logged;
    logged.clear();
    // Debug lines are switched on so that the search for the password covers them too.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });

    // The password holds an unencoded "@" and an encoded colon.
    const QString url = QStringLiteral("https://reg%40ion:p@ss%3Aw0rd@127.0.0.1:%1/manifest?channel=beta")
                            .arg(server.port());
    const auto checker = makeChecker(url);
    const bool ended = runToEnd(*checker);
    // Handler and filter are restored before the first ASSERT, since a failing ASSERT leaves the
    // function at once.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    ASSERT_TRUE(ended);
    EXPECT_EQ(checker->Result(), Result::UpdateAvailable);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.target, "/manifest?channel=beta");
    // The decoded form is what counts: reg%40ion becomes reg@ion, and p@ss%3Aw0rd becomes
    // p@ss:w0rd.
    EXPECT_EQ(request.header("Authorization"), "Basic " + QByteArray("reg@ion:p@ss:w0rd").toBase64());
    // Without this, the loop below would pass on an empty log and prove nothing.
    EXPECT_FALSE(logged.isEmpty());
    for (const QString& line : std::as_const(logged)) {
        // Looks for both halves of the password, which catches its encoded and decoded forms, and
        // for the name in both spellings.
        EXPECT_FALSE(line.contains("p@ss") || line.contains("w0rd") || line.contains("reg%40ion")
                     || line.contains("reg@ion"))
            << line.toStdString();
    }

    // Moved to another server: the credentials stay behind.
    TestSupport::TlsTestServer other;
    other.route(QStringLiteral("/manifest"), signedAnswer(manifest({manifestEntry("1.2.0")})));
    server.route(QStringLiteral("/moved"), HttpResponse::redirect(302, other.url(QStringLiteral("/manifest")).toEncoded()));
    checker->UpdateURL = QStringLiteral("https://name:pw@127.0.0.1:%1/moved").arg(server.port());
    // The same checker is used again, which also shows that a finished check can be followed by
    // another.
    ASSERT_TRUE(runToEnd(*checker));
    EXPECT_EQ(checker->Result(), Result::UpdateAvailable);
    EXPECT_TRUE(server.requests().last().hasHeader("Authorization"));
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.requests().first().hasHeader("Authorization"));
}

// The dialog's answer starts a retry from inside the handler of the first answer. When that retry
// throws, the exception has to become LastError and a single completion; otherwise the check would
// have no end.
TEST_F(CheckerTest, AFailureInsideAHandlerStillEndsTheCheck)
{
    server.route(QStringLiteral("/manifest"), HttpResponse{500, {}, "busy", 0, false, false, false});
    const auto checker = makeChecker(server.url(QStringLiteral("/manifest")).toString());
    checker->AllowedInteraction = UpdateChecker::kAllowErrorDialog;
    // "Try Again" on a checker whose settings now forbid the retry: the retry raises.
    services.dialogs->buttons = {Platform::DialogButton::Action};
    // Runs while the dialog is being answered, after the first fetch was allowed and before the
    // retry looks at the setting.
    services.dialogs->onDialog = [&](const Platform::MessageDialogSpec&) { checker->AllowRedirection = false; };

    ASSERT_TRUE(runToEnd(*checker));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(checker->Result(), Result::Error);
    ASSERT_NE(checker->LastError(), nullptr);
    EXPECT_TRUE(checker->LastError()->Message().startsWith("AllowRedirection must be set to True"));
    // The retry is stopped by its settings before anything is sent, so the first request stays the
    // only one.
    EXPECT_EQ(server.requests().size(), 1);
}

// A check that cannot start reports this in different ways: false for a missing address, a missing
// key or an open window, and an exception when redirection is not allowed. None of them may send a
// request or emit a completion.
TEST_F(CheckerTest, MissingSettingsStartNoCheck)
{
    server.route(QStringLiteral("/manifest"), signedAnswer("[]"));
    const QString address = server.url(QStringLiteral("/manifest")).toString();

    // Blanks count as no address.
    const auto noAddress = makeChecker(QStringLiteral("   "));
    EXPECT_FALSE(noAddress->ExecuteAsync());
    ASSERT_NE(noAddress->LastError(), nullptr);
    EXPECT_EQ(noAddress->LastError()->Message(), "The update URL is missing.");

    const auto noKey = makeChecker(address);
    noKey->ServerPublicRSAKey.clear();
    EXPECT_FALSE(noKey->ExecuteAsync());

    presenter->windowOpen = true;
    const auto windowOpen = makeChecker(address);
    EXPECT_FALSE(windowOpen->ExecuteAsync());
    EXPECT_EQ(windowOpen->Result(), Result::WindowAlreadyOpen);

    const auto noRedirection = makeChecker(address);
    // Closed again, so that the open window cannot be the reason why the next checker does not
    // start.
    presenter->windowOpen = false;
    noRedirection->AllowRedirection = false;
    EXPECT_THROW(noRedirection->ExecuteAsync(), Vane::VaneException);

    // Gives a request or completion started by mistake time to arrive before both are ruled out.
    TestSupport::waitUntil([] { return false; }, 200);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(server.requests().isEmpty());
    // windowOpen is left out because its refused start did change the result, to
    // WindowAlreadyOpen.
    for (const auto& checker : {noAddress, noKey, noRedirection})
        EXPECT_EQ(checker->Result(), Result::NotYetChecked);
}

// The caller may let go of the checker during a check. The running check has to keep it alive
// until the completion signal, and then release it.
TEST_F(CheckerTest, ACheckerDroppedWhileWaitingStillEndsItsCheck)
{
    HttpResponse slow = signedAnswer(manifest({manifestEntry("1.2.0")}));
    // Leaves 300 ms in which the checker can be examined and dropped while the check is still
    // waiting.
    slow.delayMs = 300;
    server.route(QStringLiteral("/manifest"), slow);
    auto checker = makeChecker(server.url(QStringLiteral("/manifest")).toString());
    std::weak_ptr<UpdateChecker> watch = checker;
    Result seen = Result::NotYetChecked;
    // Reads the result through the signal's argument, since the test holds no strong pointer by
    // then.
    QObject::connect(checker.get(), &UpdateChecker::ExecuteAsyncComplete, checker.get(),
                     [&seen](UpdateChecker* sender) { seen = sender->Result(); });
    // With no presenter set, an update that is found still has to end the check normally.
    presenter = nullptr;
    Vane::setUpdatePresenter(nullptr);

    ASSERT_TRUE(checker->ExecuteAsync());
    EXPECT_EQ(checker->Result(), Result::CheckInProgress);
    checker.reset();
    // The only strong pointer of the test is gone, so the checker now lives through the check
    // itself.
    EXPECT_FALSE(watch.expired());

    ASSERT_TRUE(TestSupport::waitUntil([&] { return completions > 0; }));
    EXPECT_EQ(seen, Result::UpdateAvailable);
    // Waited for instead of tested at once, because the last reference may be released after the
    // signal has been handled.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return watch.expired(); }));
}

// A skipped version has to be on disk when IgnoreVersion returns, not just when the checker is
// destroyed. A second checker on the same folder then reads it and holds the update back.
TEST_F(CheckerTest, ASkippedVersionIsSavedAtOnceAndHeldBack)
{
    server.route(QStringLiteral("/manifest"), signedAnswer(manifest({manifestEntry("1.2.0")})));
    const QString address = server.url(QStringLiteral("/manifest")).toString();
    auto first = makeChecker(address);
    first->IgnoreVersion(QStringLiteral("1.2.0"));
    // Read back while the first checker still lives.
    QFile file(first->PrefFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"1.2.0\""));

    const auto second = makeChecker(address);
    EXPECT_EQ(second->IgnoreVersionsPref(), QStringList{"1.2.0"});
    ASSERT_TRUE(runToEnd(*second));
    // Different from NoUpdate: 1.2.0 is newer, but the user has skipped it.
    EXPECT_EQ(second->Result(), Result::OnlyIgnoredUpdates);
    EXPECT_TRUE(presenter->shown.isEmpty());
}

// The dialog's own event loop runs inside the socket's handler: the retry it
// asks for must start cleanly from there.
TEST_F(CheckerTest, TryAgainFromARealErrorDialogFetchesOnceMore)
{
    // Replaces the fake with the real Qt dialog, because the fake answers without a nested event
    // loop.
    const auto previous = Platform::setDialogService(std::make_shared<Platform::QtDialogService>());
    int served = 0;
    const QByteArray good = ManifestSigner::instance().packet(manifest({manifestEntry("1.2.0")}));
    // Fails on the first request and answers correctly from the second on, so one press of "Try
    // Again" is enough to succeed.
    server.setHandler([&](const TestSupport::HttpRequestRecord&) {
        HttpResponse r;
        if (served++ == 0) {
            r.status = 500;
            r.body = "busy";
        } else {
            r.body = good;
        }
        return r;
    });
    QStringList explanations;
    // The modal dialog blocks this function but still runs timers, so the button has to be pressed
    // from a timer. Ticks without an open box do nothing.
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Noted on each tick that finds a box. The single entry expected at the end shows that one
        // dialog appeared and closed with the first click.
        explanations << box->informativeText();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == VaneLocale::kTryAgainButton())
                button->click();
        }
    });
    clicker.start(50);
    const auto checker = makeChecker(server.url(QStringLiteral("/manifest")).toString());
    checker->AllowedInteraction = UpdateChecker::kAllowUpdateWindow | UpdateChecker::kAllowErrorDialog;

    const bool ended = runToEnd(*checker);
    clicker.stop();
    // Restored before the first ASSERT, so that a failure does not leave the real dialog service
    // to later tests.
    Platform::setDialogService(previous);

    ASSERT_TRUE(ended);
    // The failed first try must not report an end of its own; both fetches belong to one check.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(served, 2);
    EXPECT_EQ(checker->Result(), Result::UpdateAvailable);
    EXPECT_EQ(explanations, QStringList{VaneLocale::kErrorIncorrectPacketMarker()});
}

// The counterpart of trying again: the cancel button closes the check with Error and causes no
// second request.
TEST_F(CheckerTest, LaterInTheErrorDialogEndsWithAnError)
{
    server.route(QStringLiteral("/manifest"), HttpResponse{503, {}, "down", 0, false, false, false});
    services.dialogs->buttons = {Platform::DialogButton::Cancel};
    const auto checker = makeChecker(server.url(QStringLiteral("/manifest")).toString());
    checker->AllowedInteraction = UpdateChecker::kAllowErrorDialog;

    ASSERT_TRUE(runToEnd(*checker));
    EXPECT_EQ(checker->Result(), Result::Error);
    ASSERT_EQ(services.dialogs->dialogs.size(), 1);
    const auto& dialog = services.dialogs->dialogs.first();
    EXPECT_EQ(dialog.message, VaneLocale::kErrorOccurredMessage());
    EXPECT_EQ(dialog.actionCaption, "Try Again");
    EXPECT_EQ(dialog.cancelCaption, "Later");
    EXPECT_EQ(server.requests().size(), 1);
}

// Execute returns when the check is over, so the result is read directly afterwards. It emits no
// completion signal, which is why completions stays 0.
TEST_F(CheckerTest, TheWaitingCheckFollowsRedirectsFirst)
{
    server.route(QStringLiteral("/manifest"), signedAnswer(manifest({manifestEntry("1.2.0", "1.2")})));
    server.route(QStringLiteral("/old"), HttpResponse::redirect(301, "/manifest"));
    const auto checker = makeChecker(server.url(QStringLiteral("/old")).toString());

    checker->Execute();
    EXPECT_EQ(checker->Result(), Result::RequiredUpdateAvailable);
    EXPECT_EQ(presenter->shown, QList<QStringList>{QStringList{"1.2.0"}});
    EXPECT_EQ(completions, 0);

    // No route is set for this path, and the result is a missing manifest rather than a general
    // error. It also replaces the result of the run before.
    checker->UpdateURL = server.url(QStringLiteral("/gone")).toString();
    checker->Execute();
    EXPECT_EQ(checker->Result(), Result::ManifestNotFound);
}

// The manifest is passed in as unsigned text and the address is empty, so nothing is fetched or
// verified. Version 1.1.3, which an ordinary check above treats as not newer, is offered here.
TEST_F(CheckerTest, TestUpdateIsADryRunWithoutSignature)
{
    const auto checker = makeChecker(QString());
    checker->TestUpdate(QString::fromUtf8(manifest({manifestEntry("1.1.3")})));
    EXPECT_TRUE(checker->DryRun());
    EXPECT_EQ(checker->Result(), Result::UpdateAvailable);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Points to a static member function and can therefore be called without a server object.
const auto basic = &TestSupport::TlsTestServer::basicAuthorization;

// Execute handles credentials differently from ExecuteAsync: the first request goes out without
// them, and they follow after the server has asked. Expecting at least 2 requests leaves room for
// further ones before the manifest is fetched.
TEST_F(CheckerTest, TheWaitingCheckAnswersAChallengeWithTheAddressCredentials)
{
    server.demandCredentials("ann:pw", signedAnswer(manifest({manifestEntry("1.2.0", "1.2")})));
    QString address = server.url(QStringLiteral("/manifest")).toString();
    address.replace(QStringLiteral("https://"), QStringLiteral("https://ann:pw@"));
    const auto checker = makeChecker(address);
    checker->Execute();
    EXPECT_EQ(checker->Result(), Result::RequiredUpdateAvailable);
    // Nothing goes out unasked; the fetch that found the manifest answered the challenge.
    const QList<QByteArray> sent = server.authorizations();
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(sent.first(), QByteArray());
    EXPECT_EQ(sent.last(), basic("ann:pw"));
}

} // namespace
