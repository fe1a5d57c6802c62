/*
 * Runs UrlConnection against local TLS servers and checks both sides of a request: the outcome the
 * connection signals and the requests the server recorded. The usual path is to set a route or
 * handler, configure the connection, send, wait with finished() and compare. Tables of cases reuse
 * the fixture's one connection, so the outcome and the settings a case depends on are set anew
 * before its send. Where something must not happen, a wait whose condition cannot hold gives late
 * signals or requests time to show up. Two helpers decode with BodyDecoder in the connection's own
 * slice size to work out byte counts that the tests then expect.
 */
#include "tests/platform/UrlConnectionFixture.h"

#include "platform/network/BodyDecoder.h"
#include "tests/support/DebugLog.h"
#include "tests/support/Fixtures.h"
#include "tests/support/QtWarnings.h"
#include "tests/support/RequestHeaderCases.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>

using namespace TestSupport;
using Platform::UrlConnection;

// An HTTP error status is still an answer: 400 or 503 must come through contentReceived with its
// body, and errorOccurred must stay silent. The 404 has an empty body, which is why the number of
// ends is checked and not only the content.
TEST_F(UrlConnectionTest, AnAnswerOfAnyStatusIsContentWithItsBody)
{
    struct Case {
        int status;
        QByteArray body;
    };
    for (const Case& c : {Case{200, "{\"ok\":true}"}, Case{400, "bad query"}, Case{401, "no key"}, Case{404, ""},
                          Case{418, "teapot"}, Case{422, "no"}, Case{500, "boom"}, Case{503, "later"}}) {
        SCOPED_TRACE(c.status);
        // Without this reset, finished() would see the end of the previous case and return before
        // the new answer came.
        outcome = {};
        HttpResponse response;
        response.status = c.status;
        response.body = c.body;
        server.route("/api", response);
        connection.send("GET", server.url("/api?year=2026&type=local"));
        ASSERT_TRUE(finished());
        EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.content, c.body);
    }
    // Eight cases and eight requests: no status, not even 500 or 503, makes the connection ask
    // again.
    ASSERT_EQ(server.requests().size(), 8);
    EXPECT_EQ(server.requests().back().target, "/api?year=2026&type=local");
    EXPECT_EQ(server.requests().back().method, "GET");
}

// Setting a header again under another spelling of its case replaces the value, so the server must
// see the second one alone. User name and password in the address must neither become an
// Authorization header nor come back in the reported address.
TEST_F(UrlConnectionTest, HeadersAreSentAsSetAndCredentialsInTheAddressNever)
{
    server.route("/m", HttpResponse{});
    connection.setRequestHeader("Cache-Control", "no-cache");
    connection.setRequestHeader("cache-control", "private, no-cache, max-age=0");
    QUrl url = server.url("/m");
    url.setUserName("ann");
    url.setPassword("p@ss");
    connection.send("GET", url);
    ASSERT_TRUE(finished());
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.header("Cache-Control"), "private, no-cache, max-age=0");
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_EQ(outcome.url.userInfo(), QString());
}

// The refusal depends on the scheme and on the address being usable, before any connection is
// opened. One address carries a user name and password, to show that the error text does not
// repeat them.
TEST_F(UrlConnectionTest, APlainHttpAddressIsRefusedWithoutBeingSent)
{
    for (const QString& address : {QStringLiteral("http://127.0.0.1:%1/x"), QStringLiteral("http://u:p@127.0.0.1:%1/x"),
                                   QStringLiteral("ftp://127.0.0.1:%1/x"), QStringLiteral("not an address")}) {
        SCOPED_TRACE(address.toStdString());
        outcome = {};
        // Only the addresses with a place marker get the port; the last one has none and is used
        // as it stands.
        connection.send("GET", QUrl(address.contains("%1") ? address.arg(server.port()) : address));
        // send() has to return before it reports even a refusal it can decide at once, so a caller
        // can finish its own work after send() before its handler runs.
        EXPECT_EQ(outcome.ends, 0) << "the outcome must come from the event loop";
        ASSERT_TRUE(finished());
        EXPECT_TRUE(outcome.isError);
        EXPECT_EQ(outcome.errorCode, Platform::UrlErrorNotSecure);
        EXPECT_FALSE(outcome.errorMessage.contains("u:p"));
    }
    // The condition is always false, so this is a plain wait of 100 ms in which a request sent by
    // mistake would still reach the server's list.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The handshake fails before any HTTP is exchanged, so the foreign server must have recorded no
// request. The code reported is Qt's own network error number, passed on unchanged.
TEST_F(UrlConnectionTest, AServerCertificateFromAForeignAuthorityIsRefused)
{
    TlsTestServer foreign(true);
    foreign.route("/m", HttpResponse{});
    connection.send("GET", foreign.url("/m"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(outcome.isError);
    EXPECT_EQ(outcome.errorCode, static_cast<int>(QNetworkReply::SslHandshakeFailedError));
    EXPECT_TRUE(foreign.requests().isEmpty());
}

// Each limit is set well inside what the server does: 1000 bytes allowed against a body of 5000,
// and 300 ms overall against an answer delayed by 3000 ms. The silence limit and the overall limit
// end with the same timeout code. The last case uses the default limits and must report the lost
// connection, not a limit.
TEST_F(UrlConnectionTest, LimitsEndTheRequestWithTheirOwnErrors)
{
    struct Case {
        const char* name;
        HttpResponse response;
        Platform::UrlLimits limits;
        int code;
    };
    HttpResponse stalled;
    stalled.stall = true;
    HttpResponse big;
    big.body = QByteArray(5000, 'x');
    HttpResponse slow;
    slow.delayMs = 3000;
    Platform::UrlLimits shortSilence;
    shortSilence.transferTimeoutMs = 200;
    Platform::UrlLimits smallCap;
    smallCap.maxBodyBytes = 1000;
    Platform::UrlLimits shortOverall;
    shortOverall.overallTimeoutMs = 300;
    HttpResponse cut;
    cut.body = QByteArray(4000, 'y');
    cut.cutBody = true;
    const Case cases[] = {
        {"stalled server", stalled, shortSilence, Platform::UrlErrorTimeout},
        {"body over the cap", big, smallCap, Platform::UrlErrorTooLarge},
        {"slow answer, overall timer", slow, shortOverall, Platform::UrlErrorTimeout},
        {"connection lost mid-body", cut, Platform::UrlLimits{}, static_cast<int>(QNetworkReply::RemoteHostClosedError)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = {};
        server.route("/m", c.response);
        // The whole set of limits is replaced for each case, so the 200 ms of the first case
        // cannot end a later one.
        connection.setLimits(c.limits);
        connection.send("GET", server.url("/m"));
        ASSERT_TRUE(finished());
        EXPECT_TRUE(outcome.isError);
        EXPECT_EQ(outcome.errorCode, c.code) << outcome.errorMessage.toStdString();
        EXPECT_EQ(outcome.ends, 1);
    }
}

// Covers three rules: relative targets are resolved against the address that sent them, the number
// of hops is bounded, and a hop from https down to http is refused.
TEST_F(UrlConnectionTest, RedirectsAreFollowedOnlyWithinTheirRules)
{
    // The target "b" is relative, so from /a it means /b; the next one is an absolute path with a
    // query. The outcome must name the last address, with its query, and not the one passed to
    // send().
    server.route("/a", HttpResponse::redirect(302, "b"));
    server.route("/b", HttpResponse::redirect(301, "/final?x=1"));
    HttpResponse final;
    final.body = "here";
    server.route("/final", final);
    connection.send("GET", server.url("/a"));
    ASSERT_TRUE(finished());
    EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
    EXPECT_EQ(outcome.content, "here");
    EXPECT_EQ(outcome.url, server.url("/final?x=1"));

    outcome = {};
    server.route("/loop", HttpResponse::redirect(307, "/loop"));
    connection.send("GET", server.url("/loop"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.errorCode, Platform::UrlErrorRedirect);
    // Counts everything so far: three requests for /a, /b and /final, then six for the loop, which
    // are the first one and five followed hops. The sixth redirect is the one that ends in the
    // error, so the total is 9.
    const int loopRequests = static_cast<int>(server.requests().size());

    outcome = {};
    // The target has the server's own port and a path that exists, so only its http scheme can be
    // the reason to refuse it. One more request, the one for /down, is all that may be added.
    server.route("/down", HttpResponse::redirect(302, QStringLiteral("http://127.0.0.1:%1/final").arg(server.port()).toUtf8()));
    connection.send("GET", server.url("/down"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.errorCode, Platform::UrlErrorRedirect);
    EXPECT_EQ(server.requests().size(), loopRequests + 1) << "the http address must not be asked";
    EXPECT_EQ(loopRequests, 3 + 6) << "five hops after the first request";
}

// The chain is /same and /here on the first server, /elsewhere on the other, then /back on the
// first. That gives three requests on the first server and one on the other for each send, and the
// header has to be dropped and then restored on the way.
TEST_F(UrlConnectionTest, CredentialHeadersStayWithTheServerTheyWereGivenFor)
{
    TlsTestServer other;
    other.route("/elsewhere", HttpResponse::redirect(302, server.url("/back").toEncoded()));
    server.route("/same", HttpResponse::redirect(302, "/here"));
    server.route("/here", HttpResponse::redirect(302, other.url("/elsewhere").toEncoded()));
    server.route("/back", HttpResponse::ok("back"));
    // Gathers the value of one header from all requests a server has recorded, in order of
    // arrival. A request without the header adds an empty entry, so the list keeps one entry for
    // each request.
    const auto sent = [](const TlsTestServer& at, const QByteArray& name) {
        QList<QByteArray> values;
        for (const auto& request : at.requests())
            values << request.header(name);
        return values;
    };
    for (const QByteArray& name :
         {QByteArray("Authorization"), QByteArray("proxy-authorization"), QByteArray("Cookie")}) {
        SCOPED_TRACE(name.toStdString());
        // The servers keep their records across the three header names, so the counts before the
        // send mark where this pass begins.
        const qsizetype before = server.requests().size();
        const qsizetype otherBefore = other.requests().size();
        const QByteArray value = name == "Cookie" ? "session=4f2a" : "Basic YW5uOnBAc3M=";
        // Removes the header of the previous pass, which would otherwise be sent along with this
        // one.
        connection.clearRequestHeaders();
        connection.setRequestHeader(name, value);
        outcome = {};
        connection.send("GET", server.url("/same"));
        ASSERT_TRUE(finished());
        EXPECT_EQ(outcome.content, "back");
        // Each hop that comes back to its server carries it again; the other never.
        EXPECT_EQ(sent(server, name).mid(before), (QList<QByteArray>{value, value, value}));
        EXPECT_EQ(sent(other, name).mid(otherBefore), QList<QByteArray>{""});

        // The caller's own header is still there for the next request.
        EXPECT_EQ(connection.requestHeader(name), value);
        outcome = {};
        connection.send("GET", server.url("/back"));
        ASSERT_TRUE(finished());
        // Three requests from the chain and this direct one make four. The direct request shows
        // that dropping the header for the other server did not remove it from the connection's
        // own settings.
        ASSERT_EQ(server.requests().size(), before + 4);
        EXPECT_EQ(server.requests().last().header(name), value);
    }
}

// A refused header must end the request before anything goes out, while an acceptable one must
// change exactly one line of the request head.
TEST_F(UrlConnectionTest, AHeaderThatWouldSplitTheRequestIsNeverSent)
{
    server.setHandler([](const HttpRequestRecord&) { return HttpResponse::ok("fine"); });
    connection.send("GET", server.url("/h"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(server.requests().size(), 1);
    // The head of a request without extra headers is the baseline. Comparing whole heads against
    // it also reveals a line that was added by a header value, which a look at the one header
    // would miss.
    const QList<QByteArray> plain = headLines(server.requests().front());
    for (const RequestHeaderCase& c : requestHeaderCases()) {
        SCOPED_TRACE(c.what);
        outcome = {};
        const qsizetype before = server.requests().size();
        connection.clearRequestHeaders();
        connection.setRequestHeader(c.name, c.value);
        connection.send("GET", server.url("/h"));
        ASSERT_TRUE(finished());
        // A case with an expected line is one that may be sent; an empty line marks a case that
        // must be refused with the text in c.refusal.
        if (!c.line.isEmpty()) {
            EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
            ASSERT_EQ(server.requests().size(), before + 1);
            EXPECT_EQ(headLines(server.requests().last()), withLine(plain, c.line));
            continue;
        }
        EXPECT_EQ(outcome.errorCode, Platform::UrlErrorHeader);
        EXPECT_EQ(outcome.errorMessage, c.refusal);
        // The refused header is not kept among the request headers either, and the server count
        // below shows that the request was held back as a whole and not sent without the header.
        EXPECT_FALSE(connection.requestHeaders().contains(c.name));
        EXPECT_EQ(server.requests().size(), before);
    }
    // A refused value is forgotten once the header is set again as it may be.
    outcome = {};
    connection.clearRequestHeaders();
    // The value holds a line break and so is refused. The next call sets the same header in
    // another case, and the request must then go out with the good value, as if the first call had
    // not been made.
    connection.setRequestHeader("X-Inj", "v\r\nInjected: yes");
    connection.setRequestHeader("x-inj", "fine");
    connection.send("GET", server.url("/h"));
    ASSERT_TRUE(finished());
    EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
    EXPECT_EQ(headLines(server.requests().last()), withLine(plain, "x-inj: fine"));
}

// Two ways to drop a request are covered, a new send() and cancel(). Neither may report the end of
// the dropped request, since the caller could take it for the end of the new one.
TEST_F(UrlConnectionTest, ANewRequestCancelsTheOldOneWhoseEndIsNeverHeard)
{
    HttpResponse stalled;
    stalled.stall = true;
    server.route("/slow", stalled);
    HttpResponse quick;
    quick.body = "second";
    server.route("/quick", quick);
    connection.send("GET", server.url("/slow"));
    // Waits until the server has the first request, so that the second send() interrupts a request
    // under way and not one still being set up.
    ASSERT_TRUE(waitUntil([this] { return server.requests().size() == 1; }));
    connection.send("GET", server.url("/quick"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.content, "second");
    // Leaves 200 ms for a late end of the first request; ends must still be 1 after it.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(outcome.ends, 1);

    outcome = {};
    connection.send("GET", server.url("/slow"));
    // Here the cancel comes straight after send(), before the event loop has run. The connection
    // must be free at once, and the following 300 ms must pass without any end.
    connection.cancel();
    EXPECT_FALSE(connection.isBusy());
    EXPECT_FALSE(finished(300));
}

// With a path given to send(), success comes through fileReceived with that path instead of the
// content. A file that cannot be opened has its own error code, apart from the network errors.
TEST_F(UrlConnectionTest, ABodyGoesIntoTheFileAndAFailedWriteIsAnError)
{
    HttpResponse file;
    file.body = QByteArray(300000, 'z');
    server.route("/setup.exe", file);
    QTemporaryDir folder;
    const QString path = folder.filePath("setup.exe");
    Platform::UrlLimits unlimited;
    // A negative cap means no limit on the body.
    unlimited.maxBodyBytes = -1;
    connection.setLimits(unlimited);
    connection.send("GET", server.url("/setup.exe"), path);
    ASSERT_TRUE(finished());
    EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
    EXPECT_EQ(outcome.filePath, path);
    EXPECT_EQ(readFile(path), file.body);

    outcome = {};
    // The folder "missing" does not exist inside the temporary folder, so the file cannot be
    // created.
    connection.send("GET", server.url("/setup.exe"), folder.filePath("missing/setup.exe"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.errorCode, Platform::UrlErrorFile);
}

TEST_F(UrlConnectionTest, ABodyFarLargerThanItsBufferArrivesWholeInAFileInBoundedPieces)
{
    // Sixteen times what Qt may buffer for the reply, taken by a writer that
    // stalls once: the buffer fills, the server is held back, and the rest
    // must still come in pieces no larger than a slice.
    const QByteArray body = numberText(16 * UrlConnection::kReadBufferBytes);
    const HttpResponse gzipped = HttpResponse::gzipped(body);
    // Without an announced length the client cannot know the size beforehand, so holding the
    // server back has to work without it.
    HttpResponse unannounced = gzipped;
    unannounced.noLength = true;
    struct Case {
        const char* name;
        HttpResponse response;
    };
    const QList<Case> cases = {
        {"plain", HttpResponse::ok(body)},
        {"gzip", gzipped},
        {"gzip, its length unannounced", unannounced},
    };
    Platform::UrlLimits limits;
    limits.maxBodyBytes = -1;
    connection.setLimits(limits);
    QTemporaryDir folder;
    const QString path = folder.filePath("setup.exe");
    qint64 received = 0;
    qsizetype largest = 0;
    bool stalled = false;
    QList<qint64> buffers;
    QObject::connect(&connection, &UrlConnection::headersReceived, [&] {
        // The reply is reached as a child object of the connection. Finished replies are skipped
        // because the one of an earlier case may still be waiting for its deletion, and it would
        // add a second entry to the list.
        for (const QNetworkReply* reply : connection.findChildren<QNetworkReply*>()) {
            if (!reply->isFinished())
                buffers << reply->readBufferSize();
        }
    });
    QObject::connect(&connection, &UrlConnection::receivingProgressed,
                     [&](qint64 r, qint64, const QByteArray& piece) {
                         // The running total must grow by exactly the size of the piece delivered,
                         // so a lost or repeated piece is noticed at the report where it happens.
                         EXPECT_EQ(r, received + piece.size());
                         received = r;
                         largest = std::max(largest, piece.size());
                         // Blocks the thread for 200 ms at the first piece only, which is enough
                         // for data to pile up behind the reader without slowing the whole
                         // transfer.
                         if (!stalled) {
                             stalled = true;
                             QThread::msleep(200);
                         }
                     });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = {};
        received = 0;
        largest = 0;
        stalled = false;
        buffers.clear();
        server.route("/setup.exe", c.response);
        connection.send("GET", server.url("/setup.exe"), path);
        ASSERT_TRUE(finished(60000));
        EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(received, body.size());
        // The bodies are compared inside EXPECT_TRUE so that a mismatch does not print both of
        // them in full.
        EXPECT_TRUE(readFile(path) == body);
        EXPECT_LE(largest, UrlConnection::kSliceBytes);
        // One send makes one live reply and reports its headers once, so exactly one buffer size
        // is expected. The assertion also protects the call to front() below.
        ASSERT_EQ(buffers.size(), 1);
        EXPECT_GT(buffers.front(), 0) << "0 lets Qt buffer without bound";
        EXPECT_LE(buffers.front(), UrlConnection::kReadBufferBytes);
    }
}

// The query can carry a key, and error texts tend to end up in logs and dialogs. A refused
// connection is used because the network layer's own message for it may name the address.
TEST_F(UrlConnectionTest, NoErrorTextRepeatsTheQuery)
{
    // Nothing listens on the port of a server that has gone.
    quint16 closedPort = 0;
    {
        // The inner scope destroys the server at its end, while its port number is kept for the
        // address below.
        TlsTestServer gone;
        closedPort = gone.port();
    }
    connection.send("GET", QUrl(QStringLiteral("https://127.0.0.1:%1/api?api_key=0123456789abcdef").arg(closedPort)));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(outcome.isError);
    EXPECT_FALSE(outcome.errorMessage.contains("0123456789abcdef")) << outcome.errorMessage.toStdString();
}

// After emitting contentReceived the connection must not touch its own members, since the handler
// may already have deleted it.
TEST_F(UrlConnectionTest, AHandlerMayDeleteTheConnection)
{
    // Allocated on the heap because the handler deletes it; the fixture's own connection is a
    // member and could not be deleted this way.
    auto* owned = new UrlConnection;
    bool ended = false;
    QObject::connect(owned, &UrlConnection::contentReceived, [&ended, owned] {
        ended = true;
        delete owned;
    });
    server.route("/m", HttpResponse{});
    owned->send("GET", server.url("/m"));
    ASSERT_TRUE(waitUntil([&ended] { return ended; }));
    // Lets events that were queued before the deletion run while the test is still active, so that
    // one that reaches for the deleted object does so here.
    waitUntil([] { return false; }, 100);
}

// The system error belongs to failed file operations: ENOENT for a folder that is missing and
// ENOSPC for a full disk. Failures of the network, timeouts and refusals report 0, whatever errno
// happens to hold.
TEST_F(UrlConnectionTest, FailuresCarryTheFailingCallsOwnSystemErrorOrNone)
{
    QTemporaryDir folder;
    HttpResponse file;
    file.body = QByteArray(200000, 'z');
    server.route("/setup.exe", file);
    HttpResponse dropped;
    dropped.drop = true;
    server.route("/dropped", dropped);
    HttpResponse stalled;
    stalled.stall = true;
    server.route("/stalled", stalled);
    struct Case {
        const char* name;
        QString path;
        QString filePath; // empty: into memory
        int code;
        quint32 systemError;
    };
    QList<Case> cases = {
        {"a folder that is not there", "/setup.exe", folder.filePath("missing/setup.exe"), Platform::UrlErrorFile,
         ENOENT},
        {"a dropped connection", "/dropped", {}, static_cast<int>(QNetworkReply::RemoteHostClosedError), 0},
        {"silence", "/stalled", {}, Platform::UrlErrorTimeout, 0},
    };
    // On Linux, /dev/full can be opened but fails writes with ENOSPC, which tests the failing
    // write and not the failing open. Where the device does not exist, the case is left out.
    if (QFileInfo::exists("/dev/full"))
        cases.append({"a full disk", "/setup.exe", "/dev/full", Platform::UrlErrorFile, ENOSPC});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = {};
        // Only the silence is timed: a slow handshake must not end the others first.
        Platform::UrlLimits limits;
        limits.maxBodyBytes = -1;
        limits.transferTimeoutMs = c.code == Platform::UrlErrorTimeout ? 300 : 60000;
        connection.setLimits(limits);
        // A stale error from some earlier call must not be taken for this failure's.
        errno = EACCES;
        if (c.filePath.isEmpty())
            connection.send("GET", server.url(c.path));
        else
            connection.send("GET", server.url(c.path), c.filePath);
        ASSERT_TRUE(finished());
        EXPECT_TRUE(outcome.isError);
        EXPECT_EQ(outcome.errorCode, c.code) << outcome.errorMessage.toStdString();
        EXPECT_EQ(outcome.systemError, c.systemError);
    }
    outcome = {};
    // Sets errno again to a value that has nothing to do with the refusal. An http address is
    // turned down before any system call is made for it, so 0 must be reported and not EACCES.
    errno = EACCES;
    connection.send("GET", QUrl("http://127.0.0.1/"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.errorCode, Platform::UrlErrorNotSecure);
    EXPECT_EQ(outcome.systemError, 0u);
}

// Data that has arrived must be reported without waiting for more. If the last part stayed in a
// buffer until the next read or the end, received would stop short of the 1234567 bytes sent.
TEST_F(UrlConnectionTest, ABurstFollowedBySilenceIsReportedAsItArrives)
{
    HttpResponse burst;
    burst.body = QByteArray(5000000, 'b');
    // The count is odd, so it cannot be a multiple of an even buffer or slice size: the last piece
    // has to be a partial one, which is the piece most easily held back.
    burst.stallAfter = 1234567;
    server.route("/setup.exe", burst);
    QTemporaryDir folder;
    Platform::UrlLimits limits;
    limits.maxBodyBytes = -1;
    // The silence limit is twice the 30 seconds waited below, so the count cannot be reached
    // merely because the request was ended.
    limits.transferTimeoutMs = 60000;
    connection.setLimits(limits);
    qint64 received = 0;
    qint64 total = 0;
    QByteArray pieces;
    QObject::connect(&connection, &UrlConnection::receivingProgressed,
                     [&](qint64 r, qint64 t, const QByteArray& newData) {
                         EXPECT_EQ(r, received + newData.size());
                         received = r;
                         total = t;
                         pieces += newData;
                     });
    connection.send("GET", server.url("/setup.exe"), folder.filePath("setup.exe"));
    // The server says nothing more; everything it sent must be counted long
    // before the silence would end the request.
    ASSERT_TRUE(waitUntil([&] { return received == 1234567; }, 30000)) << received;
    // The total is the announced length of the whole body, not what has come so far.
    EXPECT_EQ(total, 5000000);
    EXPECT_EQ(pieces, burst.body.left(1234567));
    EXPECT_TRUE(connection.isBusy());
    EXPECT_EQ(outcome.ends, 0);
    connection.cancel();
}

// Checks the reports in both directions for one POST. The last sending report must be 200000 of
// 200000, and the received pieces joined together must give the body, so a listener can use them
// in place of the content.
TEST_F(UrlConnectionTest, SendingAndReceivingReportTheirBytes)
{
    HttpResponse answer;
    answer.body = QByteArray(300000, 'r');
    server.route("/form", answer);
    const QByteArray form(200000, 's');
    QList<QPair<qint64, qint64>> sent;
    qint64 received = 0;
    qint64 total = 0;
    QByteArray pieces;
    QObject::connect(&connection, &UrlConnection::sendingProgressed,
                     [&](qint64 s, qint64 t) { sent.append({s, t}); });
    QObject::connect(&connection, &UrlConnection::receivingProgressed,
                     [&](qint64 r, qint64 t, const QByteArray& newData) {
                         received = r;
                         total = t;
                         pieces += newData;
                     });
    // The content is set on the connection and has to be in place before send() is called.
    connection.setRequestContent(form, "application/x-www-form-urlencoded");
    connection.send("POST", server.url("/form"));
    ASSERT_TRUE(finished());
    EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), (QPair<qint64, qint64>{form.size(), form.size()}));
    EXPECT_EQ(received, answer.body.size());
    EXPECT_EQ(total, answer.body.size());
    EXPECT_EQ(pieces, answer.body);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().body, form);
}

// The handler cancels at the first report, while more of the 300000 bytes may already be waiting.
// The code that emits the signal has to notice this on return and stop, so there must be one
// report and no end.
TEST_F(UrlConnectionTest, AProgressHandlerMayEndTheRequest)
{
    HttpResponse answer;
    answer.body = QByteArray(300000, 'r');
    server.route("/big", answer);
    int reports = 0;
    QObject::connect(&connection, &UrlConnection::receivingProgressed, [&] {
        ++reports;
        connection.cancel();
    });
    connection.send("GET", server.url("/big"));
    ASSERT_TRUE(waitUntil([&] { return reports > 0; }));
    EXPECT_FALSE(finished(300));
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(connection.isBusy());
}

namespace {

const QByteArray kRealm = "Kestrovane updates";

// Points at the server's own static function, which turns "user:password" into the header value it
// expects, so the tables below can stay short.
const auto basic = &TlsTestServer::basicAuthorization;

} // namespace

// The number of tries has a bound in two ways. The same pair given twice is not sent again, and
// even with a new pair each time the connection stops after three: of the five pairs on offer, a,
// b and c are sent, which makes four requests with the first one.
TEST_F(UrlConnectionTest, AChallengeIsAnsweredOnlyByItsHandlerAndNeverForEver)
{
    struct Case {
        const char* name;
        bool withHandler;
        // The password "pa:ss" contains a colon, so it also shows that the pair is split at the
        // first colon only.
        QList<QPair<QString, QString>> answers; // one per challenge; past the end: decline
        bool repeatLast;                        // keep giving the last answer
        int status;
        QList<QByteArray> sent; // the Authorization of each request
    };
    const QList<Case> cases = {
        {"no handler: the 401 is the answer", false, {}, false, 401, {""}},
        {"the handler declines", true, {}, false, 401, {""}},
        {"the handler's credentials", true, {{"ann", "pa:ss"}}, false, 200, {"", basic("ann:pa:ss")}},
        {"wrong credentials are not tried again", true, {{"ann", "wrong"}}, true, 401, {"", basic("ann:wrong")}},
        {"new wrong credentials each time end all the same", true,
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}, false, 401,
         {"", basic("a:1"), basic("b:2"), basic("c:3")}},
    };
    // A 401 can come on a connection that closes or on one that stays open, and sending again
    // takes a different path in each case, so the table is run for both.
    for (const bool keepAlive : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (keepAlive ? ", connection kept open" : ", connection closed"));
            QtWarnings warnings;
            // A new server for each case starts with an empty list of authorizations, so c.sent
            // can be compared with the whole list.
            TlsTestServer fresh;
            fresh.demandCredentials("ann:pa:ss", HttpResponse::ok("welcome"), kRealm, false, keepAlive);
            outcome = {};
            int asked = 0;
            if (c.withHandler) {
                connection.setChallengeHandler([&](const QString& realm, const QVariantHash& challenge,
                                                   QByteArray& user, QByteArray& password) {
                    EXPECT_EQ(realm, QString::fromUtf8(kRealm));
                    EXPECT_EQ(challenge.value("realm").toString(), realm);
                    // The handler must be given empty fields at each challenge, not the pair it
                    // returned the last time.
                    EXPECT_TRUE(user.isEmpty() && password.isEmpty());
                    const int at = asked++;
                    // Past the end of the answers the handler declines, unless the last one is to
                    // be repeated. The check for an empty list matters, since the index below
                    // would otherwise be -1.
                    if (at >= c.answers.size() && !(c.repeatLast && !c.answers.isEmpty()))
                        return false;
                    // With one answer and repeatLast, the second challenge has at = 1, and the
                    // smaller of 1 and 0 picks the same pair again.
                    const auto& a = c.answers[std::min<int>(at, c.answers.size() - 1)];
                    user = a.first.toUtf8();
                    password = a.second.toUtf8();
                    return true;
                });
            } else {
                // The connection is shared by all cases, so the handler of an earlier case has to
                // be removed. It also refers to local variables of a pass that has ended.
                connection.setChallengeHandler({});
            }
            connection.send("GET", fresh.url("/manifest"));
            ASSERT_TRUE(finished());
            EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_EQ(fresh.authorizations(), c.sent);
            // A 401 asked again must end as Qt expects, not be aborted under it.
            EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
        }
    }
}

// Credentials given to a challenge hold for that request and that server only. The count of how
// often the handler was asked is as important as the headers: for a server reached by a redirect
// it must not even be consulted.
TEST_F(UrlConnectionTest, ChallengedCredentialsStayWithTheirRequestAndTheirServer)
{
    // Created before the first request, so that it captures the messages of all the requests
    // below.
    DebugLog log;

    int asked = 0;
    const auto answerAnn = [&](const QString&, const QVariantHash&, QByteArray& user, QByteArray& password) {
        ++asked;
        user = "ann";
        password = "s3cret-pw";
        return true;
    };
    connection.setChallengeHandler(answerAnn);
    server.demandCredentials("ann:s3cret-pw", HttpResponse::ok("welcome"));
    connection.send("GET", server.url("/manifest"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(asked, 1);

    // The next request on the same connection carries nothing of them unasked.
    connection.setChallengeHandler({});
    outcome = {};
    connection.send("GET", server.url("/manifest"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.status, 401);
    // The entries are the first try without credentials, the repeat with them, and the later
    // request that has no handler and must go out bare.
    EXPECT_EQ(server.authorizations(), (QList<QByteArray>{"", basic("ann:s3cret-pw"), ""}));

    // A server the request was sent on to is never given them.
    TlsTestServer other;
    other.demandCredentials("ann:s3cret-pw", HttpResponse::ok("welcome"));
    server.route("/moved", HttpResponse::redirect(302, other.url("/manifest").toEncoded()));
    connection.setChallengeHandler(answerAnn);
    outcome = {};
    connection.send("GET", server.url("/moved"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.status, 401);
    // Still 1 from the first part: the other server's 401 was passed on as the answer without
    // asking the handler.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(other.authorizations(), QList<QByteArray>{""});

    // Nor is one that the server they were given to sends the request on to.
    TlsTestServer first;
    first.demandCredentials("ann:s3cret-pw", HttpResponse::redirect(302, other.url("/manifest").toEncoded()));
    outcome = {};
    connection.send("GET", first.url("/manifest"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.status, 401);
    // The second question comes from the server named "first", which the request was addressed to.
    // The other server challenged again after the redirect, and the count shows that this led to
    // no third question.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(first.authorizations(), (QList<QByteArray>{"", basic("ann:s3cret-pw")}));
    // Two requests have reached this server, one from each redirect, and neither carried
    // credentials.
    EXPECT_EQ(other.authorizations(), (QList<QByteArray>{"", ""}));

    const QStringList& logged = log.lines();
    // An empty log would let the loop below pass without checking anything.
    EXPECT_FALSE(logged.isEmpty());
    for (const QString& text : logged) {
        EXPECT_FALSE(text.contains("s3cret-pw")) << text.toStdString();
        // The encoded form is searched for as well, because a logged header would contain the
        // password in Base64 and not as plain text.
        EXPECT_FALSE(text.contains(QString::fromLatin1(QByteArray("ann:s3cret-pw").toBase64()))) << text.toStdString();
    }
}

// For a Digest challenge the connection hands the pair to Qt, which computes the answer. The
// handler is still the source of the pair, and a refused answer must still come to an end.
TEST_F(UrlConnectionTest, ASchemeOtherThanBasicIsLeftToQt)
{
    for (const bool accepts : {true, false}) {
        SCOPED_TRACE(accepts ? "the server takes the answer" : "the server refuses it");
        QtWarnings warnings;
        TlsTestServer digest;
        digest.setHandler([accepts](const HttpRequestRecord& request) {
            const QByteArray authorization = request.header("Authorization");
            // The server looks only at the scheme and the user name and does not verify the
            // digest, so the test does not depend on the exact response Qt computes.
            if (accepts && authorization.startsWith("Digest ") && authorization.contains("username=\"ann\""))
                return HttpResponse::ok("welcome");
            HttpResponse challenge;
            challenge.status = 401;
            challenge.headers.append({QByteArray("WWW-Authenticate"), QByteArray(R"(Digest realm="Vane", nonce="n0nce", qop="auth")")});
            challenge.body = "who are you";
            return challenge;
        });
        int asked = 0;
        connection.setChallengeHandler([&](const QString& realm, const QVariantHash& challenge, QByteArray& user,
                                           QByteArray& password) {
            ++asked;
            EXPECT_EQ(realm, QStringLiteral("Vane"));
            EXPECT_EQ(challenge.value("nonce").toString(), QStringLiteral("n0nce"));
            user = "ann";
            password = "pw";
            return true;
        });
        outcome = {};
        connection.send("GET", digest.url("/manifest"));
        ASSERT_TRUE(finished());
        EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
        EXPECT_EQ(outcome.status, accepts ? 200 : 401);
        EXPECT_EQ(outcome.content, accepts ? QByteArray("welcome") : QByteArray("who are you"));
        // Refused, the same pair is not offered again.
        EXPECT_EQ(asked, accepts ? 1 : 2);
        const QList<QByteArray> sent = digest.authorizations();
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.first(), QByteArray());
        EXPECT_TRUE(sent.last().startsWith("Digest username=\"ann\"")) << sent.last().toStdString();
        // Bounds the number of requests without fixing it, because Qt decides how many it needs
        // for the exchange.
        EXPECT_LE(sent.size(), 4);
        EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
    }
}

// Failures fall into two groups. Where a length or a last chunk was announced, the framing shows
// the cut and the error is a lost connection; where only the coded stream shows it, the error is a
// decoding error with the same text. After a failure neither content nor a file path may be
// reported.
TEST_F(UrlConnectionTest, AnAnswerThatIsCutOrCannotBeDecodedIsAFailure)
{
    // A body is whole only where its length, its last chunk or its coded
    // stream ends; what broke off, is damaged or expands like a bomb is no body.
    const auto coded = [](const QByteArray& stream, bool cut = false, const QByteArray& coding = "gzip") {
        HttpResponse response;
        response.headers.append({QByteArray("Content-Encoding"), coding});
        response.body = stream;
        response.cutBody = cut;
        return response;
    };
    // Deflate can shrink a run of equal bytes about 1000 times, so this stream is some 50 KB long
    // and expands far beyond the bound of 100.
    const QByteArray zeros = gzip(QByteArray(50 * 1024 * 1024, '\0'));
    const QByteArray small = R"({"response":{"holidays":[]}})";
    QByteArray larger;
    for (int i = 0; i < 20000; ++i)
        larger += QByteArray::number(i * 7919) + ',';
    // One repeated letter also expands far more than 100 times, yet this body must come whole. The
    // ratio alone therefore does not make a bomb of a body of this size.
    const QByteArray fiveMiB(5 * 1024 * 1024, 'k');
    QByteArray damaged = gzip(larger);
    // Changes one byte in the middle of the stream; an exclusive or with a value other than 0 is
    // certain to alter it. The header stays intact, so the damage is met only while decoding.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    // qCompress puts a length of four bytes in front of the zlib stream, and mid(4) takes it off.
    const QByteArray wrapped = qCompress(larger).mid(4);  // zlib's own form
    // The zlib form is a header of 2 bytes, the deflate data and a checksum of 4 bytes. Starting
    // at 2 and taking 6 fewer bytes leaves the deflate data alone, a form that some servers send
    // under the name "deflate".
    const QByteArray bare = wrapped.mid(2, wrapped.size() - 6);
    struct Case {
        const char* name;
        HttpResponse response;
        int code; // 0: the answer comes whole
        QString message;
        QByteArray decoded;
    };
    const int closedEarly = static_cast<int>(QNetworkReply::RemoteHostClosedError);
    const int decode = Platform::UrlErrorDecode;
    const QString brokeOff = QStringLiteral("The answer broke off before its end.");
    const QString bomb = QStringLiteral("The answer could not be decoded: it expands more than 100 times its size.");
    // The zeros cut half-way must still be reported as a bomb: the bound is passed long before the
    // cut is reached. Data after the end is judged by the coding: gzip allows another member
    // there, so two members give their joined contents, while deflate allows nothing.
    const QList<Case> cases = {
        {"50 MiB of zeros", coded(zeros), decode, bomb, {}},
        {"that stream cut off half-way", coded(zeros, true), decode, bomb, {}},
        // Cut before the end its framing announced, whatever the framing.
        {"cut before its length", HttpResponse::ok(larger).cut(), closedEarly, brokeOff, {}},
        {"cut before its last chunk", HttpResponse::ok(larger).chunked(5000).cut(), closedEarly, brokeOff, {}},
        {"a small stream cut before its length", coded(gzip(larger), true), closedEarly, brokeOff, {}},
        {"a small stream cut before its last chunk", coded(gzip(larger), true).chunked(5000), closedEarly, brokeOff, {}},
        // Only the coding tells where it ends.
        {"a small stream cut off, its length unannounced", coded(gzip(larger).chopped(40)).unannounced(), decode,
         brokeOff, {}},
        {"a damaged stream", coded(damaged), decode, QStringLiteral("The answer could not be decoded: its data is damaged."), {}},
        {"a coding never asked for", coded(larger, false, "br"), decode,
         QStringLiteral("The answer is coded as \"br\", which cannot be decoded."), {}},
        // What follows a gzip member must be another one.
        {"gzip with something after it", coded(gzip(small) + "garbage"), decode,
         QStringLiteral("The answer could not be decoded: its data is damaged."), {}},
        {"deflate with something after it", coded(wrapped + "garbage", false, "deflate"), decode,
         QStringLiteral("The answer could not be decoded: it goes on after the end of its data."), {}},
        {"a small answer", coded(gzip(small)), 0, {}, small},
        {"its length unannounced", coded(gzip(larger)).unannounced(), 0, {}, larger},
        {"chunked", coded(gzip(larger)).chunked(5000), 0, {}, larger},
        {"two gzip members", coded(gzip(small) + gzip(larger)), 0, {}, small + larger},
        {"deflate in zlib's form", coded(wrapped, false, "deflate"), 0, {}, larger},
        {"deflate bare", coded(bare, false, "deflate"), 0, {}, larger},
        {"identity", coded(larger, false, "identity"), 0, {}, larger},
        {"5 MiB", coded(gzip(fiveMiB)), 0, {}, fiveMiB},
    };
    Platform::UrlLimits limits;
    limits.maxBodyBytes = -1;
    connection.setLimits(limits);
    QTemporaryDir folder;
    for (const bool intoFile : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (intoFile ? ", into a file" : ", in memory"));
            outcome = {};
            server.route("/coded", c.response);
            // The same path serves all the cases that write a file, so a new answer has to replace
            // whatever an earlier one left there.
            const QString path = folder.filePath("answer");
            if (intoFile)
                connection.send("GET", server.url("/coded"), path);
            else
                connection.send("GET", server.url("/coded"));
            ASSERT_TRUE(finished(30000));
            // Gives a second end 50 ms to arrive, for instance a lost connection reported after
            // the decoding error.
            waitUntil([] { return false; }, 50);
            EXPECT_EQ(outcome.ends, 1);
            EXPECT_EQ(outcome.errorCode, c.code) << outcome.errorMessage.toStdString();
            if (c.code != 0) {
                EXPECT_EQ(outcome.errorMessage.toStdString(), c.message.toStdString());
                // The default of 0 shows that the success signals, which would have set the
                // status, did not fire as well.
                EXPECT_EQ(outcome.status, 0);
                EXPECT_TRUE(outcome.filePath.isEmpty());
                EXPECT_TRUE(outcome.content.isEmpty());
                continue;
            }
            EXPECT_EQ(outcome.status, 200);
            if (intoFile) {
                QFile file(outcome.filePath);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_TRUE(file.readAll() == c.decoded);
            } else {
                EXPECT_TRUE(outcome.content == c.decoded);
            }
        }
    }
}

// A request that is hung up on may be sent once more, since a kept-alive connection can be closed
// by the server just as it is used again. The bound of two must hold on new connections and on
// kept ones.
TEST_F(UrlConnectionTest, ARequestTheServerHangsUpOnGoesOutAtMostTwice)
{
    struct Case {
        const char* name;
        bool keptAlive; // sent on a connection an earlier answer kept open
        // The value 100 is far above any number of tries the connection may make, so such a case
        // is never answered.
        int drops;      // requests hung up on before one is answered
        bool fails;
        int sent;
    };
    const QList<Case> cases = {
        {"always hung up on", false, 100, true, 2},
        {"always hung up on, on a kept-alive connection", true, 100, true, 2},
        {"answered when sent again", false, 1, false, 2},
        {"answered when sent again, after a kept-alive connection", true, 1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsTestServer fresh;
        HttpResponse first = HttpResponse::ok("first");
        first.keepAlive = true;
        fresh.route("/first", first);
        int drops = c.drops;
        fresh.setHandler([&drops](const HttpRequestRecord&) {
            HttpResponse response = HttpResponse::ok("welcome");
            // With drops = 1 the first request sees 1 > 0 and is dropped, leaving 0; the second
            // sees 0 > 0, which is false, and gets its answer.
            response.drop = drops-- > 0;
            return response;
        });
        // A first answer that leaves the connection open puts it in Qt's pool, so the request
        // under test goes out on a connection used before.
        if (c.keptAlive) {
            outcome = {};
            connection.send("GET", fresh.url("/first"));
            ASSERT_TRUE(finished());
            ASSERT_EQ(outcome.status, 200);
        }
        outcome = {};
        // Taken after the first request, so that only the sends of the request under test are
        // counted.
        const qsizetype before = fresh.requests().size();
        connection.send("GET", fresh.url("/holidays?type=national"));
        ASSERT_TRUE(finished());
        // A third try could come after the end was reported, so the requests are counted only
        // after another 300 ms.
        waitUntil([] { return false; }, 300);
        EXPECT_EQ(outcome.isError, c.fails) << outcome.errorMessage.toStdString();
        if (c.fails)
            EXPECT_EQ(outcome.errorCode, static_cast<int>(QNetworkReply::RemoteHostClosedError));
        else
            EXPECT_EQ(outcome.content, "welcome");
        EXPECT_EQ(fresh.requests().size() - before, c.sent);
    }
}

namespace {

// What `coded` decodes to as far as it goes.
qint64 decodedSizeOf(const QByteArray& coded)
{
    Platform::BodyDecoder decoder(Platform::BodyDecoder::Coding::Gzip);
    decoder.feed(coded);
    qint64 size = 0;
    QByteArray piece;
    // A stream that was cut gives an empty piece once its input is used up, which ends the loop.
    // The slice size is the connection's own, so the sum can be compared with the progress it
    // reports.
    while (decoder.decode(UrlConnection::kSliceBytes, piece) && !piece.isEmpty())
        size += piece.size();
    return size;
}

} // namespace

// Whether a body is a bomb or merely too large must not depend on how the network splits it. At 50
// MiB this one is over both caps, yet it must be reported as a bomb in all the ways it is fed.
TEST_F(UrlConnectionTest, ABombEndsTheSameWayHoweverItsBytesArrive)
{
    const QByteArray bomb = gzip(QByteArray(50 * 1024 * 1024, '\0'));
    HttpResponse coded = HttpResponse::ok(bomb);
    coded.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    struct Feed {
        const char* name;
        qsizetype pieceBytes;
        qint64 holdAfter; // the rest waits until the client has read this much, or ended
    };
    const QList<Feed> feeds = {
        {"whole", 0, -1},
        {"in 1-byte pieces", 1, -1},
        {"in 1 KiB pieces", 1024, -1},
        {"in 64 KiB pieces", 64 * 1024, -1},
        // Its start decodes to less than either cap, ...
        {"a pause after the first 600 bytes", 0, 600},
        // ... or to more than both.
        {"a pause after the first 4 KiB", 0, 4096},
    };
    qint64 received = 0;
    qint64 firstDecoded = -1;
    bool resumed = false;
    QObject::connect(&connection, &UrlConnection::receivingProgressed, [&](qint64 r) {
        received = r;
        // The client has now decoded all of the held start, so the server may send the rest. With
        // no pause firstDecoded is -1, which a byte count cannot equal, so nothing is resumed.
        if (received == firstDecoded) {
            resumed = true;
            server.resume();
        }
    });
    for (const qint64 cap : {qint64(1024 * 1024), qint64(2 * 1024 * 1024)}) {
        for (const Feed& feed : feeds) {
            SCOPED_TRACE(std::string(feed.name) + ", cap " + std::to_string(cap));
            outcome = {};
            received = 0;
            resumed = false;
            // What the client has read once it has read all of the start.
            firstDecoded = feed.holdAfter >= 0 ? decodedSizeOf(bomb.left(feed.holdAfter)) : -1;
            HttpResponse response = coded;
            response.pieceBytes = feed.pieceBytes;
            response.holdAfter = feed.holdAfter;
            server.route("/bomb", response);
            Platform::UrlLimits limits;
            limits.maxBodyBytes = cap;
            connection.setLimits(limits);
            connection.send("GET", server.url("/bomb"));
            ASSERT_TRUE(finished(60000));
            EXPECT_EQ(outcome.ends, 1);
            EXPECT_TRUE(outcome.content.isEmpty());
            EXPECT_EQ(outcome.errorCode, Platform::UrlErrorDecode);
            EXPECT_EQ(outcome.errorMessage,
                      QStringLiteral("The answer could not be decoded: it expands more than 100 times its size."));
            // What lies beyond the cap must not be reported as progress, even when the coded bytes
            // for it have already come.
            EXPECT_LE(received, cap);
            if (feed.holdAfter >= 0) {
                // If the start decodes to no more than the cap, the client reads all of it and the
                // handler resumes the server. If it decodes to more, the client ends by itself
                // during the pause, and the handler never sees the awaited count.
                EXPECT_EQ(resumed, firstDecoded <= cap) << firstDecoded;
            }
            // An answer still held has lost its client.
            server.resume();
        }
    }
}

// With no length announced the size cannot be refused in advance and has to be counted as the body
// comes. The count is of decoded bytes: the gzip cases are refused or accepted by what they expand
// to. A body of exactly the cap is still accepted.
TEST_F(UrlConnectionTest, ABodyWithoutALengthIsHeldToTheCap)
{
    // Text of the kind an answer holds, which gzip shrinks a few times: far
    // from a bomb, only too large.
    constexpr qint64 kCap = 1024 * 1024;
    const QByteArray atCap = numberText(kCap);
    const QByteArray over = numberText(3 * kCap);
    struct Case {
        const char* name;
        HttpResponse response;
        bool refused;
    };
    const QList<Case> cases = {
        {"plain, chunked", HttpResponse::ok(over).chunked(4096), true},
        {"plain, ended by the close", HttpResponse::ok(over).unannounced(), true},
        {"gzip, chunked", HttpResponse::gzipped(over).chunked(4096), true},
        {"gzip, ended by the close", HttpResponse::gzipped(over).unannounced(), true},
        {"plain, chunked, exactly the cap", HttpResponse::ok(atCap).chunked(4096), false},
        {"plain, ended by the close, exactly the cap", HttpResponse::ok(atCap).unannounced(), false},
        {"gzip, chunked, exactly the cap", HttpResponse::gzipped(atCap).chunked(4096), false},
        {"gzip, ended by the close, exactly the cap", HttpResponse::gzipped(atCap).unannounced(), false},
    };
    Platform::UrlLimits limits;
    limits.maxBodyBytes = kCap;
    connection.setLimits(limits);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = {};
        server.route("/answer", c.response);
        connection.send("GET", server.url("/answer"));
        ASSERT_TRUE(finished(30000));
        EXPECT_EQ(outcome.ends, 1);
        if (!c.refused) {
            EXPECT_FALSE(outcome.isError) << outcome.errorMessage.toStdString();
            EXPECT_TRUE(outcome.content == atCap);
            continue;
        }
        EXPECT_EQ(outcome.errorCode, Platform::UrlErrorTooLarge);
        // The number in the text is the cap, 1024 * 1024, and not the size of the answer, which is
        // unknown when the request is ended.
        EXPECT_EQ(outcome.errorMessage, QStringLiteral("The answer is larger than 1048576 bytes."));
        EXPECT_TRUE(outcome.content.isEmpty());
        EXPECT_EQ(outcome.status, 0);
    }
}

// Records a limit of what can be detected, so the plain cases expect half a body to be reported as
// a success. The gzip cases show that the coded stream does reveal the same cut.
TEST_F(UrlConnectionTest, QtTakesAMalformedChunkSizeOrAResetForTheEndOfABody)
{
    // Qt's reader ends a chunked body at a chunk size it cannot read, and a
    // body without a length at a reset, and calls either whole. Only a coding
    // shows the cut; a plain body is checked by what reads it (the manifest's
    // signature, the installer's digest, the holiday list's JSON).
    const QByteArray text = numberText(20000);
    const QByteArray coded = gzip(text);
    const int decode = Platform::UrlErrorDecode;
    struct Case {
        std::string name;
        HttpResponse response;
        qint64 readBeforeReset; // -1: no reset
        int code;               // 0: an answer
        QByteArray content;
    };
    QList<Case> cases;
    // The three sizes fail in different ways: one is not hexadecimal, one is negative, and one has
    // more digits than 64 bits can hold.
    for (const QByteArray& size : {QByteArray("zz"), QByteArray("-5"), QByteArray("ffffffffffffffffff")}) {
        // Spoilt at the chunk that starts half-way.
        const HttpResponse plain = HttpResponse::ok(text).chunked(1000).withBadChunkSize(size);
        const HttpResponse gzipped = HttpResponse::gzipped(text).chunked(1000).withBadChunkSize(size);
        cases.append({"plain, a chunk size " + size.toStdString(), plain, -1, 0, text.left(text.size() / 2)});
        cases.append({"gzip, a chunk size " + size.toStdString(), gzipped, -1, decode, {}});
    }
    cases.append({"plain without a length, reset half-way", HttpResponse::ok(text).unannounced().reset(),
                  text.size() / 2, 0, text.left(text.size() / 2)});
    // The client reports decoded bytes, so the point to wait for is what the first half of the
    // coded bytes decodes to, not half of the text.
    cases.append({"gzip without a length, reset half-way", HttpResponse::gzipped(text).unannounced().reset(),
                  decodedSizeOf(coded.left(coded.size() / 2)), decode, {}});
    qint64 received = 0;
    QObject::connect(&connection, &UrlConnection::receivingProgressed, [&](qint64 r) { received = r; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = {};
        received = 0;
        server.route("/body", c.response);
        connection.send("GET", server.url("/body"));
        if (c.readBeforeReset >= 0) {
            // A reset throws away what the client has not read yet.
            ASSERT_TRUE(waitUntil([&] { return server.heldAnswers() > 0 && received == c.readBeforeReset; }, 30000))
                << received;
            server.resume();
        }
        ASSERT_TRUE(finished(30000));
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(outcome.errorCode, c.code) << outcome.errorMessage.toStdString();
        if (c.code != 0) {
            EXPECT_EQ(outcome.errorMessage, QStringLiteral("The answer broke off before its end."));
            continue;
        }
        EXPECT_EQ(outcome.status, 200);
        EXPECT_TRUE(outcome.content == c.content) << outcome.content.size();
    }
}

namespace {

// Whether `coded`, decoded as the connection decodes it up to `decoded`
// bytes, has by then expanded more than BodyDecoder::kMostExpansion times.
bool expandsBeyondBoundBy(const QByteArray& coded, qint64 decoded)
{
    Platform::BodyDecoder decoder(Platform::BodyDecoder::Coding::Gzip);
    decoder.feed(coded);
    qint64 size = 0;
    QByteArray piece;
    // The last step asks for decoded - size bytes at most, so decoding stops exactly at the wanted
    // point and the ratio is taken there and not at the end of a whole slice.
    while (size < decoded && decoder.decode(std::min<qint64>(UrlConnection::kSliceBytes, decoded - size), piece) &&
           !piece.isEmpty())
        size += piece.size();
    // Fails the test if the stream ends early, since the ratio would then belong to another point
    // than the one asked for.
    EXPECT_EQ(size, decoded);
    return decoder.hasExpandedBeyondBound();
}

} // namespace

TEST_F(UrlConnectionTest, ABodyIsJudgedWhereItPassesTheCapHoweverItsBytesArrive)
{
    // Noise, then zeros: under 100 times its coded bytes at the cap, over
    // 100 times within the slice after it, and clear of exactly 100 times on
    // either side. Judged at the cap it is only too large; a slice later it
    // would be a bomb when its bytes came whole, and not when they came one
    // by one.
    constexpr qint64 kCap = 1024 * 1024;
    QByteArray body(8650, '\0');
    // The fixed seed gives the same noise on each run. This matters because the size of the coded
    // noise decides on which side of the bound the ratio falls.
    QRandomGenerator noise(7);
    for (char& byte : body)
        byte = static_cast<char>(noise.generate() >> 24);
    // Fills up with zeros to four slices beyond the cap, so the body does not end within the slice
    // where the verdict could change.
    body += QByteArray(kCap + 4 * UrlConnection::kSliceBytes - body.size(), '\0');
    const QByteArray coded = gzip(body);
    // These two checks secure the premise of the test: still under the bound 4096 bytes past the
    // cap, and over it 4096 bytes before the end of the next slice. If another compressor shrank
    // the body differently, the test would stop here and not give a misleading result later.
    ASSERT_FALSE(expandsBeyondBoundBy(coded, kCap + 4096));
    ASSERT_TRUE(expandsBeyondBoundBy(coded, kCap + UrlConnection::kSliceBytes - 4096));

    Platform::UrlLimits limits;
    limits.maxBodyBytes = kCap;
    connection.setLimits(limits);
    qint64 received = 0;
    QObject::connect(&connection, &UrlConnection::receivingProgressed, [&](qint64 r) { received = r; });
    for (const qsizetype pieceBytes : {qsizetype(0), qsizetype(1)}) {
        SCOPED_TRACE(pieceBytes ? "in 1-byte pieces" : "whole");
        outcome = {};
        received = 0;
        HttpResponse response = HttpResponse::ok(coded);
        response.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
        response.pieceBytes = pieceBytes;
        server.route("/answer", response);
        connection.send("GET", server.url("/answer"));
        ASSERT_TRUE(finished(60000));
        EXPECT_EQ(outcome.ends, 1);
        // The same error is required for both ways of sending, so the verdict has to be taken at
        // the cap itself and not wherever the current slice happens to end.
        EXPECT_EQ(outcome.errorCode, Platform::UrlErrorTooLarge) << outcome.errorMessage.toStdString();
        EXPECT_EQ(outcome.errorMessage.toStdString(), "The answer is larger than 1048576 bytes.");
        EXPECT_TRUE(outcome.content.isEmpty());
        EXPECT_LE(received, kCap);
    }
}
